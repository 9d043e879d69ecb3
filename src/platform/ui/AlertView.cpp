/*
 * Builds a modal alert out of plain views and reports which button was pressed. `show` rebuilds
 * everything from the stored texts: it estimates the message's height, stacks title, message and
 * buttons in a centred box, and adds the alert to its host last. A button carries its place in
 * `titles`, and a tap goes through `pressButton`, which takes the alert down before calling
 * `onDismiss`. The alert must be owned by a shared pointer, as `make` provides, because both
 * methods take references to it.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <string>

namespace platform {

namespace {
constexpr double kBoxWidth = 284;
// The distance from one button's top to the next; the button itself is 6 shorter, 38 high, which
// leaves the gap.
constexpr double kButtonHeight = 44;
constexpr double kMargin = 12;
constexpr double kTitleTop = 10, kTitleHeight = 28;
constexpr double kMessageSize = 15;

// The lines a message takes in a box `width` wide. The fonts are the presenter's, out of
// reach here, so each character is taken as wide as the system face's widest common letters
// and each line as tall as its largest line spacing: the box is never too small, at worst a
// little roomy.
int estimatedLines(const std::string& text, double width, double size) {
    const double perCharacter = 0.62 * size;
    int lines = 0;
    std::size_t start = 0;
    // `<=` gives an empty last paragraph its line: a text ending in a newline counts one more, and
    // an empty text counts 1, which is why `show` handles an empty message itself.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? end : end - start);
        double line = 0;
        int count = 1;
        std::size_t at = 0;
        while (at < paragraph.size()) {
            std::size_t next = paragraph.find(' ', at);
            std::size_t length = (next == std::string::npos ? paragraph.size() : next) - at;
            double word = static_cast<double>(length) * perCharacter;
            double space = line > 0 ? perCharacter : 0;
            // With a width of 260 and a size of 15 a character takes 9.3: words of 20 and 10
            // letters need 186 + 9.3 + 93 = 288.3, so the second starts a new line at 93.
            if (line > 0 && line + space + word > width) {
                ++count;
                line = word;
            } else {
                line += space + word;
            }
            // A word wider than the line runs on over as many lines as it needs.
            while (line > width) {
                // A first word of 60 letters takes 558, which leaves 298, then 38: three lines,
                // and the next word follows the 38.
                ++count;
                line -= width;
            }
            at = next == std::string::npos ? paragraph.size() : next + 1;
        }
        lines += count;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}
} // namespace

std::shared_ptr<AlertView> AlertView::make(std::string title, std::string message,
                                           std::string cancelButtonTitle,
                                           std::vector<std::string> otherButtonTitles) {
    return std::make_shared<AlertView>(std::move(title), std::move(message),
                                       std::move(cancelButtonTitle), std::move(otherButtonTitles));
}

AlertView::AlertView(std::string title, std::string message, std::string cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : titleText(std::move(title)), messageText(std::move(message)) {
    // Tested before the title is moved away. Empty titles among the others still get a button, so
    // the indices match the caller's list.
    hasCancel = !cancelButtonTitle.empty();
    if (hasCancel)
        titles.push_back(std::move(cancelButtonTitle));
    for (auto& t : otherButtonTitles)
        titles.push_back(std::move(t));
}

void AlertView::show(View* host) {
    if (!host)
        host = Application::shared().keyWindow();
    if (!host)
        return;
    // The alert covers its host, so nothing underneath takes touches while it shows.
    Rect area = host->bounds();
    setFrame(area);
    setBackgroundColor({0, 0, 0, 0.4});
    // A second `show` starts from nothing. The loop walks a copy, since each removal changes the
    // subview list.
    for (auto& child : std::vector<std::shared_ptr<View>>(subviews()))
        child->removeFromSuperview();
    buttonViews.clear();
    // The title, the message under it as tall as its lines need, then the buttons.
    double messageTop = kTitleTop + kTitleHeight + 4;
    int lines = messageText.empty()
                    ? 0
                    : estimatedLines(messageText, kBoxWidth - 2 * kMargin, kMessageSize);
    double messageHeight = lines * kMessageSize * 1.25;
    // Two lines and two buttons: 42 + 37.5 + 8 puts the buttons at 87.5 and makes the box 87.5 +
    // 88 + 5 = 180.5 high.
    double buttonsTop = messageTop + messageHeight + 8;
    double height = buttonsTop + kButtonHeight * static_cast<double>(titles.size()) + 5;
    auto box =
        View::make(Rect::make((area.width() - kBoxWidth) / 2,
                              std::max(0.0, (area.height() - height) / 2), kBoxWidth, height));
    box->setBackgroundColor({0.1, 0.15, 0.35, 0.95});
    addSubview(box);
    auto titleLabel = Label::make(
        Rect::make(kMargin, kTitleTop, kBoxWidth - 2 * kMargin, kTitleHeight), titleText);
    titleLabel->font = Font::boldSystem(17);
    titleLabel->textColor = Color::white();
    titleLabel->textAlignment = TextAlignment::Center;
    box->addSubview(titleLabel);
    auto messageLabel = Label::make(
        Rect::make(kMargin, messageTop, kBoxWidth - 2 * kMargin, messageHeight), messageText);
    messageLabel->font = Font::system(kMessageSize);
    messageLabel->textColor = Color::white();
    messageLabel->textAlignment = TextAlignment::Center;
    messageLabel->numberOfLines = 0;
    box->addSubview(messageLabel);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto button =
            Button::make(Rect::make(kMargin, buttonsTop + kButtonHeight * static_cast<double>(i),
                                    kBoxWidth - 2 * kMargin, kButtonHeight - 6));
        button->setTitle(titles[i]);
        button->setBackgroundColor({1, 1, 1, 0.2});
        int index = static_cast<int>(i);
        // Weak, because the alert owns the button through its views and a strong capture would
        // keep both alive for ever.
        std::weak_ptr<View> weak = weak_from_this();
        button->addTarget(ControlEvent::TouchUpInside, [weak, index](Button&) {
            if (auto self = std::static_pointer_cast<AlertView>(weak.lock()))
                self->pressButton(index);
        });
        box->addSubview(button);
        buttonViews.push_back(button);
    }
    host->addSubview(shared_from_this());
}

void AlertView::pressButton(int index) {
    // Ignored once the alert is down, so one showing reports at most one press.
    if (!isVisible() || index < 0 || index >= static_cast<int>(titles.size()))
        return;
    // The superview may hold the last reference, so this one keeps the alert alive through the
    // callback, which finds it already removed.
    auto self = shared_from_this();
    removeFromSuperview();
    if (onDismiss)
        onDismiss(*this, index);
}

} // namespace platform
