/*
 * Converts between JSON envelopes and typed records, and between records and archives. Network
 * replies and archives both go through serverDataFromJSONData, which picks the subclass from the
 * kind word and fills the base fields; subclasses then read their data through the typed accessors
 * at the end. Writing goes the other way: JSONRepresentationWithInternal builds the text that
 * encodeWithCoder stores beside the image bytes and the body. After a transfer,
 * serverDataFromUpdatedData feeds the received bytes back through the same reader. Records that
 * post their own data use setDataValueForPost, which keeps the data object and the body in step.
 */
#include "ostrana/core/OvAbstractServerData.h"

#include "ostrana/core/OvAchievementData.h"
#include "ostrana/core/OvAffiliateData.h"
#include "ostrana/core/OvAnalyticData.h"
#include "ostrana/core/OvCloudStoreSaveData.h"
#include "ostrana/core/OvCloudStoreSummaryData.h"
#include "ostrana/core/OvConfigurationData.h"
#include "ostrana/core/OvDeviceToken.h"
#include "ostrana/core/OvGameCenterAchievementData.h"
#include "ostrana/core/OvGameCenterLeaderboardData.h"
#include "ostrana/core/OvImageData.h"
#include "ostrana/core/OvLeaderboardData.h"
#include "ostrana/core/OvMessageListData.h"
#include "ostrana/core/OvNullPost.h"
#include "ostrana/core/OvPlayerData.h"
#include "ostrana/core/OvSocialNeighboursData.h"
#include "ostrana/core/OvSocialPlayerData.h"
#include "ostrana/core/OvUIDescription.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Image.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

using platform::Value;

namespace {

// Index = kind; kinds 1 to 17.
constexpr std::array<const char*, 18> kTypeWords = {nullptr,
                                                    "analytic",
                                                    "uidesc",
                                                    "image",
                                                    "token",
                                                    "nullpost",
                                                    "leaderboard",
                                                    "gkleaderboard",
                                                    "gkachievement",
                                                    "playerdata",
                                                    "achievement",
                                                    "affiliate",
                                                    "configurationdata",
                                                    "savedata",
                                                    "summarydata",
                                                    "messagelist",
                                                    "socialuserdata",
                                                    "socialneighboursdata"};

// Gives a default-made record of the matching subclass, or null for Unknown, which the reader
// turns into "no record". A new kind needs a case here as well as a word in kTypeWords at the
// index equal to its enum value.
std::shared_ptr<OvAbstractServerData> makeRecordOfType(ServerDataType type) {
    switch (type) {
    case ServerDataType::Analytic:
        return std::make_shared<OvAnalyticData>();
    case ServerDataType::UiDescription:
        return std::make_shared<OvUIDescription>();
    case ServerDataType::Image:
        return std::make_shared<OvImageData>();
    case ServerDataType::Token:
        return std::make_shared<OvDeviceToken>();
    case ServerDataType::NullPost:
        return std::make_shared<OvNullPost>();
    case ServerDataType::Leaderboard:
        return std::make_shared<OvLeaderboardData>();
    case ServerDataType::GkLeaderboard:
        return std::make_shared<OvGameCenterLeaderboardData>();
    case ServerDataType::GkAchievement:
        return std::make_shared<OvGameCenterAchievementData>();
    case ServerDataType::PlayerData:
        return std::make_shared<OvPlayerData>();
    case ServerDataType::Achievement:
        return std::make_shared<OvAchievementData>();
    case ServerDataType::Affiliate:
        return std::make_shared<OvAffiliateData>();
    case ServerDataType::ConfigurationData:
        return std::make_shared<OvConfigurationData>();
    case ServerDataType::SaveData:
        return std::make_shared<OvCloudStoreSaveData>();
    case ServerDataType::SummaryData:
        return std::make_shared<OvCloudStoreSummaryData>();
    case ServerDataType::MessageList:
        return std::make_shared<OvMessageListData>();
    case ServerDataType::SocialUserData:
        return std::make_shared<OvSocialPlayerData>();
    case ServerDataType::SocialNeighboursData:
        return std::make_shared<OvSocialNeighboursData>();
    case ServerDataType::Unknown:
        break;
    }
    return nullptr;
}

// Whole seconds since 1970, cut toward zero; a time beyond what the envelope can carry is
// held at the largest it can.
std::int64_t wholeUnixSeconds(const std::optional<Value::Date>& date) {
    if (!date)
        return 0;
    double seconds = std::trunc(platform::Clock::unixFromAbsolute(date->absoluteTime));
    // NaN fails both range tests below, so without this check it would reach the integer cast,
    // which is undefined for it.
    if (std::isnan(seconds))
        return 0;
    // Lies just under the largest 64-bit integer, about 9.223e18, so the limit itself can be cast
    // either way without overflow.
    constexpr double limit = 9.2e18;
    if (seconds >= limit)
        return static_cast<std::int64_t>(limit);
    if (seconds <= -limit)
        return -static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(seconds);
}

std::string numberText(const Value& value) {
    // Fifteen significant digits with trailing zeros dropped: 2.5 gives "2.5", 42.0 gives "42",
    // and 0.1 stays "0.1" instead of showing its binary rounding error.
    if (value.type() == Value::Type::Real) {
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", value.realValue());
        return text;
    }
    return std::to_string(value.integerValue());
}

} // namespace

std::string_view OvAbstractServerData::reason(ReadFailure failure) {
    switch (failure) {
    case ReadFailure::NoData:
        return "No data supplied to initFromJSONData";
    case ReadFailure::Undecodable:
        return "Unable to decode data";
    case ReadFailure::None:
        break;
    }
    return {};
}

// Stamps the record with the current time; a record read from an envelope has this replaced by the
// envelope's timestamp.
OvAbstractServerData::OvAbstractServerData()
    : _timeStamp(Value::Date{platform::Clock::current().absoluteTime()}) {
}

ServerDataType OvAbstractServerData::dataTypeFromString(std::string_view word) {
    // Starts at 1 because entry 0 is a null pointer, which must not be compared with a string
    // view. The index found is the kind's number, so the order of the table matters.
    for (std::size_t i = 1; i < kTypeWords.size(); ++i)
        if (word == kTypeWords[i])
            return static_cast<ServerDataType>(i);
    return ServerDataType::Unknown;
}

std::string OvAbstractServerData::stringFromDataType(int type) {
    // The range is tested while the number is still signed: -1 turned into an index would be huge,
    // and 0 would build a string from a null pointer.
    if (type >= 1 && type < static_cast<int>(kTypeWords.size()))
        return kTypeWords[static_cast<std::size_t>(type)];
    return "unknown";
}

OvAbstractServerData::ReadResult
OvAbstractServerData::serverDataFromJSONData(std::string_view json, EnvelopeOrigin origin,
                                             const Data* imageData, const Data* postData) {
    if (json.empty())
        return {nullptr, ReadFailure::NoData};
    auto envelope = platform::Json::parse(json);
    if (!envelope || !envelope->isDictionary())
        return {nullptr, ReadFailure::Undecodable};

    const Value& meta = (*envelope)["meta"];
    // An empty result has a null record but failure None, so callers must test the record and not
    // just the failure.
    if (!meta.isDictionary())
        return {};
    const Value& word = meta["type"];
    ServerDataType type =
        word.isString() ? dataTypeFromString(word.stringValue()) : ServerDataType::Unknown;
    auto record = makeRecordOfType(type);
    if (!record)
        return {};
    // The kind comes from the envelope's word, whatever the subclass constructor may have set.
    record->_dataType = static_cast<int>(type);

    const Value& timestamp = meta["timestamp"];
    // A JSON true or false is shut out explicitly, so it cannot pass for a number of seconds.
    // Anything unusable becomes 0, that is 1970, and not the time of reading.
    double unixSeconds =
        timestamp.isNumber() && timestamp.type() != Value::Type::Bool ? timestamp.realValue() : 0.0;
    record->_timeStamp = Value::Date{platform::Clock::absoluteFromUnix(unixSeconds)};

    // Each field is checked on its own, so one of the wrong type leaves just that field at its
    // default. This has to come before the image step, which passes the URL along with the bytes.
    if (origin == EnvelopeOrigin::Archive) {
        const Value& internal = (*envelope)["internal"];
        if (internal["url"].isString())
            record->_url = internal["url"].stringValue();
        if (internal["pri"].isNumber())
            record->_fetchPriority = internal["pri"].intValue();
        if (internal["nocache"].isNumber())
            record->_doNotCacheOverride = internal["nocache"].boolValue();
        if (internal["postid"].isString())
            record->_deliveryId = internal["postid"].stringValue();
    }

    // The data is moved out of the parsed envelope to save a deep copy. It is taken whatever its
    // type; the accessors cope with one that is not an object.
    if (auto* object = envelope->dictionaryValue()) {
        if (auto data = object->find("data"); data != object->end())
            record->_mainDataDictionary = std::move(data->second);
    }

    if (imageData && type == ServerDataType::Image) {
        if (auto image = platform::Image::fromData(record->_url.value_or(""), *imageData))
            record->_image = std::move(image);
        // The bytes are kept even when no image could be made of them, though encodeWithCoder then
        // leaves them out.
        record->_receivedData = *imageData;
    }
    if (postData)
        record->_postData = *postData;
    return {std::move(record), ReadFailure::None};
}

std::string OvAbstractServerData::JSONRepresentationWithInternal(bool withInternal) const {
    Value envelope = Value::dictionary();
    envelope.set("meta",
                 Value::dictionary()
                     .set("type", stringFromDataType(_dataType))
                     .set("timestamp", static_cast<long long>(wholeUnixSeconds(_timeStamp))));
    // Tests for none and not for emptiness, so an empty object is still written as "data".
    if (!_mainDataDictionary.isNone())
        envelope.set("data", _mainDataDictionary);
    // Priority, the no-cache flag and the delivery id travel with the URL: a record without one
    // loses them in its archive.
    if (withInternal && _url) {
        Value internal = Value::dictionary()
                             .set("url", *_url)
                             .set("pri", _fetchPriority)
                             .set("nocache", _doNotCacheOverride);
        if (_deliveryId)
            internal.set("postid", *_deliveryId);
        envelope.set("internal", std::move(internal));
    }
    return platform::Json::serialize(envelope);
}

platform::Archive OvAbstractServerData::encodeWithCoder() const {
    platform::Archive archive(kArchiveClass);
    archive.set(kArchiveEnvelopeKey, JSONRepresentationWithInternal(true));
    // The archive holds the encoded bytes, not the image, so an image set without received bytes
    // is not stored.
    if (_image && !_receivedData.empty())
        archive.set(kArchiveImageKey, _receivedData);
    // An empty body is skipped and so reads back as no body at all.
    if (_postData && !_postData->empty())
        archive.set(kArchivePostDataKey, *_postData);
    return archive;
}

std::shared_ptr<OvAbstractServerData>
OvAbstractServerData::initWithCoder(const platform::Archive& archive) {
    const Value& envelope = archive.get(kArchiveEnvelopeKey);
    if (envelope.isString()) {
        auto result = serverDataFromJSONData(envelope.stringValue(), EnvelopeOrigin::Archive,
                                             archive.get(kArchiveImageKey).dataValue(),
                                             archive.get(kArchivePostDataKey).dataValue());
        if (result.record)
            return result.record;
    }
    // Also reached for a record of kind 0: its word is written as "unknown", which the reader maps
    // to no record.
    return std::make_shared<OvAbstractServerData>();
}

std::shared_ptr<OvAbstractServerData> OvAbstractServerData::serverDataFromUpdatedData() {
    if (_dataType == static_cast<int>(ServerDataType::Image)) {
        // The kind is a plain number that setDataType can change on any record, so the class is
        // checked before the conversion; on a mismatch the record is returned as it is.
        if (auto* image = dynamic_cast<OvImageData*>(this))
            image->convertToImageDataIfAble();
        return shared_from_this();
    }
    std::string_view text(reinterpret_cast<const char*>(_receivedData.data()),
                          _receivedData.size());
    auto result = serverDataFromJSONData(text, EnvelopeOrigin::Network);
    if (!result.record)
        return shared_from_this();
    // A network envelope never sets a URL, so it is copied here. Nothing else is carried over:
    // priority, attempt count, flags and body are those of the new record.
    result.record->_url = _url;
    return result.record;
}

bool OvAbstractServerData::updatedDataAvailable() const {
    return !_receivedData.empty() && !_networkOpInProgress;
}

int OvAbstractServerData::fetchComparator(const OvAbstractServerData& other) const {
    // As unsigned, -1 becomes 4294967295, so comparing 5 with -1 gives -1 and the record with 5
    // goes first.
    auto mine = static_cast<std::uint32_t>(_fetchPriority);
    auto theirs = static_cast<std::uint32_t>(other._fetchPriority);
    return mine < theirs ? -1 : mine > theirs ? 1 : 0;
}

bool OvAbstractServerData::isEqual(const OvAbstractServerData& other) const {
    // Kind and URL play no part. A record without data equals nothing, not even itself.
    return !_mainDataDictionary.isNone() && !other._mainDataDictionary.isNone() &&
           _mainDataDictionary == other._mainDataDictionary;
}

std::string OvAbstractServerData::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string("<") + className() + ": " + address + "> [url " + _url.value_or("(null)") +
           "]";
}

// The reference may point into the record's own data, so do not hold it across a change to that
// data.
const Value& OvAbstractServerData::dataValue(std::string_view key) const {
    return _mainDataDictionary[key];
}

std::optional<std::string> OvAbstractServerData::dataString(std::string_view key) const {
    const Value& value = dataValue(key);
    if (!value.isString())
        return std::nullopt;
    return value.stringValue();
}

std::optional<std::string> OvAbstractServerData::dataStringOrNumber(std::string_view key) const {
    const Value& value = dataValue(key);
    // Lets a field arrive as "42" or as 42 and read the same.
    if (value.isString())
        return value.stringValue();
    if (value.isNumber())
        return numberText(value);
    return std::nullopt;
}

std::optional<std::int64_t> OvAbstractServerData::dataInteger(std::string_view key) const {
    const Value& value = dataValue(key);
    if (!value.isNumber())
        return std::nullopt;
    return value.integerValue();
}

std::optional<bool> OvAbstractServerData::dataBool(std::string_view key) const {
    const Value& value = dataValue(key);
    // Accepts numbers as well as true and false, so a flag sent as 0 or 1 is read too.
    if (!value.isNumber())
        return std::nullopt;
    return value.boolValue();
}

const Value& OvAbstractServerData::dataCollection(std::string_view key) const {
    // Static, so that the returned reference outlives the call. An empty array or object gives
    // this same none value, as a missing key does.
    static const Value none;
    const Value& value = dataValue(key);
    return value.count() > 0 ? value : none;
}

void OvAbstractServerData::prepareForPost() {
    if (!_mainDataDictionary.isDictionary())
        _mainDataDictionary = Value::dictionary();
}

void OvAbstractServerData::setDataValueForPost(std::string_view key, Value value) {
    prepareForPost();
    _mainDataDictionary.set(key, std::move(value));
    // The whole object is written out again on each call: setting a to 1 and then b to 2 leaves
    // the body {"a":1,"b":2}. Changes made directly through mainDataDictionary do not reach the
    // body until the next call.
    std::string text = platform::Json::serialize(_mainDataDictionary);
    _postData = Data(text.begin(), text.end());
}
