// The lock interceptor of varnoxel-host: every call that takes a lock or
// waits on one (mutexes, read-write and spin locks, condition variables,
// semaphores), from the tool or from a plug-in it loaded, passes here, is
// counted for a thread inside an AuditScope (host/realtime_audit.h), and goes
// on to the C library's own function.
//
// Exported from the executable, so that every library of the process binds
// to these, as with the heap interceptor. Under the thread sanitizer, which
// owns these functions itself, there is none, and locksCounted() says so.
#include "host/realtime_audit.h"

#if defined(__linux__)

#if defined(__SANITIZE_THREAD__)
#define VARNOXEL_NO_LOCK_INTERCEPTOR 1
#endif
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARNOXEL_NO_LOCK_INTERCEPTOR 1
#endif
#endif

#if !defined(VARNOXEL_NO_LOCK_INTERCEPTOR)

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

namespace {

// The next definition in the search order, the C library's: looked up on
// first use, without a guard variable, since the guard's own lock would come
// back here. Two threads that look it up at once store the same value.
template <typename Function>
Function next(Function& cached, const char* name) noexcept {
    Function f = __atomic_load_n(&cached, __ATOMIC_ACQUIRE);
    if (f == nullptr) {
        f = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        __atomic_store_n(&cached, f, __ATOMIC_RELEASE);
    }
    return f;
}

inline void counted() noexcept {
    host::audit::markLockInterceptorActive();
    host::audit::noteLock();
}

}  // namespace

#define VARNOXEL_EXPORT __attribute__((visibility("default")))

// Defines NAME (PARAMETERS) with the C library's exception specification
// (THROWS), counting the call and passing ARGUMENTS on.
#define VARNOXEL_COUNTED_LOCK(name, parameters, arguments, throws) \
    extern "C" VARNOXEL_EXPORT int name parameters throws {        \
        counted();                                                 \
        static int(*real) parameters = nullptr;                    \
        return next(real, #name) arguments;                        \
    }

VARNOXEL_COUNTED_LOCK(pthread_mutex_lock, (pthread_mutex_t * m), (m), __THROWNL)
VARNOXEL_COUNTED_LOCK(pthread_mutex_trylock, (pthread_mutex_t * m), (m), __THROWNL)
VARNOXEL_COUNTED_LOCK(pthread_mutex_timedlock, (pthread_mutex_t* __restrict m, const timespec* __restrict t),
                      (m, t), __THROWNL)
VARNOXEL_COUNTED_LOCK(pthread_mutex_clocklock,
                      (pthread_mutex_t* __restrict m, clockid_t c, const timespec* __restrict t), (m, c, t),
                      __THROWNL)
VARNOXEL_COUNTED_LOCK(pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l), __THROWNL)
VARNOXEL_COUNTED_LOCK(pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l), __THROWNL)
VARNOXEL_COUNTED_LOCK(pthread_rwlock_timedrdlock,
                      (pthread_rwlock_t* __restrict l, const timespec* __restrict t), (l, t), __THROWNL)
VARNOXEL_COUNTED_LOCK(pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l), __THROWNL)
VARNOXEL_COUNTED_LOCK(pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l), __THROWNL)
VARNOXEL_COUNTED_LOCK(pthread_rwlock_timedwrlock,
                      (pthread_rwlock_t* __restrict l, const timespec* __restrict t), (l, t), __THROWNL)
VARNOXEL_COUNTED_LOCK(pthread_spin_lock, (pthread_spinlock_t * l), (l), __THROWNL)
VARNOXEL_COUNTED_LOCK(pthread_spin_trylock, (pthread_spinlock_t * l), (l), __THROWNL)
VARNOXEL_COUNTED_LOCK(pthread_cond_wait, (pthread_cond_t* __restrict c, pthread_mutex_t* __restrict m),
                      (c, m),
                      /* a cancellation point */)
VARNOXEL_COUNTED_LOCK(pthread_cond_timedwait,
                      (pthread_cond_t* __restrict c, pthread_mutex_t* __restrict m,
                       const timespec* __restrict t),
                      (c, m, t),
                      /* a cancellation point */)
VARNOXEL_COUNTED_LOCK(pthread_cond_clockwait,
                      (pthread_cond_t* __restrict c, pthread_mutex_t* __restrict m, clockid_t k,
                       const timespec* __restrict t),
                      (c, m, k, t),
                      /* a cancellation point */)
VARNOXEL_COUNTED_LOCK(sem_wait, (sem_t * s), (s), /* a cancellation point */)
VARNOXEL_COUNTED_LOCK(sem_trywait, (sem_t * s), (s), __THROWNL)
VARNOXEL_COUNTED_LOCK(sem_timedwait, (sem_t* __restrict s, const timespec* __restrict t), (s, t),
                      /* a cancellation point */)
VARNOXEL_COUNTED_LOCK(sem_clockwait, (sem_t* __restrict s, clockid_t c, const timespec* __restrict t),
                      (s, c, t),
                      /* a cancellation point */)

#endif  // VARNOXEL_NO_LOCK_INTERCEPTOR
#endif  // __linux__
