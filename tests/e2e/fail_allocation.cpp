// Part of ulm_e2e_program: with ULM_E2E_FAIL_ALLOCATIONS_FROM=BYTES in the environment, every
// allocation of at least BYTES through operator new on the main (window) thread fails with
// std::bad_alloc, as it would with the address space exhausted. The frames are built on
// frame_thread and the GL driver allocates with malloc, so with a threshold just below the
// padded page texture only the window's own copies fail.
#include <cstdlib>
#include <new>
#include <thread>

namespace {

const std::thread::id main_thread = std::this_thread::get_id();
const std::size_t fail_from = [] {
    const char* value = std::getenv("ULM_E2E_FAIL_ALLOCATIONS_FROM");
    return value ? static_cast<std::size_t>(std::strtoull(value, nullptr, 10)) : std::size_t{0};
}();

}  // namespace

void* operator new(std::size_t size) {
    if (fail_from != 0 && size >= fail_from && std::this_thread::get_id() == main_thread) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

// The other forms go through the two above, so that every allocation is paired with its release
// however a sanitizer runtime would otherwise pair them.
void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}

void operator delete[](void* p) noexcept {
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}
