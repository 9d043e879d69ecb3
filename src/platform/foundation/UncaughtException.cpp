/*
 * Passes an exception nobody caught to one stored handler. Direct reports and the terminate hook
 * share one flag, so the first to find a handler wins and later ones return false. Resetting
 * clears handler and flag but leaves the hook installed.
 */
#include "platform/foundation/UncaughtException.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

struct State {
    std::mutex mutex;
    UncaughtException::Handler handler;
    std::atomic<bool> reported{false};
    std::terminate_handler previous = nullptr;
    bool hooked = false;
};

State& state() {
    static State* s = new State; // never destroyed: the terminate hook may run at exit
    return *s;
}

[[noreturn]] void onTerminate() {
    UncaughtException::report(std::current_exception());
    std::terminate_handler previous = state().previous;
    if (previous)
        previous();
    std::abort();
}

} // namespace

void UncaughtException::setHandler(Handler handler) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.handler = std::move(handler);
    // Hooked once only: a second set_terminate could return onTerminate itself as the previous
    // handler, and the hook would then call itself endlessly.
    if (!s.hooked) {
        s.previous = std::set_terminate(onTerminate);
        s.hooked = true;
    }
}

bool UncaughtException::hasHandler() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<bool>(s.handler);
}

bool UncaughtException::report(const std::exception_ptr& exception) {
    auto& s = state();
    Handler handler;
    {
        std::lock_guard lock(s.mutex);
        // The handler is tested first, so a report made before one is set leaves the flag clear
        // for a later report.
        if (!s.handler || s.reported.exchange(true))
            return false;
        handler = s.handler;
    }
    // Runs on a copy after the lock is released, so a handler calling setHandler or hasHandler
    // cannot deadlock.
    handler(exception);
    return true;
}

std::string UncaughtException::describe(const std::exception_ptr& exception) {
    if (!exception)
        return "no exception";
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& text) {
        return text;
    } catch (const char* text) {
        return text ? text : "a null string";
    } catch (...) {
        return "an exception of unknown type";
    }
}

void UncaughtException::resetForTesting() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.handler = nullptr;
    s.reported = false;
}

} // namespace platform
