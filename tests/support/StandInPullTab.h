#pragma once

#include "ostrana/core/OvPrivateSession.h"
#include "platform/foundation/RunLoop.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// A pull tab for tests, until the social interface brings the real one: it records how it
/// was made and how often a user switch reached it and, asked to close, goes 0.15 s later
/// (at once without animation), as the real tab's slide-out does.
class StandInPullTab : public OvPullTab {
public:
    static constexpr double kRemovalDuration = 0.15;

    struct Made {
        std::string tabSet;
        int edge = 0;
        bool closed = false;
        bool operator==(const Made&) const = default;
    };

    /// Installs a maker on the private session; every tab made is recorded in `made`.
    static void install(std::vector<Made>& made) {
        OvPrivateSession::sharedInstance().setPullTabMaker(
            [&made](const std::string& tabSet, int edge, bool closed) {
                made.push_back({tabSet, edge, closed});
                return std::make_shared<StandInPullTab>();
            });
    }

    ~StandInPullTab() override { platform::RunLoop::main().cancelPerforms(this); }

    void deactivateWithAnimation(bool animated) override {
        if (closing)
            return;
        closing = true;
        auto done = [this] {
            if (onDeactivated)
                onDeactivated(); // releases this tab
        };
        if (!animated)
            done();
        else
            platform::RunLoop::main().performAfterDelay(this, kRemovalDuration, done);
    }

    void userSignedInChange() override { ++signedInChanges; }
    int signedInChanges = 0;

private:
    bool closing = false;
};

} // namespace testsupport
