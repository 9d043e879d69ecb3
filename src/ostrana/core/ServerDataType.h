#pragma once

/// The kind of a server record, written in the envelope's "meta" as a lower-case word
/// ("uidesc", "image", …; see `OvAbstractServerData::stringFromDataType`). `Unknown` is
/// never stored in a record: a word the client does not know yields no record at all.
enum class ServerDataType : int {
    Unknown = -1,
    Analytic = 1,
    UiDescription = 2,
    Image = 3,
    Token = 4,
    NullPost = 5,
    Leaderboard = 6,
    GkLeaderboard = 7,
    GkAchievement = 8,
    PlayerData = 9,
    Achievement = 10,
    Affiliate = 11,
    ConfigurationData = 12,
    SaveData = 13,
    SummaryData = 14,
    MessageList = 15,
    SocialUserData = 16,
    SocialNeighboursData = 17,
};
