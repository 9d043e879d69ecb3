#include "platform/ui/Label.h"

namespace platform {

std::shared_ptr<Label> Label::make(const Rect& frame, std::string text) {
    return std::make_shared<Label>(frame, std::move(text));
}

Label::Label(const Rect& frame, std::string initialText)
    : View(frame), text(std::move(initialText)) {
    userInteractionEnabled = false;
}

} // namespace platform
