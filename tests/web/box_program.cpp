// A program for the browser's message boxes (tests/web/web_test.mjs, case "boxes"), on the same
// page and window layer as the clock: an ordinary error, whose box asks whether to continue, and
// then, continued, an allocation larger than the page's memory can grow to, which ends the run
// through the runtime's critical out-of-memory box.
#include <cstddef>
#include <new>

#include "runtime/runtime.h"
#include "web/web_page.h"

namespace {

void box_program(ulm::Runtime& rt) {
    ulm::raise_error(rt, ulm::kIllegalFunctionCall);
    ulm::end_of_statement(rt, 10);
    // 3 GiB: more than the 2 GiB a wasm32 page may grow to.
    char* volatile huge = new char[std::size_t{3} << 30];
    huge[0] = 1;
    delete[] huge;
}

}  // namespace

int main() {
    ulm::Runtime& rt = *new ulm::Runtime();
    return ulm::run_web_page(rt, &box_program);
}
