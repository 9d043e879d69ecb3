#pragma once

#include "platform/foundation/Notification.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class OvNavControllerBase;
namespace platform {
class View;
} // namespace platform

/// Decides what a tapped link is, for one page container: a command in the client's own
/// schemes or a fixed word (carried out on the device), a link handed to the browser, or a
/// page (fetched, posted or pushed in the container). The rows are tried in a fixed order;
/// the first that matches wins.
///
/// Safe forms kept here: form posts go to https addresses only, the earn post only to the
/// service's host; links go to the browser only as http, https or store addresses and
/// never through a shell; a link of any other scheme (javascript:, file:, …) is no page and
/// is dropped with a log line.
///
/// The Game Center rows and the challenge-start row need the session's operations, which
/// are handed in through `Services`; without them those rows clear the selection and do
/// nothing more. Main thread only.
class OvLinkCommandDispatcher {
public:
    /// The setting naming the two affiliate click hosts ("host1,host2").
    static constexpr const char* kAffiliateClickHostsSetting = "ostrana.affiliateClickHosts";

    struct Services {
        /// Signs the local player in; the completion gets whether it worked.
        std::function<void(std::function<void(bool)>)> authenticateLocalPlayer;
        std::function<void()> showAchievements;
        std::function<void(std::optional<std::string>)> showLeaderboard;
        std::function<void()> gameCenterSync;
        /// Stores the challenge of a start link; answers the challenge-start page URL.
        std::function<std::optional<std::string>(const std::string&)> startChallenge;
        /// The challenge-start page answered without data: the challenge may start.
        std::function<void()> challengeStartConfirmed;
        /// Whether the local player is signed in to Game Center (with Game Center support).
        std::function<bool()> localPlayerAuthenticated;
    };
    static Services& services();

    explicit OvLinkCommandDispatcher(OvNavControllerBase& container) : _container(container) {}

    /// Carries out a "tablelink" notification already found to be meant for the container.
    void dispatch(const platform::Notification& notification);

    /// Adds "ostrana-latitude", "ostrana-longitude" (the session's location in degrees, or
    /// "unavailable" without one) and the remember-me field to a form model.
    static void addCommonFieldsToFormModel(platform::Value& formModel);
    /// Every occurrence of `word` (compared without regard to case) replaced by `by`.
    static std::string replaceIgnoringCase(std::string text, std::string_view word,
                                           std::string_view by);

private:
    bool runCommand(std::string& link, const platform::Value& info);
    void pageRules(const std::string& link, const platform::Value& info);
    void earnPost(const std::string& link, const platform::Value& info);
    void push(const std::shared_ptr<class OvUIDescription>& page, const platform::Value& info);
    void clearLink(const std::string& link);
    platform::Value* currentFormModel();
    std::optional<std::string> currentPageUrl();

    OvNavControllerBase& _container;
    /// While a notification is carried out: the table or skinned view that posted it.
    platform::View* _sourceView = nullptr;
};
