#pragma once

#include "OstranaService.h"
#include "TestCertificates.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace testsupport {

class TestHost;

/// The local social service for one test: a test authority and server certificate made in
/// the test's home, the service started on 127.0.0.1 on a free port serving
/// tests/fixtures/ostrana-service, and the game's settings pointed at it (service URL, CA
/// file, application id and secret, salts: dummy values). Make it after the `TestHost`,
/// which clears the settings when it goes.
class LocalService {
public:
    static constexpr const char* kApplicationId = "tottermere-test";
    static constexpr const char* kApplicationSecret = "dummysecret0123456789abcdefghi";
    static constexpr const char* kSalt1 = "DummySaltAb";
    static constexpr const char* kSalt2 = "dum!y2";
    /// A short time-out, so that a test of it takes a fraction of a second.
    static constexpr double kShortTimeout = 0.3;

    /// `requireSignature` false: the service answers unsigned requests too (tests of the
    /// network layer, which signs nothing).
    explicit LocalService(const TestHost& host, bool requireSignature = true);
    ~LocalService();

    OstranaService& service() { return *_service; }
    /// Points the game's settings at the service, as the start does; again after
    /// `TestHost::restart`, which clears them (a second launch against the same service).
    void pointSettingsHere() const;
    /// The service's address of `path` (no leading "/"): "https://127.0.0.1:<port>/<path>".
    std::string url(std::string_view path) const;
    /// The same through the name "localhost", which the client reaches at 127.0.0.1 but
    /// counts as another host.
    std::string foreignUrl(std::string_view path) const;
    const TestCertificates::Files& certificates() const { return _certificates; }
    /// Another server on 127.0.0.1, at a port of its own, showing the service's certificate
    /// and answering unsigned requests (an image host beside the service); started.
    std::unique_ptr<OstranaService> startNeighbour() const;
    /// A second authority that signed nothing the service shows.
    const TestCertificates::Files& strangerCertificates() const { return _stranger; }

    /// Runs the main loop's handed-over work until `done` answers true or `seconds` of real
    /// time have passed; returns `done()`.
    static bool waitUntil(const std::function<bool()>& done, double seconds = 10);

private:
    TestCertificates::Files _certificates;
    TestCertificates::Files _stranger;
    std::unique_ptr<OstranaService> _service;
};

} // namespace testsupport
