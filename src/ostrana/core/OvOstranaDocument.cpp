/*
 * Keeps one identity record in step with a file and derives the document's state from the folder
 * around it. Opening decodes the file into `dataSharingData` and leaves the Closed state; saving
 * encodes that record back. The state is worked out afresh from the editing switch and the
 * conflict copies, and observers hear of it only when it differs from the one held.
 */
#include "ostrana/core/OvOstranaDocument.h"

#include "ostrana/core/OvArchiveFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/RunLoop.h"

#include <system_error>

namespace fs = std::filesystem;
using platform::Value;

OvOstranaDocument::OvOstranaDocument(fs::path fileUrl) : _fileUrl(std::move(fileUrl)) {
}

OvOstranaDocument::~OvOstranaDocument() {
    *_alive = false;
}

Value::Data OvOstranaDocument::contentsForType() const {
    if (!dataSharingData)
        return {};
    return OvArchiveFile::encode(dataSharingData->encodeWithCoder());
}

bool OvOstranaDocument::loadFromContents(const Value::Data& contents) {
    // Dropped before decoding, so contents that fail to decode leave no record instead of the
    // previous one.
    dataSharingData.reset();
    auto archive = OvArchiveFile::decode(contents, OvDataSharingData::kArchiveClass);
    if (!archive)
        return false;
    dataSharingData = OvDataSharingData::initWithCoder(*archive);
    return dataSharingData.has_value();
}

bool OvOstranaDocument::openNow() {
    // The folder is shared with whatever syncs it: only a regular file of a record's size.
    auto file = platform::RegularFile::read(_fileUrl, kMaxFileBytes);
    bool loaded = false;
    if (file) {
        loaded = loadFromContents(Value::Data(file.bytes.begin(), file.bytes.end()));
    } else {
        // A missing file is an ordinary start and stays silent; other refusals are logged with
        // their reason.
        if (file.outcome != platform::RegularFile::Outcome::Missing)
            platform::Log::write("Cloud identity document " + _fileUrl.string() +
                                 " not read: " + file.why);
        dataSharingData.reset();
    }
    // The document counts as open even when no record could be read.
    changeState(currentState());
    return loaded;
}

void OvOstranaDocument::openWithCompletionHandler(std::function<void(bool)> completion) {
    std::weak_ptr<bool> alive = _alive;
    platform::RunLoop::main().perform([this, alive, completion = std::move(completion)] {
        // The token expires with the document, so a turn that comes after its destruction neither
        // touches `this` nor calls the completion.
        if (alive.expired())
            return;
        bool opened = openNow();
        if (completion)
            completion(opened);
    });
}

bool OvOstranaDocument::saveForOverwriting() {
    // Counts attempts, failed writes included.
    ++_saveCount;
    return platform::PropertyList::writeFileAtomically(_fileUrl, contentsForType(), 0600);
}

std::vector<OvOstranaDocument::Version> OvOstranaDocument::unresolvedConflictVersions() const {
    std::vector<Version> versions;
    std::error_code error;
    std::string prefix = _fileUrl.filename().string() + kConflictMarker;
    for (fs::directory_iterator it(_fileUrl.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !it->is_regular_file(error))
            continue;
        versions.push_back({it->path(), fs::last_write_time(it->path(), error)});
    }
    return versions;
}

void OvOstranaDocument::removeOtherVersions() {
    std::error_code error;
    for (const auto& version : unresolvedConflictVersions())
        fs::remove(version.url, error);
}

void OvOstranaDocument::presentedItemDidChange() {
    // Until the document is opened, folder changes and the editing switch are not announced;
    // openNow() picks up both.
    if (_state != Closed)
        changeState(currentState());
}

void OvOstranaDocument::setEditingDisabled(bool disabled) {
    _editingDisabled = disabled;
    presentedItemDidChange();
}

unsigned OvOstranaDocument::currentState() const {
    // The state is a single value: disabled editing hides a conflict until editing is enabled
    // again.
    if (_editingDisabled)
        return EditingDisabled;
    return unresolvedConflictVersions().empty() ? Normal : InConflict;
}

void OvOstranaDocument::changeState(unsigned state) {
    if (state == _state)
        return;
    // Stored before posting, so an observer that asks documentState() gets the new value.
    _state = state;
    platform::NotificationCenter::defaultCenter().post(kStateChangedNotification, this);
}
