#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/FileAside.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"

#include <memory>

namespace platform {

namespace fs = std::filesystem;

namespace {
std::unique_ptr<UserDefaults>& standardStore() {
    static std::unique_ptr<UserDefaults> store;
    return store;
}
} // namespace

UserDefaults& UserDefaults::standard() {
    auto& store = standardStore();
    if (!store)
        store = std::make_unique<UserDefaults>(Paths::preferences() / "tottermere.plist");
    return *store;
}

void UserDefaults::resetStandard() {
    standardStore().reset();
}

UserDefaults::UserDefaults(fs::path file)
    : file(std::move(file)), writer(std::make_unique<UserDefaultsWriter>(this->file)) {
    reload();
}

UserDefaults::~UserDefaults() {
    // The writer ends after writing what it holds.
    writer.reset();
}

void UserDefaults::reload() {
    // What was handed over is written first, so the file read is the newest.
    writer->waitUntilWritten();
    store.clear();
    // Whatever stands there is read or set aside: a link in a loop is no missing file.
    if (!RegularFile::entryExists(file))
        return;
    std::error_code error;
    auto loaded = PropertyList::readFile(file, kMaxFileBytes);
    if (loaded && loaded->isDictionary()) {
        for (auto& [key, value] : *loaded->dictionaryValue())
            store.emplace(key, std::make_shared<const Value>(std::move(value)));
        return;
    }
    // Keep the unreadable file for whoever wants to recover it; start empty.
    fs::path aside = FileAside::move(file, "unreadable", error);
    Log::write("User defaults " + file.string() + " unreadable; moved aside to " + aside.string() +
               (error ? " (failed: " + error.message() + ")" : ""));
}

Value UserDefaults::object(std::string_view key) const {
    auto found = store.find(key);
    return found == store.end() ? Value() : *found->second;
}

std::optional<Value::Data> UserDefaults::data(std::string_view key) const {
    auto found = store.find(key);
    if (found != store.end())
        if (const auto* bytes = found->second->dataValue())
            return *bytes;
    return std::nullopt;
}

bool UserDefaults::change(std::string_view key, Value value) {
    if (value.isNone()) {
        auto found = store.find(key);
        if (found == store.end())
            return false;
        store.erase(found);
        return true;
    }
    auto shared = std::make_shared<const Value>(std::move(value));
    if (auto found = store.find(key); found != store.end())
        found->second = std::move(shared);
    else
        store.emplace(std::string(key), std::move(shared));
    return true;
}

void UserDefaults::set(std::string_view key, Value value) {
    if (!change(key, std::move(value)))
        return;
    writer->write(store);
    writer->waitUntilWritten();
}

void UserDefaults::setInBackground(std::string_view key, Value value) {
    // A copy of the keys and shared values: the writer never sees the store change.
    if (change(key, std::move(value)))
        writer->write(store);
}

void UserDefaults::remove(std::string_view key) {
    set(key, Value());
}

bool UserDefaults::synchronize() {
    if (writer->waitUntilWritten())
        return true;
    // The last write failed: the newest state is written again.
    writer->write(store);
    return writer->waitUntilWritten();
}

} // namespace platform
