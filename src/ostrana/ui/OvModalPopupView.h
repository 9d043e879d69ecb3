#pragma once

#include "ostrana/ui/OvSkinnedView.h"

#include <functional>

/// The notification popup's view: a skinned view that takes every touch on it and passes
/// none on; a touch asks its controller to close it.
class OvModalPopupView : public OvSkinnedView {
public:
    using OvSkinnedView::OvSkinnedView;

    std::function<void()> popupViewClose;

    void touchesBegan(const platform::TouchSet&) override {
        if (popupViewClose)
            popupViewClose();
    }
    void touchesEnded(const platform::TouchSet&) override {}

    const char* className() const override { return "OvModalPopupView"; }
};
