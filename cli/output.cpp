// Standard output checked at every write, and picture targets written whole (see cli/output.h).
#include "cli/output.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>

#include "cli/commands.h"

namespace ulm::cli {

namespace {

// Past this much buffered text, put() writes: the rows reach a reader as they are made.
constexpr std::size_t kBufferBytes = 1 << 16;
// Symbolic links followed before giving up, as the kernel does (ELOOP).
constexpr int kMostLinks = 40;

// Writes everything or returns false with errno set; an interrupted write goes on.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

[[noreturn]] void standard_output_failed(int error) {
    if (error == EPIPE) throw ReaderGone{};
    throw Failure{std::string("cannot write to standard output: ") + std::strerror(error)};
}

// --- The temporary files of pictures and the signals that must not leave them behind -------
//
// A signal handler can reach nothing but static storage, so each temporary file's name lives
// here, in a slot of fixed buffers, while it exists (several pictures may be written at once by
// several threads of one process). The handler removes every armed one (unlink is
// async-signal-safe), then lets the signal do what it would have done: the action is back to
// the default on entry (SA_RESETHAND), and the signal raised again is delivered once the handler
// returns.
constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};
struct TempSlot {
    // Set (release) once `name` holds the file's name, cleared before the slot is reused.
    std::atomic<bool> armed{false};
    std::array<char, 8192> name{};
};
std::array<TempSlot, 8> g_temps;
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");
// Guards claiming and releasing slots, g_armed_count and g_saved_actions.
std::mutex g_temps_lock;
int g_armed_count = 0;  // the handler is installed while this is above 0
std::array<struct sigaction, kEndingSignals.size()> g_saved_actions{};

extern "C" void remove_temps_and_reraise(int signal_number) {
    const int saved_errno = errno;
    for (TempSlot& slot : g_temps) {
        if (slot.armed.load(std::memory_order_acquire)) ::unlink(slot.name.data());
    }
    errno = saved_errno;
    ::raise(signal_number);
}

// The ending signals held back on this thread while a slot and the handler change together.
class BlockedSignals {
  public:
    BlockedSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kEndingSignals) sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &saved_);
    }
    ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

  private:
    sigset_t saved_;
};

// Creates the temporary file `pattern` (ending in XXXXXX) and arms the handler for it; the
// descriptor, or -1 with errno set. Signals are blocked meanwhile: a signal either comes before
// the file exists or finds its name armed.
int create_armed_temp(std::string& pattern) {
    if (pattern.size() >= TempSlot{}.name.size()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    BlockedSignals blocked;
    const std::lock_guard<std::mutex> lock(g_temps_lock);
    TempSlot* free_slot = nullptr;
    for (TempSlot& slot : g_temps) {
        if (!slot.armed.load(std::memory_order_relaxed)) {
            free_slot = &slot;
            break;
        }
    }
    if (!free_slot) {
        errno = EMFILE;  // more pictures at once than slots
        return -1;
    }
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    std::memcpy(free_slot->name.data(), pattern.c_str(), pattern.size() + 1);
    free_slot->armed.store(true, std::memory_order_release);
    if (g_armed_count++ == 0) {
        struct sigaction action {};
        action.sa_handler = remove_temps_and_reraise;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            sigaction(kEndingSignals[i], &action, &g_saved_actions[i]);
        }
    }
    return fd;
}

// Disarms the handler for the temporary file `name`; removes the file first when it was not
// renamed into place.
void disarm_temp(const std::string& name, bool remove) {
    BlockedSignals blocked;
    const std::lock_guard<std::mutex> lock(g_temps_lock);
    if (remove) ::unlink(name.c_str());
    for (TempSlot& slot : g_temps) {
        if (slot.armed.load(std::memory_order_relaxed) && name == slot.name.data()) {
            slot.armed.store(false, std::memory_order_release);
            if (--g_armed_count == 0) {
                for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
                    sigaction(kEndingSignals[i], &g_saved_actions[i], nullptr);
                }
            }
            return;
        }
    }
}

// The path a chain of symbolic links ends at (the path itself when it is no link, or when it
// does not exist yet). A relative link is read from its link's folder.
std::string follow_links(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::array<char, 4096> link{};
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0) return current;
        if (static_cast<std::size_t>(n) == link.size()) {
            errno = ENAMETOOLONG;
            return {};
        }
        std::string next(link.data(), static_cast<std::size_t>(n));
        if (next.front() != '/') {
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
        }
        current = next;
    }
    errno = ELOOP;
    return {};
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

void StandardOutput::put(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kBufferBytes) flush();
}

void StandardOutput::put(const std::vector<std::uint8_t>& bytes) {
    put(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void StandardOutput::flush() {
    const bool ok = write_all(STDOUT_FILENO, buffer_.data(), buffer_.size());
    const int error = errno;
    buffer_.clear();
    if (!ok) standard_output_failed(error);
}

void finish_standard_output() {
    std::cout.flush();
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::cout.bad()) {
        standard_output_failed(errno != 0 ? errno : EIO);
    }
    // The last word of a file system that writes late (NFS, a full quota) comes at the close. A
    // standard output that was never open has nothing to report.
    if (::close(STDOUT_FILENO) != 0 && errno != EBADF) standard_output_failed(errno);
}

PictureTarget::PictureTarget(const std::string& path) : path_(path) {
    if (path.empty()) throw UsageError{"the picture's path is empty (use - for standard output)"};
    if (path == "-") return;
    auto fail = [&](int error) {
        throw Failure{"cannot write " + path_ + ": " + std::strerror(error)};
    };
    target_ = follow_links(path);
    if (target_.empty()) fail(errno);
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) fail(EISDIR);
        if (!S_ISREG(st.st_mode)) {
            // A device, a FIFO or a socket: written as it stands, never renamed over.
            kind_ = Kind::InPlace;
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0) fail(errno);
            return;
        }
        keep_mode_ = true;
        old_mode_ = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        fail(errno);
    }
    // A regular file, or none yet: a short temporary name beside it (so any name the file system
    // takes for the target works), renamed over it when complete.
    kind_ = Kind::Replace;
    temp_ = folder_of(target_) + "/.ulmclock-XXXXXX";
    fd_ = create_armed_temp(temp_);
    if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        fail(error);
    }
    mode_t mode = old_mode_;
    if (!keep_mode_) {
        // A new picture is an ordinary file for everyone to read, as far as the umask allows
        // (mkstemp makes it 0600).
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0) {
        const int error = errno;
        discard_temp();
        fail(error);
    }
}

PictureTarget::~PictureTarget() {
    if (!temp_.empty()) discard_temp();
    if (fd_ >= 0) ::close(fd_);
}

void PictureTarget::discard_temp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    disarm_temp(temp_, true);
    temp_.clear();
}

void PictureTarget::write(const std::vector<std::uint8_t>& bytes) {
    if (kind_ == Kind::StandardOutput) {
        StandardOutput out;
        out.put(bytes);
        out.flush();
        return;
    }
    auto fail = [&](int error) {
        if (kind_ == Kind::Replace) discard_temp();
        throw Failure{"cannot write " + path_ + ": " + std::strerror(error)};
    };
    if (!write_all(fd_, reinterpret_cast<const char*>(bytes.data()), bytes.size())) fail(errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) fail(errno);
    if (kind_ == Kind::Replace) {
        if (::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
        disarm_temp(temp_, false);
        temp_.clear();
    }
}

}  // namespace ulm::cli
