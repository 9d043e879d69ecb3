/*
 * Holds Game Center reports in one list per player and works through the current player's list a
 * few at a time. A scheduled report is queued and saved; if posting is on, processOutstandingData
 * hands reports to Game Center and doGameCenterPost receives the answers. A report stays in the
 * queue while it is in flight and after a refusal, and two side lists, one for reports in flight
 * and one for refused reports, tell later passes to skip it. An accepted report leaves the queue,
 * the file is rewritten, the listener is told and another pass is put on the main run loop.
 */
#include "ostrana/core/OvGameCenterPostManager.h"

#include "ostrana/core/OvArchiveFile.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvPrivateSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/services/GameCenter.h"

#include <algorithm>

using platform::Archive;
using platform::Value;

namespace {

// These names are stored in the file and matched again on reading, so changing one makes existing
// queues unreadable.
constexpr const char* kArchiveClass = "GCPostManager";
constexpr const char* kRootKey = "root";
constexpr const char* kScoreClass = "GKScore";
constexpr const char* kAchievementClass = "GKAchievement";

// Saves the content of a report but not its identity, so a report read back is a new item that
// equals no earlier pointer.
Value encodeItem(const OvGameCenterPostManager::Report& report) {
    if (const auto* score = std::get_if<OvGameCenterPostManager::Score>(&report))
        return Archive(kScoreClass)
            .set("category", score->category)
            .set("value", score->value)
            .toValue();
    const auto& achievement = std::get<OvGameCenterPostManager::Achievement>(report);
    return Archive(kAchievementClass)
        .set("identifier", achievement.identifier)
        .set("percentComplete", achievement.percentComplete)
        .toValue();
}

// Tries each known class name in turn and gives null for anything else, which decodeList drops
// without losing the rest of the list.
OvGameCenterPostManager::Item decodeItem(const Value& value) {
    if (auto score = Archive::fromValue(value, kScoreClass))
        return OvGameCenterPostManager::score(score->get("category").stringValue(),
                                              score->get("value").integerValue());
    if (auto achievement = Archive::fromValue(value, kAchievementClass))
        return OvGameCenterPostManager::achievement(
            achievement->get("identifier").stringValue(),
            achievement->get("percentComplete").realValue());
    return nullptr;
}

std::vector<OvGameCenterPostManager::Item> decodeList(const Value& list) {
    std::vector<OvGameCenterPostManager::Item> items;
    // A value that is not an array gives an empty list.
    if (const auto* entries = list.arrayValue())
        for (const auto& entry : *entries)
            if (auto item = decodeItem(entry))
                items.push_back(std::move(item));
    return items;
}

void eraseItem(std::vector<OvGameCenterPostManager::Item>& list,
               const OvGameCenterPostManager::Item& item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

// The saved queue is loaded before the observer is added, so a network change finds it in place.
// The observer captures this, which is why the destructor has to remove it.
OvGameCenterPostManager::OvGameCenterPostManager() {
    readFromFile();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::Reachability::kChangedNotification,
        [this](const platform::Notification&) { reachabilityChanged(); });
}

OvGameCenterPostManager::~OvGameCenterPostManager() {
    *_alive = false;
    writeToFile();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

OvGameCenterPostManager::Item OvGameCenterPostManager::score(std::string category,
                                                             std::int64_t value) {
    return std::make_shared<Report>(Score{std::move(category), value});
}

OvGameCenterPostManager::Item OvGameCenterPostManager::achievement(std::string identifier,
                                                                   double percentComplete) {
    return std::make_shared<Report>(Achievement{std::move(identifier), percentComplete});
}

const std::string& OvGameCenterPostManager::identifierOf(const Report& report) {
    if (const auto* score = std::get_if<Score>(&report))
        return score->category;
    return std::get<Achievement>(report).identifier;
}

// Two items with the same content are both kept, since nothing here compares contents. A null item
// is ignored, so the rest of the class can dereference queue entries without a check.
void OvGameCenterPostManager::scheduleDataForPost(const Item& item, const std::string& user) {
    if (!item)
        return;
    _serverDataDictionary[user].push_back(item);
    if (_isPosting)
        processOutstandingData();
    // Covers the cases where posting is off or processOutstandingData returned before reaching its
    // own write.
    writeToFile();
}

void OvGameCenterPostManager::clearPostQueueWithGameCenterId(const std::string& gameCenterId,
                                                             const std::string& user) {
    auto it = _serverDataDictionary.find(user);
    if (it == _serverDataDictionary.end())
        return;
    auto& list = it->second;
    // Compares the identifier alone, so a score and an achievement sharing it both go. A report
    // already in flight is not recalled, and its acceptance still reaches onItemPosted.
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [&](const Item& item) { return identifierOf(*item) == gameCenterId; }),
        list.end());
}

void OvGameCenterPostManager::startPosting() {
    // The flag decides whether scheduleDataForPost starts a pass at once; processOutstandingData
    // does not read it.
    _isPosting = true;
    processOutstandingData();
}

void OvGameCenterPostManager::clearData() {
    stopPosting();
    _serverDataDictionary.clear();
}

void OvGameCenterPostManager::retryAllPosts() {
    writeToFile();
    // Forgetting the refusals is what makes those reports eligible again, because they never left
    // the queue.
    _requestsFailed.clear();
    processOutstandingData();
}

void OvGameCenterPostManager::reachabilityChanged() {
    _requestsFailed.clear();
    processOutstandingData();
}

void OvGameCenterPostManager::convertNullUserDataToUseCurrentGameCenterUser() {
    if (_serverDataDictionary.empty())
        return;
    auto player = OvGameCenterSupport::sharedInstance().getGameCenterLocalPlayerID();
    auto none = _serverDataDictionary.find(kNoPlayer);
    if (!player || none == _serverDataDictionary.end())
        return;
    // The list is moved out before the erase, which invalidates the iterator to it.
    auto list = std::move(none->second);
    _serverDataDictionary.erase(none);
    _serverDataDictionary[*player] = std::move(list);
    writeToFile();
}

void OvGameCenterPostManager::processOutstandingData() {
    if (OvPrivateSession::sharedInstance().valueForWorkaroundSetting(
            OvPrivateSession::AvoidBackgroundActivity) == "YES")
        return;
    // Saved before the checks below, so the queue reaches the disk even when nobody is signed in
    // and nothing can be posted.
    writeToFile();
    if (_serverDataDictionary.empty())
        return;
    // Starts the notices that lead to reachabilityChanged, which gives refused reports another
    // try.
    if (auto* reachability = OvPrivateSession::sharedInstance().getReachability())
        reachability->startNotifier();
    auto& support = OvGameCenterSupport::sharedInstance();
    if (!support.isGameCenterSupportEnabled() || !support.isLocalPlayerAuthenticated())
        return;
    auto player = support.getGameCenterLocalPlayerID();
    if (!player)
        return;
    auto it = _serverDataDictionary.find(*player);
    if (it == _serverDataDictionary.end() || it->second.empty())
        return;
    // Counts the reports started by this call; skipped ones cost nothing. With A in flight, B
    // refused and C, D, E waiting, a budget of 2 starts C and D and leaves E for a later pass.
    int budget = kPostBudget;
    auto list = it->second; // a post may change the list
    for (const auto& item : list) {
        if (budget <= 0)
            break;
        if (isItemBeingPosted(item, *player) || hasItemBeenPostedAndFailed(item, *player))
            continue;
        doGameCenterPost(item, *player);
        --budget;
    }
}

// Compares shared pointers, so an equal report in another object does not match. A user without a
// list holds nothing.
bool OvGameCenterPostManager::holds(const Lists& lists, const Item& item, const std::string& user) {
    auto it = lists.find(user);
    return it != lists.end() &&
           std::find(it->second.begin(), it->second.end(), item) != it->second.end();
}

bool OvGameCenterPostManager::isItemBeingPosted(const Item& item, const std::string& user) const {
    return holds(_requestsBeingProcessed, item, user);
}

bool OvGameCenterPostManager::hasItemBeenPostedAndFailed(const Item& item,
                                                         const std::string& user) const {
    return holds(_requestsFailed, item, user);
}

void OvGameCenterPostManager::doGameCenterPost(const Item& item, const std::string& user) {
    bool isScore = std::holds_alternative<Score>(*item);
    // Entered before the call to Game Center, so a pass that runs while the answer is pending does
    // not post the same item twice.
    _requestsBeingProcessed[user].push_back(item);
    // The weak pointer expires with the manager, so an answer that comes later returns before
    // touching this. The item itself is captured by value and outlives a cleared queue.
    std::weak_ptr<bool> alive = _alive;
    auto done = [this, alive, item, user, isScore](std::optional<platform::GameCenterError> error) {
        if (alive.expired())
            return;
        if (error) {
            platform::Log::write(isScore
                                     ? "An error occured posting to the game center leaderboards"
                                     : "An error occured when posting Game Center acheivement");
            platform::Log::write("Error: " + error->description);
            postItemFinished(item, user, false);
            return;
        }
        postItemFinished(item, user, true);
        // The next pass goes through the run loop instead of being called from inside this
        // completion. The manager may be gone by then, hence the second check. A refusal starts no
        // pass.
        platform::RunLoop::main().perform([this, alive] {
            if (!alive.expired())
                processOutstandingData();
        });
    };
    auto& gameCenter = platform::GameCenter::shared();
    if (const auto* score = std::get_if<Score>(item.get()))
        gameCenter.reportScore(score->category, score->value, done);
    else {
        const auto& achievement = std::get<Achievement>(*item);
        gameCenter.reportAchievement(achievement.identifier, achievement.percentComplete, done);
    }
}

void OvGameCenterPostManager::postItemFinished(const Item& item, const std::string& user,
                                               bool success) {
    if (success)
        postItemSucceeded(item, user);
    else
        _requestsFailed[user].push_back(item);
    // Comes last, so the item is in the in-flight list until it has left the queue or joined the
    // refused list, with no gap in which a pass could pick it up again.
    eraseItem(_requestsBeingProcessed[user], item);
}

void OvGameCenterPostManager::postItemSucceeded(const Item& item, const std::string& user) {
    auto it = _serverDataDictionary.find(user);
    if (it != _serverDataDictionary.end()) {
        eraseItem(it->second, item);
        // Empty lists are removed so that the emptiness test in processOutstandingData holds once
        // everything is accepted.
        if (it->second.empty())
            _serverDataDictionary.erase(it);
    }
    // Written before the listener runs, so the saved queue is already without this report when the
    // listener acts on it.
    writeToFile();
    if (onItemPosted)
        onItemPosted(*item, user);
}

std::filesystem::path OvGameCenterPostManager::saveFilePath() const {
    return platform::Paths::documents() / kFileName;
}

// Writes a dictionary from player key to an array of reports. In-flight and refused reports are
// included because they are still queued; the side lists are not saved, so after a restart both
// kinds are tried again.
bool OvGameCenterPostManager::writeToFile() {
    Value root = Value::dictionary();
    for (const auto& [user, items] : _serverDataDictionary) {
        Value list = Value::array();
        for (const auto& item : items)
            list.append(encodeItem(*item));
        root.set(user, std::move(list));
    }
    return OvArchiveFile::write(saveFilePath(), Archive(kArchiveClass).set(kRootKey, root),
                                kMaxFileBytes);
}

void OvGameCenterPostManager::readFromFile() {
    auto reading =
        OvArchiveFile::read(saveFilePath(), kArchiveClass, "Game Center post queue", kMaxFileBytes);
    // Without a readable root the queue in memory stays as it was.
    if (!reading.root)
        return;
    const Value& root = reading.root->get(kRootKey);
    if (const auto* players = root.dictionaryValue()) {
        _serverDataDictionary.clear();
        for (const auto& [user, list] : *players)
            _serverDataDictionary[user] = decodeList(list);
    } else if (root.isArray()) {
        // A bare array carries no player keys, so its reports are added under "none" until a
        // player is known. The dictionary form above replaces the queue instead.
        auto& none = _serverDataDictionary[kNoPlayer];
        for (auto& item : decodeList(root))
            none.push_back(std::move(item));
    }
}
