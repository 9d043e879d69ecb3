#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/OutletTable.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <memory>

/// The screen shown until the game's own screens exist: it loads from the bundle's
/// demonstration interface file and shows what the platform draws and animates — labels
/// (with shadow and outline), images (placeholders where the art is missing), buttons, a
/// paged scroll view, a sprite-sheet animation and view animations.
class DemonstrationView : public platform::View, public platform::OutletOwner {
public:
    static void registerClass();
    explicit DemonstrationView(const platform::Rect& frame = {}) : View(frame) {}

    void declareOutlets(platform::OutletTable& table) override;
    /// Starts the animations; call once the view is on screen.
    void start();

    const char* className() const override { return "DemonstrationView"; }
    static const char* staticClassName() { return "DemonstrationView"; }

private:
    void bounce();

    std::shared_ptr<platform::Label> tapLabel;
    std::shared_ptr<platform::Button> playBtn;
    std::shared_ptr<platform::Button> skipBtn;
    std::shared_ptr<platform::View> spriteHost;
    std::shared_ptr<platform::View> mover;
    std::shared_ptr<platform::View> popup;
    std::shared_ptr<platform::ScrollView> packScroll;
    int taps = 0;
};
