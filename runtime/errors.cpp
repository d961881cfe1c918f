/*
 * Turns error numbers into messages and boxes. raise_error either shows a critical box and ends
 * the process, or records the number as the pending error and flags a pending event.
 * show_error_dialog later reads that pending error and shows it with the line and the program
 * name; it then ends the process, stops the program, or clears the error so the program goes on.
 * report_unshown_box is the fallback line on standard error whenever a box reports Failed, and
 * fail_out_of_memory routes an allocation failure through the same path.
 */
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "runtime/lifecycle.h"
#include "runtime/runtime.h"

namespace ulm {

namespace {

// One row of the message table; numbers absent from it, such as 11 or 15, get error_message's
// fallback text.
struct MessageEntry {
    std::int32_t number;
    const char* text;
};

constexpr MessageEntry kMessages[] = {
    {0, "No error"},
    {1, "NEXT without FOR"},
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {8, "Label not defined"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {12, "Illegal in direct mode"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {17, "Cannot continue"},
    {18, "Function not defined"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {26, "FOR without NEXT"},
    {27, "Out of paper"},
    {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},
    {33, "Duplicate label"},
    {35, "Subprogram not defined"},
    {37, "Argument-count mismatch"},
    {38, "Array not defined"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {258, "Invalid handle"},
    {300, "Memory region out of range"},
    {301, "Invalid size"},
    {302, "Source memory region out of range"},
    {303, "Destination memory region out of range"},
    {304, "Source and destination memory regions out of range"},
    {305, "Source memory has been freed"},
    {306, "Destination memory has been freed"},
    {307, "Memory already freed"},
    {308, "Memory has been freed"},
    {309, "Memory not initialized"},
    {310, "Source memory not initialized"},
    {311, "Destination memory not initialized"},
    {312, "Source and destination memory not initialized"},
    {313, "Source and destination memory have been freed"},
    {314, "_ASSERT failed"},
    {315, "_ASSERT failed (check console for description)"},
};

// Critical errors end the process after their box; returns false for ordinary numbers.
bool critical_box(std::int32_t n, std::string& text, std::string& title) {
    // Only these numbers are critical here. The allocation-failure range puts n less 500 into the
    // title, while kOutOfMemory always shows #1.
    if (n == kDivisionByZero) {
        text = "Division by zero";
        title = "Critical Error";
    } else if (n == kOutOfStackSpace) {
        text = "Out of stack space";
        title = "Critical Error";
    } else if (n == kOutOfMemory) {
        text = "Out of memory";
        title = "Critical Error #1";
    } else if (n >= kFirstAllocationFailure && n <= kLastAllocationFailure) {
        text = "Out of memory";
        title = "Critical Error #" + std::to_string(n - 500);
    } else {
        return false;
    }
    return true;
}

// A critical error whose box could not be shown (no display connection, no memory left for
// one) still ends with one line on standard error. Nothing here allocates: the line must come
// out when the allocator has nothing left.
void report_unshown_box(const Runtime& rt, const char* title, const char* text) {
    const auto& args = rt.process.args;
    const char* path = args.empty() ? "" : args[0].c_str();
    const char* slash = std::strrchr(path, '/');
    // Cuts at the last '/' only; with no arguments, or an empty first one, the name falls back to
    // the fixed ulmclock.
    const char* name = slash ? slash + 1 : (*path ? path : "ulmclock");
    // With an empty title the separator is left out, so the line reads name: text.
    std::fprintf(stderr, "%s: %s%s%s\n", name, title, *title ? ": " : "", text);
}

// Unlike report_unshown_box, this cuts at either slash kind and allocates; with no arguments it
// returns an empty string, so the dialog title ends in a bare dash.
std::string program_name(const Runtime& rt) {
    const auto& args = rt.process.args;
    std::string path = args.empty() ? std::string() : args[0];
    std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

const char* error_message(std::int32_t n) {
    // Linear scan in which the first entry with the number wins.
    for (const MessageEntry& entry : kMessages) {
        if (entry.number == n) return entry.text;
    }
    return "Unprintable error";
}

void raise_error(Runtime& rt, std::int32_t n) {
    std::string text, title;
    if (critical_box(n, text, title)) {
        if (rt.boxes.load(std::memory_order_acquire)->show(title, text, BoxButtons::Ok, true) ==
            BoxAnswer::Failed) {
            report_unshown_box(rt, title.c_str(), text.c_str());
        }
        exit_process(rt, 0);
    }
    // Only the first error is kept: while one is pending, later ordinary numbers are dropped;
    // critical ones were already handled above.
    if (rt.errors.pending_error.load(std::memory_order_relaxed) != 0) return;
    // A zero or negative number would read as no error pending, so it becomes
    // kIllegalFunctionCall.
    if (n <= 0) n = kIllegalFunctionCall;
    rt.errors.pending_error.store(n, std::memory_order_relaxed);
    // The release store comes after the error is written, so a thread that sees pending_event with
    // an acquire load also sees the number.
    rt.life.pending_event.store(1, std::memory_order_release);
}

void fail_out_of_memory(Runtime& rt) {
    // The one out-of-memory number that names no allocation site of the clock's own.
    try {
        // raise_error builds std::string texts, which can throw std::bad_alloc when memory is
        // gone; the catch still gets one line out without allocating.
        raise_error(rt, kAllocationFailure);
    } catch (const std::bad_alloc&) {
        // Not even the box's texts could be made.
        report_unshown_box(rt, "", "Out of memory");
    }
    // Both the normal path and the caught one end the process here.
    exit_process(rt, 0);
}

void show_error_dialog(Runtime& rt) {
    const std::int32_t error = rt.errors.pending_error.load(std::memory_order_relaxed);
    // Only the memory-check range is critical in this dialog; raise_error's critical numbers are
    // division by zero, stack space and allocation failures.
    const bool critical = error >= kFirstMemoryCheckError && error <= kLastMemoryCheckError;

    char body[512];
    std::snprintf(body, sizeof body, "Line: %u (in %s)\n%s%s", rt.errors.error_line, "main module",
                  error_message(error), critical ? "" : "\nContinue?");
    std::string title = (critical ? "Critical Error #" : "Unhandled Error #") +
                        std::to_string(static_cast<std::uint32_t>(error)) + " - " +
                        program_name(rt);

    if (critical) {
        if (rt.boxes.load(std::memory_order_acquire)->show(title, body, BoxButtons::Ok, false) ==
            BoxAnswer::Failed) {
            report_unshown_box(rt, title.c_str(), error_message(error));
        }
        exit_process(rt, 0);
    }
    BoxAnswer answer =
        rt.boxes.load(std::memory_order_acquire)->show(title, body, BoxButtons::YesNo, true);
    // Only No ends the run: Yes and a Failed box both fall through and clear the pending error, so
    // the program goes on.
    if (answer == BoxAnswer::No) {
        // exit_requested is what frame_thread polls to start shutdown; the program thread parks
        // rather than running on.
        rt.life.exit_requested.store(1, std::memory_order_release);
        park_program_thread(rt);
    }
    rt.errors.pending_error.store(0, std::memory_order_relaxed);
}

}  // namespace ulm
