/*
 * Computes the signature a request should carry, by joining the five parts in a fixed order,
 * lower-casing the whole and writing its MD5 digest as hexadecimal.
 */
#include "ServiceSignature.h"

#include <openssl/evp.h>

#include <cctype>

std::string ServiceSignature::expected(std::string_view value, std::string_view applicationId,
                                       std::string_view applicationSecret, std::string_view salt1,
                                       std::string_view salt2) {
    std::string joined;
    for (std::string_view part : {value, applicationId, applicationSecret, salt1, salt2})
        joined += part;
    for (auto& c : joined)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty result means the digest could not be computed; otherwise it has 32 characters, two
    // for each of MD5's 16 bytes, so 0x3f becomes "3f".
    if (EVP_Digest(joined.data(), joined.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}
