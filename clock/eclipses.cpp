// The eclipse test: which eclipse, if any, the three hands show.
#include "clock/clock.h"

namespace ulm {

namespace {

// The opposite end of a hand: one subtraction, no loop, so 180 gives 360 (not 0).
double opposite(double angle) {
    double a = angle + 180;
    if (a > 360) a = a - 360;
    return a;
}

}  // namespace

float angular_distance(float p, float q) {
    float s, t;
    if (p > q) {
        s = p - q;
        t = (q - p) + 360.0f;
    } else {
        s = (360.0f + p) - q;
        t = q - p;
    }
    return s < t ? s : t;
}

EclipseKind classify_eclipse(const ClockState& state) {
    const double node = state.draconic_angle;
    const double antinode = opposite(state.draconic_angle);
    const double antisun = opposite(state.sun_angle);
    const float moon = static_cast<float>(state.moon_angle);
    const float new_moon = angular_distance(static_cast<float>(state.sun_angle), moon);
    const float full_moon = angular_distance(static_cast<float>(antisun), moon);

    // Distances of the lunar hand from both ends of the draconic hand; a limit counts as met
    // when either end is within it.
    struct NodeDistances {
        float to_node, to_antinode;
        bool within(float limit) const { return to_node < limit || to_antinode < limit; }
    };
    auto node_distances = [&] {
        return NodeDistances{angular_distance(moon, static_cast<float>(node)),
                             angular_distance(moon, static_cast<float>(antinode))};
    };

    if (new_moon < kSyzygyLimitDegrees) {
        const NodeDistances d = node_distances();
        if (d.within(kSolarPartialLimitDegrees))
            return d.within(kSolarTotalLimitDegrees) ? EclipseKind::SolarTotal
                                                     : EclipseKind::SolarPartial;
        // A new moon cannot be a full one as well: the lunar test is not made.
        return EclipseKind::NoEclipse;
    }
    if (full_moon < kSyzygyLimitDegrees) {
        const NodeDistances d = node_distances();
        if (d.within(kLunarTotalLimitDegrees)) return EclipseKind::LunarTotal;
        if (d.within(kLunarPartialLimitDegrees)) return EclipseKind::LunarPartial;
        if (d.within(kLunarPenumbralLimitDegrees)) return EclipseKind::LunarPenumbral;
    }
    return EclipseKind::NoEclipse;
}

EclipseLines eclipse_lines(EclipseKind kind) {
    switch (kind) {
        case EclipseKind::SolarTotal:
            return {" éclipse solaire"_cp437, " totale"_cp437};
        case EclipseKind::SolarPartial:
            return {" éclipse solaire"_cp437, " partielle"_cp437};
        case EclipseKind::LunarTotal:
            return {" éclipse lunaire"_cp437, " totale"_cp437};
        case EclipseKind::LunarPartial:
            return {" éclipse lunaire"_cp437, " partielle"_cp437};
        case EclipseKind::LunarPenumbral:
            return {" lune dans la pénombre"_cp437, " de la terre"_cp437};
        case EclipseKind::NoEclipse:
            break;
    }
    return {};
}

const char* eclipse_kind_name(EclipseKind kind) {
    switch (kind) {
        case EclipseKind::SolarTotal:
            return "SolarTotal";
        case EclipseKind::SolarPartial:
            return "SolarPartial";
        case EclipseKind::LunarTotal:
            return "LunarTotal";
        case EclipseKind::LunarPartial:
            return "LunarPartial";
        case EclipseKind::LunarPenumbral:
            return "LunarPenumbral";
        case EclipseKind::NoEclipse:
            break;
    }
    return "NoEclipse";
}

}  // namespace ulm
