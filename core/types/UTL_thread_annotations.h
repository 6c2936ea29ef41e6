#pragma once

// Clang's thread-safety attributes under short names. With clang and -Wthread-safety the compiler checks
// that every field marked NIM_GUARDED_BY is touched only while its lock is held, that a function marked
// NIM_REQUIRES is called only with its lock held, and that every lock taken is let go. Other compilers
// see nothing.
//
// A lock type is marked NIM_CAPABILITY and its lock and unlock members NIM_ACQUIRE and NIM_RELEASE (the
// _SHARED forms for the reading side of a reader-writer lock); a scope guard is marked
// NIM_SCOPED_CAPABILITY, its constructor NIM_ACQUIRE(lock) and its destructor NIM_RELEASE().

#if defined(__clang__)
#define NIM_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define NIM_THREAD_ANNOTATION(x)
#endif

// On a class: objects of the class are locks. `x` names the kind in messages ("mutex").
#define NIM_CAPABILITY(x) NIM_THREAD_ANNOTATION(capability(x))
// On a class: a scope guard whose constructor takes a lock and whose destructor lets it go.
#define NIM_SCOPED_CAPABILITY NIM_THREAD_ANNOTATION(scoped_lockable)

// On a field or global: read and written only while `x` is held (reads may share a reader-writer lock).
#define NIM_GUARDED_BY(x) NIM_THREAD_ANNOTATION(guarded_by(x))
// On a pointer field or global: what it points to is read and written only while `x` is held.
#define NIM_PT_GUARDED_BY(x) NIM_THREAD_ANNOTATION(pt_guarded_by(x))

// On a function: the caller holds the lock(s) exclusively, or at least shared.
#define NIM_REQUIRES(...) NIM_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define NIM_REQUIRES_SHARED(...) NIM_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
// On a function: the caller must not hold the lock(s), because the function takes them itself.
#define NIM_EXCLUDES(...) NIM_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

// On a function: it takes or lets go of the lock(s); without arguments, of the object it is called on.
#define NIM_ACQUIRE(...) NIM_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define NIM_ACQUIRE_SHARED(...) NIM_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define NIM_RELEASE(...) NIM_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define NIM_RELEASE_SHARED(...) NIM_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
// On a function: it takes the lock(s) when it returns `result` (true, or a non-zero value).
#define NIM_TRY_ACQUIRE(...) NIM_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))

// On a function: the lock that it returns a reference to is `x`.
#define NIM_RETURN_CAPABILITY(x) NIM_THREAD_ANNOTATION(lock_returned(x))

// On a function: its body is not checked. Only for the lock types themselves, whose bodies the checker
// cannot follow.
#define NIM_NO_THREAD_SAFETY_ANALYSIS NIM_THREAD_ANNOTATION(no_thread_safety_analysis)
