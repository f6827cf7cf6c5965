#pragma once
// Counts every allocation a program makes, through replacements of the global operator new and
// delete (malloc-backed on both sides). Include it in exactly one source file of a program: the
// replacements are definitions. Read g_allocations around the code that must not allocate, and
// g_allocatedBytes around code whose memory must stay bounded.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::atomic<uint64_t> g_allocations{0};
inline std::atomic<uint64_t> g_allocatedBytes{0};  // the sizes asked for, summed

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
