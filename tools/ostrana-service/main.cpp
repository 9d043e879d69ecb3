// The local social service for people: serves the fixtures folder over HTTPS on 127.0.0.1
// with a test authority of our own, records every request, and runs until interrupted.
#include "OstranaService.h"
#include "TestCertificates.h"
#include "ToolArguments.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Settings.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::Settings;

namespace {

void usage(std::FILE* to) {
    std::fputs("usage: ostrana-service [--port N] [--fixtures DIR] [--certificates DIR]\n"
               "                       [--record FILE] [--script FILE] [--no-signature-check]\n"
               "                       [--seconds N] [--fail-rate R] [--fail-seed N]\n"
               "Serves DIR over HTTPS on 127.0.0.1 (port N, 0 to 65535; 0, the default, takes a\n"
               "free one). The test authority and the server's certificate are made in the\n"
               "certificates folder when missing (ca.pem is the file to trust): a folder this\n"
               "user may then write in, or a name where one can be made. Each request is\n"
               "appended to the record FILE as a JSON line (a file this user may append to, or\n"
               "make in its folder). The script is a JSON array of behaviours, each with its\n"
               "\"path\". The application id, secret and salts that\n"
               "signatures are checked with come from the game's settings (ostrana.*); the\n"
               "service says at its start which (never a secret's value) and where each was\n"
               "found, and warns when the application id or secret is missing.\n"
               "--seconds stops the service after N seconds (at most 86400). --fail-rate fails\n"
               "that share of requests (0 to 1) on purpose, picked by a random source seeded\n"
               "with --fail-seed (0 to 4294967295; only with a --fail-rate above 0): dropped,\n"
               "503 or cut short.\n"
               "Wrong arguments are said in one line before the usage, with exit status 2.\n",
               to);
}

// Scripts are a few behaviours; anything near this is not one.
constexpr std::uintmax_t kMaxScriptBytes = 1024 * 1024;

struct Arguments {
    bool help = false;
    OstranaService::Options options;
    std::optional<fs::path> certificates; // `defaultCertificates` when none is named
    std::vector<ServiceBehaviour> behaviours;
    double seconds = 0;
    // The folders it writes in, tried once every other argument is taken.
    platform::FolderChecks places;
};

// The script's behaviours, read and checked before the service starts.
std::vector<ServiceBehaviour> readScript(const std::string& file) {
    auto reading = platform::RegularFile::read(file, kMaxScriptBytes);
    if (!reading)
        ToolArguments::fail("--script " + file + ": cannot be read: " + reading.why);
    auto list = platform::Json::parse(reading.bytes);
    if (!list || !list->isArray())
        ToolArguments::fail("--script " + file + ": not a JSON array");
    std::vector<ServiceBehaviour> behaviours;
    for (const auto& entry : *list->arrayValue()) {
        auto behaviour = ServiceBehaviour::fromValue(entry);
        if (!behaviour)
            ToolArguments::fail("--script " + file + ": behaviour " +
                                std::to_string(behaviours.size() + 1) + " has no \"path\"");
        behaviours.push_back(std::move(*behaviour));
    }
    return behaviours;
}

// A folder where one is, or can be, made. The certificates are made in it when one of them
// is missing, and it must then take files now, not be found out as the service starts; a
// folder that holds them all is only read.
fs::path certificatesFolder(platform::FolderChecks& places, const std::string& value) {
    if (value.empty() || !TestCertificates::existing(value))
        ToolArguments::tryFolder(places, "--certificates", value);
    return value;
}

// Where the certificates are kept when no folder is named: "ostrana-service" in the game's
// caches folder, which, when they are to be made there, must take files now, as a named one
// must. Why it cannot be (no home folder to find the caches in, no folder can be made);
// empty when it can.
std::string defaultCertificates(platform::FolderChecks& places, fs::path& folder) {
    auto caches = platform::Paths::defaultCaches();
    if (!caches)
        return platform::Paths::userHomeProblem();
    folder = *caches / "ostrana-service";
    if (TestCertificates::existing(folder))
        return {};
    return places.folder(folder);
}

// Appended to in place: a regular file, or a new one in a folder that is there.
fs::path recordFile(platform::FolderChecks& places, const std::string& value) {
    if (value.empty())
        ToolArguments::fail("--record needs a file name, not an empty one");
    if (std::string why = platform::RegularFile::refusalToWriteInPlace(value); !why.empty())
        ToolArguments::fail("--record " + value + ": " + why);
    fs::path folder = fs::path(value).parent_path();
    std::error_code error;
    if (!folder.empty() && !fs::is_directory(folder, error))
        ToolArguments::fail("--record " + value + ": " + folder.string() + " is no folder");
    // The first request would find it out, and the service would run on recording nothing.
    // Found by doing it: the permissions let the superuser write nearly anywhere.
    if (platform::RegularFile::entryExists(value)) {
        auto opening =
            platform::RegularFile::openToWrite(value, platform::RegularFile::WriteMode::Append);
        if (!opening)
            ToolArguments::fail("--record " + value + ": cannot be appended to: " + opening.why);
        ::close(opening.fd);
    } else if (std::string why = places.folder(folder); !why.empty()) {
        ToolArguments::fail("--record " + value + ": " + why);
    }
    return value;
}

// Read as every whole number of the tools is: decimal digits alone (no sign or white space).
std::uint32_t seed(ToolArguments& args) {
    std::string value = args.text();
    auto number = ToolArguments::wholeNumber(value);
    if (!number || *number < 0 || *number > 4294967295LL)
        ToolArguments::fail("--fail-seed takes a whole number from 0 to 4294967295, not \"" +
                            value + "\"");
    return static_cast<std::uint32_t>(*number);
}

Arguments read(int argc, char** argv) {
    Arguments a;
    bool seedGiven = false;
    std::optional<std::string> certificates, record; // tried once every argument is taken
    ToolArguments args(argc, argv);
    while (auto option = args.next()) {
        if (*option == "--help")
            a.help = true;
        else if (*option == "--port")
            a.options.port = args.whole(0, 65535);
        else if (*option == "--fixtures")
            a.options.fixtures = args.folder();
        else if (*option == "--certificates")
            certificates = args.path("folder");
        else if (*option == "--record")
            record = args.path("file");
        else if (*option == "--script")
            a.behaviours = readScript(args.path("file"));
        else if (*option == "--seconds")
            a.seconds = args.number(0.001, 86400);
        else if (*option == "--fail-rate")
            a.options.failureRate = args.number(0, 1);
        else if (*option == "--fail-seed") {
            a.options.failureSeed = seed(args);
            seedGiven = true;
        } else if (*option == "--no-signature-check")
            a.options.requireSignature = false;
        else
            args.unknown();
    }
    if (a.help)
        return a;
    // The seed picks the requests that fail: with none to fail, it would be taken and do
    // nothing.
    if (seedGiven && a.options.failureRate <= 0)
        ToolArguments::fail("--fail-seed needs a --fail-rate above 0: it seeds the pick of the "
                            "requests that fail");
    // Tried last, so that a refused command line makes no folder.
    if (certificates)
        a.certificates = certificatesFolder(a.places, *certificates);
    if (record)
        a.options.recordFile = recordFile(a.places, *record);
    return a;
}

// Joins names as a sentence does: "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names, const char* last = " and ") {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    return text;
}

// Which settings signatures are checked with and where each was found, grouped by where; the
// application ID is shown, the secret and salts only named.
std::string signingSettings() {
    std::vector<std::pair<std::string, std::vector<std::string>>> found;
    std::vector<std::string> missing;
    for (const char* key : {Settings::kOstranaApplicationId, Settings::kOstranaApplicationSecret,
                            Settings::kOstranaSalt1, Settings::kOstranaSalt2}) {
        std::string origin = Settings::origin(key);
        if (origin.empty()) {
            missing.push_back(key);
            continue;
        }
        std::string name = key;
        if (!Settings::isSecret(key))
            name += " \"" + Settings::value(key) + "\"";
        auto group = std::find_if(found.begin(), found.end(),
                                  [&](const auto& entry) { return entry.first == origin; });
        if (group == found.end())
            found.push_back({origin, {name}});
        else
            group->second.push_back(name);
    }
    std::string text;
    for (const auto& [origin, names] : found)
        text += (text.empty() ? "" : "; ") + listed(names) + " from " + origin;
    if (!missing.empty())
        text += (text.empty() ? "" : "; ") + listed(missing) + " not set";
    return text;
}

// Without an application ID and secret no request the game signs can be checked: every one
// would be answered 401, and the game would show no tab.
std::optional<std::string> signingWarning() {
    std::vector<std::string> missing;
    std::vector<std::string> variables;
    for (const char* key : {Settings::kOstranaApplicationId, Settings::kOstranaApplicationSecret})
        if (!Settings::get(key)) {
            missing.push_back(key);
            variables.push_back(Settings::environmentName(key));
        }
    if (missing.empty())
        return std::nullopt;
    const char* file = std::getenv("TOTTERMERE_SETTINGS");
    std::string inFile = file && *file ? std::string("the settings file ") + file
                                       : "a settings file: TOTTERMERE_SETTINGS names none";
    return "warning: no " + listed(missing, " or ") + " is set (not in the environment, as " +
           listed(variables, " or ") + ", nor in " + inFile +
           "): every signed request will be refused as an invalid signature (401), and the game "
           "will show no tab; give the service the game's settings, or --no-signature-check";
}

} // namespace

int main(int argc, char** argv) {
    // Its log lines are its own, not the game's.
    platform::Log::setProgramName("ostrana-service");
    // A record written past a file-size limit (ulimit -f) fails with EFBIG and is said,
    // instead of ending the service.
    std::signal(SIGXFSZ, SIG_IGN);
    Arguments a;
    if (auto status = ToolArguments::readOrStatus("ostrana-service", argc, argv, read, a, usage))
        return *status;
    OstranaService::Options& options = a.options;
    fs::path certificates;
    if (a.certificates)
        certificates = *a.certificates;
    else if (std::string why = defaultCertificates(a.places, certificates); !why.empty()) {
        std::cerr << "ostrana-service: cannot keep its certificates: " << why
                  << " (--certificates DIR names another folder to keep them in)\n";
        return 2;
    }
    a.places.keep();

    auto files = TestCertificates::existing(certificates);
    if (!files) {
        std::string error;
        files = TestCertificates::make(certificates, "Tottermere local service CA", &error);
        if (!files) {
            std::cerr << "ostrana-service: " << error << "\n";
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
    for (const auto& behaviour : a.behaviours)
        service.script(behaviour);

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
              << "ostrana-service: trust " << fs::absolute(files->caCertificate).string() << "\n"
              << "ostrana-service: signatures "
              << (options.requireSignature ? "checked" : "recorded, not checked,") << " with "
              << signingSettings() << std::endl;
    if (auto warning = signingWarning(); warning && options.requireSignature)
        std::cerr << "ostrana-service: " << *warning << std::endl;
    if (a.seconds > 0)
        alarm(static_cast<unsigned>(a.seconds + 0.999));
    int received = 0;
    sigwait(&signals, &received);
    service.stop();
    std::cout << "ostrana-service: stopped after " << service.requests().size() << " requests"
              << std::endl;
    return 0;
}
