/*
 * Keeps a local player, achievements and scores in one property list that is read at construction
 * and held in memory as `store`. A call that changes it first asks `refusal`, then alters `store`,
 * writes the whole of it with `save`, and puts the previous store back if a new player, an
 * achievement or a score could not be written. Completions are queued through `deliver` with the
 * values they need, so they report the state at the time of the call. Signing in has to come
 * first, as the other asynchronous calls are refused without it.
 */
#include "platform/services/GameCenter.h"

#include "platform/foundation/FileAside.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <algorithm>
#include <string_view>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// These names are the file format of the store: after a change to one, the entries already saved
// under the old name would no longer be found.
constexpr const char* kPlayerKey = "localPlayer";
constexpr const char* kPlayersKey = "players";
constexpr const char* kAchievementsKey = "achievements";
constexpr const char* kScoresKey = "scores";

std::unique_ptr<GameCenter>& sharedService() {
    static std::unique_ptr<GameCenter> service;
    return service;
}

// Drops the store's entries that the service cannot use as they stand: a local player that
// is no dictionary (or whose id is no text), and "players", "achievements" (percentages) or
// "scores" (a dictionary of best and count per category) of another shape. Answers what
// was dropped, for the log.
std::vector<std::string> dropMisshapen(Value& store) {
    std::vector<std::string> dropped;
    // The reason is passed in as finished text, because the entry it describes is gone once `drop`
    // has erased it.
    auto drop = [&](const char* key, const std::string& why) {
        dropped.push_back(std::string(key) + " (" + why + ")");
        store.erase(key);
    };
    const Value& player = store[kPlayerKey];
    if (!player.isNone() && !player.isDictionary())
        drop(kPlayerKey, player.describe() + " is not a dictionary");
    else if (player.isDictionary() && !player["playerID"].isString())
        drop(kPlayerKey, "its playerID " + player["playerID"].describe() + " is not text");
    for (const char* key : {kPlayersKey, kAchievementsKey, kScoresKey}) {
        const Value& entry = store[key];
        if (!entry.isNone() && !entry.isDictionary())
            drop(key, entry.describe() + " is not a dictionary");
    }
    // The good entries are gathered in a new dictionary that replaces the old one after the loop,
    // so nothing is removed from the dictionary being walked. With {"a": 50, "b": "x"}, "a" stays
    // and "achievements.b" is listed as dropped.
    if (const auto* achievements = store[kAchievementsKey].dictionaryValue()) {
        Value kept = Value::dictionary();
        for (const auto& [identifier, percent] : *achievements)
            if (percent.isNumber())
                kept.set(identifier, percent);
            else
                dropped.push_back(std::string(kAchievementsKey) + "." + identifier + " (" +
                                  percent.describe() + " is not a percentage)");
        store.set(kAchievementsKey, std::move(kept));
    }
    // Only "best" decides whether a category is kept; its "reports" count is not examined.
    if (const auto* scores = store[kScoresKey].dictionaryValue()) {
        Value kept = Value::dictionary();
        for (const auto& [category, entry] : *scores)
            if (entry.isDictionary() && entry["best"].isNumber())
                kept.set(category, entry);
            else
                dropped.push_back(std::string(kScoresKey) + "." + category + " (" +
                                  entry.describe() + " holds no best score)");
        store.set(kScoresKey, std::move(kept));
    }
    return dropped;
}

// Gives a dictionary in every case: an empty one when there is no file or an unreadable one,
// otherwise the loaded store, mended if needed. A file whose top level is no dictionary counts as
// unreadable too.
Value readStore(const fs::path& file) {
    // Whatever stands there is read or set aside: a link in a loop is no missing file.
    if (!RegularFile::entryExists(file))
        return Value::dictionary();
    std::error_code error;
    auto loaded = PropertyList::readFile(file, GameCenter::kMaxFileBytes);
    if (loaded && loaded->isDictionary()) {
        auto dropped = dropMisshapen(*loaded);
        if (dropped.empty())
            return std::move(*loaded);
        // What is dropped may be the player's: a copy of the store as it stood is kept, and
        // the repaired store written back, so the next read finds nothing to mend.
        fs::path copy = FileAside::copy(file, "repaired", error);
        std::string what;
        for (const auto& entry : dropped)
            what += (what.empty() ? "" : ", ") + entry;
        Log::write("Game Center store " + file.string() + " held " + what + "; a copy is kept as " +
                   copy.string() + (error ? " (failed: " + error.message() + ")" : ""));
        PropertyList::writeFile(file, *loaded);
        return std::move(*loaded);
    }
    // Moving the file away keeps its contents: the caller goes on with an empty store, and its
    // next `save` writes to this very path.
    fs::path aside = FileAside::move(file, "unreadable", error);
    Log::write("Game Center store " + file.string() + " unreadable; moved aside to " +
               aside.string() + (error ? " (failed: " + error.message() + ")" : ""));
    return Value::dictionary();
}

} // namespace

// Paths and settings are read only when the service is made, so a later change to them shows only
// after `resetShared`.
GameCenter& GameCenter::shared() {
    auto& service = sharedService();
    if (!service)
        service =
            std::make_unique<GameCenter>(Paths::preferences() / "GameCenter.plist",
                                         Paths::bundle() / "gamecenter" / "achievements.plist",
                                         Settings::value(Settings::kGameCenterIdentifierPrefix));
    return *service;
}

// Destroys the service, so a reference obtained from `shared()` earlier must not be used
// afterwards.
void GameCenter::resetShared() {
    sharedService().reset();
}

GameCenter::GameCenter(fs::path storeFile, fs::path descriptions, std::string identifierPrefix,
                       std::string localAlias)
    : file(std::move(storeFile)), descriptionsFile(std::move(descriptions)),
      prefix(std::move(identifierPrefix)), alias(std::move(localAlias)), store(readStore(file)) {
    if (alias.empty())
        alias = "Player";
}

// Works in steps: pick a name, drop control characters, limit the length, trim spaces. Trimming
// comes last so that a space left at the end by the cut goes as well, and a name with nothing left
// becomes "Player".
std::string GameCenter::desktopUserName() {
    std::string name;
    if (const passwd* account = getpwuid(getuid())) {
        // The comment field starts with the full name; further fields follow commas.
        if (account->pw_gecos)
            name = std::string(account->pw_gecos)
                       .substr(0, std::string_view(account->pw_gecos).find(','));
        if (name.find_first_not_of(' ') == std::string::npos && account->pw_name)
            name = account->pw_name;
    }
    std::string clean;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            clean += c;
    constexpr std::size_t kMostBytes = 40;
    if (clean.size() > kMostBytes) {
        // `clean[cut]` is the first byte to be left out. If it continues a UTF-8 character, the
        // cut moves back to that character's first byte: one that fills bytes 39 to 41 is dropped
        // whole and 39 bytes remain.
        std::size_t cut = kMostBytes;
        // Never in the middle of a character.
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80)
            --cut;
        clean.resize(cut);
    }
    auto first = clean.find_first_not_of(' ');
    if (first == std::string::npos)
        return "Player";
    return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

// The one gate for the asynchronous calls; no value means go ahead. An unreachable service is
// reported before a missing sign-in. Only `authenticateLocalPlayer` passes false, since it is the
// call that sets `authenticated`.
std::optional<GameCenterError> GameCenter::refusal(bool needsPlayer) const {
    if (failing)
        return GameCenterError{"The Game Center service is not reachable"};
    if (needsPlayer && !authenticated)
        return GameCenterError{"The local player is not authenticated"};
    return std::nullopt;
}

// An error from making the folder is not looked at: if the folder is missing, the write fails and
// its result tells the caller.
bool GameCenter::save() {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    return PropertyList::writeFile(file, store);
}

// The work runs after the asking call has returned, so it must own what it uses; callers move or
// copy their results into the lambda and leave out an empty completion.
void GameCenter::deliver(std::function<void()> work) {
    RunLoop::main().perform(std::move(work));
}

void GameCenter::record(GameCenterCall call, std::string identifier, double percent,
                        std::int64_t score, bool succeeded) {
    log.push_back(GameCenterRequest{call, std::move(identifier), percent, score, succeeded});
}

// A first sign-in stores a new player and announces the authentication. With "Ann" stored and
// `alias` "Anna", the name is updated and the player change is announced as well. Signing in again
// under the same name saves and posts nothing, but the completion still runs. When the service is
// failing, an earlier sign-in is left as it was.
void GameCenter::authenticateLocalPlayer(Completion completion) {
    auto error = refusal(false);
    if (!error) {
        bool known = store[kPlayerKey].isDictionary();
        Value player = known ? store[kPlayerKey] : Value::dictionary().set("playerID", "G:local");
        bool renamed = known && player["alias"].stringValue() != alias;
        if (!known || renamed) {
            Value previous = store;
            player.set("alias", alias);
            store.set(kPlayerKey, std::move(player));
            // A player who cannot be kept cannot sign in; a new name that cannot be kept
            // only lasts for this run.
            if (!save() && !known) {
                store = std::move(previous);
                error = GameCenterError{"Cannot keep the local player"};
            }
        }
        // Both facts are taken before the flag changes. The notifications are queued ahead of the
        // completion below, and `self` is held as a plain pointer that serves only as the
        // notification's object.
        bool wasAuthenticated = authenticated;
        authenticated = !error;
        if (authenticated && (!wasAuthenticated || renamed))
            deliver([self = static_cast<const void*>(this), signedIn = !wasAuthenticated, renamed] {
                if (signedIn)
                    NotificationCenter::defaultCenter().post(kAuthenticationDidChangeNotification,
                                                             self);
                if (renamed)
                    NotificationCenter::defaultCenter().post(kPlayerDidChangeNotification, self);
            });
    }
    record(GameCenterCall::Authenticate, {}, 0, 0, !error);
    if (completion)
        deliver([completion = std::move(completion), error] { completion(error); });
}

// The flag is cleared before posting, so an observer that asks finds the player signed out. Unlike
// signing in, this posts directly and not through `deliver`; a second call posts nothing.
void GameCenter::signOut() {
    if (!authenticated)
        return;
    authenticated = false;
    NotificationCenter::defaultCenter().post(kAuthenticationDidChangeNotification, this);
}

// The store keeps the player after a sign-out, so the flag has to be asked and not the store.
std::optional<std::string> GameCenter::localPlayerID() const {
    if (!authenticated)
        return std::nullopt;
    return store[kPlayerKey]["playerID"].stringValue();
}

std::optional<std::string> GameCenter::localPlayerAlias() const {
    if (!authenticated)
        return std::nullopt;
    return store[kPlayerKey]["alias"].stringValue();
}

// A store without friends gives an empty list and no error; the list itself is absent only when
// the call was refused. Entries that are not text are skipped.
void GameCenter::loadFriends(FriendsCompletion completion) {
    auto error = refusal(true);
    std::optional<std::vector<std::string>> ids;
    if (!error) {
        ids.emplace();
        if (const auto* friends = store[kPlayerKey]["friends"].arrayValue())
            for (const auto& id : *friends)
                if (id.isString())
                    ids->push_back(id.stringValue());
    }
    if (completion)
        deliver([completion = std::move(completion), ids = std::move(ids), error] {
            completion(ids, error);
        });
}

// An id asked for twice is answered twice. The `alias` in the loop is the found player's and hides
// the member of that name.
void GameCenter::loadPlayers(const std::vector<std::string>& ids, PlayersCompletion completion) {
    auto error = refusal(true);
    std::optional<std::vector<GameCenterPlayer>> players;
    if (!error) {
        players.emplace();
        for (const auto& id : ids)
            if (const Value& alias = store[kPlayersKey][id]; alias.isString())
                players->push_back({id, alias.stringValue()});
    }
    if (completion)
        deliver([completion = std::move(completion), players = std::move(players), error] {
            completion(players, error);
        });
}

// Does not ask for a sign-in, unlike `loadAchievements`, which checks first and then uses this.
std::vector<GameCenterAchievement> GameCenter::achievements() const {
    std::vector<GameCenterAchievement> list;
    if (const auto* entries = store[kAchievementsKey].dictionaryValue())
        for (const auto& [identifier, percent] : *entries)
            list.push_back({identifier, percent.realValue()});
    return list;
}

void GameCenter::loadAchievements(AchievementsCompletion completion) {
    auto error = refusal(true);
    record(GameCenterCall::LoadAchievements, {}, 0, 0, !error);
    std::optional<std::vector<GameCenterAchievement>> list;
    if (!error)
        list = achievements();
    if (completion)
        deliver([completion = std::move(completion), list = std::move(list), error] {
            completion(list, error);
        });
}

// A lower percentage than the stored one succeeds without a write: with 40 stored, 25 changes
// nothing. The request log gets the value as reported, so 150 is stored as 100 but logged as 150.
void GameCenter::reportAchievement(const std::string& identifier, double percentComplete,
                                   Completion completion) {
    auto error = refusal(true);
    if (!error && identifier.empty())
        error = GameCenterError{"An achievement needs an identifier"};
    if (!error) {
        double percent = std::clamp(percentComplete, 0.0, 100.0);
        Value achievements = store[kAchievementsKey];
        double stored = achievements[identifier].realValue(0);
        // The second test lets a first report of 0 percent through; it is not above the default of
        // 0, yet the achievement must appear in the list.
        if (percent > stored || !achievements.contains(identifier)) {
            achievements.set(identifier, std::max(percent, stored));
            Value previous = store;
            store.set(kAchievementsKey, std::move(achievements));
            if (!save()) {
                store = std::move(previous);
                error = GameCenterError{"Cannot keep the achievement " + identifier};
            }
        }
    }
    record(GameCenterCall::ReportAchievement, identifier, percentComplete, 0, !error);
    if (completion)
        deliver([completion = std::move(completion), error] { completion(error); });
}

// Removes the achievements as a whole and leaves player and scores alone. If the write fails they
// are put back, so memory and file still agree.
void GameCenter::resetAchievements(Completion completion) {
    auto error = refusal(true);
    if (!error) {
        Value previous = store;
        store.erase(kAchievementsKey);
        if (!save()) {
            store = std::move(previous);
            error = GameCenterError{"Cannot reset the achievements"};
        }
    }
    record(GameCenterCall::ResetAchievements, {}, 0, 0, !error);
    if (completion)
        deliver([completion = std::move(completion), error] { completion(error); });
}

// Reads the file anew at each call and keeps nothing of it. With the prefix "a.b" the code "win"
// becomes "a.b.win"; an entry without a code is skipped, as it would have no identifier of its
// own.
void GameCenter::loadAchievementDescriptions(DescriptionsCompletion completion) {
    auto error = refusal(true);
    std::optional<std::vector<GameCenterAchievementDescription>> list;
    if (!error) {
        auto data = PropertyList::readFile(descriptionsFile, kMaxFileBytes);
        if (!data || !data->isArray()) {
            error = GameCenterError{"No achievement descriptions in " + descriptionsFile.string()};
        } else {
            list.emplace();
            for (const auto& entry : *data->arrayValue()) {
                std::string code = entry["code"].stringValue();
                if (code.empty())
                    continue;
                list->push_back({prefix.empty() ? code : prefix + "." + code,
                                 entry["title"].stringValue(),
                                 entry["achievedDescription"].stringValue(),
                                 entry["unachievedDescription"].stringValue()});
            }
        }
    }
    record(GameCenterCall::LoadAchievementDescriptions, {}, 0, 0, !error);
    if (completion)
        deliver([completion = std::move(completion), list = std::move(list), error] {
            completion(list, error);
        });
}

// No value means that no score was reported, which a plain 0 could not tell from a real score of
// 0.
std::optional<std::int64_t> GameCenter::bestScore(const std::string& category) const {
    const Value& entry = store[kScoresKey][category];
    if (!entry.contains("best"))
        return std::nullopt;
    return entry["best"].integerValue();
}

int GameCenter::scoreReports(const std::string& category) const {
    return store[kScoresKey][category]["reports"].intValue();
}

// Each accepted report is counted and saved, even one that does not beat the best: after 500, a
// report of 300 leaves the best at 500 and raises the count by one. A failed write takes back
// both.
void GameCenter::reportScore(const std::string& category, std::int64_t value,
                             Completion completion) {
    auto error = refusal(true);
    if (!error && category.empty())
        error = GameCenterError{"A score needs a leaderboard category"};
    if (!error) {
        Value scores = store[kScoresKey];
        Value entry = scores[category];
        auto best = bestScore(category);
        // A first score is taken as it is, so -5 becomes the best; compared with a default of 0 it
        // would be lost.
        entry.set("best", best ? std::max(*best, value) : value);
        entry.set("reports", entry["reports"].intValue() + 1);
        scores.set(category, std::move(entry));
        Value previous = store;
        store.set(kScoresKey, std::move(scores));
        if (!save()) {
            store = std::move(previous);
            error = GameCenterError{"Cannot keep the score of " + category};
        }
    }
    record(GameCenterCall::ReportScore, category, 0, value, !error);
    if (completion)
        deliver([completion = std::move(completion), error] { completion(error); });
}

} // namespace platform
