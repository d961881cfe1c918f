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
#include <mutex>
#include <new>
#include <string>
#include <system_error>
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

// The Runtime of the program thread running on this thread, for the arithmetic-fault handler,
// which the system calls without any argument of ours. Set by the program thread itself before
// its body runs; nullptr on every other thread.
thread_local Runtime* program_thread_runtime = nullptr;

// Bits of Lifecycle::stopped_threads, which shutdown waits for.
constexpr std::uint32_t kProgramParked = 1;
constexpr std::uint32_t kEventTimerDone = 2;

void mark_quiet(Runtime& rt) {
    if (this_runtime_thread != 0) {
        rt.life.quiet_threads.fetch_or(this_runtime_thread, std::memory_order_acq_rel);
    }
}

// Every runtime thread leaves at its next check: the loops end once the process is exiting, and
// with `stop_program` the program thread parks at its next statement, or within 10 ms in a line
// input.
void ask_runtime_threads_to_leave(Lifecycle& life, bool stop_program) {
    life.process_exiting.store(true, std::memory_order_release);
    if (stop_program) {
        life.stop_program.store(1, std::memory_order_release);
        life.pending_event.store(1, std::memory_order_release);
    }
}

// A runtime thread with nothing left to do: in the host it ends, in the process it sleeps until
// the process ends.
[[noreturn]] void leave_runtime_thread(Runtime& rt) {
    if (rt.life.hosted) throw HostedThreadEnd{};
    mark_quiet(rt);
    for (;;) sleep_ms(16);
}

// The top of every runtime thread: where a hosted thread's end lands, and where an allocation
// failure that nothing below handled becomes the runtime's out-of-memory end instead of an
// uncaught exception. A thread whose loop returns touches nothing any more.
template <class Body>
void run_runtime_thread(Runtime& rt, std::uint32_t quiet_bit, Body&& body) {
    this_runtime_thread = quiet_bit;
    try {
        try {
            body();
        } catch (const std::bad_alloc&) {
            fail_out_of_memory(rt);
        }
    } catch (const HostedThreadEnd&) {
    }
    mark_quiet(rt);
}

[[noreturn]] void hosted_exit(Runtime& rt, int code) {
    int running = -1;
    rt.life.exit_code.compare_exchange_strong(running, code, std::memory_order_acq_rel);
    throw HostedThreadEnd{};
}

// The process-wide things a start changes: the current directory and the SIGFPE handler. Runs
// may overlap (several hosted runs in one process), so they are counted: the first run changes
// them, the last one to be joined puts them back. Under `lock`; never destroyed, since a desktop
// run's threads may use it while the process ends.
struct ProcessChanges {
    std::mutex lock;
    int runs = 0;
    std::string start_directory;
    struct sigaction previous_fault_action {};
};

ProcessChanges& process_changes() {
    static auto* changes = new ProcessChanges();
    return *changes;
}

// The executable's folder becomes the current directory. The path is cut at its last
// separator; a drive colon stays, and a file in the root keeps the root.
void enter_executable_folder() {
    std::vector<char> buffer(4096);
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

// A run begins: the first one notes the directory and the fault handler it finds, then enters
// the executable's folder and installs the runtime's handler. Every run learns the directory the
// process was started in.
void begin_process_changes(ProcessInfo& process) {
    ProcessChanges& changes = process_changes();
    std::lock_guard<std::mutex> guard(changes.lock);
    if (changes.runs++ == 0) {
        std::vector<char> buffer(4096);
        changes.start_directory =
            getcwd(buffer.data(), buffer.size()) != nullptr ? buffer.data() : "";
        enter_executable_folder();
        struct sigaction action {};
        action.sa_handler = &on_arithmetic_fault;
        sigemptyset(&action.sa_mask);
        sigaction(SIGFPE, &action, &changes.previous_fault_action);
    }
    process.start_directory = changes.start_directory;
}

// A hosted run was joined: the last one puts back what the first one changed. The host goes on
// in the folder it was started in: relative paths it was given (a picture to write) must keep
// their meaning.
void end_process_changes() {
    ProcessChanges& changes = process_changes();
    std::lock_guard<std::mutex> guard(changes.lock);
    if (--changes.runs > 0) return;
    sigaction(SIGFPE, &changes.previous_fault_action, nullptr);
    const std::string& start = changes.start_directory;
    if (!start.empty() && chdir(start.c_str()) != 0) errno = 0;
}

// The start-up up to the threads, on the calling (window) thread.
void prepare_runtime(Runtime& rt, int argc, char** argv, KeyboardSource& keyboard) {
    set_floating_point_mode();
    // The font metrics, fonts and palettes are constant tables; low_memory is zeroed.
    begin_process_changes(rt.process);
    for (int i = 0; i < argc; ++i) rt.process.args.emplace_back(argv[i] ? argv[i] : "");
    for (int i = 1; i < argc; ++i) {
        if (i > 1) rt.process.command_tail += ' ';
        rt.process.command_tail += argv[i] ? argv[i] : "";
    }
    establish_time_base(rt);
    init_keyboard_state(rt, keyboard);
    create_text_mode_page(rt);
}

void program_thread_main(Runtime* rt, ProgramBody body) {
    run_runtime_thread(*rt, kProgramQuiet, [rt, body] {
        set_floating_point_mode();
        program_thread_runtime = rt;
        body(*rt);
        // A body that runs off its end has ended like one that calls end_program.
        end_program(*rt);
    });
}

void event_timer_thread_main(Runtime* rt) {
    run_runtime_thread(*rt, kEventTimerQuiet, [rt] { event_timer_thread(*rt); });
}

void frame_thread_top(Runtime* rt) {
    run_runtime_thread(*rt, kFrameQuiet, [rt] { frame_thread_main(*rt); });
}

}  // namespace

int start_runtime(int argc, char** argv, ProgramBody body, WindowLoop window) {
    // First of all, before anything opens a file or a connection: a descriptor the caller left
    // closed would otherwise be handed to the next open, and a library's message for standard
    // error could then land in the X connection.
    open_closed_standard_descriptors();
    // The desktop program's one Runtime, never destroyed (see runtime/lifecycle.h).
    Runtime* created = nullptr;
    try {
        created = new Runtime();
        prepare_runtime(*created, argc, argv, no_keyboard());
    } catch (const std::bad_alloc&) {
        // Nothing runs yet that could show a box.
        report_start_failure(argc > 0 ? argv[0] : nullptr, "out of memory");
        return 1;
    }
    Runtime& rt = *created;
    // The runtime threads. None is ever joined: the process ends through shutdown or a critical
    // error. frame_thread counts as started before the program thread runs, so that the program's
    // first mode switch already waits for page_lock instead of racing the first build.
    frame_thread_starting(rt.present);
    rt.life.threads_started.store(true, std::memory_order_release);
    struct Start {
        void (*top)(Runtime*, ProgramBody);
        std::uint32_t quiet_bit;
    };
    const Start starts[] = {
        {&program_thread_main, kProgramQuiet},
        {[](Runtime* r, ProgramBody) { event_timer_thread_main(r); }, kEventTimerQuiet},
        {[](Runtime* r, ProgramBody) { frame_thread_top(r); }, kFrameQuiet},
    };
    for (std::size_t i = 0; i < std::size(starts); ++i) {
        try {
            std::thread(starts[i].top, &rt, body).detach();
        } catch (const std::system_error& e) {
            // Too many processes for the user, or no memory for a stack. The threads that did
            // start are stopped; those that did not count as quiet already.
            for (std::size_t j = i; j < std::size(starts); ++j) {
                rt.life.quiet_threads.fetch_or(starts[j].quiet_bit, std::memory_order_acq_rel);
            }
            quiet_runtime_threads(rt);
            report_start_failure(argc > 0 ? argv[0] : nullptr,
                                 std::string("cannot start a thread: ") + e.what());
            return 1;
        }
    }
    const int code = window(rt, argc, argv);
    // The window could not start, and the program already runs: its threads must stop before
    // main returns and the process's static objects are destroyed under them.
    quiet_runtime_threads(rt);
    return code;
}

HostedThreads start_hosted_runtime(Runtime& rt, int argc, char** argv, ProgramBody body,
                                   KeyboardSource& keyboard, PromptWatcher* watcher) {
    rt.life.hosted = true;
    rt.life.exit_handler = &hosted_exit;
    prepare_runtime(rt, argc, argv, keyboard);
    rt.prompts.watcher.store(watcher, std::memory_order_release);
    HostedThreads threads;
    frame_thread_starting(rt.present);
    try {
        threads.program = std::thread(program_thread_main, &rt, body);
        threads.event_timer = std::thread(event_timer_thread_main, &rt);
        threads.frame = std::thread(frame_thread_top, &rt);
    } catch (const std::system_error&) {
        // Too many threads for the user, or no memory for a stack. The threads that did start
        // leave at their next check (a parked hosted program thread ends), they are joined, and
        // the run is undone before the caller hears of it.
        ask_runtime_threads_to_leave(rt.life, true);
        for (std::thread* t : {&threads.program, &threads.event_timer, &threads.frame}) {
            if (t->joinable()) t->join();
        }
        end_process_changes();
        throw;
    }
    return threads;
}

void join_hosted_runtime(Runtime& /*rt*/, HostedThreads& threads) {
    bool joined = false;
    for (std::thread* t : {&threads.program, &threads.event_timer, &threads.frame}) {
        if (t->joinable()) {
            t->join();
            joined = true;
        }
    }
    if (joined) end_process_changes();
}

void statement_hook(Runtime& rt, std::uint32_t line) {
    Lifecycle& life = rt.life;
    life.pending_event.store(0, std::memory_order_release);
    for (;;) {
        if (life.stop_program.load(std::memory_order_acquire)) park_program_thread(rt);
        if ((life.suspended.load(std::memory_order_acquire) & 1) == 0) break;
        sleep_ms(10);
    }
    if (rt.errors.pending_error.load(std::memory_order_relaxed) != 0) {
        rt.errors.error_line = line;
        show_error_dialog(rt);
    }
    // No trapped keys or timed events exist, so the event dispatcher has nothing to serve.
}

void park_program_thread(Runtime& rt) {
    Lifecycle& life = rt.life;
    life.stopped_threads.fetch_or(kProgramParked, std::memory_order_acq_rel);
    // From here on the thread only reads the lifecycle flags, which live as long as the process.
    mark_quiet(rt);
    // stop_program is already set unless the program parks itself (end_program, the error
    // dialog's No); shutdown then sets it within one pass of frame_thread.
    while (!life.stop_program.load(std::memory_order_acquire)) {
        if (life.process_exiting.load(std::memory_order_acquire)) leave_runtime_thread(rt);
        sleep_ms(16);
    }
    leave_runtime_thread(rt);
}

void end_program(Runtime& rt) {
    PageStore& pages = rt.pages;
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
            print_text(rt, RtString(), true);
            print_text(rt, "Press any key to continue", false);
        }
    }
    // Keys typed before the message do not count.
    while (!read_key(rt).empty()) std::this_thread::yield();
    build_frames_continuously(rt.present);
    Lifecycle& life = rt.life;
    for (;;) {
        sleep_ms(100);
        if (life.stop_program.load(std::memory_order_acquire)) park_program_thread(rt);
        if (!read_key(rt).empty()) break;
    }
    life.exit_requested.store(1, std::memory_order_release);
    park_program_thread(rt);
}

void shutdown(Runtime& rt) {
    Lifecycle& life = rt.life;
    life.stop_program.store(1, std::memory_order_release);
    life.pending_event.store(1, std::memory_order_release);
    while (life.stopped_threads.load(std::memory_order_acquire) !=
           (kProgramParked | kEventTimerDone)) {
        // Another thread is already ending the process (a critical error).
        if (life.process_exiting.load(std::memory_order_acquire)) leave_runtime_thread(rt);
        sleep_ms(16);
    }
    exit_process(rt, 0);
}

void event_timer_thread(Runtime& rt) {
    Lifecycle& life = rt.life;
    // With timed events this loop would check due times every millisecond. The clock defines
    // none, so the thread only has to answer the shutdown, which itself polls every 16 ms:
    // waking a thousand times a second for that was most of the idle process's CPU time.
    constexpr int kIdleStepMs = 10;
    for (;;) {
        sleep_ms(kIdleStepMs);
        if (life.stop_program.load(std::memory_order_acquire)) {
            life.stopped_threads.fetch_or(kEventTimerDone, std::memory_order_acq_rel);
            return;
        }
        if (life.process_exiting.load(std::memory_order_acquire)) return;
        // No timed events are ever defined, so there are no due times to check.
    }
}

void quiet_runtime_threads(Runtime& rt) {
    Lifecycle& life = rt.life;
    if (!life.threads_started.load(std::memory_order_acquire)) return;
    ask_runtime_threads_to_leave(life, this_runtime_thread != kProgramQuiet);
    // A thread held up in a message box is not waited for longer than this.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while ((life.quiet_threads.load(std::memory_order_acquire) | this_runtime_thread) !=
               kAllQuiet &&
           std::chrono::steady_clock::now() < deadline) {
        sleep_ms(1);
    }
}

void on_window_close(Runtime& rt) {
    rt.life.close_requested.fetch_or(1, std::memory_order_acq_rel);
}

void on_arithmetic_fault(int signal_number) {
    // Integer division by zero on a program thread; floating-point faults stay masked.
    if (Runtime* rt = program_thread_runtime) raise_error(*rt, kDivisionByZero);
    // Not a program thread: the default action once the faulting instruction runs again.
    std::signal(signal_number, SIG_DFL);
}

}  // namespace ulm
