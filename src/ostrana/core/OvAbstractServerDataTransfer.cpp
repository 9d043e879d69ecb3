// The transfer of a server record: starting it, and telling its delegate how it ended.
#include "ostrana/core/OvAbstractServerData.h"

#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvServerDataHTTPDelegate.h"
#include "ostrana/core/OvServerDataTransport.h"
#include "platform/foundation/Log.h"
#include "platform/net/Url.h"

void OvAbstractServerData::initiateGetWithDelegate(OvServerDataHTTPDelegate* delegate) {
    startTransfer(delegate, false);
}

void OvAbstractServerData::initiatePostWithDelegate(OvServerDataHTTPDelegate* delegate) {
    startTransfer(delegate, true);
}

void OvAbstractServerData::startTransfer(OvServerDataHTTPDelegate* delegate, bool post) {
    _httpDelegate = delegate;
    // A posted page's reply is a new record; the request itself is never cached.
    if (post && _dataType == static_cast<int>(ServerDataType::UiDescription))
        _doNotCacheOverride = true;
    ++_networkOpAttemptCount;
    if (_connection) {
        _connection->cancel();
        _connection.reset();
    }
    auto request = OvServerDataTransport::requestFor(*this, post);
    if (!request) {
        _networkOpInProgress = false;
        if (_httpDelegate)
            _httpDelegate->serverDataFinishedNetworkOpWithStatus(
                *this, static_cast<int>(NetworkOpStatus::Failed));
        return;
    }
    _networkOpInProgress = true;
    _receivedData.clear();
    _urlResponse.reset();
    auto self = shared_from_this();
    _connection = OvPrivateSession::sharedInstance().httpClient().start(
        std::move(*request),
        [self](const platform::HttpResponse& response) { self->transferFinished(response); });
}

void OvAbstractServerData::clearDelegate() {
    if (_connection)
        _connection->cancel();
    _connection.reset();
    _networkOpInProgress = false;
    _httpDelegate = nullptr;
}

void OvAbstractServerData::transferFinished(const platform::HttpResponse& response) {
    auto keepAlive = shared_from_this(); // the delegate may let go of the record
    _connection.reset();
    _networkOpInProgress = false;
    auto status = OvServerDataTransport::statusFor(*this, response);
    if (response.failed()) {
        // A failed transfer leaves no bytes; the delegate is kept, so the record can be
        // started again with it.
        _receivedData.clear();
        _urlResponse.reset();
        if (_httpDelegate)
            _httpDelegate->serverDataFinishedNetworkOpWithStatus(*this, static_cast<int>(status));
        return;
    }
    if (response.status == 401) {
        // A service that does not take the game's signature refuses every request, and the
        // tab never shows: say so once.
        auto url = platform::Url::parse(response.url);
        platform::Log::once("ostrana-unauthorised",
                            "Ostrana Error: the service answered 401 (unauthorised) to " +
                                (url ? url->path() : response.url) +
                                ": it refuses a request whose signature it does not accept. The "
                                "game signs with its ostrana.applicationId, "
                                "ostrana.applicationSecret, ostrana.salt1 and ostrana.salt2, "
                                "which the service must share");
    }
    _receivedData = response.body;
    _urlResponse = UrlResponse{response.url, response.status, response.headers};
    if (_httpDelegate)
        _httpDelegate->serverDataFinishedNetworkOpWithStatus(*this, static_cast<int>(status));
    if (status == NetworkOpStatus::Succeeded) {
        if (!_networkOpInProgress) // unless the delegate started the record again
            _httpDelegate = nullptr;
        // The delegate heard of the page under the URL it queued; now the page lives at
        // the URL it was found at.
        if (_dataType == static_cast<int>(ServerDataType::UiDescription) &&
            response.url != _url.value_or("")) {
            OvServerDataTransport::pageRedirected(response.url);
            _url = response.url;
        }
    }
    _urlResponse.reset();
}
