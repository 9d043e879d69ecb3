#pragma once

class OvAbstractServerData;

/// Told how a record's transfer ended. The record does not own its delegate: a delegate
/// that goes away first calls `clearDelegate` on every record it started.
class OvServerDataHTTPDelegate {
public:
    virtual ~OvServerDataHTTPDelegate() = default;
    /// On the main thread. `status` is a `NetworkOpStatus`. The record's received bytes
    /// are there for the delegate after any finished transfer (an HTTP error's body too).
    virtual void serverDataFinishedNetworkOpWithStatus(OvAbstractServerData& record,
                                                       int status) = 0;
};
