/*
 * Detects a GUI event loop that has stopped turning and reports it with a stack sampled from the
 * stuck thread. A timer on the GUI thread stamps a heartbeat, and a monitor thread compares its
 * age with the threshold about once a second. On a stall the monitor signals the GUI thread, whose
 * handler fills g_job and posts its semaphore; the monitor then logs the frames and, while crash
 * reporting is active, sends an event. The handler and g_job are shared by the whole process, the
 * rest belongs to one watchdog.
 */
#include "app/HangWatchdog.h"
#include "app/CrashReporting.h"
#include "platform/crash/SignalStack.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace VRO::hang {
namespace {

constexpr int kMaxFrames = 64;
constexpr int kReportCap = 5;
constexpr int kDefaultThresholdMs = 5000;
constexpr int kMinThresholdMs = 1000;
constexpr int kWalkWaitMs = 2000;

// The stack sample lives for the whole process: a walk that finishes after
// its watchdog is gone still writes into valid memory.
struct WalkJob
{
    // Set by the monitor before it signals and cleared by the handler that takes it, so one
    // request yields at most one sample.
    std::atomic<bool> requested{false};
    std::atomic<int> frameCount{0};
    void *frames[kMaxFrames];
    sem_t done;
};

WalkJob g_job;
std::once_flag g_signalOnce;
int g_signal = 0;
int g_signalError = 0;

// Unaffected by changes to the wall clock. 12 s and 345000000 ns give 12345.
uint64_t monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// Runs on the GUI thread, interrupted wherever it was: async-signal-safe
// only (backtrace() was warmed up beforehand).
void onSampleSignal(int, siginfo_t *, void *ucontext)
{
    if (!g_job.requested.exchange(false))
        return;
    // The interrupted code may be about to read errno, so it is put back before returning.
    const int saved = errno;
    const int count = crash::captureSignalStack(ucontext, g_job.frames, kMaxFrames);
    // The count is stored after the frames and before the post, so a monitor that sees it also
    // sees the frames it covers.
    g_job.frameCount.store(count, std::memory_order_release);
    sem_post(&g_job.done);
    errno = saved;
}

void installSampleSignal()
{
    // The semaphore must exist before the handler is installed, since the handler posts to it.
    sem_init(&g_job.done, 0, 0);
    crash::prepareSignalStack();
    struct sigaction action{};
    action.sa_sigaction = onSampleSignal;
    // SA_RESTART lets restartable system calls on the GUI thread resume after the sample instead
    // of failing with EINTR.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    const int sig = SIGRTMIN + 2;
    if (sigaction(sig, &action, nullptr) == 0)
        g_signal = sig;
    else
        g_signalError = errno;
}

// A process halted at a breakpoint would otherwise look hung. If the status file cannot be opened,
// the answer is no debugger.
bool debuggerAttached()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray text(16384, '\0');
    qsizetype used = 0;
    while (used < text.size()) {
        const ssize_t got = ::read(fd, text.data() + used, size_t(text.size() - used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        used += got;
    }
    ::close(fd);
    text.truncate(used);
    return tracerPidFromStatus(text) != 0;
}

// Gives the address with module name and offset, because load addresses can change between runs:
// 0x7f0000001234 in libx.so loaded at 0x7f0000001000 becomes "0x7f0000001234 libx.so+0x234". An
// address in no known module is printed alone.
QByteArray frameText(void *address)
{
    const auto addr = reinterpret_cast<uintptr_t>(address);
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_fbase) {
        QByteArray file = info.dli_fname ? QByteArray(info.dli_fname) : QByteArray();
        if (file.isEmpty())
            file = QFile::encodeName(QCoreApplication::applicationFilePath());
        const QByteArray name = QFileInfo(QFile::decodeName(file)).fileName().toUtf8();
        return "0x" + QByteArray::number(qulonglong(addr), 16) + ' ' + name + "+0x"
               + QByteArray::number(qulonglong(addr - reinterpret_cast<uintptr_t>(info.dli_fbase)), 16);
    }
    return "0x" + QByteArray::number(qulonglong(addr), 16);
}

} // namespace

// The prefix is 10 characters long, so "TracerPid:\t1234" leaves "\t1234", which trims to 1234. A
// missing line, an unreadable number or 0 gives 0.
long long tracerPidFromStatus(const QByteArray &status)
{
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("TracerPid:"))
            continue;
        bool ok = false;
        const long long pid = line.mid(10).trimmed().toLongLong(&ok);
        return ok && pid > 0 ? pid : 0;
    }
    return 0;
}

struct Watchdog::Impl
{
    bool haveGuiThread = false;
    pthread_t guiThread{};

    std::mutex stopMutex;
    std::condition_variable stopEvent;
    bool stopRequested = false;

    std::thread monitor;
    QPointer<QTimer> heartbeatTimer; // owned by the application object
    std::atomic<uint64_t> heartbeat{0};
    int thresholdMs = kDefaultThresholdMs;
    std::atomic<bool> walkBusy{false};
    std::atomic<bool> suspended{false};
    std::atomic<int> suspendCount{0};
    std::atomic<uint64_t> turns{0};

    void stamp() { heartbeat.store(monotonicMs(), std::memory_order_relaxed); }
    void monitorLoop();
    void reportHang(uint64_t stallMs, int reportNo);
    int captureStack();
};

// Returns how many frames of g_job are valid, 0 when there is no sample. Runs on the monitor
// thread and blocks it for up to kWalkWaitMs.
int Watchdog::Impl::captureStack()
{
    // An earlier walk timed out. Until its post arrives the buffer may still be written, so no new
    // sample is started.
    if (walkBusy.load()) {
        if (sem_trywait(&g_job.done) != 0)
            return 0;
        walkBusy.store(false);
    }
    if (!haveGuiThread)
        return 0;
    // Drops leftover posts, which would otherwise end the wait below before the new sample is
    // complete.
    while (sem_trywait(&g_job.done) == 0) {
    }
    g_job.frameCount.store(0);
    g_job.requested.store(true);
    if (pthread_kill(guiThread, g_signal) != 0) {
        g_job.requested.store(false);
        return 0;
    }
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += kWalkWaitMs / 1000;
    until.tv_nsec += (kWalkWaitMs % 1000) * 1000000L;
    // Keeps the nanoseconds below one second, as the wait requires: 1200000000 becomes one more
    // second and 200000000.
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    int rc;
    while ((rc = sem_clockwait(&g_job.done, CLOCK_MONOTONIC, &until)) != 0 && errno == EINTR) {
    }
    if (rc != 0)
        walkBusy.store(true); // the sample may still arrive; later reports check first
    return g_job.frameCount.load(std::memory_order_acquire);
}

void Watchdog::Impl::reportHang(uint64_t stallMs, int reportNo)
{
    const int n = captureStack();
    void *frames[kMaxFrames];
    for (int i = 0; i < n; ++i)
        frames[i] = g_job.frames[i];

    qWarning("[hang] main thread unresponsive for %llu ms — sampled stack (%d frame%s, innermost first)%s:",
             static_cast<unsigned long long>(stallMs), n, n == 1 ? "" : "s",
             walkBusy.load() ? " [walk timed out — partial]" : "");
    for (int i = 0; i < n; ++i)
        qWarning("[hang]   #%02d %s", i, frameText(frames[i]).constData());
    if (n == 0)
        qWarning("[hang]   (stack unavailable)");

    if (!crash::isActive())
        return;
    // The text names the threshold in whole seconds, so 1500 ms reads as 1 s; the measured stall
    // travels in the extra data.
    const QByteArray text = "Application hang: main thread event loop unresponsive for over "
                            + QByteArray::number(thresholdMs / 1000) + " s";
    sentry_value_t event = sentry_value_new_message_event(SENTRY_LEVEL_ERROR, "hang", text.constData());
    sentry_value_t extra = sentry_value_new_object();
    sentry_value_set_by_key(extra, "stall_ms", sentry_value_new_int32(int32_t(stallMs)));
    sentry_value_set_by_key(extra, "hang_report_no", sentry_value_new_int32(reportNo));
    sentry_value_set_by_key(event, "extra", extra);
    if (n > 0)
        sentry_event_value_add_stacktrace(event, frames, size_t(n));
    sentry_capture_event(event);
    qWarning("[hang] hang event sent to Sentry.");
}

// Reports each hang once: inHang stays set until the heartbeat is fresh again. With the default
// threshold a hang is noticed roughly 5 to 6 s after the last stamp.
void Watchdog::Impl::monitorLoop()
{
    int reportsMade = 0;
    bool inHang = false;
    uint64_t heartbeatAtReport = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(stopMutex);
            if (stopEvent.wait_for(lock, std::chrono::milliseconds(1000), [this] { return stopRequested; }))
                return;
        }
        turns.fetch_add(1);
        if (suspended.load() || debuggerAttached()) {
            // Keeps the heartbeat fresh, so time spent suspended or under a debugger does not
            // count as a stall afterwards.
            stamp();
            inHang = false;
            continue;
        }
        const uint64_t h = heartbeat.load(std::memory_order_relaxed);
        const uint64_t now = monotonicMs();
        const uint64_t stall = now > h ? now - h : 0;
        if (inHang) {
            if (stall < uint64_t(thresholdMs)) {
                // The distance between the last stamp before the hang and the newest one: stamps
                // at 10000 and 17250 give about 7250 ms.
                qWarning("[hang] main thread recovered after ~%llu ms.",
                         static_cast<unsigned long long>(h - heartbeatAtReport));
                inHang = false;
            }
            continue;
        }
        if (stall < uint64_t(thresholdMs))
            continue;
        if (reportsMade >= kReportCap) {
            qWarning("[hang] main thread unresponsive again (%llu ms) — report cap (%d/run) reached, not reporting.",
                     static_cast<unsigned long long>(stall), kReportCap);
        } else {
            ++reportsMade;
            reportHang(stall, reportsMade);
        }
        // Also set when the cap is reached, so the sixth hang of a run logs one warning rather
        // than one per turn.
        inHang = true;
        heartbeatAtReport = h;
    }
}

// Must run on the GUI thread, whose handle it takes as the signal target, and after the
// application object exists, which becomes the timer's parent. When disabled or not armed, the
// other methods still work on an idle Impl.
Watchdog::Watchdog()
    : d(new Impl)
{
    // A value that is not a number also reads as 0 and disables the watchdog.
    if (qEnvironmentVariableIsSet("VRO_HANG_WATCHDOG") && qEnvironmentVariableIntValue("VRO_HANG_WATCHDOG") == 0) {
        qInfo("[hang] watchdog disabled (VRO_HANG_WATCHDOG=0).");
        return;
    }
    // Values below the minimum are raised: 200 becomes 1000.
    if (qEnvironmentVariableIsSet("VRO_HANG_THRESHOLD_MS"))
        d->thresholdMs = std::max(qEnvironmentVariableIntValue("VRO_HANG_THRESHOLD_MS"), kMinThresholdMs);

    std::call_once(g_signalOnce, installSampleSignal);
    if (g_signal == 0) {
        qWarning("[hang] watchdog not armed — sampling signal unavailable (%lu).",
                 static_cast<unsigned long>(g_signalError));
        return;
    }
    d->guiThread = pthread_self();
    d->haveGuiThread = true;

    // Without a first stamp the monitor would compare against 0 and could see a stall as long as
    // the clock's whole reading.
    d->stamp();
    d->heartbeatTimer = new QTimer(QCoreApplication::instance());
    d->heartbeatTimer->setInterval(250);
    d->heartbeatTimer->setTimerType(Qt::CoarseTimer);
    Impl *impl = d;
    QObject::connect(d->heartbeatTimer, &QTimer::timeout, d->heartbeatTimer, [impl] { impl->stamp(); });
    d->heartbeatTimer->start();
    d->monitor = std::thread([impl] { impl->monitorLoop(); });
    qInfo("[hang] watchdog armed (threshold %d ms).", d->thresholdMs);
}

Watchdog::~Watchdog()
{
    // The timer's callback uses the Impl, so it goes first; the pointer is already null if the
    // application object deleted it.
    delete d->heartbeatTimer.data();
    {
        std::lock_guard<std::mutex> lock(d->stopMutex);
        // Set under the mutex, so the monitor cannot miss the notification between testing the
        // flag and going to sleep.
        d->stopRequested = true;
    }
    d->stopEvent.notify_all();
    if (d->monitor.joinable())
        d->monitor.join();
    // A sample requested but never taken must not fire later.
    g_job.requested.store(false);
    delete d;
}

uint64_t Watchdog::monitorTurns() const
{
    return d->turns.load();
}

// Calls nest: monitoring pauses at the first suspend() and returns at the matching last resume().
void Watchdog::suspend()
{
    if (d->suspendCount.fetch_add(1) == 0)
        d->suspended.store(true);
}

void Watchdog::resume()
{
    int count = d->suspendCount.load();
    // Never drops below zero, so a surplus resume() changes nothing. Afterwards count holds the
    // value before the decrement, and 1 marks the last holder.
    while (count > 0 && !d->suspendCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count == 1) {
        // Stamped before the flag clears, or the monitor could measure the suspended time as a
        // stall.
        d->stamp();
        d->suspended.store(false);
    }
}

} // namespace VRO::hang
