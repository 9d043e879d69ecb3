// The local social service for people: serves the fixtures folder over HTTPS on 127.0.0.1
// with a test authority of our own, records every request, and runs until interrupted.
#include "OstranaService.h"
#include "TestCertificates.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using platform::Settings;

namespace {

int usage() {
    std::cerr << "usage: ostrana-service [--port N] [--fixtures DIR] [--certificates DIR]\n"
                 "                       [--record FILE] [--script FILE] [--no-signature-check]\n"
                 "                       [--seconds N] [--fail-rate R] [--fail-seed N]\n"
                 "Serves DIR over HTTPS on 127.0.0.1 (port N, or a free one). The test authority\n"
                 "and the server's certificate are made in the certificates folder when missing\n"
                 "(ca.pem is the file to trust). The application id, secret and salts that\n"
                 "signatures are checked with come from the game's settings (ostrana.*).\n"
                 "--fail-rate fails that share of requests (0 to 1) on purpose, picked by a\n"
                 "random source seeded with --fail-seed: dropped, 503 or cut short.\n";
    return 2;
}

bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end && *end == '\0' && end != text;
}

} // namespace

int main(int argc, char** argv) {
    OstranaService::Options options;
    fs::path certificates = platform::Paths::caches() / "ostrana-service";
    std::optional<fs::path> scriptFile;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        double number = 0;
        if (arg == "--port" && hasValue && parseNumber(argv[i + 1], number) && number >= 0 &&
            number < 65536) {
            options.port = static_cast<int>(number);
            ++i;
        } else if (arg == "--fixtures" && hasValue) {
            options.fixtures = argv[++i];
        } else if (arg == "--certificates" && hasValue) {
            certificates = argv[++i];
        } else if (arg == "--record" && hasValue) {
            options.recordFile = argv[++i];
        } else if (arg == "--script" && hasValue) {
            scriptFile = argv[++i];
        } else if (arg == "--seconds" && hasValue && parseNumber(argv[i + 1], number) &&
                   number > 0) {
            seconds = number;
            ++i;
        } else if (arg == "--fail-rate" && hasValue && parseNumber(argv[i + 1], number) &&
                   number >= 0 && number <= 1) {
            options.failureRate = number;
            ++i;
        } else if (arg == "--fail-seed" && hasValue && parseNumber(argv[i + 1], number) &&
                   number >= 0 && number <= 4294967295.0) {
            options.failureSeed = static_cast<std::uint32_t>(number);
            ++i;
        } else if (arg == "--no-signature-check") {
            options.requireSignature = false;
        } else {
            return usage();
        }
    }

    auto files = TestCertificates::existing(certificates);
    if (!files) {
        std::string error;
        files = TestCertificates::make(certificates, "Tottermere local service CA", &error);
        if (!files) {
            std::cerr << "ostrana-service: " << error << " in " << certificates << "\n";
            return 1;
        }
    }
    options.certificate = files->serverCertificate;
    options.privateKey = files->serverKey;
    options.applicationId = Settings::value(Settings::kOstranaApplicationId);
    options.applicationSecret = Settings::value(Settings::kOstranaApplicationSecret);
    options.salt1 = Settings::value(Settings::kOstranaSalt1);
    options.salt2 = Settings::value(Settings::kOstranaSalt2);

    OstranaService service(options);
    if (scriptFile) {
        std::ifstream in(*scriptFile);
        std::stringstream text;
        text << in.rdbuf();
        auto list = platform::Json::parse(text.str());
        if (!list || !list->isArray()) {
            std::cerr << "ostrana-service: " << *scriptFile << " is not a JSON array\n";
            return 1;
        }
        for (const auto& entry : *list->arrayValue()) {
            auto behaviour = ServiceBehaviour::fromValue(entry);
            if (!behaviour) {
                std::cerr << "ostrana-service: a behaviour of " << *scriptFile
                          << " has no \"path\"\n";
                return 1;
            }
            service.script(*behaviour);
        }
    }

    // The signals are taken by sigwait below, not by a handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    if (!service.start()) {
        std::cerr << "ostrana-service: " << service.error() << "\n";
        return 1;
    }
    std::cout << "ostrana-service: listening on " << service.baseUrl() << "\n"
              << "ostrana-service: trust " << fs::absolute(files->caCertificate).string()
              << std::endl;
    if (seconds > 0)
        alarm(static_cast<unsigned>(seconds + 0.999));
    int received = 0;
    sigwait(&signals, &received);
    service.stop();
    std::cout << "ostrana-service: stopped after " << service.requests().size() << " requests"
              << std::endl;
    return 0;
}
