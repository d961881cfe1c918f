// The floating-point set-up every runtime thread relies on.
#include <cfenv>

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

#include "runtime/runtime.h"

namespace ulm {

void set_floating_point_mode() {
    // Flags first: an exception flag left raised would fault the moment it is unmasked.
    std::feclearexcept(FE_ALL_EXCEPT);
    // A division by zero or an invalid operation gives an infinity or not-a-number instead of a
    // signal, and conversions round half to even (x87 and SSE alike).
#if !defined(__EMSCRIPTEN__)
    fedisableexcept(FE_ALL_EXCEPT);  // WebAssembly's floating point never traps: nothing to mask
#endif
    std::fesetround(FE_TONEAREST);
#if defined(__i386__) || defined(__x86_64__)
    // long double is the x87 80-bit format; make sure its precision control gives the full
    // 64-bit mantissa (the Linux default, but a library could have narrowed it).
    fpu_control_t control;
    _FPU_GETCW(control);
    control = static_cast<fpu_control_t>((control & ~_FPU_EXTENDED) | _FPU_EXTENDED);
    _FPU_SETCW(control);
#endif
}

}  // namespace ulm
