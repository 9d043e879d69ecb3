#pragma once

#include <functional>

/// The session's side of the social interface's pull tab: the session keeps one while it
/// shows and asks it to close; the tab reports back through `onDeactivated` once its
/// closing has finished (after its animation), and only then does the interface count as
/// inactive.
class OvPullTab {
public:
    virtual ~OvPullTab() = default;
    virtual void deactivateWithAnimation(bool animated) = 0;
    /// Another player signed in: the tab goes back to its tab's first page, fetched afresh.
    virtual void userSignedInChange() = 0;
    /// Set by the session; call it once, when the tab has gone.
    std::function<void()> onDeactivated;
};
