#pragma once

#include "diagnostics/usage/UsageMetrics.h"

#include <QJsonObject>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace VRO::telemetry {

// Records, per run, opening and closing, whether the user was active in each
// two-minute interval and the usage counters, one JSON object per line in
// "activity.jsonl", and uploads pending lines at start and at quit. Sends
// nothing unless an endpoint is configured; writes nothing when switched off.
class ActivityMonitor : public QObject
{
    Q_OBJECT
public:
    explicit ActivityMonitor(QObject *parent);
    ~ActivityMonitor() override;

    // False when "VRO_TELEMETRY_DISABLE" is non-zero.
    static bool isEnabled();
    // "VRO_TELEMETRY_URL" when set, else the built-in endpoint (empty by
    // default: records are kept, nothing is sent).
    static QUrl endpoint();
    static QJsonObject makeUsageRecord(const UsageMetrics::Counts &counts);

    // Creates the folder when missing.
    QString localLogPath() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // "active" is written only when activity is 0 or more.
    void appendRecord(const QString &kind, int activity);
    void appendUsageRecord();
    void uploadPending(bool wait);
    void flushOnClose();

public slots:
    void onSampleTick();

private:
    void appendJson(const QJsonObject &record);
    void completeUpload(QNetworkReply *reply, int linesSent);

    QTimer *m_sampleTimer = nullptr;
    QNetworkAccessManager *m_network = nullptr; // present: telemetry is on
    bool m_active = false;
    bool m_uploadInFlight = false;
    bool m_flushed = false;
    QString m_sessionId;
    QString m_version;
    QString m_os;
};

} // namespace VRO::telemetry
