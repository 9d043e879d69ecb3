/*
 * Builds the record that posts a device token. Each byte gives two digits, high half first, so the
 * bytes 0x0A 0xFF become the text "0aff".
 */
#include "ostrana/core/OvDeviceToken.h"

OvDeviceToken::OvDeviceToken() {
    setDataType(static_cast<int>(ServerDataType::Token));
}

OvDeviceToken::OvDeviceToken(const std::optional<Data>& token) : OvDeviceToken() {
    setDoNotCacheOverride(true);
    if (!token)
        return;
    static const char digits[] = "0123456789abcdef";
    // A present token of no bytes still gets a body, an empty one.
    Data body;
    body.reserve(token->size() * 2);
    for (std::uint8_t byte : *token) {
        body.push_back(static_cast<std::uint8_t>(digits[byte >> 4]));
        body.push_back(static_cast<std::uint8_t>(digits[byte & 15]));
    }
    setPostData(std::move(body));
}
