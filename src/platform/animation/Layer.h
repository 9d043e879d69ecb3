#pragma once

#include "platform/animation/Animation.h"
#include "platform/animation/LayerState.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LayerDelegate;

/// A node of the layer tree: geometry, appearance, its own time and its running animations.
/// Layers are always made as shared pointers; a layer owns its sublayers, and the
/// superlayer link is non-owning.
///
/// Time: a layer's local time is (parent's local time − beginTime) × speed + timeOffset,
/// from the media time at the root. Speed 0 freezes the layer and everything under it.
///
/// Animations: `addAnimation` stores a copy; under a key that already holds one, the old one
/// is replaced and its stop reported unfinished. Every stop is reported exactly once: at its
/// end time (finished) through the run loop, or at once and synchronously, after the
/// animation has been detached, when it is removed, replaced, or its layer (or an ancestor)
/// leaves its superlayer. Delegate calls may change the tree and the animations.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> make();
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    Rect bounds() const { return model.bounds; }
    void setBounds(const Rect& bounds) { model.bounds = bounds; }
    Point position() const { return model.position; }
    void setPosition(Point position) { model.position = position; }
    /// The point of the bounds (0…1 on each axis) that sits at `position`; changing it keeps
    /// the position and moves the frame.
    Point anchorPoint() const { return model.anchorPoint; }
    void setAnchorPoint(Point anchor) { model.anchorPoint = anchor; }
    double opacity() const { return model.opacity; }
    void setOpacity(double opacity) { model.opacity = opacity; }
    const Transform3D& transform() const { return model.transform; }
    void setTransform(const Transform3D& transform) { model.transform = transform; }
    double zPosition() const { return model.zPosition; }
    void setZPosition(double z) { model.zPosition = z; }
    /// The bounding box of the transformed bounds in the superlayer's coordinates.
    Rect frame() const;
    /// Sets position and bounds size so that the untransformed layer covers `frame`.
    void setFrame(const Rect& frame);

    bool isHidden() const { return hidden; }
    void setHidden(bool value) { hidden = value; }
    bool masksToBounds() const { return masks; }
    void setMasksToBounds(bool value) { masks = value; }
    const Color& backgroundColor() const { return background; }
    void setBackgroundColor(const Color& color) { background = color; }
    const std::shared_ptr<const Image>& contents() const { return image; }
    void setContents(std::shared_ptr<const Image> contents) { image = std::move(contents); }
    /// A layer shown over a still scene (a results card over the level it ends): whatever is
    /// drawn before it is drawn once and kept as one picture, shown again for as long as none
    /// of the layers under it changes (see Renderer).
    bool keepsWhatLiesBelow() const { return keepsBelow; }
    void setKeepsWhatLiesBelow(bool value) { keepsBelow = value; }

    /// A custom animatable number (declared by a layer kind, or made by setting it).
    double valueForKey(std::string_view key, double fallback = 0) const;
    void setValueForKey(std::string_view key, double value);

    Layer* superlayer() const { return parent; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return children; }
    /// Adds on top. A sublayer of this layer already just moves to the top (its animations
    /// stay); a layer of another tree leaves it first.
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    /// Takes the layer out of its superlayer; the animations of the layer and of every layer
    /// below it are removed, each reporting did-stop(false).
    void removeFromSuperlayer();
    LayerDelegate* delegate() const { return owner; }
    void setDelegate(LayerDelegate* delegate) { owner = delegate; }

    double beginTime() const { return begin; }
    void setBeginTime(double time) { begin = time; }
    double speed() const { return layerSpeed; }
    void setSpeed(double speed) { layerSpeed = speed; }
    double timeOffset() const { return offset; }
    void setTimeOffset(double time) { offset = time; }
    /// Converts `time` from `from`'s time (media time when null) to this layer's time.
    double convertTime(double time, const Layer* from = nullptr) const;
    /// This layer's time at the current media time.
    double currentTime() const;

    void addAnimation(const Animation& animation, std::string key = {});
    std::shared_ptr<const Animation> animationForKey(std::string_view key) const;
    std::vector<std::string> animationKeys() const;
    std::size_t animationCount() const { return attached.size(); }
    /// Animations on this layer and every layer below it.
    std::size_t animationCountInTree() const;
    void removeAnimation(std::string_view key);
    void removeAllAnimations();
    /// Removes the animations of this layer and every layer below it.
    void removeAllAnimationsInTree();

    const LayerState& modelState() const { return model; }
    /// The values shown now: the model values with every attached animation applied in the
    /// order they were added.
    LayerState presentation() const;

protected:
    LayerState model;

private:
    friend class AnimationScheduler;
    struct Attached {
        std::shared_ptr<Animation> animation;
        std::string key;
        std::uint64_t sequence = 0;
        bool started = false;
        bool stopped = false;
    };
    /// local time = scale × media time + shift.
    struct TimeMap {
        double scale = 1;
        double shift = 0;
    };
    TimeMap timeMap() const;
    void detachTree(std::vector<Attached>& into);
    static void reportUnfinished(std::vector<Attached>& detached);

    Layer* parent = nullptr;
    std::vector<std::shared_ptr<Layer>> children;
    LayerDelegate* owner = nullptr;
    double begin = 0;
    double layerSpeed = 1;
    double offset = 0;
    bool hidden = false;
    bool masks = false;
    bool keepsBelow = false;
    Color background;
    std::shared_ptr<const Image> image;
    std::vector<Attached> attached;
};

} // namespace platform
