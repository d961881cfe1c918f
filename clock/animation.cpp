// The animation: half-hour steps forwards or backwards, redrawing the whole picture each time,
// stopping at every eclipse. It never returns; every way out ends the program.
#include "clock/clock.h"
#include "clock/statements.h"
#include "runtime/keyboard.h"
#include "runtime/lifecycle.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm {

void step_clock(ClockState& state) {
    // The step quotient is formed in single: 0.5 / 24 is 0.020833334, widened to double.
    state.day_count = state.day_count + static_cast<double>(state.step_hours / 24.0f);
    compute_hands(state);
}

void dial_date_and_time(ClockState& state) {
    date_from_day_count(state, DayNumberWidth::Double);
    time_from_day_count(state);
}

[[noreturn]] void run_animation(Runtime& rt, ClockState& state) {
    // The direction; an empty answer asks again, anything but '+' or '-' keeps the clock still.
    for (;;) {
        clear_screen(rt, 0, 0, 0);
        end_of_statement(rt, __LINE__);
        print_line(rt);
        end_of_statement(rt, __LINE__);
        print_line(rt, " + = avenir, - = passé"_cp437);
        end_of_statement(rt, __LINE__);
        RtString direction;
        prompt(rt, direction);
        end_of_statement(rt, __LINE__);
        const RtString upper = str_upper(rt, direction);
        if (str_length(rt, upper) == 0) continue;
        if (str_compare(rt, upper, "+")) state.step_hours = 0.5f;
        if (str_compare(rt, upper, "-")) state.step_hours = -0.5f;
        end_of_statement(rt, __LINE__);
        break;
    }

    // Unwatched, a step's picture counts only at a stop, where the prompt shows it. The steps in
    // between are taken without their picture (and without the date and time only the picture
    // shows), all but the one before each stop: every stop is then drawn over its
    // predecessor's picture, as when every step is drawn. `ahead` is the next step taken in
    // advance, to see whether it or the one after it stops.
    const bool unwatched = rt.prompts.only_prompts_seen;
    ClockState ahead = state;
    if (unwatched) step_clock(ahead);
    for (;;) {
        bool drawn = true;
        if (unwatched) {
            ClockState after = ahead;
            step_clock(after);
            drawn = classify_eclipse(ahead) != EclipseKind::NoEclipse ||
                    classify_eclipse(after) != EclipseKind::NoEclipse;
            if (!drawn) state = ahead;  // the step, as step_clock takes it
            ahead = after;
        }
        if (drawn) {
            clear_screen(rt, 0, 0, 0);
            end_of_statement(rt, __LINE__);
            step_clock(state);
            end_of_statement(rt, __LINE__);
            dial_date_and_time(state);
            end_of_statement(rt, __LINE__);
            draw_clock(rt, state);
            end_of_statement(rt, __LINE__);
            // The status lines follow the last hour label: row 5, column 1.
            if (report_eclipses(rt, state) != EclipseKind::NoEclipse) {
                end_of_statement(rt, __LINE__);
                locate_at(rt, 29, 2);
                end_of_statement(rt, __LINE__);
                RtString answer;
                prompt(rt, answer, "S = STOP, ENTER = weiter");
                end_of_statement(rt, __LINE__);
                if (str_length(rt, answer) != 0) end_program(rt);
                end_of_statement(rt, __LINE__);
                continue;
            }
        }
        end_of_statement(rt, __LINE__);

        // One look at the keyboard, without waiting: Enter pauses, other keys are dropped.
        if (read_key(rt) == str_char(rt, 13)) {
            end_of_statement(rt, __LINE__);
            if (!drawn) {
                // The pause shows the step it came at.
                clear_screen(rt, 0, 0, 0);
                dial_date_and_time(state);
                draw_clock(rt, state);
                report_eclipses(rt, state);
                end_of_statement(rt, __LINE__);
            }
            locate_at(rt, 29, 2);
            end_of_statement(rt, __LINE__);
            RtString answer;
            prompt(rt, answer, "A = animation, S = Stop          ");
            end_of_statement(rt, __LINE__);
            if (answer_is(rt, answer, "S")) end_program(rt);
        }
        end_of_statement(rt, __LINE__);
    }
}

}  // namespace ulm
