#pragma once

#include "shared/DeviceLayout.h"
#include "shop/StorePurchases.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class StorePopUps;
class StoreRows;
namespace platform {
class ProgressHud;
class View;
} // namespace platform

/// The buying operations of the shop's rows, shared by the shop screen and the shop inside
/// the level-complete view: each pays through `StorePurchases`, updates its row and the
/// balance, answers a refusal with the refusal pop-up, saves a bought stamp or the movie to
/// the picture folder under a progress overlay and tells how the save went, and ends with
/// the click. Main thread only.
class StoreBuying {
public:
    struct Context {
        /// The view the overlay and the pop-ups go on.
        platform::View* host = nullptr;
        std::function<DeviceLayout()> layout;
        StoreRows* rows = nullptr;
        StorePopUps* popUps = nullptr;
        /// What the host adds to closing the notice (the phone's level-complete view shows
        /// its panel again).
        std::function<void()> afterNotice;
    };

    static constexpr const char* kRefusalText = "Not enough shells for this yet. Win levels "
                                                "to earn more!";
    static constexpr const char* kNotSavedText = "Your shells could not be saved, so nothing "
                                                 "was bought.";

    explicit StoreBuying(Context context);
    ~StoreBuying();
    StoreBuying(const StoreBuying&) = delete;
    StoreBuying& operator=(const StoreBuying&) = delete;

    /// The fill of an opening: reloads the progress records, fills the rows and keeps the
    /// pack records consistent both ways.
    void loadRows();

    /// A row's buying operation (`holyWaterBtnTapped`, …, `level4UnlockedBtnTapped`).
    void buy(StoreItem item);
    /// The refusal pop-up's button (`NOBtnTapped`).
    void NOBtnTapped();
    /// The notice pop-up's button (`OKBtnAlertTapped`).
    void OKBtnAlertTapped();

    /// Saves a stamp (1 to 4) or, with 0, the movie to the picture folder under the overlay.
    void saveToAlbum(int stamp);
    /// The end of a save: the overlay goes and the notice tells how it went. `stamp` is 0
    /// for the movie; an empty error is a success.
    void didFinishSaving(int stamp, const std::string& error);

    /// The file of the bundle that a save copies.
    static std::filesystem::path albumSource(int stamp, DeviceLayout layout);

    /// The overlay of a running save; null when none runs.
    std::shared_ptr<platform::ProgressHud> hud;
    StorePurchases purchases;
    /// How the last tap ended (tests and tools read it).
    StorePurchases::Outcome lastOutcome;

private:
    DeviceLayout layout() const;
    void showPackStates();
    void click();

    Context context;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
