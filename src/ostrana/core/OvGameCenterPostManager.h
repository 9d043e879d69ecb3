#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {
class Archive;
}

/// The Game Center reports (scores and achievements) the client has prepared but Game
/// Center has not accepted yet, per player, kept in "GCPostManager" in Documents and handed
/// to the game's Game Center at most two at a time, for the current player only.
///
/// A player key is the Game Center player id, or "none" for reports made before a player
/// was known; those move to the player once one signs in. A refused report stays queued
/// and is skipped until the network changes or `retryAllPosts`. Reports are told apart by
/// identity, not by content. Unlike the post queue, the file is written at once on the
/// calling thread.
///
/// Main thread only.
class OvGameCenterPostManager {
public:
    struct Score {
        std::string category;
        std::int64_t value = 0;
    };
    struct Achievement {
        std::string identifier;
        double percentComplete = 0;
    };
    using Report = std::variant<Score, Achievement>;
    using Item = std::shared_ptr<Report>;
    using Lists = std::map<std::string, std::vector<Item>>;

    static constexpr const char* kFileName = "GCPostManager";
    /// The queue file's cap, far above a queue of scores and achievements.
    static constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;
    static constexpr const char* kNoPlayer = "none";
    static constexpr int kPostBudget = 2;

    /// Reads the file in Documents and listens for network changes.
    OvGameCenterPostManager();
    /// Writes the file.
    ~OvGameCenterPostManager();
    OvGameCenterPostManager(const OvGameCenterPostManager&) = delete;
    OvGameCenterPostManager& operator=(const OvGameCenterPostManager&) = delete;

    static Item score(std::string category, std::int64_t value);
    static Item achievement(std::string identifier, double percentComplete);
    /// The score's category or the achievement's identifier.
    static const std::string& identifierOf(const Report& report);

    void scheduleDataForPost(const Item& item, const std::string& user);
    /// Drops the player's reports of that category or achievement (the file is not written).
    void clearPostQueueWithGameCenterId(const std::string& gameCenterId, const std::string& user);
    void startPosting();
    void stopPosting() { _isPosting = false; }
    bool isPosting() const { return _isPosting; }
    void clearData();
    void retryAllPosts();
    void reachabilityChanged();
    void convertNullUserDataToUseCurrentGameCenterUser();
    void processOutstandingData();

    bool isItemBeingPosted(const Item& item, const std::string& user) const;
    bool hasItemBeenPostedAndFailed(const Item& item, const std::string& user) const;
    void postItemFinished(const Item& item, const std::string& user, bool success);

    /// Told of every report Game Center accepted, with the player key.
    std::function<void(const Report&, const std::string& user)> onItemPosted;

    const Lists& queue() const { return _serverDataDictionary; }
    bool writeToFile();
    void readFromFile();
    std::filesystem::path saveFilePath() const;

private:
    void doGameCenterPost(const Item& item, const std::string& user);
    void postItemSucceeded(const Item& item, const std::string& user);
    static bool holds(const Lists& lists, const Item& item, const std::string& user);

    Lists _serverDataDictionary;
    Lists _requestsBeingProcessed;
    Lists _requestsFailed;
    bool _isPosting = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
