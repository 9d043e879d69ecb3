#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// One placement of a level file (bundle/levels/<layout>/level-NNN.json): the maker and
/// whatever that maker takes. Positions are the top-left corner of the element's view in
/// points of the layout's own screen; see bundle/levels/README.md.
struct LevelElement {
    enum class Maker {
        GroundBox,
        Block,
        Ice,
        FixedBlock,
        Teeth,
        FlipTeeth,
        TeleportExit,
        TeleportEntry,
        Rocket,
        Bomb,
        VerticalBar,
        Gun,
        Clamp,
        MovingTeeth,
        GlueBlock,
        Jar,
        WineBottle,
        Shell,
        Rope,
    };
    struct ShellMotionData {
        enum class Mode { Fixed, Vertical, Horizontal } mode = Mode::Fixed;
        int a = 0;
        int b = 0;
        float velocity = 0;
    };

    Maker maker = Maker::Block;
    std::string makerName;
    float x = 0;
    float y = 0;
    float halfWidth = 0;
    float halfHeight = 0;
    float radius = 0;
    std::optional<float> angle;
    /// A block that looks and counts as ice.
    bool iceKind = false;
    int image = 0;
    int side = 0;
    int phase = 0;
    bool startFlipped = false;
    bool goesRight = false;
    float gunAngle = 0;
    float shift = 0;
    float speed = 0;
    std::optional<ShellMotionData> motion;
    int bodyA = 0;
    int bodyB = 0;
    float sag = 1;
    bool absoluteY = false;
    /// The number of an earlier element this one repeats at the very same place.
    int duplicateOf = 0;
};

/// A level file, read and checked: every maker known, every field one its maker takes, of
/// the right type and in its range, ropes joining two different earlier elements, each
/// teleport exit followed by its entry, one jar in a jar level and none in a reward level.
/// The recorded "solution" is the tools' and is left alone, as are a designer's "notes";
/// any other top-level field is refused.
///
/// The ranges keep the physics engine within what it can take and every build short: a file
/// of absurd numbers is an error naming the element and the field, never a level.
struct LevelLayout {
    /// Our files are a few KB.
    static constexpr std::size_t kMaxFileBytes = 256 * 1024;
    static constexpr int kMaxElements = 200;
    /// The smallest half size or radius, in points: an element is at least a point across.
    static constexpr double kMinHalfSize = 0.5;
    /// The makers' fixed strips across the top: fixed blocks, flip teeth and glue blocks
    /// carry one of 5 points, a teleport entry a cap of 20 (tablet) or 8 (phone) points. Such
    /// an element's half height must exceed half its strip by half a point.
    static constexpr double kTopStripHeight = 5;
    static constexpr double kTabletEntryCapHeight = 20;
    static constexpr double kPhoneEntryCapHeight = 8;
    /// Positions lie within one screen around the layout's screen: x from -width to
    /// 2 x width, y from -height to 2 x height.
    static constexpr double kMaxAngle = 12.57; // radians, two turns either way
    static constexpr double kMinSag = 1;
    static constexpr double kMaxSag = 4;
    /// The longest rope, in the points of its drawn chain (one every 12 screen points).
    static constexpr int kMaxRopePoints = 256;
    static constexpr double kMaxMovingTeethSpeed = 1; // metres per tick
    static constexpr double kMaxShellVelocity = 10;   // metres per second
    static constexpr int kMaxFlipTeethPhase = 200;    // ticks

    /// The layout's screen in points (1024 x 768 for "tablet", 480 x 320 for "phone").
    static double screenWidthOf(const std::string& layout);
    static double screenHeightOf(const std::string& layout);

    int level = 0;
    std::string layout;
    bool draft = false;
    std::vector<LevelElement> elements;

    /// The file of `level` for a layout folder ("tablet" or "phone") under `folder()`.
    static std::string fileName(const std::string& layoutFolder, int level);
    /// Where the layout folders are: the bundle's "levels", unless `setFolder` named another
    /// (a designer's working copy, a test's fixtures).
    static std::filesystem::path folder();
    /// Reads every level from `folder` from now on; nullopt goes back to the bundle's.
    static void setFolder(std::optional<std::filesystem::path> folder);
    /// Reads the file; on failure `error` says which file and what is wrong.
    static std::optional<LevelLayout> load(const std::string& layoutFolder, int level,
                                           std::string& error);
    static std::optional<LevelLayout> parse(const std::string& text, const std::string& source,
                                            std::string& error);
};
