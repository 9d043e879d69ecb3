#include "platform/present/FontLibrary.h"

#include "platform/foundation/Log.h"

#include <SDL2/SDL_ttf.h>

#include <cstdlib>

namespace platform {

namespace fs = std::filesystem;

namespace {
fs::path fontFolder() {
    if (const char* env = std::getenv("TOTTERMERE_FONTS"))
        return env;
    return "/usr/share/fonts/truetype/dejavu";
}
} // namespace

FontLibrary& FontLibrary::shared() {
    static FontLibrary library;
    return library;
}

FontLibrary::~FontLibrary() {
    // The library is the only user of the font renderer, so it closes it at exit.
    clear();
    if (TTF_WasInit())
        TTF_Quit();
}

bool FontLibrary::isOutlineFamily(const std::string& family) {
    return family.find("Liney") != std::string::npos || family.find("Hollow") != std::string::npos;
}

fs::path FontLibrary::fileFor(const std::string& family) {
    const char* file = "DejaVuSans.ttf";
    if (family == "The Great Escape" || family.starts_with("Pokemon"))
        file = "DejaVuSans-Bold.ttf";
    else if (family.starts_with("Cheri"))
        file = "DejaVuSerif-Bold.ttf";
    else if (family.find("Bold") != std::string::npos)
        file = "DejaVuSans-Bold.ttf";
    else if (family.find("Mono") != std::string::npos || family.starts_with("Courier"))
        file = "DejaVuSansMono.ttf";
    return fontFolder() / file;
}

TTF_Font* FontLibrary::open(const Font& font, int pixelSize) {
    if (pixelSize < 1)
        pixelSize = 1;
    auto path = fileFor(font.family);
    auto key = std::make_pair(path.string(), pixelSize);
    if (auto it = fonts.find(key); it != fonts.end())
        return it->second;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::once("ttf-init", std::string("Cannot start the font renderer: ") + TTF_GetError());
        return nullptr;
    }
    TTF_Font* opened = TTF_OpenFont(path.c_str(), pixelSize);
    if (!opened)
        Log::once("font:" + path.string(), "Cannot open font " + path.string() + ": " +
                                               TTF_GetError() + "; text is not drawn");
    fonts[key] = opened;
    return opened;
}

void FontLibrary::clear() {
    for (auto& [key, font] : fonts)
        if (font && TTF_WasInit())
            TTF_CloseFont(font);
    fonts.clear();
}

} // namespace platform
