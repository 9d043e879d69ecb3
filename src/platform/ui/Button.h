#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class ControlState { Normal, Highlighted, Disabled, Selected };
enum class ControlEvent { TouchDown, TouchUpInside };

/// A button with an image, a background image, a title and a title colour per state; a
/// state without its own value shows the normal one. While a finger that came down on it is
/// over it the button is highlighted. Touch-down targets run as the finger lands; touch-up-
/// inside targets run when it lifts over the button (or within 70 points of it, as a finger
/// slides); a lift further away or a cancelled touch runs nothing. A disabled button passes
/// its touches on to its superview.
class Button : public View {
public:
    using Action = std::function<void(Button&)>;

    static std::shared_ptr<Button> make(const Rect& frame = {});
    explicit Button(const Rect& frame = {});

    void setImage(std::shared_ptr<const Image> image, ControlState state = ControlState::Normal);
    void setBackgroundImage(std::shared_ptr<const Image> image,
                            ControlState state = ControlState::Normal);
    void setTitle(std::string title, ControlState state = ControlState::Normal);
    void setTitleColor(Color color, ControlState state = ControlState::Normal);
    std::shared_ptr<const Image> image(ControlState state) const;
    std::shared_ptr<const Image> backgroundImage(ControlState state) const;
    std::string title(ControlState state) const;
    Color titleColor(ControlState state) const;

    /// The label that draws the title: set its font here.
    Label& titleLabel() { return *label; }
    const Label& titleLabel() const { return *label; }

    bool isEnabled() const { return enabled; }
    void setEnabled(bool value);
    bool isHighlighted() const { return highlighted; }
    bool isSelected() const { return selected; }
    void setSelected(bool value) { selected = value; }
    /// Disabled, else highlighted, else selected, else normal.
    ControlState state() const;
    std::shared_ptr<const Image> currentImage() const { return image(state()); }
    std::shared_ptr<const Image> currentBackgroundImage() const { return backgroundImage(state()); }
    std::string currentTitle() const { return title(state()); }
    Color currentTitleColor() const { return titleColor(state()); }
    bool adjustsImageWhenHighlighted = true;
    bool adjustsImageWhenDisabled = true;

    void addTarget(ControlEvent event, Action action);
    void removeTargets(ControlEvent event);
    /// Runs the targets of `event` as a touch would.
    void sendActions(ControlEvent event);

    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;

    const char* className() const override { return "Button"; }
    static const char* staticClassName() { return "Button"; }

private:
    bool isNear(const Touch& touch) const;

    std::map<ControlState, std::shared_ptr<const Image>> images;
    std::map<ControlState, std::shared_ptr<const Image>> backgrounds;
    std::map<ControlState, std::string> titles;
    std::map<ControlState, Color> titleColors;
    std::map<ControlEvent, std::vector<Action>> targets;
    std::shared_ptr<Label> label;
    std::shared_ptr<Touch> tracking;
    bool enabled = true;
    bool highlighted = false;
    bool selected = false;
};

} // namespace platform
