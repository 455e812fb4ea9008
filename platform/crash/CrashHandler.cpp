/*
 * Turns a fatal signal into a JSON report file, then lets the process die under whatever action
 * was set before. Normal code fills a breadcrumb ring and a double-buffered scope under one mutex,
 * while the crash path takes no lock and reads both through atomics. On a signal, onCrash has
 * writeReport gather the frames, match them to loaded modules, and stream the JSON through a small
 * buffered writer into a temporary file that is renamed at the end. install must prepare paths,
 * event id and stack first, because a signal can arrive as soon as the actions are set.
 */
#include "platform/crash/CrashHandler.h"
#include "platform/crash/Json.h"
#include "platform/crash/SignalStack.h"

#include <QUuid>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

namespace VRO::crash::handler {
namespace {

// The position in this list is also the index into g_previous, so install, uninstall and onCrash
// must all go by the same order.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);
constexpr size_t kAltStackBytes = 256 * 1024;
constexpr size_t kPathBytes = 4096;

// One breadcrumb guarded by a sequence counter: a writer makes seq odd, fills the slot and makes
// it even again. A reader that sees an odd value, or two different values around its copy,
// discards the copy, so the handler never has to wait for a lock.
struct Slot
{
    std::atomic<uint32_t> seq{0}; // odd while being written
    uint32_t length = 0;
    char json[kBreadcrumbBytes];
};

// written counts breadcrumbs since install and does not wrap at capacity; entry k lives in slot k
// % capacity. With capacity 100, the 101st breadcrumb (k = 100) replaces the one in slot 0.
struct Ring
{
    Slot entries[kMaxBreadcrumbs];
    std::atomic<uint64_t> written{0};
    size_t capacity = kMaxBreadcrumbs;
};

// Two buffers, so that one stays readable while the other is filled. current is the index of the
// published buffer, or -1 when there is no scope; the text is NUL-terminated because the report
// writes it as a C string.
struct Scope
{
    char buffers[2][kScopeBytes];
    std::atomic<int> current{-1};
};

// addr is the captured instruction address and base the load address of its module. An empty path
// marks a frame with no module found yet, and its base then means nothing.
struct FrameInfo
{
    uintptr_t addr;
    uintptr_t base;
    char path[kPathBytes];
};

// The crash path must not take this mutex: the interrupted thread may be holding it, and the
// handler would then wait forever.
std::mutex g_writeMutex; // writers of the ring and the scope
Ring g_ring;
Scope g_scope;
std::atomic<bool> g_installed{false};
// Set by the first crash, so that a later entry goes straight to restoring and raising the signal.
std::atomic<bool> g_handling{false};
char g_reportPath[kPathBytes];
char g_tmpPath[kPathBytes];
// 32 hex digits and the terminating NUL.
char g_eventId[33];
struct sigaction g_previous[kSignalCount];
void *g_altStack = nullptr;

// Crash-time scratch, kept out of the (small) alternate stack.
void *g_ips[kMaxFrames];
// 64 entries with 4096-byte paths come to more than 256 KiB, so this array alone would overrun the
// alternate stack.
FrameInfo g_frames[kMaxFrames];
char g_crumb[kBreadcrumbBytes];
char g_mapsChunk[8192];
char g_mapsLine[kPathBytes + 256];
// The module whose mappings are being read and where it is loaded: its
// mapping of file offset 0, listed first. Later segments can lie further from
// it than their file offset (lld pads segments apart), so their own offset does
// not give the load address.
char g_modulePath[kPathBytes];
size_t g_modulePathLen = 0;
uintptr_t g_moduleBase = 0;

// ---- async-signal-safe output -------------------------------------------

struct Out
{
    int fd;
    char buf[4096];
    size_t n = 0;

    // Retries interrupted writes and continues after short ones. Any other failure drops what is
    // left in the buffer, since a dying process has nowhere to report it.
    void flush()
    {
        size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd, buf + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                break;
            done += size_t(w);
        }
        n = 0;
    }
    void put(const char *s, size_t len)
    {
        for (size_t i = 0; i < len; ++i) {
            if (n == sizeof buf)
                flush();
            buf[n++] = s[i];
        }
    }
    void put(const char *s) { put(s, std::strlen(s)); }
    // Digits come out lowest first, so they are collected in tmp and emitted backwards. The
    // do-while makes zero print as 0x0 and not as a bare prefix.
    void putHex(uintptr_t v)
    {
        char tmp[2 + 16];
        size_t len = 0;
        do {
            tmp[len++] = "0123456789abcdef"[v & 0xF];
            v >>= 4;
        } while (v);
        put("0x", 2);
        while (len)
            put(&tmp[--len], 1);
    }
    // Pads with leading zeros up to minDigits: 7 with minDigits 3 gives 007. tmp holds 24 digits,
    // enough for the 20 of the largest 64-bit value, so minDigits must not go beyond 24.
    void putUnsigned(uint64_t v, int minDigits = 1)
    {
        char tmp[24];
        int len = 0;
        do {
            tmp[len++] = char('0' + v % 10);
            v /= 10;
        } while (v || len < minDigits);
        while (len)
            put(&tmp[--len], 1);
    }
    // Writes a quoted JSON string without allocating. It is used for module paths, which on Linux
    // may hold any bytes but NUL and slash within a name, so bytes that are not UTF-8 are replaced
    // one at a time.
    void putString(const char *s)
    {
        const size_t size = std::strlen(s);
        put("\"", 1);
        for (size_t i = 0; i < size;) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x80) {
                const size_t len = utf8SequenceLength(s, size, i);
                if (len == 0) {
                    put("\xEF\xBF\xBD", 3);
                    ++i;
                } else {
                    put(s + i, len);
                    i += len;
                }
                continue;
            }
            if (c == '"' || c == '\\') {
                put("\\", 1);
                put(s + i, 1);
            } else if (c < 0x20) {
                put("\\u00", 4);
                put(&"0123456789abcdef"[c >> 4], 1);
                put(&"0123456789abcdef"[c & 0xF], 1);
            } else {
                put(s + i, 1);
            }
            ++i;
        }
        put("\"", 1);
    }
};

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "UNKNOWN";
    }
}

// Works out the UTC date by integer arithmetic, because gmtime_r is not on the list of
// async-signal-safe functions while clock_gettime is.
void putTimestamp(Out &out)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t secs = ts.tv_sec;
    int64_t days = secs / 86400;
    int64_t rem = secs % 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    // An era is 400 years of 146097 days, and years are counted from March so that a leap day
    // comes last. For 1970-01-01, days is 719468, which gives era 4, doe 135080, yoe 369 and doy
    // 306.
    const int64_t era = days / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0. With doy 306 it is 10, so day becomes 1 and month 10 - 9 =
    // 1. January and February belong to the next calendar year, hence 369 + 1600 + 1 = 1970.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    out.put("\"");
    out.putUnsigned(uint64_t(year), 4);
    out.put("-");
    out.putUnsigned(uint64_t(month), 2);
    out.put("-");
    out.putUnsigned(uint64_t(day), 2);
    out.put("T");
    out.putUnsigned(uint64_t(rem / 3600), 2);
    out.put(":");
    out.putUnsigned(uint64_t(rem / 60 % 60), 2);
    out.put(":");
    out.putUnsigned(uint64_t(rem % 60), 2);
    out.put(".");
    out.putUnsigned(uint64_t(ts.tv_nsec / 1000000), 3);
    out.put("Z\"");
}

// Reads lowercase hex digits, the form /proc/self/maps uses, and leaves p on the first other
// character. On "1f-20" it yields 0x1f and stops at the dash. Returns false when there was no
// digit at all.
bool parseHex(const char *&p, const char *end, uintptr_t &value)
{
    const char *start = p;
    value = 0;
    while (p < end) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        value = (value << 4) | uintptr_t(digit);
        ++p;
    }
    return p != start;
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
void matchMapping(const char *line, size_t len, int frameCount)
{
    const char *p = line;
    const char *end = line + len;
    uintptr_t start = 0, stop = 0, offset = 0;
    if (!parseHex(p, end, start) || p >= end || *p++ != '-' || !parseHex(p, end, stop))
        return;
    // The six characters are a blank, four permission letters and another blank, as in " r-xp ";
    // the execute flag is therefore p[3].
    if (end - p < 6 || p[0] != ' ')
        return;
    const bool executable = p[3] == 'x';
    p += 6;
    if (!parseHex(p, end, offset))
        return;
    // Skip device and inode, then the blanks before the path.
    for (int field = 0; field < 2; ++field) {
        while (p < end && *p == ' ')
            ++p;
        while (p < end && *p != ' ')
            ++p;
    }
    while (p < end && *p == ' ')
        ++p;
    // Anonymous memory and entries such as [stack] or [vdso] have no absolute path, so frames
    // inside them stay without a module.
    if (p >= end || *p != '/')
        return;
    const size_t pathLen = size_t(end - p) < kPathBytes - 1 ? size_t(end - p) : kPathBytes - 1;
    if (offset == 0) {
        std::memcpy(g_modulePath, p, pathLen);
        g_modulePathLen = pathLen;
        g_moduleBase = start;
    }
    const bool sameModule = g_modulePathLen == pathLen && std::memcmp(g_modulePath, p, pathLen) == 0;
    // Say a module's offset 0 is mapped at 0x10000 and its code at 0x13000 with file offset
    // 0x2000. The remembered base gives 0x10000, whereas start - offset would give 0x11000. The
    // subtraction serves modules whose offset-0 mapping was not the last one seen.
    const uintptr_t base = sameModule ? g_moduleBase : start - offset;
    // Code addresses can lie only in executable mappings, yet the lines before them must still be
    // parsed for the module base. A frame that already has a path is skipped, and stop is
    // exclusive.
    for (int i = 0; executable && i < frameCount; ++i) {
        FrameInfo &f = g_frames[i];
        if (f.path[0] || f.addr < start || f.addr >= stop)
            continue;
        f.base = base;
        std::memcpy(f.path, p, pathLen);
        f.path[pathLen] = '\0';
    }
}

// Feeds /proc/self/maps to matchMapping line by line, in file order, which the remembered module
// base depends on. If the file cannot be opened, the frames keep their bare addresses.
void resolveModules(int frameCount)
{
    g_modulePathLen = 0;
    g_moduleBase = 0;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    size_t lineLen = 0;
    for (;;) {
        const ssize_t got = ::read(fd, g_mapsChunk, sizeof g_mapsChunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            // A line may straddle two reads, so it is gathered in g_mapsLine across chunks.
            // Characters beyond that buffer are dropped up to the next newline, which cuts the
            // path but keeps the next line aligned.
            const char c = g_mapsChunk[i];
            if (c == '\n') {
                matchMapping(g_mapsLine, lineLen, frameCount);
                lineLen = 0;
            } else if (lineLen < sizeof g_mapsLine) {
                g_mapsLine[lineLen++] = c;
            }
        }
    }
    if (lineLen)
        matchMapping(g_mapsLine, lineLen, frameCount);
    ::close(fd);
}

// Clears base and path along with setting the address, since matchMapping takes an empty path to
// mean the frame is still unresolved.
int collectFrames(void *ucontext)
{
    const int count = captureSignalStack(ucontext, g_ips, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        g_frames[i].addr = uintptr_t(g_ips[i]);
        g_frames[i].base = 0;
        g_frames[i].path[0] = '\0';
    }
    return count;
}

// Copies the ring oldest first without locking. With 105 written and capacity 100, k runs from 5
// to 104, so slots 5 to 99 come before slots 0 to 4.
void putBreadcrumbs(Out &out)
{
    out.put("\"breadcrumbs\":[");
    const uint64_t written = g_ring.written.load(std::memory_order_acquire);
    const size_t capacity = g_ring.capacity;
    const uint64_t first = written > capacity ? written - capacity : 0;
    bool any = false;
    for (uint64_t k = first; k < written; ++k) {
        Slot &slot = g_ring.entries[k % capacity];
        const uint32_t before = slot.seq.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        // The length may itself be torn, so it is bounded before the copy; the second look at seq
        // decides whether the copied bytes count.
        const uint32_t length = slot.length < kBreadcrumbBytes ? slot.length : 0;
        std::memcpy(g_crumb, slot.json, length);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.seq.load(std::memory_order_relaxed) != before || length == 0)
            continue; // torn by a writer on another thread
        if (any)
            out.put(",");
        out.put(g_crumb, length);
        any = true;
    }
    out.put("]");
}

// Runs inside the signal handler, so nothing called from here may allocate, lock or use stdio.
// Frames are resolved before the file is opened; a failed open gives up on the report.
void writeReport(int sig, const siginfo_t *info, void *ucontext)
{
    const int frameCount = collectFrames(ucontext);
    resolveModules(frameCount);

    Out out;
    out.fd = ::open(g_tmpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out.fd < 0)
        return;
    out.put("{\"event_id\":\"");
    out.put(g_eventId);
    out.put("\",\"timestamp\":");
    putTimestamp(out);
    out.put(",\"level\":\"fatal\",\"platform\":\"native\"");
    // The fragment is spliced in as ready-made members, which is why it comes without braces and
    // why the comma is written here.
    const int scope = g_scope.current.load(std::memory_order_acquire);
    if (scope >= 0) {
        out.put(",");
        out.put(g_scope.buffers[scope]);
    }
    out.put(",\"exception\":{\"values\":[{\"type\":\"");
    out.put(signalName(sig));
    out.put("\",\"value\":\"Fatal Error: ");
    out.put(signalName(sig));
    out.put("\",\"mechanism\":{\"type\":\"signalhandler\",\"handled\":false,\"meta\":{\"signal\":{\"number\":");
    out.putUnsigned(uint64_t(sig));
    out.put(",\"name\":\"");
    out.put(signalName(sig));
    out.put("\"}}");
    // For these two signals si_addr is the memory address whose access failed.
    if (info && (sig == SIGSEGV || sig == SIGBUS)) {
        out.put(",\"data\":{\"fault_addr\":\"");
        out.putHex(uintptr_t(info->si_addr));
        out.put("\"}");
    }
    out.put("},\"stacktrace\":{\"frames\":[");
    // Outermost first, as the tracking service lists frames.
    for (int i = frameCount - 1; i >= 0; --i) {
        const FrameInfo &f = g_frames[i];
        out.put("{\"instruction_addr\":\"");
        out.putHex(f.addr);
        out.put("\"");
        if (f.path[0]) {
            out.put(",\"package\":");
            out.putString(f.path);
            out.put(",\"image_addr\":\"");
            out.putHex(f.base);
            out.put("\",\"module_offset\":\"");
            // The offset stays the same wherever the loader puts the module: address
            // 0x7f0000001234 with base 0x7f0000000000 gives 0x1234.
            out.putHex(f.addr - f.base);
            out.put("\"");
        }
        // The loop counts down, so index 0 is the last frame written and takes no comma.
        out.put(i ? "}," : "}");
    }
    out.put("]}}]},");
    putBreadcrumbs(out);
    out.put("}\n");
    // Output still in the buffer must reach the file before it is closed and renamed. Until the
    // rename the report has a .tmp name, which the sender's *.json filter does not match.
    out.flush();
    ::close(out.fd);
    ::rename(g_tmpPath, g_reportPath);
}

int signalIndex(int sig)
{
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig)
            return i;
    return -1;
}

// The installed action for every signal in kSignals. Its mask is empty, so a different signal
// raised inside writeReport enters here again, finds g_handling set and skips the report.
void onCrash(int sig, siginfo_t *info, void *ucontext)
{
    const int saved = errno;
    if (!g_handling.exchange(true))
        writeReport(sig, info, ucontext);
    // Back to what was there before and raise again: the signal is blocked
    // while this handler runs, so it is delivered on return, and a fault
    // would repeat anyway. Either way the process ends as it would have.
    const int index = signalIndex(sig);
    if (index >= 0)
        sigaction(sig, &g_previous[index], nullptr);
    else
        signal(sig, SIG_DFL);
    raise(sig);
    errno = saved;
}

// Refuses a path that would not fit with its NUL, so 4095 characters is the longest accepted; a
// cut path would name another file.
bool copyPath(char *dest, const std::string &path)
{
    if (path.size() + 1 > kPathBytes)
        return false;
    std::memcpy(dest, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

// Returns false when already installed or when a path is too long, and changes no signal action in
// either case. The report name is fixed here, so one installation yields at most one crash report.
bool install(const std::string &reportDir, size_t maxBreadcrumbs)
{
    std::lock_guard<std::mutex> lock(g_writeMutex);
    if (g_installed.load())
        return false;
    // Made now because generating an id while crashing could allocate. The dashed form names the
    // file and the dashless form becomes the event id.
    const QByteArray id = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    const std::string name = id.toStdString();
    std::string hex;
    for (char c : name)
        if (c != '-')
            hex.push_back(c);
    std::snprintf(g_eventId, sizeof g_eventId, "%s", hex.c_str());
    if (!copyPath(g_reportPath, reportDir + "/" + name + ".json")
        || !copyPath(g_tmpPath, reportDir + "/." + name + ".json.tmp"))
        return false;

    // Capacity is kept between 1 and the array size, as it is used as a divisor: 0 becomes 1 and
    // 500 becomes 100.
    g_ring.capacity = maxBreadcrumbs == 0 ? 1 : (maxBreadcrumbs > kMaxBreadcrumbs ? kMaxBreadcrumbs : maxBreadcrumbs);
    g_ring.written.store(0);
    g_handling.store(false);

    prepareSignalStack();

    // Mapped once and kept after uninstall, so a later install reuses it. Without a separate
    // stack, a thread that has overflowed its own could not run the handler. sigaltstack applies
    // to the calling thread.
    if (!g_altStack) {
        void *stack = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (stack != MAP_FAILED)
            g_altStack = stack;
    }
    if (g_altStack) {
        stack_t ss{};
        ss.ss_sp = g_altStack;
        ss.ss_size = kAltStackBytes;
        sigaltstack(&ss, nullptr);
    }

    struct sigaction action{};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Last step before the flag, and it saves each old action at its index for onCrash and
    // uninstall to restore.
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed.store(true);
    return true;
}

void uninstall()
{
    std::lock_guard<std::mutex> lock(g_writeMutex);
    if (!g_installed.exchange(false))
        return;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current{};
        sigaction(kSignals[i], nullptr, &current);
        // Leave a handler someone installed after us alone.
        if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onCrash)
            sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    // Withdraws the scope and empties the ring, so a later install starts with neither.
    g_scope.current.store(-1);
    g_ring.written.store(0);
}

bool setScopeFragment(const std::string &members)
{
    if (members.size() + 1 > kScopeBytes)
        return false;
    std::lock_guard<std::mutex> lock(g_writeMutex);
    // Write the buffer the handler is not reading, then switch.
    const int next = g_scope.current.load() == 0 ? 1 : 0;
    std::memcpy(g_scope.buffers[next], members.c_str(), members.size() + 1);
    g_scope.current.store(next, std::memory_order_release);
    return true;
}

// Rejects empty text and anything of 2048 bytes or more. The text is stored as given, so the
// caller must pass one complete JSON object or the whole report stops being valid JSON.
bool pushBreadcrumb(const std::string &json)
{
    if (json.empty() || json.size() >= kBreadcrumbBytes)
        return false;
    std::lock_guard<std::mutex> lock(g_writeMutex);
    const uint64_t k = g_ring.written.load(std::memory_order_relaxed);
    Slot &slot = g_ring.entries[k % g_ring.capacity];
    slot.seq.fetch_add(1, std::memory_order_acq_rel);
    std::atomic_thread_fence(std::memory_order_release);
    std::memcpy(slot.json, json.data(), json.size());
    slot.length = uint32_t(json.size());
    slot.seq.fetch_add(1, std::memory_order_release);
    // Counted after the slot is complete, so a reader never takes the new index for a slot that
    // was not yet filled.
    g_ring.written.store(k + 1, std::memory_order_release);
    return true;
}

// Needs no sequence check, because holding the mutex keeps every writer out. An empty ring gives
// [].
std::string breadcrumbsJson()
{
    std::lock_guard<std::mutex> lock(g_writeMutex);
    const uint64_t written = g_ring.written.load();
    const size_t capacity = g_ring.capacity;
    std::string out = "[";
    for (uint64_t k = written > capacity ? written - capacity : 0; k < written; ++k) {
        const Slot &slot = g_ring.entries[k % capacity];
        if (out.size() > 1)
            out.push_back(',');
        out.append(slot.json, slot.length);
    }
    out.push_back(']');
    return out;
}

} // namespace VRO::crash::handler
