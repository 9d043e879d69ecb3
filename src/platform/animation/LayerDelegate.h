#pragma once

namespace platform {

/// The owner of a layer that draws its content (a view). A non-owning back link from the
/// layer; the presenter asks it for what to draw.
class LayerDelegate {
public:
    virtual ~LayerDelegate() = default;
};

} // namespace platform
