#pragma once

#include "ostrana/core/OstranaTrimwellSession.h"
#include "ostrana/core/OstranaTrimwellSessionDelegate.h"
#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvServerDataHTTPDelegate.h"
#include "support/LocalService.h"

#include <functional>
#include <string>
#include <vector>

namespace socialtest {

class Host : public OstranaTrimwellSessionDelegate {};

/// Starts the social session as the game does, with the local service's application id and
/// secret, the client reaching "localhost" at 127.0.0.1 as well; `adjust` changes the options
/// of the session's HTTP client further.
inline void startSession(Host& host, testsupport::LocalService& local,
                         std::function<void(platform::HttpClient::Options&)> adjust = nullptr) {
    int port = local.service().port();
    OvPrivateSession::adjustHttpClientOptionsForTesting(
        [port, adjust = std::move(adjust)](platform::HttpClient::Options& o) {
            o.resolve.push_back("localhost:" + std::to_string(port) + ":127.0.0.1");
            if (adjust)
                adjust(o);
        });
    OstranaTrimwellSession::initWithAppID(
        std::string(testsupport::LocalService::kApplicationId), &host, 2.1, std::string("ttmr_02"),
        std::string(testsupport::LocalService::kApplicationSecret));
}

/// A record's HTTP delegate that writes down what it is told.
struct Outcomes : OvServerDataHTTPDelegate {
    struct Told {
        int status = -1;
        std::string body;
        std::string recordUrl;
        std::string responseUrl;
        bool inProgress = false;
    };
    void serverDataFinishedNetworkOpWithStatus(OvAbstractServerData& record, int status) override {
        const auto& bytes = record.receivedData();
        told.push_back({status, std::string(bytes.begin(), bytes.end()), record.url().value_or(""),
                        record.urlResponse() ? record.urlResponse()->url : "",
                        record.networkOpInProgress()});
    }
    /// Waits (bounded) for the `count`-th report.
    bool waitFor(std::size_t count = 1) {
        return testsupport::LocalService::waitUntil([&] { return told.size() >= count; });
    }
    std::vector<Told> told;
};

} // namespace socialtest
