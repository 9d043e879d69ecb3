// Binary property lists: an input that does not start with the binary header gets it, so
// every input reaches the binary reader and its checks of the object graph.

#include "PropertyListHarness.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char header[] = "bplist00";
    if (size >= 8 && std::memcmp(data, header, 8) == 0) {
        fuzzsupport::readPropertyList(data, size);
        return 0;
    }
    std::string bytes(header, 8);
    bytes.append(reinterpret_cast<const char*>(data), size);
    fuzzsupport::readPropertyList(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                  bytes.size());
    return 0;
}
