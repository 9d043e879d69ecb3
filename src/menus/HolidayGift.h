#pragma once

#include <cstdint>

/// The holiday poster's one-time gift of 500 shells. It is recorded twice: "Xmas_Img" in
/// user defaults, and an entry of the progress file written in the same atomic write as
/// its shells (`ProgressStore::kHolidayGiftEntry`). Either record means given, so neither a
/// lost or damaged user-defaults file nor a kill between the two writes pays it again.
/// Main thread only.
class HolidayGift {
public:
    static constexpr std::int32_t kShells = 500;

    /// Whether it was given. A progress file that records it while the user defaults do not
    /// (they were lost, or a kill came between the writes) gets "Xmas_Img" written back.
    static bool given();
    /// Pays the shells with the progress file's record of the gift in one write, refreshes
    /// the progress tables and the balance, and only then sets "Xmas_Img". False, with a
    /// log line and nothing marked, when the write failed: the next launch gives it.
    static bool give();
};
