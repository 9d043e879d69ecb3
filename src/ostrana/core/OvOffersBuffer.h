#pragma once

#include "platform/foundation/Value.h"

#include <string>

/// Reports the installation of an offered application to the service once per offer, also
/// across restarts (the offers reported live in the DataStore as "OvOffersBuffer").
class OvOffersBuffer {
public:
    static constexpr const char* kDataStoreKey = "OvOffersBuffer";

    OvOffersBuffer();
    /// Nothing for an offer already reported; otherwise queues the signed "post_app_install"
    /// notification and marks the offer once it is queued.
    void postOffer(const std::string& offerId);
    /// True when the notification was queued.
    bool doPostOffer(const std::string& offerId);
    void clearBuffer();
    void loadFromFile();
    void writeToFile();
    const platform::Value& offers() const { return _offersDict; }

private:
    platform::Value _offersDict = platform::Value::dictionary();
};
