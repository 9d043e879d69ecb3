#pragma once

namespace platform {

/// The device's text-message composer. This desktop cannot send text messages: the
/// composer is never available, so callers take their "cannot send" path.
class TextMessages {
public:
    static bool canSendText() { return false; }
};

} // namespace platform
