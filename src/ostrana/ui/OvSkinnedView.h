#pragma once

#include "ostrana/ui/OvSkinnedViewDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class OvDrawingContext;
class OvTextField;
class OvWrappingLabel;

/// A row or a cell's position in its page table.
struct OvTableIndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const OvTableIndexPath&) const = default;
};

/// Draws one element of a page (or of a built-in description) through one skin: each item
/// of the skin's "items" takes the element's value under the item's "id" and draws it as
/// the item's "type" says, in the item's rectangle, later items over earlier ones. It keeps
/// form values in the page's shared form model, makes its own text field, spinner and
/// stretchy label when the skin asks for them, turns taps on buttons, tabs and switches
/// into delegate calls or "tablelink" notifications, and draws badges on tabs.
///
/// Drawing is lazy: `setNeedsDisplay` marks the view and draws it on the main run loop's
/// next turn in any mode, a drag's tracking included (`displayIfNeeded` draws at once). The drawn
/// pieces live in one canvas view behind the live subviews.
///
/// The element and the form model are shared with the page that owns them: removing a
/// "disc"-deactivated link changes the page's element. Main thread only.
class OvSkinnedView : public platform::View {
public:
    static constexpr const char* kTableLinkNotification = "tablelink";
    static constexpr const char* kKeyboardWillAppearNotification = "Ov_KeyboardWillAppear";
    static constexpr const char* kKeyboardWillDisappearNotification = "Ov_KeyboardWillDisappear";
    /// The session's setting that leaves the application icon's badge alone.
    static constexpr int kSuppressIconBadgeSetting = 7;
    static constexpr double kSwitchTouchMargin = 12;
    static constexpr int kRemoteImagePriority = 400;

    using Element = std::shared_ptr<platform::Value>;
    using FormModel = std::shared_ptr<platform::Value>;
    using Skin = std::shared_ptr<const platform::Value>;

    static std::shared_ptr<OvSkinnedView> initWithUIElement(Element element, Skin skin,
                                                            const platform::Rect& frame,
                                                            FormModel formModel, bool shouldCache);
    OvSkinnedView(Element element, Skin skin, const platform::Rect& frame, FormModel formModel,
                  bool shouldCache);
    ~OvSkinnedView() override;

    /// The skinned view behind a notification's object, when it is a live one; else null.
    static OvSkinnedView* fromObject(const void* object);

    /// A reused cell's new element: the form syncs run again (not the activations).
    void updateWithUIElement(Element element, FormModel formModel, bool shouldCache);

    void setDelegate(OvSkinnedViewDelegate* delegate) { _delegate = delegate; }
    OvSkinnedViewDelegate* delegate() const { return _delegate; }
    const std::optional<std::string>& depressedButton() const { return _currentDepressedButton; }
    void setDepressedButton(std::optional<std::string> id);
    void setDisabledItem(std::optional<std::string> id) { _disabledItem = std::move(id); }
    const std::optional<std::string>& disabledItem() const { return _disabledItem; }
    void set_badgesEnabled(bool enabled) { _badgesEnabled = enabled; }
    void set_shouldHighlightOnTouch(bool highlight) { _shouldHighlightOnTouch = highlight; }
    bool shouldHighlightOnTouch() const { return _shouldHighlightOnTouch; }
    void set_tableIndexPath(std::optional<OvTableIndexPath> path) { _tableIndexPath = path; }
    /// Set for a page-table row: the skin's items follow the view's width (see
    /// OvSkinnedRowLayout) wherever they are drawn, touched or looked up.
    void set_itemsFollowWidth(bool follow) { _itemsFollowWidth = follow; }
    bool itemsFollowWidth() const { return _itemsFollowWidth; }
    const std::optional<OvTableIndexPath>& tableIndexPath() const { return _tableIndexPath; }
    /// Set: the items are not drawn.
    bool editing = false;

    const Element& uiElement() const { return _uiElement; }
    const Skin& skinDescription() const { return _skinDescription; }
    const FormModel& formModel() const { return _formModel; }

    void setNeedsDisplay();
    void displayIfNeeded();
    bool needsDisplay() const { return _needsDisplay; }
    /// Draws the skin now (what the presenter would ask for).
    void drawRect(const platform::Rect& rect);
    /// The canvas that holds what was drawn last.
    platform::View& canvas() { return *_canvas; }

    /// The size of the skin's "background" item; zero without one.
    platform::Size sizeThatFits() const;
    /// Makes the labels of "stretchytext" items and grows the view to hold them.
    void updateFrameForContent();
    /// The item's rectangle with its width reduced by `shift`.
    platform::Rect popoverRectForSkinItem(const std::string& itemId, int direction, double shift);
    void setHighlighted(bool highlighted);
    bool highlighted() const { return _highlighted; }
    /// The element's form value; none without a form id.
    platform::Value modelData() const;
    void setModelData(platform::Value value);
    /// The first item of the skin with that id (items without an id are skipped).
    const platform::Value* skinItemForId(const std::string& itemId) const;
    const Skin& skin() const { return _skinDescription; }

    /// The view itself when it is exactly a platform button, else the first one found
    /// depth-first among its subviews.
    static platform::View* findButtonInView(platform::View* view);
    /// Whether `string` contains `prefix` anywhere; a missing string counts as containing it.
    static bool pathUrl(const std::optional<std::string>& string, const std::string& prefix);
    /// The platform's text form of a rectangle: "{{x, y}, {w, h}}".
    static std::string rectString(const platform::Rect& rect);
    /// The rectangle of a string in that form; none when it is not one.
    static std::optional<platform::Rect> rectFromString(const std::string& text);

    // Made when the skin asks for them.
    OvTextField* textField() const { return _textField.get(); }
    OvWrappingLabel* stretchyLabel() const { return _stretchyLabel.get(); }
    platform::View* spinner() const { return _spinner.get(); }
    /// The id → image value replacements and the hidden ids worked out from the element's
    /// "activate" and "deactivate" lists.
    const std::map<std::string, std::string>& uiActivations() const { return _uiActivations; }
    const std::set<std::string>& uiDeactivations() const { return _uiDeactivations; }

    /// The service's reachability for "onlinestatus" items (0 none, 1 cell, 2 Wi-Fi). The
    /// session supplies it; without a source the status reads 0 and the offline image shows.
    static void setReachabilityStatusSource(std::function<int()> source);
    static int reachabilityStatus();

    void touchesBegan(const platform::TouchSet& touches) override;
    void touchesEnded(const platform::TouchSet& touches) override;

    const char* className() const override { return "OvSkinnedView"; }

    // The syncs between the element, the form model and what the view shows.
    void syncFormModelAndDefaults();
    void syncFormModelToUI();
    void syncDepressedButtonFromUIElement();
    void syncImageActivationFromUIElement();
    std::map<std::string, std::string> replacementDictForUiElement() const;

private:
    static bool isSwitchType(const std::string& type);
    std::optional<std::string> elementType() const;
    std::optional<std::string> formId() const;
    void setupTextFieldWithItem(const platform::Value& item, const std::string& text,
                                bool password);
    void setupStretchyTextWithItem(const platform::Value& item);
    void setupSpinnerWithItem(const platform::Value& item);
    void drawImageItem(OvDrawingContext& context, const platform::Value& item, std::size_t index,
                       const std::string& itemId);
    void drawRemoteImage(OvDrawingContext& context, const platform::Value& item, std::size_t index,
                         const std::string& url);
    void drawButtonItem(OvDrawingContext& context, const platform::Value& item,
                        const std::string& itemId);
    void observeRemoteImage(const std::string& url, const void* sender);
    bool takeTouch(platform::Point location);
    /// The items as they are placed at the view's width: the skin's own, or a row's copy
    /// fitted to its width (made again when the width changes).
    const platform::Value::Array* laidOutItems() const;
    void postKeyboardNotice(const char* name);

    Element _uiElement;
    Skin _skinDescription;
    mutable Skin _laidOutSkin;
    mutable double _laidOutWidth = 0;
    FormModel _formModel;
    OvSkinnedViewDelegate* _delegate = nullptr; // not owned
    std::optional<std::string> _currentDepressedButton;
    std::optional<std::string> _disabledItem;
    std::map<std::string, std::string> _uiActivations;
    std::set<std::string> _uiDeactivations;
    std::shared_ptr<OvTextField> _textField;
    std::shared_ptr<OvWrappingLabel> _stretchyLabel;
    std::shared_ptr<platform::View> _spinner;
    std::shared_ptr<platform::View> _highlightView;
    std::shared_ptr<platform::View> _canvas;
    std::optional<OvTableIndexPath> _tableIndexPath;
    std::set<std::string> _observedImageUrls;
    std::shared_ptr<OvSkinnedView> _selfWhileEditing;
    bool _highlighted = false;
    bool _badgesEnabled = false;
    bool _shouldCache = false;
    bool _shouldHighlightOnTouch = false;
    bool _itemsFollowWidth = false;
    bool _needsDisplay = false;
    bool _displayQueued = false;
};
