#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

/// A modal message over the key window: a title, a message and buttons. Button indices
/// count the cancel button first (0, when there is one), then the others in order. Pressing
/// a button (a tap, or `pressButton`) removes the alert and calls `onDismiss` with its
/// index.
class AlertView : public View {
public:
    static std::shared_ptr<AlertView> make(std::string title, std::string message,
                                           std::string cancelButtonTitle,
                                           std::vector<std::string> otherButtonTitles);
    AlertView(std::string title, std::string message, std::string cancelButtonTitle,
              std::vector<std::string> otherButtonTitles);

    std::function<void(AlertView&, int buttonIndex)> onDismiss;

    /// Lays the alert out over the key window (or `host`) and shows it.
    void show(View* host = nullptr);
    void pressButton(int index);
    bool isVisible() const { return superview() != nullptr; }
    int cancelButtonIndex() const { return hasCancel ? 0 : -1; }
    const std::vector<std::string>& buttonTitles() const { return titles; }
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttonViews; }
    const std::string& title() const { return titleText; }
    const std::string& message() const { return messageText; }

    const char* className() const override { return "AlertView"; }
    static const char* staticClassName() { return "AlertView"; }

private:
    std::string titleText;
    std::string messageText;
    std::vector<std::string> titles;
    bool hasCancel = false;
    std::vector<std::shared_ptr<Button>> buttonViews;
};

} // namespace platform
