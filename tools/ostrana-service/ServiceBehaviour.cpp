/*
 * Decides whether a scripted answer applies to a request, and builds such an answer from JSON,
 * with a fallback for each setting but the path.
 */
#include "ServiceBehaviour.h"

bool ServiceBehaviour::matches(const std::string& requestMethod,
                               const std::string& requestPath) const {
    if (!method.empty() && method != requestMethod)
        return false;
    if (!path.empty() && path.back() == '*')
        return requestPath.compare(0, path.size() - 1, path, 0, path.size() - 1) == 0;
    return requestPath == path;
}

std::optional<ServiceBehaviour> ServiceBehaviour::fromValue(const platform::Value& value) {
    if (!value["path"].isString())
        return std::nullopt;
    ServiceBehaviour behaviour;
    behaviour.path = value["path"].stringValue();
    behaviour.method = value["method"].stringValue();
    behaviour.status = value["status"].intValue(200);
    behaviour.body = value["body"].stringValue();
    behaviour.contentType = value["contentType"].stringValue("application/json");
    if (const auto* headers = value["headers"].dictionaryValue())
        for (const auto& [name, text] : *headers)
            behaviour.headers.emplace_back(name, text.stringValue());
    behaviour.redirectTo = value["redirectTo"].stringValue();
    behaviour.delaySeconds = value["delaySeconds"].realValue(0);
    behaviour.dropBeforeResponse = value["dropBeforeResponse"].boolValue(false);
    // The fallback is -1 because 0 is a meaningful value here: it asks for a cut straight after
    // the head.
    behaviour.dropAfterBodyBytes = static_cast<long>(value["dropAfterBodyBytes"].integerValue(-1));
    behaviour.gzipOfZeros = value["gzipOfZeros"].integerValue(-1);
    behaviour.dripIntervalSeconds = value["dripIntervalSeconds"].realValue(0);
    behaviour.dripBytes = static_cast<long>(value["dripBytes"].integerValue(0));
    behaviour.open = value["open"].boolValue(false);
    // A script that does not give a count stays in force for every matching request.
    behaviour.times = value["times"].intValue(-1);
    return behaviour;
}
