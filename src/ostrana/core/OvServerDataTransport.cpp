/*
 * Builds the HTTP request for a server record and translates the response into a network status.
 * The request takes its address and body from the record, its identity fields from the private
 * session, and a limit on the answer's size from the record's kind. The status depends on the
 * record as well as on the response, since one kind of record treats a changed address as an
 * outcome of its own. A single handler, shared by the whole program, is told of redirected pages.
 */
#include "ostrana/core/OvServerDataTransport.h"

#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/core/OvPrivateSession.h"
#include "platform/foundation/Json.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"

using platform::HttpRequest;

namespace {

// Never destroyed: the fetch manager, a static that outlives it at exit, clears it in its
// destructor.
std::function<void(const std::string&)>& redirectedPageHandler() {
    static auto* handler = new std::function<void(const std::string&)>();
    return *handler;
}

bool isPage(const OvAbstractServerData& record) {
    return record.dataType() == static_cast<int>(ServerDataType::UiDescription);
}

// Post data set on the record wins, even when empty; the record's JSON form is built only when
// there is none.
std::vector<std::uint8_t> bodyOf(const OvAbstractServerData& record) {
    if (record.postData())
        return *record.postData();
    std::string text = record.JSONRepresentation();
    return {text.begin(), text.end()};
}

// Only an object or a list at the top counts, so a body such as "12" parses but is not treated as
// JSON.
bool isJson(const std::vector<std::uint8_t>& body) {
    auto value = platform::Json::parse(
        std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    return value && (value->isDictionary() || value->isArray());
}

} // namespace

// Gives no request for a record without a URL, with one that does not parse, or with a scheme
// other than http and https. The request carries the record's own URL text; the parsed form serves
// only for the check.
std::optional<HttpRequest> OvServerDataTransport::requestFor(const OvAbstractServerData& record,
                                                             bool post) {
    if (!record.url())
        return std::nullopt;
    auto url = platform::Url::parse(*record.url());
    if (!url || (url->scheme() != "http" && url->scheme() != "https"))
        return std::nullopt;
    HttpRequest request;
    request.method = post ? "POST" : "GET";
    request.url = *record.url();
    if (post)
        request.body = bodyOf(record);
    addContentTypeToHeaders(request, record, post);
    OvPrivateSession::sharedInstance().addHeadersToURLRequest(request);
    if (isPage(record) && record.uiViewType() == 2)
        request.headers.set("x-ostrana-uiview", "ostrana-tab");
    if (record.deliveryId())
        request.headers.set("x-ostrana-postid", *record.deliveryId());
    addUserAgentToHeaders(request);
    request.maxBodyBytes = maxBodyBytesFor(record, post);
    return request;
}

// The image test comes first, so an image keeps its own limit even when posted. A page fetched by
// POST gets the page limit, not the smaller class of other post answers.
std::size_t OvServerDataTransport::maxBodyBytesFor(const OvAbstractServerData& record, bool post) {
    if (record.dataType() == static_cast<int>(ServerDataType::Image))
        return kMaxImageBytes;
    if (post && !isPage(record))
        return kMaxPostAnswerBytes;
    return kMaxPageBytes;
}

// A GET is always marked as JSON. For a POST the sign-in word anywhere in the URL forces the form
// type whatever the body holds; otherwise the body itself is parsed to decide.
void OvServerDataTransport::addContentTypeToHeaders(HttpRequest& request,
                                                    const OvAbstractServerData& record, bool post) {
    if (!post) {
        request.headers.set("Content-Type", kJsonType);
        return;
    }
    bool signIn = !record.url() || record.url()->find(kSignInWord) != std::string::npos;
    if (signIn)
        request.headers.set("Content-Type", kFormType);
    else
        request.headers.set("Content-Type", isJson(bodyOf(record)) ? kJsonType : kFormType);
}

void OvServerDataTransport::addUserAgentToHeaders(HttpRequest& request) {
    request.headers.set("User-Agent", std::string(platform::Application::kBundleName) + "/" +
                                          platform::Application::kBundleVersion + " gzip");
}

// The order of the tests matters. A failed response is settled first, and 404 gives NotFound only
// there. Next, a NullPost record whose response came from another URL is Redirected whatever its
// HTTP status; the two addresses are compared as plain text. Only then does the status code
// decide.
NetworkOpStatus OvServerDataTransport::statusFor(const OvAbstractServerData& record,
                                                 const platform::HttpResponse& response) {
    if (response.failed())
        return response.status == 404 ? NetworkOpStatus::NotFound : NetworkOpStatus::Failed;
    if (record.dataType() == static_cast<int>(ServerDataType::NullPost) &&
        response.url != record.url().value_or(""))
        return NetworkOpStatus::Redirected;
    switch (response.status) {
    // Status 0 on a response that did not fail counts as success.
    case 0:
    case 200:
    case 201:
    case 202:
        return NetworkOpStatus::Succeeded;
    case 410:
        return NetworkOpStatus::Gone;
    case 400:
        return OvPrivateSession::sharedInstance().is2dotXOSVersion() ? NetworkOpStatus::BadRequest
                                                                     : NetworkOpStatus::HttpError;
    default:
        return NetworkOpStatus::HttpError;
    }
}

// Replaces the handler set before; an empty function turns the notice off.
void OvServerDataTransport::setRedirectedPageHandler(
    std::function<void(const std::string& url)> handler) {
    redirectedPageHandler() = std::move(handler);
}

// Does nothing while no handler is set.
void OvServerDataTransport::pageRedirected(const std::string& url) {
    if (redirectedPageHandler())
        redirectedPageHandler()(url);
}
