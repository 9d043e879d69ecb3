/*
 * Makes two sets of certificates under the test's home, starts an `OstranaService` with the first,
 * and overrides the settings so that code reading them reaches this server. The constructor's
 * steps depend on each other: the service needs the certificate paths, and the settings need the
 * base URL, whose port belongs to the running service. The second set plays no part in the start
 * and is kept only for tests to ask for.
 */
#include "support/LocalService.h"

#include "support/TestHost.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace testsupport {

using platform::Settings;

LocalService::LocalService(const TestHost& host, bool requireSignature) {
    std::string error;
    auto made = TestCertificates::make(host.home() / "certificates", "Tottermere test CA", &error);
    auto stranger = TestCertificates::make(host.home() / "stranger", "Someone else's CA", &error);
    if (!made || !stranger)
        throw std::runtime_error("cannot make the test certificates: " + error);
    _certificates = *made;
    _stranger = *stranger;

    OstranaService::Options options;
    options.certificate = _certificates.serverCertificate;
    options.privateKey = _certificates.serverKey;
    options.fixtures = TestHost::fixture("ostrana-service");
    options.applicationId = kApplicationId;
    options.applicationSecret = kApplicationSecret;
    options.salt1 = kSalt1;
    options.salt2 = kSalt2;
    options.requireSignature = requireSignature;
    _service = std::make_unique<OstranaService>(options);
    // A throw here skips `~LocalService`, since the constructor has not finished; the members
    // already made, the service among them, are still destroyed.
    if (!_service->start())
        throw std::runtime_error("cannot start the local service: " + _service->error());

    pointSettingsHere();
}

void LocalService::pointSettingsHere() const {
    Settings::overrideForTesting(Settings::kOstranaServiceUrl, _service->baseUrl());
    Settings::overrideForTesting(Settings::kOstranaCaFile, _certificates.caCertificate.string());
    Settings::overrideForTesting(Settings::kOstranaApplicationId, kApplicationId);
    Settings::overrideForTesting(Settings::kOstranaApplicationSecret, kApplicationSecret);
    Settings::overrideForTesting(Settings::kOstranaSalt1, kSalt1);
    Settings::overrideForTesting(Settings::kOstranaSalt2, kSalt2);
}

LocalService::~LocalService() {
    _service->stop();
}

std::unique_ptr<OstranaService> LocalService::startNeighbour() const {
    // Fixtures, application id, secret and salts keep the defaults of `Options`. The caller owns
    // the server returned, and it may outlive this object.
    OstranaService::Options options;
    options.certificate = _certificates.serverCertificate;
    options.privateKey = _certificates.serverKey;
    options.requireSignature = false;
    auto neighbour = std::make_unique<OstranaService>(options);
    if (!neighbour->start())
        throw std::runtime_error("cannot start a server beside the service: " + neighbour->error());
    return neighbour;
}

// Adds no slash of its own, so it relies on the base URL ending in one.
std::string LocalService::url(std::string_view path) const {
    return _service->baseUrl() + std::string(path);
}

std::string LocalService::foreignUrl(std::string_view path) const {
    return "https://localhost:" + std::to_string(_service->port()) + "/" + std::string(path);
}

bool LocalService::waitUntil(const std::function<bool()>& done, double seconds) {
    // Measured on the steady clock, because the clock a `TestHost` installs moves only when a test
    // moves it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        platform::RunLoop::main().waitForPerform(0.05);
    // Asks once more, so that work done in the last wait still counts. `done` therefore runs at
    // least twice even on success and should have no side effects.
    return done();
}

} // namespace testsupport
