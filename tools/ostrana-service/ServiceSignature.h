#pragma once

#include <string>
#include <string_view>

/// How the service checks a client's request signature: the MD5 digest, in lower-case
/// hexadecimal, of the lower-cased concatenation of the signed value, the application id,
/// the application secret and the two salts that the service shares with its clients.
class ServiceSignature {
public:
    static std::string expected(std::string_view value, std::string_view applicationId,
                                std::string_view applicationSecret, std::string_view salt1,
                                std::string_view salt2);
};
