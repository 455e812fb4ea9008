// Options, the session, scope, breadcrumbs, events and the sender thread.
#include "platform/crash/CrashHandler.h"
#include "platform/crash/Json.h"
#include "platform/crash/Transport.h"
#include "platform/crash/sentry.h"
#include "platform/files/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

struct sentry_options_s
{
    std::string dsn;
    std::string release;
    std::string environment;
    std::string databasePath;
    bool debug = false;
    sentry_logger_function_t logger = nullptr;
    void *loggerData = nullptr;
    size_t maxBreadcrumbs = VRO::crash::handler::kMaxBreadcrumbs;
};

namespace {

using namespace VRO::crash;

// Larger files are skipped and stay on disk; the limit also bounds how much one report can take in
// memory.
constexpr qint64 kMaxReportBytes = 4 * 1024 * 1024;
constexpr auto kRequestTimeout = std::chrono::milliseconds(5000);
constexpr long long kCloseGraceMs = 2000;

// The state of the one session in the process. The sender thread reads options, dsn and pendingDir
// without the mutex, so these must not change while it runs; work and stopping are its mailbox and
// go with wake.
struct Sdk
{
    std::mutex mutex; // everything below except the atomics
    bool active = false;
    sentry_options_t options;
    Dsn dsn;
    QString pendingDir;
    std::map<std::string, std::string> tags;

    std::thread sender;
    std::condition_variable wake;
    bool work = false;
    bool stopping = false;
    // Deadline on the steady clock for the sender. LLONG_MAX means none; sentry_close sets a real
    // one while a request may be under way, hence the atomic.
    std::atomic<long long> abortAtMs{LLONG_MAX};
};

Sdk &sdk()
{
    // Never destroyed: a program that exits without sentry_close() must not
    // die destroying a running sender thread (which would abort it).
    static Sdk *instance = new Sdk;
    return *instance;
}

// Steady time, so a change of the wall clock cannot stretch or cut the grace period at closing.
long long steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void defaultLogger(sentry_level_t level, const char *message, va_list args, void *)
{
    static const char *const names[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    // The lowest level is -1, so adding one gives the index: a warning, level 1, lands on
    // names[2]. Values outside the range are shown as DEBUG.
    const int index = (level >= SENTRY_LEVEL_DEBUG && level <= SENTRY_LEVEL_FATAL) ? int(level) + 1 : 0;
    char text[1024];
    if (std::vsnprintf(text, sizeof text, message, args) < 0)
        return;
    std::fprintf(stderr, "[sentry] %s %s\n", names[index], text);
}

// Warnings and errors always reach the logger; chatter only in debug mode.
// The options are fixed while the session runs, so no lock is needed.
void log(const sentry_options_t &options, sentry_level_t level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void log(const sentry_options_t &options, sentry_level_t level, const char *format, ...)
{
    if (level < SENTRY_LEVEL_WARNING && !options.debug)
        return;
    va_list args;
    va_start(args, format);
    if (options.logger)
        options.logger(level, format, args, options.loggerData);
    else
        defaultLogger(level, format, args, nullptr);
    va_end(args);
}

// Builds the brace-less member list that setScopeFragment expects. Reads the tags, so the caller
// must hold the session mutex.
std::string scopeMembers(const Sdk &s, bool withTags)
{
    std::string out = "\"release\":";
    appendJsonString(out, s.options.release);
    out += ",\"environment\":";
    appendJsonString(out, s.options.environment);
    if (withTags) {
        out += ",\"tags\":{";
        bool first = true;
        for (const auto &[key, value] : s.tags) {
            if (!first)
                out.push_back(',');
            first = false;
            appendJsonString(out, key);
            out.push_back(':');
            appendJsonString(out, value);
        }
        out += "}";
    }
    return out;
}

// Called with the session mutex held, and takes the handler's mutex inside it. Code holding the
// handler's mutex must therefore never ask for the session's, or the two could deadlock.
void publishScope(const Sdk &s)
{
    // Tags that do not fit the crash handler's buffer are left out of crash
    // reports rather than losing release and environment too.
    if (!handler::setScopeFragment(scopeMembers(s, true)))
        handler::setScopeFragment(scopeMembers(s, false));
}

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

// Sends every waiting report; one that fails ends the round, so a broken
// connection is not hammered. A report is deleted only after a 2xx.
void sendPending(Sdk &s)
{
    const QDir dir(s.pendingDir);
    // Time order is newest first, so reversing it sends the oldest report first.
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QString &name : names) {
        // Checked before each file, so closing does not start another request once the grace
        // period is over.
        if (steadyNowMs() >= s.abortAtMs.load())
            return;
        QFile file(dir.filePath(name));
        if (file.size() > kMaxReportBytes) {
            log(s.options, SENTRY_LEVEL_WARNING, "report %s is too large to send; kept", qPrintable(name));
            // A file that cannot be sent is passed over with continue and does not hold up the
            // ones behind it; a failed request ends the round instead.
            continue;
        }
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray body = file.read(kMaxReportBytes + 1);
        file.close();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            log(s.options, SENTRY_LEVEL_WARNING, "report %s is damaged; kept, not sent", qPrintable(name));
            continue;
        }
        // Passes the address of the deadline and not its value, so that one set by sentry_close
        // during the request can still be seen.
        const int status = postReport(s.dsn, body, kRequestTimeout, &s.abortAtMs);
        if (!isSuccess(status)) {
            log(s.options, SENTRY_LEVEL_WARNING, "sending %s failed (status %d); kept for the next start",
                qPrintable(name), status);
            return;
        }
        QFile::remove(dir.filePath(name));
        log(s.options, SENTRY_LEVEL_DEBUG, "sent %s", qPrintable(name));
    }
}

// Body of the sender thread. The mutex is released before sendPending, so callers adding tags or
// events do not wait for the network.
void senderLoop(Sdk *s)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(s->mutex);
            s->wake.wait(lock, [s] { return s->work || s->stopping; });
            // Stops only when no work is left: a request made just before closing still gets its
            // round, limited by the deadline. Several requests during one round merge into a
            // single further round, which lists the directory anew.
            if (!s->work)
                return;
            s->work = false;
        }
        sendPending(*s);
    }
}

std::string uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toStdString();
}

// Copies the bytes in RFC 4122 order, the same order sentry_uuid_as_string reads them in.
sentry_uuid_t toSentryUuid(const QUuid &uuid)
{
    sentry_uuid_t out{};
    const QByteArray raw = uuid.toRfc4122();
    std::memcpy(out.bytes, raw.constData(), sizeof out.bytes);
    return out;
}

// A key holding an explicit null counts as missing, so such a member gets the default value.
bool hasKey(sentry_value_t object, const char *key)
{
    return !sentry_value_is_null(sentry_value_get_by_key(object, key));
}

// Cuts a UTF-8 text to at most max bytes without splitting a character.
std::string cutUtf8(const std::string &text, size_t max)
{
    if (text.size() <= max)
        return text;
    // text[end] is the first byte to be dropped; while it is a continuation byte, the cut would
    // fall inside a character. For bytes 61 C3 A9 and max 2, end moves from 2 to 1 and leaves "a".
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

extern "C" {

sentry_options_t *sentry_options_new(void)
{
    return new sentry_options_t;
}

// For options that were never handed to sentry_init, which deletes them itself.
void sentry_options_free(sentry_options_t *options)
{
    delete options;
}

// Like the other text setters, ignores null options and takes a null string as empty. The text is
// copied, so the caller's buffer need not outlive the call.
void sentry_options_set_dsn(sentry_options_t *options, const char *dsn)
{
    if (options)
        options->dsn = dsn ? dsn : "";
}

void sentry_options_set_release(sentry_options_t *options, const char *release)
{
    if (options)
        options->release = release ? release : "";
}

void sentry_options_set_environment(sentry_options_t *options, const char *environment)
{
    if (options)
        options->environment = environment ? environment : "";
}

void sentry_options_set_database_path(sentry_options_t *options, const char *path)
{
    if (options)
        options->databasePath = path ? path : "";
}

void sentry_options_set_debug(sentry_options_t *options, int debug)
{
    if (options)
        options->debug = debug != 0;
}

void sentry_options_set_logger(sentry_options_t *options, sentry_logger_function_t func, void *userdata)
{
    if (options) {
        options->logger = func;
        options->loggerData = userdata;
    }
}

void sentry_options_set_max_breadcrumbs(sentry_options_t *options, size_t max_breadcrumbs)
{
    if (options)
        options->maxBreadcrumbs = std::min(max_breadcrumbs, handler::kMaxBreadcrumbs);
}

// Returns 0 on success and 1 otherwise. Takes ownership of non-null options on success and failure
// alike, so the caller must not touch or free them afterwards.
int sentry_init(sentry_options_t *options)
{
    if (!options)
        return 1;
    Sdk &s = sdk();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.active || s.sender.joinable()) {
        log(*options, SENTRY_LEVEL_WARNING, "already initialised");
        delete options;
        return 1;
    }
    // From here on s.options is the copy to use, including for the log calls, as the caller's
    // object is gone.
    s.options = std::move(*options);
    delete options;
    if (s.options.databasePath.empty()) {
        log(s.options, SENTRY_LEVEL_ERROR, "no database path: crash reports would have nowhere to go");
        return 1;
    }
    s.pendingDir = QString::fromStdString(s.options.databasePath) + QStringLiteral("/pending");
    if (!QDir().mkpath(s.pendingDir)) {
        log(s.options, SENTRY_LEVEL_ERROR, "cannot create %s", qPrintable(s.pendingDir));
        return 1;
    }
    // An empty DSN is accepted silently and an unusable one with a warning. In both cases reports
    // are still written, but no sender thread is started.
    s.dsn = parseDsn(QString::fromStdString(s.options.dsn));
    if (!s.dsn.valid && !s.options.dsn.empty())
        log(s.options, SENTRY_LEVEL_WARNING, "the DSN is not usable; reports are kept but not sent");
    // Comes after the directory exists, since the handler cannot create it while crashing. On
    // failure active stays false and the other entry points treat the session as closed.
    if (!handler::install(QFile::encodeName(s.pendingDir).toStdString(), s.options.maxBreadcrumbs)) {
        log(s.options, SENTRY_LEVEL_ERROR, "cannot install the crash handler");
        return 1;
    }
    // Each session starts without tags. Publishing at once gives even an early crash its release
    // and environment.
    s.tags.clear();
    publishScope(s);
    s.active = true;
    s.stopping = false;
    s.abortAtMs.store(LLONG_MAX);
    if (s.dsn.valid) {
        // Set before the thread starts, so its first wait returns immediately.
        s.work = true; // what earlier runs left behind
        s.sender = std::thread(senderLoop, &s);
    }
    return 0;
}

// Returns 1 when no session is active. Otherwise it blocks until the sender has ended; reports not
// sent by then stay in the pending directory.
int sentry_close(void)
{
    Sdk &s = sdk();
    std::thread sender;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.active)
            return 1;
        handler::uninstall();
        s.active = false;
        s.stopping = true;
        s.abortAtMs.store(steadyNowMs() + kCloseGraceMs);
        // The thread object is moved out so that it can be joined without the mutex. senderLoop
        // needs that mutex to see stopping, so joining under it would deadlock.
        sender = std::move(s.sender);
    }
    s.wake.notify_all();
    if (sender.joinable())
        sender.join();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Reset after the join, when the sender no longer reads them.
    s.work = false;
    s.stopping = false;
    s.tags.clear();
    return 0;
}

// Consumes the breadcrumb on every path, including when no session is active. The session mutex is
// held just for the check, and serialising happens outside it.
void sentry_add_breadcrumb(sentry_value_t breadcrumb)
{
    Sdk &s = sdk();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.active) {
            sentry_value_decref(breadcrumb);
            return;
        }
    }
    if (!hasKey(breadcrumb, "timestamp"))
        sentry_value_set_by_key(breadcrumb, "timestamp", sentry_value_new_string(isoTimestampNow().c_str()));
    char *json = sentry_value_to_json(breadcrumb);
    std::string text = json ? json : "";
    sentry_free(json);
    if (text.size() >= handler::kBreadcrumbBytes && hasKey(breadcrumb, "message")) {
        // Long messages are cut to fit the crash handler's slot.
        const std::string message = sentry_value_as_string(sentry_value_get_by_key(breadcrumb, "message"));
        // How many bytes must go to get down to 2047: a text of 2100 bytes gives 2100 - 2048 + 1 =
        // 53.
        const size_t overflow = text.size() - handler::kBreadcrumbBytes + 1;
        // Escaping can grow the text, so leave a margin and cut once more if needed.
        for (size_t margin = 16; margin <= 4096 && text.size() >= handler::kBreadcrumbBytes; margin *= 4) {
            // Each try cuts the original message afresh, with margins 16, 64, 256, 1024 and 4096;
            // the first has to cover the three bytes of the ellipsis too. With an overflow of 53,
            // the first try removes 69 bytes. A message shorter than that shrinks to the ellipsis
            // alone.
            const size_t keep = message.size() > overflow + margin ? message.size() - overflow - margin : 0;
            sentry_value_set_by_key(breadcrumb, "message",
                                    sentry_value_new_string((cutUtf8(message, keep) + "\xE2\x80\xA6").c_str()));
            json = sentry_value_to_json(breadcrumb);
            text = json ? json : "";
            sentry_free(json);
        }
    }
    sentry_value_decref(breadcrumb);
    // Text that is still too long, because other members fill the slot, is refused here and the
    // breadcrumb is dropped.
    handler::pushBreadcrumb(text);
}

// Null arguments are ignored and an existing key is overwritten. The whole scope is rebuilt on
// each change, since the handler holds it as finished text.
void sentry_set_tag(const char *key, const char *value)
{
    if (!key || !value)
        return;
    Sdk &s = sdk();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.tags[key] = value;
    if (s.active)
        publishScope(s);
}

void sentry_remove_tag(const char *key)
{
    if (!key)
        return;
    Sdk &s = sdk();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.tags.erase(key);
    if (s.active)
        publishScope(s);
}

// Writes the event to the pending directory and wakes the sender. Consumes the event on every path
// and returns the nil id when nothing was stored; a non-nil id means stored, not yet sent.
sentry_uuid_t sentry_capture_event(sentry_value_t event)
{
    Sdk &s = sdk();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.active || sentry_value_is_null(event)) {
        lock.unlock();
        sentry_value_decref(event);
        return sentry_uuid_t{};
    }
    const QUuid id = QUuid::createUuid();
    std::string eventId;
    for (char c : uuidText(id))
        if (c != '-')
            eventId.push_back(c);
    // Overwrites any id the event came with, so the id inside the report matches the file name and
    // the returned value.
    sentry_value_set_by_key(event, "event_id", sentry_value_new_string(eventId.c_str()));
    if (!hasKey(event, "timestamp"))
        sentry_value_set_by_key(event, "timestamp", sentry_value_new_string(isoTimestampNow().c_str()));
    if (!hasKey(event, "platform"))
        sentry_value_set_by_key(event, "platform", sentry_value_new_string("native"));
    if (!hasKey(event, "level"))
        sentry_value_set_by_key(event, "level", sentry_value_new_string("error"));
    if (!hasKey(event, "release"))
        sentry_value_set_by_key(event, "release", sentry_value_new_string(s.options.release.c_str()));
    if (!hasKey(event, "environment"))
        sentry_value_set_by_key(event, "environment", sentry_value_new_string(s.options.environment.c_str()));
    if (!hasKey(event, "tags")) {
        sentry_value_t tags = sentry_value_new_object();
        for (const auto &[key, value] : s.tags)
            sentry_value_set_by_key(tags, key.c_str(), sentry_value_new_string(value.c_str()));
        sentry_value_set_by_key(event, "tags", tags);
    }
    const bool addCrumbs = !hasKey(event, "breadcrumbs");
    // Everything needed from the session is now in the event, so other threads need not wait while
    // it is turned into text.
    lock.unlock();

    char *json = sentry_value_to_json(event);
    std::string text = json ? json : "";
    sentry_free(json);
    sentry_value_decref(event);
    if (text.size() < 2 || text.front() != '{')
        return sentry_uuid_t{};
    if (addCrumbs) {
        // The ring holds breadcrumbs as JSON text: splice them in.
        text.pop_back();
        text += ",\"breadcrumbs\":";
        text += handler::breadcrumbsJson();
        text += '}';
    }

    lock.lock();
    // Checked again because sentry_close may have run while the mutex was free.
    if (!s.active)
        return sentry_uuid_t{};
    // Written under the mutex, so the session cannot be closed halfway through. QSaveFile keeps
    // the data in a temporary file until the commit, so the sender does not pick up a half-written
    // report.
    QSaveFile file(s.pendingDir + QLatin1Char('/') + QString::fromStdString(uuidText(id)) + QStringLiteral(".json"));
    // Owner-only, like the crash handler's reports: log lines may name files.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !VRO::Files::commitWhole(file)) {
        log(s.options, SENTRY_LEVEL_WARNING, "cannot store an event in %s", qPrintable(s.pendingDir));
        return sentry_uuid_t{};
    }
    if (s.dsn.valid) {
        s.work = true;
        // Unlocked before notifying, so the woken sender does not run straight into a held mutex.
        lock.unlock();
        s.wake.notify_all();
    }
    return toSentryUuid(id);
}

// A null pointer counts as nil, like sixteen zero bytes.
int sentry_uuid_is_nil(const sentry_uuid_t *uuid)
{
    if (!uuid)
        return 1;
    for (char b : uuid->bytes)
        if (b)
            return 0;
    return 1;
}

// str must have room for 37 bytes: 36 characters with dashes and the NUL. A null uuid prints as
// all zeros.
void sentry_uuid_as_string(const sentry_uuid_t *uuid, char str[37])
{
    const QUuid id = uuid ? QUuid::fromRfc4122(QByteArrayView(uuid->bytes, 16)) : QUuid();
    std::snprintf(str, 37, "%s", uuidText(id).c_str());
}

} // extern "C"
