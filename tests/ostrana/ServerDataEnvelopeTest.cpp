/*
 * Checks how server records travel as JSON envelopes: a meta block with type and time, an optional
 * data block, and an internal block that counts only in archives. The first tests turn text into
 * records, the next write records back out, and the rest cover comparing, decoding of received
 * bytes and the accessors of single record classes. Much of the input is built by envelope() and
 * parsed by read(), which treats it as a network reply unless told otherwise. Tests that make
 * records create a TestHost first and keep it alive until they end.
 */
#include "ostrana/core/OvAbstractServerData.h"

#include "ostrana/core/OvCloudStoreSummaryData.h"
#include "ostrana/core/OvConfigurationData.h"
#include "ostrana/core/OvDeviceToken.h"
#include "ostrana/core/OvImageData.h"
#include "ostrana/core/OvMessageListData.h"
#include "ostrana/core/OvNullPost.h"
#include "ostrana/core/OvPlayerData.h"
#include "ostrana/core/OvSocialPlayerData.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Image.h"
#include "support/OstranaRecords.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <string>

using platform::Clock;
using platform::Json;
using platform::Value;
using Origin = OvAbstractServerData::EnvelopeOrigin;
using Failure = OvAbstractServerData::ReadFailure;

namespace {

// The default origin matters: under Network the reader drops the internal block, so a test that
// expects a URL, priority or nocache flag from the text has to pass Origin::Archive.
OvAbstractServerData::ReadResult read(const std::string& text, Origin origin = Origin::Network) {
    return OvAbstractServerData::serverDataFromJSONData(text, origin);
}

// The rest argument is spliced in after the closing brace of meta, so it must bring its own
// leading comma. Nothing is escaped, so type has to be text that can stand between JSON quotes as
// it is.
std::string envelope(const std::string& type, const std::string& rest = "") {
    return R"({"meta": {"type": ")" + type + R"(", "timestamp": 1700000000})" + rest + "}";
}

TEST(ServerDataType, WordsMapExactlyAndEverythingElseIsUnknown) {
    // Going from number to word and back shows that no two kinds share a word. A new kind means
    // raising this bound, moving the outside value 18 below and adding a row to the table in the
    // next test.
    for (int kind = 1; kind <= 17; ++kind) {
        std::string word = OvAbstractServerData::stringFromDataType(kind);
        EXPECT_NE(word, "unknown") << kind;
        EXPECT_EQ(static_cast<int>(OvAbstractServerData::dataTypeFromString(word)), kind) << word;
    }
    EXPECT_EQ(OvAbstractServerData::stringFromDataType(2), "uidesc");
    EXPECT_EQ(OvAbstractServerData::stringFromDataType(17), "socialneighboursdata");
    for (int outside : {-1, 0, 18, 1000})
        EXPECT_EQ(OvAbstractServerData::stringFromDataType(outside), "unknown") << outside;
    // Matching neither folds case nor trims, so a trailing space or newline is enough to miss. The
    // word "unknown" is what out-of-range numbers are written as, and it reads back as Unknown
    // rather than as a kind of its own.
    for (const char* word : {"UIDESC", "Image", "image ", "", "unknown", "uidesc\n"})
        EXPECT_EQ(OvAbstractServerData::dataTypeFromString(word), ServerDataType::Unknown) << word;
}

// Ties three things together for each word: the class the reader creates, the kind number that
// class reports, and the defaults it starts with. A word mapped to the wrong class fails on the
// class name even if the kind number agrees.
TEST(EnvelopeReader, EveryTypeWordGivesARecordOfItsClassAndKind) {
    struct Case {
        const char* word;
        const char* className;
    };
    const Case cases[] = {{"analytic", "OvAnalyticData"},
                          {"uidesc", "OvUIDescription"},
                          {"image", "OvImageData"},
                          {"token", "OvDeviceToken"},
                          {"nullpost", "OvNullPost"},
                          {"leaderboard", "OvLeaderboardData"},
                          {"gkleaderboard", "OvGameCenterLeaderboardData"},
                          {"gkachievement", "OvGameCenterAchievementData"},
                          {"playerdata", "OvPlayerData"},
                          {"achievement", "OvAchievementData"},
                          {"affiliate", "OvAffiliateData"},
                          {"configurationdata", "OvConfigurationData"},
                          {"savedata", "OvCloudStoreSaveData"},
                          {"summarydata", "OvCloudStoreSummaryData"},
                          {"messagelist", "OvMessageListData"},
                          {"socialuserdata", "OvSocialPlayerData"},
                          {"socialneighboursdata", "OvSocialNeighboursData"}};
    testsupport::TestHost host;
    for (const auto& c : cases) {
        // The same small data block suits all the classes because the reader stores it without
        // checking its keys against the type.
        auto result = read(envelope(c.word, R"(, "data": {"k": 1})"));
        ASSERT_TRUE(result.record) << c.word;
        EXPECT_EQ(result.failure, Failure::None);
        EXPECT_STREQ(result.record->className(), c.className) << c.word;
        EXPECT_EQ(static_cast<int>(OvAbstractServerData::dataTypeFromString(c.word)),
                  result.record->dataType());
        EXPECT_EQ(result.record->mainDataDictionary()["k"], Value(1)) << c.word;
        EXPECT_FALSE(result.record->url()) << c.word;
        EXPECT_FALSE(result.record->freshThisSession()) << c.word;
        // Page descriptions are the one kind with defaults of their own, priority 10000 and view
        // type 1; the other sixteen start at 0 for both.
        bool page = std::string(c.word) == "uidesc";
        EXPECT_EQ(result.record->fetchPriority(), page ? 10000 : 0) << c.word;
        EXPECT_EQ(result.record->uiViewType(), page ? 1 : 0) << c.word;
    }
}

// Separates two ways of getting no record. Text that is empty or does not decode to a JSON object
// reports a failure, while an object whose meta names no known type gives a null record with
// Failure::None. Callers therefore have to test the record itself, as None does not promise one. A
// bad timestamp or data block costs just that field, and the record is still made.
TEST(EnvelopeReader, AnswersTheTableOfBadInputs) {
    struct Case {
        const char* what;
        std::string text;
        bool record;
        Failure failure;
    };
    const Case cases[] = {
        {"empty text", "", false, Failure::NoData},
        {"unparsable", "{\"meta\": ", false, Failure::Undecodable},
        {"an array", "[1, 2]", false, Failure::Undecodable},
        {"a string", "\"meta\"", false, Failure::Undecodable},
        {"a number", "42", false, Failure::Undecodable},
        {"null", "null", false, Failure::Undecodable},
        {"no meta", R"({"data": {"a": 1}})", false, Failure::None},
        {"meta not an object", R"({"meta": "image", "data": {}})", false, Failure::None},
        {"no type", R"({"meta": {"timestamp": 5}})", false, Failure::None},
        {"type not a string", R"({"meta": {"type": 3}})", false, Failure::None},
        {"wrong case", envelope("Image"), false, Failure::None},
        {"unknown word", envelope("unknown"), false, Failure::None},
        {"timestamp as text", R"({"meta": {"type": "image", "timestamp": "5"}})", true,
         Failure::None},
        {"data an array", envelope("image", R"(, "data": [1, 2])"), true, Failure::None},
    };
    testsupport::TestHost host;
    for (const auto& c : cases) {
        auto result = read(c.text);
        EXPECT_EQ(result.record != nullptr, c.record) << c.what;
        EXPECT_EQ(result.failure, c.failure) << c.what;
    }
    EXPECT_EQ(OvAbstractServerData::reason(Failure::NoData),
              "No data supplied to initFromJSONData");
    EXPECT_EQ(OvAbstractServerData::reason(Failure::Undecodable), "Unable to decode data");
}

TEST(EnvelopeReader, WrongTypedFieldsReadAsAbsent) {
    testsupport::TestHost host;
    // Archive origin is needed here: a network read would skip the internal block, and the checks
    // on URL, priority and nocache would pass without testing the wrong types.
    auto record = read(R"({"meta": {"type": "playerdata", "timestamp": true},
                          "internal": {"url": 7, "pri": "high", "nocache": "yes"}})",
                       Origin::Archive)
                      .record;
    ASSERT_TRUE(record);
    // A boolean is not taken as the number 1. The field counts as missing, which gives Unix time 0
    // and not an empty time stamp.
    EXPECT_EQ(record->timeStamp()->absoluteTime, Clock::absoluteFromUnix(0)) << "1970";
    EXPECT_FALSE(record->url());
    EXPECT_EQ(record->fetchPriority(), 0);
    EXPECT_FALSE(record->doNotCacheOverride());
    EXPECT_TRUE(record->mainDataDictionary().isNone());
}

TEST(EnvelopeReader, AnImageEnvelopeFromAnArchiveKeepsItsInternalBlock) {
    testsupport::TestHost host;
    // The internal block carries what the envelope itself cannot say about a stored record: where
    // it came from and how urgent it was. The picture bytes are not part of the JSON, so the
    // record comes back without available data until they are supplied separately.
    auto result = read(R"({"meta": {"type": "image", "timestamp": 5},
                          "internal": {"url": "https://ostrana.test/lite/a.img", "pri": 400}})",
                       Origin::Archive);
    auto* image = dynamic_cast<OvImageData*>(result.record.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->url(), "https://ostrana.test/lite/a.img");
    EXPECT_EQ(image->fetchPriority(), 400);
    EXPECT_EQ(image->timeStamp()->absoluteTime, Clock::absoluteFromUnix(5));
    EXPECT_FALSE(image->doNotCacheOverride());
    EXPECT_FALSE(image->dataAvailable());
    EXPECT_TRUE(image->mainDataDictionary().isNone());
}

TEST(EnvelopeReader, IgnoresTheInternalBlockInAReplyFromTheNetwork) {
    testsupport::TestHost host;
    // The reply tries to set all three internal fields, and none takes effect. The priority shows
    // it best: it stays at the page default of 10000 instead of becoming -1.
    auto record = read(envelope("uidesc", R"(, "internal": {"url": "https://elsewhere.test/x",
                                           "pri": -1, "nocache": true})"))
                      .record;
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->url());
    EXPECT_EQ(record->fetchPriority(), 10000);
    EXPECT_FALSE(record->doNotCacheOverride());
}

// The two optional pointers are the image bytes and the post body, in that order. The body is kept
// whatever the type, but the image bytes are stored for image records alone, so the same call on a
// player record leaves receivedData() empty.
TEST(EnvelopeReader, KeepsImageBytesForImagesAndABodyForAnyRecord) {
    testsupport::TestHost host;
    const auto png = testsupport::pngBytes(3, 2);
    const OvAbstractServerData::Data body{'b', 'o', 'd', 'y'};
    auto image = OvAbstractServerData::serverDataFromJSONData(envelope("image"), Origin::Archive,
                                                              &png, &body)
                     .record;
    ASSERT_TRUE(image && image->image());
    EXPECT_EQ(image->image()->pixelSize().width, 3);
    EXPECT_EQ(image->receivedData(), png);
    EXPECT_EQ(image->postData(), body);

    auto player = OvAbstractServerData::serverDataFromJSONData(envelope("playerdata"),
                                                               Origin::Archive, &png, &body)
                      .record;
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->image());
    EXPECT_TRUE(player->receivedData().empty()) << "image bytes are for image records";
    EXPECT_EQ(player->postData(), body);

    // Bytes that are no picture do not make the read fail: the record is returned with the raw
    // bytes kept and no image made.
    const OvAbstractServerData::Data garbage{'n', 'o', 't'};
    auto undecodable =
        OvAbstractServerData::serverDataFromJSONData(envelope("image"), Origin::Archive, &garbage)
            .record;
    ASSERT_TRUE(undecodable);
    EXPECT_FALSE(undecodable->image());
    EXPECT_EQ(undecodable->receivedData(), garbage);
}

TEST(EnvelopeWriter, WritesMetaAlwaysDataWhenSetAndInternalOnlyWhenAsked) {
    testsupport::TestHost host;
    OvPlayerData player(std::string("https://ostrana.test/lite/profile.ouid"));
    player.setTimeStamp(Value::Date{Clock::absoluteFromUnix(12.75)});
    player.setFetchPriority(7);
    // The URL and priority are already set, yet the plain form shows neither, nor an empty data
    // block. Both sides are parsed before comparing so that key order and spacing in the written
    // text do not matter.
    EXPECT_EQ(Json::parse(player.JSONRepresentation()),
              Json::parse(R"({"meta": {"type": "playerdata", "timestamp": 12}})"));
    player.setMainDataDictionary(Value::dictionary().set("badge", 3));
    player.setDoNotCacheOverride(true);
    EXPECT_EQ(Json::parse(player.JSONRepresentationWithInternal(true)),
              Json::parse(R"({"meta": {"type": "playerdata", "timestamp": 12},
                             "data": {"badge": 3},
                             "internal": {"url": "https://ostrana.test/lite/profile.ouid",
                                          "pri": 7, "nocache": true}})"));

    // Asking for the internal block does not force one: a record with no URL and untouched
    // defaults is written without it. A missing time stamp is written as 0 rather than left out.
    OvNullPost noUrl;
    noUrl.setTimeStamp(std::nullopt);
    EXPECT_EQ(Json::parse(noUrl.JSONRepresentationWithInternal(true)),
              Json::parse(R"({"meta": {"type": "nullpost", "timestamp": 0}})"));
    // The base class has no kind of its own, so it writes the word "unknown", which the reader
    // refuses; such a record cannot be read back from its own text.
    OvAbstractServerData plain;
    EXPECT_EQ(Json::parse(plain.JSONRepresentation())->operator[]("meta")["type"],
              Value("unknown"));
}

// Fractions are dropped toward zero, not rounded or floored: 5.9 gives 5 where rounding would give
// 6, and -2.5 gives -2 where floor would give -3. A time too large for a 64-bit integer is held at
// 9200000000000000000, a little under the type's maximum, because converting such a double
// directly is undefined in C++.
TEST(EnvelopeWriter, CutsTimeStampsTowardZeroOnBothSidesOf1970) {
    testsupport::TestHost host;
    struct Case {
        double unix;
        long long written;
    };
    const Case cases[] = {{5.9, 5},
                          {-2.5, -2},
                          {-0.4, 0},
                          {1700000000.999, 1700000000},
                          {1e300, 9200000000000000000LL}};
    for (const auto& c : cases) {
        OvImageData image;
        image.setTimeStamp(Value::Date{Clock::absoluteFromUnix(c.unix)});
        auto written = Json::parse(image.JSONRepresentation());
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ((*written)["meta"]["timestamp"], Value(c.written)) << c.unix;
    }
}

// Sends each record through both forms. The archive form has to bring back an equal record; the
// network form has to lose the URL but keep the data. A field added to the writer without the
// reader, or the other way round, should show up here.
TEST(EnvelopeWriter, EveryKindRoundTripsThroughItsOwnArchiveForm) {
    testsupport::TestHost host;
    for (const auto& made : testsupport::oneRecordOfEachKind()) {
        auto back = read(made->JSONRepresentationWithInternal(true), Origin::Archive).record;
        ASSERT_TRUE(back) << made->className();
        testsupport::expectSameRecord(*made, *back, /*archiveExtras=*/false);
        auto fromNetwork = read(made->JSONRepresentation()).record;
        ASSERT_TRUE(fromNetwork);
        EXPECT_FALSE(fromNetwork->url());
        EXPECT_EQ(fromNetwork->mainDataDictionary(), made->mainDataDictionary());
    }
}

TEST(ServerData, ComparesPrioritiesAsUnsignedNumbers) {
    testsupport::TestHost host;
    struct Case {
        int mine;
        int theirs;
        int order;
    };
    // Seen as unsigned, -1 is the largest value there is, so it ranks above 10000, and 0 ranks
    // below it. A signed comparison would turn both of the last two results around.
    const Case cases[] = {{1, 2, -1}, {2, 1, 1}, {5, 5, 0}, {-1, 10000, 1}, {0, -1, -1}};
    for (const auto& c : cases) {
        OvImageData a, b;
        a.setFetchPriority(c.mine);
        b.setFetchPriority(c.theirs);
        EXPECT_EQ(a.fetchComparator(b), c.order) << c.mine << " vs " << c.theirs;
    }
}

// Equality rests on the data dictionaries, and a record without data equals nothing, not even
// another empty one. Code that looks for a record with isEqual() therefore cannot find an empty
// one.
TEST(ServerData, IsEqualOnlyWithEqualDataOnBothSides) {
    testsupport::TestHost host;
    OvPlayerData a, b, c, d;
    a.setMainDataDictionary(Value::dictionary().set("x", 1));
    b.setMainDataDictionary(Value::dictionary().set("x", 1));
    c.setMainDataDictionary(Value::dictionary().set("x", 2));
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_FALSE(a.isEqual(c));
    EXPECT_FALSE(a.isEqual(d));
    EXPECT_FALSE(d.isEqual(OvPlayerData())) << "two records without data";
}

TEST(ServerData, DescribesItselfWithItsUrl) {
    testsupport::TestHost host;
    OvNullPost post(std::string("https://ostrana.test/lite/n?sig=1"));
    std::string text = post.description();
    // The object's address follows 0x and changes from run to run, so the text is checked in two
    // pieces: rfind() with position 0 tests the start, and find() looks for the part after the
    // address.
    EXPECT_EQ(text.rfind("<OvNullPost: 0x", 0), 0u) << text;
    EXPECT_NE(text.find("> [url https://ostrana.test/lite/n?sig=1]"), std::string::npos) << text;
}

// Follows a finished transfer: the record that asked holds the raw reply, and
// serverDataFromUpdatedData() answers with the record to keep. That may be a new one of the class
// named in the reply, here a player for a null post, or the asking record itself.
TEST(ServerData, UpdatedDataDecodesIntoTheRecordToKeep) {
    testsupport::TestHost host;
    auto asked = std::make_shared<OvNullPost>(std::string("https://ostrana.test/lite/p.ouid"));
    EXPECT_FALSE(asked->updatedDataAvailable());
    std::string reply = envelope("playerdata", R"(, "data": {"badge": 4},
                                  "internal": {"url": "https://elsewhere.test/"})");
    asked->setReceivedData(OvAbstractServerData::Data(reply.begin(), reply.end()));
    // Bytes alone are not enough: while the transfer flag is set the data may be incomplete, so it
    // is not reported as available until the flag is cleared.
    asked->setNetworkOpInProgress(true);
    EXPECT_FALSE(asked->updatedDataAvailable()) << "still transferring";
    asked->setNetworkOpInProgress(false);
    EXPECT_TRUE(asked->updatedDataAvailable());
    auto kept = asked->serverDataFromUpdatedData();
    auto* player = dynamic_cast<OvPlayerData*>(kept.get());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->badge(), 4);
    EXPECT_EQ(player->url(), "https://ostrana.test/lite/p.ouid") << "the asked URL, not internal";

    // Three replies that yield no record: text that is not JSON, an object without meta, and bytes
    // that are not valid UTF-8. In each case the asking record comes back, so the caller gets a
    // usable pointer and not null.
    for (std::string body : {std::string("<html>oops</html>"), std::string("{\"data\": 1}"),
                             std::string("\xff\xfe")}) {
        asked->setReceivedData(OvAbstractServerData::Data(body.begin(), body.end()));
        EXPECT_EQ(asked->serverDataFromUpdatedData(), asked) << body;
    }

    // An image reply is the bare picture, not an envelope, so the record keeps itself and decodes
    // its own bytes.
    auto image = std::make_shared<OvImageData>(std::string("https://ostrana.test/a.img"));
    image->setReceivedData(testsupport::pngBytes(8, 4));
    EXPECT_EQ(image->serverDataFromUpdatedData(), image);
    ASSERT_TRUE(image->image());
    EXPECT_EQ(image->image()->pixelSize().height, 4);
}

TEST(ImageData, MakesItsImageOnFirstUseAndKeepsItOverABadBody) {
    testsupport::TestHost host;
    OvImageData image(std::string("https://ostrana.test/b@2x.png"));
    EXPECT_FALSE(image.imageDataAsUIImage()) << "no bytes yet";
    // The picture is 20 by 10 pixels; the @2x in the URL makes it a scale 2 image, so its size
    // reads 10 by 5. The encoded bytes stay with the image unchanged.
    image.setReceivedData(testsupport::pngBytes(20, 10));
    auto made = image.imageDataAsUIImage();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size().width, 10) << "@2x in the address halves the size";
    ASSERT_NE(made->encodedData(), nullptr);
    EXPECT_EQ(*made->encodedData(), testsupport::pngBytes(20, 10));
    // A failed conversion leaves the earlier image in place; the check compares pointers, so
    // decoding the old bytes again would not pass either.
    image.setReceivedData({'x', 'y'});
    image.convertToImageDataIfAble();
    EXPECT_EQ(image.image(), made);
}

TEST(DeviceToken, BodyIsLowerCaseHexOfTheTokenAndNeverCached) {
    testsupport::TestHost host;
    // The bytes are picked for the edge cases of hex writing: 0x0a and 0x00 need their leading
    // zero, and 0xff and 0x7B must come out in lower case. Four bytes give eight characters.
    OvDeviceToken token(OvAbstractServerData::Data{0x0a, 0xff, 0x00, 0x7B});
    ASSERT_TRUE(token.postData());
    EXPECT_EQ(std::string(token.postData()->begin(), token.postData()->end()), "0aff007b");
    EXPECT_TRUE(token.doNotCache());
    EXPECT_FALSE(token.url());
    // Without a token there is no body at all, rather than an empty one, though the record still
    // reports its kind.
    OvDeviceToken missing(std::nullopt);
    EXPECT_FALSE(missing.postData());
    EXPECT_EQ(missing.dataType(), static_cast<int>(ServerDataType::Token));
}

TEST(PlayerData, AccessorsReadTheirKeysWithDefaultsForAbsentOrMistyped) {
    testsupport::TestHost host;
    OvPlayerData empty;
    empty.setMainDataDictionary(Value::dictionary().set("goods", Value::array()));
    // The friend counts use -1 for not known, which keeps it apart from a real 0, while the badge
    // falls back to 0. A player counts as an Ostrana user unless the data says guest.
    EXPECT_EQ(empty.ostranaFriends(), -1);
    EXPECT_EQ(empty.gameFriends(), -1);
    EXPECT_EQ(empty.badge(), 0);
    EXPECT_TRUE(empty.ostranaUser());
    EXPECT_FALSE(empty.facebookUser());
    EXPECT_FALSE(empty.ostranaAlias());
    EXPECT_FALSE(empty.ostranaplayerid());
    EXPECT_TRUE(empty.goods().isNone()) << "an empty goods list reads as none";

    // Mixes good and odd types on purpose: the number 1 passes as true, 2.9 is cut to 2, and the
    // numeric id 981 becomes text, but the text "many" is not a count and falls back to -1. An
    // empty balances dictionary reads as none, just like an empty goods list.
    auto full = read(envelope("playerdata", R"(, "data": {
        "ostranauser": "fishfan", "guestuser": true, "facebookuser": 1, "twitteruser": false,
        "ostranafriends": 12, "gamefriends": "many", "badge": 2.9, "ostranaplayerid": 981,
        "goods": [{"id": "g"}], "balances": {}, "gifts": [1]})"))
                    .record;
    auto* player = dynamic_cast<OvPlayerData*>(full.get());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->ostranaAlias(), "fishfan");
    EXPECT_FALSE(player->ostranaUser());
    EXPECT_TRUE(player->facebookUser());
    EXPECT_FALSE(player->twitterUser());
    EXPECT_EQ(player->ostranaFriends(), 12);
    EXPECT_EQ(player->gameFriends(), -1) << "a string is no count";
    EXPECT_EQ(player->badge(), 2);
    EXPECT_EQ(player->ostranaplayerid(), "981");
    EXPECT_EQ(player->goods().count(), 1u);
    EXPECT_TRUE(player->balances().isNone());
    EXPECT_EQ(player->gifts().count(), 1u);

    // Text is not a boolean, so this guest flag is ignored and the player stays a full user.
    auto guestAsText = read(envelope("playerdata", R"(, "data": {"guestuser": "true"})")).record;
    EXPECT_TRUE(dynamic_cast<OvPlayerData&>(*guestAsText).ostranaUser());
}

TEST(PlayerData, SettingGoodsMakesTheWholeDataTheBody) {
    testsupport::TestHost host;
    OvPlayerData player;
    // The post body is the whole data dictionary as JSON, so after both setters it holds goods and
    // balances together and not just the key set last.
    player.setGoods(Value::array().append("hat"));
    player.setBalances(Value::dictionary().set("shells", 40));
    ASSERT_TRUE(player.postData());
    std::string body(player.postData()->begin(), player.postData()->end());
    EXPECT_EQ(Json::parse(body), Json::parse(R"({"goods": ["hat"], "balances": {"shells": 40}})"));
}

TEST(OtherRecords, ReadTheirKeys) {
    testsupport::TestHost host;
    auto config = read(envelope("configurationdata",
                                R"(, "data": {"name": "default", "type": "json",
                                             "configuration": "{}"})"))
                      .record;
    auto& configuration = dynamic_cast<OvConfigurationData&>(*config);
    EXPECT_EQ(configuration.configName(), "default");
    EXPECT_EQ(configuration.configDataType(), "json");
    // The configuration stays the text it was sent as; the accessor does not parse the JSON inside
    // it.
    EXPECT_EQ(configuration.configData(), Value("{}"));

    // Data that is an array is dropped when the envelope is read, so the accessor finds no
    // dictionary to look in and answers none instead of failing.
    auto messages = read(envelope("messagelist", R"(, "data": ["messages"])")).record;
    EXPECT_TRUE(dynamic_cast<OvMessageListData&>(*messages).messages().isNone());
    auto inbox = read(envelope("messagelist", R"(, "data": {"messages": [1, 2]})")).record;
    EXPECT_EQ(dynamic_cast<OvMessageListData&>(*inbox).messages().count(), 2u);

    auto social =
        read(envelope("socialuserdata", R"(, "data": {"socialRating": 77, "userId": "u1"})"))
            .record;
    EXPECT_EQ(dynamic_cast<OvSocialPlayerData&>(*social).socialRating(), 77);
    EXPECT_EQ(dynamic_cast<OvSocialPlayerData&>(*social).userId(), "u1");

    auto summary =
        read(envelope("summarydata", R"(, "data": {"userIsLocked": true, "currentUserId": 5})"))
            .record;
    EXPECT_TRUE(dynamic_cast<OvCloudStoreSummaryData&>(*summary).userIsLocked());
    // The id was sent as the number 5 and is handed out as text, as with the player id above.
    EXPECT_EQ(dynamic_cast<OvCloudStoreSummaryData&>(*summary).currentUserId(), "5");
}

} // namespace
