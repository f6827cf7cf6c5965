#pragma once
// Counts every allocation a program makes, through replacements of the global operator new and
// delete (malloc-backed on both sides). Include it in exactly one source file of a program: the
// replacements are definitions. Read g_allocations around the code that must not allocate, and
// g_allocatedBytes around code whose memory must stay bounded.
//
// Every form is replaced, the array, nothrow and aligned ones too: a form left out keeps the
// library's own, and memory the library's new hands out would then reach our free() (or ours
// reach its delete). Libraries linked into the test (the GL driver's LLVM among them) use the
// nothrow forms.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::atomic<uint64_t> g_allocations{0};
inline std::atomic<uint64_t> g_allocatedBytes{0};  // the sizes asked for, summed

namespace counting_new {
inline void* Allocate(std::size_t size) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
// Over-aligned blocks come from malloc too, with the block's own address stored just below the
// aligned pointer (aligned_alloc is missing from the Windows runtime).
inline void* AllocateAligned(std::size_t size, std::align_val_t align) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_allocatedBytes.fetch_add(size, std::memory_order_relaxed);
    const std::uintptr_t a = static_cast<std::uintptr_t>(align);
    void* raw = std::malloc(size + a + sizeof(void*));
    if (!raw) return nullptr;
    const std::uintptr_t aligned = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + a - 1) & ~(a - 1);
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return reinterpret_cast<void*>(aligned);
}
inline void FreeAligned(void* p) noexcept {
    if (p) std::free(static_cast<void**>(p)[-1]);
}
inline void* OrThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace counting_new

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return counting_new::OrThrow(counting_new::Allocate(size)); }
void* operator new[](std::size_t size) { return counting_new::OrThrow(counting_new::Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counting_new::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counting_new::Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) {
    return counting_new::OrThrow(counting_new::AllocateAligned(size, a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return counting_new::OrThrow(counting_new::AllocateAligned(size, a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counting_new::AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counting_new::AllocateAligned(size, a);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { counting_new::FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counting_new::FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { counting_new::FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { counting_new::FreeAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { counting_new::FreeAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { counting_new::FreeAligned(p); }
#pragma GCC diagnostic pop
