#pragma once

/// Registers the menus' screen classes with the interface loader ("MoviePlayerView",
/// "MoviePlayerView_ipad", "HomeViewController"), so that the shell can load them by
/// their interface files. The program and the test host call it before the launch.
void registerMenuScreens();
