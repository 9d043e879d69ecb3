/*
 * Registrations sit in one list in the order they were added. Removing an observer only flags its
 * entries, and post drops flagged entries once its deliveries are done. Nothing here locks, so all
 * calls belong on one thread.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* observer, std::string name,
                                                          Handler handler, const void* sender) {
    Token token = nextToken++;
    registrations.push_back({token, observer, std::move(name), sender, std::move(handler), false});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    for (auto& r : registrations)
        if (r.token == token)
            r.removed = true;
    // Entries are erased lazily so that a delivery in progress can keep iterating.
}

void NotificationCenter::removeObserver(const void* observer) {
    for (auto& r : registrations)
        if (r.observer == observer)
            r.removed = true;
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name) {
    for (auto& r : registrations)
        if (r.observer == observer && r.name == name)
            r.removed = true;
}

bool NotificationCenter::isRegistered(Token token) const {
    return std::any_of(registrations.begin(), registrations.end(),
                       [token](const Registration& r) { return r.token == token && !r.removed; });
}

void NotificationCenter::post(const Notification& notification) {
    // Handlers may add, remove or post themselves, which can move or erase registrations. The
    // delivery therefore runs over its own copies, which also keep a handler alive while it
    // removes itself.
    std::vector<std::pair<Token, Handler>> targets;
    for (const auto& r : registrations)
        if (!r.removed && (r.name.empty() || r.name == notification.name) &&
            (r.sender == nullptr || r.sender == notification.object))
            targets.emplace_back(r.token, r.handler);
    for (auto& [token, handler] : targets)
        if (isRegistered(token) && handler)
            handler(notification);
    registrations.erase(std::remove_if(registrations.begin(), registrations.end(),
                                       [](const Registration& r) { return r.removed; }),
                        registrations.end());
}

void NotificationCenter::post(std::string name, const void* object, Value userInfo) {
    post(Notification{std::move(name), object, std::move(userInfo)});
}

// Names are compared exactly, so observers of every name are counted only when the empty name is
// asked for.
std::size_t NotificationCenter::observerCount(std::string_view name) const {
    return static_cast<std::size_t>(
        std::count_if(registrations.begin(), registrations.end(),
                      [name](const Registration& r) { return !r.removed && r.name == name; }));
}

void NotificationCenter::reset() {
    // nextToken is left as it is, so a token from before the reset cannot match a later
    // registration.
    registrations.clear();
}

} // namespace platform
