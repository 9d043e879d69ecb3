// The envelope reader and the archive readers take bytes from the network and from files
// that may have been damaged; they must survive anything. Each test feeds a reader 10,000
// inputs made by seeded random mutations of valid inputs and checks what holds for every
// record that comes out.

#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/core/OvArchiveFile.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvPlayerData.h"
#include "ostrana/core/OvRecordArchive.h"
#include "support/OstranaRecords.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using platform::Value;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Both tests take this many inputs, and their lower limits on readable results are fractions of
// it: more than 500 records in the first, more than 200 successful reads in the second.
constexpr int kInputs = 10000;

// Turns a list of valid inputs into damaged ones. The standard fixes the numbers std::mt19937
// gives for a seed, and pick reduces them with a plain remainder, so the same seed and input list
// bring back the same failing input. Adding, removing or reordering a draw changes all inputs
// after it.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : random(seed) {}

    // Copies one seed and damages the copy, so the list stays valid for later calls. The list must
    // not be empty, because pick would then give index 0 of nothing.
    Bytes mutate(const std::vector<Bytes>& seeds) {
        Bytes bytes = seeds[pick(seeds.size())];
        // pick(4) gives 0 to 3, so one to four steps run, each on the result of the step before.
        // An input can still come out unchanged, for example when the only step truncates at the
        // full length.
        int steps = 1 + static_cast<int>(pick(4));
        for (int i = 0; i < steps; ++i)
            step(bytes, seeds);
        return bytes;
    }

private:
    // Gives 0 to n - 1. The test for zero avoids a division by zero, but the 0 it returns is no
    // valid index into an empty range, so callers that index with it must check for that
    // themselves.
    std::size_t pick(std::size_t n) { return n == 0 ? 0 : random() % n; }

    void step(Bytes& bytes, const std::vector<Bytes>& seeds) {
        static const std::vector<std::string> tokens = {"{",
                                                        "}",
                                                        "[",
                                                        "]",
                                                        "\"",
                                                        ":",
                                                        ",",
                                                        "null",
                                                        "true",
                                                        "-1",
                                                        "1e308",
                                                        "1e999",
                                                        "18446744073709551616",
                                                        "\\u0000",
                                                        "\\ud800",
                                                        "\"meta\"",
                                                        "\"type\"",
                                                        "\"image\"",
                                                        "\"internal\"",
                                                        "\"data\"",
                                                        "\xff",
                                                        "\xc3",
                                                        "bplist00",
                                                        "$null",
                                                        "$dictionary"};
        // The added one lets the position fall just past the last byte, so insertions can append
        // and an empty input still has a valid position. It is drawn even for the cases that don't
        // use it.
        std::size_t at = pick(bytes.size() + 1);
        switch (pick(7)) {
        case 0: // flip a bit
            if (!bytes.empty())
                bytes[pick(bytes.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
            break;
        case 1: // an interesting byte
            if (!bytes.empty())
                bytes[pick(bytes.size())] =
                    std::vector<std::uint8_t>{0, 0xff, 0x7f, 0x80, 0x0f, 0xd0, 0x5f}[pick(7)];
            break;
        case 2: { // insert a token
            const auto& token = tokens[pick(tokens.size())];
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), token.begin(),
                         token.end());
            break;
        }
        case 3: { // delete a run
            // The run is cut to what is left after the position. With 10 bytes, position 8 and a
            // drawn length of 16, only 2 bytes go; at the very end the length is 0 and nothing is
            // erased.
            std::size_t length = std::min(pick(16) + 1, bytes.size() - std::min(at, bytes.size()));
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
            break;
        }
        case 4: { // duplicate a run
            if (bytes.empty())
                break;
            std::size_t from = pick(bytes.size());
            std::size_t length = std::min(pick(32) + 1, bytes.size() - from);
            // The run is copied first because a vector must not be given iterators into itself as
            // the range to insert.
            Bytes run(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
            break;
        }
        case 5: // truncate
            // The position is never beyond the size, so this only shortens, possibly down to an
            // empty input.
            bytes.resize(at);
            break;
        default: { // splice with another seed
            const Bytes& other = seeds[pick(seeds.size())];
            // The start may equal the other seed's size, which adds nothing. Keeping 20 bytes here
            // and starting at 25 in a seed of 30 gives 25 bytes in all.
            std::size_t from = pick(other.size() + 1);
            bytes.resize(at);
            bytes.insert(bytes.end(), other.begin() + static_cast<std::ptrdiff_t>(from),
                         other.end());
            break;
        }
        }
    }

    std::mt19937 random;
};

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// What must hold for any record the reader gives: its own archive form reads back as the
// same kind, address and data, and its accessors answer without trouble.
void checkRecord(OvAbstractServerData& record) {
    if (auto* player = dynamic_cast<OvPlayerData*>(&record)) {
        (void)player->ostranaplayerid();
        (void)player->ostranaFriends();
        (void)player->goods();
        (void)player->ostranaUser();
    }
    (void)record.description();
    auto back = OvAbstractServerData::initWithCoder(record.encodeWithCoder());
    // A failed ASSERT leaves only this function, before the pointer is used below. The calling
    // test goes on, so it has to ask HasFatalFailure after each call.
    ASSERT_TRUE(back);
    ASSERT_EQ(back->dataType(), record.dataType());
    ASSERT_EQ(back->url(), record.url());
    ASSERT_EQ(back->mainDataDictionary(), record.mainDataDictionary());
    // The "internal" block, with the priority and the no-cache mark, is written only for a
    // record with a URL.
    if (record.url()) {
        ASSERT_EQ(back->fetchPriority(), record.fetchPriority());
        ASSERT_EQ(back->doNotCacheOverride(), record.doNotCacheOverride());
    }
}

TEST(ReaderMutation, TheEnvelopeReaderSurvivesMutatedEnvelopes) {
    testsupport::TestHost host;
    std::vector<Bytes> seeds = {
        bytesOf(R"({"meta": {"type": "image", "timestamp": 5},
                    "internal": {"url": "https://ostrana.test/a.img", "pri": 400}})"),
        bytesOf(R"({"meta": {"type": "playerdata", "timestamp": 1700000000.5},
                    "data": {"ostranauser": "fishfan", "guestuser": false, "badge": 3,
                             "ostranaplayerid": 981, "goods": [{"id": "hat", "n": 2}]},
                    "internal": {"url": "https://ostrana.test/lite/p.ouid", "nocache": true}})"),
        bytesOf(R"({"meta": {"type": "uidesc", "timestamp": -3},
                    "data": {"elements": [{"type": "banner", "usage": [null, "TAB_ACT",
                             null, null, null, null, "news"], "impression": [1, "k"]}]}})"),
        bytesOf(R"({"meta": {"type": "messagelist"}, "data": {"messages": ["a", "\u00e9"]}})"),
        bytesOf(R"({"data": [1, 2, 3]})"),
    };
    // Written records join the handwritten envelopes both as starting points and as material for
    // splices.
    for (const auto& made : testsupport::oneRecordOfEachKind())
        seeds.push_back(bytesOf(made->JSONRepresentationWithInternal(true)));
    const auto image = testsupport::pngBytes(4, 4);

    Mutator mutator(20260302);
    // Counts the inputs that gave a record. Without the lower limit at the end, a reader that
    // refused everything would pass.
    int records = 0;
    for (int i = 0; i < kInputs; ++i) {
        Bytes input = mutator.mutate(seeds);
        std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
        // The cycles of 2, 3 and 5 share no factor, so every 30 inputs cover all eight
        // combinations of origin, image and raw bytes. Input 0 is Network with both, input 15 is
        // Archive with both, input 1 is Archive with neither.
        auto origin = i % 2 ? OvAbstractServerData::EnvelopeOrigin::Archive
                            : OvAbstractServerData::EnvelopeOrigin::Network;
        auto result = OvAbstractServerData::serverDataFromJSONData(
            text, origin, i % 3 == 0 ? &image : nullptr, i % 5 == 0 ? &input : nullptr);
        // Refusing a damaged input is a correct answer, so only inputs that gave a record are
        // checked further.
        if (!result.record)
            continue;
        ASSERT_EQ(result.failure, OvAbstractServerData::ReadFailure::None);
        ++records;
        checkRecord(*result.record);
        if (HasFatalFailure())
            FAIL() << "input " << i << ": " << text;
    }
    // The mutations keep a fair share of the inputs readable, so records are checked too.
    EXPECT_GT(records, kInputs / 20);
}

TEST(ReaderMutation, TheArchiveReadersSurviveMutatedFiles) {
    testsupport::TestHost host;
    // The list starts at kind 1, so an index is the kind less one, and it must hold at least 15
    // records for all[14].
    auto all = testsupport::oneRecordOfEachKind();
    // Kinds 2 (a page), 3 (an image with its bytes), 4 (a token with a body), 9 and 15.
    std::vector<Bytes> seeds = {
        OvRecordArchive::encode({all[1], all[2], all[3], all[8], all[14]}),
        OvRecordArchive::encode({all[2]}),
        OvRecordArchive::encode({all[8], all[3]}),
    };
    OvDataStore store(host.home() / "DataStore-seed");
    store.logUsageDataForTabActivated("news");
    store.logImpressionData(Value(Value::Array{Value("p"), Value("k")}), "banner", false);
    store.setText("Ana", "player_name");
    // The inner key is spelled like the $null token the mutator inserts, so that name also occurs
    // as ordinary data.
    store.dictionary().set("$odd", Value::dictionary().set("$null", Value()));
    // The store's top-level entries are copied into an archive root of the same class name that
    // decode is given below. The store must be filled before this copy.
    platform::Archive storeRoot(OvDataStore::kArchiveClass);
    for (const auto& [key, value] : *store.dictionary().dictionaryValue())
        storeRoot.set(key, value);
    seeds.push_back(OvArchiveFile::encode(storeRoot));

    Mutator mutator(794134800);
    int readable = 0;
    for (int i = 0; i < kInputs; ++i) {
        Bytes input = mutator.mutate(seeds);
        // Each input goes to both readers, whichever seed it came from, so one input can raise the
        // count twice.
        if (auto records = OvRecordArchive::decode(input)) {
            ++readable;
            for (const auto& record : *records) {
                ASSERT_TRUE(record);
                checkRecord(*record);
                if (HasFatalFailure())
                    FAIL() << "input " << i;
            }
        }
        if (auto root = OvArchiveFile::decode(input, OvDataStore::kArchiveClass)) {
            ++readable;
            // What was read writes a file that reads back, so a damaged store is never
            // turned into an unreadable one.
            auto written = OvArchiveFile::encode(*root);
            // Only readability is checked here; the fields of the two roots are not compared.
            auto again = OvArchiveFile::decode(written, OvDataStore::kArchiveClass);
            ASSERT_TRUE(again.has_value()) << "input " << i << ": " << root->allFields().describe();
        }
    }
    EXPECT_GT(readable, kInputs / 50);
}

} // namespace
