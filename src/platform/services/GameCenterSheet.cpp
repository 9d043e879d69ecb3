/*
 * Builds a card with a title, a "Done" button and a scrolling list, or a message in place of the
 * list. `setRows` and `setMessage` each clear what the other set and then call `layoutRows`, which
 * rebuilds the lines. Both may be called before the view exists: the content is kept, and
 * `loadView` lays it out as its last step. Colours, fonts and pictures come from one look shared
 * by all sheets.
 */
#include "platform/services/GameCenterSheet.h"

#include "platform/graphics/Image.h"
#include "platform/present/TextMetrics.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>

namespace platform {

namespace {

// A new look does not touch cards already built, though their rows take it up at the next
// `layoutRows`.
GameCenterSheet::Look& sheetLook() {
    static GameCenterSheet::Look look;
    return look;
}

// The board's size on a screen: most of a phone's, a large card on a tablet.
Size boardSize(Size screen) {
    if (screen.height > 500)
        return {std::min(screen.width - 64, 780.0), std::min(screen.height - 80, 660.0)};
    return {std::min(screen.width - 32, 448.0), screen.height - 16};
}

// The text is shortened to the frame's width before the label is made, so a long name ends inside
// its column.
std::shared_ptr<Label> fittedLabel(const Rect& frame, const std::string& text, const Font& font,
                                   const Color& colour, TextAlignment alignment) {
    return Label::make(frame, TextMetrics::truncateTail(text, font, frame.width()), font, colour,
                       alignment);
}

} // namespace

void GameCenterSheet::setLook(Look look) {
    sheetLook() = std::move(look);
}

const GameCenterSheet::Look& GameCenterSheet::look() {
    return sheetLook();
}

GameCenterSheet::GameCenterSheet(std::string title) : heading(std::move(title)) {
}

void GameCenterSheet::loadView() {
    const Look& style = look();
    Size size = Screen::main().landscapeSize();
    auto root = View::make(Rect::make(0, 0, size.width, size.height));
    root->setBackgroundColor(style.backdrop);

    Size card = boardSize(size);
    Rect cardFrame = Rect::make((size.width - card.width) / 2, (size.height - card.height) / 2,
                                card.width, card.height);
    boardView = View::make(cardFrame);
    // The plain colour serves both when no picture is named and when the named one is not found;
    // the button below does the same.
    if (auto picture = style.boardImage.empty() ? nullptr : Image::named(style.boardImage))
        boardView->addSubview(ImageView::make(Rect::make(0, 0, card.width, card.height), picture));
    else
        boardView->setBackgroundColor(style.board);
    root->addSubview(boardView);

    // Everything stays inside the board's frame.
    double inset = std::min(card.width, card.height) * style.frameInset + 6;
    double inner = card.width - 2 * inset;
    double buttonHeight = std::max(style.buttonFont.size * 1.8, 30.0);
    double buttonWidth = std::max(TextMetrics::width("Done", style.buttonFont) * 2.2, 76.0);
    double barHeight = std::max(buttonHeight, style.titleFont.size * 1.5);
    // Room for the button is left on both sides although it stands only on the right, so the title
    // stays centred on the card.
    auto titleLabel = fittedLabel(
        Rect::make(inset + buttonWidth + 8, inset, inner - 2 * (buttonWidth + 8), barHeight),
        heading, style.titleFont, style.titleColour, TextAlignment::Center);
    boardView->addSubview(titleLabel);
    done =
        Button::make(Rect::make(card.width - inset - buttonWidth,
                                inset + (barHeight - buttonHeight) / 2, buttonWidth, buttonHeight));
    done->setTitle("Done");
    done->titleLabel().font = style.buttonFont;
    done->setTitleColor(style.buttonTitleColour);
    if (auto picture = style.buttonImage.empty() ? nullptr : Image::named(style.buttonImage))
        done->setBackgroundImage(picture);
    else
        done->setBackgroundColor(style.buttonColour);
    // The sheet holds the button and the button holds this handler, so a strong pointer would keep
    // the sheet alive for good. The locked pointer keeps it alive while `onFinish` runs, even if
    // that lets go of the sheet.
    std::weak_ptr<ViewController> weak = weak_from_this();
    done->addTarget(ControlEvent::TouchUpInside, [weak](Button&) {
        auto self = std::static_pointer_cast<GameCenterSheet>(weak.lock());
        if (self && self->onFinish)
            self->onFinish(*self);
    });
    boardView->addSubview(done);

    double top = inset + barHeight + 6;
    // With a card height of 304, an inset of 20 and a bar of 36, the list starts at 62, is 222
    // high and ends at 284, one inset above the lower edge.
    scroll = ScrollView::make(Rect::make(inset, top, inner, card.height - inset - top));
    boardView->addSubview(scroll);
    messageLabel =
        Label::make(Rect::make(inset, top + 12, inner, style.nameFont.size * 3), std::string(note),
                    style.nameFont, style.textColour, TextAlignment::Center);
    messageLabel->numberOfLines = 2;
    boardView->addSubview(messageLabel);
    setView(root);
    // Must come after `scroll` and `messageLabel` are made, as it fills both.
    layoutRows();
}

// An empty list shows neither rows nor a message, because the note is cleared too.
void GameCenterSheet::setRows(std::vector<Row> rows) {
    list = std::move(rows);
    note.clear();
    layoutRows();
}

void GameCenterSheet::setMessage(std::string message) {
    list.clear();
    note = std::move(message);
    layoutRows();
}

void GameCenterSheet::layoutRows() {
    if (!scroll)
        return;
    const Look& style = look();
    messageLabel->text = note;
    messageLabel->setHidden(note.empty());
    // Walks a copy, since removing a view changes the scroll view's own list.
    for (auto& old : std::vector<std::shared_ptr<View>>(scroll->subviews()))
        old->removeFromSuperview();
    double width = scroll->bounds().width();
    double nameHeight = style.nameFont.size * 1.35;
    double detailHeight = style.detailFont.size * 1.35;
    // Every row has this height, with or without a detail line, so row i starts at i times it.
    // Name and detail fonts of 16 and 12 give 21.6 + 16.2 + 8 = 45.8, of which 2 stay free as the
    // gap between rows.
    double rowHeight = nameHeight + detailHeight + 8;
    double pad = std::max(6.0, style.nameFont.size * 0.5);
    // The value column is as wide as the widest value, so that no name runs under it.
    double valueWidth = 0;
    for (const auto& row : list)
        valueWidth = std::max(valueWidth, TextMetrics::width(row.value, style.valueFont));
    // The cap keeps 60 percent of the width for names and padding; a longer value is shortened by
    // `fittedLabel`. With width 400, pad 8 and a widest value of 60, the column is 64 and the text
    // 312: names end at 320 and values start at 328.
    valueWidth = std::min(valueWidth + 4, width * 0.4);
    double textWidth = width - 3 * pad - valueWidth;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Row& row = list[i];
        auto line =
            View::make(Rect::make(0, rowHeight * static_cast<double>(i), width, rowHeight - 2));
        line->setBackgroundColor(style.rowColour);
        line->userInteractionEnabled = false;
        // A name without a detail is centred in its row; otherwise it moves up to leave room for
        // the second line.
        double nameTop = row.detail.empty() ? (rowHeight - 2 - nameHeight) / 2 : 4;
        line->addSubview(fittedLabel(Rect::make(pad, nameTop, textWidth, nameHeight), row.name,
                                     style.nameFont, style.textColour, TextAlignment::Left));
        if (!row.detail.empty())
            line->addSubview(fittedLabel(Rect::make(pad, 4 + nameHeight, textWidth, detailHeight),
                                         row.detail, style.detailFont, style.detailColour,
                                         TextAlignment::Left));
        line->addSubview(
            fittedLabel(Rect::make(width - pad - valueWidth, (rowHeight - 2 - nameHeight) / 2,
                                   valueWidth, nameHeight),
                        row.value, style.valueFont, style.valueColour, TextAlignment::Right));
        scroll->addSubview(line);
    }
    scroll->setContentSize({width, rowHeight * static_cast<double>(list.size())});
}

} // namespace platform
