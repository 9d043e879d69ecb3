/*
 * Runs one page as a table: the page description supplies sections and rows, the theme their
 * skins, and a shared form model what the player enters. The constructor uses data already at hand
 * or queues a fetch, whose completion is heard under the page's address. A tapped row passes
 * through didSelectRow and, at once or after a confirmation, openUrlString, which packs the link
 * and its form marks into a dictionary that postTableLink announces a little later. Deferred work
 * holds a weak pointer to _alive and does nothing once the controller is gone; the container is a
 * plain pointer that willDealloc clears.
 */
#include "ostrana/ui/OvGenericTableViewController.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvAddressBookUtils.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvLinkCommandDispatcher.h"
#include "ostrana/ui/OvMainNavControllerInterface.h"
#include "ostrana/ui/OvModalViewController.h"
#include "ostrana/ui/OvSkinnedTableViewCell.h"
#include "ostrana/ui/OvTabLoadingView.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/services/PicturePicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeRecognizer.h"

#include <set>

using platform::IndexPath;
using platform::Rect;
using platform::Value;

namespace {

// Addresses of the controllers that exist now, without owning them. The constructor adds and the
// destructor removes, which lets fromObject check a bare pointer before it is used.
std::set<const void*>& liveControllers() {
    static std::set<const void*> live;
    return live;
}

bool isPad() {
    return platform::Screen::main().idiom() == platform::UserInterfaceIdiom::Pad;
}

// A missing key and a value of another type both give nullopt. Comparing that with a literal is
// simply false, so the callers test form ids and links without checking for presence first.
std::optional<std::string> stringOf(const Value& value) {
    return value.isString() ? std::optional(value.stringValue()) : std::nullopt;
}

// Game Center counts as enabled when the host has registered a function to authenticate the local
// player; the function is only tested here, not called.
bool gameCenterEnabled() {
    return static_cast<bool>(OvLinkCommandDispatcher::services().authenticateLocalPlayer);
}

// A host that registered no such query counts as having no authenticated player.
bool localPlayerAuthenticated() {
    auto& s = OvLinkCommandDispatcher::services();
    return s.localPlayerAuthenticated && s.localPlayerAuthenticated();
}

} // namespace

// Whether this device cannot serve the element, so the page must not offer it.
bool OvGenericTableViewController::elementIsUnsupported(const Value& element) {
    auto formId = stringOf(element["formid"]);
    auto href = stringOf(element["href"]);
    // The order matters: the index doubles as the picker's source type, so "imagesubmitcamera" at
    // index 1 asks whether source type 1 is available.
    static const char* const kImageForms[] = {"imagesubmitlibrary", "imagesubmitcamera",
                                              "imagesubmitalbum"};
    for (int type = 0; type < 3; ++type)
        if (formId == kImageForms[type] && !platform::PicturePicker::isSourceTypeAvailable(type))
            return true;
    // A form that sends to phone numbers is of use only where text messages can be sent.
    if (formId == "submitcontactsnumbers" &&
        !OvPrivateSession::sharedInstance().isSMSMessagingSupported())
        return true;
    // No service manager that can tweet is ever registered here.
    if (href == "ostrana://twitterinvite")
        return true;
    // The login link is offered only while there is something to log in to: Game Center enabled
    // and the player not yet authenticated.
    if (href == "ostrana://gamecenterlogin" &&
        !(gameCenterEnabled() && !localPlayerAuthenticated()))
        return true;
    // The reverse of the login case: these need an authenticated player. Leaderboard links are
    // matched by their beginning, since more may follow the name, while the achievements link must
    // match whole.
    if ((href == "ostrana://gamecenterachievements" ||
         (href && href->rfind("ostrana://gamecenterleaderboards", 0) == 0)) &&
        !(gameCenterEnabled() && localPlayerAuthenticated()))
        return true;
    return false;
}

std::shared_ptr<OvGenericTableViewController> OvGenericTableViewController::initWithUIDescription(
    std::shared_ptr<OvUIDescription> page, FormModel formModel,
    OvMainNavControllerInterface* navController, std::optional<std::string> progressSkin,
    std::optional<std::string> progressSkinNoBack, bool backBar) {
    auto controller = std::make_shared<OvGenericTableViewController>(
        std::move(page), std::move(formModel), navController, std::move(progressSkin),
        std::move(progressSkinNoBack), backBar);
    return controller;
}

OvGenericTableViewController::OvGenericTableViewController(
    std::shared_ptr<OvUIDescription> page, FormModel formModel,
    OvMainNavControllerInterface* navController, std::optional<std::string> progressSkin,
    std::optional<std::string> progressSkinNoBack, bool backBar)
    : _currentUIDescription(std::move(page)), _formModel(std::move(formModel)),
      _navController(navController), _shouldHaveBackBar(backBar),
      _progressSkin(std::move(progressSkin)), _progressSkinNoBack(std::move(progressSkinNoBack)) {
    // Registered under the address of this exact class, which is what fromObject casts back to.
    liveControllers().insert(this);
    // A null page becomes an empty one without an address, so the rest of the class can use
    // _currentUIDescription without testing it.
    if (!_currentUIDescription)
        _currentUIDescription = std::make_shared<OvUIDescription>(std::nullopt, kPagePriority, 0);
    // A model passed in is shared with whoever gave it, so entries made on this page are seen
    // there too; without one the page starts its own empty dictionary.
    if (!_formModel)
        _formModel = std::make_shared<Value>(Value::dictionary());
    // The style is handed over only when the table is made, so the page's type must be known
    // before that.
    auto style =
        _currentUIDescription->uiTypeAsTableViewStyle() == OvUIDescription::TableStyle::Grouped
            ? platform::TableView::Style::Grouped
            : platform::TableView::Style::Plain;
    _tableView = std::make_shared<OvGenericTableView>(
        Rect::make(0, 0, platform::Screen::main().bounds().size.width,
                   platform::Screen::main().bounds().size.height),
        style);
    _tableView->setDataSource(this);
    _tableView->setDelegate(this);
    applyTableLooks();
    setView(_tableView);
    passDraggingToPullTab();

    // Observed before the fetch is queued below, so that its completion notice cannot be missed.
    observePage();
    auto& page_ = *_currentUIDescription;
    std::weak_ptr<bool> alive = _alive;
    // The page's data is already here, so no notice will announce it and the work on arrival is
    // done now. Unsupported elements go first, before the back bar is added and before the table
    // counts its rows.
    if (page_.dataAvailable()) {
        removeUnsupportedElementsFromUiDescription(page_);
        page_.queuePrefetchItemsWithBasePriority(OvFetchManager::kPrefetchPriority);
        // Later, so the container can switch banner prefetching on first.
        platform::RunLoop::main().perform([this, alive] {
            if (!alive.expired())
                doCheckPrefetchImageUrls();
        });
        if (_shouldHaveBackBar)
            OvTheming::addBackButttonBarToUiDescription(&page_);
        if (page_.isCacheControlUpdatePlayerData())
            OvPrivateSession::sharedInstance().sendUpdatePlayerNotification();
        if (page_.isCacheControlSwitchedUser())
            OvLoginHandler::sharedInstance().userWasSwitched();
        // A page marked mutable can change on the service while it is shown, so it is refreshed by
        // timer. openUrlString stops that timer as soon as a link is followed.
        if (page_.isCacheControlMutable())
            startRefreshTimerForUIDescription(_currentUIDescription);
    } else {
        // Until the data arrives numberOfRows answers 0, so the indicator is all that the player
        // sees of the page.
        showProgressIndicator();
        OvFetchManager::sharedInstance().queueServerData(_currentUIDescription, kPagePriority, 0);
    }
    // On a pad a swipe over the table leaves the page. The two directions give the container
    // different animation values, so it can tell them apart.
    if (isPad()) {
        _leftSwipeRecognizer = platform::SwipeRecognizer::make(
            platform::SwipeRecognizer::Direction::Left, [this](platform::GestureRecognizer&) {
                if (_navController)
                    _navController->popViewWithAnimation(OvMainNavControllerInterface::SwipeLeft);
            });
        _rightSwipeRecognizer = platform::SwipeRecognizer::make(
            platform::SwipeRecognizer::Direction::Right, [this](platform::GestureRecognizer&) {
                if (_navController)
                    _navController->popViewWithAnimation(OvMainNavControllerInterface::Back);
            });
        _tableView->addGestureRecognizer(_leftSwipeRecognizer);
        _tableView->addGestureRecognizer(_rightSwipeRecognizer);
    }
    // Only remembered here. handleRedirectElement follows it later, unless the player first picks
    // a row that carries "redirect", which discards it.
    _pendingRedirectElement = page_.uiElementForRedirect();
    // Last, so that the table's first count includes the elements removed and the back bar added
    // above.
    _tableView->reloadData();
}

// The pull tab holds its banner rotation back while the player drags its page.
void OvGenericTableViewController::passDraggingToPullTab() {
    // Other containers do not get these calls, so for them the table's dragging callbacks stay
    // unset.
    if (!_navController || !_navController->isPullTab())
        return;
    std::weak_ptr<bool> alive = _alive;
    // The container is tested again at each call, because willDealloc may have cleared it after
    // the callback was set.
    _tableView->willBeginDragging = [this, alive](platform::ScrollView& scroll) {
        if (!alive.expired() && _navController)
            _navController->genericTableViewControllerScrollViewWillBeginDragging(scroll);
    };
    _tableView->didEndDragging = [this, alive](platform::ScrollView& scroll, bool decelerate) {
        if (!alive.expired() && _navController)
            _navController->genericTableViewControllerScrollViewDidEndDragging(scroll, decelerate);
    };
    _tableView->didEndDecelerating = [this, alive](platform::ScrollView& scroll) {
        if (!alive.expired() && _navController)
            _navController->genericTableViewControllerScrollViewDidEndDecelerating(scroll);
    };
}

OvGenericTableViewController::~OvGenericTableViewController() {
    *_alive = false;
    // From here on fromObject answers null for this address, even though the object is still being
    // taken down.
    liveControllers().erase(this);
    cancelRefreshTimer();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::RunLoop::main().cancelPerforms(this);
    // Cells may be kept alive by others, and their views hold a bare delegate pointer. It is
    // cleared only where it still names this controller, so a view since handed to another
    // delegate keeps it.
    for (auto* cell : _tableView->visibleCells())
        if (auto* skinned = dynamic_cast<OvSkinnedTableViewCell*>(cell))
            if (auto* view = skinned->skinnedView(); view && view->delegate() == this)
                view->setDelegate(nullptr);
    if (_progressIndicator) {
        _progressIndicator->setDelegate(nullptr);
        _progressIndicator->removeFromSuperview();
    }
    // The delegate goes before the dismissal, so that closing the dialog cannot call back into a
    // controller that is being destroyed.
    if (_modalViewController) {
        _modalViewController->setDelegate(nullptr);
        _modalViewController->dismiss();
    }
    // The table is held by shared pointer and may outlive this object, so both bare pointers back
    // to it are taken away.
    _tableView->setDataSource(nullptr);
    _tableView->setDelegate(nullptr);
    _tableView->removeFromSuperview();
}

// Turns the sender of a notification back into a controller. The address is only looked up, not
// read, so a pointer to something else or to a destroyed controller gives null instead of a bad
// access.
OvGenericTableViewController* OvGenericTableViewController::fromObject(const void* object) {
    if (!object || !liveControllers().count(object))
        return nullptr;
    return static_cast<OvGenericTableViewController*>(const_cast<void*>(object));
}

void OvGenericTableViewController::applyTableLooks() {
    auto& theme = OvTheming::sharedInstance();
    // Only the configured value 1 draws lines; every other value leaves the rows without
    // separators.
    _tableView->separatorStyle = theme.getMasterConfigTableSeparatorStyle() == 1
                                     ? platform::TableView::SeparatorStyle::SingleLine
                                     : platform::TableView::SeparatorStyle::None;
    if (auto color = theme.getMasterConfigTableItemSeparatorColor())
        _tableView->separatorColor = *color;
    _tableView->sectionHeaderHeight = theme.getMasterConfigTableHeaderHeight();
    // A theme with a background image wins over a configured colour: the table is made clear so
    // that it does not cover what lies behind it. With neither, the table keeps its own
    // background.
    if (theme.backgroundImageInTheme())
        _tableView->setBackgroundColor(platform::Color::clear());
    else if (auto color = theme.getMasterConfigTableBackgroundColour())
        _tableView->setBackgroundColor(*color);
}

void OvGenericTableViewController::observePage() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // Earlier observations are dropped first, so a repeated call leaves one observer, for the
    // address of the current page.
    center.removeObserver(this);
    // The page's address is the notification's name and the fetch manager its sender. A page
    // without an address cannot be announced, so nothing is observed for it.
    if (auto url = _currentUIDescription->url())
        center.addObserver(
            this, *url, [this](const platform::Notification& n) { fetchUpdateNotification(n); },
            &OvFetchManager::sharedInstance());
}

// Data source and delegate ------------------------------------------------------------

const Value* OvGenericTableViewController::elementAt(IndexPath path) const {
    // The page takes the item before the group, the reverse of the section and row order used
    // elsewhere. The pointer returned leads into the page's own data and must not be kept beyond
    // it; an element that is not a dictionary gives null.
    const Value& element = _currentUIDescription->elementForItem(path.row, path.section);
    return element.isDictionary() ? &element : nullptr;
}

// A row's element as its cell holds it: one copy per row for as long as the page stays, so
// what the row changes (a link switched off) outlives a reused cell, and no cell points
// into a page that a newer copy replaces.
OvSkinnedView::Element OvGenericTableViewController::rowElement(IndexPath path) {
    // The copies are filed by position, so they are right only while the rows keep their places.
    if (auto found = _rowElements.find(path); found != _rowElements.end())
        return found->second;
    const Value* element = elementAt(path);
    if (!element)
        return nullptr;
    // A missing element returned above without an entry, so the page is asked again next time.
    auto copy = std::make_shared<Value>(*element);
    _rowElements.emplace(path, copy);
    return copy;
}

int OvGenericTableViewController::numberOfSections(platform::TableView&) {
    // A page with no groups still gets one section: 0 groups gives max(1, 0) = 1.
    return std::max(1, _currentUIDescription->numberOfGroups());
}

int OvGenericTableViewController::numberOfRows(platform::TableView&, int section) {
    if (!_currentUIDescription->dataAvailable())
        return 0;
    return _currentUIDescription->itemsInGroup(section);
}

std::optional<std::string> OvGenericTableViewController::titleForHeader(platform::TableView&,
                                                                        int section) {
    return _currentUIDescription->titleForGroup(section);
}

std::shared_ptr<OvSkinnedView::Skin::element_type>
OvGenericTableViewController::skinFor(const std::string& type) const {
    // The cast makes no copy: the result shares ownership with the pointer the theme returned.
    return std::const_pointer_cast<OvSkinnedView::Skin::element_type>(
        OvTheming::sharedInstance().getSkinDescription(type));
}

std::shared_ptr<platform::TableViewCell>
OvGenericTableViewController::cellForRow(platform::TableView& table, IndexPath path) {
    const Value* element = elementAt(path);
    if (!_currentUIDescription->dataAvailable() || !element)
        return nullptr;
    // The type names the skin and also serves as the reuse identifier, so a cell taken from the
    // table already has the right skin and needs only its new element.
    std::string type = stringOf((*element)["type"]).value_or("");
    bool caching = _currentUIDescription->isCacheControlInitial();
    auto shared = rowElement(path);
    std::shared_ptr<OvSkinnedTableViewCell> cell =
        std::dynamic_pointer_cast<OvSkinnedTableViewCell>(table.dequeueReusableCell(type));
    if (cell) {
        // The update takes no delegate, so it is set separately; a reused view may have lost its
        // own.
        cell->updateWithUIElement(shared, _formModel, caching);
        if (auto* view = cell->skinnedView())
            view->setDelegate(this);
    } else {
        // With no cell to reuse, one is built at the row's rectangle, with this controller as its
        // delegate from the start.
        cell = OvSkinnedTableViewCell::initWithUIElement(shared, skinFor(type), type, _formModel,
                                                         caching, this, table.rectForRow(path));
    }
    cell->setIndexPath(OvTableIndexPath{path.section, path.row});
    // A reused view would otherwise go on showing the row it was last drawn for.
    if (auto* view = cell->skinnedView())
        view->setNeedsDisplay();
    return cell;
}

std::optional<double> OvGenericTableViewController::heightForRow(platform::TableView& table,
                                                                 IndexPath path) {
    // The height is settled by the first of these that applies: the table's default for a missing
    // element, an override for the row, 0 without a skin, the measured height of a stretchy row,
    // the page's banner height, and last the skin's background.
    const Value* element = elementAt(path);
    if (!_currentUIDescription->dataAvailable() || !element)
        return table.rowHeight;
    // An override beats everything the skin says, and saves measuring the row.
    if (auto found = _rowHeightOverrides.find(path); found != _rowHeightOverrides.end())
        return found->second;
    auto type = stringOf((*element)["type"]);
    auto skin = type ? OvTheming::sharedInstance().getSkinDescription(*type) : nullptr;
    // An element whose type names no skin gets an empty row of no height.
    if (!skin)
        return 0.0;
    // The cell made here serves for measuring only and is then dropped, so it gets its own copy of
    // the element and no form model. A result of 0 or less is ignored and the fixed heights below
    // decide.
    if (OvTheming::itemIsStretchy(skin.get())) {
        // Measured at the table's width: the row's text wraps as it will in the row.
        auto cell = OvSkinnedTableViewCell::initWithUIElement(
            std::make_shared<Value>(*element), skin, "", nullptr, false, this,
            platform::Rect::make(0, 0, table.bounds().width(), table.rowHeight));
        double height = cell->determineHeightForRow();
        if (height > 0)
            return height;
    }
    // Outside the pull tab bannerOverrideHeight gives nothing, and the banner takes its
    // background's height like other rows.
    if (type == "lite_banner")
        if (auto height = bannerOverrideHeight(path.row, *element))
            return height;
    return OvTheming::dimensionsFromItem(OvTheming::itemForId("background", skin.get())).height();
}

void OvGenericTableViewController::didSelectRow(platform::TableView& table, IndexPath path) {
    auto found = rowElement(path);
    if (!found)
        return;
    Value element = *found;
    // Usage is logged for the tap itself, before any question is put, so it counts even when the
    // player then declines.
    if (element.contains("usage")) {
        Value usage = element["usage"];
        OvDataStore::sharedInstance().logUsageData(usage, false);
    }
    auto flags = stringOf(element["flags"]);
    auto href = stringOf(element["href"]);
    Rect rect = table.rectForRow(path);
    // The link and all that openUrlString will need are set aside until
    // modalViewControllerButtonPressedWithId hears the answer. Returning here leaves a pending
    // redirect untouched.
    if (auto question = stringOf(element["yesnoconfirm"])) {
        auto dialog = OvTheming::sharedInstance().uiDescriptionForTwoButtonDialogWithTitle(
            "Confirmation", *question, "Yes", "No");
        displayDialogWithUiDescription(dialog, this);
        _pendingConfirmedURLString = href;
        _pendingConfirmedUiElement = element;
        _pendingFlags = flags;
        _pendingRect = rect;
        return;
    }
    // The player has picked a redirecting row by hand, so the remembered redirect is dropped
    // rather than followed as well.
    if (element.contains("redirect"))
        _pendingRedirectElement = Value();
    if (href)
        openUrlString(*href, element, flags, rect, _tableView.get());
}

// Links --------------------------------------------------------------------------------

void OvGenericTableViewController::openUrlString(const std::string& link, const Value& element,
                                                 const std::optional<std::string>& flags,
                                                 const Rect& rect, platform::View* view) {
    // Any link stops the periodic refresh, including the two handled on the page itself below.
    cancelRefreshTimer();
    auto formId = stringOf(element["formid"]);
    // Only the highlight is special here; the link then goes on to be posted like any other.
    if (link == "ostrana://facebooklogin")
        clearSelection();
    // The element's own text comes first; the page's "defaults" are asked only when it has none.
    std::optional<std::string> smsText = stringOf(element["sms-text"]);
    if (!smsText) {
        const Value& defaults = _currentUIDescription->mainDataDictionary()["defaults"];
        smsText = stringOf(defaults["sms-text"]);
    }
    // Selecting all concerns the form model alone, so it ends here and no link is announced.
    if (link == "ostrana://selectall") {
        setAllSwitchesToOn();
        return;
    }
    // Flips one switch: a missing or 0 entry becomes 1 - 0 = 1, and the next tap gives 1 - 1 = 0.
    // The rule holds only for entries of 0 and 1. Without a form id just the highlight goes and
    // the table is reloaded.
    if (link == "ostrana://selectitem") {
        if (formId)
            _formModel->set(*formId, 1 - (*_formModel)[*formId].intValue(0));
        clearSelection();
        reloadSoon();
        return;
    }
    Value info = Value::dictionary();
    info.set("url", link);
    if (auto url = _currentUIDescription->url())
        info.set("sourceurl", *url);
    // Found anywhere in the flags, so it may stand among others.
    if (flags && flags->find("no_stack_push") != std::string::npos)
        info.set("nostackpush", "");
    info.set("rect", OvSkinnedView::rectString(rect));
    // Only the fact that there is a view is passed on, not its pointer, since the dictionary is
    // delivered later.
    if (view)
        info.set("view", true);
    if (smsText)
        info.set("sms-text", *smsText);
    // An empty contact list leaves whatever "contacts" the model already holds, and the form is
    // marked for submission either way.
    auto contactsAs = [&](Value contacts) {
        if (contacts.count() > 0)
            _formModel->set("contacts", std::move(contacts));
        info.set("formsubmit", "");
    };
    // The first match decides: a known form id hides "publishinfo", and that hides "templatetext".
    // Submitted forms and pictures also ask for no new page on the stack.
    if (formId == "submit") {
        info.set("formsubmit", "");
        info.set("nostackpush", "");
    } else if (formId == "submiturlencoded") {
        info.set("formsubmiturlencoded", "");
        info.set("nostackpush", "");
    } else if (formId == "submitcontactsnumbers") {
        contactsAs(OvAddressBookUtils::getArrayOfContactsWith(13, 4));
    } else if (formId == "submitcontactsextv2") {
        contactsAs(OvAddressBookUtils::getArrayOfContactsWith(15, 4));
    } else if (formId == "submitcontactsext") {
        contactsAs(OvAddressBookUtils::getArrayOfAddressBookEmailAddressesNamesAndContactIDs());
    } else if (formId == "submitcontacts") {
        contactsAs(OvAddressBookUtils::getArrayOfAddressBookEmailAddresses());
    } else if (formId == "getGameCenterFriends") {
        // Without Game Center support the link is dropped; with it the link goes once the
        // friends are known.
        auto& gameCenter = OvGameCenterSupport::sharedInstance();
        if (!gameCenter.isGameCenterSupportEnabled())
            return;
        std::weak_ptr<bool> alive = _alive;
        // The dictionary moves into the handler, which posts it once the answer is in.
        gameCenter.getGameCenterLocalPlayerFriendsListWithCompletionHandler(
            [this, alive, info = std::move(info)](
                std::optional<std::vector<OvGameCenterSupport::Friend>> friends,
                std::optional<OvGameCenterSupport::Error> error) mutable {
                if (alive.expired())
                    return;
                // After an error the link is still posted, but without the submit mark and with
                // the model unchanged.
                if (error) {
                    platform::Log::write(error->description);
                } else {
                    // Friends are filed as id to alias, for example "G:1" to "Ann". No list and no
                    // error counts as no friends: an empty dictionary is submitted.
                    Value aliases = Value::dictionary();
                    for (const auto& [id, alias] :
                         friends.value_or(std::vector<OvGameCenterSupport::Friend>{}))
                        aliases.set(id, alias);
                    _formModel->set("gcfriends", std::move(aliases));
                    info.set("formsubmit", "");
                }
                postTableLink(std::move(info));
            });
        // The shared post at the end must not be reached, because info has been moved from.
        return;
    } else if (formId == "imagesubmitlibrary" || formId == "imagesubmitcamera" ||
               formId == "imagesubmitalbum") {
        info.set(*formId, "");
        info.set("nostackpush", "");
    } else if (element.contains("publishinfo")) {
        info.set("publishinfo", element["publishinfo"]);
    } else if (auto text = stringOf(element["templatetext"])) {
        info.set("invitetext", *text);
    }
    postTableLink(std::move(info));
}

void OvGenericTableViewController::postTableLink(Value info) {
    // Posted after the touch handling in progress has finished.
    std::weak_ptr<bool> alive = _alive;
    // The controller is the sender, so an observer can find the page again through fromObject. If
    // the page goes away within the delay, the link is dropped.
    platform::Timer::schedule(kLinkPostDelay, false,
                              [this, alive, info = std::move(info)](platform::Timer&) {
                                  if (alive.expired())
                                      return;
                                  platform::NotificationCenter::defaultCenter().post(
                                      OvSkinnedView::kTableLinkNotification, this, info);
                              });
}

void OvGenericTableViewController::handleRedirectElement(const Value& element) {
    // A redirect without a link changes nothing. Otherwise the pending one is cleared before the
    // link is opened, so it is not followed a second time, and the first row's rectangle stands in
    // for a tapped one.
    auto href = stringOf(element["href"]);
    if (!href)
        return;
    _pendingRedirectElement = Value();
    openUrlString(*href, element, stringOf(element["flags"]), _tableView->rectForRow({0, 0}),
                  _tableView.get());
}

void OvGenericTableViewController::setAllSwitchesToOn() {
    // Every number in the model becomes 1, whatever it was; text and other entries are left alone.
    if (auto* values = _formModel->dictionaryValue())
        for (auto& [key, value] : *values)
            if (value.isNumber())
                value = 1;
    reloadSoon();
}

void OvGenericTableViewController::reloadSoon() {
    std::weak_ptr<bool> alive = _alive;
    // Put off to a later turn of the main loop, because the request can come from within the
    // table's own selection call, where the rows must not be rebuilt.
    platform::RunLoop::main().perform([this, alive] {
        if (!alive.expired())
            _tableView->reloadData();
    });
}

void OvGenericTableViewController::clearSelection() {
    if (auto selected = _tableView->indexPathForSelectedRow())
        _tableView->deselectRow(*selected, false);
}

void OvGenericTableViewController::skinnedViewButtonPressedWithId(
    OvSkinnedView&, const std::string& itemId, const std::string&,
    const std::optional<std::string>&) {
    // Containers that do not answer the back button are left alone, and other buttons do nothing
    // here.
    if (itemId == "backbutton" && _navController && _navController->answersGotBackNav())
        _navController->genericTableViewControllerGotBackNav();
}

// Dialogs ------------------------------------------------------------------------------

void OvGenericTableViewController::displayDialogWithUiDescription(
    const std::shared_ptr<OvAbstractServerData>& dialog, OvModalViewDelegate* delegate) {
    // One dialog at a time: the earlier one is closed before its pointer is replaced.
    if (_modalViewController)
        _modalViewController->dismiss();
    _modalViewController =
        OvModalViewController::initWithUIDescription(dialog, *_tableView, false, false, isPad());
    if (_modalViewController)
        _modalViewController->setDelegate(delegate);
    // The container is told even when no dialog could be made.
    if (_navController)
        _navController->genericTableViewControllerLoadedPage(*this);
}

void OvGenericTableViewController::modalViewControllerButtonPressedWithId(
    OvModalViewController&, const std::string& buttonId) {
    // The row that raised the question has stayed highlighted until now.
    clearSelection();
    // The marker sits in the link's place when the dialog leads back rather than on. Whichever
    // button is pressed, the container is told of the failed page. It may let go of this
    // controller in that call, so nothing is touched afterwards.
    if (_pendingConfirmedURLString == kGoBackMarker) {
        _pendingConfirmedURLString.reset();
        if (_navController)
            _navController->genericTableViewControllerFailedToLoadPage(*this);
        return;
    }
    // Emptied for every button, so an answer opens a link at most once and a refusal leaves none
    // behind.
    auto link = std::exchange(_pendingConfirmedURLString, std::nullopt);
    if (buttonId == "button1" && link)
        openUrlString(*link, _pendingConfirmedUiElement, _pendingFlags, _pendingRect,
                      _tableView.get());
}

// A news banner in the pull tab may be given its own height by the page.
std::optional<double> OvGenericTableViewController::bannerOverrideHeight(int row, const Value&) {
    if (!_navController || !_navController->isPullTab())
        return std::nullopt;
    auto overrides =
        _navController->bannerOverridesFromCurrentUiDescription(*_currentUIDescription);
    if (!overrides || !overrides->isArray())
        return std::nullopt;
    // The first entry for the row with a height other than 0 wins. For row 1, the entries {1, 0}
    // and {1, 90} (index, height) give 90, and a height that is not a number counts as 0. Only the
    // row is compared, not the section.
    for (const Value& entry : *overrides->arrayValue()) {
        if (!entry["elementIndex"].isNumber() || entry["elementIndex"].intValue(-1) != row)
            continue;
        double height = entry["height"].isNumber() ? entry["height"].realValue(0) : 0;
        if (height != 0)
            return height;
    }
    return std::nullopt;
}

void OvGenericTableViewController::flashScrollIndicators() {
    _tableView->flashScrollIndicators();
}

bool OvGenericTableViewController::shouldAutorotateToInterfaceOrientation(
    platform::InterfaceOrientation orientation) const {
    return OvTheming::shouldAutorotateToInterfaceOrientationStockAnswer(
        static_cast<int>(orientation));
}

void OvGenericTableViewController::willRotateToInterfaceOrientation(
    platform::InterfaceOrientation orientation, double duration) {
    // Only an open dialog hears of the rotation from here.
    if (_modalViewController)
        _modalViewController->willRotateToInterfaceOrientation(orientation, duration);
}

void OvGenericTableViewController::didReceiveMemoryWarning() {
    // Stops the repeated fetching; the page and its row copies stay.
    cancelRefreshTimer();
}

void OvGenericTableViewController::willDealloc() {
    // Called ahead of the destructor, while others may still hold the controller: it cuts the ways
    // in which the table, the cells and the container would go on working with it. The data source
    // stays set until the destructor.
    _tableView->setDelegate(nullptr);
    // From now on swipes, dragging and the back button find no container and do nothing.
    _navController = nullptr;
    for (auto* cell : _tableView->visibleCells())
        if (auto* skinned = dynamic_cast<OvSkinnedTableViewCell*>(cell))
            if (auto* view = skinned->skinnedView(); view && view->delegate() == this)
                view->setDelegate(nullptr);
}
