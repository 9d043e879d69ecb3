// Property lists as text: the input is the file's bytes as they are.

#include "PropertyListHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::readPropertyList(data, size);
    return 0;
}
