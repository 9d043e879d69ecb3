/*
 * Sorts a device into one of three layouts and derives sizes, interface file names and the phone
 * offset from that choice alone.
 */
#include "shared/DeviceLayout.h"

#include <cmath>
#include <limits>

DeviceLayout deviceLayoutFor(bool deviceIsPad, std::optional<double> mainScreenPortraitHeight) {
    if (deviceIsPad)
        return DeviceLayout::Tablet;
    double height = mainScreenPortraitHeight.value_or(0.0);
    // Neighbouring doubles near 568 lie further apart than epsilon, so only exactly 568 passes. A
    // missing height becomes 0 and gives `Phone`.
    if (std::fabs(height - 568.0) < std::numeric_limits<double>::epsilon())
        return DeviceLayout::TallPhone;
    return DeviceLayout::Phone;
}

int screenWidth(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Tablet:
        return 1024;
    case DeviceLayout::Phone:
        return 480;
    case DeviceLayout::TallPhone:
        return 568;
    }
    // Reached only by a value outside the three enumerators.
    return 0;
}

int screenHeight(DeviceLayout layout) {
    return layout == DeviceLayout::Tablet ? 768 : 320;
}

std::string_view interfaceSuffix(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Tablet:
        return "_ipad";
    case DeviceLayout::Phone:
        return "_iPhone";
    case DeviceLayout::TallPhone:
        return "_iPhone5";
    }
    return {};
}

std::string_view rootInterfaceFile(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Tablet:
        return "ViewController_iPad";
    case DeviceLayout::Phone:
        return "ViewController_iPhone";
    case DeviceLayout::TallPhone:
        return "ViewController_iPhone5";
    }
    return {};
}

int phoneOffset(DeviceLayout layout) {
    // 44 is half of the 88 points by which 568 exceeds 480.
    return layout == DeviceLayout::TallPhone ? 44 : 0;
}
