#pragma once

#include "platform/ui/View.h"
#include "shared/AchievementData.h"

#include <memory>
#include <string>

/// One row of the achievement lists of the gameplay and home screens: a panel image
/// ("Yellow panel for aich.png" for a completed achievement, "Green panel for aich.png"
/// for an open one) filling the tile, with the title (and its outline), the text (the
/// after-completion text once completed) and the progress. Laid out for the tablet when
/// `deviceIsPad`, else for the phones.
class AcheivementTileView : public platform::View {
public:
    static std::shared_ptr<AcheivementTileView> initWithFrame(const platform::Rect& frame);
    explicit AcheivementTileView(const platform::Rect& frame = {});

    void addAchievementView(const std::string& imageName, const AchievementData& data);
    /// "Done" when completed; "<minutes> mins" for the play-time achievements 35 to 39;
    /// "<progress> done" otherwise.
    static std::string setCurrentStatus(const AchievementData& data);

    const char* className() const override { return "AcheivementTileView"; }
    static const char* staticClassName() { return "AcheivementTileView"; }
};
