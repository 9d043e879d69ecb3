/*
 * Puts a dimmed layer into a test host's view and reports one result to the delegate. The
 * constructor asks for the view, which loadView builds, and loadView queues displaySMSView for a
 * later turn. The queued call checks _alive, so destroying the object first means no report.
 */
#include "ostrana/ui/OvSMSViewController.h"

#include "ostrana/ui/OvTestUIViewController.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/TextMessages.h"
#include "platform/ui/Screen.h"

OvSMSViewController::OvSMSViewController(Completion smsDelegate, std::string body,
                                         std::vector<std::string> recipients)
    : _smsDelegate(std::move(smsDelegate)), _smsBody(std::move(body)),
      _smsRecipients(std::move(recipients)) {
    // The host is a member, so the view that carries the layer lives as long as this object.
    _testViewController = std::make_shared<OvTestUIViewController>();
    _testViewController->view()->addSubview(view());
}

OvSMSViewController::~OvSMSViewController() {
    *_alive = false;
    if (isViewLoaded())
        view()->removeFromSuperview();
}

void OvSMSViewController::loadView() {
    auto layer = platform::View::make(platform::Screen::main().bounds());
    layer->setBackgroundColor({0, 0, 0, 0.5});
    setView(layer);
    // After the owner has placed the view.
    std::weak_ptr<bool> alive = _alive;
    platform::RunLoop::main().perform([this, alive] {
        if (!alive.expired())
            displaySMSView();
    });
}

void OvSMSViewController::displaySMSView() {
    // A composer exists only where text messages can be sent, which this desktop never can.
    if (!platform::TextMessages::canSendText())
        platform::Log::write(std::string(OvTheming::kErrorPrefix) +
                             " Failed to create SMS view controller");
    // Sent on both paths: the check above decides only whether a line is logged.
    report(2);
}

void OvSMSViewController::report(int result) {
    if (_reported)
        return;
    // Set before the delegate is called, so a report made from inside it is ignored.
    _reported = true;
    if (_smsDelegate)
        _smsDelegate(result);
}
