/*
 * Fetches a JSON feed, offers the version it names if that is newer than the running one, then
 * downloads the installer, compares its SHA-256 with the feed's and starts it. Control runs from
 * requestFeed through onFeedReply and offerUpdate to downloadAndRun, with both network steps
 * finishing in handlers run from the event loop. `busy` is shared by the feed request and the
 * download, so one excludes the other. The `interactive` flag travels along the feed path and
 * decides whether a failed or fruitless check is told to the user. Once a download was accepted,
 * its failures are reported, except the user's own cancel.
 */
#include "app/UpdateCheck.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>
#include <QWidget>

#include <algorithm>
#include <memory>

#ifndef VRO_UPDATE_DEFAULT_URL
// A build can define its own address; VRO_UPDATE_URL in the environment goes before either.
#define VRO_UPDATE_DEFAULT_URL ""
#endif

namespace VRO {

namespace {

// Holds one version: skipping another replaces it. Only the startup check reads it.
const QString kSkippedKey = QStringLiteral("Updates/SkippedVersion");
// Qt counts this from the last bytes moved, so it bounds a silent connection and not the whole
// transfer.
constexpr int kTransferTimeoutMs = 15000;
// The network is read no further ahead than this of the disk.
constexpr qint64 kChunk = 1024 * 1024;
// Reads back what was written: the digest that decides is that of the bytes
// that will run, not of those that came over the network.
QString fileDigest(const QString &path)
{
    // An empty result stands for a file that could not be opened or read. It can't equal the
    // expected digest, which isHexDigest has held to 64 characters.
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

QString runningVersionText()
{
    const QString full = QCoreApplication::applicationVersion();
    // Drops build metadata for display: "1.4.2+abc" is shown as "1.4.2".
    const qsizetype plus = full.indexOf(QLatin1Char('+'));
    return plus >= 0 ? full.left(plus) : full;
}

// A SHA-256 digest is 32 bytes, hence 64 hex characters. Upper-case letters fail, so callers lower
// the text first.
bool isHexDigest(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')))
            return false;
    return true;
}

// A reply made from this request must be passed to holdRedirectsToTheRule: under this policy a
// redirect waits until redirectAllowed is emitted. The cache is bypassed so that an old feed is
// not taken for the current one.
QNetworkRequest freshRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Every hop is checked by holdRedirectsToTheRule.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    return request;
}

// Carries the refused address from the redirect handler to failureText. Its presence also tells a
// refused hop from a cancel by the user, as both end in OperationCanceledError.
const char *const kRefusedHopProperty = "vroRefusedHop";

// A redirect is followed only where the first address could have pointed.
void holdRedirectsToTheRule(QNetworkReply *reply)
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &to) {
        if (UpdateChecker::isAllowedRedirect(reply->url(), to)) {
            emit reply->redirectAllowed();
            return;
        }
        // Set before abort(), because the finished handler that abort() brings on reads it.
        reply->setProperty(kRefusedHopProperty, to.toDisplayString());
        reply->abort();
    });
}

// Why the reply failed, in words for the user.
QString failureText(const QNetworkReply *reply)
{
    // Looked at first, since after an abort errorString() would only speak of a cancelled
    // operation.
    const QString hop = reply->property(kRefusedHopProperty).toString();
    if (!hop.isEmpty())
        return UpdateChecker::tr("The server redirected to %1, which is not allowed: updates come over HTTPS, or "
                                 "over plain HTTP from this machine only.")
            .arg(hop);
    return reply->errorString();
}

// The length the server announces, or -1.
qint64 announcedLength(const QNetworkReply *reply)
{
    // The -1 passes every "larger than the limit" test, so a server that announces nothing is
    // bounded by counting the bytes as they come.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

// What one download holds while it runs. Its folder goes with it unless the
// installer was started from there: a download that fails, or whose checker
// goes first, leaves nothing behind.
struct Download
{
    QTemporaryDir folder;
    QFile file;
    // The dialog is a child of the window and may be deleted before the download ends.
    QPointer<QProgressDialog> progress;
    qint64 received = 0;
    // These two flags keep the real cause of an abort, which the reply itself reports only as a
    // cancel.
    bool tooLarge = false;
    bool writeFailed = false;
    explicit Download(const QString &pattern) : folder(pattern) {}
    ~Download()
    {
        // Closed before the members go: the folder's own destructor deletes its contents, and
        // Windows does not delete a file that is still open.
        file.close();
        if (progress)
            progress->deleteLater();
    }
};

} // namespace

UpdateChecker::UpdateChecker(QWidget *parent, const QString &feedUrl)
    : QObject(parent), downloadDir(QDir::tempPath()), window(parent),
      network(new QNetworkAccessManager(this)), feed(feedUrl.isEmpty() ? configuredFeedUrl() : feedUrl)
{
    network->setTransferTimeout(kTransferTimeoutMs);
}

QString UpdateChecker::configuredFeedUrl()
{
    // Trimmed, so a variable holding only spaces counts as unset.
    const QString env = qEnvironmentVariable("VRO_UPDATE_URL").trimmed();
    return env.isEmpty() ? QStringLiteral(VRO_UPDATE_DEFAULT_URL) : env;
}

// HTTPS is accepted for every host, plain HTTP only for the three loopback names. The host is
// compared whole and the port is not looked at, so HTTP to localhost passes on any port. Other
// schemes, and addresses without a host, are refused.
bool UpdateChecker::isAllowedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    const QString host = url.host().toLower();
    return scheme == QLatin1String("http")
           && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"));
}

// Stricter than isAllowedUrl alone: going from HTTPS to plain HTTP is refused even when the target
// is localhost, while HTTP on localhost may lead to HTTPS elsewhere.
bool UpdateChecker::isAllowedRedirect(const QUrl &from, const QUrl &to)
{
    const bool downgrade = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                           && to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
    return !downgrade && isAllowedUrl(to);
}

// Compares numbers segment by segment, so "1.10.0" is newer than "1.9.3", which a text comparison
// would order the other way. Build metadata after "+" in the running version does not count, and
// equal versions are not newer.
bool UpdateChecker::isNewer(const QString &feedVersion, const QString &runningVersion)
{
    QString running = runningVersion;
    if (const qsizetype plus = running.indexOf(QLatin1Char('+')); plus >= 0)
        running = running.left(plus);
    return QVersionNumber::compare(QVersionNumber::fromString(feedVersion), QVersionNumber::fromString(running)) > 0;
}

// Decimal megabytes with one digit: 12345678 bytes give "12.3 MB".
QString UpdateChecker::sizeText(long long bytes)
{
    return QStringLiteral("%1 MB").arg(double(bytes) / 1000000.0, 0, 'f', 1);
}

void UpdateChecker::checkOnStartup()
{
    requestFeed(false);
}

void UpdateChecker::checkInteractive()
{
    requestFeed(true);
}

void UpdateChecker::requestFeed(bool interactive)
{
    // A check asked for during another request or a download is dropped.
    if (busy)
        return;
    if (feed.isEmpty()) {
        // Failures found before anything is sent take the same way as network errors, so a startup
        // check stays silent about them too. `busy` is not set yet and needs no reset.
        onFeedReply(interactive, {}, tr("No update server is configured."));
        return;
    }
    // The leading slash replaces the feed's whole path: a feed at host/app/x still asks for
    // host/releases/latest.json, so only its scheme, host and port matter.
    const QUrl url = QUrl(feed).resolved(QUrl(QStringLiteral("/releases/latest.json")));
    if (!isAllowedUrl(url)) {
        onFeedReply(interactive, {}, tr("The update server must be reached over HTTPS."));
        return;
    }
    busy = true;
    QNetworkReply *reply = network->get(freshRequest(url));
    holdRedirectsToTheRule(reply);
    // Read as it comes and never held past the bound: a feed that runs on
    // must not grow the program until it fails.
    reply->setReadBufferSize(kMaxFeedBytes + 1);
    // Shared by the handlers below, which run after this function has returned.
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    auto lateFor = std::make_shared<bool>(false);
    // Reads up to one byte past the bound, which tells a feed that just fits from one that is
    // larger: with a bound of 100, 100 bytes pass and 101 set tooLarge. An announced length over
    // the bound stops it before the body is read. Once set, tooLarge stays set.
    const auto take = [reply, body, tooLarge] {
        if (*tooLarge || announcedLength(reply) > kMaxFeedBytes) {
            *tooLarge = true;
            return;
        }
        *body += reply->read(kMaxFeedBytes + 1 - body->size());
        *tooLarge = body->size() > kMaxFeedBytes;
    };
    // Kept apart from `take`, which the finished handler calls alone when there is nothing left to
    // abort.
    const auto takeOrStop = [reply, take, tooLarge] {
        take();
        if (*tooLarge)
            reply->abort();
    };
    // Lets the announced length be judged as soon as the headers are in.
    connect(reply, &QNetworkReply::metaDataChanged, this, takeOrStop);
    connect(reply, &QNetworkReply::readyRead, this, takeOrStop);
    // The transfer time-out is met by a byte now and then; this is not.
    QTimer::singleShot(feedDeadlineMs, reply, [reply, lateFor] {
        *lateFor = true;
        reply->abort();
    });
    // Whole seconds for the message; a deadline of 2500 ms would read as 2 s.
    const int deadlineSeconds = feedDeadlineMs / 1000;
    connect(reply, &QNetworkReply::finished, this, [this, reply, interactive, take, body, tooLarge, lateFor,
                                                    deadlineSeconds] {
        reply->deleteLater();
        // Cleared before onFeedReply, which can lead straight on to downloadAndRun, and that
        // returns at once while `busy` is set.
        busy = false;
        // Picks up bytes that are still in the reply's buffer when it ends.
        if (reply->error() == QNetworkReply::NoError)
            take();
        // Tested before the reply's error, because the abort made for an oversized feed looks like
        // a cancel there.
        if (*tooLarge) {
            if (interactive)
                VRO::PlainMessageBox::warning(window, tr("Check for Updates"),
                                              tr("The update feed is larger than %1 and was not read.")
                                                  .arg(sizeText(kMaxFeedBytes)));
            return;
        }
        QString error;
        // The deadline also ends in an abort, so its flag is asked before the reply's own error.
        if (*lateFor)
            error = tr("The update server did not send its feed within %1 s.").arg(deadlineSeconds);
        else if (reply->error() != QNetworkReply::NoError)
            error = failureText(reply);
        onFeedReply(interactive, error.isEmpty() ? *body : QByteArray(), error);
    });
}

void UpdateChecker::onFeedReply(bool interactive, const QByteArray &body, const QString &networkError)
{
    if (!networkError.isEmpty()) {
        if (interactive)
            VRO::PlainMessageBox::warning(window, tr("Check for Updates"),
                                 tr("Could not reach the update server.\n\n%1").arg(networkError));
        return;
    }
    // Text that is not a JSON object gives an empty one; its missing fields then fail the check
    // below like any other unusable feed.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QString versionText = object.value(QStringLiteral("version")).toString();
    const QString url = object.value(QStringLiteral("url")).toString();
    const QString sha256 = object.value(QStringLiteral("sha256")).toString().toLower();
    const double size = object.value(QStringLiteral("sizeBytes")).toDouble();
    // JSON numbers arrive as doubles, and casting one outside the range of long long is undefined.
    // 9.0e18 lies below the maximum of about 9.22e18. A missing, negative or huge size becomes 0,
    // and offerUpdate then leaves the size out.
    const long long sizeBytes = size > 0 && size < 9.0e18 ? static_cast<long long>(size) : 0;
    // A digest that cannot be checked, or a download that could be swapped
    // on its way, is no update at all.
    if (QVersionNumber::fromString(versionText).isNull() || url.isEmpty() || !isHexDigest(sha256)
        || !isAllowedUrl(QUrl(url))) {
        if (interactive)
            VRO::PlainMessageBox::warning(window, tr("Check for Updates"), tr("The update feed could not be read."));
        return;
    }
    if (isNewer(versionText, QCoreApplication::applicationVersion())) {
        // Only the exact text that was skipped is passed over, and only at startup: a check by
        // hand offers it again, and so does a later version at startup.
        if (!interactive && QSettings().value(kSkippedKey).toString() == versionText)
            return;
        offerUpdate(interactive, versionText, url, sha256, sizeBytes);
        return;
    }
    if (interactive)
        VRO::PlainMessageBox::information(window, tr("Check for Updates"), tr("You're up to date (v%1).").arg(runningVersionText()));
}

void UpdateChecker::offerUpdate(bool interactive, const QString &version, const QString &url, const QString &sha256,
                                long long sizeBytes)
{
    QString text = tr("VRO Quillet v%1 is available (you have v%2).").arg(version, runningVersionText());
    if (sizeBytes > 0)
        text += tr("\n\nDownload size: %1").arg(sizeText(sizeBytes));
    text += tr("\n\nUpdate now? VRO Quillet will close and the installer will run.");
    QMessageBox box(QMessageBox::Information, tr("Update Available"), text, QMessageBox::NoButton, window);
    // The version text comes from the feed; as plain text, markup in it is shown and not
    // interpreted.
    box.setTextFormat(Qt::PlainText);
    QPushButton *now = box.addButton(tr("Update Now"), QMessageBox::AcceptRole);
    box.addButton(tr("Later"), QMessageBox::RejectRole);
    // Null for a check by hand, which is why `skip` is tested before the comparison below.
    QPushButton *skip = interactive ? nullptr : box.addButton(tr("Skip This Version"), QMessageBox::DestructiveRole);
    box.setDefaultButton(now);
    // Runs its own event loop, so another check may begin while the box is open; downloadAndRun
    // tests `busy` again for that reason.
    box.exec();
    // "Later" stores nothing, so the next check offers the version again.
    if (skip && box.clickedButton() == skip)
        QSettings().setValue(kSkippedKey, version);
    else if (box.clickedButton() == now)
        downloadAndRun(version, url, sha256);
}

void UpdateChecker::downloadAndRun(const QString &version, const QString &url, const QString &sha256)
{
    if (busy)
        return;
    const QUrl source(url);
    // Tests its own arguments again, so the rule holds here whatever the caller did.
    if (!isAllowedUrl(source) || !isHexDigest(sha256.toLower())) {
        VRO::PlainMessageBox::warning(window, tr("Update"), tr("The downloaded installer failed verification. Please try again."));
        return;
    }
    // Takes the last part of the address's path, decoded first so that an encoded slash counts as
    // a separator and does not end up in the name.
    QString name = QFileInfo(source.path(QUrl::FullyDecoded)).fileName();
    // The two dot names would point at the folder itself or its parent, not at a file in it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("VRO Quillet-%1-Setup.exe").arg(version);
    // A folder made for this download, readable by its owner alone and
    // under a name nobody can guess: nothing planted at a known name in the
    // shared temporary folder can be written through or started.
    auto download = std::make_shared<Download>(QDir(downloadDir).filePath(QStringLiteral("vro-update-XXXXXX")));
    if (!download->folder.isValid()) {
        VRO::PlainMessageBox::warning(window, tr("Update"), tr("Could not write the installer to %1.").arg(downloadDir));
        return;
    }
    const QString path = QDir(download->folder.path()).filePath(name);
    download->file.setFileName(path);
    // NewOnly fails if the file already exists, so nothing already there is written over.
    if (!download->file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Released before the message, so the folder is gone while the box waits.
        download.reset();
        VRO::PlainMessageBox::warning(window, tr("Update"), tr("Could not write the installer to %1.").arg(path));
        return;
    }
    // Set only after the last early return, so the finished handler is the one place that has to
    // clear it.
    busy = true;
    auto *progress = new QProgressDialog(tr("Downloading VRO Quillet v%1\u2026").arg(version), tr("Cancel"), 0, 100, window);
    download->progress = progress;
    progress->setMinimumDuration(0);
    progress->setWindowModality(Qt::WindowModal);
    progress->setValue(0);
    progress->show();

    QNetworkReply *reply = network->get(freshRequest(source));
    holdRedirectsToTheRule(reply);
    // With a bounded buffer Qt stops reading from the network until `take` has emptied it to the
    // disk.
    reply->setReadBufferSize(kChunk);
    const qint64 limit = maxDownloadBytes;
    // Whole chunks go to the disk as they come, each counted against the
    // limit before it is written; a write that fails ends the download.
    auto take = [reply, download, limit] {
        if (announcedLength(reply) > limit)
            download->tooLarge = true;
        while (!download->tooLarge && !download->writeFailed && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(std::min(reply->bytesAvailable(), kChunk));
            // With full chunks of 1048576 bytes and a limit of 2500000, two are written and the
            // third, which would make 3145728, stops the download unwritten.
            if (download->received + chunk.size() > limit) {
                download->tooLarge = true;
                break;
            }
            // A short write counts as a failure, since the file would then miss bytes.
            if (download->file.write(chunk) != chunk.size())
                download->writeFailed = true;
            download->received += chunk.size();
        }
        if (download->tooLarge || download->writeFailed)
            reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, take);
    connect(reply, &QNetworkReply::readyRead, this, take);
    // The total is -1 while the server has announced no length, and the bar then stays at 0. A
    // modal progress dialog processes events inside setValue, so other handlers can run from here.
    connect(reply, &QNetworkReply::downloadProgress, progress, [progress](qint64 got, qint64 total) {
        if (total > 0)
            progress->setValue(int(got * 100 / total));
    });
    // Cancel ends in the finished handler with OperationCanceledError, which is left unreported
    // there.
    connect(progress, &QProgressDialog::canceled, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this, [this, reply, download, path, sha256, take, limit] {
        reply->deleteLater();
        busy = false;
        if (reply->error() == QNetworkReply::NoError)
            take();
        // Where the bytes came from, after every hop, is held to the rule too.
        const bool written = reply->error() == QNetworkReply::NoError && isAllowedUrl(reply->url())
                             && !download->tooLarge
                             && !download->writeFailed && download->file.error() == QFileDevice::NoError
                             && download->file.flush();
        // Closed before the digest reads it back and before it is started. The flush above comes
        // first so that a failure to write the last bytes still counts.
        download->file.close();
        if (download->progress)
            download->progress->deleteLater();
        const bool verified = written && fileDigest(path) == sha256.toLower();
        // Removed now and not with the Download, which lives on while one of the messages below is
        // open.
        if (!verified)
            download->folder.remove();
        // The flags go before the reply's error, as the abort they caused would pass for a cancel
        // by the user.
        if (download->tooLarge) {
            VRO::PlainMessageBox::warning(window, tr("Update"),
                                 tr("The download is larger than %1 and was stopped.").arg(sizeText(limit)));
            return;
        }
        if (download->writeFailed) {
            VRO::PlainMessageBox::warning(window, tr("Update"), tr("Could not write the installer to %1.").arg(path));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            // A cancel by the user is not said again; a refused hop is.
            if (reply->error() != QNetworkReply::OperationCanceledError
                || reply->property(kRefusedHopProperty).isValid())
                VRO::PlainMessageBox::warning(window, tr("Update"),
                                              tr("Download failed.\n\n%1").arg(failureText(reply)));
            return;
        }
        // Reached with no network error, so this covers a digest that differs, a final address
        // outside the rule, and a flush that failed.
        if (!verified) {
            VRO::PlainMessageBox::warning(window, tr("Update"), tr("The downloaded installer failed verification. Please try again."));
            return;
        }
        // Where files carry an execute permission, a freshly written one lacks it and could not be
        // started.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        // The path is passed as the program with an empty argument list, so spaces in it do not
        // split it.
        if (QProcess::startDetached(path, {})) {
            // The installer runs from this folder, so it must outlast the Download. After a failed
            // start the folder is still removed.
            download->folder.setAutoRemove(false);
            if (window)
                window->close();
        } else {
            VRO::PlainMessageBox::warning(window, tr("Update"), tr("Could not start the installer:\n%1").arg(path));
        }
    });
}

} // namespace VRO
