// levelcheck's summary file (--summaries): the input is the file, read as the tool reads it
// and used to check the first level in both of its layouts. Whatever the bytes, the reader
// takes the file or refuses it with a message that names it, and a check that fails says
// why.

#include "FuzzSupport.h"
#include "LevelChecker.h"

#include <string>

namespace {

namespace fs = std::filesystem;
using fuzzsupport::require;

void requireReasons(const LevelReport& report) {
    for (const Check* check :
         {&report.structure, &report.finality, &report.profile, &report.jar, &report.machines,
          &report.overlaps, &report.start, &report.rest, &report.onScreen})
        require(check->pass || !check->detail.empty(), "a check failed without saying why");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::TemporaryHome home;
    fs::path file = home.path() / "summaries.json";
    fuzzsupport::writeBytes(file, std::string(reinterpret_cast<const char*>(data), size));
    std::string error;
    auto summaries = LevelChecker::loadSummaries(file.string(), error);
    if (summaries.is_null()) {
        require(error.find(file.string()) != std::string::npos,
                "a refused file is not named: " + error);
        return 0;
    }
    LevelChecker checker(std::move(summaries));
    for (DeviceLayout layout : {DeviceLayout::Tablet, DeviceLayout::Phone})
        requireReasons(checker.check(layout, 1));
    return 0;
}
