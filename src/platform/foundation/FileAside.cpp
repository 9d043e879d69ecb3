#include "platform/foundation/FileAside.h"

#include "platform/foundation/Clock.h"

#include <string>

namespace platform {

namespace fs = std::filesystem;

fs::path FileAside::move(const fs::path& file, std::string_view label, std::error_code& error) {
    fs::path aside = freeName(file, label);
    fs::rename(file, aside, error);
    return aside;
}

fs::path FileAside::copy(const fs::path& file, std::string_view label, std::error_code& error) {
    fs::path aside = freeName(file, label);
    fs::copy_file(file, aside, fs::copy_options::none, error);
    return aside;
}

fs::path FileAside::freeName(const fs::path& file, std::string_view label) {
    fs::path base = file;
    base += "." + std::string(label) + "-" +
            std::to_string(static_cast<long long>(Clock::current().absoluteTime()));
    std::error_code error;
    fs::path name = base;
    // Bounded: past a hundred copies in one second the last name is reused. A name is taken
    // by whatever stands there, a link that leads nowhere included.
    for (int n = 2; n <= 100 && fs::exists(fs::symlink_status(name, error)); ++n) {
        name = base;
        name += "-" + std::to_string(n);
    }
    return name;
}

} // namespace platform
