#pragma once

#include "platform/foundation/FolderChecks.h"
#include "shared/DeviceLayout.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

/// The command line of a level tool, read one option at a time. Whatever is wrong with it
/// (an unknown option, a missing or malformed value, a level out of range) throws an
/// `Error` whose message says what, in the words the tool prints after its name.
class ToolArguments {
public:
    struct Error {
        std::string message;
    };

    ToolArguments(int argc, char** argv) : count(argc), words(argv) {}

    /// The next option, or nothing past the last word.
    std::optional<std::string> next();
    /// The word after the current option: "--png needs a value" when there is none.
    std::string text();
    /// The word after the current option as the name of a path of some `kind` ("file",
    /// "folder", "program"): a name that begins with "-" is an option given in its place,
    /// refused for every option that names a path alike (`Paths::refusalAsOptionValue`):
    /// "--png needs a file, not "-h" (a file of that name is ./-h)".
    std::string path(const std::string& kind);
    /// The most processes a tool's plays are shared among (`--jobs`), for every tool alike.
    static constexpr int kMostJobs = 64;

    /// A whole number from `least` to `most`, written in decimal digits: "--budget takes a
    /// whole number from 1 to 1000000, not "many"".
    int whole(int least, int most);
    /// `text` read by the rule of `whole`: decimal digits after an optional minus sign and
    /// nothing else; nothing for " 5", "+5", "0x10" or a number beyond `long long`.
    static std::optional<long long> wholeNumber(const std::string& text);
    /// A decimal number from `least` to `most` ("0.5", "-2", "1e3"; never "0x10", "inf" or
    /// "nan"): "--seconds needs a number, not "soon"".
    double number(double least, double most);
    /// `text` read by the rule of `number`: nothing when it is no finite decimal number
    /// ("0x10", " 80", "+80", "inf").
    static std::optional<double> decimal(const std::string& text);
    /// `--jobs N`: a whole number from 1 to `kMostJobs`.
    int jobs() { return whole(1, kMostJobs); }
    /// A level number: "--level 117: there are levels 1 to 116".
    int level(int first, int last);
    /// "tablet", "phone" or "tallphone": "unknown layout "big"".
    DeviceLayout layout();
    /// A folder that is there: "--levels /nowhere: No such file or directory". It, and the
    /// files and folders to write below, are read by `path`.
    std::filesystem::path folder();
    /// Where a file is to be written: a regular file or none yet, never a device or a FIFO:
    /// "--png /dev/full: a device, not a regular file". Nothing is removed here: a tool
    /// clears what a killed earlier write of the file left beside it (see
    /// `platform::TemporaryFiles::removeStaleOf`) only once every argument is accepted, and
    /// only for a file it writes through a temporary file.
    std::string fileToWrite();
    /// `fileToWrite` for a PNG picture: a name with another extension than ".png" (such as
    /// "out.jpg") is refused, as the game refuses it for its own pictures. Its folder is
    /// tried apart (`tryFolderOf`), once the tool's other arguments are taken.
    std::string pictureNamed();
    /// Refuses `file`, the value of `optionName`, when no file can be written in its folder
    /// (made when missing, as one of the command line's `places`, see
    /// `platform::FolderChecks`): "--png /ro/x.png: /ro: no file can be written in it:
    /// Permission denied".
    static void tryFolderOf(platform::FolderChecks& places, const std::string& optionName,
                            const std::string& file);
    /// Refuses `value` of `optionName` (as `path` read it) as the folder a run's output files
    /// go to, unless it is a folder this process may write in, or a name where one can be made
    /// (one of the command line's `places`), never a file, device or FIFO: "--out /dev/full:
    /// a device, not a folder", "--out gone: a link that leads nowhere". A tool tries it once
    /// its other arguments are taken, and keeps what `places` made only once its whole
    /// command line is taken, so that a refused command line leaves nothing.
    static void tryFolder(platform::FolderChecks& places, const std::string& optionName,
                          const std::string& value);
    /// A file to be read, named by the word just read (not an option's value): a regular
    /// file, never a folder, FIFO or device: "/tmp: cannot be read: a folder, not a
    /// regular file".
    std::filesystem::path fileToRead() const;

    /// "unknown option "--big"".
    [[noreturn]] void unknown() const;
    [[noreturn]] static void fail(const std::string& message) { throw Error{message}; }
    /// Runs a tool's `read`, which answers whether --help was asked. On an argument error it
    /// prints "tool: message", a blank line and the usage to stderr and answers 2; on --help
    /// the usage to stdout and 0; otherwise nothing, and the tool goes on.
    static std::optional<int> readOrStatus(const char* tool, const std::function<bool()>& read,
                                           const std::function<void(std::FILE*)>& usage);
    /// The same for a tool whose `read(argc, argv)` gives its `Arguments` (with a `help`
    /// member), kept in `into`.
    template <class Arguments>
    static std::optional<int> readOrStatus(const char* tool, int argc, char** argv,
                                           Arguments (*read)(int, char**), Arguments& into,
                                           const std::function<void(std::FILE*)>& usage) {
        return readOrStatus(
            tool,
            [&] {
                into = read(argc, argv);
                return into.help;
            },
            usage);
    }

    static std::optional<DeviceLayout> layoutNamed(const std::string& name);
    static const char* nameOf(DeviceLayout layout);

private:
    std::string checkedFileToWrite(const std::string& value) const;

    int count;
    char** words;
    int at = 0;
    std::string option;
};
