#pragma once

#include "ostrana/ui/OvModalViewDelegate.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvSkinnedViewDelegate.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class OvAbstractServerData;
class OvEventButton;
class OvGenericTableView;
class OvMainNavControllerInterface;
class OvModalViewController;
class OvTabLoadingView;
class OvUIDescription;

namespace platform {
class SwipeRecognizer;
class Timer;
} // namespace platform

/// Shows one server-described page as a table: a section per group, a row per element,
/// each row a skinned cell drawn through the skin its "type" names. It loads the page
/// through the fetch manager and redraws when the fetch completes, hides what this device
/// cannot do, asks yes/no confirmations, shows the no-connection dialog, and turns a
/// tapped row into a "tablelink" notification for its container.
///
/// Page values of an unexpected type ("flags", "href", "formid", …) read as absent. A page
/// element with "redirect" is never followed on its own: its row waits for the player's
/// tap like any other link. Its view is its table and fits whatever frame the container
/// gives it. Main thread only.
class OvGenericTableViewController : public platform::ViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate,
                                     public OvSkinnedViewDelegate,
                                     public OvModalViewDelegate {
public:
    using FormModel = std::shared_ptr<platform::Value>;

    static constexpr const char* kGoBackMarker = "ostrana://goback";
    static constexpr double kRefreshDelay = 1.0;
    static constexpr double kLinkPostDelay = 0.01;
    static constexpr int kPagePriority = 10;

    static std::shared_ptr<OvGenericTableViewController>
    initWithUIDescription(std::shared_ptr<OvUIDescription> page, FormModel formModel,
                          OvMainNavControllerInterface* navController,
                          std::optional<std::string> progressSkin,
                          std::optional<std::string> progressSkinNoBack, bool backBar);
    OvGenericTableViewController(std::shared_ptr<OvUIDescription> page, FormModel formModel,
                                 OvMainNavControllerInterface* navController,
                                 std::optional<std::string> progressSkin,
                                 std::optional<std::string> progressSkinNoBack, bool backBar);
    ~OvGenericTableViewController() override;

    /// The controller posting a notification, when `object` is a live page controller.
    static OvGenericTableViewController* fromObject(const void* object);

    OvGenericTableView& tableView() const { return *_tableView; }
    const std::shared_ptr<OvUIDescription>& currentUIDescription() const {
        return _currentUIDescription;
    }
    const FormModel& formModel() const { return _formModel; }
    OvMainNavControllerInterface* navController() const { return _navController; }

    /// Follows a link: commands of the page itself, else a "tablelink" notification posted
    /// 0.01 s later.
    void openUrlString(const std::string& link, const platform::Value& element,
                       const std::optional<std::string>& flags, const platform::Rect& rect,
                       platform::View* view);
    void setAllSwitchesToOn();
    void clearSelection();
    void showProgressIndicator();
    void removeProgressIndicator();
    void showTabLoadingView();
    void removeTabLoadingView();
    void cancelRefreshTimer();
    void startRefreshTimerForUIDescription(const std::shared_ptr<OvUIDescription>& page);
    /// Opens the element's "href" (when it has one); called when its row is tapped.
    void handleRedirectElement(const platform::Value& element);
    void displayDialogWithUiDescription(const std::shared_ptr<OvAbstractServerData>& dialog,
                                        OvModalViewDelegate* delegate);
    void setDimAmount(double amount);
    double totalHeight();
    platform::Size contentSizeForViewInPopoverView() { return {320, totalHeight()}; }
    /// Shows the table's scroll indicators for a moment.
    void flashScrollIndicators();
    /// Detaches the controller before its container lets go of it.
    void willDealloc();
    void setPrefetchImageUrls(bool prefetch) { _prefetchImageUrls = prefetch; }
    bool rowReadyForDisplay() const { return _rowReadyForDisplay; }

    // What the page is doing.
    OvModalViewController* modalViewController() const { return _modalViewController.get(); }
    const std::optional<std::string>& pendingConfirmedURLString() const {
        return _pendingConfirmedURLString;
    }
    bool isRefreshPending() const { return _refreshPageTimer != nullptr; }
    OvSkinnedView* progressIndicator() const { return _progressIndicator.get(); }
    OvEventButton* dimmingButton() const { return _dimmingButton.get(); }
    OvTabLoadingView* tabLoadingView() const { return _tabLoadingView.get(); }
    /// The page's element with "redirect", kept until its row is tapped.
    const platform::Value& pendingRedirectElement() const { return _pendingRedirectElement; }
    std::map<platform::IndexPath, double> _rowHeightOverrides;

    // The table's data source and delegate.
    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                        platform::IndexPath path) override;
    std::optional<std::string> titleForHeader(platform::TableView&, int section) override;
    std::optional<double> heightForRow(platform::TableView& table,
                                       platform::IndexPath path) override;
    void didSelectRow(platform::TableView& table, platform::IndexPath path) override;

    // Skinned views and dialogs.
    void skinnedViewButtonPressedWithId(OvSkinnedView& view, const std::string& itemId,
                                        const std::string& itemType,
                                        const std::optional<std::string>& themeUrl) override;
    void dataForRowReady(OvSkinnedView&) override { _rowReadyForDisplay = true; }
    void modalViewControllerButtonPressedWithId(OvModalViewController& dialog,
                                                const std::string& buttonId) override;

    // Rotation and memory.
    /// The theme's stock answer: the orientations the session is locked to, else the
    /// device's current one.
    bool shouldAutorotateToInterfaceOrientation(
        platform::InterfaceOrientation orientation) const override;
    /// Passed on to the dialog over the page.
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                          double duration) override;
    /// Drops the pending refresh of a mutable page. This desktop sends no memory warnings of
    /// its own; a host that runs short of memory calls it.
    void didReceiveMemoryWarning() override;

    /// A fetch completion for the page (or a banner image of it).
    void fetchUpdateNotification(const platform::Notification& notification);
    /// Removes the elements this device cannot serve.
    static void removeUnsupportedElementsFromUiDescription(OvUIDescription& page);
    static bool elementIsUnsupported(const platform::Value& element);

private:
    void observePage();
    void passDraggingToPullTab();
    void applyTableLooks();
    void takeNewPage(const std::shared_ptr<OvUIDescription>& page);
    void doCheckPrefetchImageUrls();
    void activateUiCheck();
    void reloadSoon();
    void postTableLink(platform::Value info);
    std::shared_ptr<OvSkinnedView::Skin::element_type> skinFor(const std::string& type) const;
    const platform::Value* elementAt(platform::IndexPath path) const;
    std::optional<double> bannerOverrideHeight(int row, const platform::Value& element);
    OvSkinnedView::Element rowElement(platform::IndexPath path);

    std::shared_ptr<OvUIDescription> _currentUIDescription;
    FormModel _formModel;
    OvMainNavControllerInterface* _navController = nullptr; // not owned
    bool _shouldHaveBackBar = false;
    std::optional<std::string> _progressSkin;
    std::optional<std::string> _progressSkinNoBack;
    std::shared_ptr<OvGenericTableView> _tableView;
    std::shared_ptr<OvSkinnedView> _progressIndicator;
    std::shared_ptr<OvTabLoadingView> _tabLoadingView;
    std::optional<std::string> _pendingConfirmedURLString;
    platform::Value _pendingConfirmedUiElement;
    std::optional<std::string> _pendingFlags;
    platform::Rect _pendingRect;
    std::shared_ptr<OvModalViewController> _modalViewController;
    std::shared_ptr<platform::Timer> _refreshPageTimer;
    std::shared_ptr<OvEventButton> _dimmingButton;
    std::shared_ptr<platform::SwipeRecognizer> _leftSwipeRecognizer;
    std::shared_ptr<platform::SwipeRecognizer> _rightSwipeRecognizer;
    platform::Value _pendingRedirectElement;
    std::map<platform::IndexPath, OvSkinnedView::Element> _rowElements;
    bool _rowReadyForDisplay = false;
    bool _prefetchImageUrls = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
