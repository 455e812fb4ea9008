#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>

// Where and how reports travel: the DSN's parts and one HTTP POST.
namespace VRO::crash {

struct Dsn
{
    bool valid = false;
    QString scheme; // "http" or "https"
    QString host;
    int port = 0;
    QString pathPrefix; // path before the project id, "/" when none
    QString projectId;
    QString publicKey;

    // "<scheme>://<host>:<port><prefix>api/<project>/store/"
    QString storeUrl() const;
    QByteArray authHeader() const;
};

// "<scheme>://<public key>[:<secret>]@<host>[:<port>]/[<path>/]<project id>";
// anything else is invalid. The secret part, if any, is never kept.
Dsn parseDsn(const QString &text);

// The status code of an HTTP/1.x status line at the start of head, or -1.
int parseHttpStatus(const QByteArray &head);

// POSTs a JSON body to the DSN's store address with a blocking socket (no
// event loop needed). Returns the HTTP status, or -1 when there was no
// complete status line before the deadline or abortAt passed.
int postReport(const Dsn &dsn, const QByteArray &body, std::chrono::milliseconds timeout,
               const std::atomic<long long> *abortAtMs = nullptr);

} // namespace VRO::crash
