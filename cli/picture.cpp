// ulmclock-cli picture: the page the clock's window shows for an epoch, as a PNG.
//
// The page is not drawn here. The clock program itself runs on the runtime without a window;
// the command types at its prompts what a person would type (Enter at the introduction, the
// four answers of the epoch dialog, Enter at the confirmation; for an animation stop "A", the
// direction and Enter at every earlier stop) and copies the page when the program sits at the
// wanted prompt. So the picture and the window can never disagree.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/zone.h"
#include "clock/clock.h"
#include "runtime/host.h"
#include "runtime/keyboard.h"

namespace ulm::cli {

namespace {

// Every prompt comes within milliseconds, an animation stop within a second or so (a few
// thousand half-hour steps at most between two eclipses). A run that takes longer than this for
// one prompt will not get there: an epoch whose step no longer moves the clock runs forever.
constexpr std::chrono::seconds kPromptDeadline{60 * kBuildSlowdown};
// The shutdown takes a few polling periods of the runtime's threads; a sanitizer build on a
// loaded machine stretches them like the prompts.
constexpr std::chrono::seconds kStopDeadline{30 * kBuildSlowdown};
// Each stop is a prompt the command answers, about ten milliseconds apiece; a thousand stops
// are decades of eclipses.
constexpr int kMostStops = 1000;
// The text row of the choice and stop prompts, under the dial.
constexpr int kPromptRow = 29;
constexpr int kCellWidth = 8, kCellHeight = 16;
// How often the command looks whether the program has reached its next prompt: as a test host
// does for a run drawn step by step, and about as often as the program looks for keys when
// nobody watches.
constexpr std::chrono::microseconds kPersonPoll{2000};
constexpr std::chrono::microseconds kQuickPause{100};

struct PictureOptions {
    std::string at;
    std::string out;
    int stop = 0;  // 0: the dial after the dialog; N: the N-th stop of the animation
    bool backward = false;
    bool no_prompt = false;
    int scale = 1;
    std::string tz;
    bool tz_given = false;
};

// The program has no business showing a box on the way to a picture; one that appears (a
// runtime error) is answered No, which ends the run, and is reported.
class RecordingBoxes final : public MessageBoxes {
  public:
    BoxAnswer show(const std::string& title, const std::string& text, BoxButtons buttons,
                   bool) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (first_.empty()) first_ = title + ": " + text.substr(0, text.find('\n'));
        return buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
    }
    std::string first() {
        std::lock_guard<std::mutex> guard(lock_);
        return first_;
    }

  private:
    std::mutex lock_;
    std::string first_;
};

// Copies the page at the wanted prompt, on the program thread, before the input cursor is
// drawn. The host reads `page` only once prompts_begun() has reached `wanted` (release/acquire
// through the run's prompts.begun).
class PageCatcher final : public PromptWatcher {
  public:
    explicit PageCatcher(std::uint32_t wanted) : wanted_(wanted) {}
    void at_prompt(const ScreenImage& live, std::uint32_t number) override {
        if (number != wanted_) return;
        page = live.clone();
    }
    std::unique_ptr<ScreenImage> page;  // nullptr until the wanted prompt

  private:
    std::uint32_t wanted_;
};

struct Prompt {
    std::string answer;
    std::string name;  // for messages: "the year prompt"
};

// What to type at each prompt before the one to picture, in the order the program asks.
std::vector<Prompt> script_for(const EpochText& epoch, const PictureOptions& options) {
    std::vector<Prompt> script = {
        {"", "the introduction's prompt"}, {epoch.year, "the year prompt"},
        {epoch.month, "the month prompt"}, {epoch.day, "the day prompt"},
        {epoch.time, "the time prompt"},   {"", "the confirmation prompt"},
    };
    if (options.stop > 0) {
        script.push_back({"A", "the choice prompt"});
        script.push_back({options.backward ? "-" : "+", "the direction prompt"});
        for (int k = 1; k < options.stop; ++k) {
            script.push_back({"", "stop " + std::to_string(k) + " of the animation"});
        }
    }
    return script;
}

// Types the answers and waits at the prompt after them; an error message, or nothing when the
// program sits there and `catcher` holds its page.
std::optional<std::string> drive(HostedRun& run, RecordingBoxes& boxes,
                                 const std::vector<Prompt>& script, const std::string& target,
                                 std::chrono::microseconds poll) {
    const auto seconds = std::to_string(kPromptDeadline.count());
    for (std::uint32_t n = 1; n <= script.size() + 1; ++n) {
        const std::string& name = n <= script.size() ? script[n - 1].name : target;
        const bool reached = run.wait_until([&] { return run.prompts_begun() >= n || run.ended(); },
                                            kPromptDeadline, poll);
        if (run.prompts_begun() < n) {
            if (!reached) {
                return "the clock program did not reach " + name + " within " + seconds + " s";
            }
            const std::string box = boxes.first();
            return "the clock program ended before " + name + (box.empty() ? "" : " (" + box + ")");
        }
        if (n > script.size()) return std::nullopt;
        // The key buffer holds 15 keys: a long answer waits for room as a typist would.
        for (char c : script[n - 1].answer + '\r') {
            if (!run.wait_until([&] { return run.keys_waiting() < 15 || run.ended(); },
                                kPromptDeadline, poll) ||
                run.ended()) {
                return "the clock program did not take the answer at " + name;
            }
            run.press(static_cast<unsigned char>(c));
        }
    }
    return std::nullopt;
}

// The prompt's text taken off: row 29 from its left edge up to the input position as the
// background. The rest of the row stays, for the lowest pixels of the dial reach into it (the
// ring's bottom and the 12 o'clock spoke), and a short prompt leaves them standing.
void blank_prompt(ScreenImage& page) {
    const int text_width = std::clamp((page.cursor_col - 1) * kCellWidth, 0, int{page.width});
    for (int y = (kPromptRow - 1) * kCellHeight; y < kPromptRow * kCellHeight; ++y) {
        std::fill_n(page.pixels + static_cast<std::size_t>(y) * page.width, text_width,
                    static_cast<std::uint8_t>(page.bg_color));
    }
}

// The pauses of a run that nobody watches: the line input looks at the keyboard every 0.1 ms,
// where a person's typing is looked for every 10 ms. The command types its answers as soon as a
// prompt is there, so the short look costs little and a thousand stops do not add ten seconds.
class QuickSleeper final : public Sleeper {
  public:
    void sleep_ms(int) override { std::this_thread::sleep_for(kQuickPause); }
};

}  // namespace

std::unique_ptr<ScreenImage> picture_page(const EpochText& epoch, int stop, bool backward,
                                          bool every_step_drawn) {
    PictureOptions options;
    options.stop = stop;
    options.backward = backward;
    const std::vector<Prompt> script = script_for(epoch, options);
    const std::string target = options.stop > 0
                                   ? "stop " + std::to_string(options.stop) + " of the animation"
                                   : "the choice prompt under the dial";

    RecordingBoxes boxes;
    QuickSleeper quick;
    PageCatcher catcher(static_cast<std::uint32_t>(script.size() + 1));
    std::optional<std::string> error;
    {
        HostedRun run(&boxes, nullptr, no_keyboard(), every_step_drawn ? nullptr : &quick);
        // Nothing but the page at the last prompt is looked at.
        run.runtime().prompts.only_prompts_seen = !every_step_drawn;
        try {
            run.start(&run_clock, {"ulmclock"}, &catcher);
        } catch (const std::system_error& e) {
            throw Failure{std::string("cannot start a thread: ") + e.what()};
        }
        error = drive(run, boxes, script, target, every_step_drawn ? kPersonPoll : kQuickPause);
        if (!run.stop(kStopDeadline)) {
            // The program thread is stuck inside one statement and cannot be parked: ending the
            // process is the only way not to leave its threads running.
            std::cerr << "ulmclock-cli: " << (error ? *error : "the clock program did not stop")
                      << "\n";
            std::cerr.flush();
            std::_Exit(kExitFailure);
        }
    }
    if (error) throw Failure{*error};

    if (!catcher.page) {
        throw Failure{"the clock program was not at " + target + " when the picture was taken"};
    }
    if (catcher.page->cursor_row != kPromptRow || catcher.page->height < kPromptRow * kCellHeight) {
        throw Failure{"the clock program was not at " + target + " when the picture was taken"};
    }
    return std::move(catcher.page);
}

namespace {

void run_picture(const PictureOptions& options) {
    // Every year the dialog takes: the pictures of far epochs are the clock's own.
    const EpochText epoch =
        read_epoch(options.at, options.tz_given ? Zone::named(options.tz) : Zone{}, kDialogYears);
    if (epoch.year_value == 0) {
        // The dialog reads a typed 0 as "keep today's year": the window cannot show year 0.
        throw UsageError{"bad epoch " + quoted_text(options.at) +
                         ": year 0 cannot be entered at the clock's dialog (0 keeps today's "
                         "year); the clock shows years before and after it"};
    }
    // The target is checked before the clock runs: a path that cannot be written costs nothing.
    PictureTarget target_file(options.out);
    // The epoch as the dialog makes it, to tell at once what the run would meet there.
    ClockState state;
    state.day_count = epoch_day_count(epoch);
    if (options.stop > 0) {
        // Far enough out a half-hour step is lost in the day count's rounding: the animation
        // would step for ever without moving.
        const float step_hours = options.backward ? -0.5f : 0.5f;
        if (state.day_count + static_cast<double>(step_hours / 24.0f) == state.day_count) {
            throw Failure{"no animation step is possible at " + quoted_text(options.at) +
                          ": a half-hour step no longer changes the clock's day count there"};
        }
    }
    compute_hands(state);
    // The program draws such a dial all the same, without the hands it cannot place.
    const bool no_hands = std::isnan(state.sun_angle) || std::isnan(state.moon_angle) ||
                          std::isnan(state.draconic_angle);
    const std::unique_ptr<ScreenImage> page =
        picture_page(epoch, options.stop, options.backward, false);
    if (options.no_prompt) blank_prompt(*page);
    std::vector<std::uint8_t> bytes;
    std::string encode_error;
    if (!encode_page_png(*page, options.scale, bytes, encode_error)) throw Failure{encode_error};
    target_file.write(bytes);
    if (no_hands) {
        std::cerr << "ulmclock-cli: the clock cannot compute its hands at "
                  << quoted_text(options.at)
                  << "; the picture shows the dial as the program draws it, without them\n";
    }
}

}  // namespace

void register_picture(CLI::App& app) {
    auto options = std::make_shared<PictureOptions>();
    CLI::App* command = app.add_subcommand(
        "picture", "Write the clock's page for an epoch as a PNG picture (640 x 480, 16 colours)");
    CLI::Option* at =
        command
            ->add_option("--at", options->at,
                         "The epoch, 'Y-M-D HH:MM' in Greenwich time (or --tz); 'now', 'today' "
                         "(13:00); the year any whole number the clock's dialog takes (below "
                         "3.4e38 in size, not 0)")
            ->required();
    CLI::Option* tz = add_zone_option(*command, options->tz);
    command
        ->add_option("--out", options->out,
                     "The PNG file to write; - for standard output. A symbolic link is "
                     "followed, a device or FIFO written in place")
        ->required();
    CLI::Option* stop =
        command
            ->add_option("--stop", options->stop,
                         "The page at the N-th stop of the animation from the epoch")
            ->check(CLI::Range(1, kMostStops));
    command->add_flag("--backward", options->backward, "Animate backwards in time")->needs(stop);
    command->add_flag("--no-prompt", options->no_prompt,
                      "Leave the prompt off: row 29 blank where its text stood");
    command->add_option("--scale", options->scale, "Each pixel as a K x K block (1 to 16)")
        ->check(CLI::Range(1, 16));
    command->callback([options, at, tz] {
        refuse_empty(at, options->at);
        refuse_empty(tz, options->tz);
        options->tz_given = tz->count() > 0;
        run_picture(*options);
    });
}

}  // namespace ulm::cli
