// The session's dialogs over the top window: the splash and the challenge results, what
// their buttons do, and the top window's delegate that a closing dialog may leave behind.

#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvNullPost.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvRequestIdentity.h"
#include "ostrana/core/OvServiceSettings.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvGlobalNavController.h"
#include "ostrana/ui/OvImagePickerUnderlay.h"
#include "ostrana/ui/OvInterfaceActivation.h"
#include "ostrana/ui/OvModalPopupController.h"
#include "ostrana/ui/OvModalViewController.h"
#include "ostrana/ui/OvPageRecord.h"
#include "ostrana/ui/OvSessionInterfaceControl.h"
#include "ostrana/ui/OvTheming.h"
#include "ostrana/ui/OvWorkaroundController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Url.h"
#include "platform/ui/Window.h"

#include <cstdio>

namespace {

using DialogState = OvSessionInterfaceControl::DialogState;

constexpr int kClearTopWindowDelegateSetting = 3;

// The session's open dialog, what it is, and the result waiting for it. The dialog's
// buttons report here.
struct SessionDialogs : OvModalViewDelegate {
    const OvPrivateSession* session = nullptr; // not owned: whose dialogs these are
    std::shared_ptr<OvModalViewController> modal;
    // Decides what a button press does, so it has to match the dialog held in `modal`;
    // sessionDialogsShow sets the two together.
    DialogState state = DialogState::None;
    // Set by postChallengeResultForLastChallenge and read by challengeResultLink, so it has to
    // last from the showing of the dialog to the button press.
    double pendingResult = 0;

    void modalViewControllerButtonPressedWithId(OvModalViewController& dialog,
                                                const std::string& buttonId) override;
};

// The dialogs of the session now running; a session made afresh (tests make one for each
// run of the game) starts without any.
SessionDialogs& sessionDialogs() {
    static SessionDialogs dialogs;
    auto* current = &OvPrivateSession::sharedInstance();
    if (dialogs.session != current) {
        // A dialog of the former session may still be held elsewhere; without its delegate it
        // cannot report a button press into the new session's state.
        if (dialogs.modal)
            dialogs.modal->setDelegate(nullptr);
        dialogs.modal.reset();
        dialogs.state = DialogState::None;
        dialogs.pendingResult = 0;
        dialogs.session = current;
    }
    return dialogs;
}

// The host hears that what the interface showed has gone.
void sessionDialogsTellUiDeactivated() {
    if (auto& told = OvInterfaceActivation::sharedInstance().onUiDeactivated)
        told();
}

// Shows a built-in dialog over the top window as the session's dialog; false when there is
// no window to show it in.
bool sessionDialogsShow(const std::shared_ptr<OvAbstractServerData>& description,
                        DialogState state) {
    auto& dialogs = sessionDialogs();
    // Looked up before the old dialog is dismissed: with no window this returns false and a dialog
    // already up stays.
    platform::Window* window = OvPrivateSession::sharedInstance().getTopApplicationWindow();
    if (!window)
        return false;
    // One session dialog at a time: a new one takes the place of one still up.
    OvSessionInterfaceControl::dismissModalViewController();
    auto modal =
        OvModalViewController::initWithUIDescription(description, *window, true, false, false);
    if (!modal)
        return false;
    dialogs.state = state;
    modal->setDelegate(&dialogs);
    dialogs.modal = std::move(modal);
    return true;
}

// Makes the session's theme the current one, replacing another already selected; a session without
// a theme leaves the selection alone. It has to run before the theme store is asked for a dialog
// description, or the description could come from a different theme.
void sessionDialogsSelectTheme() {
    if (auto name = OvPrivateSession::sharedInstance().currentTheme())
        OvTheming::sharedInstance().setCurrentTheme(*name);
}

// Closes the dialog first and acts on the answer afterwards: the view goes, the controller is
// released, the window's delegate is tidied, and then `state` picks the action. By the time an
// action opens the main interface or posts, `modal` is already empty. `dialog` is not used once
// its release has been queued.
void SessionDialogs::modalViewControllerButtonPressedWithId(OvModalViewController& dialog,
                                                            const std::string& buttonId) {
    if (dialog.isViewLoaded())
        dialog.view()->removeFromSuperview();
    if (modal.get() == &dialog) {
        // The dialog lives until the event that closed it has been handled.
        platform::RunLoop::main().perform([gone = std::move(modal)] {});
        modal.reset();
    }
    // Asked before the switch below, because a button can open the main interface; asked
    // afterwards, the answer would no longer describe the moment the dialog closed.
    if (!OvInterfaceActivation::sharedInstance().isOstranaUIActive())
        OvSessionInterfaceControl::ensureNotTopWindowDelegate();
    switch (state) {
    case DialogState::Splash:
        // Reset before the action, so that a dialog the action might open keeps the state it sets.
        state = DialogState::None;
        if (buttonId == "okbutton")
            OvInterfaceActivation::sharedInstance().activateMainUIOnTabId("profiletab",
                                                                          std::nullopt, false);
        break;
    case DialogState::ChallengeResultOnline:
        state = DialogState::None;
        // This button opens the results page, whose link carries the result. Any other id posts in
        // the background and tells the host that the interface has gone, since nothing more will
        // be shown.
        if (buttonId == "button1") {
            OvSessionInterfaceControl::postChallengeResult(pendingResult, true);
        } else {
            OvSessionInterfaceControl::postChallengeResult(pendingResult, false);
            sessionDialogsTellUiDeactivated();
        }
        break;
    case DialogState::ChallengeResultOffline:
        OvSessionInterfaceControl::postChallengeResult(pendingResult, false);
        sessionDialogsTellUiDeactivated();
        break;
    case DialogState::None:
        break;
    }
}

// Gives six decimals, so 12.5 becomes "12.500000". challengeResultLink signs this text and puts
// the same text in the query; the two must stay identical for the signature to match.
std::string sessionDialogsResultText(double result) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", result);
    return text;
}

} // namespace

void OvSessionInterfaceControl::activateSplashDialog() {
    auto& session = OvPrivateSession::sharedInstance();
    if (auto invalid = session.validateSessionAndTheme()) {
        platform::Log::format("%s Unable to show Ostrana splash dialog - %s",
                              OvTheming::kErrorPrefix, invalid->c_str());
        return;
    }
    sessionDialogsSelectTheme();
    if (!sessionDialogsShow(OvTheming::sharedInstance().uiDescriptionForSplashDialog(),
                            DialogState::Splash))
        platform::Log::format("%s Unable to show Ostrana splash dialog - there is no window",
                              OvTheming::kErrorPrefix);
}

void OvSessionInterfaceControl::postChallengeResultForLastChallenge(double result,
                                                                    bool withOstranaDialog) {
    // Stored before anything else because challengeResultLink reads the result from here, on the
    // direct path as well as after a button press.
    sessionDialogs().pendingResult = result;
    if (!withOstranaDialog) {
        postChallengeResult(result, false);
        return;
    }
    sessionDialogsSelectTheme();
    auto& theme = OvTheming::sharedInstance();
    // Read once: it picks the wording and the DialogState together, so the button press is handled
    // for the dialog that was shown even if the connection changes meanwhile.
    bool online = OvPageRecord::reachabilityStatus() != 0;
    auto description =
        online ? theme.uiDescriptionForTwoButtonDialogWithTitle(
                     "Challenge Results",
                     "You have completed a challenge. Would you like to view the results?", "Yes",
                     "No")
               : theme.uiDescriptionForOneButtonDialogWithTitle(
                     "Challenge Results",
                     "Thank you for completing the challenge. Please start this game again when "
                     "you have an Internet connection in order to post your results.",
                     "OK");
    if (!sessionDialogsShow(description, online ? DialogState::ChallengeResultOnline
                                                : DialogState::ChallengeResultOffline)) {
        // Nobody can be asked: the result goes quietly rather than not at all.
        platform::Log::format("%s Unable to show the challenge results dialog - there is no "
                              "window; the result is posted without it",
                              OvTheming::kErrorPrefix);
        postChallengeResult(result, false);
    }
}

// Builds the page address that carries the pending result, or gives nothing when there is no
// service address or the stored challenge id is not a non-empty string. The path is appended as it
// stands, so the base address must bring its own trailing separator.
std::optional<std::string> OvSessionInterfaceControl::challengeResultLink() {
    auto lite = OvServiceSettings::liteBaseUrl();
    const platform::Value& challenge = OvDataStore::sharedInstance().dictionary()["challengeid"];
    if (!lite || !challenge.isString() || challenge.stringValue().empty())
        return std::nullopt;
    std::string result = sessionDialogsResultText(sessionDialogs().pendingResult);
    std::string sig = OvPrivateSession::sharedInstance().signatureForValue(result);
    // The challenge id came from a page's link: only its encoded form may stand in the query.
    return *lite + "challenge_result?challengeID=" +
           OvRequestIdentity::percentEncode(challenge.stringValue()) + "&result=" + result +
           "&sig=" + sig;
}

// The number passed in is not read: the link takes the result from pendingResult, which therefore
// has to be stored before this is called. With `startUi` the result travels in the link of the
// opened page, otherwise in a queued post, not in both.
void OvSessionInterfaceControl::postChallengeResult(double, bool startUi) {
    auto link = challengeResultLink();
    if (!link) {
        platform::Log::write("Ostrana: no challenge to post a result for (or no service "
                             "address); nothing is sent");
        return;
    }
    if (startUi) {
        OvInterfaceActivation::sharedInstance().activateMainUIOnTabId("challengestab", link, false);
        return;
    }
    if (!platform::Url::parse(*link))
        return;
    OvAsyncPostManager::sharedInstance().scheduleDataForPost(std::make_shared<OvNullPost>(*link));
}

OvSessionInterfaceControl::DialogState OvSessionInterfaceControl::dialogState() {
    return sessionDialogs().state;
}

double OvSessionInterfaceControl::pendingResult() {
    return sessionDialogs().pendingResult;
}

// Borrowed: null when no dialog is held, and not to be kept past the dialog's closing, after which
// the run loop lets it go.
OvModalViewController* OvSessionInterfaceControl::modalViewController() {
    return sessionDialogs().modal.get();
}

// Closes the dialog without any button's action. The pending result must stay untouched here:
// postChallengeResultForLastChallenge stores it before sessionDialogsShow calls this to make room
// for the new dialog.
void OvSessionInterfaceControl::dismissModalViewController() {
    auto& dialogs = sessionDialogs();
    auto gone = std::move(dialogs.modal);
    dialogs.modal.reset();
    if (!gone)
        return;
    gone->setDelegate(nullptr);
    if (gone->isViewLoaded())
        gone->view()->removeFromSuperview();
    // The captured copy keeps the controller alive until a later turn, in case its own event
    // handler is what led here.
    platform::RunLoop::main().perform([gone] {});
}

void OvSessionInterfaceControl::ensureNotTopWindowDelegate() {
    auto& session = OvPrivateSession::sharedInstance();
    if (session.valueForWorkaroundSetting(kClearTopWindowDelegateSetting) != "YES")
        return;
    platform::Window* window = session.getTopApplicationWindow();
    auto delegate = window ? window->delegate() : nullptr;
    if (!delegate)
        return;
    auto* controller = delegate.get();
    // The casts also match classes derived from these. A delegate of any other type, such as one
    // the host installed, stays in place.
    bool ours = dynamic_cast<OvGenericTableViewController*>(controller) ||
                dynamic_cast<OvModalViewController*>(controller) ||
                dynamic_cast<OvGlobalNavController*>(controller) ||
                dynamic_cast<OvModalPopupController*>(controller) ||
                dynamic_cast<OvWorkaroundController*>(controller) ||
                dynamic_cast<OvImagePickerUnderlay*>(controller);
    if (ours)
        window->setDelegate({});
}
