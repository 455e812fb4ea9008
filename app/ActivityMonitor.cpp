/*
 * Appends activity and usage records to a local log, one JSON object per line, and posts them in
 * batches to an HTTP endpoint. The constructor writes "open" and uploads what is pending without
 * waiting; a timer then adds samples, and closing adds the last records and waits briefly for one
 * more upload. uploadPending counts the lines it takes and completeUpload cuts that many from the
 * front of the log, so writers may only add at its end. A null m_network means switched off, and
 * both writing and uploading stop there.
 */
#include "app/ActivityMonitor.h"

#include "diagnostics/lifecycle/Lifecycle.h"
#include "platform/files/SaveFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#ifndef VRO_TELEMETRY_DEFAULT_URL
#define VRO_TELEMETRY_DEFAULT_URL ""
#endif

namespace VRO::telemetry {
namespace {

constexpr int kSampleIntervalMs = 120000;
constexpr int kQuitWaitMs = 2500;
// A background upload that never finishes would block every later one.
constexpr int kTransferTimeoutMs = 30000;
// One request carries at most this much; the rest waits for the next.
constexpr qint64 kMaxUploadBytes = 4 * 1024 * 1024;
// A JSON object cut at this length no longer parses, so uploadPending leaves it out of the request
// but still counts its line.
constexpr qint64 kMaxLineBytes = 1024 * 1024;

// Reads one line of the log, however long; keeps at most kMaxLineBytes of it.
// Returns false at the end of the file.
bool readLogLine(QFile &file, QByteArray &line)
{
    line.clear();
    if (file.atEnd())
        return false;
    bool complete = false;
    while (!complete && !file.atEnd()) {
        // One call returns at most 64 KB, so a longer line comes in pieces until one ends in a
        // newline: a 150 KB line takes three reads.
        const QByteArray chunk = file.readLine(64 * 1024);
        if (chunk.isEmpty())
            break;
        complete = chunk.endsWith('\n');
        // Past the limit the pieces are still read but not kept, which leaves the file positioned
        // at the start of the next line.
        if (line.size() < kMaxLineBytes)
            line += chunk.left(kMaxLineBytes - line.size());
    }
    line = line.trimmed();
    return true;
}

} // namespace

ActivityMonitor::ActivityMonitor(QObject *parent)
    : QObject(parent)
{
    // Returning here leaves m_network null, with no event filter and no timer, so later calls
    // write and send nothing.
    if (!isEnabled())
        return;
    m_sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_version = QCoreApplication::applicationVersion();
    m_os = QSysInfo::prettyProductName();

    m_network = new QNetworkAccessManager(this);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);

    appendRecord(QStringLiteral("open"), -1);
    uploadPending(false);

    m_sampleTimer = new QTimer(this);
    m_sampleTimer->setInterval(kSampleIntervalMs);
    connect(m_sampleTimer, &QTimer::timeout, this, &ActivityMonitor::onSampleTick);
    m_sampleTimer->start();
    // The destructor flushes as well, for a monitor destroyed without this signal; m_flushed lets
    // only the first of the two do the work.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ActivityMonitor::flushOnClose);
}

ActivityMonitor::~ActivityMonitor()
{
    flushOnClose();
}

bool ActivityMonitor::isEnabled()
{
    // An unset variable and one that is not a whole number both read as 0, so "1" switches
    // telemetry off while "yes" leaves it on.
    return qEnvironmentVariableIntValue("VRO_TELEMETRY_DISABLE") == 0;
}

QUrl ActivityMonitor::endpoint()
{
    // A variable that is set but empty still wins over the built-in address; uploadPending then
    // finds an empty URL and sends nothing.
    const QString url = qEnvironmentVariableIsSet("VRO_TELEMETRY_URL")
                            ? qEnvironmentVariable("VRO_TELEMETRY_URL")
                            : QStringLiteral(VRO_TELEMETRY_DEFAULT_URL);
    return QUrl(url, QUrl::StrictMode);
}

QJsonObject ActivityMonitor::makeUsageRecord(const UsageMetrics::Counts &counts)
{
    QJsonObject values;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        values.insert(it.key(), qint64(it.value()));
    return QJsonObject{{QStringLiteral("t"), QDateTime::currentSecsSinceEpoch()},
                       {QStringLiteral("ev"), QStringLiteral("usage")},
                       {QStringLiteral("counts"), values}};
}

QString ActivityMonitor::localLogPath() const
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(dir);
    return dir + QStringLiteral("/activity.jsonl");
}

bool ActivityMonitor::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
        // Only notes that input happened; the event itself goes on to its receiver. onSampleTick
        // reads the flag and clears it for the next interval.
        m_active = true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ActivityMonitor::appendJson(const QJsonObject &record)
{
    if (!m_network) // switched off: not even a file
        return;
    const QString path = localLogPath();
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    // A last line cut short (a crash while writing) must not swallow this record.
    if (file.size() > 0) {
        // The added newline closes the broken line off as a line of its own, which uploadPending
        // later counts but does not send. The size check above keeps the seek from going to -1 in
        // an empty file.
        QFile last(path);
        if (last.open(QIODevice::ReadOnly) && last.seek(last.size() - 1) && last.read(1) != "\n")
            file.write("\n");
    }
    file.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
}

void ActivityMonitor::appendRecord(const QString &kind, int activity)
{
    QJsonObject record{{QStringLiteral("t"), QDateTime::currentSecsSinceEpoch()}, {QStringLiteral("ev"), kind}};
    if (activity >= 0)
        record.insert(QStringLiteral("active"), activity);
    appendJson(record);
}

void ActivityMonitor::appendUsageRecord()
{
    const UsageMetrics::Counts counts = UsageMetrics::take();
    if (!counts.isEmpty())
        appendJson(makeUsageRecord(counts));
}

void ActivityMonitor::onSampleTick()
{
    appendRecord(QStringLiteral("sample"), m_active ? 1 : 0);
    m_active = false;
    appendUsageRecord();
}

void ActivityMonitor::uploadPending(bool wait)
{
    if (!m_network || (m_uploadInFlight && !wait))
        return;
    QUrl url = endpoint();
    if (url.isEmpty() || !url.isValid()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return;

    QFile file(localLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonArray records;
    qint64 bytes = 0;
    int lines = 0;
    QByteArray line;
    // The size is tested before a line is read, so a batch can pass the cap by up to one line.
    while (bytes < kMaxUploadBytes && readLogLine(file, line)) {
        if (line.isEmpty())
            continue;
        // Lines that do not parse are counted too, so a successful upload clears them away with
        // the rest. Blank lines are not counted, here or in completeUpload; the two must agree.
        ++lines;
        bytes += line.size();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            records.append(doc.object());
    }
    file.close();
    if (records.isEmpty())
        return;

    const QJsonObject body{{QStringLiteral("sessionId"), m_sessionId},
                           {QStringLiteral("version"), m_version},
                           {QStringLiteral("os"), m_os},
                           {QStringLiteral("records"), records}};
    // Replaces any query the configured address already had.
    url.setQuery(QStringLiteral("action=heartbeat"));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(kTransferTimeoutMs);
    m_uploadInFlight = true;
    QNetworkReply *reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));

    if (!wait) {
        connect(reply, &QNetworkReply::finished, this, [this, reply, lines] { completeUpload(reply, lines); });
        return;
    }
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kQuitWaitMs, Qt::CoarseTimer, &loop, &QEventLoop::quit);
    // Runs until the reply finishes or kQuitWaitMs has passed, whichever is first. User input is
    // held back so that nobody can start new work in a closing window.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (reply->isFinished()) {
        completeUpload(reply, lines);
        return;
    }
    // Too late to wait for: its lines stay and go with the next upload.
    m_uploadInFlight = false;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void ActivityMonitor::completeUpload(QNetworkReply *reply, int linesSent)
{
    m_uploadInFlight = false;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only status 200 counts as received. After any other answer, even a 204, the lines stay in
    // the log and are sent again.
    if (reply->error() != QNetworkReply::NoError || status != 200)
        return;

    // Drop the lines that were sent; whatever was appended meanwhile stays,
    // copied byte for byte.
    QFile file(localLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    int skipped = 0;
    QByteArray line;
    // Reads with the same function and the same blank-line rule as uploadPending, so it stops just
    // behind the last line taken: with 10 taken and 12 in the log, the last 2 are copied.
    while (skipped < linesSent && readLogLine(file, line))
        if (!line.isEmpty())
            ++skipped;
    // The rest goes to a temporary file that replaces the log only on commit, so a failed copy
    // leaves the old log whole.
    QSaveFile out(localLogPath());
    if (!out.open(QIODevice::WriteOnly))
        return;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(256 * 1024);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return;
        }
    }
    file.close();
    Files::commitWhole(out);
}

void ActivityMonitor::flushOnClose()
{
    if (m_flushed || !m_network)
        return;
    // Set before the work, because the wait in uploadPending runs an event loop from which this
    // method could be called again.
    m_flushed = true;
    lifecycle::Span span(QStringLiteral("shutdown telemetry flush"));
    // The unfinished interval gets its own sample, and "close" comes last; all are in the file
    // before the upload reads it.
    appendRecord(QStringLiteral("sample"), m_active ? 1 : 0);
    appendUsageRecord();
    appendRecord(QStringLiteral("close"), -1);
    uploadPending(true);
}

} // namespace VRO::telemetry
