/*
 * Makes sample records whose fields differ by kind, and compares two records field by field, for
 * tests that write records out and read them back. The values are computed from the kind's number,
 * so a record restored in another's place shows up as a mismatch in its URL and time stamp.
 */
#include "support/OstranaRecords.h"

#include "ostrana/core/OvDeviceToken.h"
#include "ostrana/core/OvImageData.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <string>

using platform::Value;

namespace testsupport {

OvAbstractServerData::Data pngBytes(int width, int height) {
    OvAbstractServerData::Data bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                     0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // PNG stores numbers with the most significant byte first: a width of 16 becomes 0, 0, 0, 16.
    // The result is 33 bytes long, with no pixel data after the header.
    for (int value : {width, height})
        for (int shift : {24, 16, 8, 0})
            bytes.push_back(static_cast<std::uint8_t>((value >> shift) & 0xff));
    bytes.insert(bytes.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return bytes;
}

std::vector<std::shared_ptr<OvAbstractServerData>> oneRecordOfEachKind() {
    std::vector<std::shared_ptr<OvAbstractServerData>> records;
    // Relies on the kinds being numbered from 1 to 17 without a gap; a new kind needs a higher
    // bound here.
    for (int kind = 1; kind <= 17; ++kind) {
        std::shared_ptr<OvAbstractServerData> record;
        if (kind == static_cast<int>(ServerDataType::Image)) {
            auto image = std::make_shared<OvImageData>();
            // The bytes go in before the conversion, which has nothing to work from otherwise.
            image->setReceivedData(pngBytes(16, 9));
            image->convertToImageDataIfAble();
            record = image;
        } else if (kind == static_cast<int>(ServerDataType::Token)) {
            record = std::make_shared<OvDeviceToken>(OvAbstractServerData::Data{1, 2, 0xab});
        } else {
            // The reader makes the class of the kind; start from a record it read.
            std::string word = OvAbstractServerData::stringFromDataType(kind);
            record = OvAbstractServerData::serverDataFromJSONData(
                         "{\"meta\": {\"type\": \"" + word + "\"}}",
                         OvAbstractServerData::EnvelopeOrigin::Network)
                         .record;
        }
        record->setUrl("https://ostrana.test/lite/record-" + std::to_string(kind) + ".ouid");
        record->setTimeStamp(Value::Date{platform::Clock::absoluteFromUnix(1700000000 + kind)});
        // Runs from -600 for kind 1 through 0 for kind 7 to 1000 for kind 17, so negative, zero
        // and positive priorities all occur.
        record->setFetchPriority(kind * 100 - 700);
        record->setDoNotCacheOverride(kind % 2 == 0);
        // The image gets no dictionary, as its content is the received bytes. The others get a
        // null inside an array and keys starting with "$", so that these have to survive too.
        if (kind != static_cast<int>(ServerDataType::Image))
            record->setMainDataDictionary(
                Value::dictionary()
                    .set("kind", kind)
                    .set("slots", Value(Value::Array{Value(1.5), Value(), Value("x")}))
                    .set("$odd", Value::dictionary().set("$null", true)));
        // Multiples of 3 carry a body, with the kind as its second byte; the rest leave it unset,
        // so both cases are compared.
        if (kind % 3 == 0 && kind != static_cast<int>(ServerDataType::Image))
            record->setPostData(OvAbstractServerData::Data{'p', static_cast<std::uint8_t>(kind)});
        records.push_back(record);
    }
    return records;
}

void expectSameRecord(const OvAbstractServerData& expected, const OvAbstractServerData& actual,
                      bool archiveExtras) {
    SCOPED_TRACE(expected.description());
    EXPECT_STREQ(actual.className(), expected.className());
    EXPECT_EQ(actual.dataType(), expected.dataType());
    EXPECT_EQ(actual.url(), expected.url());
    // Stops this function when the time stamp is missing, because the next line dereferences it.
    // `expected` must have one as well; that is not checked.
    ASSERT_TRUE(actual.timeStamp().has_value());
    EXPECT_EQ(actual.timeStamp()->absoluteTime, expected.timeStamp()->absoluteTime);
    EXPECT_EQ(actual.mainDataDictionary(), expected.mainDataDictionary());
    EXPECT_EQ(actual.fetchPriority(), expected.fetchPriority());
    EXPECT_EQ(actual.doNotCacheOverride(), expected.doNotCacheOverride());
    // Tested against false, not against `expected`: a record read back must not count as fetched
    // in this session.
    EXPECT_FALSE(actual.freshThisSession());
    if (!archiveExtras)
        return;
    EXPECT_EQ(actual.postData(), expected.postData());
    // Compares presence first, so an image on one side only is a failure, while the block below
    // runs only when there are two to look into.
    EXPECT_EQ(actual.image() != nullptr, expected.image() != nullptr);
    if (expected.image() && actual.image()) {
        EXPECT_EQ(actual.image()->pixelSize().width, expected.image()->pixelSize().width);
        EXPECT_EQ(actual.receivedData(), expected.receivedData());
    }
}

} // namespace testsupport
