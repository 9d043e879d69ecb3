/*
 * Holds descriptions in a queue and turns the front one into a popup whenever no other is up. A
 * popup comes either directly or through a delaying controller, so at most one of the two members
 * is set, and modalPopupFinished clears both before it moves on.
 */
#include "ostrana/ui/OvPopupQueue.h"

#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/ui/OvWorkaroundController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"

OvPopupQueue::OvPopupQueue(platform::View& parent, bool workarounds)
    : _parent(parent), _workarounds(workarounds) {
}

OvPopupQueue::~OvPopupQueue() = default;

OvModalPopupController* OvPopupQueue::current() const {
    if (_current)
        return _current.get();
    return _delayed ? _delayed->popup() : nullptr;
}

void OvPopupQueue::enqueue(std::shared_ptr<OvAbstractServerData> description) {
    // Data is checked only here, not again when the popup's turn comes.
    if (!description || !description->dataAvailable())
        return;
    _waiting.push_back(std::move(description));
    // Otherwise the description waits until modalPopupFinished calls showNext.
    if (!_current && !_delayed)
        showNext();
}

void OvPopupQueue::showNext() {
    if (_waiting.empty())
        return;
    auto next = std::move(_waiting.front());
    _waiting.pop_front();
    bool phone = platform::Screen::main().idiom() != platform::UserInterfaceIdiom::Pad;
    if (phone && phoneWorkaround) {
        _delayed = std::make_shared<OvWorkaroundController>(_parent, next, _workarounds, this);
        return;
    }
    _current = OvModalPopupController::initWithUIDescription(next, _parent, _workarounds, this);
}

void OvPopupQueue::modalPopupFinished(OvModalPopupController&) {
    // The popup (and its delayer) go once their own callbacks have returned.
    auto done = std::move(_current);
    auto delayed = std::move(_delayed);
    // The block's copies keep the caller of this method alive until it has returned, while the
    // emptied members are free for the next popup.
    platform::RunLoop::main().perform([done, delayed] {});
    showNext();
}
