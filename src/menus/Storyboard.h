#pragma once

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "shared/DeviceLayout.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Animation;
class Button;
class ImageView;
class View;
} // namespace platform

/// The comic that plays when the player taps a locked pack (the second, third or fourth) in
/// the pack room: four panels in a 2 × 2 grid, zoomed and panned by a chain of layer
/// animations that all start from one call, after which "Unlock Pack " (the shop) and
/// "Back " (the pack room) slide up into view. It is built in code over the pack room and
/// leaves `gameState` as the room's.
class Storyboard {
public:
    /// One scheduled change of the comic: its scale from one value to another, or its centre
    /// to a point of the container.
    struct Step {
        double startsAt = 0;
        double lasts = 0;
        bool isScale = false;
        double fromScale = 1, toScale = 1;
        platform::Point centre;
        /// Whether the storyboard hears its start and stop.
        bool reported = false;
    };
    /// Everything that differs between the comics and layouts.
    struct Script {
        int pack = 2;
        double panelWidth = 1024, panelHeight = 768;
        /// Top-left corners of panels 2 to 4 in the comic's coordinates.
        platform::Point panels[3];
        double startScale = 1;
        platform::Point startCentre;
        platform::Rect unlockFrame, backFrame;
        /// The last one is the final step.
        std::vector<Step> steps;
    };
    static Script script(int pack, DeviceLayout layout);
    static const char* panelImage(int pack, int panel);
    /// The label the final step carries under "SBanim".
    static std::string stopLabel(int pack);

    struct Context {
        DeviceLayout layout = DeviceLayout::Tablet;
        /// The home screen: the container and the buttons are added to it.
        platform::View* homeView = nullptr;
        /// Opens the shop over the pack room and watches for it to close; false when no
        /// shop opened, with nothing changed.
        std::function<bool()> openShop;
    };

    explicit Storyboard(Context context);
    ~Storyboard();
    Storyboard(const Storyboard&) = delete;
    Storyboard& operator=(const Storyboard&) = delete;

    /// Builds the storyboard of pack 2, 3 or 4 and starts all its steps.
    void play(int pack);

    void animationDidStart(const platform::Animation& animation);
    void animationDidStop(const platform::Animation& animation, bool finished);
    /// `tag` is the pack number the button carries.
    void SB_backBtnTapped(int tag);
    void SB_unlockBtnTapped(int tag);
    /// Removes the comic, the buttons and the container, whatever is up.
    void tearDown();

    std::shared_ptr<platform::View> SB_view;
    std::shared_ptr<platform::ImageView> Pack2_SBview1, Pack3_SBview1, Pack4_SBview1;
    std::shared_ptr<platform::Button> SB_backBtn, SB_unlockBtn;

    /// The comic of pack 2, 3 or 4 (null when it is not up).
    std::shared_ptr<platform::ImageView>& comic(int pack);

private:
    class StepListener;
    bool pad() const { return context.layout == DeviceLayout::Tablet; }
    std::shared_ptr<platform::Button> makeButton(const platform::Rect& frame,
                                                 const std::string& title, int pack, bool back);
    void removeComic(int pack);
    void removeButtonsAndContainer();

    Context context;
    std::shared_ptr<StepListener> listener;
};
