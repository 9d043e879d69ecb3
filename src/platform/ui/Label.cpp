/*
 * Makes labels in two ways: the styled `make` calls the plain one and then sets font, colours and
 * alignment on the result, so both pass through the constructor, which turns user interaction off.
 */
#include "platform/ui/Label.h"

namespace platform {

std::shared_ptr<Label> Label::make(const Rect& frame, std::string text) {
    return std::make_shared<Label>(frame, std::move(text));
}

std::shared_ptr<Label> Label::make(const Rect& frame, std::string text, const Font& font,
                                   const Color& color, TextAlignment alignment) {
    auto label = make(frame, std::move(text));
    label->font = font;
    label->textColor = color;
    label->setBackgroundColor(Color::clear());
    label->textAlignment = alignment;
    return label;
}

Label::Label(const Rect& frame, std::string initialText)
    : View(frame), text(std::move(initialText)) {
    userInteractionEnabled = false;
}

} // namespace platform
