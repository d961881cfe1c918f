// Start-up, the program thread, the statement hook and shutdown.
//
// Every way out of a running program goes through shutdown on frame_thread: it sets stop_program,
// waits until the program thread has parked and event_timer_thread has finished, then ends the
// process with exit code 0. All waits are polling loops with short sleeps.
#include "runtime/lifecycle.h"
#include "runtime/keyboard.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "present/present.h"
#include "runtime/platform.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm {

namespace {

// Ends a runtime thread of the headless host; caught by the thread's top function only.
struct HostedThreadEnd {};

// Which runtime thread this is, as its bit in Lifecycle::quiet_threads (0: none of them).
enum QuietBit : std::uint32_t { kProgramQuiet = 1, kEventTimerQuiet = 2, kFrameQuiet = 4 };
constexpr std::uint32_t kAllQuiet = kProgramQuiet | kEventTimerQuiet | kFrameQuiet;
thread_local std::uint32_t this_runtime_thread = 0;

void mark_quiet() {
    if (this_runtime_thread != 0) {
        rt().life.quiet_threads.fetch_or(this_runtime_thread, std::memory_order_acq_rel);
    }
}

// A runtime thread with nothing left to do: in the host it ends, in the process it sleeps until
// the process ends.
[[noreturn]] void leave_runtime_thread() {
    if (rt().life.hosted) throw HostedThreadEnd{};
    mark_quiet();
    for (;;) sleep_ms(16);
}

// The top of every runtime thread: where a hosted thread's end lands, and where an allocation
// failure that nothing below handled becomes the runtime's out-of-memory end instead of an
// uncaught exception. A thread whose loop returns touches nothing any more.
template <class Body>
void run_runtime_thread(std::uint32_t quiet_bit, Body&& body) {
    this_runtime_thread = quiet_bit;
    try {
        try {
            body();
        } catch (const std::bad_alloc&) {
            fail_out_of_memory();
        }
    } catch (const HostedThreadEnd&) {
    }
    mark_quiet();
}

[[noreturn]] void hosted_exit(int code) {
    int running = -1;
    rt().life.exit_code.compare_exchange_strong(running, code, std::memory_order_acq_rel);
    throw HostedThreadEnd{};
}

// The executable's folder becomes the current directory. The path is cut at its last
// separator; a drive colon stays, and a file in the root keeps the root.
void enter_executable_folder(ProcessInfo& process) {
    std::vector<char> buffer(4096);
    if (getcwd(buffer.data(), buffer.size()) != nullptr) process.start_directory = buffer.data();
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return;
    std::string path(buffer.data(), static_cast<std::size_t>(n));
    std::size_t cut = path.find_last_of("\\/:");
    if (cut == std::string::npos) return;
    std::string folder = path.substr(0, path[cut] == ':' || cut == 0 ? cut + 1 : cut);
    if (chdir(folder.c_str()) != 0) {
        // Nothing is read from files, so staying where we are is harmless.
        errno = 0;
    }
}

// The start-up up to the threads, on the calling (window) thread.
void prepare_runtime(int argc, char** argv, KeyboardSource& keyboard) {
    set_floating_point_mode();
    // Fresh frames, window-thread state and handle tables, keeping the platform services.
    reset_runtime(rt().boxes.load(), rt().clock, rt().sleeper);
    Runtime& r = rt();
    // The font metrics, fonts and palettes are constant tables; low_memory is zeroed.
    enter_executable_folder(r.process);
    for (int i = 0; i < argc; ++i) r.process.args.emplace_back(argv[i] ? argv[i] : "");
    for (int i = 1; i < argc; ++i) {
        if (i > 1) r.process.command_tail += ' ';
        r.process.command_tail += argv[i] ? argv[i] : "";
    }
    establish_time_base();
    init_keyboard_state(keyboard);
    create_text_mode_page();
}

void program_thread_main(ProgramBody body) {
    run_runtime_thread(kProgramQuiet, [body] {
        set_floating_point_mode();
        struct sigaction action {};
        action.sa_handler = &on_arithmetic_fault;
        sigemptyset(&action.sa_mask);
        sigaction(SIGFPE, &action, nullptr);
        body();
        // A body that runs off its end has ended like one that calls end_program.
        end_program();
    });
}

void event_timer_thread_main() {
    run_runtime_thread(kEventTimerQuiet, &event_timer_thread);
}

void frame_thread_top() {
    run_runtime_thread(kFrameQuiet, &frame_thread_main);
}

}  // namespace

int start_runtime(int argc, char** argv, ProgramBody body, WindowLoop window) {
    prepare_runtime(argc, argv, no_keyboard());
    // The runtime threads. None is ever joined: the process ends through shutdown or a critical
    // error. frame_thread counts as started before the program thread runs, so that the program's
    // first mode switch already waits for page_lock instead of racing the first build.
    frame_thread_starting(rt().present);
    rt().life.threads_started.store(true, std::memory_order_release);
    std::thread(program_thread_main, body).detach();
    std::thread(event_timer_thread_main).detach();
    std::thread(frame_thread_top).detach();
    const int code = window(argc, argv);
    // The window could not start, and the program already runs: its threads must stop before
    // main returns and the process's static objects are destroyed under them.
    quiet_runtime_threads();
    return code;
}

HostedThreads start_hosted_runtime(int argc, char** argv, ProgramBody body,
                                   KeyboardSource& keyboard, PromptWatcher* watcher) {
    prepare_runtime(argc, argv, keyboard);
    rt().life.hosted = true;
    rt().prompts.watcher.store(watcher, std::memory_order_release);
    set_exit_handler(&hosted_exit);
    HostedThreads threads;
    frame_thread_starting(rt().present);
    threads.program = std::thread(program_thread_main, body);
    threads.event_timer = std::thread(event_timer_thread_main);
    threads.frame = std::thread(frame_thread_top);
    return threads;
}

void join_hosted_runtime(HostedThreads& threads) {
    for (std::thread* t : {&threads.program, &threads.event_timer, &threads.frame}) {
        if (t->joinable()) t->join();
    }
    set_exit_handler(nullptr);
    std::signal(SIGFPE, SIG_DFL);
    // The host goes on in the folder it was started in: relative paths it was given (a picture
    // to write) must keep their meaning.
    const std::string& start = rt().process.start_directory;
    if (!start.empty() && chdir(start.c_str()) != 0) errno = 0;
}

void statement_hook(std::uint32_t line) {
    Lifecycle& life = rt().life;
    life.pending_event.store(0, std::memory_order_release);
    for (;;) {
        if (life.stop_program.load(std::memory_order_acquire)) park_program_thread();
        if ((life.suspended.load(std::memory_order_acquire) & 1) == 0) break;
        sleep_ms(10);
    }
    if (rt().errors.pending_error.load(std::memory_order_relaxed) != 0) {
        rt().errors.error_line = line;
        show_error_dialog();
    }
    // No trapped keys or timed events exist, so the event dispatcher has nothing to serve.
}

void park_program_thread() {
    Lifecycle& life = rt().life;
    life.stopped_threads.fetch_or(1, std::memory_order_acq_rel);
    // From here on the thread only reads the lifecycle flags, which live as long as the process.
    mark_quiet();
    // stop_program is already set unless the program parks itself (end_program, the error
    // dialog's No); shutdown then sets it within one pass of frame_thread.
    while (!life.stop_program.load(std::memory_order_acquire)) {
        if (life.process_exiting.load(std::memory_order_acquire)) leave_runtime_thread();
        sleep_ms(16);
    }
    leave_runtime_thread();
}

void end_program() {
    PageStore& pages = rt().pages;
    if (ScreenImage* page = pages.display_page) {
        pages.write_page = page;
        const int rows = page->text_rows();
        if (rows > 0) {
            // A print window of the last row alone, the cursor at its start; the line break then
            // scrolls that one row, which clears it.
            page->top_row = static_cast<std::int16_t>(rows);
            page->bottom_row = static_cast<std::int16_t>(rows);
            page->cursor_row = static_cast<std::int16_t>(rows);
            page->cursor_col = 1;
            page->pending_wrap = 0;
            print_text(RtString(), true);
            print_text("Press any key to continue", false);
        }
    }
    // Keys typed before the message do not count.
    while (!read_key().empty()) std::this_thread::yield();
    build_frames_continuously(rt().present);
    Lifecycle& life = rt().life;
    for (;;) {
        sleep_ms(100);
        if (life.stop_program.load(std::memory_order_acquire)) park_program_thread();
        if (!read_key().empty()) break;
    }
    life.exit_requested.store(1, std::memory_order_release);
    park_program_thread();
}

void shutdown() {
    Lifecycle& life = rt().life;
    life.stop_program.store(1, std::memory_order_release);
    life.pending_event.store(1, std::memory_order_release);
    while (life.stopped_threads.load(std::memory_order_acquire) != 3) {
        // Another thread is already ending the process (a critical error).
        if (life.process_exiting.load(std::memory_order_acquire)) leave_runtime_thread();
        sleep_ms(16);
    }
    exit_process(0);
}

void event_timer_thread() {
    Lifecycle& life = rt().life;
    // With timed events this loop would check due times every millisecond. The clock defines
    // none, so the thread only has to answer the shutdown, which itself polls every 16 ms:
    // waking a thousand times a second for that was most of the idle process's CPU time.
    constexpr int kIdleStepMs = 10;
    for (;;) {
        sleep_ms(kIdleStepMs);
        if (life.stop_program.load(std::memory_order_acquire)) {
            life.stopped_threads.fetch_or(2, std::memory_order_acq_rel);
            return;
        }
        if (life.process_exiting.load(std::memory_order_acquire)) return;
        // No timed events are ever defined, so there are no due times to check.
    }
}

void quiet_runtime_threads() {
    Lifecycle& life = rt().life;
    if (!life.threads_started.load(std::memory_order_acquire)) return;
    life.process_exiting.store(true, std::memory_order_release);
    if (this_runtime_thread != kProgramQuiet) {
        // The program thread parks at its next statement, or within 10 ms in a line input.
        life.stop_program.store(1, std::memory_order_release);
        life.pending_event.store(1, std::memory_order_release);
    }
    // A thread held up in a message box is not waited for longer than this.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while ((life.quiet_threads.load(std::memory_order_acquire) | this_runtime_thread) !=
               kAllQuiet &&
           std::chrono::steady_clock::now() < deadline) {
        sleep_ms(1);
    }
}

void on_window_close() {
    rt().life.close_requested.fetch_or(1, std::memory_order_acq_rel);
}

void on_arithmetic_fault(int /*signal_number*/) {
    // Integer division by zero on the program thread; floating-point faults stay masked.
    raise_error(11);
}

}  // namespace ulm
