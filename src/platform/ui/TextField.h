#pragma once

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

enum class KeyboardType { Default, EmailAddress };
enum class ReturnKeyType { Default, Done };

/// A one-line editable text. A tap makes it the one field being edited (the previous one
/// ends its editing first); typing reaches it through `insertText`, `deleteBackward` and
/// `pressReturn` (the window's keyboard, or the test host). Secure entry shows one dot per
/// character and keeps the text itself.
///
/// The delegate's questions are the std::function members: `shouldChangeCharacters` is
/// asked before each change (refusing it leaves the text as it was), `shouldReturn` when
/// return is pressed; `didBeginEditing` and `didEndEditing` follow the editing state.
class TextField : public View {
public:
    static std::shared_ptr<TextField> make(const Rect& frame = {});
    explicit TextField(const Rect& frame = {});
    ~TextField() override;

    const std::string& text() const { return value; }
    /// Sets the text without asking the delegate.
    void setText(std::string text);

    Font font = Font::system(17);
    Color textColor = Color::black();
    TextAlignment textAlignment = TextAlignment::Left;
    bool secureTextEntry = false;
    bool autocapitalization = true;
    bool autocorrection = true;
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;

    /// Byte offset and length of the replaced range, and the replacement.
    std::function<bool(TextField&, std::size_t, std::size_t, const std::string&)>
        shouldChangeCharacters;
    std::function<bool(TextField&)> shouldReturn;
    std::function<void(TextField&)> didBeginEditing;
    std::function<void(TextField&)> didEndEditing;

    bool isEditing() const { return editing; }
    /// Starts editing (ending another field's); false when this field already edits.
    bool becomeFirstResponder();
    /// Ends editing; false when it was not editing.
    bool resignFirstResponder();
    /// The field being edited, if any.
    static TextField* current();

    /// Typing at the end of the text, while editing.
    void insertText(const std::string& typed);
    /// Removes the last character, while editing.
    void deleteBackward();
    /// Asks `shouldReturn`, while editing.
    void pressReturn();

    /// The label that shows the text (or the dots).
    const Label& displayLabel() const { return *display; }

    void touchesBegan(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;

    const char* className() const override { return "TextField"; }
    static const char* staticClassName() { return "TextField"; }

private:
    void replace(std::size_t location, std::size_t length, const std::string& replacement);
    void refresh();

    std::string value;
    bool editing = false;
    std::shared_ptr<Label> display;
};

} // namespace platform
