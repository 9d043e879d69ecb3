// The skinned view's element and form model, its live subviews and its touches; the
// drawing is in OvSkinnedViewDrawing.cpp.
#include "ostrana/ui/OvSkinnedView.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/ui/OvSkinValue.h"
#include "ostrana/ui/OvSkinnedItemRenderer.h"
#include "ostrana/ui/OvSkinnedRowLayout.h"
#include "ostrana/ui/OvTextField.h"
#include "ostrana/ui/OvTheming.h"
#include "ostrana/ui/OvWrappingLabel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"

#include <cmath>
#include <cstdio>

using platform::NotificationCenter;
using platform::Rect;
using platform::Value;

namespace {

// Cuts at each separator and keeps empty parts: "a||b" cut at "|" gives "a", "" and "b", and an
// empty text gives one empty part, so callers check the number of pieces. The separator must not
// be empty, or `start` would stop advancing and the loop would not end.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

// One source shared by the whole process, built on first use, so it can be set before a view
// exists.
std::function<int()>& reachabilitySource() {
    static std::function<int()> source;
    return source;
}

} // namespace

std::shared_ptr<OvSkinnedView> OvSkinnedView::initWithUIElement(Element element, Skin skin,
                                                                const Rect& frame,
                                                                FormModel formModel,
                                                                bool shouldCache) {
    auto view = std::make_shared<OvSkinnedView>(std::move(element), std::move(skin), frame,
                                                std::move(formModel), shouldCache);
    // Asked for here because the constructor cannot queue a drawing: weak_from_this is still
    // expired until make_shared has finished.
    view->setNeedsDisplay();
    return view;
}

// The live skinned views, so a notification's object can be told apart from others.
static std::set<const void*>& liveSkinnedViews() {
    // Holds bare addresses and owns nothing; the constructor adds a view and the destructor takes
    // it out, so an address found here belongs to an existing view.
    static std::set<const void*> live;
    return live;
}

// A null element becomes an empty Value, so the rest of the class dereferences `_uiElement`
// without checking it. The canvas is added before the form model is synced, which keeps it beneath
// a text field added by that step.
OvSkinnedView::OvSkinnedView(Element element, Skin skin, const Rect& frame, FormModel formModel,
                             bool shouldCache)
    : View(frame), _uiElement(element ? std::move(element) : std::make_shared<Value>()),
      _skinDescription(std::move(skin)), _formModel(std::move(formModel)),
      _shouldCache(shouldCache) {
    liveSkinnedViews().insert(this);
    setBackgroundColor(platform::Color::clear());
    _canvas = View::make(Rect::make(0, 0, frame.width(), frame.height()));
    _canvas->userInteractionEnabled = false;
    addSubview(_canvas);
    // The order matters: defaults go into the model before the controls read it, and an element's
    // "depressedbutton" is applied after the model so that it overrides a switch's state.
    syncFormModelAndDefaults();
    syncFormModelToUI();
    syncDepressedButtonFromUIElement();
    syncImageActivationFromUIElement();
}

// The pointer is looked up purely as an address and is cast only once found. The set stores
// addresses taken from OvSkinnedView pointers, so the cast back gives the same object.
OvSkinnedView* OvSkinnedView::fromObject(const void* object) {
    if (!object || !liveSkinnedViews().count(object))
        return nullptr;
    return static_cast<OvSkinnedView*>(const_cast<void*>(object));
}

// Notification centre and run loop know the view by its raw address, so both registrations must be
// dropped before that address becomes invalid.
OvSkinnedView::~OvSkinnedView() {
    liveSkinnedViews().erase(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    platform::RunLoop::main().cancelPerforms(this);
}

void OvSkinnedView::updateWithUIElement(Element element, FormModel formModel, bool shouldCache) {
    _uiElement = element ? std::move(element) : std::make_shared<Value>();
    _formModel = std::move(formModel);
    _shouldCache = shouldCache;
    // The old element's pictures no longer concern this view.
    for (const auto& url : _observedImageUrls)
        NotificationCenter::defaultCenter().removeObserver(this, url);
    _observedImageUrls.clear();
    syncFormModelAndDefaults();
    syncFormModelToUI();
    syncDepressedButtonFromUIElement();
    setNeedsDisplay();
}

void OvSkinnedView::setDepressedButton(std::optional<std::string> id) {
    _currentDepressedButton = std::move(id);
}

void OvSkinnedView::setReachabilityStatusSource(std::function<int()> source) {
    reachabilitySource() = std::move(source);
}

// Gives 0 while no source has been set.
int OvSkinnedView::reachabilityStatus() {
    auto& source = reachabilitySource();
    return source ? source() : 0;
}

// Several requests in one turn lead to one drawing: `_needsDisplay` says the picture is stale,
// `_displayQueued` that a turn is already booked. The queued block holds a weak pointer, so a
// pending drawing does not keep a dropped view alive.
void OvSkinnedView::setNeedsDisplay() {
    _needsDisplay = true;
    if (_displayQueued)
        return;
    _displayQueued = true;
    std::weak_ptr<View> self = weak_from_this();
    if (self.expired()) {
        // Still being made: the maker asks for the first drawing.
        _displayQueued = false;
        return;
    }
    // In every mode: a row that scrolls into sight while a finger drags the table is drawn
    // on the next turn, not when the finger lifts.
    platform::RunLoop::main().performAfterDelay(
        this, 0,
        [self] {
            if (auto view = std::static_pointer_cast<OvSkinnedView>(self.lock())) {
                // Cleared before drawing, so a request made during the drawing books a new turn
                // instead of being taken for this one.
                view->_displayQueued = false;
                view->displayIfNeeded();
            }
        },
        platform::RunLoopMode::Common);
}

void OvSkinnedView::displayIfNeeded() {
    if (!_needsDisplay)
        return;
    // Reset before drawRect for the same reason: a request made while drawing stays set
    // afterwards. If this method is called directly, the queued call later finds the flag clear
    // and returns.
    _needsDisplay = false;
    drawRect(bounds());
}

bool OvSkinnedView::isSwitchType(const std::string& type) {
    return type == "form_switch" || type == "form_switchwithimage" ||
           type == "form_switchpicturetwoline" || type == "form_switchpicturetwoline_disc";
}

std::optional<std::string> OvSkinnedView::elementType() const {
    return OvSkinValue::string(*_uiElement, "type");
}

// An empty "formid" counts as none, so such an element neither reads nor writes the form model.
std::optional<std::string> OvSkinnedView::formId() const {
    auto id = OvSkinValue::string(*_uiElement, "formid");
    if (!id || id->empty())
        return std::nullopt;
    return id;
}

// Fills a gap in the model and leaves an existing value alone, so what the user entered survives a
// row being rebuilt. "formdefault" comes first, then 0 for switches and an empty string for text
// inputs; other types get no entry.
void OvSkinnedView::syncFormModelAndDefaults() {
    auto id = formId();
    if (!id || !_formModel || _formModel->contains(*id))
        return;
    std::string type = elementType().value_or("");
    if (_uiElement->contains("formdefault"))
        _formModel->set(*id, (*_uiElement)["formdefault"]);
    else if (isSwitchType(type))
        _formModel->set(*id, 0);
    else if (type == "form_textinput" || type == "form_passwordinput")
        _formModel->set(*id, "");
}

void OvSkinnedView::syncFormModelToUI() {
    std::string type = elementType().value_or("");
    Value value = modelData();
    if (isSwitchType(type)) {
        // A switch is on for the number 1 exactly; 0, a missing entry or another number turns it
        // off. The "switch" set here is the id of the depressed item.
        if (OvSkinValue::number(value) == 1.0)
            _currentDepressedButton = "switch";
        else
            _currentDepressedButton.reset();
        return;
    }
    if (type != "form_textinput" && type != "form_passwordinput")
        return;
    // The field is made once, from the skin's "textinput" item; later syncs reuse it and change
    // its text just when the model holds a string. A skin without that item gets no field.
    if (!_textField) {
        const Value* item = skinItemForId("textinput");
        if (!item)
            return;
        if (type == "form_passwordinput") {
            // A password is never shown again: the field and the model start empty.
            setModelData("");
            setupTextFieldWithItem(*item, "", true);
        } else {
            setupTextFieldWithItem(*item, value.isString() ? value.stringValue() : "", false);
        }
    } else if (value.isString()) {
        _textField->setText(value.stringValue());
    }
}

// Without "depressedbutton" the current state stays, so the value a switch has just taken from the
// model is kept.
void OvSkinnedView::syncDepressedButtonFromUIElement() {
    if (auto depressed = OvSkinValue::string(*_uiElement, "depressedbutton"))
        _currentDepressedButton = depressed;
}

void OvSkinnedView::syncImageActivationFromUIElement() {
    _uiActivations.clear();
    _uiDeactivations.clear();
    auto& store = OvDataStore::sharedInstance();
    if (auto activate = OvSkinValue::string(*_uiElement, "activate");
        activate && !activate->empty()) {
        // Parts look like "token->target@value", joined by "|". From "a->pic@b|c->d" the first
        // part maps "pic" to "b" if token "a" is set in the store, while the second has no "@" and
        // is skipped. When two parts name the same target, the later one wins.
        for (const auto& part : split(*activate, "|")) {
            auto pieces = split(part, "->");
            if (pieces.size() != 2)
                continue;
            auto target = split(pieces[1], "@");
            if (target.size() != 2)
                continue;
            if (store.isImageActivationSetForToken(pieces[0]))
                _uiActivations[target[0]] = target[1];
        }
    }
    if (auto deactivate = OvSkinValue::string(*_uiElement, "deactivate")) {
        for (const auto& part : split(*deactivate, "|")) {
            auto pieces = split(part, "->");
            if (pieces.size() == 2 && store.isImageActivationSetForToken(pieces[0]))
                _uiDeactivations.insert(pieces[1]);
        }
    }
    // Deactivating "disc" also takes the link and its confirmation off the element. The element is
    // shared, so other holders of the pointer see the keys gone too.
    if (_uiDeactivations.count("disc")) {
        _uiElement->erase("href");
        _uiElement->erase("yesnoconfirm");
    }
}

// A part "a->b" stores the text of token "a" under the key "b". Parts without "->" and tokens
// without a text add nothing, and a later part replaces an earlier one with the same key.
std::map<std::string, std::string> OvSkinnedView::replacementDictForUiElement() const {
    std::map<std::string, std::string> replacements;
    auto replace = OvSkinValue::string(*_uiElement, "replace");
    if (!replace)
        return replacements;
    auto& store = OvDataStore::sharedInstance();
    for (const auto& part : split(*replace, "|")) {
        auto pieces = split(part, "->");
        if (pieces.size() < 2)
            continue;
        if (auto text = store.textForToken(pieces[0]))
            replacements[pieces[1]] = *text;
    }
    return replacements;
}

Value OvSkinnedView::modelData() const {
    auto id = formId();
    if (!id || !_formModel)
        return {};
    return (*_formModel)[*id];
}

// Without a form id or a model the value is dropped silently, so callers need no check of their
// own.
void OvSkinnedView::setModelData(Value value) {
    auto id = formId();
    if (!id || !_formModel)
        return;
    _formModel->erase(*id);
    _formModel->set(*id, std::move(value));
}

// The result points into a skin this view holds. With items that follow the width, a later call
// after a width change replaces the fitted skin, so neither the array nor an item from
// skinItemForId should be kept across a resize.
const Value::Array* OvSkinnedView::laidOutItems() const {
    if (!_skinDescription)
        return nullptr;
    if (!_itemsFollowWidth)
        return OvSkinValue::array(*_skinDescription, "items");
    // The fitted copy is made again only when the width differs from the one it was made for, so
    // repeated lookups and touches at one width share it.
    if (!_laidOutSkin || _laidOutWidth != bounds().width()) {
        _laidOutWidth = bounds().width();
        _laidOutSkin = OvSkinnedRowLayout::skinForWidth(_skinDescription, _laidOutWidth);
    }
    return _laidOutSkin ? OvSkinValue::array(*_laidOutSkin, "items") : nullptr;
}

const Value* OvSkinnedView::skinItemForId(const std::string& itemId) const {
    const Value::Array* items = laidOutItems();
    if (!items)
        return nullptr;
    for (const Value& item : *items) {
        auto id = OvSkinValue::string(item, "id");
        if (id && *id == itemId)
            return &item;
    }
    return nullptr;
}

// The callbacks capture a bare `this`: the view owns the field and the field owns the callbacks,
// so a shared pointer in them would keep the view alive for good.
void OvSkinnedView::setupTextFieldWithItem(const Value& item, const std::string& text,
                                           bool password) {
    _textField = OvTextField::make(OvTheming::dimensionsFromItem(&item));
    _textField->autocapitalization = false;
    _textField->autocorrection = false;
    if (auto flags = OvSkinValue::string(*_uiElement, "flags");
        flags && flags->find("emailkeyboard") != std::string::npos)
        _textField->keyboardType = platform::KeyboardType::EmailAddress;
    _textField->font = platform::Font::system(
        OvSkinValue::number(item, "size").value_or(OvSkinnedItemRenderer::kDefaultFontSize));
    if (auto colour = OvSkinnedItemRenderer::getColourFromColourItem(item))
        _textField->textColor = *colour;
    _textField->returnKeyType = platform::ReturnKeyType::Done;
    _textField->secureTextEntry = password;
    _textField->setText(text);
    _textField->shouldReturn = [](platform::TextField& field) {
        field.resignFirstResponder();
        return true;
    };
    // Runs before the field changes, so the coming text is worked out here to keep the model
    // current while typing. With "abc", location 1, length 1 and "xy" typed, the model gets
    // "axyc"; returning true lets the field make the same change.
    _textField->shouldChangeCharacters = [this](platform::TextField& field, std::size_t location,
                                                std::size_t length, const std::string& typed) {
        std::string changed = field.text();
        changed.replace(location, length, typed);
        setModelData(changed);
        return true;
    };
    // The view holds a strong reference to itself from here until didEndEditing moves it out, so
    // editing must end for the view to be freed.
    _textField->didBeginEditing = [this](platform::TextField&) {
        // The table may drop this row while the keyboard is up; the value must still land.
        _selfWhileEditing = std::static_pointer_cast<OvSkinnedView>(shared_from_this());
        postKeyboardNotice(kKeyboardWillAppearNotification);
    };
    // The final text is stored once more, which also covers changes that did not pass through
    // shouldChangeCharacters.
    _textField->didEndEditing = [this](platform::TextField& field) {
        postKeyboardNotice(kKeyboardWillDisappearNotification);
        setModelData(field.text());
        // Let go on a later turn: freeing the view here would free this very callback.
        platform::RunLoop::main().perform([keep = std::move(_selfWhileEditing)] {});
    };
    addSubview(_textField);
}

void OvSkinnedView::postKeyboardNotice(const char* name) {
    Value info = Value::dictionary();
    // Row and section are sent only when the view has an index path; otherwise observers get an
    // empty dictionary.
    if (_tableIndexPath) {
        info.set("row", _tableIndexPath->row);
        info.set("section", _tableIndexPath->section);
    }
    NotificationCenter::defaultCenter().post(name, this, std::move(info));
}

platform::Size OvSkinnedView::sizeThatFits() const {
    Rect background = OvTheming::dimensionsFromItem(skinItemForId("background"));
    return {background.size.width, background.size.height};
}

// `shift` is taken off the width while the origin stays, so the right edge moves left: a width of
// 100 with a shift of 20 gives 80.
Rect OvSkinnedView::popoverRectForSkinItem(const std::string& itemId, int, double shift) {
    Rect rect = OvTheming::dimensionsFromItem(skinItemForId(itemId));
    rect.size.width -= shift;
    return rect;
}

// The state is recorded even when touch highlighting is off. The overlay is added last, so it lies
// over the canvas and a text field, and it ignores touches so that they still reach what is
// beneath.
void OvSkinnedView::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    if (!_shouldHighlightOnTouch)
        return;
    if (highlighted) {
        if (!_highlightView) {
            _highlightView = View::make(bounds());
            _highlightView->setBackgroundColor(platform::Color::white());
            _highlightView->setAlpha(0.4);
            _highlightView->userInteractionEnabled = false;
        }
        addSubview(_highlightView);
    } else if (_highlightView) {
        _highlightView->removeFromSuperview();
        _highlightView.reset();
    }
}

// Searches depth first and tests a view before its children, so the outermost match on a branch is
// returned. The whole class name must equal "Button".
platform::View* OvSkinnedView::findButtonInView(platform::View* view) {
    if (!view)
        return nullptr;
    if (std::string_view(view->className()) == "Button")
        return view;
    for (const auto& child : view->subviews())
        if (auto* found = findButtonInView(child.get()))
            return found;
    return nullptr;
}

bool OvSkinnedView::pathUrl(const std::optional<std::string>& string, const std::string& prefix) {
    return !string || string->find(prefix) != std::string::npos;
}

std::optional<Rect> OvSkinnedView::rectFromString(const std::string& text) {
    double x = 0, y = 0, w = 0, h = 0;
    char end = 0;
    // The fifth conversion reads the outer closing brace, because sscanf does not report whether
    // literal text after the last conversion matched. "{{1, 2}, {3, 4}" therefore yields four
    // conversions and is rejected.
    if (std::sscanf(text.c_str(), " {{%lf , %lf } , {%lf , %lf }%c", &x, &y, &w, &h, &end) != 5 ||
        end != '}')
        return std::nullopt;
    // sscanf also accepts "inf" and "nan" as numbers, which would make an unusable rectangle.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return std::nullopt;
    return Rect::make(x, y, w, h);
}

// Writes the form rectFromString reads, such as "{{0, 0}, {320, 44}}". %g keeps six significant
// digits, so longer values come back rounded, and four such numbers fit well within the buffer.
std::string OvSkinnedView::rectString(const Rect& rect) {
    char text[160];
    std::snprintf(text, sizeof text, "{{%g, %g}, {%g, %g}}", rect.origin.x, rect.origin.y,
                  rect.size.width, rect.size.height);
    return text;
}

void OvSkinnedView::touchesBegan(const platform::TouchSet& touches) {
    // takeTouch stands on the left of the "||" below so that it runs for each touch; the other way
    // round, the first one taken would stop the rest from being handled.
    bool taken = false;
    for (const auto& touch : touches)
        taken = takeTouch(touch->locationInView(this)) || taken;
    if (!taken)
        View::touchesBegan(touches);
}

void OvSkinnedView::touchesEnded(const platform::TouchSet& touches) {
    View::touchesEnded(touches);
}

// Goes through the items in skin order and stops at the first that takes the point, so where two
// touchable items overlap the earlier one wins. Using the laid-out items keeps the touch areas in
// step with the row's width.
bool OvSkinnedView::takeTouch(platform::Point location) {
    const Value::Array* items = laidOutItems();
    if (!items)
        return false;
    for (const Value& item : *items) {
        std::string type = OvSkinValue::string(item, "type").value_or("");
        Rect rect = OvTheming::dimensionsFromItem(&item);
        if ((type == "button" || type == "tab") && rect.contains(location)) {
            auto id = OvSkinValue::string(item, "id");
            if (!id)
                return true; // an item without an id swallows the touch
            // A string stored in the element under the item's id is a link: it is announced by
            // notification, the delegate is not called, and a tab keeps its previous state.
            // Otherwise the press goes to the delegate.
            const Value& value = (*_uiElement)[*id];
            if (value.isString()) {
                Value info = Value::dictionary();
                info.set("url", value.stringValue());
                info.set("rect", rectString(bounds()));
                if (type == "tab")
                    info.set("nostackpush", 1);
                NotificationCenter::defaultCenter().post(kTableLinkNotification, this,
                                                         std::move(info));
                return true;
            }
            // The new id replaces the old one, so one tab at a time is depressed. This happens
            // before the delegate call, which therefore sees the new state.
            if (type == "tab") {
                _currentDepressedButton = id;
                setNeedsDisplay();
            }
            if (_delegate)
                _delegate->skinnedViewButtonPressedWithId(*this, *id, type,
                                                          OvSkinValue::string(item, "href"));
            return true;
        }
        // The negative inset widens the touch area by the margin on each side.
        if (type == "switch" &&
            rect.insetBy(-kSwitchTouchMargin, -kSwitchTouchMargin).contains(location)) {
            // Button state and model change together: a depressed switch is cleared and stores 0,
            // a released one takes the item's id and stores 1. The item needs an "id", since that
            // is what marks the switch as on.
            if (_currentDepressedButton) {
                _currentDepressedButton.reset();
                setModelData(0);
            } else {
                _currentDepressedButton = OvSkinValue::string(item, "id");
                setModelData(1);
            }
            setNeedsDisplay();
            return true;
        }
    }
    return false;
}
