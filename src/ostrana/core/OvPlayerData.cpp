/*
 * Reads the player's fields by key and puts a fixed default where a read yields nothing, so that
 * callers need no check of their own for counts and flags.
 */
#include "ostrana/core/OvPlayerData.h"

OvPlayerData::OvPlayerData(std::optional<std::string> url) {
    setDataType(static_cast<int>(ServerDataType::PlayerData));
    setUrl(std::move(url));
}

std::optional<std::string> OvPlayerData::ostranaAlias() const {
    return dataString("ostranauser");
}

bool OvPlayerData::ostranaUser() const {
    // With "guestuser" absent the player counts as an Ostrana user.
    return !dataBool("guestuser").value_or(false);
}

bool OvPlayerData::facebookUser() const {
    return dataBool("facebookuser").value_or(false);
}

bool OvPlayerData::twitterUser() const {
    return dataBool("twitteruser").value_or(false);
}

std::int64_t OvPlayerData::ostranaFriends() const {
    // -1 keeps an unknown count apart from a real zero.
    return dataInteger("ostranafriends").value_or(-1);
}

std::int64_t OvPlayerData::gameFriends() const {
    return dataInteger("gamefriends").value_or(-1);
}

std::int64_t OvPlayerData::badge() const {
    return dataInteger("badge").value_or(0);
}

std::optional<std::string> OvPlayerData::ostranaplayerid() const {
    return dataStringOrNumber("ostranaplayerid");
}
