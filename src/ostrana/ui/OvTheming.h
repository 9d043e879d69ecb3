#pragma once

#include "ostrana/ui/OvError.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class OZipArchive;
class OvAbstractServerData;

namespace platform {
class Image;
}

/// The theme: everything the social interface draws comes from it. A theme is a zip
/// package in the bundle, "<bundle>/<name>.ostranatheme", whose first entry is its root
/// folder; skin descriptions ("<skin name>.otd", small JSON files) and images lie below
/// that folder. Files are unpacked one at a time, when first needed, into the cache folder
/// "ostrana_themes/<name>/<root folder>/" (the theme path), which outlives the process;
/// selecting a theme whose theme path does not exist yet deletes the whole cache folder
/// first, so stale files of an older package never mix with the new one.
///
/// Names that come from skins or the server (skin names, "theme://" image paths) are
/// confined to the theme path: a name that could leave it (see `OvThemeRelativePath`) is
/// refused and reads as missing. Themes from a web address are not supported: this game
/// ships its one theme in the bundle, so such a name is refused rather than fetched.
///
/// A missing skin or image is never remembered: the next request looks again.
/// Main thread only.
class OvTheming {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Skin = std::shared_ptr<const platform::Value>;

    static constexpr const char* kCacheFolderName = "ostrana_themes";
    static constexpr const char* kPackageExtension = ".ostranatheme";
    static constexpr const char* kSkinExtension = ".otd";
    static constexpr const char* kThemeScheme = "theme://";
    static constexpr const char* kErrorPrefix = "Ostrana Error: ";

    static OvTheming& sharedInstance();
    /// Drops the theme object; the next `sharedInstance` starts with no theme.
    static void releaseSharedInstance();

    // Selection and files.

    /// Selects a theme by name (nothing happens for the current name or none) and answers
    /// the current theme name. A package that cannot be opened is logged and leaves the
    /// current theme as it was.
    std::optional<std::string> setCurrentTheme(const std::optional<std::string>& name);
    const std::optional<std::string>& currentTheme() const { return _currentTheme; }
    /// True when a theme is selected and its master skin is not empty; else false with an
    /// error: "OstranaTheme" 2 "The theme is not setup", or 1 "The theme master
    /// dictionary data is missing".
    bool validateTheme(OvError* error = nullptr);

    /// The cache folder "ostrana_themes" in the caches directory.
    static std::filesystem::path themeRootPath();
    /// "<cache folder>/<name>/<root folder>", worked out on the first request after a
    /// package was opened and kept, whatever name a later request gives.
    std::filesystem::path themePathWithDirectory(const std::string& themeName);
    /// The theme path of the current theme; none without a current theme.
    std::optional<std::filesystem::path> currentThemePath();
    bool isThemeAvailableLocally(const std::string& themeName);

    bool openZipTheme(const std::string& themeName, OvError* error = nullptr);
    /// Unpacks one entry (root folder, "/", relative path) into the current theme's cache
    /// folder; false with "Ostrana" 1 "Unable to unzip theme file" when it cannot.
    bool unzipThemeItemToLocalStore(const std::string& entryName, OvError* error = nullptr);
    /// Removes the folder and everything in it; failures are ignored.
    static void deleteFilesInFolder(const std::filesystem::path& path);
    /// The bytes of a file of the current theme, unpacking it first when `autoUnzip` is set
    /// and it is not in the cache yet; none when it is missing, unreadable or its path is
    /// refused. `reportErrors` changes nothing.
    std::optional<Bytes> getDataFromThemeForFilePath(std::string_view relativePath, bool autoUnzip,
                                                     bool reportErrors = true);

    // Skins.

    /// The parsed skin "<name>.otd" (a JSON object), cached once read; null when it is
    /// missing (not logged) or not a JSON object (logged on every request).
    Skin getSkinDescription(std::string_view name, bool reportErrors = true);
    /// Replaces the kept description of a skin for the rest of the run (the custom-tab
    /// opening of the pull tab rewrites its tab items so); the package is not changed.
    /// Nothing happens without a current theme.
    void setSkinDescription(std::string_view name, platform::Value skin);
    /// The "master" skin, kept once found; null while it is missing.
    Skin getMasterDictionary();
    /// The first item of the skin's "items" whose "id" equals `id`; null when none.
    static const platform::Value* itemForId(std::string_view id, const platform::Value* skin);
    /// The item's rectangle; a missing or unreadable x or y is infinite and a missing w or
    /// h is 0, as in the null rectangle, which a null item gives.
    static platform::Rect dimensionsFromItem(const platform::Value* item);
    static platform::Rect nullRect();
    static bool itemIsStretchy(const platform::Value* skin);
    /// The theme capability words joined by ","; none while no theme path is known.
    std::optional<std::string> themeCapsString();

    // Colours and table settings.

    /// A named colour of the master skin, else the string read as a colour.
    platform::Color uiColorFromString(std::string_view string);
    std::optional<platform::Color> getMasterConfigShortcutColorFromId(std::string_view name);
    /// "RRGGBB" or "RRGGBBAA", hexadecimal; alpha 1 unless the string has exactly eight
    /// characters. A string shorter than six characters, or whose colour digits are not
    /// hexadecimal, is clear.
    static platform::Color uiColorFromRGBString(std::string_view string);
    std::optional<platform::Color> getMasterConfigTableBackgroundColour();
    std::optional<platform::Color> getMasterConfigTableHeaderColour();
    std::optional<platform::Color> getMasterConfigTableItemSeparatorColor();
    /// 1: single-line separators ("tableitemshaveseparator" 1); 0: none.
    int getMasterConfigTableSeparatorStyle();
    int getMasterConfigTableHeaderHeight();
    /// 2: white scroll indicators (also when the key is missing); 1: black.
    int getMasterConfigScrollIndicatorStyle();

    // Images.

    /// The image at a theme path ("theme://" may lead it), choosing the "@2x" twin on a
    /// double-resolution screen; null when the theme has neither.
    std::shared_ptr<const platform::Image> getImageFromPath(std::string_view path);
    /// "a/b.png" → "a/b@2x.png"; "a/b" → "a/b@2x".
    static std::string at2xStringFromPath(std::string_view path);
    std::shared_ptr<const platform::Image>
    doGetImageFromPaths(const std::vector<std::string>& paths);
    std::shared_ptr<const platform::Image> doGetImageFromPath(std::string_view path, bool autoUnzip,
                                                              bool reportErrors = true);
    bool deviceIsDoubleResolution();
    /// Writes the twin's picture at half its size as the plain file of the theme path and
    /// deletes the twin's file once that worked. Runs on the main thread.
    void resizeThemeImage(const std::string& plainPath, const std::string& twinPath);
    bool statusBarSkinInTheme();
    std::shared_ptr<const platform::Image> getThemeBackgroundFromPath(std::string_view skinName,
                                                                      std::string_view itemId);
    bool backgroundImageInTheme();
    std::shared_ptr<const platform::Image> getIPadBackgroundImageForTheme();
    std::shared_ptr<const platform::Image> getBackgroundImageForTheme(bool global);

    // Built-in page descriptions: a page record without URL whose data is {"uitype": type,
    // "uidata": element}, the element naming its skin under "type". Until the page-document
    // class exists these are plain records of the page kind.

    std::shared_ptr<OvAbstractServerData>
    uiDescriptionForTwoButtonDialogWithTitle(const std::string& title, const std::string& body,
                                             const std::string& button1,
                                             const std::string& button2);
    std::shared_ptr<OvAbstractServerData>
    uiDescriptionForOneButtonDialogWithTitle(const std::string& title, const std::string& body,
                                             const std::string& button1);
    std::shared_ptr<OvAbstractServerData> uiDescriptionForSplashDialog();
    std::shared_ptr<OvAbstractServerData> uiDescriptionForPopupWithTitle(const std::string& title,
                                                                         const std::string& body);
    std::shared_ptr<OvAbstractServerData>
    uiDescriptionForFullScreenSplashAsLandscape(bool landscape);
    std::shared_ptr<OvAbstractServerData> uiDescriptionForNoConnection();
    static std::shared_ptr<OvAbstractServerData> uiDescriptionForElement(platform::Value element,
                                                                         const std::string& type);
    /// Puts {"type": "back_bar", "backtext": "Back"} first in the page's first group, unless
    /// the page has no groups or already starts with a back bar.
    static void addBackButttonBarToUiDescription(OvAbstractServerData* page);

    /// With an orientation lock list, true exactly for its orientations; without one, only
    /// for the session's current orientation.
    static bool shouldAutorotateToInterfaceOrientationStockAnswer(int orientation);

    OvTheming();
    ~OvTheming();
    OvTheming(const OvTheming&) = delete;
    OvTheming& operator=(const OvTheming&) = delete;

private:
    std::shared_ptr<const platform::Image> imageFromFile(const std::filesystem::path& file,
                                                         const std::string& name, double scale);
    bool hasSkin(std::string_view name) { return getSkinDescription(name, false) != nullptr; }
    bool skinHasItem(std::string_view skin, std::string_view id);

    std::optional<std::string> _currentTheme;
    std::unique_ptr<OZipArchive> _zipArchive;
    std::string _themeRootDirectory;
    std::optional<std::filesystem::path> _currentThemePath;
    std::map<std::string, Skin, std::less<>> _skinDescriptionCache;
    Skin _masterDictionary;
    std::optional<std::string> _themeCapsCache;
    int _deviceIsDoubleResolution = 0;
    // Images made from cached files, by file; an entry whose file is gone is dropped.
    std::map<std::filesystem::path, std::shared_ptr<const platform::Image>> _imageFiles;
};
