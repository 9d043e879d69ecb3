#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class OvTestUIViewController;

/// A dimmed layer that presents the text-message composer with a body and recipients and
/// reports the composer's result (0 cancelled, 1 sent, 2 failed) once. This desktop cannot
/// send text messages (`platform::TextMessages`), so the composer is never made: on the
/// next turn of the main run loop the helper logs that and reports 2.
class OvSMSViewController : public platform::ViewController {
public:
    using Completion = std::function<void(int result)>;

    OvSMSViewController(Completion smsDelegate, std::string body,
                        std::vector<std::string> recipients);
    ~OvSMSViewController() override;
    void loadView() override;
    /// Presents the composer, or reports 2 when there is none.
    void displaySMSView();

    OvTestUIViewController* host() const { return _testViewController.get(); }
    const std::string& body() const { return _smsBody; }
    const std::vector<std::string>& recipients() const { return _smsRecipients; }

private:
    void report(int result);

    Completion _smsDelegate;
    std::string _smsBody;
    std::vector<std::string> _smsRecipients;
    std::shared_ptr<OvTestUIViewController> _testViewController;
    bool _reported = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
