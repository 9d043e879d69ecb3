// The theme's selection, its package and cache files, skin descriptions and capabilities.
#include "ostrana/ui/OvTheming.h"

#include "ostrana/ui/OZipArchive.h"
#include "ostrana/ui/OvSkinValue.h"
#include "ostrana/ui/OvThemeRelativePath.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RegularFile.h"

#include <chrono>
#include <limits>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;
using platform::Log;
using platform::Value;

namespace {

// The lock and the instance slot are function-local statics, so they are built on first use,
// whatever order other static objects start in.
std::mutex& instanceLock() {
    static std::mutex lock;
    return lock;
}

std::unique_ptr<OvTheming>& instance() {
    static std::unique_ptr<OvTheming> theming;
    return theming;
}

// A null `error` means the caller does not want the details. Otherwise the old contents are
// replaced whole, and the file path becomes empty unless one is given.
void setError(OvError* error, std::string domain, int code, std::string description,
              std::string filePath = {}) {
    if (error)
        *error = {std::move(domain), code, std::move(description), std::move(filePath)};
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// What an interrupted unpacking (".part-<process>-<n>") or halving of a twin image
// (".resized-tmp") leaves in the cache.
bool isUnpackingLeftover(std::string_view name) {
    if (name.ends_with(".resized-tmp"))
        return true;
    // The last marker counts, so a file name that itself contains ".part-" still works:
    // "a.part-b.part-12-3" leaves the tail "12-3", with digits on both sides of its first dash.
    std::size_t part = name.rfind(".part-");
    if (part == std::string_view::npos)
        return false;
    std::string_view tail = name.substr(part + 6);
    std::size_t dash = tail.find('-');
    auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dash != std::string_view::npos && digits(tail.substr(0, dash)) &&
           digits(tail.substr(dash + 1));
}

// Removes the leftovers of interrupted unpackings below `folder`. The unpacker takes no lock,
// so only those unchanged for a minute go: no unpacking of an entry takes that long.
void removeUnpackingLeftovers(const fs::path& folder) {
    constexpr auto kMinimumAge = std::chrono::minutes(1);
    int removed = 0;
    std::error_code error;
    // The error-code forms keep a missing or unreadable folder from throwing; the walk then simply
    // ends.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        // Kept apart from the walk's own error, so one file that vanishes in the meantime is
        // skipped without stopping the loop.
        std::error_code entryError;
        // is_regular_file follows links, so links need a test of their own to be left alone.
        if (!isUnpackingLeftover(it->path().filename().string()) ||
            !it->is_regular_file(entryError) || it->is_symlink(entryError))
            continue;
        auto changed = it->last_write_time(entryError);
        if (!entryError && fs::file_time_type::clock::now() - changed >= kMinimumAge &&
            fs::remove(it->path(), entryError))
            ++removed;
    }
    if (removed > 0)
        Log::write("Removed " + std::to_string(removed) +
                   " temporary files of interrupted unpackings below " + folder.string());
}

} // namespace

OvTheming& OvTheming::sharedInstance() {
    // The lock covers only finding, creating and dropping the object. The returned reference must
    // not be kept across releaseSharedInstance, which destroys what it refers to.
    std::lock_guard<std::mutex> guard(instanceLock());
    auto& theming = instance();
    if (!theming)
        theming = std::make_unique<OvTheming>();
    return *theming;
}

void OvTheming::releaseSharedInstance() {
    std::lock_guard<std::mutex> guard(instanceLock());
    instance().reset();
}

OvTheming::OvTheming() = default;
OvTheming::~OvTheming() = default;

std::optional<std::string> OvTheming::setCurrentTheme(const std::optional<std::string>& name) {
    // Asking for the current theme again ends here, before the package is reopened or the cache is
    // examined.
    if (!name || name == _currentTheme)
        return _currentTheme;
    if (startsWith(*name, "http://") || startsWith(*name, "https://")) {
        Log::format("%s Unable to use theme '%s': themes are read from the application bundle "
                    "only",
                    kErrorPrefix, OvThemeRelativePath::forLog(*name).c_str());
        return _currentTheme;
    }
    OvError error;
    // On success this has stored the new root folder and cleared the kept path, so the
    // availability check further down works out the path afresh from the new name and root.
    if (openZipTheme(*name, &error))
        _currentTheme = *name;
    else
        Log::format("%s Unable to open the zip for theme '%s' - %s %s", kErrorPrefix,
                    OvThemeRelativePath::forLog(*name).c_str(), error.localizedDescription.c_str(),
                    error.filePath.c_str());
    // A theme path that does not exist means nothing of this package was ever unpacked (or
    // the package is new): whatever the cache holds belongs to another package.
    if (OvThemeRelativePath::isSingleName(*name) && !isThemeAvailableLocally(*name))
        deleteFilesInFolder(themeRootPath());
    return _currentTheme;
}

bool OvTheming::validateTheme(OvError* error) {
    if (!_currentTheme) {
        setError(error, "OstranaTheme", 2, "The theme is not setup");
        return false;
    }
    // May unpack and parse "master.otd" if it is not held yet. A file that contains just {} parses
    // but has a count of 0, so it fails in the same way as a missing one.
    Skin master = getMasterDictionary();
    if (!master || master->count() == 0) {
        setError(error, "OstranaTheme", 1, "The theme master dictionary data is missing");
        return false;
    }
    return true;
}

fs::path OvTheming::themeRootPath() {
    return platform::Paths::caches() / kCacheFolderName;
}

// For the name "blue" and the root folder "skin" this gives "<caches>/ostrana_themes/blue/skin".
// Only a successful openZipTheme clears the kept value.
fs::path OvTheming::themePathWithDirectory(const std::string& themeName) {
    if (!_currentThemePath)
        _currentThemePath = themeRootPath() / themeName / _themeRootDirectory;
    return *_currentThemePath;
}

std::optional<fs::path> OvTheming::currentThemePath() {
    if (!_currentTheme)
        return std::nullopt;
    return themePathWithDirectory(*_currentTheme);
}

// Tests the folder with the root directory included, and a file system error counts as not
// available. As a side effect it fills the kept theme path when that is empty.
bool OvTheming::isThemeAvailableLocally(const std::string& themeName) {
    std::error_code error;
    return fs::is_directory(themePathWithDirectory(themeName), error);
}

bool OvTheming::openZipTheme(const std::string& themeName, OvError* error) {
    fs::path package = platform::Paths::bundle() / (themeName + kPackageExtension);
    // The name becomes part of the bundle path and of a cache folder, so anything but a single
    // name is turned away before a folder is created. The caller sees the same error as for a
    // missing package.
    if (!OvThemeRelativePath::isSingleName(themeName)) {
        setError(error, "Ostrana", 1, "Unable to find theme file", package.string());
        return false;
    }
    if (!isThemeAvailableLocally(themeName)) {
        std::error_code ignored;
        fs::create_directories(themeRootPath() / themeName, ignored);
    }
    std::error_code missing;
    if (!fs::is_regular_file(package, missing)) {
        setError(error, "Ostrana", 1, "Unable to find theme file", package.string());
        return false;
    }
    // Runs once per opening, before anything is unpacked from this package.
    removeUnpackingLeftovers(themeRootPath());
    _zipArchive = std::make_unique<OZipArchive>();
    if (!_zipArchive->UnzipOpenFile(package)) {
        setError(error, "Ostrana", 1, "Unable to open theme file", package.string());
        return false;
    }
    // The root folder is known only once the archive is open. The path kept so far has to go with
    // the change, because the availability check above may have built it from the earlier root.
    _themeRootDirectory = _zipArchive->rootDirectory();
    _currentThemePath.reset();
    return true;
}

// The target is the folder named after the theme, not the theme path, because the entry name
// already carries the root folder: "skin/master.otd" of theme "blue" ends up as
// "blue/skin/master.otd" below the cache folder. Without an archive or a current theme nothing is
// tried and the result is false.
bool OvTheming::unzipThemeItemToLocalStore(const std::string& entryName, OvError* error) {
    bool written = _zipArchive && _currentTheme &&
                   _zipArchive->UnzipSpecifiedFile(entryName, themeRootPath() / *_currentTheme);
    if (!written) {
        setError(error, "Ostrana", 1, "Unable to unzip theme file", entryName);
        // An entry the package lacks says nothing; one it holds but cannot give says why.
        if (_zipArchive && !_zipArchive->lastError().empty())
            Log::format("%s Unable to unzip theme file %s - %s", kErrorPrefix,
                        OvThemeRelativePath::forLog(entryName).c_str(),
                        _zipArchive->lastError().c_str());
    }
    return written;
}

void OvTheming::deleteFilesInFolder(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// A copy in the cache wins over the package: the file is read first, unpacked only when that read
// fails, and then read once more.
std::optional<OvTheming::Bytes>
OvTheming::getDataFromThemeForFilePath(std::string_view relativePath, bool autoUnzip,
                                       bool /*reportErrors*/) {
    // This one check covers both uses of the path below, as a file in the theme path and as part
    // of the zip entry name.
    if (!_currentTheme || !OvThemeRelativePath::isConfined(relativePath))
        return std::nullopt;
    fs::path file = themePathWithDirectory(*_currentTheme) / std::string(relativePath);
    auto read = [&file]() -> std::optional<Bytes> {
        // Nothing larger than an entry may be is ever unpacked here.
        auto found = platform::RegularFile::read(file, OZipArchive::kMaxEntryBytes);
        if (!found)
            return std::nullopt;
        return Bytes(found.bytes.begin(), found.bytes.end());
    };
    if (auto bytes = read())
        return bytes;
    // With an empty root folder no entry name can be built, so the file counts as missing.
    if (!autoUnzip || _themeRootDirectory.empty())
        return std::nullopt;
    // An unpacking failure is dropped: the file is simply missing.
    if (!unzipThemeItemToLocalStore(_themeRootDirectory + "/" + std::string(relativePath)))
        return std::nullopt;
    // Unpacking answers only whether it worked, so the bytes come from a second read of the file
    // it wrote.
    return read();
}

// Goes from the kept copy to the name check, the file's bytes and the JSON parse. Only a parsed
// object is stored, so after a failure the next call runs through all the steps again.
OvTheming::Skin OvTheming::getSkinDescription(std::string_view name, bool /*reportErrors*/) {
    if (!_currentTheme)
        return nullptr;
    // Comes before the name check and the file, so a description put in by setSkinDescription is
    // returned even when the theme has no such file.
    if (auto found = _skinDescriptionCache.find(name); found != _skinDescriptionCache.end())
        return found->second;
    std::string file = std::string(name) + kSkinExtension;
    // The extension is added before the check, so the text tested is exactly the path that is
    // read. An empty name therefore becomes ".otd" and passes.
    if (!OvThemeRelativePath::isConfined(file)) {
        Log::once("refused-skin:" + file, std::string(kErrorPrefix) +
                                              " [OvTheming] Refused skin name '" +
                                              OvThemeRelativePath::forLog(name) + "'");
        return nullptr;
    }
    auto bytes = getDataFromThemeForFilePath(file, true);
    // A file of zero length is treated like a missing one and never reaches the parser, so it is
    // not logged as bad JSON.
    if (!bytes || bytes->empty())
        return nullptr;
    // Looks at the bytes in place, so the view is valid only as long as `bytes` is.
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto parsed = platform::Json::parse(text);
    if (!parsed || !parsed->isDictionary()) {
        Log::format("%s [OvTheming] Unable to decode JSON data from %s\n%s", kErrorPrefix,
                    OvThemeRelativePath::forLog(name).c_str(),
                    parsed ? "The data is not a JSON object" : "The data is not valid JSON");
        return nullptr;
    }
    auto skin = std::make_shared<const Value>(std::move(*parsed));
    _skinDescriptionCache.emplace(std::string(name), skin);
    return skin;
}

void OvTheming::setSkinDescription(std::string_view name, platform::Value skin) {
    if (!_currentTheme)
        return;
    // The entry gets a new object instead of a change to the old one, so code still holding the
    // earlier description keeps it intact.
    _skinDescriptionCache.insert_or_assign(std::string(name),
                                           std::make_shared<const Value>(std::move(skin)));
}

OvTheming::Skin OvTheming::getMasterDictionary() {
    if (!_masterDictionary)
        _masterDictionary = getSkinDescription("master");
    return _masterDictionary;
}

// The result points into `skin`, so the caller has to keep that description alive while using it.
// An item whose "id" cannot be read matches nothing, not even an empty `id`.
const Value* OvTheming::itemForId(std::string_view id, const Value* skin) {
    if (!skin)
        return nullptr;
    const Value::Array* items = OvSkinValue::array(*skin, "items");
    if (!items)
        return nullptr;
    for (const Value& item : *items)
        if (OvSkinValue::string(item, "id") == id)
            return &item;
    return nullptr;
}

// The infinite origin lets a caller tell a position that was not given from a real 0.
platform::Rect OvTheming::nullRect() {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    return platform::Rect::make(infinity, infinity, 0, 0);
}

// Starts from the null rectangle and overwrites only the fields that read as numbers: an item with
// just x 10 and h 20 gives the origin (10, infinity) and the size (0, 20).
platform::Rect OvTheming::dimensionsFromItem(const Value* item) {
    platform::Rect rect = nullRect();
    if (!item)
        return rect;
    if (auto x = OvSkinValue::number(*item, "x"))
        rect.origin.x = static_cast<float>(*x);
    if (auto y = OvSkinValue::number(*item, "y"))
        rect.origin.y = static_cast<float>(*y);
    if (auto w = OvSkinValue::number(*item, "w"))
        rect.size.width = static_cast<float>(*w);
    if (auto h = OvSkinValue::number(*item, "h"))
        rect.size.height = static_cast<float>(*h);
    return rect;
}

// One item of type "stretchytext" is enough. A null skin, or one without an "items" array, is not
// stretchy.
bool OvTheming::itemIsStretchy(const Value* skin) {
    if (!skin)
        return false;
    if (const Value::Array* items = OvSkinValue::array(*skin, "items"))
        for (const Value& item : *items)
            if (OvSkinValue::string(item, "type") == "stretchytext")
                return true;
    return false;
}

bool OvTheming::skinHasItem(std::string_view skin, std::string_view id) {
    // Holds the shared description during the lookup, since itemForId returns a pointer into it.
    Skin description = getSkinDescription(skin, false);
    return description && itemForId(id, description.get()) != nullptr;
}

std::optional<std::string> OvTheming::themeCapsString() {
    // An empty string is a kept result too and differs from none, so a theme without any of these
    // features is not probed again.
    if (_themeCapsCache)
        return _themeCapsCache;
    // Nothing is kept in this case, so a later call can still work out the words.
    if (!_currentThemePath)
        return std::nullopt;
    std::string caps;
    // Each word brings its own trailing comma and the last comma is cut at the end:
    // "giftingtab,groupfooterimage," becomes "giftingtab,groupfooterimage".
    auto add = [&caps](const char* word) { caps += std::string(word) + ","; };
    // The probes go through getSkinDescription, so they can unpack and parse a skin, which then
    // stays in the skin cache.
    if (hasSkin("form_switchpicturetwoline"))
        add("form_switchpicturetwoline");
    // One orientation is enough. The test stops at the first hit, so the word is added once and
    // the portrait skin is loaded only when the landscape one lacks the item.
    if (skinHasItem("globalnav_landscape", "giftingtab") ||
        skinHasItem("globalnav_portrait", "giftingtab"))
        add("giftingtab");
    if (skinHasItem("globalnav_landscape", "challengestab") ||
        skinHasItem("globalnav_portrait", "challengestab"))
        add("challengestab");
    if (skinHasItem("find_friends_images", "contacts_find_friend"))
        add("findfriendsimages");
    if (hasSkin("group_footer"))
        add("groupfooterimage");
    if (hasSkin("pulltab/bottom/ostranatrimwell_portrait_ipad") ||
        hasSkin("pulltab/top/ostranatrimwell_portrait_ipad") ||
        hasSkin("pulltab/bottom/ostranatrimwell_landscape_ipad") ||
        hasSkin("pulltab/top/ostranatrimwell_landscape_ipad"))
        add("tabletbanners");
    // pop_back on an empty string is undefined, and the string is empty when no probe succeeded.
    if (!caps.empty())
        caps.pop_back();
    _themeCapsCache = caps;
    return _themeCapsCache;
}
