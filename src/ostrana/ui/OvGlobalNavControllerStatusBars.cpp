// The phone container's bars after a rotation, and in a theme with a status-bar skin: the
// status bars of each look, the basic look's banners over the navigation strip and the
// background image under the container view.
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvGlobalNavController.h"
#include "ostrana/ui/OvModalViewController.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/ui/ImageView.h"

using platform::Rect;
using platform::Value;

namespace {

// The bars of the container's looks in a theme with a status-bar skin.
constexpr double kStatusBarsGlobalPortraitHeight = 115;
constexpr double kStatusBarsBasicPortraitHeight = 160;

// The navigation-bar page's element when it has arrived, else an empty one.
std::shared_ptr<Value> statusBarsElement(const std::shared_ptr<OvUIDescription>& navBarPage) {
    if (navBarPage && navBarPage->dataAvailable())
        return std::make_shared<Value>(navBarPage->flatUIElement());
    return std::make_shared<Value>(Value::dictionary());
}

// Bars over a background image let it show through; otherwise they take the table colour.
platform::Color statusBarsBackground(bool backgroundImage) {
    if (backgroundImage)
        return platform::Color::clear();
    return OvTheming::sharedInstance().getMasterConfigTableBackgroundColour().value_or(
        platform::Color::white());
}

} // namespace

platform::View& OvGlobalNavController::barsAndPagesParent() {
    return _containerView ? *_containerView : *view();
}

std::pair<OvSkinnedView*, OvSkinnedView*> OvGlobalNavController::backButtonBars() const {
    if (_statusBarTheme)
        return {_portraitStatusBarView.get(), _landscapeStatusBarView.get()};
    return {_portraitNavBarView.get(), _landscapeNavBarView.get()};
}

void OvGlobalNavController::showStatusBarLook(bool global) {
    if (global) {
        useStatusBarWithPortraitSkin(
            "globalstatusbar_portrait",
            Rect::make(0, kPageSide, kPageSide, kStatusBarsGlobalPortraitHeight),
            "globalstatusbar_landscape");
        removeBasicNavBanners();
        return;
    }
    useStatusBarWithPortraitSkin(
        "basicstatusbar_portrait",
        Rect::make(0, kPageSide, kPageSide, kStatusBarsBasicPortraitHeight),
        "basicstatusbar_landscape");
    useLandscapeBasicNavBannerWithPortraitSkin("basicnav_portrait", "basicnav_landscape");
}

void OvGlobalNavController::useStatusBarWithPortraitSkin(const std::string& portrait,
                                                         const Rect& portraitRect,
                                                         const std::string& landscapeSkin) {
    auto element = statusBarsElement(_currentUIDescription);
    for (auto* bar : {_portraitStatusBarView.get(), _landscapeStatusBarView.get()})
        if (bar)
            bar->removeFromSuperview();
    auto& theme = OvTheming::sharedInstance();
    _statusBarPortraitSkin = theme.getSkinDescription(portrait);
    _statusBarLandscapeSkin = theme.getSkinDescription(landscapeSkin);
    _landscapeStatusBarView = OvSkinnedView::initWithUIElement(
        element, _statusBarLandscapeSkin, Rect::make(0, 0, kStatusBarWidth, kPageSide), nullptr,
        true);
    _portraitStatusBarView = OvSkinnedView::initWithUIElement(element, _statusBarPortraitSkin,
                                                              portraitRect, nullptr, true);
    bool wide = landscape();
    for (auto* bar : {_portraitStatusBarView.get(), _landscapeStatusBarView.get()}) {
        bar->setDelegate(this);
        bar->setBackgroundColor(statusBarsBackground(_backgroundImage));
    }
    barsAndPagesParent().addSubview(_portraitStatusBarView);
    barsAndPagesParent().addSubview(_landscapeStatusBarView);
    _landscapeStatusBarView->setHidden(!wide);
    _portraitStatusBarView->setHidden(wide);
}

void OvGlobalNavController::useLandscapeBasicNavBannerWithPortraitSkin(
    const std::string& portrait, const std::string& landscapeSkin) {
    auto element = statusBarsElement(_currentUIDescription);
    removeBasicNavBanners();
    auto& theme = OvTheming::sharedInstance();
    _navBannerBasicPortraitSkin = theme.getSkinDescription(portrait);
    _navBannerBasicLandscapeSkin = theme.getSkinDescription(landscapeSkin);
    _landscapeBasicNavBannerView = OvSkinnedView::initWithUIElement(
        element, _navBannerBasicLandscapeSkin, Rect::make(435, 0, 45, kPageSide), nullptr, true);
    _portraitBasicNavBannerView = OvSkinnedView::initWithUIElement(
        element, _navBannerBasicPortraitSkin, Rect::make(0, 435, kPageSide, 45), nullptr, true);
    // Over the container view; each lies outside the other orientation's view, so neither
    // is hidden by orientation.
    for (auto* banner : {_landscapeBasicNavBannerView.get(), _portraitBasicNavBannerView.get()})
        banner->setBackgroundColor(statusBarsBackground(_backgroundImage));
    view()->addSubview(_landscapeBasicNavBannerView);
    view()->addSubview(_portraitBasicNavBannerView);
}

void OvGlobalNavController::removeBasicNavBanners() {
    for (auto* banner : {_portraitBasicNavBannerView.get(), _landscapeBasicNavBannerView.get()})
        if (banner)
            banner->removeFromSuperview();
    _portraitBasicNavBannerView.reset();
    _landscapeBasicNavBannerView.reset();
}

void OvGlobalNavController::setBackgroundImageForView(platform::View& target) {
    if (_imageView)
        _imageView->removeFromSuperview();
    _imageView = platform::ImageView::make(target.bounds());
    target.addSubview(_imageView);
}

void OvGlobalNavController::showBackgroundImage() {
    if (_imageView)
        _imageView->setImage(
            OvTheming::sharedInstance().getBackgroundImageForTheme(_uiHasBeenActivated));
}

void OvGlobalNavController::layOutBarsForOrientation() {
    bool wide = landscape();
    for (auto* fill : {_containerView.get(), static_cast<platform::View*>(_imageView.get())})
        if (fill)
            fill->setFrame(view()->bounds());
    // The navigation bars are the bars without a status-bar skin; with one they are the
    // signed-in look's tab strip.
    bool navShown = !_statusBarTheme || _uiHasBeenActivated;
    if (_landscapeNavBarView && _portraitNavBarView) {
        _landscapeNavBarView->setHidden(!(wide && navShown));
        _portraitNavBarView->setHidden(wide || !navShown);
        visibleNavBar()->setNeedsDisplay();
    }
    if (_landscapeStatusBarView && _portraitStatusBarView) {
        _landscapeStatusBarView->setHidden(!wide);
        _portraitStatusBarView->setHidden(wide);
        (wide ? _landscapeStatusBarView : _portraitStatusBarView)->setNeedsDisplay();
    }
}

void OvGlobalNavController::willRotateToInterfaceOrientation(
    platform::InterfaceOrientation orientation, double duration) {
    if (_modalViewController)
        _modalViewController->willRotateToInterfaceOrientation(orientation, duration);
}

void OvGlobalNavController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation) {
    if (!isViewLoaded())
        return;
    std::optional<platform::Point> offset;
    if (_primaryViewController)
        offset = _primaryViewController->tableView().contentOffset();
    // The window of this desktop does not turn under the interface, so the view keeps its
    // identity transform and only takes the orientation's size.
    bool wide = landscape();
    view()->setFrame(Rect::make(0, 0, wide ? 480 : 320, wide ? 320 : 480));
    layOutBarsForOrientation();
    if (_primaryViewController) {
        _primaryViewController->view()->setFrame(pageAreaFrame());
        if (offset)
            _primaryViewController->tableView().setContentOffset(*offset);
    }
    showBackgroundImage();
}
