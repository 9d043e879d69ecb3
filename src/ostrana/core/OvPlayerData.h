#pragma once

#include "ostrana/core/OvAbstractServerData.h"

/// The signed-in player as the service describes them. Accessors read "data" by key; a
/// missing key or a value of another type reads as the default given.
class OvPlayerData : public OvAbstractServerData {
public:
    explicit OvPlayerData(std::optional<std::string> url = std::nullopt);
    const char* className() const override { return "OvPlayerData"; }

    /// "ostranauser".
    std::optional<std::string> ostranaAlias() const;
    /// True unless "guestuser" is true.
    bool ostranaUser() const;
    /// "facebookuser", false when absent.
    bool facebookUser() const;
    /// "twitteruser", false when absent.
    bool twitterUser() const;
    /// "ostranafriends", -1 when absent.
    std::int64_t ostranaFriends() const;
    /// "gamefriends", -1 when absent.
    std::int64_t gameFriends() const;
    /// "gifts" and "giftsLeft", as they are.
    const platform::Value& gifts() const { return dataValue("gifts"); }
    const platform::Value& giftsLeft() const { return dataValue("giftsLeft"); }
    /// "badge", 0 when absent.
    std::int64_t badge() const;
    /// "ostranaplayerid" as text (a number becomes its text).
    std::optional<std::string> ostranaplayerid() const;
    /// "ostranafriendids", as it is.
    const platform::Value& ostranafriendids() const { return dataValue("ostranafriendids"); }
    /// "goods" and "balances" when they hold at least one entry; none otherwise.
    const platform::Value& goods() const { return dataCollection("goods"); }
    const platform::Value& balances() const { return dataCollection("balances"); }

    /// Store the value under "goods" / "balances" and make the whole data object the body.
    void setGoods(platform::Value goods) { setDataValueForPost("goods", std::move(goods)); }
    void setBalances(platform::Value balances) {
        setDataValueForPost("balances", std::move(balances));
    }
    using OvAbstractServerData::prepareForPost;
};
