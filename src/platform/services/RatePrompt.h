#pragma once

#include <memory>
#include <string>

namespace platform {

class AlertView;

/// The rate-this-app prompt. Every launch and every return to the foreground counts as a
/// use; once the application has been in use for `daysUntilPrompt` days and
/// `usesUntilPrompt` uses, a launch or return that allows prompting shows an alert over the
/// key window: "Rate <appName>" opens the store address (the `store.rateAddress` setting)
/// in the browser and the player is never asked again; "No, Thanks" never asks again
/// either; "Remind me later" asks again `daysBeforeReminding` days later. The counts and
/// answers are kept in the user defaults.
///
/// Without the store address setting the prompt is off: nothing is counted or shown (said
/// once in the log). Main thread only.
class RatePrompt {
public:
    static RatePrompt& shared();
    static void resetShared();

    std::string appName = "Tottermere";
    double daysUntilPrompt = 1;
    int usesUntilPrompt = 6;
    double daysBeforeReminding = 1;

    void appLaunched(bool canPromptForRating);
    void appEnteredForeground(bool canPromptForRating);
    bool ratingConditionsHaveBeenMet() const;
    /// The alert while it shows, else null.
    AlertView* alert() const;

    /// Button indices of the alert.
    static constexpr int kNoThanks = 0;
    static constexpr int kRate = 1;
    static constexpr int kRemindLater = 2;

private:
    bool isOn() const;
    void useAndMaybePrompt(bool canPrompt);
    void showRatingAlert();
    void answered(int buttonIndex);

    std::shared_ptr<AlertView> shown;
};

} // namespace platform
