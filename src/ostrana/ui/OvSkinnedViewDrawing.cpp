// Drawing a skinned view: each item of its skin by type, the badges of its tabs, the
// stretchy label and the spinner it makes once.
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvCorvelActivityIndicatorView.h"
#include "ostrana/ui/OvDrawingContext.h"
#include "ostrana/ui/OvRemoteImageSource.h"
#include "ostrana/ui/OvSkinValue.h"
#include "ostrana/ui/OvSkinnedItemRenderer.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvTheming.h"
#include "ostrana/ui/OvWrappingLabel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/IconBadge.h"

#include <cstdlib>
#include <functional>

using platform::NotificationCenter;
using platform::Rect;
using platform::Value;

namespace {

constexpr const char* kWebViewScheme = "ostrana-uiwebview://";
constexpr const char* kContactImageScheme = "ostrana-contactimage://";

// A badge string counts as the whole number it starts with ("3" is 3, "x" is 0).
int leadingInteger(const std::string& text) {
    // `strtol` skips leading spaces and stops at the first character that is not a digit, so "12
    // new" gives 12. Base 10 is fixed, so "010" is 10 and not an octal 8.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Matches `part` anywhere in the text, not just at its start. With overlapping matches, the order
// of the tests in `drawImageItem` therefore decides which branch a value takes.
bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// Can be run on every draw: once a label exists no further item is set up, so the view grows once
// and just one stretchy item gets a label. An item whose rectangle is not drawable leaves the
// label unset, and the next stretchy item is tried.
void OvSkinnedView::updateFrameForContent() {
    const Value::Array* items = laidOutItems();
    if (!items)
        return;
    for (const Value& item : *items)
        if (OvSkinValue::string(item, "type") == "stretchytext" && !_stretchyLabel)
            setupStretchyTextWithItem(item);
}

void OvSkinnedView::setupStretchyTextWithItem(const Value& item) {
    auto id = OvSkinValue::string(item, "id");
    std::string text = id ? OvSkinValue::string(*_uiElement, *id).value_or("") : "";
    Rect rect = OvTheming::dimensionsFromItem(&item);
    if (!OvDrawingContext::isDrawable(rect))
        return;
    _stretchyLabel = OvSkinnedItemRenderer::createLabelForStretchyItem(item, text, rect);
    // The row grows by what the text needs beyond the item's own height.
    Rect background = OvTheming::dimensionsFromItem(skinItemForId("background"));
    // With a background 100 high, an item 20 high and a label 50 high, the view becomes 100 - 20 +
    // 50 = 130 high. Origin and width come from the background item too, not from the view's
    // present frame. Without a drawable background the frame stays as it is and the label is still
    // added.
    if (OvDrawingContext::isDrawable(background))
        setFrame(Rect::make(background.origin.x, background.origin.y, background.size.width,
                            background.size.height - rect.size.height +
                                _stretchyLabel->frame().size.height));
    // The label goes on the view itself, not on the canvas, so it survives the emptying of the
    // canvas at each draw.
    addSubview(_stretchyLabel);
}

// Called while `_spinner` is still null. A rectangle that is not drawable leaves it null, so the
// next draw tries again.
void OvSkinnedView::setupSpinnerWithItem(const Value& item) {
    Rect rect = OvTheming::dimensionsFromItem(&item);
    if (!OvDrawingContext::isDrawable(rect))
        return;
    if (OvTheming::sharedInstance().statusBarSkinInTheme()) {
        // The theme spinner puts its image on the item's centre; the view itself then sits
        // at half the item's size from this view's corner.
        auto spinner = OvCorvelActivityIndicatorView::make(rect);
        // An item 40 by 40 gets the centre (20, 20), wherever the item's own origin lies.
        spinner->setCenter({rect.size.width / 2, rect.size.height / 2});
        addSubview(spinner);
        spinner->startAnimating();
        _spinner = spinner;
    } else {
        auto spinner = platform::ActivityIndicatorView::make(
            platform::ActivityIndicatorStyle::WhiteLarge, rect);
        spinner->sizeToFit();
        addSubview(spinner);
        spinner->startAnimating();
        _spinner = spinner;
    }
}

void OvSkinnedView::observeRemoteImage(const std::string& url, const void* sender) {
    // Every remote image of the view is followed, not just the last one asked for, so a
    // row with two pictures redraws for both.
    if (!_observedImageUrls.insert(url).second)
        return;
    // The URL itself is the notification's name. The callback holds a bare `this`, so the
    // registration must not outlive the view.
    NotificationCenter::defaultCenter().addObserver(
        this, url, [this](const platform::Notification&) { setNeedsDisplay(); }, sender);
}

void OvSkinnedView::drawRemoteImage(OvDrawingContext& context, const Value& item, std::size_t index,
                                    const std::string& url) {
    auto& theme = OvTheming::sharedInstance();
    auto placeholder = [&] {
        auto source = OvSkinValue::string(item, "themesrc");
        // A "themesrc" of fewer than two characters counts as none, and then nothing is drawn in
        // the image's place.
        if (source && source->size() >= 2)
            OvSkinnedItemRenderer::renderImageItem(context, item, theme.getImageFromPath(*source),
                                                   bounds());
    };
    OvRemoteImageSource* images = OvRemoteImageSource::installed();
    if (!images) {
        // Nothing fetches remote images yet: the placeholder stands in.
        if (url != "blank")
            placeholder();
        return;
    }
    // Observing comes before the fetch is queued, so a notice posted as soon as the image arrives
    // is not missed.
    if (url != "blank")
        observeRemoteImage(url, images->notificationObject());
    if (auto image = images->heldImageForURL(url)) {
        // Filling needs both conditions: the element's type is "lite_banner" and it carries a
        // "height". An element without a type compares unequal and is not filled.
        bool fill = elementType() == "lite_banner" && _uiElement->contains("height");
        OvSkinnedItemRenderer::renderImageItem(context, item, image, bounds(), fill);
        // This runs on each draw that finds the image held, not just the first, and so does the
        // delegate call below. Whoever receives them must expect repeats for the same element.
        if (_uiElement->contains("impression"))
            OvDataStore::sharedInstance().logImpressionData((*_uiElement)["impression"],
                                                            elementType().value_or(""), false);
        if (_delegate)
            _delegate->dataForRowReady(*this);
        return;
    }
    // The value "blank" is drawn if an image is held under that name, but it is never observed or
    // fetched and gets no placeholder.
    if (url == "blank")
        return;
    images->queueImageFetch(url, _shouldCache, kRemoteImagePriority, static_cast<int>(index));
    placeholder();
}

// Picks the image's source in a fixed order: the element's value, replaced by an activation if
// there is one, is tested for being empty, then for the theme scheme, then for the two schemes
// that show a placeholder. Whatever is left is handled as a remote URL.
void OvSkinnedView::drawImageItem(OvDrawingContext& context, const Value& item, std::size_t index,
                                  const std::string& itemId) {
    auto& theme = OvTheming::sharedInstance();
    std::string value = OvSkinValue::string(*_uiElement, itemId).value_or("");
    // An activation of fewer than two characters is ignored and the element's own value stays.
    if (auto active = _uiActivations.find(itemId);
        active != _uiActivations.end() && active->second.size() >= 2)
        value = active->second;
    auto placeholderFromThemeSource = [&] {
        auto source = OvSkinValue::string(item, "themesrc");
        if (source && source->size() >= 2)
            OvSkinnedItemRenderer::renderImageItem(context, item, theme.getImageFromPath(*source),
                                                   bounds());
    };
    // Without a value the skin's own "themesrc" is used. The image may be null here and is still
    // handed to the renderer. The last argument is true just for the item called "background".
    if (value.empty()) {
        auto source = OvSkinValue::string(item, "themesrc");
        auto image = source ? theme.getImageFromPath(*source) : nullptr;
        OvSkinnedItemRenderer::renderImageItem(context, item, image, bounds(),
                                               itemId == "background");
    } else if (contains(value, OvTheming::kThemeScheme)) {
        OvSkinnedItemRenderer::renderImageItem(context, item, theme.getImageFromPath(value),
                                               bounds());
    } else if (contains(value, kWebViewScheme)) {
        // This desktop has no embedded web player, and no page is ever built from the
        // value: the item shows its placeholder.
        placeholderFromThemeSource();
    } else if (contains(value, kContactImageScheme)) {
        // This desktop has no address book, so no person has a photo: the placeholder.
        placeholderFromThemeSource();
    } else {
        drawRemoteImage(context, item, index, value);
    }
}

void OvSkinnedView::drawButtonItem(OvDrawingContext& context, const Value& item,
                                   const std::string& itemId) {
    auto& theme = OvTheming::sharedInstance();
    auto normal = OvSkinValue::string(item, "image");
    auto depressed = OvSkinValue::string(item, "depressedimage");
    // The delegate's answer replaces the skin's path even when it is none, so a delegate can take
    // an image away as well as change it.
    if (_delegate && _delegate->answersDepressedImageForTabOrButton())
        depressed = _delegate->depressedImageForTabOrButton(item, itemId);
    if (_delegate && _delegate->answersNormalImageForTabOrButton())
        normal = _delegate->normalImageForTabOrButton(item, itemId);
    std::shared_ptr<const platform::Image> image;
    if (_currentDepressedButton == itemId && depressed)
        image = theme.getImageFromPath(*depressed);
    // Also reached for a pressed button whose depressed path is missing or yields no image, so it
    // falls back to its normal look.
    if (!image && normal)
        image = theme.getImageFromPath(*normal);
    OvSkinnedItemRenderer::renderImageItem(context, item, image, bounds());
}

// Redraws everything: sizes the view, brings the form state up to date, empties the canvas, then
// draws the items in skin order. The rectangle passed in is ignored.
void OvSkinnedView::drawRect(const Rect&) {
    // Must come before the canvas takes its frame from `bounds()`, because it can make the view
    // taller.
    updateFrameForContent();
    syncFormModelToUI();
    // Removing a piece changes the canvas's own list, so the loop walks a copy.
    auto pieces = _canvas->subviews();
    for (const auto& piece : pieces)
        piece->removeFromSuperview();
    _canvas->setFrame(bounds());
    sendSubviewToBack(_canvas.get());

    // -1 means badges are off and the application icon is left alone. With badges on the count
    // starts at 0, and a final 0 is still sent to the icon.
    int badgeTotal = _badgesEnabled ? 0 : -1;
    if (_skinDescription && !editing) {
        auto replacements = replacementDictForUiElement();
        auto& theme = OvTheming::sharedInstance();
        OvDrawingContext context(_canvas);
        Rect rect = bounds();
        const Value::Array* items = laidOutItems();
        // A row's fitted items stay alive even if an item resizes the view while drawing.
        Skin keptItems = _laidOutSkin;
        for (std::size_t index = 0; items && index < items->size(); ++index) {
            const Value& item = (*items)[index];
            std::string id = OvSkinValue::string(item, "id").value_or("");
            // A disabled or deactivated item is skipped whole, so a hidden tab adds nothing to the
            // badge total either.
            if ((_disabledItem && id == *_disabledItem) || _uiDeactivations.count(id))
                continue;
            std::string type = OvSkinValue::string(item, "type").value_or("");
            // A replacement worked out from the element wins over the element's own value. With
            // neither, the text is empty.
            auto text = [&] {
                if (auto replaced = replacements.find(id); replaced != replacements.end())
                    return replaced->second;
                return OvSkinValue::string(*_uiElement, id).value_or("");
            };
            if (type == "image") {
                drawImageItem(context, item, index, id);
            } else if (type == "onlinestatus") {
                auto path = OvSkinValue::string(item, reachabilityStatus() != 0 ? "onlineimage"
                                                                                : "offlineimage");
                if (path)
                    OvSkinnedItemRenderer::renderImageItem(context, item,
                                                           theme.getImageFromPath(*path), rect);
            } else if (type == "onelinetext") {
                OvSkinnedItemRenderer::renderOneLineTextItem(context, item, text(), rect);
            } else if (type == "multilinetext") {
                OvSkinnedItemRenderer::renderMultiLineTextItem(context, item, text(), rect);
            } else if (type == "stretchytext") {
                // `updateFrameForContent` has already tried at the start of this draw, so a label
                // normally exists by now.
                if (!_stretchyLabel)
                    setupStretchyTextWithItem(item);
            } else if (type == "spinner") {
                if (!_spinner)
                    setupSpinnerWithItem(item);
            } else if (type == "button" || type == "tab") {
                drawButtonItem(context, item, id);
            } else if (type == "switch") {
                // Only the "on" state has an image here. A switch that is off draws nothing, and
                // earlier items show through at its place.
                auto on = OvSkinValue::string(item, "depressedimage");
                if (on && _currentDepressedButton && *_currentDepressedButton == id)
                    OvSkinnedItemRenderer::renderImageItem(context, item,
                                                           theme.getImageFromPath(*on), rect);
            }

            if (!_badgesEnabled || type != "tab")
                continue;
            const Value& count = (*_uiElement)[id];
            std::string badge;
            // Text is drawn as it stands but counted by its leading number: tabs with "3", 2 and
            // "x" show those three badges and add up to 5.
            if (count.isString()) {
                badge = count.stringValue();
                badgeTotal += leadingInteger(badge);
            } else if (auto number = OvSkinValue::number(count)) {
                // Fractions are cut off in both the total and the badge, so 2.7 counts and shows
                // as 2.
                badgeTotal += static_cast<int>(*number);
                badge = std::to_string(static_cast<int>(*number));
            } else {
                continue;
            }
            OvSkinnedItemRenderer::renderBadgeForButton(context, item, badge);
        }
    }
    if (badgeTotal == -1)
        return;
    auto suppress =
        OvPrivateSession::sharedInstance().valueForWorkaroundSetting(kSuppressIconBadgeSetting);
    if (suppress && *suppress == "YES")
        return;
    platform::IconBadge::setNumber(badgeTotal);
}
