// Atomic access to one byte of the emulated memory (the key buffer's indices, the keyboard flags,
// the tick count), which other threads read while one thread writes it.
//
// std::atomic_ref where the standard library has it. The browser build's library has not: there
// the same loads and stores go through the compiler's atomic built-ins, which std::atomic_ref
// itself is made of.
#pragma once

#include <atomic>
#include <cstdint>

namespace ulm {

#if defined(__cpp_lib_atomic_ref)
using AtomicByteRef = std::atomic_ref<std::uint8_t>;
#else
class AtomicByteRef {
  public:
    explicit AtomicByteRef(std::uint8_t& byte) : byte_(&byte) {}
    std::uint8_t load(std::memory_order order) const {
        return __atomic_load_n(byte_, built_in(order));
    }
    void store(std::uint8_t value, std::memory_order order) const {
        __atomic_store_n(byte_, value, built_in(order));
    }

  private:
    static int built_in(std::memory_order order) {
        switch (order) {
            case std::memory_order_relaxed:
                return __ATOMIC_RELAXED;
            case std::memory_order_consume:
                return __ATOMIC_CONSUME;
            case std::memory_order_acquire:
                return __ATOMIC_ACQUIRE;
            case std::memory_order_release:
                return __ATOMIC_RELEASE;
            case std::memory_order_acq_rel:
                return __ATOMIC_ACQ_REL;
            default:
                return __ATOMIC_SEQ_CST;
        }
    }
    std::uint8_t* byte_;
};
#endif

}  // namespace ulm
