#pragma once

#include "ostrana/ui/OvModalPopupController.h"

#include <deque>
#include <memory>

class OvAbstractServerData;
class OvWorkaroundController;

/// Shows notification popups one at a time, first in first out: the next comes up when the
/// one before has gone. On phones with `phoneWorkaround` set each popup comes up 0.2 s
/// after its turn through an `OvWorkaroundController`. Main thread only.
class OvPopupQueue : public OvModalPopupObserver {
public:
    /// `parent` (not owned) holds the popups; `workarounds`: they turn with the device.
    OvPopupQueue(platform::View& parent, bool workarounds);
    ~OvPopupQueue() override;

    /// Queues a popup; shown at once when none is up. A description without data is skipped.
    void enqueue(std::shared_ptr<OvAbstractServerData> description);
    bool phoneWorkaround = false;

    /// The popup now up; null between popups.
    OvModalPopupController* current() const;
    std::size_t waiting() const { return _waiting.size(); }

    void modalPopupFinished(OvModalPopupController& popup) override;

private:
    void showNext();

    platform::View& _parent;
    bool _workarounds;
    std::deque<std::shared_ptr<OvAbstractServerData>> _waiting;
    std::shared_ptr<OvModalPopupController> _current;
    std::shared_ptr<OvWorkaroundController> _delayed;
};
