// Colours and table settings of the master skin, the built-in page descriptions of dialogs,
// popups and splash screens, and the stock rotation answer.
#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvSkinValue.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cctype>

using platform::Color;
using platform::Value;

namespace {

// Built-in descriptions wait behind everything the interface asks for directly.
constexpr int kBuiltInPriority = 10000;

// Expects hexadecimal digits only, which allHex has to confirm first, since other characters would
// give meaningless numbers. "1f" gives 1 * 16 + 15 = 31, and so does "1F".
int hexPair(std::string_view pair) {
    int value = 0;
    for (char c : pair) {
        int digit = std::isdigit(static_cast<unsigned char>(c))
                        ? c - '0'
                        : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        value = value * 16 + digit;
    }
    return value;
}

// The cast is needed because isxdigit is undefined for negative char values. An empty text passes,
// so the caller has to check the length itself.
bool allHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace

// Each pair is scaled from 0–255 to 0–1: "FF800040" gives red 1, green 128 / 255 (about 0.5), blue
// 0 and alpha 64 / 255 (about 0.25).
Color OvTheming::uiColorFromRGBString(std::string_view string) {
    // Too short, or not hexadecimal where the colour is read: no colour at all.
    bool withAlpha = string.size() == 8;
    // The length is tested first, so the pairs read below exist. With seven characters, or more
    // than eight, the part after the sixth is neither checked nor used: "FF0000zz9" is opaque red.
    if (string.size() < 6 || !allHex(string.substr(0, withAlpha ? 8 : 6)))
        return Color::clear();
    double alpha = withAlpha ? hexPair(string.substr(6, 2)) / 255.0 : 1.0;
    return {hexPair(string.substr(0, 2)) / 255.0, hexPair(string.substr(2, 2)) / 255.0,
            hexPair(string.substr(4, 2)) / 255.0, alpha};
}

// None means that there is no master skin or no such string in it. An entry with bad digits gives
// clear instead, so uiColorFromString stops there and does not read the name itself as a colour.
std::optional<Color> OvTheming::getMasterConfigShortcutColorFromId(std::string_view name) {
    Skin master = getMasterDictionary();
    if (!master)
        return std::nullopt;
    // One level only: the named colour's value is read as hexadecimal, never looked up again.
    if (auto value = OvSkinValue::string(*master, name))
        return uiColorFromRGBString(*value);
    return std::nullopt;
}

// The lookup by name comes first, so a master key that looks like a colour, such as "ffffff", wins
// over its literal reading.
Color OvTheming::uiColorFromString(std::string_view string) {
    if (auto named = getMasterConfigShortcutColorFromId(string))
        return *named;
    return uiColorFromRGBString(string);
}

// The value may be the name of another master entry or hexadecimal digits. None tells the caller
// that the setting is missing, while a value that cannot be read as a colour comes back as clear.
// The header and separator colours work alike.
std::optional<Color> OvTheming::getMasterConfigTableBackgroundColour() {
    Skin master = getMasterDictionary();
    if (!master)
        return std::nullopt;
    auto value = OvSkinValue::string(*master, "tablebackgroundcolor");
    return value ? std::optional<Color>(uiColorFromString(*value)) : std::nullopt;
}

std::optional<Color> OvTheming::getMasterConfigTableHeaderColour() {
    Skin master = getMasterDictionary();
    if (!master)
        return std::nullopt;
    auto value = OvSkinValue::string(*master, "tablegroupheadercolor");
    return value ? std::optional<Color>(uiColorFromString(*value)) : std::nullopt;
}

std::optional<Color> OvTheming::getMasterConfigTableItemSeparatorColor() {
    Skin master = getMasterDictionary();
    if (!master)
        return std::nullopt;
    auto value = OvSkinValue::string(*master, "tableitemseparatorcolor");
    return value ? std::optional<Color>(uiColorFromString(*value)) : std::nullopt;
}

// Any fraction is dropped before the comparison. A missing master skin, a missing key and every
// other number give 0.
int OvTheming::getMasterConfigTableSeparatorStyle() {
    Skin master = getMasterDictionary();
    auto value = master ? OvSkinValue::number(*master, "tableitemshaveseparator") : std::nullopt;
    return value && static_cast<int>(*value) == 1 ? 1 : 0;
}

// Any fraction is dropped, so 24.9 gives 24. The height is 0 when the master skin or the key is
// missing.
int OvTheming::getMasterConfigTableHeaderHeight() {
    Skin master = getMasterDictionary();
    auto value = master ? OvSkinValue::number(*master, "tablegroupheaderheight") : std::nullopt;
    return value ? static_cast<int>(*value) : 0;
}

int OvTheming::getMasterConfigScrollIndicatorStyle() {
    Skin master = getMasterDictionary();
    auto value = master ? OvSkinValue::string(*master, "tablescrollindicatorcolor") : std::nullopt;
    // The comparison is exact and case-sensitive, so "White" gives 1 just as "black" does.
    return !value || *value == "white" ? 2 : 1;
}

// The last step shared by the dialog, popup and splash builders. They pass the same word as `type`
// and as the element's own "type"; nothing here checks that the two agree, so a new builder has to
// keep them equal itself.
std::shared_ptr<OvAbstractServerData> OvTheming::uiDescriptionForElement(Value element,
                                                                         const std::string& type) {
    Value data = Value::dictionary();
    data.set("uitype", type);
    data.set("uidata", std::move(element));
    auto page = std::make_shared<OvAbstractServerData>();
    page->setDataType(static_cast<int>(ServerDataType::UiDescription));
    page->setFetchPriority(kBuiltInPriority);
    page->setMainDataDictionary(std::move(data));
    return page;
}

std::shared_ptr<OvAbstractServerData> OvTheming::uiDescriptionForTwoButtonDialogWithTitle(
    const std::string& title, const std::string& body, const std::string& button1,
    const std::string& button2) {
    Value element = Value::dictionary();
    element.set("type", "dialog_twobutton");
    element.set("title", title);
    element.set("body", body);
    element.set("buttontext1", button1);
    element.set("buttontext2", button2);
    return uiDescriptionForElement(std::move(element), "dialog_twobutton");
}

std::shared_ptr<OvAbstractServerData> OvTheming::uiDescriptionForOneButtonDialogWithTitle(
    const std::string& title, const std::string& body, const std::string& button1) {
    Value element = Value::dictionary();
    element.set("type", "dialog_onebutton");
    element.set("title", title);
    element.set("body", body);
    element.set("buttontext1", button1);
    return uiDescriptionForElement(std::move(element), "dialog_onebutton");
}

std::shared_ptr<OvAbstractServerData> OvTheming::uiDescriptionForSplashDialog() {
    Value element = Value::dictionary();
    element.set("type", "dialog_splash");
    return uiDescriptionForElement(std::move(element), "dialog_splash");
}

std::shared_ptr<OvAbstractServerData>
OvTheming::uiDescriptionForPopupWithTitle(const std::string& title, const std::string& body) {
    Value element = Value::dictionary();
    element.set("type", "popup");
    element.set("title", title);
    element.set("body", body);
    return uiDescriptionForElement(std::move(element), "popup");
}

std::shared_ptr<OvAbstractServerData>
OvTheming::uiDescriptionForFullScreenSplashAsLandscape(bool landscape) {
    bool tablet = platform::Screen::main().idiom() == platform::UserInterfaceIdiom::Pad;
    // A tablet in landscape gives "ipad_splash_landscape", and any other device in portrait gives
    // "splash_portrait". The word serves both as the element's type and as the page's.
    std::string type =
        std::string(tablet ? "ipad_" : "") + "splash_" + (landscape ? "landscape" : "portrait");
    Value element = Value::dictionary();
    element.set("type", type);
    return uiDescriptionForElement(std::move(element), type);
}

std::shared_ptr<OvAbstractServerData> OvTheming::uiDescriptionForNoConnection() {
    return uiDescriptionForOneButtonDialogWithTitle(
        "Internet Unavailable",
        "\nYou are not currently connected to the Internet.\n\nPlease try again later.", "OK");
}

// Walks down to the "items" of the first group and changes them in place. Wherever a step is
// missing or has another kind of value, the page is left as it was.
void OvTheming::addBackButttonBarToUiDescription(OvAbstractServerData* page) {
    if (!page)
        return;
    // Has to be a reference, since the insertion at the end must reach the page's own data.
    Value& data = page->mainDataDictionary();
    Value::Dictionary* document = data.dictionaryValue();
    if (!document)
        return;
    auto groups = document->find("groups");
    if (groups == document->end() || !groups->second.arrayValue() ||
        groups->second.arrayValue()->empty())
        return;
    Value& group = groups->second.arrayValue()->front();
    Value::Dictionary* groupFields = group.dictionaryValue();
    if (!groupFields)
        return;
    // A first group without an "items" array gets no bar, but one whose array is empty does.
    auto items = groupFields->find("items");
    if (items == groupFields->end() || !items->second.isArray())
        return;
    Value::Array& rows = *items->second.arrayValue();
    // Keeps repeated calls from stacking bars. The test for emptiness comes first because an empty
    // array has no front row to look at.
    if (!rows.empty() && OvSkinValue::string(rows.front(), "type") == "back_bar")
        return;
    Value bar = Value::dictionary();
    bar.set("type", "back_bar");
    bar.set("backtext", "Back");
    // The rows already there move down by one and keep their order.
    rows.insert(rows.begin(), std::move(bar));
}

bool OvTheming::shouldAutorotateToInterfaceOrientationStockAnswer(int orientation) {
    auto& session = OvPrivateSession::sharedInstance();
    const auto& allowed = session.deviceOrientationLockList();
    // A list that is not empty decides alone: the current orientation is refused too when the list
    // lacks it.
    if (!allowed.empty())
        return std::find(allowed.begin(), allowed.end(), orientation) != allowed.end();
    return orientation == session.currentDeviceOrientation();
}
