#pragma once

#include "shared/DeviceLayout.h"
#include "shop/StorePurchases.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {
class Button;
class ImageView;
class Label;
class OutletTable;
class ScrollView;
class View;
} // namespace platform

/// The shop's rows and what they show: one row of labels (name, description, state, count,
/// price), an image and a button per item, the balance and the section headings, all
/// outlets of an interface file. Shared by the shop screen and the shop inside the
/// level-complete view, which name two of the buttons differently (the gameplay screen has
/// power-up buttons of its own). Main thread only.
class StoreRows {
public:
    /// The outlet names of the power-up buttons that differ between the two hosts.
    struct Naming {
        const char* holyWaterButton = "holyWaterBtn";
        const char* holyWaterAction = "holyWaterBtnTapped";
        const char* shieldButton = "shieldBtn";
        const char* shieldAction = "shieldBtnTapped";
    };
    static Naming embeddedNaming();

    /// Declares the outlets and binds each row's button action to `buy`.
    void declareOutlets(platform::OutletTable& table, const Naming& naming,
                        std::function<void(StoreItem)> buy);

    /// Fonts of the headings, the balance and the rows for the layout; `balanceSize`
    /// overrides the balance's size (the level-complete view's is smaller).
    void setFonts(DeviceLayout layout, double balanceSize = 0);
    /// Fills every row from `progressTables`: balance, states and images, counts, prices
    /// and the stamps' descriptions.
    void fill(DeviceLayout layout);
    void showBalance(std::int32_t balance);
    /// The state label and image of a stamp, the movie or a pack from its "Lock".
    void showState(StoreItem item, DeviceLayout layout);
    void showCount(StoreItem item, std::int32_t count);
    /// Takes every row view and the balance out of their superviews and lets them go.
    void destroy();

    /// The stamp's picture in the layout ("Stamp 1@2x.png" on tablets, "Stamp 1.png" on
    /// phones).
    static std::string stampImageName(int number, DeviceLayout layout);

    // The outlets that the hosts use directly.
    std::shared_ptr<platform::ScrollView> storeScrollView;
    std::shared_ptr<platform::Label> scoreLabel, utilityLbl, unlockLbl, stampLbl, movieLbl;
    std::shared_ptr<platform::View> actView;

    struct Row {
        std::shared_ptr<platform::Label> name, description, state, count, price;
        std::shared_ptr<platform::ImageView> image;
        std::shared_ptr<platform::Button> button;
    };
    Row& row(StoreItem item) { return rows[static_cast<std::size_t>(item)]; }
    const Row& row(StoreItem item) const { return rows[static_cast<std::size_t>(item)]; }

private:
    std::array<Row, 12> rows{};
};
