#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

class OvSkinnedView;

/// Who hears a skinned view: the page controller, the modal dialog, the pull tab and the
/// page containers. Not owned by the view.
class OvSkinnedViewDelegate {
public:
    virtual ~OvSkinnedViewDelegate() = default;

    /// A button or tab item without a link of its own was pressed: its id, its type
    /// ("button" or "tab") and its "href" (none when the skin gives none).
    virtual void skinnedViewButtonPressedWithId(OvSkinnedView& view, const std::string& itemId,
                                                const std::string& itemType,
                                                const std::optional<std::string>& themeUrl) = 0;
    /// The view's remote image has been drawn (page controllers listen).
    virtual void dataForRowReady(OvSkinnedView&) {}

    /// A delegate that answers replaces the image paths of tabs and buttons: `true` here,
    /// and the path (none for no image) from the matching operation.
    virtual bool answersDepressedImageForTabOrButton() const { return false; }
    virtual std::optional<std::string> depressedImageForTabOrButton(const platform::Value&,
                                                                    const std::string&) {
        return std::nullopt;
    }
    virtual bool answersNormalImageForTabOrButton() const { return false; }
    virtual std::optional<std::string> normalImageForTabOrButton(const platform::Value&,
                                                                 const std::string&) {
        return std::nullopt;
    }
};
