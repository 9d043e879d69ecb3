// The player's files as the launch meets them, through the progress store. The first byte
// chooses the file that the rest of the input becomes, in a fresh home: the progress file,
// one of the pack files or the user-defaults store (the latter two beside a progress file
// of the earlier version, so the stars-to-shells conversion runs). Then two launches' worth
// of the store's work run, as two processes would.
//
// Whatever the bytes: nothing crashes; reads stay in their ranges; the progress file ends
// whole, with every record and field a 32-bit count; the file is moved or copied aside at
// most once and then byte for byte; the conversion is marked done and never pays twice.

#include "FuzzSupport.h"
#include "app/AppDelegate.h"
#include "app/ProgressStore.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/SharedRecords.h"

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fuzzsupport::require;
using platform::Value;

// One launch's worth: the conversion, the tables, the stars of the pack whose file may be
// the input, a won level of another pack.
void launch(int pack) {
    auto& app = AppDelegate::shared();
    app.checkAndSetLockForShellConversion();
    app.checkValueOfAllKeys();
    std::int32_t halfStars = app.getStarForPack(pack);
    require(halfStars >= 0 && halfStars <= 144, "a pack's half stars out of range");
    app.getScoreForPack(pack);
    navigationState().currentPack = 2;
    app.saveStars(5, 4);
    require(app.getSavedStars(4, 2) >= 4, "a saved result did not stay");
}

void requireWholeProgressFile() {
    auto root = platform::PropertyList::readFile(ProgressStore::progressFilePath(),
                                                 ProgressStore::kMaxFileBytes);
    require(root && root->isDictionary(), "the progress file is not readable after a launch");
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto record = static_cast<ProgressRecord>(i);
        const Value& stored = (*root)[progressRecordName(record)];
        require(stored.isDictionary(), "a record is not a dictionary after a launch");
        Value defaults = ProgressStore::defaultRecord(record);
        for (const auto& [field, value] : *defaults.dictionaryValue()) {
            const Value& read = stored[field];
            bool count =
                read.type() == Value::Type::Bool ||
                (read.type() == Value::Type::Integer && read.integerValue() == read.intValue());
            require(count, "a field is not a 32-bit count after a launch");
        }
    }
}

// Files beside `file` that hold a player's bytes it could not use as they stood.
std::vector<fs::path> asideCopies(const fs::path& file) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), error)) {
        std::string name = entry.path().filename().string();
        std::string own = file.filename().string();
        if (name.rfind(own + ".unreadable-", 0) == 0 || name.rfind(own + ".repaired-", 0) == 0)
            found.push_back(entry.path());
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    fuzzsupport::TemporaryHome home;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    fs::path target;
    int pack = data[0] / 3 % 5;
    switch (data[0] % 3) {
    case 0:
        target = ProgressStore::progressFilePath();
        break;
    case 1:
        target = ProgressStore::packFilePath(pack);
        break;
    default:
        target = platform::UserDefaults::standard().path();
        break;
    }
    if (target != ProgressStore::progressFilePath()) {
        Value earlier = ProgressStore::defaultProgressFile();
        earlier.erase(ProgressStore::kConversionEntry);
        earlier.set("shell", Value::dictionary().set("Count", 100));
        ProgressStore::writeProgressFile(earlier);
    }
    fuzzsupport::writeBytes(target, bytes);
    fuzzsupport::TemporaryHome::reset();

    launch(pack);
    requireWholeProgressFile();
    std::int32_t balance = progressTables()[ProgressRecord::Shell]["Count"].intValue();
    require(platform::UserDefaults::standard().integer("shellconversionkey") == 2,
            "the conversion is not marked done after a launch");

    fuzzsupport::TemporaryHome::reset();
    launch(pack);
    requireWholeProgressFile();
    require(progressTables()[ProgressRecord::Shell]["Count"].intValue() == balance,
            "the second launch changed the balance");

    auto copies = asideCopies(target);
    require(copies.size() <= 1, "the file was put aside more than once");
    for (const auto& copy : copies)
        require(fuzzsupport::bytesOf(copy) == bytes, "the copy aside differs from the file");
    return 0;
}
