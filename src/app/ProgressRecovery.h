#pragma once

#include <string>
#include <vector>

/// The launch's repairs of saves that a kill cut short. A save that touches two files
/// writes the progress file first, with a mark of what it did; the second file follows.
/// At the next launch, before anything reads the files, this finishes whatever the marks
/// say is missing. Nothing here pays or spends: each payment happened, or not, in the
/// progress file's one write. Main thread only.
class ProgressRecovery {
public:
    /// In order: stale temporary files go, an interrupted progress reset is finished, the
    /// last paid win's best results reach its pack file, and the levels of bought packs are
    /// opened.
    static void atLaunch();

    /// Removes the temporary files that writes of our saves (progress and pack files, user
    /// defaults, Game Center, local notifications) and the shop's copies into the picture
    /// folder left behind when they were killed.
    static int removeStaleTemporaryFiles();
    /// Raises the pack file's best half stars and score of the win the progress file last
    /// paid, where the pack file lacks them. True when it wrote.
    static bool completeLastWin();
    /// Opens every unopened level of the packs that purchases opened. True when it wrote.
    static bool openBoughtPacks();

    /// The files of the Documents and Preferences folders whose temporary files are ours.
    static std::vector<std::string> documentsFiles();
    static std::vector<std::string> preferencesFiles();
    /// The names the shop copies its stamps (in either resolution) and the movie under into
    /// the picture folder, which is the player's too: only their temporary files are ours.
    static std::vector<std::string> albumFiles();
};
