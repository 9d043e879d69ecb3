#include "platform/ui/AlertView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
constexpr double kBoxWidth = 284;
constexpr double kButtonHeight = 44;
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
    for (auto& child : std::vector<std::shared_ptr<View>>(subviews()))
        child->removeFromSuperview();
    buttonViews.clear();
    double height = 110 + kButtonHeight * static_cast<double>(titles.size());
    auto box = View::make(Rect::make((area.width() - kBoxWidth) / 2, (area.height() - height) / 2,
                                     kBoxWidth, height));
    box->setBackgroundColor({0.1, 0.15, 0.35, 0.95});
    addSubview(box);
    auto titleLabel = Label::make(Rect::make(12, 10, kBoxWidth - 24, 28), titleText);
    titleLabel->font = Font::boldSystem(17);
    titleLabel->textColor = Color::white();
    titleLabel->textAlignment = TextAlignment::Center;
    box->addSubview(titleLabel);
    auto messageLabel = Label::make(Rect::make(12, 40, kBoxWidth - 24, 60), messageText);
    messageLabel->font = Font::system(15);
    messageLabel->textColor = Color::white();
    messageLabel->textAlignment = TextAlignment::Center;
    messageLabel->numberOfLines = 0;
    box->addSubview(messageLabel);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto button = Button::make(Rect::make(12, 105 + kButtonHeight * static_cast<double>(i),
                                              kBoxWidth - 24, kButtonHeight - 6));
        button->setTitle(titles[i]);
        button->setBackgroundColor({1, 1, 1, 0.2});
        int index = static_cast<int>(i);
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
    if (!isVisible() || index < 0 || index >= static_cast<int>(titles.size()))
        return;
    auto self = shared_from_this();
    removeFromSuperview();
    if (onDismiss)
        onDismiss(*this, index);
}

} // namespace platform
