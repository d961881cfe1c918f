// Where the tool's output goes: standard output, checked at every write, and the picture files
// of `picture --out` and `compare --plot`.
//
// Standard output follows the shell's conventions: a write that fails is one line on standard
// error and exit 1 (Failure); a reader that has gone away (a closed pipe) ends the command
// quietly with exit 0 (ReaderGone, which main turns into 0). SIGPIPE is ignored by main, so a
// closed pipe shows here as EPIPE instead of killing the process.
//
// A picture target is checked and prepared before any picture is made, and written so that
// nothing is half done: a regular file (new, or reached through symbolic links) is replaced
// whole by a rename, keeping its permission bits, and no temporary file outlives a failure or
// SIGINT, SIGTERM or SIGHUP; anything else that exists (a device, a FIFO, a socket) is written
// in place; "-" is standard output.
//
// Threads: the command's thread only. One PictureTarget at a time in a process (its temporary
// name is what the signal handler removes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ulm::cli {

// Thrown when standard output's reader has gone away: main ends with 0 and says nothing.
struct ReaderGone {};

// Standard output through a buffer of its own, written with write(2).
class StandardOutput {
  public:
    StandardOutput() = default;
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;
    // Buffered; a full buffer is written at once. Throws Failure or ReaderGone.
    void put(std::string_view text);
    void put(const std::vector<std::uint8_t>& bytes);
    // Writes what is buffered. Throws Failure or ReaderGone.
    void flush();

  private:
    std::string buffer_;
};

// The end of every run of the tool, in main: whatever the command line library wrote through
// std::cout (help, version) is flushed, and standard output is closed, each step checked. Throws
// Failure or ReaderGone.
void finish_standard_output();

class PictureTarget {
  public:
    // Checks `path` and prepares the write (the temporary file beside a regular target, the
    // opened device or FIFO). Throws UsageError for an empty path, Failure for a path that
    // cannot be written (naming it and the reason).
    explicit PictureTarget(const std::string& path);
    // Removes a temporary file that was not renamed into place.
    ~PictureTarget();
    PictureTarget(const PictureTarget&) = delete;
    PictureTarget& operator=(const PictureTarget&) = delete;

    bool is_standard_output() const { return kind_ == Kind::StandardOutput; }
    // Writes the whole picture. Throws Failure (the old file, if any, stays whole), or
    // ReaderGone for standard output.
    void write(const std::vector<std::uint8_t>& bytes);

  private:
    enum class Kind { StandardOutput, InPlace, Replace };
    void discard_temp();

    std::string path_;    // as given, for messages
    std::string target_;  // the file written or replaced, links followed
    std::string temp_;    // Replace: the temporary file beside target_
    Kind kind_ = Kind::StandardOutput;
    int fd_ = -1;
    bool keep_mode_ = false;
    unsigned old_mode_ = 0;
};

}  // namespace ulm::cli
