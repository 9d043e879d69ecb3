#pragma once

#include "platform/foundation/Notification.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Synchronous, main-thread notifications. `post` calls the observers of the name in the
/// order they were added, before it returns. An observer removed during a delivery is not
/// called afterwards, even by that delivery; one added during a delivery first hears the
/// next post.
class NotificationCenter {
public:
    using Token = std::uint64_t;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    /// `observer` identifies the caller for `removeObserver`; `sender`, when not null, limits
    /// delivery to posts by that object. An empty `name` hears every name.
    Token addObserver(const void* observer, std::string name, Handler handler,
                      const void* sender = nullptr);
    void removeObserver(Token token);
    /// Removes every registration of `observer`.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, std::string_view name);

    void post(const Notification& notification);
    void post(std::string name, const void* object = nullptr, Value userInfo = {});

    std::size_t observerCount(std::string_view name) const;
    void reset();

private:
    struct Registration {
        Token token = 0;
        const void* observer = nullptr;
        std::string name;
        const void* sender = nullptr;
        Handler handler;
        bool removed = false;
    };
    bool isRegistered(Token token) const;

    std::vector<Registration> registrations;
    Token nextToken = 1;
};

} // namespace platform
