/*
 * Fills sixteen bytes from the kernel's random source, stamps the version and variant bits over
 * them and spells them in hexadecimal; no state is kept between calls.
 */
#include "platform/foundation/Uuid.h"

#include <array>
#include <cstdint>
#include <random>
#include <sys/random.h>

namespace platform {

std::string Uuid::make() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may hand back fewer bytes than asked for, so each turn asks for the rest.
    while (filled < bytes.size()) {
        ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n <= 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled < bytes.size()) {
        // getrandom is missing or interrupted for good: the library's device source instead.
        std::random_device device;
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(device());
    }
    // Only the high four bits change: 0xB7 becomes 0x47.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // i counts bytes, two digits each: the first hyphen follows eight digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace platform
