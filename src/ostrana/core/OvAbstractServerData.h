#pragma once

#include "ostrana/core/ServerDataType.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Image;
}
class OvServerDataHTTPDelegate;

/// A server record: everything the client receives from or sends to the service travels as
/// one. It names its URL, carries the decoded "data" value of the service's JSON envelope,
/// and keeps the bookkeeping of the queues that fetch and post it (priority, attempts,
/// in-progress flag, received bytes). Subclasses fix a kind (`ServerDataType`) and read
/// their "data" by key.
///
/// The envelope, wire and archive form of a record, is one JSON object:
///
///     {"meta": {"type": "<kind word>", "timestamp": <seconds since 1970>},
///      "data": <the record's data>,
///      "internal": {"url": "<absolute URL>", "pri": <priority>, "nocache": <bool>,
///                   "postid": "<delivery id>"}}
///
/// "meta" is always written and required by the reader; "data" is written when the record
/// has data; "internal" only in the client's own archives, and only for a record with a URL
/// ("postid" only for a record that has one).
///
/// Records are always owned by `std::shared_ptr` (make them with `std::make_shared`):
/// `serverDataFromUpdatedData` may answer the record itself. Main thread only, except that
/// `encodeWithCoder` may run on any thread while nothing changes the record.
///
/// A record fetches or posts itself over the session's HTTP client and tells one delegate how
/// it ended (`NetworkOpStatus`); the request's form and the meaning of its outcome are
/// `OvServerDataTransport`'s.
class OvAbstractServerData : public std::enable_shared_from_this<OvAbstractServerData> {
public:
    using Data = platform::Value::Data;

    /// Where an envelope comes from. Only the client's own archives may carry "internal":
    /// in a reply from the service it is ignored, so a reply cannot re-address a record,
    /// move it in the queues or keep it out of the caches.
    enum class EnvelopeOrigin { Network, Archive };

    /// Why text could not be read as an envelope at all. A well-formed envelope without
    /// "meta", or with a kind word the client does not know, is no failure: it reads as no
    /// record.
    enum class ReadFailure { None, NoData, Undecodable };
    struct ReadResult {
        std::shared_ptr<OvAbstractServerData> record;
        ReadFailure failure = ReadFailure::None;
    };
    /// "No data supplied to initFromJSONData" or "Unable to decode data"; empty for None.
    static std::string_view reason(ReadFailure failure);

    /// The class name and the three keys of a record's archive form.
    static constexpr const char* kArchiveClass = "OvAbstractServerData";
    static constexpr const char* kArchiveEnvelopeKey = "OvAbstractServerData";
    static constexpr const char* kArchiveImageKey = "OvAbstractServerData_image";
    static constexpr const char* kArchivePostDataKey = "OvAbstractServerData_postdata";

    /// A plain record: no kind (0), no URL, no data, time-stamped now, view type 0.
    OvAbstractServerData();
    virtual ~OvAbstractServerData() = default;
    OvAbstractServerData(const OvAbstractServerData&) = delete;
    OvAbstractServerData& operator=(const OvAbstractServerData&) = delete;

    /// The exact, case-sensitive word of a kind; any other word is `Unknown`.
    static ServerDataType dataTypeFromString(std::string_view word);
    /// The kind's word; "unknown" for any value outside 1 to 17.
    static std::string stringFromDataType(int type);
    static std::string stringFromDataType(ServerDataType type) {
        return stringFromDataType(static_cast<int>(type));
    }

    /// Reads an envelope into a new record of its kind. `imageData` is kept (and made into
    /// the image) for an image record; `postData` becomes the body of any record. Values
    /// of the wrong type are taken as absent: a "meta" that is not an object is no "meta", a
    /// "timestamp" that is not a number reads as 1970, and so on.
    static ReadResult serverDataFromJSONData(std::string_view json, EnvelopeOrigin origin,
                                             const Data* imageData = nullptr,
                                             const Data* postData = nullptr);

    /// The envelope without "internal".
    std::string JSONRepresentation() const { return JSONRepresentationWithInternal(false); }
    std::string JSONRepresentationWithInternal(bool withInternal) const;

    /// The archive form: the envelope with "internal", the image's bytes when the record
    /// holds an image, and the body when it has a non-empty one.
    platform::Archive encodeWithCoder() const;
    /// Never null: an archive that does not hold a readable envelope gives a plain record.
    /// Records read back are not fresh this session, and pages get view type 1.
    static std::shared_ptr<OvAbstractServerData> initWithCoder(const platform::Archive& archive);

    /// The record to keep after a transfer: an image record makes its image and is kept;
    /// any other decodes the received bytes as an envelope from the network, and the decoded
    /// record (given this record's URL) is kept, or this record when they do not decode.
    std::shared_ptr<OvAbstractServerData> serverDataFromUpdatedData();
    /// Received bytes exist, are not empty, and no transfer is running.
    bool updatedDataAvailable() const;
    /// The record has a data value with at least one entry.
    bool dataAvailable() const { return _mainDataDictionary.count() > 0; }
    bool doNotCache() const { return _doNotCacheOverride; }
    /// -1, 0 or 1, comparing the priorities as unsigned 32-bit numbers: queues sorted with
    /// it run lower numbers first (and a negative priority last).
    int fetchComparator(const OvAbstractServerData& other) const;
    /// Both records have data and their data are equal.
    bool isEqual(const OvAbstractServerData& other) const;
    /// "<ClassName: 0x…> [url …]", for logs.
    std::string description() const;
    virtual const char* className() const { return "OvAbstractServerData"; }

    int dataType() const { return _dataType; }
    void setDataType(int type) { _dataType = type; }
    const std::optional<std::string>& url() const { return _url; }
    void setUrl(std::optional<std::string> url) { _url = std::move(url); }
    const std::optional<std::string>& sourceUrl() const { return _sourceUrl; }
    void setSourceUrl(std::optional<std::string> url) { _sourceUrl = std::move(url); }
    const std::optional<platform::Value::Date>& timeStamp() const { return _timeStamp; }
    void setTimeStamp(std::optional<platform::Value::Date> date) { _timeStamp = date; }
    /// The envelope's "data" value; a none value when the record has none.
    const platform::Value& mainDataDictionary() const { return _mainDataDictionary; }
    platform::Value& mainDataDictionary() { return _mainDataDictionary; }
    void setMainDataDictionary(platform::Value data) { _mainDataDictionary = std::move(data); }
    /// A record with a body is posted, one without is fetched.
    const std::optional<Data>& postData() const { return _postData; }
    void setPostData(std::optional<Data> body) { _postData = std::move(body); }
    int fetchPriority() const { return _fetchPriority; }
    void setFetchPriority(int priority) { _fetchPriority = priority; }
    int networkOpAttemptCount() const { return _networkOpAttemptCount; }
    void setNetworkOpAttemptCount(int count) { _networkOpAttemptCount = count; }
    bool networkOpInProgress() const { return _networkOpInProgress; }
    void setNetworkOpInProgress(bool inProgress) { _networkOpInProgress = inProgress; }
    bool freshThisSession() const { return _freshThisSession; }
    void setFreshThisSession(bool fresh) { _freshThisSession = fresh; }
    bool placeInPermanentCache() const { return _placeInPermanentCache; }
    void setPlaceInPermanentCache(bool place) { _placeInPermanentCache = place; }
    bool doNotCacheOverride() const { return _doNotCacheOverride; }
    void setDoNotCacheOverride(bool override) { _doNotCacheOverride = override; }
    /// The id of one delivery: the post queue gives each record it keeps one, which goes with
    /// every attempt of it ("x-ostrana-postid"), so that the service can tell a repeat from a
    /// new post; none for every other record.
    const std::optional<std::string>& deliveryId() const { return _deliveryId; }
    void setDeliveryId(std::optional<std::string> id) { _deliveryId = std::move(id); }
    int uiViewType() const { return _uiViewType; }
    void setUiViewType(int type) { _uiViewType = type; }
    /// The body received so far (empty before a transfer).
    const Data& receivedData() const { return _receivedData; }
    Data& receivedData() { return _receivedData; }
    void setReceivedData(Data bytes) { _receivedData = std::move(bytes); }
    /// For image records, the image made from the received bytes; null until then.
    const std::shared_ptr<const platform::Image>& image() const { return _image; }
    void setImage(std::shared_ptr<const platform::Image> image) { _image = std::move(image); }

    // The transfer.

    /// The response a transfer ended with, kept while the delegate is told.
    struct UrlResponse {
        std::string url;
        int status = 0;
        platform::HttpHeaders headers;
    };

    /// Starts a GET of the record's URL (a POST of its body, or else of its envelope without
    /// "internal"). The delegate is told how it ended on a later turn of the main run loop;
    /// when no request can be made of the record (no URL, not http or https), it is told
    /// `Failed` before this returns and the record is not in progress. Starting again
    /// cancels a transfer still running. The record stays alive until its transfer ends.
    void initiateGetWithDelegate(OvServerDataHTTPDelegate* delegate);
    void initiatePostWithDelegate(OvServerDataHTTPDelegate* delegate);
    /// Cancels a running transfer and forgets the delegate; nothing is reported.
    void clearDelegate();
    OvServerDataHTTPDelegate* httpDelegate() const { return _httpDelegate; }
    const std::optional<UrlResponse>& urlResponse() const { return _urlResponse; }

protected:
    /// Typed reads of the "data" object: a missing key, a "data" that is not an object, and
    /// a value of another type all read as nothing.
    const platform::Value& dataValue(std::string_view key) const;
    std::optional<std::string> dataString(std::string_view key) const;
    /// A string, or a number in its text form ("42", "2.5").
    std::optional<std::string> dataStringOrNumber(std::string_view key) const;
    std::optional<std::int64_t> dataInteger(std::string_view key) const;
    std::optional<bool> dataBool(std::string_view key) const;
    /// An array or object with at least one entry; a none value otherwise.
    const platform::Value& dataCollection(std::string_view key) const;

    /// Gives the record an empty data object when it has none (or a non-object), for
    /// records that post their own data.
    void prepareForPost();
    /// `prepareForPost`, stores the value, then makes the body the JSON text of the whole
    /// data object.
    void setDataValueForPost(std::string_view key, platform::Value value);

private:
    int _dataType = 0;
    std::optional<std::string> _url;
    std::optional<std::string> _sourceUrl; // never archived
    std::optional<platform::Value::Date> _timeStamp;
    platform::Value _mainDataDictionary;
    std::optional<Data> _postData;
    int _fetchPriority = 0;
    int _networkOpAttemptCount = 0;
    bool _networkOpInProgress = false;
    bool _freshThisSession = false;      // never archived
    bool _placeInPermanentCache = false; // never archived
    bool _doNotCacheOverride = false;
    std::optional<std::string> _deliveryId;
    int _uiViewType = 0; // never archived
    Data _receivedData;
    std::shared_ptr<const platform::Image> _image;

    void startTransfer(OvServerDataHTTPDelegate* delegate, bool post);
    void transferFinished(const platform::HttpResponse& response);
    OvServerDataHTTPDelegate* _httpDelegate = nullptr; // not owned
    std::shared_ptr<platform::HttpClient::Task> _connection;
    std::optional<UrlResponse> _urlResponse;
};
