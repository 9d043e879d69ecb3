#pragma once

#include "ostrana/core/OvDataSharingData.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// The cloud identity document: a file whose contents are the keyed archive of one
/// identity record (an empty file for none).
///
/// The desktop has no cloud documents, so this is a small stand-in for the platform's
/// document class over a folder that another machine's copy may reach by any file sync:
/// opening reads the file on the next turn of the main run loop; saving replaces it
/// atomically; a copy of the file that another machine saved at the same time lies beside
/// it as "<name>.conflict-<anything>" and is an unresolved conflict version, its file time
/// being its modification date. `presentedItemDidChange` looks at the folder again and, when
/// the state changed, posts `kStateChangedNotification` with the document as object.
class OvOstranaDocument {
public:
    enum State : unsigned { Normal = 0, Closed = 1, InConflict = 2, EditingDisabled = 8 };
    static constexpr const char* kStateChangedNotification = "UIDocumentStateChangedNotification";
    static constexpr const char* kConflictMarker = ".conflict-";
    /// An identity record takes a few hundred bytes; a file beyond this is not read.
    static constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

    struct Version {
        std::filesystem::path url;
        std::filesystem::file_time_type modificationDate;
    };

    explicit OvOstranaDocument(std::filesystem::path fileUrl);
    ~OvOstranaDocument();
    OvOstranaDocument(const OvOstranaDocument&) = delete;
    OvOstranaDocument& operator=(const OvOstranaDocument&) = delete;

    const std::filesystem::path& fileURL() const { return _fileUrl; }
    unsigned documentState() const { return _state; }

    /// The record's archive; empty for none.
    platform::Value::Data contentsForType() const;
    /// True with the record taken from the contents; false, with no record, when they are
    /// not an identity record's archive.
    bool loadFromContents(const platform::Value::Data& contents);

    /// Reads the file on the next turn of the main run loop and tells whether it could.
    void openWithCompletionHandler(std::function<void(bool)> completion);
    /// Reads the file now; a file that is not a regular file of at most `kMaxFileBytes` reads
    /// as no record.
    bool openNow();
    /// Writes the contents over the file; true when written.
    bool saveForOverwriting();
    int saveCount() const { return _saveCount; }

    std::vector<Version> unresolvedConflictVersions() const;
    /// Removes every other version of the file.
    void removeOtherVersions();
    /// Looks at the folder again and announces a changed state.
    void presentedItemDidChange();
    /// Editing switched off or on again, as the platform does while it syncs.
    void setEditingDisabled(bool disabled);

    std::optional<OvDataSharingData> dataSharingData;

private:
    unsigned currentState() const;
    void changeState(unsigned state);

    std::filesystem::path _fileUrl;
    unsigned _state = Closed;
    bool _editingDisabled = false;
    int _saveCount = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
