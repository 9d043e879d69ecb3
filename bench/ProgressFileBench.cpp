// Writing and reading back a progress file of fifteen records, as every save does.
#include "platform/foundation/PropertyList.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Times a property list's round trip through the disk. The dictionary is built once, before the
// loop, and each pass writes it to the same path in a private temporary folder and reads it
// straight back, so building the records and making the folder stay out of the measured time.
platform::Value fifteenRecords() {
    const char* names[] = {"allLevelUnlocked", "movie",         "holywater",    "parachute",
                           "shield",           "Wallpaper1",    "Wallpaper2",   "Wallpaper3",
                           "Wallpaper4",       "shell",         "rewardPack",   "Achievement",
                           "pack2Unlocked",    "pack3Unlocked", "pack4Unlocked"};
    platform::Value root = platform::Value::dictionary();
    // Raised before it is used, so "Shells" runs from 500 in the first record to 7500 in the
    // fifteenth.
    int i = 0;
    for (const char* name : names)
        root.set(name, platform::Value::dictionary().set("Lock", 0).set("Shells", 500 * ++i));
    return root;
}

void WriteAndReadProgressFile(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tottermere-bench-XXXXXX");
    // mkdtemp replaces the X's in place, so from here on the string holds the folder's real path.
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::filesystem::path file = std::filesystem::path(pattern) / "Tottermere.plist";
    platform::Value records = fifteenRecords();
    for (auto _ : state) {
        bool written = platform::PropertyList::writeFile(file, records);
        auto back = platform::PropertyList::readFile(file);
        benchmark::DoNotOptimize(back);
        if (!written || !back) {
            state.SkipWithError("write or read failed");
            // Leaves only the loop, so the folder is still removed below.
            break;
        }
    }
    std::filesystem::remove_all(pattern);
}
BENCHMARK(WriteAndReadProgressFile)->Unit(benchmark::kMicrosecond);

} // namespace
