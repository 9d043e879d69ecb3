#pragma once

#include "ostrana/core/NetworkOpStatus.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

class OvAbstractServerData;

/// How a server record travels: the request built for it and what the transfer's end means
/// for it. The record itself starts and finishes its transfers
/// (`OvAbstractServerData::initiateGetWithDelegate` and friends); this holds the rules.
///
/// Header fields, in the order they are set:
/// 1. Content-Type: "application/json" for a GET. A POST to a sign-in address (one that
///    holds "j_spring_security_check") or without an address is
///    "application/x-www-form-urlencoded"; any other POST is labelled by its body: JSON as
///    "application/json", anything else (a form body) as form-urlencoded.
/// 2. The session's common "x-ostrana-*" fields (`OvPrivateSession::addHeadersToURLRequest`),
///    which go only to the service's origin (https, its host and port), at every hop.
/// 3. "x-ostrana-uiview: ostrana-tab" for a page fetched for the pull tab; "x-ostrana-postid"
///    for a record that has a delivery id (those of the post queue), like the common fields
///    only to the service's origin.
/// 4. User-Agent: "<application>/<version> gzip".
///
/// The answer's decoded body is capped by the record's kind (`maxBodyBytesFor`), far above
/// any real answer of the kind: a longer one fails the transfer (`Failed`), so a compressed
/// answer that unpacks without end costs no more than the cap.
class OvServerDataTransport {
public:
    /// Pages and every other record fetched: a real page is some tens of KB.
    static constexpr std::size_t kMaxPageBytes = 2 * 1024 * 1024;
    /// Images: a full-screen picture of the largest tablet as a PNG.
    static constexpr std::size_t kMaxImageBytes = 4 * 1024 * 1024;
    /// The answer to a posted notification, token or analytic record, which nothing reads.
    static constexpr std::size_t kMaxPostAnswerBytes = 64 * 1024;
    static std::size_t maxBodyBytesFor(const OvAbstractServerData& record, bool post);

    static constexpr const char* kSignInWord = "j_spring_security_check";
    static constexpr const char* kJsonType = "application/json";
    static constexpr const char* kFormType = "application/x-www-form-urlencoded";

    /// The request for a GET or POST of the record; none when no transfer can be made of it
    /// (no URL, or one that is not http or https).
    static std::optional<platform::HttpRequest> requestFor(const OvAbstractServerData& record,
                                                           bool post);
    static void addContentTypeToHeaders(platform::HttpRequest& request,
                                        const OvAbstractServerData& record, bool post);
    static void addUserAgentToHeaders(platform::HttpRequest& request);

    /// The outcome of a finished or failed transfer for the record.
    static NetworkOpStatus statusFor(const OvAbstractServerData& record,
                                     const platform::HttpResponse& response);

    /// Told when a page record succeeded at another URL than its own, before the record takes
    /// that URL: the fetch manager drops every cached record under it.
    static void setRedirectedPageHandler(std::function<void(const std::string& url)> handler);
    static void pageRedirected(const std::string& url);
};
