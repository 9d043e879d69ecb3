#pragma once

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

/// A level file, read and checked: every maker known, every field of the right type, ropes
/// joining earlier elements. Other top-level keys (the recorded "solution") are the tools'
/// and are left alone.
struct LevelLayout {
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
