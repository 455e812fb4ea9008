#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QUrl;
class QWidget;

namespace VRO {

// Asks the release feed for a newer version, downloads the installer and
// runs it only when its SHA-256 digest matches the feed's.
class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    // feedUrl empty: the configured one (VRO_UPDATE_URL, else the build
    // setting); still empty means no update server.
    explicit UpdateChecker(QWidget *parent, const QString &feedUrl = QString());

    static QString configuredFeedUrl();
    // HTTPS anywhere; plain HTTP only to this machine.
    static bool isAllowedUrl(const QUrl &url);
    // One hop of a redirect: to an allowed address, and never from HTTPS
    // to plain HTTP.
    static bool isAllowedRedirect(const QUrl &from, const QUrl &to);
    static bool isNewer(const QString &feedVersion, const QString &runningVersion);
    // "12.3 MB" for 12345678 bytes.
    static QString sizeText(long long bytes);

    void checkOnStartup();
    void checkInteractive();
    void requestFeed(bool interactive);
    void onFeedReply(bool interactive, const QByteArray &body, const QString &networkError);
    void offerUpdate(bool interactive, const QString &version, const QString &url, const QString &sha256,
                     long long sizeBytes);
    void downloadAndRun(const QString &version, const QString &url, const QString &sha256);

    bool isBusy() const { return busy; }
    // Under which each download gets a private folder of its own; the
    // system's temporary folder by default.
    QString downloadDir;
    // A larger download is stopped and said to be too large.
    long long maxDownloadBytes = 4ll * 1024 * 1024 * 1024;
    // A feed is a few hundred bytes; a larger one is not read.
    static constexpr long long kMaxFeedBytes = 1024 * 1024;
    // The longest a feed may take in all, however steadily it trickles.
    int feedDeadlineMs = 30000;

private:
    QPointer<QWidget> window;
    QNetworkAccessManager *network = nullptr;
    QString feed;
    bool busy = false;
};

} // namespace VRO
