#include "platform/present/FontLibrary.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <SDL2/SDL_ttf.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {
struct Face {
    fs::path file;
    bool outline = false;
};

// The folder `TOTTERMERE_FONTS` names to take the faces' files from, instead of where
// fonts.json says; empty when it is not set.
fs::path facesFolder() {
    const char* env = std::getenv("TOTTERMERE_FONTS");
    return env ? fs::path(env) : fs::path();
}

// The bundle's map of the game's faces, read once per bundle.
const std::map<std::string, Face>& faceMap() {
    static std::map<std::string, std::map<std::string, Face>> maps;
    auto bundle = Paths::bundle().string();
    auto found = maps.find(bundle);
    if (found != maps.end())
        return found->second;
    auto& faces = maps[bundle];
    std::ifstream in(Paths::bundle() / "fonts.json");
    if (!in)
        return faces;
    auto map = nlohmann::json::parse(in, nullptr, false);
    if (map.is_discarded() || !map.contains("faces") || !map["faces"].is_object()) {
        Log::once("fonts.json", "Cannot read the bundle's fonts.json; text is drawn with DejaVu");
        return faces;
    }
    for (const auto& [family, face] : map["faces"].items()) {
        if (!face.is_object() || !face.contains("file") || !face["file"].is_string())
            continue;
        faces[family] = {face["file"].get<std::string>(),
                         face.contains("outline") && face["outline"] == true};
    }
    return faces;
}

// The whole of a font file, refused beyond FontLibrary::kMaxFileBytes.
bool readBounded(const fs::path& path, std::vector<unsigned char>& bytes, std::string& error) {
    std::error_code code;
    auto size = fs::file_size(path, code);
    if (code) {
        error = code.message();
        return false;
    }
    if (size > FontLibrary::kMaxFileBytes) {
        error = "larger than " + std::to_string(FontLibrary::kMaxFileBytes >> 20) + " MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)) ||
        in.peek() != std::ifstream::traits_type::eof()) {
        error = "it changed while it was read";
        return false;
    }
    return true;
}

fs::path dejaVu(const std::string& family) {
    const char* file = "DejaVuSans.ttf";
    if (family == "The Great Escape" || family.starts_with("Pokemon"))
        file = "DejaVuSans-Bold.ttf";
    else if (family.starts_with("Cheri"))
        file = "DejaVuSerif-Bold.ttf";
    else if (family.find("Bold") != std::string::npos)
        file = "DejaVuSans-Bold.ttf";
    else if (family.find("Mono") != std::string::npos || family.starts_with("Courier"))
        file = "DejaVuSansMono.ttf";
    // Where the system keeps it, whichever folder the faces come from: the stand-in is what
    // keeps every text readable.
    return fs::path("/usr/share/fonts/truetype/dejavu") / file;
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
    if (auto it = faceMap().find(family); it != faceMap().end() && it->second.outline)
        return true;
    return family.find("Liney") != std::string::npos || family.find("Hollow") != std::string::npos;
}

fs::path FontLibrary::fileFor(const std::string& family) {
    if (auto it = faceMap().find(family); it != faceMap().end()) {
        std::error_code error;
        fs::path folder = facesFolder();
        // A folder that is not there lacks every face: said once for them all.
        if (!folder.empty() && !fs::is_directory(folder, error)) {
            Log::once("fonts-folder", "TOTTERMERE_FONTS names no folder (" + folder.string() +
                                          ": " +
                                          (error ? error.message() : std::string("not a folder")) +
                                          "); DejaVu stands in for the game's faces");
            return dejaVu(family);
        }
        fs::path file = folder.empty() ? it->second.file : folder / it->second.file.filename();
        if (fs::is_regular_file(file, error))
            return file;
        Log::once("font-missing:" + family, "The font of \"" + family + "\" (" + file.string() +
                                                ") is not installed; DejaVu stands in");
    }
    return dejaVu(family);
}

TTF_Font* FontLibrary::open(const Font& font, int pixelSize, int outline) {
    if (pixelSize < 1)
        pixelSize = 1;
    auto path = fileFor(font.family);
    // A face whose file cannot be opened (a damaged one) falls back as a missing one does.
    if (unopenable.contains(path.string()))
        path = dejaVu(font.family);
    auto key = std::make_tuple(path.string(), pixelSize, outline);
    if (auto it = fonts.find(key); it != fonts.end())
        return it->second;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::once("ttf-init", std::string("Cannot start the font renderer: ") + TTF_GetError());
        return nullptr;
    }
    std::string error;
    TTF_Font* opened = openFile(path, pixelSize, error);
    if (!opened) {
        auto standIn = dejaVu(font.family);
        bool fallsBack = path != standIn;
        Log::once("font:" + path.string(),
                  "Cannot open font " + path.string() + ": " + error +
                      (fallsBack ? "; DejaVu stands in" : "; text is not drawn"));
        if (fallsBack) {
            unopenable.insert(path.string());
            return open(font, pixelSize, outline);
        }
    }
    if (opened && outline > 0)
        TTF_SetFontOutline(opened, outline);
    fonts[key] = opened;
    return opened;
}

TTF_Font* FontLibrary::openFile(const fs::path& path, int pixelSize, std::string& error) {
    auto file = files.find(path.string());
    bool read = file == files.end();
    if (read) {
        std::vector<unsigned char> bytes;
        if (!readBounded(path, bytes, error))
            return nullptr;
        file = files.emplace(path.string(), std::move(bytes)).first;
    }
    // The bytes stay in `files` for as long as any font made from them is open.
    SDL_RWops* source =
        SDL_RWFromConstMem(file->second.data(), static_cast<int>(file->second.size()));
    TTF_Font* opened = source ? TTF_OpenFontRW(source, 1, pixelSize) : nullptr;
    if (!opened) {
        error = TTF_GetError();
        if (read)
            files.erase(file); // no font was made from them
    }
    return opened;
}

void FontLibrary::clear() {
    for (auto& [key, font] : fonts)
        if (font && TTF_WasInit())
            TTF_CloseFont(font);
    fonts.clear();
    files.clear();
    unopenable.clear();
}

} // namespace platform
