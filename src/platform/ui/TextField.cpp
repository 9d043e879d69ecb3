/*
 * Edits a UTF-8 string and mirrors it in a label. One static pointer holds the field being edited,
 * and becomeFirstResponder and resignFirstResponder keep it in step with each field's editing
 * flag. Typing and deleting go through replace, which asks shouldChangeCharacters first, while
 * setText sets the value directly; both end in refresh, which rebuilds the label.
 */
#include "platform/ui/TextField.h"

namespace platform {

namespace {

TextField*& editingField() {
    static TextField* field = nullptr;
    return field;
}

// Counts the bytes that do not continue a UTF-8 sequence: "é" is C3 A9, and only C3 counts.
std::size_t characterCount(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

} // namespace

std::shared_ptr<TextField> TextField::make(const Rect& frame) {
    return std::make_shared<TextField>(frame);
}

TextField::TextField(const Rect& frame) : View(frame) {
    display = Label::make(Rect::make(0, 0, frame.width(), frame.height()));
    display->setBackgroundColor(Color::clear());
    addSubview(display);
}

TextField::~TextField() {
    // Without this, current() would go on pointing at a destroyed field.
    if (editingField() == this)
        editingField() = nullptr;
}

void TextField::setText(std::string text) {
    value = std::move(text);
    refresh();
}

TextField* TextField::current() {
    return editingField();
}

bool TextField::becomeFirstResponder() {
    if (editing)
        return false;
    if (TextField* other = editingField(); other && other != this)
        other->resignFirstResponder();
    editing = true;
    editingField() = this;
    if (didBeginEditing)
        didBeginEditing(*this);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!editing)
        return false;
    // The state is settled before didEndEditing runs, so the callback already sees the field as
    // not editing.
    editing = false;
    if (editingField() == this)
        editingField() = nullptr;
    if (didEndEditing)
        didEndEditing(*this);
    return true;
}

void TextField::insertText(const std::string& typed) {
    if (editing)
        replace(value.size(), 0, typed);
}

void TextField::deleteBackward() {
    if (!editing || value.empty())
        return;
    // Steps back over continuation bytes to the start of the last character. For "aé", bytes 61 C3
    // A9, start goes from 2 to 1 and two bytes are removed, leaving "a".
    std::size_t start = value.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(value[start]) & 0xC0) == 0x80)
        --start;
    replace(start, value.size() - start, {});
}

void TextField::pressReturn() {
    if (editing && shouldReturn)
        shouldReturn(*this);
}

void TextField::replace(std::size_t location, std::size_t length, const std::string& replacement) {
    if (shouldChangeCharacters && !shouldChangeCharacters(*this, location, length, replacement))
        return;
    value.replace(location, length, replacement);
    refresh();
}

void TextField::refresh() {
    // The style fields are plain members, so a change to them shows at the next refresh.
    display->setFrame(bounds());
    display->font = font;
    display->textColor = textColor;
    display->textAlignment = textAlignment;
    if (secureTextEntry) {
        std::string dots;
        for (std::size_t i = characterCount(value); i > 0; --i)
            dots += "\xE2\x97\x8F";
        display->text = dots;
    } else {
        display->text = value;
    }
}

void TextField::touchesBegan(const TouchSet&) {
}

void TextField::touchesEnded(const TouchSet& touches) {
    for (const auto& touch : touches)
        if (bounds().contains(touch->locationInView(this))) {
            becomeFirstResponder();
            return;
        }
}

} // namespace platform
