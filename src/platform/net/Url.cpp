/*
 * Splits, resolves and classifies URLs and hosts, leaving the syntax to libcurl's URL handle and
 * the address forms to inet_pton. Each call builds its own handle and frees it on return, so no
 * state is shared between calls. Failures come back as an empty optional or false. Views are
 * copied into strings first because the C functions need terminated text.
 */
#include "platform/net/Url.h"

#include <arpa/inet.h>
#include <cctype>
#include <curl/curl.h>
#include <memory>

namespace platform {

namespace {

struct UrlHandleFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

// The text libcurl returns is the caller's to free, so it is copied and released here. A part that
// is absent or cannot be read gives nullopt.
std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(handle, which, &text, flags) != CURLUE_OK || !text)
        return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
}

std::string lowerCaseUrlPart(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::optional<Url> Url::parse(std::string_view text) {
    UrlHandle handle(curl_url());
    if (!handle)
        return std::nullopt;
    std::string copy(text);
    if (curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK)
        return std::nullopt;
    auto scheme = part(handle.get(), CURLUPART_SCHEME);
    auto host = part(handle.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty())
        return std::nullopt;
    Url url;
    url._scheme = lowerCaseUrlPart(*scheme);
    url._host = lowerCaseUrlPart(*host);
    // The flag makes libcurl supply the scheme's own port when the URL names none: https gives
    // 443. A scheme whose port it does not know leaves 0.
    auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    url._port = port ? std::atoi(port->c_str()) : 0;
    url._path = part(handle.get(), CURLUPART_PATH).value_or("/");
    if (url._path.empty())
        url._path = "/";
    return url;
}

std::optional<std::string> Url::resolve(std::string_view base, std::string_view reference) {
    UrlHandle handle(curl_url());
    if (!handle)
        return std::nullopt;
    std::string baseText(base), referenceText(reference);
    // Setting a URL on a handle that already holds one resolves it against the first, so the base
    // must be set before the reference.
    if (curl_url_set(handle.get(), CURLUPART_URL, baseText.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
            CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_URL, referenceText.c_str(),
                     CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return part(handle.get(), CURLUPART_URL);
}

bool Url::isAddress(std::string_view host) {
    std::string text(host);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    unsigned char buffer[16];
    return ::inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
           ::inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

bool Url::isLoopback(std::string_view host) {
    std::string text = lowerCaseUrlPart(std::string(host));
    if (text == "localhost" || text == "[::1]" || text == "::1")
        return true;
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) == 1)
        return (ntohl(address.s_addr) >> 24) == 127;
    return false;
}

} // namespace platform
