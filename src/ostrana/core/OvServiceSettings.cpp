/*
 * Reads the social client's settings afresh at each call and turns them into usable values. The
 * service address is the root of most of them: host, port and both base URLs derive from
 * `serviceUrl()`, so an unset address gives an empty host, port 0 and no base URLs. An unusable
 * address or timeout does not fail the caller; it is logged and replaced by an empty host or the
 * default timeout.
 */
#include "ostrana/core/OvServiceSettings.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"

#include <cstdlib>

using platform::Settings;

std::optional<std::string> OvServiceSettings::serviceUrl() {
    auto url = Settings::get(Settings::kOstranaServiceUrl);
    if (!url || url->empty())
        return std::nullopt;
    if (url->back() != '/')
        *url += '/';
    return url;
}

std::string OvServiceSettings::serviceHost() {
    auto url = serviceUrl();
    if (!url)
        return {};
    auto parsed = platform::Url::parse(*url);
    if (!parsed) {
        platform::Log::once("ostrana-service-url", "Ostrana: ostrana.serviceUrl \"" + *url +
                                                       "\" is not an address; nothing is sent");
        return {};
    }
    // Another scheme is only logged; the host is still returned.
    if (!parsed->isHttps())
        platform::Log::once("ostrana-service-url-https",
                            "Ostrana: ostrana.serviceUrl is not an https address; requests to it "
                            "carry no identity");
    return parsed->host();
}

int OvServiceSettings::servicePort() {
    auto url = serviceUrl();
    // An address that does not parse ends as 0, just like an unset one.
    auto parsed = url ? platform::Url::parse(*url) : std::nullopt;
    return parsed ? parsed->port() : 0;
}

std::optional<std::string> OvServiceSettings::liteBaseUrl() {
    auto url = serviceUrl();
    return url ? std::optional<std::string>(*url + "lite/") : std::nullopt;
}

std::optional<std::string> OvServiceSettings::pushBaseUrl() {
    auto url = serviceUrl();
    return url ? std::optional<std::string>(*url + "ostrana/") : std::nullopt;
}

std::string OvServiceSettings::salt1() {
    return Settings::value(Settings::kOstranaSalt1);
}

std::string OvServiceSettings::salt2() {
    return Settings::value(Settings::kOstranaSalt2);
}

std::optional<std::filesystem::path> OvServiceSettings::caFile() {
    auto file = Settings::get(Settings::kOstranaCaFile);
    return file ? std::optional<std::filesystem::path>(*file) : std::nullopt;
}

double OvServiceSettings::requestTimeout() {
    auto text = Settings::get(Settings::kOstranaRequestTimeout);
    if (!text)
        return platform::HttpClient::kDefaultTimeout;
    char* end = nullptr;
    double seconds = std::strtod(text->c_str(), &end);
    // "30" is read to its end and gives 30; "30s" stops at the "s" and gives the default. Empty
    // text reads as 0, and the negated comparison turns away 0, negatives and NaN alike.
    if (!end || *end != '\0' || !(seconds > 0)) {
        platform::Log::once("ostrana-request-timeout",
                            "Ostrana: ostrana.requestTimeout \"" + *text +
                                "\" is not a number of seconds; using the default");
        return platform::HttpClient::kDefaultTimeout;
    }
    return seconds;
}
