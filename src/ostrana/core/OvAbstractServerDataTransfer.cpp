// The transfer of a server record: starting it, and telling its delegate how it ended.
#include "ostrana/core/OvAbstractServerData.h"

#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvServerDataHTTPDelegate.h"
#include "ostrana/core/OvServerDataTransport.h"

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
