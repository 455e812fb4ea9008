#include "platform/crash/SignalStack.h"

#include <cstdint>
#include <execinfo.h>
#include <ucontext.h>

namespace VRO::crash {
namespace {

constexpr int kMaxFrames = 64;
constexpr int kHandlerFrames = 8; // room for the handler and the signal trampoline

uintptr_t contextPc(void *ucontext)
{
    if (!ucontext)
        return 0;
    const auto *uc = static_cast<const ucontext_t *>(ucontext);
#if defined(__x86_64__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

} // namespace

int captureSignalStack(void *ucontext, void **frames, int max)
{
    if (max > kMaxFrames)
        max = kMaxFrames;
    void *raw[kMaxFrames + kHandlerFrames];
    const int n = backtrace(raw, kMaxFrames + kHandlerFrames);
    // The walk passes through the signal frame, whose entry is the
    // interrupted instruction itself.
    const uintptr_t pc = contextPc(ucontext);
    int first = 0;
    for (int i = 0; pc && i < n; ++i) {
        if (uintptr_t(raw[i]) == pc) {
            first = i;
            break;
        }
    }
    int count = 0;
    for (int i = first; i < n && count < max; ++i)
        frames[count++] = raw[i];
    return count;
}

void prepareSignalStack()
{
    void *warm[4];
    backtrace(warm, 4);
}

} // namespace VRO::crash
