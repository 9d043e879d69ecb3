#pragma once

/// H: the landscape screen height in points (768 on tablets, 320 on both phones), read from
/// the main screen's portrait bounds at every call.
float landscapeScreenHeight();
/// The landscape screen width in points (1024, 480 or 568).
float landscapeScreenWidth();
