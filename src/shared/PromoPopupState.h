#pragma once

#include <cstdint>

/// The shop-promotion pop-up's count of restarts of the same level in a row: the gameplay
/// screen's restarts and replays add one, every zoomed start and the home screen's level
/// buttons set it to 0. With `promoPopupOptOut` it decides when the pop-up opens.
struct PromoPopupState {
    std::int32_t consecutiveReplays = 0;
};

PromoPopupState& promoPopupState();
