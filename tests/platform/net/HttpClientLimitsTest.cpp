// What a hostile server cannot make the network layer do: take more memory than a body's cap
// (however the body unpacks), or keep a transfer open by answering slowly. Each case is a
// scripted answer of the local service; the bound shows as the transfer's outcome.
#include "platform/net/HttpClient.h"

#include "platform/foundation/RunLoop.h"
#include "support/LocalService.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;
using testsupport::LocalService;

namespace {

constexpr std::size_t kCap = 64 * 1024;

HttpResponse fetchOnce(LocalService& local, HttpClient::Options options, HttpRequest request) {
    options.caFile = local.certificates().caCertificate;
    HttpClient client(std::move(options));
    std::optional<HttpResponse> response;
    client.start(std::move(request), [&](const HttpResponse& r) { response = r; });
    EXPECT_TRUE(LocalService::waitUntil([&] { return response.has_value(); }, 20));
    return response.value_or(HttpResponse{});
}

HttpRequest getWithCap(std::string url, std::size_t cap) {
    HttpRequest request;
    request.url = std::move(url);
    request.maxBodyBytes = cap;
    return request;
}

} // namespace

TEST(HttpClientLimits, ABodyPastItsCapFailsAsTooLargeHoweverItUnpacks) {
    struct Case {
        const char* name;
        ServiceBehaviour answer;
        std::size_t requestCap;
        std::size_t clientCap;
        bool fits;
    };
    const Case cases[] = {
        {"exactly the cap", {.path = "/x", .body = std::string(kCap, 'a')}, kCap, 0, true},
        {"one byte more", {.path = "/x", .body = std::string(kCap + 1, 'a')}, kCap, 0, false},
        // A few KB on the wire that unpack to a gigabyte: stopped at the cap.
        {"gzip of a gigabyte of zeros", {.path = "/x", .gzipOfZeros = 1LL << 30}, kCap, 0, false},
        {"the client's own cap when the request names none",
         {.path = "/x", .body = std::string(kCap + 1, 'b')},
         0,
         kCap,
         false},
        {"a request may not raise the client's cap",
         {.path = "/x", .body = std::string(kCap + 1, 'c')},
         4 * kCap,
         kCap,
         false},
        // Header lines count too: 300 fields of 1 KB.
        {"a flood of header lines",
         {.path = "/x",
          .body = "small",
          .headers = std::vector<std::pair<std::string, std::string>>(
              300, {"X-Filler", std::string(1024, 'h')})},
         kCap,
         0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestHost host;
        LocalService local(host, false);
        local.service().script(c.answer);
        HttpClient::Options options;
        if (c.clientCap > 0)
            options.maxBodyBytes = c.clientCap;
        HttpResponse response = fetchOnce(local, options, getWithCap(local.url("x"), c.requestCap));
        if (c.fits) {
            ASSERT_FALSE(response.failed()) << response.errorText;
            EXPECT_EQ(response.body.size(), kCap);
        } else {
            EXPECT_EQ(response.error, HttpResponse::Error::TooLarge) << response.errorText;
            EXPECT_NE(response.errorText.find("more than"), std::string::npos)
                << response.errorText;
            EXPECT_TRUE(response.body.empty());
        }
    }
}

// Short deadlines and rate windows, with a silence limit far beyond any case, so that only
// the deadline or the rate can stop a trickle that sends a byte every tenth of a second. Each
// case holds by a wide margin on a loaded machine, where the server's pauses only grow: a
// deadline is a tenth of the silence limit or less, an answer that must arrive whole is judged
// against a rate ten times below its own and a deadline forty times its length, and the late
// answer is late by three rate windows.
TEST(HttpClientLimits, ATrickleIsStoppedByTheDeadlineOrTheMinimumRate) {
    struct Case {
        const char* name;
        ServiceBehaviour answer;
        double deadline;
        double minimumRate;
        const char* failure; // nullptr: the answer arrives whole
        double requestDeadline = 0;
    };
    const Case cases[] = {
        {"the whole transfer past its deadline",
         {.path = "/x", .dripIntervalSeconds = 0.1, .dripBytes = 1000},
         1.0,
         0,
         "not finished within 1 s"},
        {"an answer slower than the minimum rate",
         {.path = "/x", .dripIntervalSeconds = 0.1, .dripBytes = 1000},
         0,
         100,
         "slower than 100 bytes a second"},
        // The rate is judged from the answer's first byte: a server that thinks before it
        // answers is not slow.
        {"a late but quick answer",
         {.path = "/x", .body = std::string(4000, 'q'), .delaySeconds = 1.5},
         20.0,
         100,
         nullptr},
        // Ten bytes in half a second: at least one a window is all the rate asks.
        {"a short trickle within both",
         {.path = "/x", .body = "abcdefghij", .dripIntervalSeconds = 0.05, .dripBytes = 10},
         20.0,
         2,
         nullptr},
        {"the request's own deadline, shorter than the client's",
         {.path = "/x", .dripIntervalSeconds = 0.1, .dripBytes = 1000},
         0,
         0,
         "not finished within 0.8 s",
         0.8},
        {"a request's deadline longer than the client's is lowered to it",
         {.path = "/x", .dripIntervalSeconds = 0.1, .dripBytes = 1000},
         1.0,
         0,
         "not finished within 1 s",
         30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestHost host;
        LocalService local(host, false);
        local.service().script(c.answer);
        HttpClient::Options options;
        options.timeout = 30.0;
        options.deadline = c.deadline;
        options.minimumRate = c.minimumRate;
        options.rateWindow = 0.5;
        HttpRequest request;
        request.url = local.url("x");
        request.deadline = c.requestDeadline;
        HttpResponse response = fetchOnce(local, options, request);
        if (!c.failure) {
            ASSERT_FALSE(response.failed()) << response.errorText;
            EXPECT_FALSE(response.body.empty());
            continue;
        }
        EXPECT_EQ(response.error, HttpResponse::Error::TimedOut) << response.errorText;
        EXPECT_NE(response.errorText.find(c.failure), std::string::npos) << response.errorText;
        EXPECT_EQ(response.status, 200) << "the answer had begun";
    }
}

TEST(HttpClientLimits, ATransferPastItsSlowMarkIsToldSoOnceAndGoesOn) {
    testsupport::TestHost host;
    LocalService local(host, false);
    local.service().script(
        {.path = "/slow", .body = "s", .dripIntervalSeconds = 0.05, .dripBytes = 20});
    local.service().script({.path = "/quick", .body = "q"});
    HttpClient::Options options;
    options.caFile = local.certificates().caCertificate;
    HttpClient client(std::move(options));
    struct Outcome {
        std::optional<HttpResponse> response;
        int toldSlow = 0;
        bool toldBeforeTheEnd = true;
    };
    auto start = [&](const std::string& path, Outcome& outcome) {
        HttpRequest request;
        request.url = local.url(path);
        request.slowAfter = 0.3;
        client.start(
            std::move(request), [&](const HttpResponse& r) { outcome.response = r; },
            [&] {
                ++outcome.toldSlow;
                outcome.toldBeforeTheEnd &= !outcome.response;
            });
    };
    Outcome slow, quick;
    start("slow", slow);
    start("quick", quick);
    ASSERT_TRUE(LocalService::waitUntil([&] { return slow.response && quick.response; }));
    // Some time more for a notice that should not come.
    LocalService::waitUntil([] { return false; }, 0.5);
    ASSERT_FALSE(slow.response->failed()) << slow.response->errorText;
    EXPECT_EQ(slow.response->bodyText(), std::string(20, 's')) << "it ran on to its end";
    EXPECT_EQ(slow.toldSlow, 1);
    EXPECT_TRUE(slow.toldBeforeTheEnd);
    EXPECT_EQ(quick.toldSlow, 0);
}
