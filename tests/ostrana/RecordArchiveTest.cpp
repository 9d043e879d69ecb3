/*
 * Exercises the storage of server records in a file: a list of records is encoded as a binary
 * property list, written under the test's documents directory, and read back as a status and a
 * list. The tests go through OvRecordArchive, and drop to OvArchiveFile or raw bytes where they
 * need contents that a list of records could not produce. They hold the reader to one rule: bad
 * contents give a status and a log line, and a damaged entry costs only that entry. The other half
 * concerns writing, where a failed or interrupted write must leave a complete file behind. Each
 * test builds its TestHost first, because the paths used here are asked of the platform layer
 * afterwards.
 */
#include "ostrana/core/OvRecordArchive.h"

#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvImageData.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Image.h"
#include "support/OstranaRecords.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::Log;
using platform::Value;
using Status = OvArchiveFile::Status;

namespace {

// The path is worked out on every call and not kept in a static, so each test gets the documents
// directory in force while its own TestHost stands.
fs::path cacheFile() {
    return platform::Paths::documents() / "FetchManager";
}

// A file that cannot be opened gives an empty vector and no error, so a comparison with expected
// bytes is what reveals a missing file.
OvAbstractServerData::Data fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Goes round the archive code on purpose, so a test can put bytes in place that the archive would
// never write. Missing parent directories are created first, since opening the stream would not
// create them.
void writeBytes(const fs::path& file, const OvAbstractServerData::Data& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Finds what the reader moved away by the start of the name: the original file name followed by
// ".unreadable-". What follows that prefix is left open. The parent directory must exist, or the
// iterator throws.
std::vector<fs::path> setAside(const fs::path& file) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(file.filename().string() + ".unreadable-", 0) ==
            0)
            found.push_back(entry.path());
    return found;
}

TEST(RecordArchive, EveryKindRoundTripsThroughTheFile) {
    testsupport::TestHost host;
    auto records = testsupport::oneRecordOfEachKind();
    // The size limit is passed to the write and the read alike, so both sides work under the same
    // bound.
    ASSERT_TRUE(OvRecordArchive::writeFile(cacheFile(), records, OvFetchManager::kMaxFileBytes));
    auto reading =
        OvRecordArchive::readFile(cacheFile(), "Fetch cache", OvFetchManager::kMaxFileBytes);
    ASSERT_EQ(reading.status, Status::Read);
    // Must be an ASSERT: the loop below indexes both lists by the same i, and a shorter reading
    // would be read past its end. Comparing by index also checks that the order survives.
    ASSERT_EQ(reading.records.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        testsupport::expectSameRecord(*records[i], *reading.records[i]);
}

TEST(RecordArchive, TheFileIsABinaryPropertyListWithTheThreeKeysPerRecord) {
    testsupport::TestHost host;
    auto records = testsupport::oneRecordOfEachKind();
    ASSERT_TRUE(OvRecordArchive::writeFile(cacheFile(), records, OvFetchManager::kMaxFileBytes));
    auto bytes = fileBytes(cacheFile());
    // Guards the iterator arithmetic in the next check, which takes the first eight bytes.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "bplist00");

    // Read with the property-list reader alone, not through the archive classes.
    auto root = platform::PropertyList::readFile(cacheFile());
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ((*root)["$class"], Value("OvRecordList"));
    // The root and each record have the same shape, a "$class" name beside a "$fields" dictionary,
    // so the checks go down through two levels of it.
    const Value& list = (*root)["$fields"]["records"];
    ASSERT_EQ(list.count(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Value& fields = list[i]["$fields"];
        EXPECT_EQ(list[i]["$class"], Value("OvAbstractServerData"));
        // The envelope is JSON text held in one property list string, so it has to be parsed a
        // second time before its members can be looked at.
        auto envelope = platform::Json::parse(fields["OvAbstractServerData"].stringValue());
        ASSERT_TRUE(envelope.has_value()) << i;
        EXPECT_EQ((*envelope)["internal"]["url"], Value(*records[i]->url()));
        // The image and post data keys are present only when there is something to store. Post
        // data that exists but is empty counts as none, so its key must be absent too.
        EXPECT_EQ(fields.contains("OvAbstractServerData_image"), records[i]->image() != nullptr);
        EXPECT_EQ(fields.contains("OvAbstractServerData_postdata"),
                  records[i]->postData() && !records[i]->postData()->empty());
    }
}

TEST(RecordArchive, AnImageArchivedTwiceStillHoldsItsImage) {
    testsupport::TestHost host;
    auto image = std::make_shared<OvImageData>(std::string("https://ostrana.test/i.png"));
    image->setReceivedData(testsupport::pngBytes(30, 20));
    image->convertToImageDataIfAble();
    OvRecordArchive::Records records{image};
    // Round 0 encodes the image built from received bytes, round 1 encodes the record that round 0
    // decoded. An image that could be stored only from its received bytes would be lost in the
    // second round.
    for (int round = 0; round < 2; ++round) {
        auto back = OvRecordArchive::decode(OvRecordArchive::encode(records));
        ASSERT_TRUE(back && back->size() == 1u);
        records = *back;
    }
    // The cast succeeds only if decoding rebuilt the record's own class and not a plain
    // OvAbstractServerData.
    auto* back = dynamic_cast<OvImageData*>(records[0].get());
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->image());
    EXPECT_EQ(back->image()->pixelSize().width, 30);
    EXPECT_EQ(back->url(), "https://ostrana.test/i.png");
}

TEST(RecordArchive, APageReadBackIsShownInViewTypeOneAndIsNotFresh) {
    testsupport::TestHost host;
    auto page = OvAbstractServerData::serverDataFromJSONData(
                    R"({"meta": {"type": "uidesc"}, "data": {"title": "News"}})",
                    OvAbstractServerData::EnvelopeOrigin::Network)
                    .record;
    // Everything set from here on, apart from the address, is given a value that must not survive:
    // view type 2 comes back as 1, the fresh mark as false and the source address as unset. Left
    // at their defaults, the fields would prove nothing.
    page->setUrl("https://ostrana.test/lite/newsfeed.ouid");
    page->setUiViewType(2);
    page->setFreshThisSession(true);
    page->setSourceUrl("https://ostrana.test/lite/profile.ouid");
    auto back = OvRecordArchive::decode(OvRecordArchive::encode({page}));
    ASSERT_TRUE(back && back->size() == 1u);
    EXPECT_EQ((*back)[0]->uiViewType(), 1);
    EXPECT_FALSE((*back)[0]->freshThisSession());
    EXPECT_FALSE((*back)[0]->sourceUrl());
    EXPECT_EQ((*back)[0]->mainDataDictionary()["title"], Value("News"));
}

// Nothing is written before the read, so this is the state before any file was saved. It has its
// own status, apart from SetAside, and must not put a line in the log.
TEST(RecordArchive, AMissingFileReadsAsNoRecordsQuietly) {
    testsupport::TestHost host;
    Log::Capture log;
    auto reading =
        OvRecordArchive::readFile(cacheFile(), "Fetch cache", OvFetchManager::kMaxFileBytes);
    EXPECT_EQ(reading.status, Status::Missing);
    EXPECT_TRUE(reading.records.empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST(RecordArchive, AnUnreadableFileIsSetAsideAndReadsAsNoRecords) {
    testsupport::TestHost host;
    auto good = OvRecordArchive::encode(testsupport::oneRecordOfEachKind());
    auto truncated = good;
    // The first half keeps the bplist00 header but loses the trailer, which stands at the end of a
    // binary property list and is needed to find the objects. The file therefore looks right at
    // the start and still cannot be parsed.
    truncated.resize(good.size() / 2);
    // Two archives that parse well but fail a later check: this one has the right root class with
    // a string where the list belongs, the next has a list under the wrong class.
    platform::Archive notAList(OvRecordArchive::kRootClass);
    notAList.set(OvRecordArchive::kRecordsKey, "nothing");
    platform::Archive otherClass("OvDataStore");
    otherClass.set("records", Value::array());
    struct Case {
        const char* what;
        OvAbstractServerData::Data bytes;
    };
    // The cases fail at different depths: bytes that are no property list, a property list that is
    // no archive, an archive of another class, and the right class with the wrong contents. All of
    // them must end in the same status.
    const Case cases[] = {
        {"empty", {}},
        {"garbage", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'}},
        {"truncated", truncated},
        {"another class", OvArchiveFile::encode(otherClass)},
        {"records not a list", OvArchiveFile::encode(notAList)},
        {"a plain property list",
         platform::PropertyList::serialize(Value::array(), platform::PropertyListFormat::Binary)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own file name, so the search for moved files finds only the one that
        // belongs to it.
        fs::path file = platform::Paths::documents() / (std::string("FetchManager-") + c.what);
        writeBytes(file, c.bytes);
        Log::Capture log;
        auto reading =
            OvRecordArchive::readFile(file, "Fetch cache", OvFetchManager::kMaxFileBytes);
        EXPECT_EQ(reading.status, Status::SetAside);
        EXPECT_TRUE(reading.records.empty());
        EXPECT_FALSE(fs::exists(file));
        auto aside = setAside(file);
        ASSERT_EQ(aside.size(), 1u);
        // The move must not alter a byte, since the moved file is all that remains of the data.
        EXPECT_EQ(fileBytes(aside[0]), c.bytes) << "kept as it was";
        EXPECT_TRUE(log.contains("Fetch cache " + file.string() + " unreadable ("));
        EXPECT_TRUE(log.contains("); moved aside to " + aside[0].string()));
    }
}

// Whatever stands in the file's place that is not a file is never opened (a FIFO would hold
// the reader until something wrote to it, /dev/zero would feed it without end): it is set
// aside as it is, and the log says what it was.
TEST(RecordArchive, AFifoOrALinkToADeviceInTheFilesPlaceIsSetAsideUnread) {
    testsupport::TestHost host;
    struct Case {
        const char* what;
        void (*make)(const fs::path& file);
        const char* why;
    };
    // The reason in the log describes what a link leads to, so the link to /dev/zero is reported
    // as a device, although it is the link itself that gets moved.
    const Case cases[] = {
        {"fifo", [](const fs::path& file) { ::mkfifo(file.c_str(), 0600); },
         "a FIFO, not a regular file"},
        {"zeros", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
         "a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = platform::Paths::documents() / (std::string("FetchManager-") + c.what);
        c.make(file);
        Log::Capture log;
        auto reading =
            OvRecordArchive::readFile(file, "Fetch cache", OvFetchManager::kMaxFileBytes);
        EXPECT_EQ(reading.status, Status::SetAside);
        EXPECT_TRUE(log.contains("Fetch cache " + file.string() + " unreadable (" + c.why))
            << c.why;
        auto aside = setAside(file);
        ASSERT_EQ(aside.size(), 1u);
        // symlink_status looks at the entry itself and does not follow it, so the moved link is
        // judged as a link.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(aside[0])));
    }
}

TEST(RecordArchive, AnUnreadableEntryReadsAsAPlainRecordInItsPlace) {
    testsupport::TestHost host;
    auto records = testsupport::oneRecordOfEachKind();
    platform::Archive broken(OvAbstractServerData::kArchiveClass);
    // The JSON stops after "meta", so the archive around it is sound and only the envelope inside
    // fails to parse.
    broken.set(OvAbstractServerData::kArchiveEnvelopeKey, "{\"meta\": ");
    platform::Archive root(OvRecordArchive::kRootClass);
    // Two good records enclose two bad entries of different kinds: an archive with a broken
    // envelope, and a value that is no archive at all.
    root.set(OvRecordArchive::kRecordsKey,
             Value(Value::Array{records[0]->encodeWithCoder().toValue(), broken.toValue(),
                                Value("not an object"), records[1]->encodeWithCoder().toValue()}));
    // Written through OvArchiveFile because OvRecordArchive::writeFile takes finished records, and
    // no record could produce these entries.
    ASSERT_TRUE(OvArchiveFile::write(cacheFile(), root, OvFetchManager::kMaxFileBytes));
    Log::Capture log;
    auto reading =
        OvRecordArchive::readFile(cacheFile(), "Post queue", OvFetchManager::kMaxFileBytes);
    ASSERT_EQ(reading.status, Status::Read);
    // Bad entries are replaced and not dropped, so four entries give four records and records[1]
    // is found at index 3. The file as a whole still counts as read.
    ASSERT_EQ(reading.records.size(), 4u);
    testsupport::expectSameRecord(*records[0], *reading.records[0]);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_STREQ(reading.records[i]->className(), "OvAbstractServerData");
        EXPECT_EQ(reading.records[i]->dataType(), 0);
        EXPECT_FALSE(reading.records[i]->url());
        EXPECT_FALSE(reading.records[i]->dataAvailable());
    }
    testsupport::expectSameRecord(*records[1], *reading.records[3]);
    EXPECT_TRUE(log.contains("2 of 4 records could not be read"));
}

TEST(RecordArchive, AFailedWriteLeavesTheOldFileWhole) {
    testsupport::TestHost host;
    auto records = testsupport::oneRecordOfEachKind();
    // A shorter list than the one written later, so the file's bytes would differ if the second
    // write got through. The helper must supply at least three records.
    OvRecordArchive::Records first(records.begin(), records.begin() + 3);
    ASSERT_TRUE(OvRecordArchive::writeFile(cacheFile(), first, OvFetchManager::kMaxFileBytes));
    auto before = fileBytes(cacheFile());
    // Makes the step that puts the new file in the old one's place fail, after the new contents
    // have been prepared. This is the point at which a temporary file could be left over.
    platform::PropertyList::setRenameFunctionForTesting(
        [](const char*, const char*) { return -1; });
    Log::Capture log;
    EXPECT_FALSE(OvRecordArchive::writeFile(cacheFile(), records, OvFetchManager::kMaxFileBytes));
    // The override is global to PropertyList, so it is taken back before anything else writes a
    // file.
    platform::PropertyList::setRenameFunctionForTesting(nullptr);
    EXPECT_TRUE(log.contains("Cannot write " + cacheFile().string()));
    EXPECT_EQ(fileBytes(cacheFile()), before);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(cacheFile().parent_path()))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
    auto reading =
        OvRecordArchive::readFile(cacheFile(), "Fetch cache", OvFetchManager::kMaxFileBytes);
    ASSERT_EQ(reading.records.size(), 3u);
}

// A writer killed at any moment leaves the old file or the new one, never a mix: a child
// process rewrites the file with two record lists in turn until it is killed.
TEST(RecordArchive, AWriterKilledMidWayLeavesTheOldOrTheNewFile) {
    testsupport::TestHost host;
    auto records = testsupport::oneRecordOfEachKind();
    OvRecordArchive::Records shortList(records.begin(), records.begin() + 2);
    // Both encodings are made once, before any fork, so the child does nothing but write and the
    // parent can compare the file with exact bytes.
    const auto longBytes = OvRecordArchive::encode(records);
    const auto shortBytes = OvRecordArchive::encode(shortList);
    // The file exists before the first child starts, so a child killed before its first write
    // still leaves something valid to read.
    ASSERT_TRUE(
        OvRecordArchive::writeBytes(cacheFile(), shortBytes, OvFetchManager::kMaxFileBytes));
    // The four rounds wait 2000, 3500, 5000 and 6500 microseconds, so the kill falls at different
    // moments of the rewriting.
    for (int round = 0; round < 4; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit and never returns into the test, so it runs neither the
        // destructors of the parent's objects nor the remaining tests.
        if (child == 0) {
            for (int i = 0; i < 2000; ++i)
                OvRecordArchive::writeBytes(cacheFile(), i % 2 ? shortBytes : longBytes,
                                            OvFetchManager::kMaxFileBytes);
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 1500));
        ::kill(child, SIGKILL);
        // The child is reaped before the file is read, so no write can still be going on. How it
        // ended does not matter: it may have finished its 2000 writes before the signal.
        int status = 0;
        ::waitpid(child, &status, 0);
        auto now = fileBytes(cacheFile());
        EXPECT_TRUE(now == longBytes || now == shortBytes) << "round " << round;
        auto reading =
            OvRecordArchive::readFile(cacheFile(), "Fetch cache", OvFetchManager::kMaxFileBytes);
        EXPECT_EQ(reading.status, Status::Read);
        EXPECT_TRUE(reading.records.size() == 2u || reading.records.size() == records.size());
    }
}

TEST(ArchiveFile, NullsAndDollarKeysComeBackExactly) {
    testsupport::TestHost host;
    // Nulls stand inside arrays and dictionaries, and some keys start with a dollar sign as the
    // archive's own "$class" and "$fields" do. Such keys are plain data here and must not be taken
    // for marks of the format.
    Value tricky = Value::dictionary()
                       .set("slots", Value(Value::Array(7)))
                       .set("$null", Value(Value::Array{Value(), Value(1)}))
                       .set("nested", Value::dictionary().set("$dictionary", Value()))
                       .set("lonely", Value::dictionary().set("$null", true))
                       .set("empty", Value::dictionary());
    platform::Archive root("OvTest");
    root.set("value", tricky);
    auto back = OvArchiveFile::decode(OvArchiveFile::encode(root), "OvTest");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->get("value"), tricky);
    // Seven nulls must come back as seven entries; a writer that skipped nulls would shorten the
    // array.
    EXPECT_EQ(back->get("value")["slots"].count(), 7u);
}

TEST(ArchiveFile, AFileThatCannotBeSetAsideIsReportedStuck) {
    testsupport::TestHost host;
    // The name is as long as a name may be, so the ".unreadable-…" name is too long.
    fs::path file = platform::Paths::documents() / std::string(255, 'd');
    writeBytes(file, {'x'});
    Log::Capture log;
    auto reading = OvArchiveFile::read(file, "OvTest", "Test file", OvFetchManager::kMaxFileBytes);
    // Stuck differs from SetAside in that the unreadable file is still in its place, so a caller
    // can tell that the path has not been freed.
    EXPECT_EQ(reading.status, Status::Stuck);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(log.contains("(failed:"));
}

} // namespace
