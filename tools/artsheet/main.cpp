// artsheet: a contact sheet of the bundle's pictures, for review. It reads the art's
// manifest (bundle/images/manifest.json, written by art/images/build.py) and lays every
// picture out with its name and size, drawn by the game's own renderer: still pictures in a
// grid, sprite sheets one to a row with their cell size and frame count.
#include "ToolArguments.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TemporaryFiles.h"
#include "platform/graphics/Image.h"
#include "platform/present/Snapshot.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void usage(std::FILE* to) {
    std::fputs("usage: artsheet --png out.png [--only TEXT]... [--columns N] [--tile POINTS]\n"
               "\n"
               "  --png FILE     the sheet to write, a .png (a new file or a regular one,\n"
               "                 which it replaces whole)\n"
               "  --only TEXT    only the pictures whose names contain TEXT (may be given again)\n"
               "  --columns N    pictures a row, 1 to 100 (10 by default)\n"
               "  --tile POINTS  the square each picture is fitted into, 32 to 1024 (128 by\n"
               "                 default)\n"
               "\n"
               "exit status: 0 written, 1 the art or the sheet cannot be read or written,\n"
               "2 wrong arguments, --only matching no picture, or a sheet too large to draw\n"
               "(more than 32768 pixels a side or 64 million in all)\n",
               to);
}

struct Arguments {
    bool help = false;
    std::string png;
    // The picture's folder, tried once every other argument is taken.
    platform::FolderChecks places;
    std::vector<std::string> only;
    int columns = 10;
    double tile = 128;
};

// A side of the sheet, and its area, that the renderer draws in memory without strain.
constexpr double kMaxSide = 32768;
constexpr double kMaxPixels = 64.0 * 1024 * 1024;

Arguments read(int argc, char** argv) {
    Arguments a;
    ToolArguments args(argc, argv);
    while (auto option = args.next()) {
        if (*option == "--help")
            a.help = true;
        else if (*option == "--png")
            a.png = args.pictureNamed();
        else if (*option == "--only")
            a.only.push_back(args.text());
        else if (*option == "--columns")
            a.columns = args.whole(1, 100);
        else if (*option == "--tile")
            a.tile = args.number(32, 1024);
        else
            args.unknown();
    }
    if (a.help)
        return a;
    if (a.png.empty())
        ToolArguments::fail("where to? --png FILE is missing");
    if (a.columns * a.tile > kMaxSide) {
        char why[160];
        std::snprintf(why, sizeof why,
                      "--columns %d and --tile %g make a sheet %g pixels wide; at most %g",
                      a.columns, a.tile, a.columns * a.tile, kMaxSide);
        ToolArguments::fail(why);
    }
    // Tried last, so that a refused command line makes no folder.
    ToolArguments::tryFolderOf(a.places, "--png", a.png);
    return a;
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
    // Its log lines are its own, not the game's.
    platform::Log::setProgramName("artsheet");
    // A write past a file-size limit (ulimit -f) fails with EFBIG and is reported, as a
    // full disk is, instead of ending the program with a cut file.
    std::signal(SIGXFSZ, SIG_IGN);
    Arguments a;
    if (auto status = ToolArguments::readOrStatus("artsheet", argc, argv, read, a, usage))
        return *status;
    const std::string& png = a.png;
    const std::vector<std::string>& only = a.only;
    const int columns = a.columns;
    const double tile = a.tile;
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
    // An empty sheet would only look like a review: nothing to draw is said.
    if (stills.empty() && sheets.empty()) {
        if (only.empty()) {
            std::fprintf(stderr, "artsheet: %s lists no pictures\n", manifestFile.c_str());
            return 1;
        }
        std::string words;
        for (const auto& text : only)
            words += (words.empty() ? "\"" : ", \"") + text + "\"";
        std::fprintf(stderr, "artsheet: --only %s: no picture's name contains it\n", words.c_str());
        return 2;
    }
    const double labelHeight = 30, gap = 6, width = columns * tile;
    int rows = static_cast<int>((stills.size() + static_cast<std::size_t>(columns) - 1) /
                                static_cast<std::size_t>(columns));
    double sheetRow = tile * 0.7 + labelHeight;
    double height = rows * (tile + labelHeight) + static_cast<double>(sheets.size()) * sheetRow;
    // Said before anything is drawn: a sheet too large for memory is the arguments' doing.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
        std::fprintf(stderr,
                     "artsheet: the sheet would be %.0f x %.0f pixels, more than %.0f a side or "
                     "%.0f in all: fewer pictures (--only), other --columns or a smaller "
                     "--tile\n",
                     width, height, kMaxSide, kMaxPixels);
        return 2;
    }
    a.places.keep();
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
    // Every argument was taken: what an earlier run killed in the middle of writing this
    // sheet left beside it goes now.
    platform::TemporaryFiles::removeStaleOf(png);
    std::string why;
    if (!platform::Snapshot::write(*root, png, 1, &why)) {
        std::fprintf(stderr, "artsheet: cannot write %s: %s\n", png.c_str(), why.c_str());
        return 1;
    }
    std::printf("artsheet: %zu pictures and %zu sprite sheets in %s\n", stills.size(),
                sheets.size(), png.c_str());
    return 0;
}
