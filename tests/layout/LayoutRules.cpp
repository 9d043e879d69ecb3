#include "LayoutRules.h"

#include "support/DrawnAlone.h"

#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/Renderer.h"
#include "platform/present/TextMetrics.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/OutletTable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

namespace layoutcheck {

using platform::Button;
using platform::ImageView;
using platform::Label;
using platform::Rect;
using platform::View;

namespace {

// Points of slack: frames in the files are written to tenths of a point, and a rounded edge
// of a picture or a glyph may touch a neighbour without anyone seeing it.
constexpr double kSlack = 1.0;
// Below this a text is too small to read on any of the three screens.
constexpr double kSmallestText = 9.0;

std::optional<Rect> intersection(const Rect& a, const Rect& b) {
    double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 - x0 <= 0 || y1 - y0 <= 0)
        return std::nullopt;
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

// Whether two rectangles share more than a sliver.
bool meet(const Rect& a, const Rect& b) {
    auto common = intersection(a, b);
    return common && common->width() > kSlack && common->height() > kSlack;
}

bool within(const Rect& inner, const Rect& outer) {
    return inner.minX() >= outer.minX() - kSlack && inner.maxX() <= outer.maxX() + kSlack &&
           inner.minY() >= outer.minY() - kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

std::string describe(const Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f × %.1f)", r.minX(), r.minY(), r.width(),
                  r.height());
    return text;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The outlets of every owner in the tree, by the view they hold.
void collectOutlets(const View& view, std::map<const View*, std::string>& names) {
    if (auto* owner = dynamic_cast<const platform::OutletOwner*>(&view)) {
        platform::OutletTable table;
        const_cast<platform::OutletOwner*>(owner)->declareOutlets(table);
        for (const auto& outlet : table.outlets)
            if (outlet.current)
                if (auto held = outlet.current())
                    names.emplace(held.get(), outlet.name);
    }
    for (const auto& child : view.subviews())
        collectOutlets(*child, names);
}

std::string shortText(const std::string& text) {
    std::string one = text.substr(0, text.find('\n'));
    if (one.size() > 28)
        one = one.substr(0, 26) + "…";
    return one;
}

std::string ownName(const View& view, const std::map<const View*, std::string>& outlets) {
    if (auto it = outlets.find(&view); it != outlets.end())
        return it->second;
    std::string name = view.className();
    if (auto* button = dynamic_cast<const Button*>(&view)) {
        std::string title = button->title(platform::ControlState::Normal);
        auto image = button->image(platform::ControlState::Normal);
        if (!title.empty())
            name += " \"" + shortText(title) + "\"";
        else if (image && !image->name().empty())
            name += " [" + image->name() + "]";
    } else if (auto* label = dynamic_cast<const Label*>(&view)) {
        name += " \"" + shortText(label->text) + "\"";
    } else if (auto* picture = dynamic_cast<const ImageView*>(&view)) {
        if (picture->image() && !picture->image()->name().empty())
            name += " [" + picture->image()->name() + "]";
    }
    if (view.tag != 0)
        name += " #" + std::to_string(view.tag);
    return name;
}

std::string fullName(const View& view, const std::map<const View*, std::string>& outlets) {
    std::string own = ownName(view, outlets);
    if (outlets.count(&view))
        return own;
    for (const View* up = view.superview(); up; up = up->superview())
        if (auto it = outlets.find(up); it != outlets.end())
            return it->second + " / " + own;
    return own;
}

// Everything the check knows of one view, in the order the window draws it.
struct Element {
    const View* view = nullptr;
    std::size_t order = 0;
    // In window coordinates: the whole view, and the part its clipping ancestors show.
    Rect rect;
    std::optional<Rect> shown;
    double opacity = 1;
    double scale = 1;
    // Whether any ancestor up to the window turns touches off.
    bool touchable = true;
    // Hidden behind what the window draws later.
    bool covered = false;
    std::string name;
};

// The points of the window that a view and its subviews draw over, as shown now: the view
// is drawn alone over two colours, and a point counts as drawn where less than half of the
// colour under it comes through. A point the view does not reach is not drawn.
struct Drawn {
    int width = 0, height = 0;
    std::vector<char> points;
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               points[static_cast<std::size_t>(y) * width + x];
    }
    bool anyIn(const Rect& r) const {
        for (int y = static_cast<int>(std::floor(r.minY())); y < std::ceil(r.maxY()); ++y)
            for (int x = static_cast<int>(std::floor(r.minX())); x < std::ceil(r.maxX()); ++x)
                if (at(x, y))
                    return true;
        return false;
    }
};

Drawn drawnAlone(const View& window, const View& view) {
    Drawn drawn;
    drawn.width = static_cast<int>(std::ceil(window.bounds().width()));
    drawn.height = static_cast<int>(std::ceil(window.bounds().height()));
    drawn.points.assign(static_cast<std::size_t>(drawn.width) * drawn.height, 0);
    if (view.isHidden())
        return drawn;
    // Drawn at its own size: its top-left corner comes to the buffer's origin.
    Rect place = view.convertRectTo(view.bounds(), nullptr);
    int w = std::max(1, static_cast<int>(std::ceil(view.bounds().width())));
    int h = std::max(1, static_cast<int>(std::ceil(view.bounds().height())));
    auto drawOver = [&](platform::Color background) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0);
        platform::Renderer renderer({pixels.data(), w, h, w}, 1);
        renderer.draw(view, background);
        return pixels;
    };
    auto overRed = drawOver({1, 0, 0, 1});
    auto overBlue = drawOver({0, 0, 1, 1});
    int left = static_cast<int>(std::lround(place.minX()));
    int top = static_cast<int>(std::lround(place.minY()));
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            int cx = x - left, cy = y - top;
            if (cx < 0 || cy < 0 || cx >= w || cy >= h)
                continue;
            std::size_t i = static_cast<std::size_t>(cy) * w + cx;
            drawn.points[static_cast<std::size_t>(y) * drawn.width + x] =
                onscreen::showsThrough(overRed[i], overBlue[i]) <= 128;
        }
    return drawn;
}

class Walk {
public:
    Walk(const View& window, const Declared& declared) : windowView(window) {
        collectOutlets(window, outlets);
        // Overlays are judged by what they hide (overlay-covers), not as part of the screen.
        overlaySet.insert(declared.overlays.begin(), declared.overlays.end());
        windowRect = Rect::make(0, 0, window.bounds().width(), window.bounds().height());
        // Clipping comes from the views that clip; the window's edge is a rule of its own.
        visit(window, 1.0, Rect::make(-1e6, -1e6, 2e6, 2e6), true);
        targetSet.insert(declared.touchTargets.begin(), declared.touchTargets.end());
        coverSet.insert(declared.covers.begin(), declared.covers.end());
        for (const View* panel : declared.panels)
            if (panel)
                panels.emplace(panel, drawnAlone(window, *panel));
        findCovered();
    }

    std::vector<Element> elements;
    Rect windowRect;
    std::set<const View*> targetSet;
    // Screens that cover the window whole (screen-below-shows says where they do not): what
    // lies under them is hidden, wherever their animations carry their pictures.
    std::set<const View*> coverSet;
    // What each declared panel draws over.
    std::map<const View*, Drawn> panels;

    bool judged(const Element& e) const { return e.shown && e.opacity > 0.01 && !e.covered; }
    /// The element of `view`, if the walk met it.
    const Element* elementOf(const View* view) const {
        for (const auto& e : elements)
            if (e.view == view)
                return &e;
        return nullptr;
    }
    const View& window() const { return windowView; }
    std::string nameFor(const View& view) const { return fullName(view, outlets); }

private:
    void visit(const View& view, double opacity, const Rect& clip, bool touchable) {
        if (view.isHidden() || overlaySet.count(&view))
            return;
        double own = opacity * std::clamp(view.alpha(), 0.0, 1.0);
        if (own <= 0.01)
            return;
        Element e;
        e.view = &view;
        e.order = elements.size();
        e.rect = view.convertRectTo(view.bounds(), nullptr);
        e.shown = intersection(e.rect, clip);
        if (e.shown && !intersection(*e.shown, windowRect))
            e.shown.reset();
        e.opacity = own;
        double w = view.bounds().width();
        e.scale = w > 0 ? e.rect.width() / w : 1;
        e.touchable = touchable && view.userInteractionEnabled;
        e.name = fullName(view, outlets);
        elements.push_back(e);
        Rect inner = clip;
        if (view.clipsToBounds() && &view != &windowView) {
            auto common = intersection(clip, e.rect);
            if (!common)
                return;
            inner = *common;
        }
        for (const auto& child : view.subviews())
            visit(*child, own, inner, e.touchable);
    }

    // What later views hide: an opaque picture, or a colour dark enough to dim what lies
    // under it (the backdrop of a pop-up, the shop's veil). Walked from the top down over a
    // grid of cells; a view whose every cell is already hidden is neither seen nor touched.
    void findCovered() {
        constexpr double cell = 4;
        int columns = static_cast<int>(std::ceil(windowRect.width() / cell));
        int rows = static_cast<int>(std::ceil(windowRect.height() / cell));
        std::vector<char> hidden(static_cast<std::size_t>(columns * rows), 0);
        auto cells = [&](const Rect& r, bool inner, auto&& each) {
            auto clampTo = [](double v, int most) {
                return std::clamp(static_cast<int>(v), 0, most);
            };
            int c0 =
                clampTo(inner ? std::ceil(r.minX() / cell) : std::floor(r.minX() / cell), columns);
            int c1 =
                clampTo(inner ? std::floor(r.maxX() / cell) : std::ceil(r.maxX() / cell), columns);
            int r0 =
                clampTo(inner ? std::ceil(r.minY() / cell) : std::floor(r.minY() / cell), rows);
            int r1 =
                clampTo(inner ? std::floor(r.maxY() / cell) : std::ceil(r.maxY() / cell), rows);
            for (int y = r0; y < r1; ++y)
                for (int x = c0; x < c1; ++x)
                    each(hidden[static_cast<std::size_t>(y * columns + x)]);
        };
        // Cells hidden by a panel: a view partly under one is judged by the part that shows.
        std::vector<char> underPanel(hidden.size(), 0);
        for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
            Element& e = *it;
            if (!e.shown)
                continue;
            bool all = true;
            cells(*e.shown, false, [&](char& c) { all = all && c; });
            e.covered = all;
            if (!e.covered)
                trimToWhatShows(e, hidden, underPanel, columns, rows, cell);
            if (!e.covered && coverSet.count(e.view))
                std::fill(hidden.begin(), hidden.end(), 1);
            else if (auto panel = panels.find(e.view); !e.covered && panel != panels.end())
                hideUnder(panel->second, hidden, underPanel, columns, rows, cell);
            else if (!e.covered && hides(e))
                cells(*e.shown, true, [](char& c) { c = 1; });
        }
    }

    // A cell is hidden under a panel when the panel draws over every point of it.
    static void hideUnder(const Drawn& drawn, std::vector<char>& hidden,
                          std::vector<char>& underPanel, int columns, int rows, double cell) {
        int size = static_cast<int>(cell);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                bool all = true;
                for (int py = y * size; all && py < (y + 1) * size; ++py)
                    for (int px = x * size; all && px < (x + 1) * size; ++px)
                        all = drawn.at(px, py) || px >= drawn.width || py >= drawn.height;
                if (all) {
                    auto i = static_cast<std::size_t>(y * columns + x);
                    hidden[i] = 1;
                    underPanel[i] = 1;
                }
            }
    }

    // A view partly under a panel shows only outside it: its shown box shrinks to the cells
    // that are not hidden.
    static void trimToWhatShows(Element& e, const std::vector<char>& hidden,
                                const std::vector<char>& underPanel, int columns, int rows,
                                double cell) {
        int c0 = std::clamp(static_cast<int>(std::floor(e.shown->minX() / cell)), 0, columns);
        int c1 = std::clamp(static_cast<int>(std::ceil(e.shown->maxX() / cell)), 0, columns);
        int r0 = std::clamp(static_cast<int>(std::floor(e.shown->minY() / cell)), 0, rows);
        int r1 = std::clamp(static_cast<int>(std::ceil(e.shown->maxY() / cell)), 0, rows);
        bool panelled = false;
        std::optional<Rect> open;
        for (int y = r0; y < r1; ++y)
            for (int x = c0; x < c1; ++x) {
                auto i = static_cast<std::size_t>(y * columns + x);
                panelled = panelled || underPanel[i];
                if (!hidden[i]) {
                    Rect one = Rect::make(x * cell, y * cell, cell, cell);
                    open = open ? open->unionWith(one) : one;
                }
            }
        if (panelled && open)
            e.shown = intersection(*e.shown, *open);
    }

    static bool hides(const Element& e) {
        platform::AffineTransform t = e.view->transform();
        if (t.b != 0 || t.c != 0)
            return false; // a turned view covers less than its box
        if (e.opacity * e.view->backgroundColor().alpha >= 0.5)
            return true;
        auto* picture = dynamic_cast<const ImageView*>(e.view);
        auto image = picture ? picture->displayedImage() : nullptr;
        return image && image->bitmap() && image->bitmap()->isOpaque() && e.opacity >= 0.5;
    }

    const View& windowView;
    std::map<const View*, std::string> outlets;
    std::set<const View*> overlaySet;
};

// A text as drawn: its view, the text, its font, its lines, and where its glyphs put ink:
// one rectangle a word (what lies between spaces is not ink), and all of it, in the view's
// coordinates.
struct Text {
    const Element* element = nullptr;
    std::string text;
    platform::Font font;
    int allowedLines = 1;
    std::vector<std::string> lines;
    double width = 0;
    std::vector<Rect> words;
    Rect ink;
};

std::optional<Text> textOf(const Element& e) {
    Text t;
    t.element = &e;
    int alignment = 1;
    if (auto* label = dynamic_cast<const Label*>(e.view)) {
        if (label->text.empty() || label->textColor.alpha <= 0.01)
            return std::nullopt;
        t.text = label->text;
        t.font = label->font;
        t.allowedLines = label->numberOfLines;
        alignment = label->textAlignment == platform::TextAlignment::Left     ? 0
                    : label->textAlignment == platform::TextAlignment::Center ? 1
                                                                              : 2;
    } else if (auto* button = dynamic_cast<const Button*>(e.view)) {
        t.text = button->currentTitle();
        if (t.text.empty() || button->currentTitleColor().alpha <= 0.01)
            return std::nullopt;
        t.font = button->titleLabel().font;
    } else {
        return std::nullopt;
    }
    Rect box = e.view->bounds();
    if (t.allowedLines == 1) {
        // One line is drawn whole, however long.
        std::string flat = t.text;
        std::replace(flat.begin(), flat.end(), '\n', ' ');
        t.lines = {flat};
    } else {
        t.lines = platform::TextMetrics::wrap(t.text, t.font, box.width());
    }
    double step = platform::TextMetrics::lineHeight(t.font);
    double block =
        static_cast<double>(t.lines.size() - 1) * step + platform::TextMetrics::glyphHeight(t.font);
    double top = box.midY() - block / 2;
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
        const std::string& line = t.lines[i];
        double width = platform::TextMetrics::width(line, t.font);
        t.width = std::max(t.width, width);
        double x = alignment == 0   ? box.minX()
                   : alignment == 1 ? box.midX() - width / 2
                                    : box.maxX() - width;
        double y = top + static_cast<double>(i) * step;
        for (std::size_t start = line.find_first_not_of(' '); start != std::string::npos;) {
            std::size_t end = std::min(line.find(' ', start), line.size());
            Rect glyphs = platform::TextMetrics::inkBounds(line.substr(start, end - start), t.font);
            if (!glyphs.isEmpty()) {
                double before = platform::TextMetrics::width(line.substr(0, start), t.font);
                Rect word = glyphs.offsetBy(x + before, y);
                t.ink = t.words.empty() ? word : t.ink.unionWith(word);
                t.words.push_back(word);
            }
            start = line.find_first_not_of(' ', end);
        }
    }
    if (t.words.empty())
        return std::nullopt;
    // In the view's own coordinates until the checks of its box are done.
    return t;
}

Rect inWindow(const Text& t) {
    return t.element->view->convertRectTo(t.ink, nullptr);
}

// A word of the text that is wider than the line it has, which the drawing cuts apart.
std::optional<std::string> brokenWord(const Text& t, double width) {
    std::istringstream words(t.text);
    std::string word;
    while (words >> word)
        if (platform::TextMetrics::width(word, t.font) > width + kSlack)
            return word;
    return std::nullopt;
}

class Rules {
public:
    /// A view that floats over the screen (the social pull tab) and what it draws over.
    struct Overlay {
        const View* view = nullptr;
        std::string name;
        Drawn drawn;
    };

    Rules(const Walk& walk, const PanelFrames& frames, std::vector<Overlay> overlays)
        : walk(walk), frames(frames), overlays(std::move(overlays)) {
        for (const auto& e : walk.elements) {
            if (!walk.judged(e))
                continue;
            if (auto t = textOf(e))
                texts.push_back(*t);
            bool button = dynamic_cast<const Button*>(e.view) != nullptr;
            if (button || walk.targetSet.count(e.view))
                controls.push_back(&e);
        }
    }

    std::vector<Finding> run() {
        for (const auto& t : texts) {
            textFits(t);
            onItsPanel(t);
        }
        // A control's own title is judged with its control, below.
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                if (!isControl(*texts[i].element) && !isControl(*texts[j].element))
                    textsApart(texts[i], texts[j]);
        for (const Element* c : controls) {
            if (!tappable(*c))
                continue;
            onWindow(*c);
            onPanel(*c);
            for (const Element* other : controls)
                if (other != c && (!tappable(*other) || other->order > c->order))
                    controlsApart(*c, *other);
            for (const auto& t : texts)
                clearOfText(*c, t);
        }
        for (const Element* c : controls)
            pictureSize(*c);
        for (const auto& overlay : overlays)
            overlayClear(overlay);
        return findings;
    }

private:
    bool tappable(const Element& e) const {
        if (walk.targetSet.count(e.view))
            return true;
        auto* button = dynamic_cast<const Button*>(e.view);
        return button && button->isEnabled() && e.touchable;
    }
    bool isTarget(const Element& e) const { return walk.targetSet.count(e.view) > 0; }
    bool isControl(const Element& e) const {
        return std::find(controls.begin(), controls.end(), &e) != controls.end();
    }

    void add(std::string rule, const Element& a, const Element* b, std::string detail) {
        findings.push_back(
            {std::move(rule), a.name, b ? b->name : std::string(), std::move(detail)});
    }

    // A text written on a declared panel lies whole on what the panel draws: the corners
    // and the middle of its ink (pulled in by the slack) are all drawn over.
    void onItsPanel(const Text& t) {
        for (const auto& [panel, drawn] : walk.panels) {
            if (!t.element->view->isDescendantOf(panel))
                continue;
            Rect ink = inWindow(t).insetBy(kSlack, kSlack);
            const platform::Point points[] = {{ink.minX(), ink.minY()},
                                              {ink.maxX(), ink.minY()},
                                              {ink.minX(), ink.maxY()},
                                              {ink.maxX(), ink.maxY()},
                                              ink.center()};
            for (const platform::Point& p : points)
                if (!drawn.at(static_cast<int>(std::floor(p.x)),
                              static_cast<int>(std::floor(p.y)))) {
                    add("text-off-panel", *t.element, walk.elementOf(panel),
                        "\"" + shortText(t.text) + "\" inked over " + describe(inWindow(t)) +
                            " runs off its panel at " + number(p.x) + ", " + number(p.y));
                    break;
                }
        }
    }

    void textFits(const Text& t) {
        const Element& e = *t.element;
        Rect box = e.view->bounds();
        double size = t.font.size * e.scale;
        if (size < kSmallestText - 1e-9)
            add("text-too-small", e, nullptr,
                "\"" + shortText(t.text) + "\" at " + number(size) + " points");
        if (t.allowedLines == 1) {
            bool spills = t.ink.minX() < box.minX() - kSlack || t.ink.maxX() > box.maxX() + kSlack;
            if (t.width > box.width() + kSlack || spills)
                add("text-too-wide", e, nullptr,
                    "\"" + shortText(t.text) + "\" is " + number(t.width) + " points wide in " +
                        number(box.width()));
        } else if (auto word = brokenWord(t, box.width())) {
            add("text-too-wide", e, nullptr,
                "the word \"" + *word + "\" does not fit a line of " + number(box.width()));
        }
        bool tooManyLines = t.allowedLines > 1 && static_cast<int>(t.lines.size()) > t.allowedLines;
        bool spills = t.ink.minY() < box.minY() - kSlack || t.ink.maxY() > box.maxY() + kSlack;
        if (spills || tooManyLines)
            add("text-too-tall", e, nullptr,
                "\"" + shortText(t.text) + "\" takes " + std::to_string(t.lines.size()) +
                    " line(s) inked from " + number(t.ink.minY()) + " to " + number(t.ink.maxY()) +
                    " in a label " + number(box.height()) + " high" +
                    (t.allowedLines > 1 ? " (at most " + std::to_string(t.allowedLines) + ")"
                                        : std::string()));
    }

    void textsApart(const Text& a, const Text& b) {
        Rect inkA = inWindow(a), inkB = inWindow(b);
        // The same words twice at one size, a little apart or not at all, are one text drawn
        // in two layers: over its own shadow, or an outline face over its solid twin.
        if (a.text == b.text && a.font.size == b.font.size &&
            std::fabs(inkA.minX() - inkB.minX()) <= 3 && std::fabs(inkA.minY() - inkB.minY()) <= 3)
            return;
        for (const Rect& wordA : a.words)
            for (const Rect& wordB : b.words) {
                auto seenA =
                    intersection(a.element->view->convertRectTo(wordA, nullptr), *a.element->shown);
                auto seenB =
                    intersection(b.element->view->convertRectTo(wordB, nullptr), *b.element->shown);
                if (seenA && seenB && meet(*seenA, *seenB)) {
                    add("texts-overlap", *a.element, b.element,
                        "\"" + shortText(a.text) + "\" " + describe(*seenA) + " and \"" +
                            shortText(b.text) + "\" " + describe(*seenB));
                    return;
                }
            }
    }

    void onWindow(const Element& c) {
        // The part its scroll views show; a row scrolled half out of its list is not at fault.
        Rect seen = *c.shown;
        if (!within(seen, walk.windowRect))
            add("control-off-window", c, nullptr,
                describe(c.rect) + " leaves the window " + describe(walk.windowRect));
    }

    // The board a control lies on is the topmost framed board under most of it.
    void onPanel(const Element& c) {
        const Element* panel = nullptr;
        Rect inner;
        double area = c.shown->width() * c.shown->height();
        for (const auto& e : walk.elements) {
            if (e.order >= c.order || !walk.judged(e))
                continue;
            auto* picture = dynamic_cast<const ImageView*>(e.view);
            auto image = picture ? picture->displayedImage() : nullptr;
            if (!image)
                continue;
            auto board = frames.byImage.find(image->name());
            platform::Size pixels = image->pixelSize();
            if (board == frames.byImage.end() || pixels.width <= 0 || pixels.height <= 0)
                continue;
            double sx = e.rect.width() / pixels.width, sy = e.rect.height() / pixels.height;
            const auto& b = board->second;
            Rect outer =
                Rect::make(e.rect.minX() + b.outer.minX() * sx, e.rect.minY() + b.outer.minY() * sy,
                           b.outer.width() * sx, b.outer.height() * sy);
            auto common = intersection(*c.shown, outer);
            if (!common || common->width() * common->height() < area / 2)
                continue;
            inner = Rect::make(outer.minX() + b.left * sx, outer.minY() + b.top * sy,
                               outer.width() - (b.left + b.right) * sx,
                               outer.height() - (b.top + b.bottom) * sy);
            panel = &e;
        }
        if (panel && !within(*c.shown, inner))
            add("control-off-panel", c, panel,
                describe(*c.shown) + " is not inside the frame " + describe(inner));
    }

    void controlsApart(const Element& c, const Element& other) {
        if (isTarget(c) && isTarget(other))
            return; // the blocks of a scene lie on each other by design
        if (c.view->isDescendantOf(other.view) || other.view->isDescendantOf(c.view))
            return;
        if (meet(*c.shown, *other.shown))
            add("controls-overlap", c, &other,
                describe(*c.shown) + " and " + describe(*other.shown));
    }

    void clearOfText(const Element& c, const Text& t) {
        const Element& e = *t.element;
        if (e.view == c.view || e.view->isDescendantOf(c.view))
            return; // its own title or caption
        if (isControl(e))
            return; // another control: the controls' own rule says it
        auto seen = intersection(inWindow(t), *e.shown);
        // A text wholly on a button is the button's caption (a row's labels on the row).
        if (!seen || (!isTarget(c) && within(*seen, *c.shown)))
            return;
        for (const Rect& word : t.words) {
            auto part = intersection(e.view->convertRectTo(word, nullptr), *e.shown);
            if (part && meet(*part, *c.shown)) {
                add("control-covers-text", c, &e,
                    describe(*c.shown) + " over \"" + shortText(t.text) + "\" " + describe(*part));
                return;
            }
        }
    }

    // Nothing the player needs lies under an overlay: no control that takes taps, no word;
    // and a tap anywhere on a control reaches the control, not the overlay.
    void overlayClear(const Overlay& overlay) {
        for (const Element* c : controls) {
            if (!tappable(*c))
                continue;
            if (overlay.drawn.anyIn(*c->shown))
                findings.push_back({"overlay-covers", overlay.name, c->name,
                                    "over the control at " + describe(*c->shown)});
            else if (auto taken = tapTakenBy(overlay, *c))
                findings.push_back({"overlay-takes-taps", overlay.name, c->name,
                                    "a tap at (" + number(taken->x) + ", " + number(taken->y) +
                                        ") on the control at " + describe(*c->shown) +
                                        " goes to the overlay"});
        }
        for (const auto& t : texts) {
            if (isControl(*t.element))
                continue; // a control's title goes with its control
            for (const Rect& word : t.words) {
                auto part =
                    intersection(t.element->view->convertRectTo(word, nullptr), *t.element->shown);
                if (part && overlay.drawn.anyIn(*part)) {
                    findings.push_back({"overlay-covers", overlay.name, t.element->name,
                                        "over \"" + shortText(t.text) + "\" " + describe(*part)});
                    break;
                }
            }
        }
    }

    // A point of the control, of nine spread over it, whose tap the overlay takes.
    std::optional<platform::Point> tapTakenBy(const Overlay& overlay, const Element& c) const {
        auto& window = const_cast<View&>(walk.window()); // hit testing changes nothing
        Rect r = c.shown->insetBy(std::min(2.0, c.shown->width() / 4),
                                  std::min(2.0, c.shown->height() / 4));
        for (double fy : {0.0, 0.5, 1.0})
            for (double fx : {0.0, 0.5, 1.0}) {
                platform::Point p{r.minX() + fx * r.width(), r.minY() + fy * r.height()};
                const View* hit = window.hitTest(p);
                if (hit && (hit == overlay.view || hit->isDescendantOf(overlay.view)))
                    return p;
            }
        return std::nullopt;
    }

    void pictureSize(const Element& c) {
        auto* button = dynamic_cast<const Button*>(c.view);
        auto image = button ? button->currentImage() : nullptr;
        if (!image || image->isMissing() || image->name().empty())
            return;
        platform::Size size = image->size();
        Rect box = c.view->bounds();
        if (size.width <= 0 || size.height <= 0 || box.isEmpty())
            return;
        // A button draws its picture at the picture's own size, shrunk to fit, never grown.
        double fit = std::min({1.0, box.width() / size.width, box.height() / size.height});
        double drawn = size.width * fit * size.height * fit;
        if (drawn < box.width() * box.height() / 2)
            add("image-too-small", c, nullptr,
                image->name() + " is drawn " + number(size.width * fit) + " × " +
                    number(size.height * fit) + " in a frame of " + number(box.width()) + " × " +
                    number(box.height()));
    }

    const Walk& walk;
    const PanelFrames& frames;
    std::vector<Overlay> overlays;
    std::vector<Text> texts;
    std::vector<const Element*> controls;
    std::vector<Finding> findings;
};

} // namespace

PanelFrames PanelFrames::fromManifest(const std::filesystem::path& manifest) {
    PanelFrames frames;
    std::ifstream in(manifest);
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.contains("images") || !json["images"].is_array())
        return frames;
    auto numbers = [](const nlohmann::json& list) {
        std::vector<double> out;
        if (list.is_array())
            for (const auto& v : list)
                if (v.is_number())
                    out.push_back(v.get<double>());
        return out;
    };
    for (const auto& entry : json["images"]) {
        if (!entry.contains("panel") || !entry.contains("border"))
            continue;
        auto rect = numbers(entry["panel"]);
        auto border = numbers(entry["border"]);
        if (rect.size() != 4 || border.size() != 4)
            continue;
        frames.byImage[entry["name"].get<std::string>()] = {
            Rect::make(rect[0], rect[1], rect[2], rect[3]), border[0], border[1], border[2],
            border[3]};
    }
    return frames;
}

std::vector<Finding> check(const View& window, const PanelFrames& frames,
                           const std::vector<const View*>& touchTargets) {
    return check(window, frames, Declared{touchTargets, {}, {}, {}});
}

std::vector<Finding> check(const View& window, const PanelFrames& frames,
                           const Declared& declared) {
    // Drawing decodes every picture that shows, so that opaque ones are known.
    platform::OffscreenCanvas canvas({window.bounds().width(), window.bounds().height()}, 1);
    if (canvas.isValid())
        canvas.draw(window);
    Walk walk(window, declared);
    std::vector<Rules::Overlay> drawn;
    for (const View* overlay : declared.overlays)
        if (overlay)
            drawn.push_back({overlay, nameOf(*overlay), drawnAlone(window, *overlay)});
    auto findings = Rules(walk, frames, std::move(drawn)).run();
    for (auto& f : screensBelowShowing(window, declared.covers))
        findings.push_back(std::move(f));
    return findings;
}

std::vector<Finding> screensBelowShowing(const View& window,
                                         const std::vector<const View*>& covers) {
    std::vector<Finding> findings;
    for (const View* cover : covers) {
        if (!cover)
            continue;
        Drawn drawn = drawnAlone(window, *cover);
        int count = 0, x0 = drawn.width, y0 = drawn.height, x1 = -1, y1 = -1;
        for (int y = 0; y < drawn.height; ++y)
            for (int x = 0; x < drawn.width; ++x)
                if (!drawn.at(x, y)) {
                    ++count;
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        if (count > 0)
            findings.push_back({"screen-below-shows", nameOf(*cover), "",
                                "the screen below shows at " + std::to_string(count) +
                                    " points within " +
                                    describe(Rect::make(x0, y0, x1 - x0 + 1, y1 - y0 + 1))});
    }
    return findings;
}

std::string nameOf(const View& view) {
    const View* root = &view;
    while (root->superview())
        root = root->superview();
    std::map<const View*, std::string> outlets;
    collectOutlets(*root, outlets);
    return fullName(view, outlets);
}

} // namespace layoutcheck
