// Images of the theme: the "@2x" choice, halving twins for single-resolution screens, and
// the background images of the containers.
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvSkinValue.h"
#include "ostrana/ui/OvThemeRelativePath.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/present/ImageResampler.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;
using platform::Image;
using platform::Value;

namespace {

// Lowers both sides before comparing, so "Back.PNG" contains "png"; the match may sit anywhere in
// the text, not only at its end.
bool containsNoCase(std::string_view text, std::string_view word) {
    auto found = std::search(text.begin(), text.end(), word.begin(), word.end(),
                             [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    return found != text.end();
}

} // namespace

std::string OvTheming::at2xStringFromPath(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    bool hasExtension = dot != std::string_view::npos && dot > 0 &&
                        (slash == std::string_view::npos || dot > slash + 1);
    if (!hasExtension)
        return std::string(path) + "@2x";
    return std::string(path.substr(0, dot)) + "@2x" + std::string(path.substr(dot));
}

bool OvTheming::deviceIsDoubleResolution() {
    // 0 means the screen has not been asked yet; after that 2 stands for yes and 1 for no. Only a
    // scale of exactly 2.0 counts as double.
    if (_deviceIsDoubleResolution == 0)
        _deviceIsDoubleResolution = platform::Screen::main().scale() == 2.0 ? 2 : 1;
    return _deviceIsDoubleResolution == 2;
}

std::shared_ptr<const Image> OvTheming::imageFromFile(const fs::path& file, const std::string& name,
                                                      double scale) {
    // An entry serves only requests for the scale it was built with. For another scale the image
    // is built again and takes the entry's place.
    auto cached = _imageFiles.find(file);
    if (cached != _imageFiles.end() && cached->second->scaleFactor() == scale)
        return cached->second;
    // Only the pixel size is read here. If that fails the result is null and the cache stays as it
    // was.
    platform::Size pixels;
    if (!Image::readPixelSize(file, pixels))
        return nullptr;
    auto image = std::make_shared<const Image>(name, file, pixels, scale);
    _imageFiles[file] = image;
    return image;
}

std::shared_ptr<const Image> OvTheming::doGetImageFromPath(std::string_view path, bool autoUnzip,
                                                           bool reportErrors) {
    auto themePath = currentThemePath();
    if (!themePath)
        return nullptr;
    // The bytes come through the file reader, which confines the path and unpacks on demand;
    // the image keeps the cached file, which the renderer decodes.
    auto bytes = getDataFromThemeForFilePath(path, autoUnzip, reportErrors);
    // A file that is gone or empty also loses its cached image; otherwise the old one could be
    // served again if the file came back with other contents.
    if (!bytes || bytes->empty()) {
        _imageFiles.erase(*themePath / std::string(path));
        return nullptr;
    }
    bool twin = path.find("@2x") != std::string_view::npos;
    // A twin drawn on a double-resolution screen keeps its size in points; on a
    // single-resolution screen it stands in at its full pixel size until it is halved.
    double scale = twin && deviceIsDoubleResolution() ? 2.0 : 1.0;
    return imageFromFile(*themePath / std::string(path), std::string(path), scale);
}

// Goes through the candidates twice, first without unpacking and then with it. So for {twin,
// plain} a plain image that is already unpacked wins over a twin that would still have to be
// unpacked; within one pass the earlier path wins.
std::shared_ptr<const Image> OvTheming::doGetImageFromPaths(const std::vector<std::string>& paths) {
    for (const auto& path : paths)
        if (auto image = doGetImageFromPath(path, false))
            return image;
    for (const auto& path : paths)
        if (auto image = doGetImageFromPath(path, true))
            return image;
    return nullptr;
}

std::shared_ptr<const Image> OvTheming::getImageFromPath(std::string_view requested) {
    if (requested.empty())
        return nullptr;
    std::string path(requested);
    // Only the first occurrence of the scheme is cut out, wherever it stands in the path.
    if (auto scheme = path.find(kThemeScheme); scheme != std::string::npos)
        path.erase(scheme, std::string_view(kThemeScheme).size());
    // The plain path is also where a halved twin is written: it must stay in the theme
    // even when its twin (".." has the twin ".@2x.") would.
    if (!OvThemeRelativePath::isConfined(path))
        return nullptr;
    std::string twin = at2xStringFromPath(path);
    if (deviceIsDoubleResolution())
        return doGetImageFromPaths({twin, path});
    // On other screens the order is the plain file without unpacking, then the twin, then the
    // plain file with unpacking. A halved twin is stored under the plain name, so later requests
    // end at this first step.
    if (auto image = doGetImageFromPath(path, false))
        return image;
    if (auto image = doGetImageFromPath(twin, true)) {
        if (containsNoCase(path, "png")) {
            // The caller gets the full-size twin now and the halving is left to the main run loop.
            // The block holds its own copies of both paths because it may run after this call has
            // returned.
            platform::RunLoop::main().perform([plain = path, twin] {
                OvTheming::sharedInstance().resizeThemeImage(plain, twin);
            });
        }
        return image;
    }
    return doGetImageFromPath(path, true);
}

void OvTheming::resizeThemeImage(const std::string& plainPath, const std::string& twinPath) {
    // The theme is looked up at this point, not carried over from the request, so if it changed in
    // between, the new theme is the one searched and written to.
    auto themePath = currentThemePath();
    if (!themePath)
        return;
    auto image = doGetImageFromPath(twinPath, true);
    if (!image || image->isMissing())
        return;
    // Odd sizes round down and no side falls below one pixel: 101 × 1 becomes 50 × 1.
    platform::Size half{std::max(1.0, std::floor(image->pixelSize().width / 2)),
                        std::max(1.0, std::floor(image->pixelSize().height / 2))};
    fs::path twinFile = *themePath / twinPath;
    // The twin is deleted only once the halved file has been written, so a failed write leaves it
    // for the next request. If the deletion fails, the plain file is still found first.
    if (platform::ImageResampler::writeResizedPng(twinFile, half, *themePath / plainPath)) {
        std::error_code ignored;
        fs::remove(twinFile, ignored);
        _imageFiles.erase(twinFile);
    }
}

bool OvTheming::statusBarSkinInTheme() {
    return hasSkin("globalstatusbar_portrait") && hasSkin("globalstatusbar_landscape");
}

std::shared_ptr<const Image> OvTheming::getThemeBackgroundFromPath(std::string_view skinName,
                                                                   std::string_view itemId) {
    Skin skin = getSkinDescription(skinName, false);
    if (!skin)
        return nullptr;
    const Value::Array* items = OvSkinValue::array(*skin, "items");
    if (!items)
        return nullptr;
    for (const Value& item : *items) {
        if (OvSkinValue::string(item, "id") != itemId)
            continue;
        // A matching item without a source does not end the search, so a later item with the same
        // id can still supply one. The first source found decides the result, even when its image
        // cannot be loaded.
        if (auto source = OvSkinValue::string(item, "themesrc"))
            return getImageFromPath(*source);
    }
    return nullptr;
}

// The answer comes from really loading the images, so a skin whose file cannot be read counts as
// having no background. A pad needs one skin, other devices need both orientations.
bool OvTheming::backgroundImageInTheme() {
    if (platform::Screen::main().idiom() == platform::UserInterfaceIdiom::Pad)
        return getThemeBackgroundFromPath("ipad_background", "background") != nullptr;
    return getThemeBackgroundFromPath("globalbackground_landscape", "background") &&
           getThemeBackgroundFromPath("globalbackground_portrait", "background");
}

std::shared_ptr<const Image> OvTheming::getIPadBackgroundImageForTheme() {
    return getThemeBackgroundFromPath("ipad_background", "background");
}

std::shared_ptr<const Image> OvTheming::getBackgroundImageForTheme(bool global) {
    int orientation = OvPrivateSession::sharedInstance().currentDeviceOrientation();
    // Any value other than 3 and 4 counts as portrait. With global set, 3 gives
    // "globalbackground_landscape"; without it, 1 gives "basicbackground_portrait".
    bool landscape = orientation == 3 || orientation == 4;
    std::string skin = std::string(global ? "global" : "basic") + "background_" +
                       (landscape ? "landscape" : "portrait");
    return getThemeBackgroundFromPath(skin, "background");
}
