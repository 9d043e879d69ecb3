#pragma once

#include "platform/ui/View.h"

/// The pull tab's container: a transparent view as large as the screen over the game's
/// window. It catches only touches that land on one of its shown subviews (the tab view of
/// the orientation and what it holds); every other touch goes through to the game.
class OvPullTabView : public platform::View {
public:
    explicit OvPullTabView(const platform::Rect& frame) : View(frame) {}

    bool pointInside(platform::Point point) const override;
    const char* className() const override { return "OvPullTabView"; }
};
