#pragma once

#include "platform/ui/View.h"

#include <memory>

/// The full-page loading view of a page table: on a theme with background images a clear
/// view with the theme's spinner, otherwise the master skin's table background colour with
/// the platform's large white spinner; the spinner turns centred at (160, 160).
class OvTabLoadingView : public platform::View {
public:
    static constexpr double kSpinnerCentre = 160;

    static std::shared_ptr<OvTabLoadingView> initWithFrame(const platform::Rect& frame);
    explicit OvTabLoadingView(const platform::Rect& frame);
    ~OvTabLoadingView() override;

    /// Stops a theme spinner and removes the spinner.
    void cleanup();
    platform::View* spinner() const { return _spinner.get(); }

    const char* className() const override { return "OvTabLoadingView"; }

private:
    std::shared_ptr<platform::View> _spinner;
};
