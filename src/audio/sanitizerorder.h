// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hand-overs between threads that pass through libraries built without the
// thread sanitizer (PulseAudio's event loop, Qt's event queue) are invisible to
// it. In a thread-sanitizer build these calls tell it what orders them: what
// one thread did before release(token) happens before what another does after
// acquire(token). Elsewhere they are empty.

// GCC says so by a macro, clang by a feature (Qt defines __has_feature as 0
// for other compilers, so that one is asked of clang alone).
#if defined(__SANITIZE_THREAD__)
#define SONOLUME_THREAD_SANITIZER 1
#elif defined(__clang__) && defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SONOLUME_THREAD_SANITIZER 1
#endif
#endif

#if defined(SONOLUME_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#endif

namespace sanitizer_order {

inline void release([[maybe_unused]] const void *token)
{
#if defined(SONOLUME_THREAD_SANITIZER)
    __tsan_release(const_cast<void *>(token));
#endif
}

inline void acquire([[maybe_unused]] const void *token)
{
#if defined(SONOLUME_THREAD_SANITIZER)
    __tsan_acquire(const_cast<void *>(token));
#endif
}

} // namespace sanitizer_order
