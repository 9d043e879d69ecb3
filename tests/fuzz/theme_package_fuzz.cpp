// Theme packages: the input is a package ("<name>.ostranatheme", a zip) as the bundle holds
// it, opened and read as the interface reads its theme. Whatever the bytes: nothing is
// written outside the theme cache, no partial file is left there, no file there is larger
// than an entry may be, and a skin that reads is a dictionary.

#include "FuzzSupport.h"
#include "ostrana/ui/OZipArchive.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Paths.h"

#include <string>

namespace {

namespace fs = std::filesystem;
using fuzzsupport::require;

// Releases the theme before the home goes, and the bundle with it.
struct ThemeBundle {
    explicit ThemeBundle(const fs::path& folder) {
        fs::create_directories(folder);
        platform::Paths::setBundle(folder);
        OvTheming::releaseSharedInstance();
    }
    ~ThemeBundle() {
        OvTheming::releaseSharedInstance();
        platform::Paths::setBundle(std::nullopt);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::TemporaryHome home;
    fs::path bundle = home.path() / "bundle";
    ThemeBundle theme(bundle);
    fs::path package = bundle / "probe.ostranatheme";
    fuzzsupport::writeBytes(package, std::string(reinterpret_cast<const char*>(data), size));

    auto& theming = OvTheming::sharedInstance();
    if (theming.setCurrentTheme(std::string("probe")) == "probe") {
        theming.validateTheme();
        for (const char* skin : {"master", "pulltab/config", "probe", "../master"})
            if (auto found = theming.getSkinDescription(skin))
                require(found->isDictionary(), "a skin that is no dictionary");
        for (const char* file : {"images/a.png", "images/a@2x.png", "master.otd"})
            theming.getDataFromThemeForFilePath(file, true);
        theming.themeCapsString();
    }

    fs::path cache = OvTheming::themeRootPath();
    std::error_code error;
    for (fs::recursive_directory_iterator it(home.path(), error), end; !error && it != end;
         it.increment(error)) {
        const fs::path& path = it->path();
        if (!it->is_regular_file(error) || path == package)
            continue;
        auto relative = path.lexically_relative(cache);
        require(!relative.empty() && *relative.begin() != "..",
                "a file was written outside the theme cache: " + path.string());
        require(path.filename().string().find(".part-") == std::string::npos,
                "a partial file was left in the cache");
        require(it->file_size(error) <= OZipArchive::kMaxEntryBytes,
                "a cached file is larger than an entry may be");
    }
    return 0;
}
