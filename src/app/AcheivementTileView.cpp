/*
 * Builds one achievement row by stacking views on the tile: the panel picture at the back, then
 * the title, the text and the progress in front of it. Positions and font sizes are fixed numbers
 * picked per device. Each call of addAchievementView adds a full set of views and removes none, so
 * a tile takes one call.
 */
#include "app/AcheivementTileView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shared/SharedRecords.h"

#include <cstdio>

using platform::Color;
using platform::Font;
using platform::Rect;

std::shared_ptr<AcheivementTileView> AcheivementTileView::initWithFrame(const Rect& frame) {
    return std::make_shared<AcheivementTileView>(frame);
}

AcheivementTileView::AcheivementTileView(const Rect& frame) : platform::View(frame) {
}

void AcheivementTileView::addAchievementView(const std::string& imageName,
                                             const AchievementData& data) {
    bool tablet = appStatus().deviceIsPad;
    addSubview(platform::ImageView::make(Rect::make(0, 0, bounds().width(), bounds().height()),
                                         platform::Image::named(imageName)));
    double titleSize = tablet ? 22 : 14;
    Rect titleFrame = tablet ? Rect::make(65, 10, 200, 40) : Rect::make(55, 2, 180, 30);
    auto title =
        platform::Label::make(titleFrame, data.title, Font::named("Cheri", titleSize),
                              Color::fromRGB255(250, 253, 1), platform::TextAlignment::Left);
    // The outline is a child of the coloured title with its frame at 0, 0, so the two stay on top
    // of each other wherever titleFrame puts the parent.
    title->addSubview(
        platform::Label::make(Rect::make(0, 0, titleFrame.width(), titleFrame.height()), data.title,
                              Font::named("Cheri Liney", titleSize), Color::fromRGB255(45, 64, 3),
                              platform::TextAlignment::Left));
    addSubview(title);
    Font text = Font::named("The Great Escape", tablet ? 16 : 13);
    Color textColor = Color::fromRGB255(18, 44, 3);
    addSubview(
        platform::Label::make(tablet ? Rect::make(65, 45, 380, 30) : Rect::make(60, 20, 380, 30),
                              data.isCompleted() ? data.postDescription : data.description, text,
                              textColor, platform::TextAlignment::Left));
    addSubview(platform::Label::make(
        tablet ? Rect::make(330, 45, 140, 30) : Rect::make(260, 20, 140, 30),
        setCurrentStatus(data), text, textColor, platform::TextAlignment::Right));
}

std::string AcheivementTileView::setCurrentStatus(const AchievementData& data) {
    // Tested first, because -1 is a mark and not a count: it would otherwise print as "-1 done".
    if (data.completeStatus == -1)
        return "Done";
    char text[32];
    // With a status of 42, record 37 reads "42 mins" and record 12 reads "42 done".
    bool minutes = data.ID >= 35 && data.ID <= 39;
    std::snprintf(text, sizeof text, minutes ? "%d mins" : "%d done", data.completeStatus);
    return text;
}
