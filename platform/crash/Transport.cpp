/*
 * Turns a DSN string into a target, posts one report there over a blocking socket and reads back
 * only the status code. parseDsn fills a Dsn whose valid flag gates postReport; storeUrl and
 * authHeader then supply the request's path and key header. postReport connects, writes and reads
 * in that order, each step waiting under one shared deadline that abortAtMs can bring forward.
 * Failures come back as -1 or as a Dsn that is not valid.
 */
#include "platform/crash/Transport.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace VRO::crash {
namespace {

constexpr int kMaxResponseHead = 8192;

// Steady clock, so a change of the wall clock does not move a deadline; values meant for abortAtMs
// must use the same clock.
long long steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Accepts 1 to 128 ASCII letters or digits, not just hex digits; this keeps blanks and line breaks
// out of the auth header.
bool isHexKey(const QString &key)
{
    if (key.isEmpty() || key.size() > 128)
        return false;
    for (QChar c : key)
        if (!c.isLetterOrNumber() || c.unicode() > 0x7F)
            return false;
    return true;
}

} // namespace

QString Dsn::storeUrl() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host); // brackets an IPv6 address
    url.setPort(port);
    // pathPrefix ends in a slash, so prefix "/sub/" with project 42 gives "/sub/api/42/store/".
    url.setPath(pathPrefix + QStringLiteral("api/") + projectId + QStringLiteral("/store/"));
    return url.toString(QUrl::FullyEncoded);
}

QByteArray Dsn::authHeader() const
{
    return "Sentry sentry_version=7, sentry_client=vro-crash/1.0, sentry_key=" + publicKey.toLatin1();
}

// Fields are filled as the checks pass, so a rejected text can leave some of them set; only valid
// tells whether the result is usable.
Dsn parseDsn(const QString &text)
{
    Dsn dsn;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return dsn;
    dsn.scheme = url.scheme();
    if (dsn.scheme != QLatin1String("http") && dsn.scheme != QLatin1String("https"))
        return dsn;
    dsn.publicKey = url.userName();
    if (!isHexKey(dsn.publicKey))
        return dsn;
    dsn.host = url.host();
    dsn.port = url.port(dsn.scheme == QLatin1String("https") ? 443 : 80);
    if (dsn.port <= 0 || dsn.port > 65535)
        return dsn;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // "/sub/42/" has become "/sub/42" by now: the slash at index 4 splits it into project "42" and
    // prefix "/sub/". A path of slashes only is empty here and is rejected.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return dsn;
    dsn.projectId = path.mid(slash + 1);
    bool numeric = false;
    dsn.projectId.toULongLong(&numeric);
    if (!numeric || dsn.projectId.size() > 20)
        return dsn;
    dsn.pathPrefix = path.left(slash + 1);
    if (!url.query().isEmpty() || !url.fragment().isEmpty())
        return dsn;
    dsn.valid = true;
    return dsn;
}

int parseHttpStatus(const QByteArray &head)
{
    // "HTTP/1.1 200 OK\r\n": exactly three digits after one blank.
    if (!head.startsWith("HTTP/1.") || head.size() < 12)
        return -1;
    if (head[7] < '0' || head[7] > '9' || head[8] != ' ')
        return -1;
    int status = 0;
    for (int i = 9; i < 12; ++i) {
        if (head[i] < '0' || head[i] > '9')
            return -1;
        status = status * 10 + (head[i] - '0');
    }
    // A fourth digit is refused, so "HTTP/1.1 2000" gives -1; a head that stops right after the
    // third digit passes.
    if (head.size() > 12 && head[12] != ' ' && head[12] != '\r' && head[12] != '\n')
        return -1;
    if (status < 100)
        return -1;
    return status;
}

int postReport(const Dsn &dsn, const QByteArray &body, std::chrono::milliseconds timeout,
               const std::atomic<long long> *abortAtMs)
{
    if (!dsn.valid)
        return -1;
    const long long deadline = steadyNowMs() + timeout.count();
    // Time left, cut to slices of at most 100 ms, and 0 once it is over. Reading abortAtMs anew
    // each time lets another thread shorten a running request.
    const auto remaining = [&]() -> int {
        long long end = deadline;
        if (abortAtMs)
            end = std::min(end, abortAtMs->load());
        const long long left = end - steadyNowMs();
        return left > 0 ? int(std::min<long long>(left, 100)) : 0;
    };
    // Waits in short slices so a close can cut a slow request short.
    const auto waitFor = [&](auto &&done, auto &&step) {
        while (!done()) {
            const int slice = remaining();
            if (slice <= 0)
                return false;
            step(slice);
        }
        return true;
    };

    std::unique_ptr<QTcpSocket> socket;
    const bool tls = dsn.scheme == QLatin1String("https");
    if (tls) {
        if (!QSslSocket::supportsSsl())
            return -1;
        auto *ssl = new QSslSocket;
        socket.reset(ssl);
        ssl->connectToHostEncrypted(dsn.host, quint16(dsn.port));
        if (!waitFor([&] { return ssl->isEncrypted(); },
                     [&](int ms) {
                         if (ssl->state() == QAbstractSocket::UnconnectedState)
                             return;
                         ssl->waitForEncrypted(ms);
                     })
            || !ssl->isEncrypted())
            return -1;
    } else {
        socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(dsn.host, quint16(dsn.port));
        // A refused connection also ends the wait; the state check after it tells the two outcomes
        // apart.
        if (!waitFor([&] { return socket->state() == QAbstractSocket::ConnectedState
                                  || socket->state() == QAbstractSocket::UnconnectedState; },
                     [&](int ms) { socket->waitForConnected(ms); })
            || socket->state() != QAbstractSocket::ConnectedState)
            return -1;
    }

    const QUrl url(dsn.storeUrl());
    QByteArray request = "POST " + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\n";
    request += "Host: " + url.host(QUrl::FullyEncoded).toLatin1() + ':' + QByteArray::number(dsn.port) + "\r\n";
    request += "Content-Type: application/json\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "X-Sentry-Auth: " + dsn.authHeader() + "\r\n";
    request += "Connection: close\r\n\r\n";
    request += body;
    socket->write(request);
    if (!waitFor([&] { return socket->bytesToWrite() == 0 || socket->state() != QAbstractSocket::ConnectedState; },
                 [&](int ms) { socket->waitForBytesWritten(ms); })
        || socket->bytesToWrite() != 0)
        return -1;

    QByteArray head;
    const auto haveStatusLine = [&] { return head.contains('\n') || head.size() >= kMaxResponseHead; };
    // A timeout here is no failure by itself: whatever has arrived is still judged below.
    waitFor(
        [&] {
            head += socket->read(kMaxResponseHead - head.size());
            return haveStatusLine() || socket->state() == QAbstractSocket::UnconnectedState;
        },
        [&](int ms) { socket->waitForReadyRead(ms); });
    // Picks up bytes that came in during the last wait slice; the cap keeps head within 8192
    // bytes.
    head += socket->read(kMaxResponseHead - head.size());
    socket->abort();
    // Without the line end the status could be cut short, and parseHttpStatus alone would accept
    // 12 bytes.
    if (!head.contains('\n'))
        return -1;
    return parseHttpStatus(head);
}

} // namespace VRO::crash
