/*
 * Checks the choice among three screen layouts and the fixed values that hang on it.
 * deviceLayoutFor lets the tablet flag decide first, and the portrait height matters only for
 * other devices. The resulting layout is then the key to the screen size, the file suffix, the
 * root interface file and the phone offset.
 */
#include "shared/DeviceLayout.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct LayoutCase {
    bool deviceIsPad;
    std::optional<double> portraitHeight;
    DeviceLayout expected;
};

class DeviceLayoutChoice : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DeviceLayoutChoice, FollowsTheIdiomAndTheTallPhoneTest) {
    const auto& c = GetParam();
    EXPECT_EQ(deviceLayoutFor(c.deviceIsPad, c.portraitHeight), c.expected);
}

// Doubles near 568 lie about 1.1e-13 apart, so 568 + 1e-12 is some nine steps away, a different
// number that must give Phone.
INSTANTIATE_TEST_SUITE_P(Layouts, DeviceLayoutChoice,
                         ::testing::Values(LayoutCase{true, 1024.0, DeviceLayout::Tablet},
                                           // A tablet stays a tablet whatever its height.
                                           LayoutCase{true, 568.0, DeviceLayout::Tablet},
                                           LayoutCase{true, std::nullopt, DeviceLayout::Tablet},
                                           LayoutCase{false, 568.0, DeviceLayout::TallPhone},
                                           LayoutCase{false, 480.0, DeviceLayout::Phone},
                                           // Only a height within double epsilon of 568 is tall.
                                           LayoutCase{false, 568.0 + 1e-12, DeviceLayout::Phone},
                                           // A missing screen counts as height 0.
                                           LayoutCase{false, std::nullopt, DeviceLayout::Phone}));

TEST(DeviceLayout, SizesSuffixesAndOffsets) {
    struct Row {
        DeviceLayout layout;
        int width, height;
        const char* suffix;
        const char* rootFile;
        int offset;
    };
    // Sizes are landscape: the tall phone's portrait height of 568 becomes its width. Its offset
    // of 44 is half of the extra width, (568 - 480) / 2.
    const Row rows[] = {
        {DeviceLayout::Tablet, 1024, 768, "_ipad", "ViewController_iPad", 0},
        {DeviceLayout::Phone, 480, 320, "_iPhone", "ViewController_iPhone", 0},
        {DeviceLayout::TallPhone, 568, 320, "_iPhone5", "ViewController_iPhone5", 44},
    };
    for (const auto& row : rows) {
        // Adds the row's suffix to a failure message, since the checks below look alike for each
        // row.
        SCOPED_TRACE(row.suffix);
        EXPECT_EQ(screenWidth(row.layout), row.width);
        EXPECT_EQ(screenHeight(row.layout), row.height);
        EXPECT_EQ(interfaceSuffix(row.layout), row.suffix);
        EXPECT_EQ(rootInterfaceFile(row.layout), row.rootFile);
        EXPECT_EQ(phoneOffset(row.layout), row.offset);
    }
}

} // namespace
