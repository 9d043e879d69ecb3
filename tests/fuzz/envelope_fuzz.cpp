// The JSON envelope of the service's records: the input is the text of an answer. Whatever
// it is, reading ends with a record of a known kind, no record, or a failure that says why;
// an answer from the network never addresses, ranks or keeps out of the caches the record
// it makes; and a record read back from its own archive form is the same record.

#include "FuzzSupport.h"
#include "ostrana/core/OvAbstractServerData.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

#include <string>
#include <string_view>

namespace {

using fuzzsupport::require;
using Origin = OvAbstractServerData::EnvelopeOrigin;

void checkRoundTrip(const OvAbstractServerData& record) {
    std::string archived = record.JSONRepresentationWithInternal(true);
    auto again = OvAbstractServerData::serverDataFromJSONData(archived, Origin::Archive);
    require(again.record != nullptr, "a record's own archive form does not read back");
    require(again.record->dataType() == record.dataType(), "the kind changed on the way back");
    require(again.record->url() == record.url(), "the address changed on the way back");
    // Only a record with an address keeps "internal"; one without is never queued.
    if (record.url())
        require(again.record->deliveryId() == record.deliveryId(),
                "the delivery id changed on the way back");
    require(again.record->mainDataDictionary() == record.mainDataDictionary(),
            "the data changed on the way back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Log::Capture quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (Origin origin : {Origin::Network, Origin::Archive}) {
        OvAbstractServerData::Data bytes(data, data + size);
        auto read = OvAbstractServerData::serverDataFromJSONData(text, origin, &bytes);
        if (read.failure != OvAbstractServerData::ReadFailure::None) {
            require(!read.record, "a failed read gave a record");
            require(!OvAbstractServerData::reason(read.failure).empty(), "a failure without why");
            require((read.failure == OvAbstractServerData::ReadFailure::NoData) == (size == 0),
                    "only empty text is no data");
            continue;
        }
        if (!read.record)
            continue;
        int kind = read.record->dataType();
        require(kind >= 1 && kind <= 17, "a record of no known kind");
        if (origin == Origin::Network) {
            require(!read.record->url(), "an answer gave its record an address");
            require(!read.record->deliveryId(), "an answer gave its record a delivery id");
            require(!read.record->doNotCache(), "an answer kept its record out of the caches");
        }
        if (read.record->image())
            require(platform::Image::withinPixelCaps(read.record->image()->pixelSize()),
                    "an image beyond the pixel caps was made");
        checkRoundTrip(*read.record);
    }
    return 0;
}
