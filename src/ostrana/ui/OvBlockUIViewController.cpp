/*
 * Builds a translucent black layer the size of the main screen with a running spinner in its
 * middle, and takes both away on destruction. The theme decides which of two spinner classes is
 * used.
 */
#include "ostrana/ui/OvBlockUIViewController.h"

#include "ostrana/ui/OvCorvelActivityIndicatorView.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Screen.h"

OvBlockUIViewController::~OvBlockUIViewController() {
    if (_activityIndicator)
        _activityIndicator->removeFromSuperview();
    if (isViewLoaded())
        view()->removeFromSuperview();
}

void OvBlockUIViewController::loadView() {
    auto layer = platform::View::make(platform::Screen::main().bounds());
    layer->setBackgroundColor({0, 0, 0, 0.7});
    setView(layer);
    // Placed at (0, 0) because `OvCorvelActivityIndicatorView` centres its image at the frame's
    // centre in its own coordinates: (20, 20) is its middle only with that corner.
    platform::Rect frame = platform::Rect::make(0, 0, 40, 40);
    if (OvTheming::sharedInstance().backgroundImageInTheme()) {
        auto spinner = OvCorvelActivityIndicatorView::make(frame);
        spinner->startAnimating();
        _activityIndicator = spinner;
    } else {
        auto spinner = platform::ActivityIndicatorView::make(
            platform::ActivityIndicatorStyle::WhiteLarge, frame);
        spinner->startAnimating();
        _activityIndicator = spinner;
    }
    _activityIndicator->setCenter(layer->bounds().center());
    layer->addSubview(_activityIndicator);
}
