#include "scripting/ScriptStack.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <sys/mman.h>
#include <sys/sysinfo.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VRO_SCRIPT_STACK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VRO_SCRIPT_STACK_ASAN 1
#endif
#ifdef VRO_SCRIPT_STACK_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

#if defined(__x86_64__)
// Calls fn(arg) with the stack pointer at `top` (16-byte aligned) and comes
// back to the caller's stack when fn returns. Frames through rbp, so a
// debugger or crash report walks through it onto the caller's stack.
extern "C" void vroCallOnStack(void *arg, void (*fn)(void *), void *top);
asm(R"(
    .text
    .p2align 4
    .globl vroCallOnStack
    .hidden vroCallOnStack
    .type vroCallOnStack, @function
vroCallOnStack:
    .cfi_startproc
    endbr64
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    movq %rdx, %rsp
    callq *%rsi
    movq %rbp, %rsp
    popq %rbp
    .cfi_def_cfa %rsp, 8
    retq
    .cfi_endproc
    .size vroCallOnStack, .-vroCallOnStack
)");
#define VRO_SCRIPT_STACK 1
#endif

namespace VRO::Scripting::detail {

namespace {

constexpr std::size_t kMegabyte = std::size_t(1) << 20;
constexpr std::size_t kGigabyte = kMegabyte << 10;
// Below the stack: a frame larger than this could step over it.
constexpr std::size_t kGuard = kMegabyte;
constexpr std::size_t kLeast = 256 * kMegabyte;
// What stays taken at the top between runs; deeper pages go back.
constexpr std::size_t kKeptBetweenRuns = kMegabyte;
constexpr std::size_t kPage = 4096;

struct Stack
{
    char *low = nullptr; // lowest usable byte; the guard lies below
    std::size_t size = 0;
    bool tried = false;
};
// GUI thread only, like every run.
Stack g_stack;
bool g_onStack = false;

std::size_t wantedSize()
{
    struct sysinfo info{};
    if (sysinfo(&info) != 0)
        return 64 * kGigabyte;
    const std::uint64_t memory = (std::uint64_t(info.totalram) + info.totalswap) * std::max(info.mem_unit, 1u);
    return std::size_t(std::clamp<std::uint64_t>(2 * memory, 8 * kGigabyte, 1024 * kGigabyte));
}

bool reserve()
{
    if (g_stack.tried)
        return g_stack.low != nullptr;
    g_stack.tried = true;
    for (std::size_t size = wantedSize(); size >= kLeast; size /= 2) {
        void *mapped = mmap(nullptr, size + kGuard, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED)
            continue;
        if (mprotect(mapped, kGuard, PROT_NONE) != 0) {
            munmap(mapped, size + kGuard);
            continue;
        }
        g_stack.low = static_cast<char *>(mapped) + kGuard;
        g_stack.size = size;
        return true;
    }
    return false;
}

struct Call
{
    const std::function<void()> *work = nullptr;
    std::exception_ptr error;
#ifdef VRO_SCRIPT_STACK_ASAN
    const void *callerBottom = nullptr;
    std::size_t callerSize = 0;
#endif
};

[[maybe_unused]] void enter(void *argument)
{
    auto *call = static_cast<Call *>(argument);
#ifdef VRO_SCRIPT_STACK_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &call->callerBottom, &call->callerSize);
#endif
    try {
        (*call->work)();
    } catch (...) {
        call->error = std::current_exception();
    }
#ifdef VRO_SCRIPT_STACK_ASAN
    __sanitizer_start_switch_fiber(nullptr, call->callerBottom, call->callerSize);
#endif
}

} // namespace

void runOnScriptStack(const std::function<void()> &work)
{
#ifdef VRO_SCRIPT_STACK
    if (g_onStack || !reserve()) {
        work();
        return;
    }
    Call call;
    call.work = &work;
    g_onStack = true;
#ifdef VRO_SCRIPT_STACK_ASAN
    void *fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, g_stack.low, g_stack.size);
#endif
    vroCallOnStack(&call, enter, g_stack.low + g_stack.size);
#ifdef VRO_SCRIPT_STACK_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
    g_onStack = false;
    // A deep run's pages go back to the system. The stack is touched from
    // the top down, so a run that never reached below the kept part has
    // nothing to give back.
    char *belowKept = g_stack.low + g_stack.size - kKeptBetweenRuns;
    unsigned char resident = 0;
    if (mincore(belowKept - kPage, kPage, &resident) == 0 && (resident & 1))
        madvise(g_stack.low, g_stack.size - kKeptBetweenRuns, MADV_DONTNEED);
    if (call.error)
        std::rethrow_exception(call.error);
#else
    work();
#endif
}

std::size_t scriptStackRoomHere()
{
    if (!g_onStack)
        return 0;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const auto low = reinterpret_cast<std::uintptr_t>(g_stack.low);
    if (here <= low || here > low + g_stack.size)
        return 0;
    return here - low;
}

} // namespace VRO::Scripting::detail
