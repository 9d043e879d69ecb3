/*
 * Checks how a request gets its identity: a user id made once and kept in the DataStore, the
 * common headers, and the signature derived from that id and the application's data. It also
 * covers the MD5 helper, form encoding and query parsing, which need no stored state. The other
 * tests build a test host first, then initialise the user id, then add headers. Releasing the
 * shared DataStore plays a restart, since the next use has to read the file again.
 */
#include "ostrana/core/OvRequestIdentity.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvUniqueId.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Log.h"
#include "platform/net/HttpRequest.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

using platform::Value;

namespace {

const std::optional<std::string> kAppId = std::string("tottermere-test");
const std::optional<std::string> kIdentitySecret = std::string("dummysecret0123456789abcdefghi");

OvRequestIdentity::Application application(int reachability = 2) {
    return {kAppId, kIdentitySecret, 2.1, reachability, ""};
}

} // namespace

TEST(RequestIdentity, HashesAsMd5InUpperCaseHexadecimal) {
    EXPECT_EQ(OvRequestIdentity::hexHashForString(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(OvRequestIdentity::hexHashForString("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // The hash is taken over the UTF-8 bytes as they stand. The literal is split in two because a
    // hexadecimal escape takes in as many hex digits as follow: the "c" of "code" would otherwise
    // become part of \xAF.
    EXPECT_EQ(OvRequestIdentity::hexHashForString("\xC3\x9Cn\xC3\xAF"
                                                  "code \xE2\x9C\x93"),
              "769DF59D614789C7D7F90278B10FFED4");
}

TEST(RequestIdentity, AUserIdIsMadeOnceAndKeptInTheDataStore) {
    testsupport::TestHost test;
    OvRequestIdentity identity;
    identity.initialiseUserIdUsingDataStore();
    auto user = identity.userID();
    ASSERT_TRUE(user);
    // This is the form of a random (version 4) UUID in upper case: the third group starts with 4,
    // the fourth with 8, 9, A or B.
    EXPECT_TRUE(std::regex_match(*user, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB]"
                                                   "[0-9A-F]{3}-[0-9A-F]{12}")))
        << *user;
    // Drops the store held in memory, so the second identity can find the user id only if the
    // first one had it written out.
    OvDataStore::releaseSharedInstance();
    OvRequestIdentity later;
    later.initialiseUserIdUsingDataStore();
    EXPECT_EQ(later.userID(), user);
    OvDataStore::sharedInstance().setSpoofUserId("stand-in");
    EXPECT_EQ(later.userID(), "stand-in");
    EXPECT_EQ(later.userUID()->uid(), user);
}

// A DataStore whose "userid" holds something other than a user id record: a new user id
// takes its place, with a log line, and the file as it stood is kept beside it byte for byte
// (the old identity may be recovered by hand).
TEST(RequestIdentity, AUserIdOfTheWrongKindIsReplacedWithALogLineAndACopyAside) {
    struct Case {
        const char* name;
        Value stored;
    };
    // The kind of record decides, not its content: a string that looks just like a user id is
    // refused, and so is a plain dictionary that has a "uid" but is no archive.
    const Case cases[] = {
        {"a string", Value("0F3A2B1C-0000-4000-8000-000000000000")},
        {"a number", Value(42)},
        {"an archive of another class", platform::Archive{"OvSomethingElse"}.toValue()},
        {"a dictionary", Value::dictionary().set("uid", "0F3A2B1C")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own host, so that a copy left by one case is not counted in the next,
        // where exactly one is expected.
        testsupport::TestHost test;
        auto& store = OvDataStore::sharedInstance();
        store.dictionary().set(OvRequestIdentity::kUserIdKey, c.stored);
        ASSERT_TRUE(store.writeToFile());
        std::filesystem::path file = store.file();
        std::ifstream in(file, std::ios::binary);
        // The bytes are read before the identity is initialised, because that step replaces the
        // record in the file. The extra parentheses keep the line from being parsed as a function
        // declaration.
        std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        OvDataStore::releaseSharedInstance();

        platform::Log::Capture log;
        OvRequestIdentity identity;
        identity.initialiseUserIdUsingDataStore();
        ASSERT_TRUE(identity.userID());
        EXPECT_EQ(identity.userID()->size(), 36u) << *identity.userID();

        std::vector<std::filesystem::path> copies;
        // Only the start of the copy's name is fixed here, so the directory is searched; `rfind`
        // from position 0 tests for that prefix.
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().rfind("DataStore.repaired-", 0) == 0)
                copies.push_back(entry.path());
        ASSERT_EQ(copies.size(), 1u);
        std::ifstream copy(copies[0], std::ios::binary);
        EXPECT_EQ(
            std::string((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>()),
            before);
        EXPECT_TRUE(log.contains("DataStore: \"userid\" is not a user id record; a new user id "
                                 "replaces it; the file as it stood is kept as " +
                                 copies[0].string()));
        // The new record is what the file holds now, and what the next launch reads.
        OvDataStore::releaseSharedInstance();
        OvRequestIdentity later;
        later.initialiseUserIdUsingDataStore();
        EXPECT_EQ(later.userID(), identity.userID());
    }
}

TEST(RequestIdentity, AUniqueIdSurvivesItsArchive) {
    OvUniqueId id;
    auto back = OvUniqueId::initWithCoder(id.encodeWithCoder());
    EXPECT_EQ(back.uid(), id.uid());
    OvUniqueId empty(std::nullopt);
    // An id that is absent stays absent through the archive; decoding does not make up a new one.
    EXPECT_FALSE(OvUniqueId::initWithCoder(empty.encodeWithCoder()).uid());
    OvUniqueId other;
    EXPECT_NE(other.uid(), id.uid());
}

TEST(RequestIdentity, SetsTheCommonHeadersInTheirOrderLeavingOutWhatIsAbsent) {
    testsupport::TestHost test;
    OvRequestIdentity identity;
    identity.initialiseUserIdUsingDataStore();
    auto names = [](const platform::HttpRequest& request) {
        std::vector<std::string> list;
        for (const auto& field : request.headers.fields())
            list.push_back(field.first);
        return list;
    };
    platform::HttpRequest plain;
    identity.addHeadersToURLRequest(plain, application());
    EXPECT_EQ(names(plain), (std::vector<std::string>{
                                "x-ostrana-appid", "x-ostrana-userid", "x-ostrana-uname",
                                "x-ostrana-secret", "x-ostrana-appversion", "x-ostrana-sdkname",
                                "x-ostrana-ostranaversion", "x-ostrana-connection"}));

    OvDataStore::sharedInstance().setSpoofUUID("shared-1");
    const std::optional<std::string> none;
    platform::HttpRequest full;
    identity.addHeadersToURLRequest(full, {none, kIdentitySecret, 2.1, 1, "tabs,news"});
    EXPECT_EQ(names(full),
              (std::vector<std::string>{"x-ostrana-uuid", "x-ostrana-userid", "x-ostrana-uname",
                                        "x-ostrana-secret", "x-ostrana-appversion",
                                        "x-ostrana-sdkname", "x-ostrana-ostranaversion",
                                        "x-ostrana-themecaps", "x-ostrana-connection"}));
    EXPECT_EQ(full.headers.get("x-ostrana-connection"), "cell");
    EXPECT_EQ(full.headers.get("x-ostrana-themecaps"), "tabs,news");

    OvDataStore::sharedInstance().setUUIDEnabled(false);
    platform::HttpRequest disabled;
    // Reachability 0 still sends the connection header, as "none". The version goes out with four
    // decimals, 2.1 as "2.1000".
    identity.addHeadersToURLRequest(disabled, application(0));
    EXPECT_FALSE(disabled.headers.contains("x-ostrana-uuid")) << "even with a stand-in set";
    EXPECT_EQ(disabled.headers.get("x-ostrana-connection"), "none");
    EXPECT_EQ(disabled.headers.get("x-ostrana-appversion"), "2.1000");
}

TEST(RequestIdentity, TheHeaderSignatureIsKeptUntilTheIdentityIsCleared) {
    testsupport::TestHost test;
    OvRequestIdentity identity;
    identity.initialiseUserIdUsingDataStore();
    platform::HttpRequest first;
    identity.addHeadersToURLRequest(first, application());
    auto signature = first.headers.get("x-ostrana-secret");
    EXPECT_EQ(signature, OvRequestIdentity::signature(*identity.userID(), application()));

    // The signature is computed once and then reused, so after this change the user id header is
    // new but the signature still belongs to the old id. Whoever changes the user id has to call
    // clearSecret() for the two to match again.
    OvDataStore::sharedInstance().setSpoofUserId("stand-in");
    platform::HttpRequest second;
    identity.addHeadersToURLRequest(second, application());
    EXPECT_EQ(second.headers.get("x-ostrana-userid"), "stand-in");
    EXPECT_EQ(second.headers.get("x-ostrana-secret"), signature) << "until cleared";

    identity.clearSecret();
    platform::HttpRequest third;
    identity.addHeadersToURLRequest(third, application());
    EXPECT_EQ(third.headers.get("x-ostrana-secret"),
              OvRequestIdentity::signature("stand-in", application()));
}

TEST(RequestIdentity, EncodesFormsSoEveryValueArrivesAsItWas) {
    struct Case {
        Value dictionary;
        const char* encoded;
    };
    // Pairs come out in key order, not in the order they were set: "name" is set before "n" but
    // follows it. Numbers get six decimals, even the whole number 2, and a space becomes %20, not
    // a plus sign. Keys are encoded like values.
    const Case cases[] = {
        {Value::dictionary().set("a", "x y").set("b", 2), "a=x%20y&b=2.000000"},
        {Value::dictionary().set("q", "a&b=c+d/e?f:g"), "q=a%26b%3Dc%2Bd%2Fe%3Ff%3Ag"},
        {Value::dictionary().set("name", "Zo\xC3\xAB").set("n", 0.1), "n=0.100000&name=Zo%C3%AB"},
        {Value::dictionary().set("list", Value::array()).set("map", Value::dictionary()), ""},
        {Value::dictionary().set("we ird", "-._~"), "we%20ird=-._~"},
        {Value("not a dictionary"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OvRequestIdentity::urlEncodedDictionary(c.dictionary), c.encoded)
            << c.dictionary.describe();
}

TEST(RequestIdentity, ReadsQueryParametersAsTheyStand) {
    using Params = std::map<std::string, std::string>;
    EXPECT_EQ(OvRequestIdentity::paramDictionaryFromUrlString("page?challengeID=7&gameConfigID=9"),
              (Params{{"challengeID", "7"}, {"gameConfigID", "9"}}));
    // A piece with two equals signs is dropped. The result is then an empty map, which is not the
    // same as no result.
    EXPECT_EQ(OvRequestIdentity::paramDictionaryFromUrlString("page?a=b=c"), Params{});
    // For a repeated name the last value wins, a piece without an equals sign is dropped, and %20
    // is not decoded.
    EXPECT_EQ(OvRequestIdentity::paramDictionaryFromUrlString("page?a=1&a=2&flag&b=%20"),
              (Params{{"a", "2"}, {"b", "%20"}}));
    EXPECT_EQ(OvRequestIdentity::paramDictionaryFromUrlString("page?x=1#frag"),
              (Params{{"x", "1#frag"}}));
    // Without a question mark there is no result at all, so callers have to test for one before
    // they look up a parameter.
    EXPECT_FALSE(OvRequestIdentity::paramDictionaryFromUrlString("page"));
    EXPECT_FALSE(OvRequestIdentity::paramDictionaryFromUrlString(std::nullopt));
}
