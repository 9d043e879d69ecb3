#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

/// Text wrapped at word boundaries to the label's width, each line aligned on its own (so
/// centred paragraphs stay centred line by line). Lines that do not fit the label's height
/// are left out. With a minimum font size the font shrinks, a point at a time, until the
/// text fits the height or the minimum is reached. Touches pass through it.
///
/// Set the fields, then `layoutLines` (or `sizeToFit`) to place the lines.
class OvWrappingLabel : public platform::View {
public:
    static std::shared_ptr<OvWrappingLabel> make(const platform::Rect& frame);
    explicit OvWrappingLabel(const platform::Rect& frame);

    std::string text;
    platform::Font font = platform::Font::boldSystem(17);
    platform::Color textColor = platform::Color::black();
    platform::TextAlignment textAlignment = platform::TextAlignment::Left;
    /// 0: no shrinking.
    double minimumFontSize = 0;
    /// Centre the lines vertically; otherwise they start at the top.
    bool centreVertically = false;

    /// Places the lines in the current bounds.
    void layoutLines();
    /// Keeps the width and takes the height of all the lines, then places them.
    void sizeToFit();

    /// What is drawn now: the lines and the font they are drawn in.
    const std::vector<std::string>& lines() const { return shownLines; }
    const platform::Font& shownFont() const { return drawnFont; }
    /// The line labels, top to bottom.
    const std::vector<std::shared_ptr<platform::Label>>& lineLabels() const { return labels; }

    const char* className() const override { return "OvWrappingLabel"; }

private:
    std::vector<std::string> shownLines;
    platform::Font drawnFont;
    std::vector<std::shared_ptr<platform::Label>> labels;
};
