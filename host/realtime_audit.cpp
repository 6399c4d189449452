#include "host/realtime_audit.h"

#include <atomic>

#if defined(__linux__) && defined(__x86_64__)
#include <signal.h>
#include <sys/prctl.h>
#include <ucontext.h>
#define VARNOXEL_SYSCALL_TRAP 1
#ifndef PR_SET_SYSCALL_USER_DISPATCH
#define PR_SET_SYSCALL_USER_DISPATCH 59
#define PR_SYS_DISPATCH_ON 1
#endif
#ifndef SYS_USER_DISPATCH
#define SYS_USER_DISPATCH 2
#endif
#endif

namespace host::audit {
namespace {

// The kernel reads the selector at every system call of a thread that has
// dispatch on: 0 lets the call through, 1 traps it.
constexpr char kAllow = 0;
constexpr char kBlock = 1;

// Plain thread-locals with constant initialisation, as the heap counter's:
// the lock interceptor and the signal handler read them.
constinit thread_local int depth = 0;
constinit thread_local std::uint64_t locks = 0;
constinit thread_local std::uint64_t trapped = 0;
constinit thread_local int firstTrapped = -1;
constinit thread_local bool trapArmed = false;
constinit thread_local volatile char selector = kAllow;
std::atomic<bool> lockInterceptor{false};

#if defined(VARNOXEL_SYSCALL_TRAP)

struct sigaction previousAction;

// The call is not made when it traps: the handler counts it, lets calls
// through again and moves back over the two-byte syscall instruction, so
// that the return from the handler makes the same call once more.
void onTrap(int signal, siginfo_t* info, void* context) {
    if (info->si_code != SYS_USER_DISPATCH) {
        // Not ours (a sandbox's filter): what was there before takes it.
        sigaction(signal, &previousAction, nullptr);
        raise(signal);
        return;
    }
    selector = kAllow;
    ++trapped;
    if (firstTrapped < 0) firstTrapped = info->si_syscall;
    static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP] -= 2;
}

bool installHandler() {
    struct sigaction action {};
    action.sa_sigaction = onTrap;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGSYS, &action, &previousAction) == 0;
}

#endif

}  // namespace

bool armSystemCallTrap() noexcept {
#if defined(VARNOXEL_SYSCALL_TRAP)
    static const bool installed = installHandler();
    if (!installed) return false;
    // No range of code is exempt: the selector alone decides.
    if (prctl(PR_SET_SYSCALL_USER_DISPATCH, PR_SYS_DISPATCH_ON, 0, 0, const_cast<char*>(&selector)) != 0)
        return false;
    trapArmed = true;
    return true;
#else
    return false;
#endif
}

bool systemCallsTrapped() noexcept { return trapArmed; }

bool locksCounted() noexcept { return lockInterceptor.load(std::memory_order_relaxed); }

AuditScope::AuditScope() noexcept : locksAtStart_(locks), systemCallsAtStart_(trapped) {
    if (depth++ == 0) {
        firstTrapped = -1;
        if (trapArmed) selector = kBlock;
    }
}

AuditScope::~AuditScope() {
    if (--depth == 0) selector = kAllow;
}

Findings AuditScope::findings() const noexcept {
    const heap::Tally heap = heap_.tally();
    Findings f;
    f.heapCalls = heap.allocations + heap.releases;
    f.locks = locks - locksAtStart_;
    f.systemCalls = trapped - systemCallsAtStart_;
    f.firstSystemCall = f.systemCalls > 0 ? firstTrapped : -1;
    return f;
}

void noteLock() noexcept {
    if (depth > 0) ++locks;
}

void markLockInterceptorActive() noexcept { lockInterceptor.store(true, std::memory_order_relaxed); }

}  // namespace host::audit
