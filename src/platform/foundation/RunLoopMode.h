#pragma once

namespace platform {

/// The run loop's modes. A timer in the default mode waits while a scroll view tracks a
/// finger (tracking mode); a timer in the common modes fires in both.
enum class RunLoopMode { Default, Tracking, Common };

} // namespace platform
