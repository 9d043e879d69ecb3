#pragma once

#include "ostrana/core/OvAbstractServerData.h"

#include <string>
#include <vector>

/// The record that reports the device, the application, the analytics session and the
/// ready usage logs to the service (kind "analytic"). Whoever posts it sets its URL.
///
/// The ready logs it carries stay in the DataStore until the post queue reports the record
/// delivered (`clearReadyLogsAfterDelivery`): a post that fails or never happens loses
/// nothing, and the next record carries the same logs again.
class OvAnalyticData : public OvAbstractServerData {
public:
    static constexpr int kAnalyticsVersion = 3;

    OvAnalyticData();
    const char* className() const override { return "OvAnalyticData"; }

    /// Fills the record from the device, the session, the game session and the ready logs;
    /// the body of its post is the data object's JSON text.
    void populateWithCurrentData();
    /// Which ready logs the record carries ("usage", "impression", "gameusage").
    const std::vector<std::string>& takenLogs() const { return _takenLogs; }
    /// Once the post queue announces this record's URL as delivered, the ready logs it
    /// carries are cleared from the DataStore (and the file written); a give-up keeps them.
    void clearReadyLogsAfterDelivery();

private:
    std::vector<std::string> _takenLogs;
};
