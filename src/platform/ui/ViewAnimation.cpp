/*
 * Turns property changes made inside a block into layer animations. Blocks form a stack, and
 * willChange saves old values in the top one only. When the block's function returns, animate
 * compares each saved value with the present model, builds one animation per real change and gives
 * them all a shared Group as delegate. The Group counts the stops, then lifts the touch block and
 * runs the completion.
 */
#include "platform/ui/ViewAnimation.h"

#include "platform/animation/BasicAnimation.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace {

struct Change {
    std::weak_ptr<View> view;
    std::string keyPath;
    AnimationValue oldModel;
    AnimationValue oldShown;
};

// A block with recording off still covers those beneath it, so changes inside it are not picked up
// by an outer block.
struct Block {
    bool recording = true;
    std::vector<Change> changes;
};

std::vector<Block>& blocks() {
    static std::vector<Block> stack;
    return stack;
}

// The delegate of all the layer animations of one block.
class Group : public AnimationDelegate {
public:
    void animationDidStop(const std::shared_ptr<const Animation>&, bool finished) override {
        allFinished = allFinished && finished;
        if (--pending > 0 || done)
            return;
        // Touches are restored before the completion runs, so it finds the views free of this
        // group's block. One unfinished animation is enough to make the result false.
        done = true;
        for (auto& weak : blocked)
            if (auto view = weak.lock())
                --view->blockingAnimations;
        blocked.clear();
        auto run = std::move(completion);
        if (run)
            run(allFinished);
    }

    int pending = 0;
    bool allFinished = true;
    bool done = false;
    std::vector<std::weak_ptr<View>> blocked;
    std::function<void(bool)> completion;
};

TimingFunction curveFor(ViewAnimation::Options options) {
    // The curve is a two-bit number, not separate flags: ease-in (1) combined with ease-out (2)
    // reads as 3, linear.
    switch (options & (3u << 16)) {
    case ViewAnimation::kCurveEaseIn:
        return TimingFunction::easeIn();
    case ViewAnimation::kCurveEaseOut:
        return TimingFunction::easeOut();
    case ViewAnimation::kCurveLinear:
        return TimingFunction::linear();
    default:
        return TimingFunction::easeInEaseOut();
    }
}

} // namespace

void ViewAnimation::willChange(View& view, const char* keyPath) {
    auto& stack = blocks();
    if (stack.empty() || !stack.back().recording)
        return;
    auto& changes = stack.back().changes;
    // The first record of a property wins. Moving a centre from 0 to 50 and then to 100 gives one
    // animation, from 0 to 100.
    for (const auto& c : changes)
        if (c.keyPath == keyPath && c.view.lock().get() == &view)
            return;
    const auto& layer = view.layer();
    auto model = layer->modelState().get(keyPath);
    auto shown = layer->presentation().get(keyPath);
    if (!model || !shown)
        return;
    changes.push_back({view.weak_from_this(), keyPath, *model, *shown});
}

void ViewAnimation::animate(double duration, const std::function<void()>& animations,
                            std::function<void(bool)> completion) {
    animate(duration, 0, kNone, animations, std::move(completion));
}

void ViewAnimation::performWithoutAnimation(const std::function<void()>& changes) {
    blocks().push_back({false, {}});
    if (changes)
        changes();
    blocks().pop_back();
}

void ViewAnimation::animate(double duration, double delay, Options options,
                            const std::function<void()>& animations,
                            std::function<void(bool)> completion) {
    blocks().push_back({duration > 0, {}});
    if (animations)
        animations();
    Block block = std::move(blocks().back());
    blocks().pop_back();

    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    std::vector<std::pair<std::shared_ptr<View>, BasicAnimation>> toAdd;
    for (const auto& change : block.changes) {
        auto view = change.view.lock();
        if (!view)
            continue;
        auto now = view->layer()->modelState().get(change.keyPath);
        if (!now || *now == change.oldModel)
            continue;
        BasicAnimation a;
        a.keyPath = change.keyPath;
        // For a view on its way to 100, shown at 40 and now sent to 0, the option starts at 40;
        // without it the view starts at 100.
        a.fromValue = (options & kBeginFromCurrentState) ? change.oldShown : change.oldModel;
        a.toValue = *now;
        a.duration = duration;
        a.timingFunction = curveFor(options);
        if (delay > 0) {
            a.beginTime = view->layer()->currentTime() + delay;
            // The model already holds the new value; the backwards fill shows the start value
            // during the delay.
            a.fillMode = FillMode::Backwards;
        }
        if (options & kRepeat)
            a.repeatCount = std::numeric_limits<double>::infinity();
        a.autoreverses = (options & kAutoreverse) != 0;
        a.delegate = group;
        toAdd.emplace_back(view, std::move(a));
    }
    if (toAdd.empty()) {
        auto run = std::move(group->completion);
        if (run)
            RunLoop::main().perform([run] { run(true); });
        return;
    }
    group->pending = static_cast<int>(toAdd.size());
    if (!(options & kAllowUserInteraction)) {
        // Each view is counted once however many of its properties move: setFrame can add two
        // animations but raises the counter by 1. This comes before the adding, since replacing a
        // running animation may end its group; the counter then goes 1, 2, 1 and touches stay
        // blocked.
        for (auto& [view, a] : toAdd) {
            bool seen = false;
            for (auto& w : group->blocked)
                seen = seen || w.lock() == view;
            if (!seen) {
                ++view->blockingAnimations;
                group->blocked.push_back(view);
            }
        }
    }
    for (auto& [view, a] : toAdd)
        view->layer()->addAnimation(a, a.keyPath);
}

} // namespace platform
