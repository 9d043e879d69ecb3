// The client's store ("DataStore"): the first byte chooses what the rest is. Even: the file
// as a start meets it. Odd: a page element's "impression" or "usage" value as the service
// sent it (JSON), logged into a store.
//
// Whatever the bytes: a file that cannot be read is set aside byte for byte; every getter
// answers within its range; logs keep to their caps and take only entries within the
// admission limits; and every write the store makes leaves a file that reads back. The
// getters are called for what they do with a damaged value (a crash, a sanitizer's report).

#include "FuzzSupport.h"
#include "ostrana/core/OvArchiveFile.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvEntryLimits.h"
#include "platform/foundation/Json.h"

#include <cmath>
#include <string>

namespace {

namespace fs = std::filesystem;
using fuzzsupport::require;
using platform::Value;

void requireGettersInRange(const OvDataStore& store) {
    store.appSessionCountSinceInstall();
    require(std::isfinite(store.analyticTimeOffset()), "the analytics offset is not finite");
    store.minsSinceAppInstallDate();
    store.userOptOut();
    store.textForToken("player_name");
    store.isImageActivationSetForToken("token");
    store.lastBannerId();
    store.spoofUserId();
    require(std::isfinite(store.intervalSince1970WithAnalyticOffset()), "the log clock");
}

void requireLogsWithinLimits(const OvDataStore& store) {
    require(store.currentUsageData().count() <= OvDataStore::kMaxUsageEntries,
            "the usage log passed its cap");
    const Value& impressions = store.dictionary()["currentimpressiondata"];
    require(impressions.count() <= OvDataStore::kMaxImpressionEntries,
            "the impression log passed its cap");
    require(store.dictionary()["gameusagedata"].count() <= OvDataStore::kMaxGameUsageEntries,
            "the game usage log passed its cap");
}

void requireReadableFile(const fs::path& file) {
    auto reading = OvArchiveFile::read(file, OvDataStore::kArchiveClass, "DataStore",
                                       OvDataStore::kMaxFileBytes);
    require(reading.status == OvArchiveFile::Status::Read, "the store wrote a file it cannot read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    fuzzsupport::TemporaryHome home;
    fs::path file = home.path() / OvDataStore::kFileName;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    if (data[0] % 2 == 0) {
        fuzzsupport::writeBytes(file, bytes);
        OvDataStore store(file);
        if (!fs::exists(file)) {
            require(store.dictionary().count() == 0, "an unreadable store did not start empty");
            bool kept = false;
            for (const auto& entry : fs::directory_iterator(home.path()))
                kept |= entry.path().filename().string().rfind("DataStore.unreadable-", 0) == 0 &&
                        fuzzsupport::bytesOf(entry.path()) == bytes;
            require(kept, "an unreadable store was not kept aside as it was");
        }
        requireGettersInRange(store);
        Value usage = OvDataStore::nullUsageArray();
        // Written at once: a write left for a later turn of the loop would outlive the input.
        store.logUsageData(usage, true);
        store.logImpressionData(Value(Value::Array{Value(), Value("fuzz")}), "lite_banner", true);
        store.logGameUsageData("FUZZ", Value());
        requireLogsWithinLimits(store);
        if (store.writeToFile())
            requireReadableFile(file);
        return 0;
    }

    auto entry = platform::Json::parse(bytes);
    if (!entry)
        return 0;
    OvDataStore store(file);
    Value usage = *entry;
    store.logUsageData(usage, true);
    store.logImpressionData(*entry, "lite_banner", true);
    store.logImpressionData(*entry, "banner", true);
    if (entry->isString())
        store.setLastBannerId(entry->stringValue());
    store.logGameUsageData("FUZZ", *entry);
    requireLogsWithinLimits(store);
    if (const auto* impressions = store.dictionary()["currentimpressiondata"].arrayValue())
        for (const auto& logged : *impressions) {
            Value copied = Value::array();
            for (std::size_t slot = 0; slot < 5; ++slot)
                copied.append(logged[slot]);
            require(OvEntryLimits::problem(copied).empty(),
                    "an impression beyond the limits went in");
        }
    require(store.writeToFile(), "a store of admitted entries was not written");
    requireReadableFile(file);
    return 0;
}
