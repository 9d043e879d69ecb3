#pragma once

#include <optional>
#include <string_view>

/// The three screen layouts, all landscape. Only `AppStatus::deviceIsPad` is stored; the
/// tall-phone test is made again wherever a phone layout needs it.
enum class DeviceLayout { Tablet, Phone, TallPhone };

/// The layout of a device. A phone is tall when the main screen's portrait height (its long
/// side) is 568 points to within double-precision epsilon; a missing screen counts as
/// height 0, so as a phone that is not tall. A tablet stays a tablet whatever its height.
DeviceLayout deviceLayoutFor(bool deviceIsPad, std::optional<double> mainScreenPortraitHeight);

/// Landscape screen size in points: 1024 × 768, 480 × 320, 568 × 320.
int screenWidth(DeviceLayout layout);
int screenHeight(DeviceLayout layout);

/// The suffix of a screen's interface file: "_ipad", "_iPhone" or "_iPhone5".
std::string_view interfaceSuffix(DeviceLayout layout);
/// The root view controller's interface file, whose tablet name ends in "_iPad".
std::string_view rootInterfaceFile(DeviceLayout layout);

/// How far most phone x coordinates move right: 44 on the tall phone, else 0.
int phoneOffset(DeviceLayout layout);
