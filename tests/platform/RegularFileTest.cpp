// Reading what comes from outside: only regular files, never more than the cap. Writing in
// place: only regular files, never through a link.
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "support/AnotherUser.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::RegularFile;

// The stream is a temporary, so it is flushed and closed when the statement ends and the bytes are
// there for whatever opens the file next. Opening truncates, so the file afterwards holds exactly
// the given text.
void writeRegularFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// One row of the read table. The maker is a plain function pointer, so the lambdas in the table
// can capture nothing and must build their path from the home they are handed.
struct ReadCase {
    const char* name;
    // Makes the thing to read under the home and answers its path.
    fs::path (*make)(const fs::path& home);
    // Also settles the expected truth value of the reading: only Read converts to true.
    RegularFile::Outcome outcome;
    const char* why;
    // Empty in each refused row, the one over the cap included: a refusal hands back no part of
    // what was there.
    const char* bytes;
};

class Reads : public ::testing::TestWithParam<ReadCase> {};

// Each of these returns at once: a FIFO without a writer and /dev/zero would each hold a
// reader that opened them as files (the one waiting, the other reading for ever).
TEST_P(Reads, OnlyARegularFileWithinTheCap) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    fs::path path = c.make(host.home());
    // The sizes in the table are chosen around this cap of 8: "12345678" is 8 bytes and is read
    // whole, while "123456789" is 9 and comes back as TooLarge without its first 8 bytes.
    auto reading = RegularFile::read(path, 8);
    EXPECT_EQ(reading.outcome, c.outcome) << reading.why;
    EXPECT_EQ(reading.why, c.why);
    EXPECT_EQ(reading.bytes, c.bytes);
    // The truth value follows the outcome, not the bytes. An empty file is a successful reading
    // with nothing in it, so emptiness must not be taken for failure.
    EXPECT_EQ(static_cast<bool>(reading), c.outcome == RegularFile::Outcome::Read);
}

// The last lambda names each instance after its row, so a new row needs a name of its own made of
// letters and digits only; the test framework rejects duplicates.
INSTANTIATE_TEST_SUITE_P(
    Table, Reads,
    ::testing::Values(
        ReadCase{"regular",
                 [](const fs::path& home) {
                     // Exactly the cap: the limit itself is still allowed.
                     writeRegularFile(home / "f", "12345678");
                     return home / "f";
                 },
                 RegularFile::Outcome::Read, "", "12345678"},
        ReadCase{"empty",
                 [](const fs::path& home) {
                     writeRegularFile(home / "f", "");
                     return home / "f";
                 },
                 RegularFile::Outcome::Read, "", ""},
        ReadCase{"oneByteOverTheCap",
                 [](const fs::path& home) {
                     writeRegularFile(home / "f", "123456789");
                     return home / "f";
                 },
                 RegularFile::Outcome::TooLarge, "larger than 8 bytes", ""},
        ReadCase{"missing", [](const fs::path& home) { return home / "nothing"; },
                 RegularFile::Outcome::Missing, "No such file or directory", ""},
        ReadCase{"folder", [](const fs::path& home) { return home; },
                 RegularFile::Outcome::NotRegular, "a folder, not a regular file", ""},
        ReadCase{"fifo",
                 [](const fs::path& home) {
                     ::mkfifo((home / "fifo").c_str(), 0600);
                     return home / "fifo";
                 },
                 RegularFile::Outcome::NotRegular, "a FIFO, not a regular file", ""},
        ReadCase{"endlessDevice", [](const fs::path&) { return fs::path("/dev/zero"); },
                 RegularFile::Outcome::NotRegular, "a device, not a regular file", ""},
        ReadCase{"linkToADevice",
                 [](const fs::path& home) {
                     // Reading does follow links, so the reason names the device at the far end
                     // and not the link. Writing differs: in the table further down the link
                     // itself is what is refused.
                     fs::create_symlink("/dev/zero", home / "link");
                     return home / "link";
                 },
                 RegularFile::Outcome::NotRegular, "a device, not a regular file", ""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Follows a link at the path, and gives an empty string when the file cannot be opened. A missing
// file therefore shows up as a failed comparison against the expected text, not as an exception.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Shares nothing with the "line\n" the test writes, so an append or a truncation that went through
// a link would change these bytes visibly.
constexpr const char* kVictim = "the victim's own bytes\n";

// One row of the write table: what stands at the path, how it is opened, and either the reason for
// the refusal or the bytes left after one write.
struct WriteCase {
    const char* name;
    // Makes what stands at the path under the home (beside a file "victim") and answers it.
    fs::path (*make)(const fs::path& home);
    // The rows pin the three modes down: Append keeps the old bytes, Replace drops them, and New
    // opens only where nothing stands yet.
    RegularFile::WriteMode mode;
    const char* why; // empty: opened
    // True where the refusal is about the kind of thing at the path. An ordinary file refused
    // under New gives "File exists" and leaves this false.
    bool notRegular;
    const char* after; // the path's bytes once "line\n" was written (when opened)
};

class WritesInPlace : public ::testing::TestWithParam<WriteCase> {};

// Whatever stands at the path, the open returns at once, and a file reached only through a
// link keeps its bytes: a link there is refused, never followed.
TEST_P(WritesInPlace, OpenOnlyARegularFileNeverThroughALink) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    // Written before the maker runs, because some makers link to it and each row checks it at the
    // end.
    writeRegularFile(host.home() / "victim", kVictim);
    fs::path path = c.make(host.home());
    auto opening = RegularFile::openToWrite(path, c.mode, 0600);
    EXPECT_EQ(opening.why, c.why);
    EXPECT_EQ(opening.notRegular, c.notRegular);
    EXPECT_EQ(static_cast<bool>(opening), std::string(c.why).empty());
    // Refused rows skip this block, so their expected bytes are never compared.
    if (opening) {
        EXPECT_TRUE(RegularFile::writeAll(opening.fd, "line\n"));
        // The descriptor belongs to the caller once the open succeeds. It is closed before the
        // file is read back, and a failing close fails the row.
        EXPECT_EQ(::close(opening.fd), 0);
        EXPECT_EQ(contentsOf(path), c.after);
        // Looks at the entry itself without following it. A plain status check would also accept a
        // link that leads to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    }
    // Checked for refused rows too, since an open that truncated through the link and only then
    // refused would already have done the damage.
    EXPECT_EQ(contentsOf(host.home() / "victim"), kVictim);
    // Only the row "linkToNothingYet" points here. An open that creates files and follows the
    // dangling link would make this one.
    EXPECT_FALSE(fs::exists(host.home() / "elsewhere")) << "a link's target is never made";
}

// The target need not exist, as creating a link only stores its path. That is what lets the table
// make a dangling link and, by passing the link's own path, a loop.
fs::path linkTo(const fs::path& home, const fs::path& target) {
    fs::create_symlink(target, home / "link");
    return home / "link";
}

// The link rows differ in target (a file, nothing, itself, a device) and in mode, yet all expect
// the same reason: the link is judged as an entry, whatever it leads to.
INSTANTIATE_TEST_SUITE_P(
    Table, WritesInPlace,
    ::testing::Values(
        WriteCase{"newFileToAppend", [](const fs::path& home) { return home / "new"; },
                  RegularFile::WriteMode::Append, "", false, "line\n"},
        WriteCase{"newFileOnly", [](const fs::path& home) { return home / "new"; },
                  RegularFile::WriteMode::New, "", false, "line\n"},
        WriteCase{"appendedToAFile",
                  [](const fs::path& home) {
                      // Four old bytes, then the written line after them: "old\n" becomes
                      // "old\nline\n".
                      writeRegularFile(home / "f", "old\n");
                      return home / "f";
                  },
                  RegularFile::WriteMode::Append, "", false, "old\nline\n"},
        WriteCase{"aFileReplaced",
                  [](const fs::path& home) {
                      // Longer than the new text on purpose. These are 18 bytes and "line\n" is 5,
                      // so a replacement that did not truncate would leave 13 old bytes behind it.
                      writeRegularFile(home / "f", "a longer old text\n");
                      return home / "f";
                  },
                  RegularFile::WriteMode::Replace, "", false, "line\n"},
        WriteCase{"aFileWhereOnlyANewOneWillDo",
                  [](const fs::path& home) {
                      // A regular file, so the kind is fine and only the mode refuses it.
                      writeRegularFile(home / "f", "old\n");
                      return home / "f";
                  },
                  RegularFile::WriteMode::New, "File exists", false, ""},
        WriteCase{"linkToAFileAppended",
                  [](const fs::path& home) { return linkTo(home, home / "victim"); },
                  RegularFile::WriteMode::Append, "a symbolic link, not a regular file", true, ""},
        WriteCase{"linkToAFileReplaced",
                  [](const fs::path& home) { return linkTo(home, home / "victim"); },
                  RegularFile::WriteMode::Replace, "a symbolic link, not a regular file", true, ""},
        WriteCase{"linkToNothingYet",
                  [](const fs::path& home) { return linkTo(home, home / "elsewhere"); },
                  RegularFile::WriteMode::New, "a symbolic link, not a regular file", true, ""},
        WriteCase{"linkInALoop", [](const fs::path& home) { return linkTo(home, home / "link"); },
                  RegularFile::WriteMode::Append, "a symbolic link, not a regular file", true, ""},
        WriteCase{"linkToADevice", [](const fs::path& home) { return linkTo(home, "/dev/null"); },
                  RegularFile::WriteMode::Append, "a symbolic link, not a regular file", true, ""},
        WriteCase{"fifo",
                  [](const fs::path& home) {
                      ::mkfifo((home / "fifo").c_str(), 0600);
                      // Nobody reads from this FIFO, so an ordinary blocking open for writing
                      // would wait here. That the row finishes at all is part of what it checks.
                      return home / "fifo";
                  },
                  RegularFile::WriteMode::Append, "a FIFO, not a regular file", true, ""},
        WriteCase{"folder", [](const fs::path& home) { return home; },
                  RegularFile::WriteMode::Append, "a folder, not a regular file", true, ""},
        WriteCase{"device", [](const fs::path&) { return fs::path("/dev/full"); },
                  RegularFile::WriteMode::Replace, "a device, not a regular file", true, ""}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(RegularFile, AFileItMakesHasThePermissionsAskedFor) {
    testsupport::TestHost host;
    auto opening = RegularFile::openToWrite(host.home() / "key", RegularFile::WriteMode::New, 0600);
    // Stops the test here on a refusal, before the descriptor is used.
    ASSERT_TRUE(opening) << opening.why;
    ::close(opening.fd);
    // Compares the whole set of permissions with 0600, so an extra bit for the group or others
    // fails as surely as a missing one for the owner.
    EXPECT_EQ(fs::status(host.home() / "key").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// A file of the program's own: what stands in its place is set aside, link and all, and the
// file is made anew; the link's target keeps its bytes.
TEST(RegularFile, AnOwnFileSetsAsideWhatStandsInItsPlace) {
    testsupport::TestHost host;
    writeRegularFile(host.home() / "victim", kVictim);
    fs::path file = host.home() / "Analytics.jsonl";
    fs::create_symlink(host.home() / "victim", file);
    // Must exist before the open, because the message about the move is logged during it.
    platform::Log::Capture log;
    // The same setup that openToWrite refuses in the table above, an append where a link to a file
    // stands. Here the link is moved away first and the open then succeeds.
    auto opening = RegularFile::openOwnToWrite(file, RegularFile::WriteMode::Append);
    ASSERT_TRUE(opening) << opening.why;
    EXPECT_TRUE(RegularFile::writeAll(opening.fd, "line\n"));
    ::close(opening.fd);
    // Only the new line, although the mode is Append: the file was made anew and took nothing over
    // from the link's target.
    EXPECT_EQ(contentsOf(file), "line\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(contentsOf(host.home() / "victim"), kVictim);
    // The end of the set-aside name is not known here, so the folder is searched by prefix; rfind
    // with position 0 matches only at the start of the name.
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(host.home()))
        if (entry.path().filename().string().rfind("Analytics.jsonl.unreadable-", 0) == 0)
            aside.push_back(entry.path());
    // Exactly one entry may have been set aside, and the checks below index it, so the test stops
    // here otherwise.
    ASSERT_EQ(aside.size(), 1u);
    // Reads the stored target, which works only on a link. It shows that the link itself was
    // renamed, not replaced by a copy of what it led to.
    EXPECT_EQ(fs::read_symlink(aside[0]), host.home() / "victim") << "kept as it stood";
    EXPECT_TRUE(log.contains(file.string() +
                             " is a symbolic link, not a regular file; moved "
                             "aside to " +
                             aside[0].string()));
}

TEST(RegularFile, AnEntryIsThereWhateverItIsEvenALinkThatLeadsNowhere) {
    testsupport::TestHost host;
    fs::path home = host.home();
    // A link to its own path. Resolving it never reaches a file, so a check that followed links
    // could not report it as present.
    fs::create_symlink(home / "loop", home / "loop");
    fs::create_symlink(home / "nowhere", home / "dangling");
    writeRegularFile(home / "file", "x");
    EXPECT_TRUE(RegularFile::entryExists(home / "loop"));
    EXPECT_TRUE(RegularFile::entryExists(home / "dangling"));
    EXPECT_TRUE(RegularFile::entryExists(home / "file"));
    EXPECT_TRUE(RegularFile::entryExists(home));
    EXPECT_FALSE(RegularFile::entryExists(home / "missing"));
    // The answer is the reason for a refusal, and an empty string means nothing stands in the way.
    // The missing path below is therefore no refusal: a new file may be made there.
    EXPECT_EQ(RegularFile::refusalToWriteInPlace(home / "loop"),
              "a symbolic link, not a regular file");
    EXPECT_EQ(RegularFile::refusalToWriteInPlace(home / "file"), "");
    EXPECT_EQ(RegularFile::refusalToWriteInPlace(home / "missing"), "");
}

TEST(RegularFile, AWriteIsRefusedOnlyWhereSomethingOtherThanAFileStands) {
    testsupport::TestHost host;
    writeRegularFile(host.home() / "file", "x");
    ::mkfifo((host.home() / "fifo").c_str(), 0600);
    EXPECT_EQ(RegularFile::refusalToWrite(host.home() / "file"), "");
    EXPECT_EQ(RegularFile::refusalToWrite(host.home() / "new"), "");
    // Even the parent folder is missing here, and that is still no refusal. The question is only
    // what stands at the path; a missing folder is reported by the write itself.
    EXPECT_EQ(RegularFile::refusalToWrite(host.home() / "new" / "deeper"), "");
    EXPECT_EQ(RegularFile::refusalToWrite(host.home() / "fifo"), "a FIFO, not a regular file");
    EXPECT_EQ(RegularFile::refusalToWrite(host.home()), "a folder, not a regular file");
    EXPECT_EQ(RegularFile::refusalToWrite("/dev/full"), "a device, not a regular file");
}

// The atomic write that saves and pictures go through never renames its temporary file over
// a FIFO or a device, and says why.
TEST(RegularFile, TheAtomicWriteLeavesAFifoInItsTargetsPlaceAsItWas) {
    testsupport::TestHost host;
    fs::path fifo = host.home() / "Tottermere.plist";
    // The test depends on the FIFO being there. Without it the write would find a free path and
    // could simply succeed.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string why;
    // A rename replaces a FIFO without complaint, so the kind of the target has to be looked at
    // before the temporary file is moved over it.
    EXPECT_FALSE(platform::PropertyList::writeFileAtomically(fifo, {'x'}, 0644, &why));
    EXPECT_EQ(why, "a FIFO, not a regular file");
    EXPECT_TRUE(fs::is_fifo(fifo));
    // Nor is a temporary file left beside it.
    for (const auto& entry : fs::directory_iterator(host.home()))
        EXPECT_NE(entry.path().filename().string().rfind(".Tottermere.plist", 0), 0u)
            << entry.path();
}

// A write whose folder is not there says why the folder could not be made (a link that
// leads nowhere, a folder it would be made in that this user may not write in) rather than
// only "No such file or directory"; a folder that could be made but was not is said so.
TEST(RegularFile, TheAtomicWriteSaysWhyItsFolderIsNotThere) {
    testsupport::TestHost host;
    const fs::path at = host.home() / "writes";
    fs::create_directories(at / "closed");
    testsupport::AnotherUser::own(at);
    testsupport::AnotherUser::own(at / "closed");
    // Mode 0505: the folder can be entered and listed, but nobody has the write bit, so making
    // "new" inside it fails with "Permission denied".
    fs::permissions(at / "closed", fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    // A relative target, looked up beside the link, where nothing of that name is ever made.
    fs::create_symlink("nowhere", at / "gone");
    struct Case {
        const char* file;
        const char* logged;
    };
    // Each message names the file, then the folder it needed, then the entry that stands in the
    // way. For "gone/deeper/x.plist" that is "gone/deeper" and then "gone". The last row has no
    // such obstacle, so only the system's own reason is left.
    const Case cases[] = {
        {"gone/x.plist", "Cannot write gone/x.plist (create): gone: a link that leads nowhere"},
        {"gone/deeper/x.plist", "Cannot write gone/deeper/x.plist (create): gone/deeper: gone "
                                "is a link that leads nowhere"},
        {"closed/new/x.plist", "Cannot write closed/new/x.plist (create): closed/new: no folder "
                               "can be made in closed: Permission denied"},
        {"missing/x.plist", "Cannot write missing/x.plist (create): No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The paths are relative to the folder given here, which keeps the expected messages free
        // of the temporary home's path. The log is captured inside the callback, where the write
        // happens.
        std::string logged = testsupport::AnotherUser::run(at, [&] {
            platform::Log::Capture log;
            bool written = platform::PropertyList::writeFileAtomically(c.file, {'x'});
            auto lines = log.lines();
            // Gives three distinguishable answers, so a failing comparison shows whether the write
            // went through, failed silently or logged some other reason.
            return written         ? std::string("written")
                   : lines.empty() ? std::string("(nothing logged)")
                                   : lines.back();
        });
        EXPECT_EQ(logged, c.logged);
    }
    // Adds the owner's bits to those already set, turning 0505 into 0705.
    fs::permissions(at / "closed", fs::perms::owner_all, fs::perm_options::add);
}

} // namespace
