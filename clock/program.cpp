// The clock program: the introduction, the epoch dialog and the main cycle of epoch entry,
// confirmation, picture and choice. Runs on the program thread from its first statement to its
// end; every statement is followed by end_of_statement (the runtime's look-in).
#include <cmath>
#include <span>

#include "clock/clock.h"
#include "clock/statements.h"
#include "runtime/lifecycle.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm {

namespace {

// The introduction, one screen line per entry; run_clock prints an empty entry as a blank line and
// every other entry at the dialog text column.
const RtString kIntroduction[] = {
    "",
    "Ce programme est une simulation de l'horloge astronomique située"_cp437,
    "sur la fassade de la mairie d'Ulm(DE)."_cp437,
    "Les bases sont tirées du document suivant:"_cp437,
    "Web: astrouhr.telebus.de/geschichte/geschichte.html"_cp437,
    "",
    "Par contre dans ce programme l'aiguille lunaire marche par jour "_cp437,
    "360º/29.5305891 jours = 12.19075º (Mois SYNODIQUE) plus lentement"_cp437,
    "que l'aiguille solaire (360º/jour)"_cp437,
    "",
    "Les orbites de la terre et de la lune sont circulaires: Le programme"_cp437,
    "montre trop ou pas assez d'éclipses. Précision +/-1 jour."_cp437,
    "",
    "Les données de départ standard () sont confirmées avec *ENTER*."_cp437,
    "L'époque d'observation est la date actuelle à 13h GMT"_cp437,
    "D'autres époques peuvent être choisies comme heure GMT mais pas"_cp437,
    "comme heure locale.(GMT = heure EU centrale d'hiver - 1h"_cp437,
    "ou heure EU centrale d'été - 2h)"_cp437,
    "",
    "L'horloge possède les aiguilles suivantes:"_cp437,
    "- L'aiguille solaire blanche"_cp437,
    "- L'aiguille lunaire jaune"_cp437,
    "- L'aiguille draconique verte avec en traits tillés la zone des "_cp437,
    "éclipses totales quand les aiguilles solaire et lunaire s'y trouvent"_cp437,
    "L'éclipse a alors lieu quelque part sur terre."_cp437,
    "",
    "Avec la fonction *animation* on peut trouver rapidement les éclipses "_cp437,
    "du passé ou à venir. Amusez vous bien!"_cp437,
    "",
};

}  // namespace

// The span views the static array, so it stays valid for the whole run and holds every line, blank
// ones included.
std::span<const RtString> introduction_lines() {
    return kIntroduction;
}

// Asks year, month, day and GMT time in that order, each defaulting to today's value from
// date_text, and stores the result with set_epoch. It only fills the epoch fields of state; the
// day count is made by the caller.
void enter_epoch(Runtime& rt, ClockState& state) {
    clear_screen(rt, 0, 0, 0);
    end_of_statement(rt, __LINE__);

    // The defaults come from today's date, 'MM-DD-YYYY'.
    state.year = static_cast<float>(text_to_number(rt, str_right(rt, date_text(rt), 4)));
    end_of_statement(rt, __LINE__);
    print_line(rt);
    end_of_statement(rt, __LINE__);
    float typed_year = 0;
    prompt(rt, typed_year, Tab{kDialogTextColumn}, "Année AAAA (- pour avant JC) ("_cp437,
           state.year, "); ");
    end_of_statement(rt, __LINE__);
    // 0, typed or from an empty answer, keeps the default: there is no year 0 to enter.
    if (typed_year != 0) state.year = typed_year;
    end_of_statement(rt, __LINE__);

    // The leap-year message is information only; the day count takes the year as it stands.
    const float leap_year = state.year < 0 ? state.year + 1 : state.year;
    // A quotient is whole when it equals its own floor, e.g. 2000 / 400 = 5 is whole, 1900 / 400 =
    // 4.75 is not.
    auto whole = [](float quotient) { return quotient == std::floor(quotient); };
    bool is_leap;
    // Gregorian rule on the shifted year: 1900 divides by 4 and by 100 but not by 400, so it is
    // not leap; 2000 is. The year -1 becomes 0, which divides by 400 and counts as leap.
    if (whole(leap_year / 4.0f)) {
        is_leap = whole(leap_year / 100.0f) ? whole(leap_year / 400.0f) : true;
    } else {
        is_leap = false;
    }
    if (is_leap) {
        print_line(rt, Tab{kDialogTextColumn}, "C'est une année bisextile"_cp437);
    } else {
        print_line(rt, Tab{kDialogTextColumn}, "Ce n'est pas une année bisextile"_cp437);
    }
    end_of_statement(rt, __LINE__);

    // The month is asked again, from today's month, while it is above 12.
    do {
        // The default is taken from today's date again on every pass, so typing 13 brings the same
        // question back with today's month offered.
        state.month = static_cast<float>(text_to_number(rt, str_left(rt, date_text(rt), 2)));
        end_of_statement(rt, __LINE__);
        print_line(rt);
        end_of_statement(rt, __LINE__);
        float typed_month = 0;
        prompt(rt, typed_month, Tab{kDialogTextColumn}, "Mois MM (", state.month, ")");
        end_of_statement(rt, __LINE__);
        if (typed_month != 0) state.month = typed_month;
        end_of_statement(rt, __LINE__);
    } while (state.month > 12);

    // Characters 4 and 5 of 'MM-DD-YYYY' are the day. Unlike the month, a typed day above 31 is
    // not asked again: it is ignored and the default stays.
    state.day = static_cast<float>(text_to_number(rt, str_mid(rt, date_text(rt), 4, 2, true)));
    end_of_statement(rt, __LINE__);
    print_line(rt);
    end_of_statement(rt, __LINE__);
    float typed_day = 0;
    prompt(rt, typed_day, Tab{kDialogTextColumn}, "Jour JJ (", state.day, ")");
    end_of_statement(rt, __LINE__);
    if (typed_day != 0 && typed_day <= 31) state.day = typed_day;
    end_of_statement(rt, __LINE__);

    // The time, 'HH:MM' or 'H:MM'; asked again until it is usable.
    double hour;
    for (;;) {
        // Reset on every pass so the printed default is always 13, even after a refused answer.
        hour = 13;
        print_line(rt);
        end_of_statement(rt, __LINE__);
        print_items(rt, Tab{kDialogTextColumn}, "Heure GMT HH:MM (");
        end_of_statement(rt, __LINE__);
        print_formatted(rt, "##", hour, false);
        end_of_statement(rt, __LINE__);
        RtString typed_time;
        prompt(rt, typed_time, ":00)");
        end_of_statement(rt, __LINE__);

        // Empty and Accepted leave the loop; Empty keeps the hour at 13. BadFormat warns and asks
        // again, while OutOfRange asks again without a message.
        const TimeAnswer read = read_time_answer(rt, typed_time, hour);
        end_of_statement(rt, __LINE__);
        if (read == TimeAnswer::BadFormat) {
            print_line(rt);
            end_of_statement(rt, __LINE__);
            print_line(rt, Tab{kDialogTextColumn}, "attention au format!");
            end_of_statement(rt, __LINE__);
            continue;
        }
        if (read != TimeAnswer::OutOfRange) break;
    }
    set_epoch(state, state.year, state.month, state.day, hour);
    end_of_statement(rt, __LINE__);
}

// Sets hour to 13 first, so every early return leaves the default. Fewer than four characters, or
// four with ':' third (e.g. '12:5'), is a bad format. With four characters the hour is one digit:
// '9:30' gives 9 + 30/60 = 9.5. Otherwise the first two characters are the hour, e.g. '09:30'. The
// minutes are always the last two. The limit is inclusive: 24 is accepted, 24.5 is not.
TimeAnswer read_time_answer(Runtime& rt, const RtString& typed, double& hour) {
    hour = 13;
    const std::int32_t length = str_length(rt, typed);
    if (length == 0) return TimeAnswer::Empty;
    if (length <= 3 || (length == 4 && str_mid(rt, typed, 3, 1, true) == ":")) {
        return TimeAnswer::BadFormat;
    }
    const RtString hours_text = str_left(rt, typed, length == 4 ? 1 : 2);
    const RtString minutes_text = str_right(rt, typed, 2);
    // Extended precision, stored double.
    hour =
        static_cast<double>(text_to_number(rt, hours_text) + text_to_number(rt, minutes_text) / 60);
    if (hour > 24 || hour < 0) return TimeAnswer::OutOfRange;
    return TimeAnswer::Accepted;
}

void set_epoch(ClockState& state, float year, float month, float day, double hour) {
    state.year = year;
    state.month = month;
    state.day = day;
    // The hour becomes a fraction of the day: 13 h gives 13 / 24 ≈ 0.5417.
    state.day_fraction = hour / 24;
}

// Never returns: the only way out is end_program after an S at the confirmation prompt.
[[noreturn]] void run_clock(Runtime& rt) {
    ClockState state;

    screen_mode(rt, 12, 0, 0, 0, 0, kScreenModeMode);
    end_of_statement(rt, __LINE__);
    clear_screen(rt, 0, 0, 0);
    end_of_statement(rt, __LINE__);
    set_color(rt, 15, 0, 0, kColorForeground);
    end_of_statement(rt, __LINE__);

    for (const RtString& line : introduction_lines()) {
        if (line.empty()) {
            print_line(rt);
        } else {
            print_line(rt, Tab{kDialogTextColumn}, line);
        }
        end_of_statement(rt, __LINE__);
    }

    float start_answer = 0;  // whatever is typed is ignored; Enter alone is enough
    prompt(rt, start_answer, Tab{kDialogTextColumn}, "Tiper la touche *Enter* pour démarrer"_cp437);
    end_of_statement(rt, __LINE__);

    // Each pass asks for a new epoch and runs these steps in this order on the same state. The day
    // count is made before the confirmation prompt, and the hands and displayed date are worked
    // out only after it.
    for (;;) {
        enter_epoch(rt, state);
        end_of_statement(rt, __LINE__);
        day_count_from_epoch(state);
        end_of_statement(rt, __LINE__);

        locate_at(rt, 29, 2);
        end_of_statement(rt, __LINE__);
        RtString confirm;
        prompt(rt, confirm, "S = STOP, ENTER = continuer");
        end_of_statement(rt, __LINE__);
        // S, checked after upper-casing, ends the program before the screen is cleared.
        if (answer_is(rt, confirm, "S")) end_program(rt);
        end_of_statement(rt, __LINE__);

        clear_screen(rt, 0, 0, 0);
        end_of_statement(rt, __LINE__);
        compute_hands(state);
        end_of_statement(rt, __LINE__);
        date_from_day_count(state, DayNumberWidth::Single);
        end_of_statement(rt, __LINE__);
        draw_clock(rt, state);
        end_of_statement(rt, __LINE__);
        // The eclipse report starts printing from row 6, column 2.
        locate_at(rt, 6, 2);
        end_of_statement(rt, __LINE__);
        report_eclipses(rt, state);
        end_of_statement(rt, __LINE__);

        locate_at(rt, 29, 2);
        end_of_statement(rt, __LINE__);
        RtString choice;
        prompt(rt, choice, "N = nouvel entrée, A = animation vers prochaine éclipse"_cp437);
        end_of_statement(rt, __LINE__);
        // Any answer but N, Enter alone included, runs the animation from the shown state. N goes
        // straight back to the epoch dialog.
        if (!answer_is(rt, choice, "N")) run_animation(rt, state);
        end_of_statement(rt, __LINE__);
    }
}

}  // namespace ulm
