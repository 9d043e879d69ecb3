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

UserDefaults::UserDefaults(fs::path file) : file(std::move(file)) {
    reload();
}

void UserDefaults::reload() {
    store = Value::dictionary();
    dirty = false;
    // Whatever stands there is read or set aside: a link in a loop is no missing file.
    if (!RegularFile::entryExists(file))
        return;
    std::error_code error;
    auto loaded = PropertyList::readFile(file, kMaxFileBytes);
    if (loaded && loaded->isDictionary()) {
        store = std::move(*loaded);
        return;
    }
    // Keep the unreadable file for whoever wants to recover it; start empty.
    fs::path aside = FileAside::move(file, "unreadable", error);
    Log::write("User defaults " + file.string() + " unreadable; moved aside to " + aside.string() +
               (error ? " (failed: " + error.message() + ")" : ""));
}

Value UserDefaults::object(std::string_view key) const {
    return store[key];
}

std::optional<Value::Data> UserDefaults::data(std::string_view key) const {
    if (const auto* bytes = store[key].dataValue())
        return *bytes;
    return std::nullopt;
}

void UserDefaults::set(std::string_view key, Value value) {
    if (value.isNone()) {
        remove(key);
        return;
    }
    store.set(key, std::move(value));
    dirty = true;
    write();
}

void UserDefaults::setLater(std::string_view key, Value value) {
    if (value.isNone()) {
        if (store.erase(key))
            dirty = true;
        return;
    }
    store.set(key, std::move(value));
    dirty = true;
}

void UserDefaults::remove(std::string_view key) {
    if (store.erase(key)) {
        dirty = true;
        write();
    }
}

bool UserDefaults::synchronize() {
    return !dirty || write();
}

bool UserDefaults::write() {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (PropertyList::writeFile(file, store, PropertyListFormat::Xml))
        dirty = false;
    return !dirty;
}

} // namespace platform
