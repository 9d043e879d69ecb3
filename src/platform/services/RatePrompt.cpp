/*
 * Counts launches and returns to the foreground as uses, and asks for a rating once enough days
 * and uses have passed. Each use runs the same path: check that a store address is set, update the
 * stored counters, test the conditions, then show the alert. The answer goes back into the user
 * defaults, where the next test reads it, so progress does not depend on the prompt object and
 * outlasts resetShared.
 */
#include "platform/services/RatePrompt.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Browser.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

constexpr const char* kFirstUseDate = "RatePromptFirstUseDate";
constexpr const char* kUseCount = "RatePromptUseCount";
constexpr const char* kDeclined = "RatePromptDeclined";
constexpr const char* kRated = "RatePromptRated";
constexpr const char* kReminderRequestDate = "RatePromptReminderRequestDate";
constexpr double kDay = 86400.0;

std::unique_ptr<RatePrompt>& sharedPrompt() {
    static std::unique_ptr<RatePrompt> prompt;
    return prompt;
}

double now() {
    return Clock::current().absoluteTime();
}

} // namespace

RatePrompt& RatePrompt::shared() {
    auto& prompt = sharedPrompt();
    if (!prompt)
        prompt = std::make_unique<RatePrompt>();
    return *prompt;
}

void RatePrompt::resetShared() {
    sharedPrompt().reset();
}

// Gates the counting as well as the alert: without an address no use is counted and no first date
// is stored, so the waiting time has not begun.
bool RatePrompt::isOn() const {
    auto address = Settings::get(Settings::kStoreAddress);
    if (address && !address->empty())
        return true;
    Log::once("rateprompt-off", "Store address is not set: the rate prompt is off");
    return false;
}

void RatePrompt::appLaunched(bool canPromptForRating) {
    useAndMaybePrompt(canPromptForRating);
}

void RatePrompt::appEnteredForeground(bool canPromptForRating) {
    useAndMaybePrompt(canPromptForRating);
}

void RatePrompt::useAndMaybePrompt(bool canPrompt) {
    if (!isOn())
        return;
    auto& defaults = UserDefaults::standard();
    // Written on the first counted use only; later uses leave a stored number alone, so the wait
    // in days runs from a fixed start.
    if (!defaults.object(kFirstUseDate).isNumber())
        defaults.set(kFirstUseDate, now());
    // Counted before the test, so the current use is included: with usesUntilPrompt at 10, a
    // stored 9 becomes 10 and passes. It also counts when canPrompt is false.
    defaults.set(kUseCount, defaults.integer(kUseCount) + 1);
    if (canPrompt && ratingConditionsHaveBeenMet())
        showRatingAlert();
}

bool RatePrompt::ratingConditionsHaveBeenMet() const {
    auto& defaults = UserDefaults::standard();
    // Either answer ends the asking for as long as the defaults keep it.
    if (defaults.boolean(kRated) || defaults.boolean(kDeclined))
        return false;
    Value first = defaults.object(kFirstUseDate);
    // Elapsed seconds against days: a daysUntilPrompt of 3 means 259200 s, and exactly that much
    // is enough.
    if (!first.isNumber() || now() - first.realValue() < daysUntilPrompt * kDay)
        return false;
    if (defaults.integer(kUseCount) < usesUntilPrompt)
        return false;
    // No stored date means no reminder was asked for and adds no wait. The first date and use
    // count are not reset by a reminder, so only this wait holds the prompt back afterwards.
    Value reminder = defaults.object(kReminderRequestDate);
    if (reminder.isNumber() && now() - reminder.realValue() < daysBeforeReminding * kDay)
        return false;
    return true;
}

// `shown` keeps pointing at the alert after it is dismissed, so visibility decides whether there
// is one.
AlertView* RatePrompt::alert() const {
    return shown && shown->isVisible() ? shown.get() : nullptr;
}

void RatePrompt::showRatingAlert() {
    // Leaving here stores nothing, so the conditions still hold and a later use can try again.
    if (alert() || !Application::shared().keyWindow())
        return;
    shown = AlertView::make("Rate " + appName,
                            "If you enjoy playing " + appName +
                                ", would you mind taking a moment to rate it? It won't take more "
                                "than a minute. Thanks for your support!",
                            "No, Thanks", {"Rate " + appName, "Remind me later"});
    // The prompt may be replaced (a test host reset) while the alert shows.
    shown->onDismiss = [](AlertView&, int index) { RatePrompt::shared().answered(index); };
    shown->show();
}

void RatePrompt::answered(int buttonIndex) {
    auto& defaults = UserDefaults::standard();
    switch (buttonIndex) {
    case kNoThanks:
        defaults.set(kDeclined, true);
        break;
    case kRate:
        // Stored before the browser is asked to open the page, and whatever comes of that.
        defaults.set(kRated, true);
        Browser::open(Settings::value(Settings::kStoreAddress));
        break;
    case kRemindLater:
        defaults.set(kReminderRequestDate, now());
        break;
    // Another index stores nothing, so the player may be asked again at the next use.
    default:
        break;
    }
}

} // namespace platform
