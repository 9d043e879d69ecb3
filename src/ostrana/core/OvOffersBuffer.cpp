/*
 * Reports each offer through the post queue and remembers which ones were queued. The constructor
 * loads that record from the DataStore, postOffer() consults it before queuing, and marking or
 * clearing writes it straight back, so the copy in memory and the stored one agree.
 */
#include "ostrana/core/OvOffersBuffer.h"

#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvNullPost.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvRequestIdentity.h"
#include "ostrana/core/OvServiceSettings.h"
#include "platform/net/Url.h"

using platform::Value;

OvOffersBuffer::OvOffersBuffer() {
    loadFromFile();
}

void OvOffersBuffer::postOffer(const std::string& offerId) {
    if (_offersDict[offerId].boolValue())
        return;
    if (!doPostOffer(offerId))
        return;
    // Marked only once the post is queued, so an offer refused for want of a base URL can be
    // reported by a later call.
    _offersDict.set(offerId, true);
    writeToFile();
}

bool OvOffersBuffer::doPostOffer(const std::string& offerId) {
    std::string encoded = OvRequestIdentity::percentEncode(offerId);
    auto& posts = OvAsyncPostManager::sharedInstance();
    // The closing "&" bounds the id: "offerID=12&" matches a queued post for offer 12 but not one
    // for offer 123.
    posts.clearPostsWithPartialUrlString("offerID=" + encoded + "&");
    auto lite = OvServiceSettings::liteBaseUrl();
    if (!lite)
        return false;
    std::string link = *lite + "post_app_install?offerID=" + encoded +
                       "&value=1&sig=" + OvPrivateSession::sharedInstance().signatureForValue("1");
    if (!platform::Url::parse(link))
        return false;
    posts.scheduleDataForPost(std::make_shared<OvNullPost>(link));
    return true;
}

void OvOffersBuffer::clearBuffer() {
    _offersDict = Value::dictionary();
    writeToFile();
}

void OvOffersBuffer::loadFromFile() {
    const Value& stored = OvDataStore::sharedInstance().dictionary()[kDataStoreKey];
    _offersDict = stored.isDictionary() ? stored : Value::dictionary();
}

void OvOffersBuffer::writeToFile() {
    auto& store = OvDataStore::sharedInstance();
    store.dictionary().set(kDataStoreKey, _offersDict);
    store.writeToFile();
}
