// The one-line text field's editing and delegate questions, and the platform spinner.
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/TextField.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Each test runs on its own instance, so the field, the event list and the host start fresh.
// Members are built in order, so the host exists before the field and is destroyed after it.
class TextFieldTest : public ::testing::Test {
protected:
    testsupport::TestHost host;
    std::shared_ptr<TextField> field = TextField::make(Rect::make(0, 0, 200, 30));
    std::vector<std::string> events;

    // Both callbacks append to one list, which lets a test check the order of events across two
    // fields. The name is copied into each callback, but the list is reached through the fixture
    // pointer.
    void listen(TextField& target, const std::string& name) {
        target.didBeginEditing = [this, name](TextField&) { events.push_back(name + " begin"); };
        target.didEndEditing = [this, name](TextField&) { events.push_back(name + " end"); };
    }
};

TEST_F(TextFieldTest, TypingReachesOnlyTheFieldBeingEdited) {
    // Text is dropped while nothing is being edited.
    field->insertText("x");
    EXPECT_EQ(field->text(), "");
    auto other = TextField::make(Rect::make(0, 40, 200, 30));
    listen(*field, "first");
    listen(*other, "second");
    EXPECT_TRUE(field->becomeFirstResponder());
    // A repeated call returns false and adds no second begin event to the list below.
    EXPECT_FALSE(field->becomeFirstResponder());
    field->insertText("Fi");
    field->insertText("sh");
    EXPECT_EQ(field->text(), "Fish");
    // Editing another field ends this one's first.
    EXPECT_TRUE(other->becomeFirstResponder());
    EXPECT_EQ(TextField::current(), other.get());
    field->insertText("!");
    EXPECT_EQ(field->text(), "Fish");
    EXPECT_EQ(events, (std::vector<std::string>{"first begin", "first end", "second begin"}));
    // Releasing the field that is being edited must also clear the current one, or it would point
    // at a destroyed object.
    other.reset();
    EXPECT_EQ(TextField::current(), nullptr);
}

TEST_F(TextFieldTest, TheDelegateSeesEachChangeAndMayRefuseIt) {
    std::vector<std::string> asked;
    field->shouldChangeCharacters = [&](TextField&, std::size_t at, std::size_t length,
                                        const std::string& with) {
        // Position and length count bytes, not characters. A refused change is logged as well,
        // because logging comes before the answer.
        asked.push_back(std::to_string(at) + "+" + std::to_string(length) + ":" + with);
        return with != "7";
    };
    field->setText("ab\xC3\xA9"); // "abé": setting the text asks nothing
    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText("7");
    field->deleteBackward(); // the two bytes of "é" go together
    field->insertText("c");
    EXPECT_EQ(field->text(), "abc");
    // The text starts with 4 bytes. The "7" is asked for at 4 and refused, the deletion takes 2
    // bytes from position 2, and "c" then goes in at 2.
    EXPECT_EQ(asked, (std::vector<std::string>{"4+0:7", "2+2:", "2+0:c"}));
    int returns = 0;
    field->shouldReturn = [&](TextField& f) {
        ++returns;
        return f.resignFirstResponder();
    };
    field->pressReturn();
    field->pressReturn(); // no longer editing: not asked
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(field->isEditing());
}

TEST_F(TextFieldTest, SecureEntryShowsOneDotPerCharacterAndKeepsTheText) {
    field->secureTextEntry = true;
    // Five bytes but four characters, so four dots are expected.
    field->setText("p\xC3\xA4ss");
    EXPECT_EQ(field->text(), "p\xC3\xA4ss");
    EXPECT_EQ(field->displayLabel().text, "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");
    field->secureTextEntry = false;
    field->setText("open");
    EXPECT_EQ(field->displayLabel().text, "open");
}

TEST(ActivityIndicatorTest, StepsTwelveTimesASecondWhileAnimatingAndHidesWhenStopped) {
    testsupport::TestHost host;
    auto spinner =
        ActivityIndicatorView::make(ActivityIndicatorStyle::WhiteLarge, Rect::make(0, 0, 320, 320));
    EXPECT_TRUE(spinner->isHidden());
    spinner->sizeToFit();
    // Sizing keeps the centre: 160 - 37 / 2 = 141.5.
    EXPECT_EQ(spinner->frame(), Rect::make(141.5, 141.5, 37, 37));
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    // Steps fall every 1/12 s, so 0.26 s covers three of them, the third at 0.25 s.
    host.advance(0.26);
    EXPECT_EQ(spinner->phase(), 3);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    host.advance(1.0);
    EXPECT_EQ(spinner->phase(), 3);
    // The brightest tick is the current one; the one behind it is dimmer.
    EXPECT_EQ(spinner->subviews()[3]->alpha(), 1.0);
    EXPECT_LT(spinner->subviews()[2]->alpha(), 1.0);
    EXPECT_EQ(ActivityIndicatorView::make(ActivityIndicatorStyle::Gray)->sizeThatFits(),
              (Size{20, 20}));
}

} // namespace
