/*
 * Builds a loading view around one spinner, whose kind depends on the theme, and takes it apart
 * again. The constructor makes, adds and centres the spinner but does not start it.
 * `initWithFrame` does that, so callers should create the view through it. `cleanup` may be called
 * early, and the destructor calls it again.
 */
#include "ostrana/ui/OvTabLoadingView.h"

#include "ostrana/ui/OvCorvelActivityIndicatorView.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/ui/ActivityIndicatorView.h"

using platform::Rect;

std::shared_ptr<OvTabLoadingView> OvTabLoadingView::initWithFrame(const Rect& frame) {
    auto view = std::make_shared<OvTabLoadingView>(frame);
    // Animations need the finished object: the spinner starts once it is made.
    if (auto* theme = dynamic_cast<OvCorvelActivityIndicatorView*>(view->_spinner.get()))
        theme->startAnimating();
    else if (auto* indicator = dynamic_cast<platform::ActivityIndicatorView*>(view->_spinner.get()))
        indicator->startAnimating();
    return view;
}

OvTabLoadingView::OvTabLoadingView(const Rect& frame) : View(frame) {
    auto& theme = OvTheming::sharedInstance();
    Rect spinnerFrame = Rect::make(0, 0, 320, 320);
    if (theme.backgroundImageInTheme()) {
        setBackgroundColor(platform::Color::clear());
        _spinner = OvCorvelActivityIndicatorView::make(spinnerFrame);
    } else {
        setBackgroundColor(
            theme.getMasterConfigTableBackgroundColour().value_or(platform::Color::clear()));
        auto indicator = platform::ActivityIndicatorView::make(
            platform::ActivityIndicatorStyle::WhiteLarge, spinnerFrame);
        indicator->sizeToFit();
        _spinner = indicator;
    }
    setAlpha(1.0);
    addSubview(_spinner);
    // Set after `sizeToFit`, so that the change of size cannot shift the centre.
    _spinner->setCenter({kSpinnerCentre, kSpinnerCentre});
}

OvTabLoadingView::~OvTabLoadingView() {
    cleanup();
}

void OvTabLoadingView::cleanup() {
    // The pointer is reset below, so a second call ends here.
    if (!_spinner)
        return;
    if (auto* theme = dynamic_cast<OvCorvelActivityIndicatorView*>(_spinner.get()))
        theme->stopAnimating();
    _spinner->removeFromSuperview();
    _spinner.reset();
}
