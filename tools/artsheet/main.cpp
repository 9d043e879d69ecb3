// artsheet: a contact sheet of the bundle's pictures, for review. It reads the art's
// manifest (bundle/images/manifest.json, written by art/images/build.py) and lays every
// picture out with its name and size, drawn by the game's own renderer: still pictures in a
// grid, sprite sheets one to a row with their cell size and frame count.
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/present/Snapshot.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void usage() {
    std::puts("usage: artsheet --png out.png [--only TEXT] [--columns N] [--tile POINTS]\n"
              "  --only TEXT  only the pictures whose names contain TEXT (may be given again)");
}

struct Entry {
    std::string name;
    double width = 0, height = 0;
    double cellWidth = 0, cellHeight = 0;
    int frames = 0;
};

std::shared_ptr<platform::Label> caption(const platform::Rect& frame, const std::string& text) {
    auto label =
        platform::Label::make(frame, text, platform::Font::named("The Great Escape", 11),
                              platform::Color{0.1, 0.08, 0.05, 1}, platform::TextAlignment::Center);
    label->numberOfLines = 2;
    return label;
}

// A soft grey square behind each picture, so that its transparent parts show as such.
void backdrop(platform::View& parent, const platform::Rect& box) {
    auto square = platform::View::make(box);
    square->setBackgroundColor(platform::Color{0.8, 0.83, 0.86, 1});
    parent.addSubview(square);
}

platform::Rect fitted(const platform::Rect& box, double w, double h) {
    double k = std::min({box.width() / w, box.height() / h, 1.0});
    return platform::Rect::make(box.midX() - w * k / 2, box.midY() - h * k / 2, w * k, h * k);
}

std::string sizeText(double w, double h) {
    char text[64];
    std::snprintf(text, sizeof text, "%g x %g", w, h);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    std::string png;
    std::vector<std::string> only;
    int columns = 10;
    double tile = 128;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || i + 1 >= argc) {
            usage();
            return arg == "--help" ? 0 : 2;
        }
        std::string value = argv[++i];
        if (arg == "--png")
            png = value;
        else if (arg == "--only")
            only.push_back(value);
        else if (arg == "--columns")
            columns = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--tile")
            tile = std::max(32.0, std::atof(value.c_str()));
        else {
            usage();
            return 2;
        }
    }
    if (png.empty()) {
        usage();
        return 2;
    }
    auto manifestFile = platform::Paths::bundle() / "images" / "manifest.json";
    std::ifstream in(manifestFile);
    auto manifest = nlohmann::json::parse(in, nullptr, false);
    if (!in || manifest.is_discarded() || !manifest.contains("images")) {
        std::fprintf(stderr, "artsheet: cannot read %s (the build draws the art)\n",
                     manifestFile.c_str());
        return 1;
    }
    std::vector<Entry> stills, sheets;
    for (const auto& item : manifest["images"]) {
        Entry e;
        e.name = item["name"].get<std::string>();
        if (!only.empty() && std::none_of(only.begin(), only.end(), [&](const std::string& text) {
                return e.name.find(text) != std::string::npos;
            }))
            continue;
        e.width = item["width"].get<double>();
        e.height = item["height"].get<double>();
        if (item.contains("frames")) {
            e.cellWidth = item["cellWidth"].get<double>();
            e.cellHeight = item["cellHeight"].get<double>();
            e.frames = item["frames"].get<int>();
            sheets.push_back(e);
        } else {
            stills.push_back(e);
        }
    }
    const double labelHeight = 30, gap = 6, width = columns * tile;
    int rows = static_cast<int>((stills.size() + static_cast<std::size_t>(columns) - 1) /
                                static_cast<std::size_t>(columns));
    double sheetRow = tile * 0.7 + labelHeight;
    double height = rows * (tile + labelHeight) + static_cast<double>(sheets.size()) * sheetRow;
    auto root = platform::View::make(platform::Rect::make(0, 0, width, std::max(1.0, height)));
    root->setBackgroundColor(platform::Color{0.97, 0.95, 0.9, 1});

    for (std::size_t i = 0; i < stills.size(); ++i) {
        const Entry& e = stills[i];
        double x = static_cast<double>(i % static_cast<std::size_t>(columns)) * tile;
        double y =
            static_cast<double>(i / static_cast<std::size_t>(columns)) * (tile + labelHeight);
        auto box = platform::Rect::make(x + gap, y + gap, tile - 2 * gap, tile - 2 * gap);
        backdrop(*root, box);
        root->addSubview(platform::ImageView::make(fitted(box, e.width, e.height),
                                                   platform::Image::named(e.name)));
        root->addSubview(caption(platform::Rect::make(x, y + tile - 2, tile, labelHeight),
                                 e.name + "\n" + sizeText(e.width, e.height)));
    }
    double top = rows * (tile + labelHeight);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const Entry& e = sheets[i];
        double y = top + static_cast<double>(i) * sheetRow;
        auto box = platform::Rect::make(gap, y + gap, width - 2 * gap, tile * 0.7 - 2 * gap);
        auto strip = fitted(box, e.width, e.height);
        backdrop(*root, strip);
        root->addSubview(platform::ImageView::make(strip, platform::Image::named(e.name)));
        root->addSubview(caption(platform::Rect::make(0, y + tile * 0.7 - 4, width, labelHeight),
                                 e.name + "   " + sizeText(e.width, e.height) + "   cell " +
                                     sizeText(e.cellWidth, e.cellHeight) + ", " +
                                     std::to_string(e.frames) + " frames"));
    }
    std::string why;
    if (!platform::Snapshot::write(*root, png, 1, &why)) {
        std::fprintf(stderr, "artsheet: cannot write %s: %s\n", png.c_str(), why.c_str());
        return 1;
    }
    std::printf("artsheet: %zu pictures and %zu sprite sheets in %s\n", stills.size(),
                sheets.size(), png.c_str());
    return 0;
}
