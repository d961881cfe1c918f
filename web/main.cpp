// The clock in the browser: the clock program on the page's window layer.
#include "clock/clock.h"
#include "runtime/runtime.h"
#include "web/web_page.h"

int main() {
    // Never destroyed: the page's callbacks and the workers use it for as long as the page lives.
    ulm::Runtime& rt = *new ulm::Runtime();
    return ulm::run_web_page(rt, &ulm::run_clock);
}
