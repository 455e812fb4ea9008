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
#include <QProcess>
#include <QTemporaryDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QVersionNumber>
#include <QWidget>

#ifndef VRO_UPDATE_DEFAULT_URL
#define VRO_UPDATE_DEFAULT_URL ""
#endif

namespace VRO {

namespace {

const QString kSkippedKey = QStringLiteral("Updates/SkippedVersion");
constexpr int kTransferTimeoutMs = 15000;
// Reads back what was written: the digest that decides is that of the bytes
// that will run, not of those that came over the network.
QString fileDigest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

QString runningVersionText()
{
    const QString full = QCoreApplication::applicationVersion();
    const qsizetype plus = full.indexOf(QLatin1Char('+'));
    return plus >= 0 ? full.left(plus) : full;
}

bool isHexDigest(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')))
            return false;
    return true;
}

QNetworkRequest freshRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A redirect must not lead away from HTTPS.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    return request;
}

} // namespace

UpdateChecker::UpdateChecker(QWidget *parent, const QString &feedUrl)
    : QObject(parent), downloadDir(QDir::tempPath()), window(parent),
      network(new QNetworkAccessManager(this)), feed(feedUrl.isEmpty() ? configuredFeedUrl() : feedUrl)
{
    network->setTransferTimeout(kTransferTimeoutMs);
}

QString UpdateChecker::configuredFeedUrl()
{
    const QString env = qEnvironmentVariable("VRO_UPDATE_URL").trimmed();
    return env.isEmpty() ? QStringLiteral(VRO_UPDATE_DEFAULT_URL) : env;
}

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

bool UpdateChecker::isNewer(const QString &feedVersion, const QString &runningVersion)
{
    QString running = runningVersion;
    if (const qsizetype plus = running.indexOf(QLatin1Char('+')); plus >= 0)
        running = running.left(plus);
    return QVersionNumber::compare(QVersionNumber::fromString(feedVersion), QVersionNumber::fromString(running)) > 0;
}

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
    if (busy)
        return;
    if (feed.isEmpty()) {
        onFeedReply(interactive, {}, tr("No update server is configured."));
        return;
    }
    const QUrl url = QUrl(feed).resolved(QUrl(QStringLiteral("/releases/latest.json")));
    if (!isAllowedUrl(url)) {
        onFeedReply(interactive, {}, tr("The update server must be reached over HTTPS."));
        return;
    }
    busy = true;
    QNetworkReply *reply = network->get(freshRequest(url));
    connect(reply, &QNetworkReply::finished, this, [this, reply, interactive] {
        reply->deleteLater();
        busy = false;
        const QString error = reply->error() != QNetworkReply::NoError ? reply->errorString() : QString();
        // A feed is a few hundred bytes.
        const QByteArray body = reply->read(1024 * 1024);
        onFeedReply(interactive, body, error);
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
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QString versionText = object.value(QStringLiteral("version")).toString();
    const QString url = object.value(QStringLiteral("url")).toString();
    const QString sha256 = object.value(QStringLiteral("sha256")).toString().toLower();
    const double size = object.value(QStringLiteral("sizeBytes")).toDouble();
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
    box.setTextFormat(Qt::PlainText);
    QPushButton *now = box.addButton(tr("Update Now"), QMessageBox::AcceptRole);
    box.addButton(tr("Later"), QMessageBox::RejectRole);
    QPushButton *skip = interactive ? nullptr : box.addButton(tr("Skip This Version"), QMessageBox::DestructiveRole);
    box.setDefaultButton(now);
    box.exec();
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
    if (!isAllowedUrl(source) || !isHexDigest(sha256.toLower())) {
        VRO::PlainMessageBox::warning(window, tr("Update"), tr("The downloaded installer failed verification. Please try again."));
        return;
    }
    QString name = QFileInfo(source.path(QUrl::FullyDecoded)).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("VRO Quillet-%1-Setup.exe").arg(version);
    // A folder made for this download, readable by its owner alone and
    // under a name nobody can guess: nothing planted at a known name in the
    // shared temporary folder can be written through or started.
    QTemporaryDir made(QDir(downloadDir).filePath(QStringLiteral("vro-update-XXXXXX")));
    if (!made.isValid()) {
        VRO::PlainMessageBox::warning(window, tr("Update"), tr("Could not write the installer to %1.").arg(downloadDir));
        return;
    }
    made.setAutoRemove(false);
    const QString folder = made.path();
    const QString path = QDir(folder).filePath(name);
    auto *file = new QFile(path, this);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        delete file;
        QDir(folder).removeRecursively();
        VRO::PlainMessageBox::warning(window, tr("Update"), tr("Could not write the installer to %1.").arg(path));
        return;
    }
    busy = true;
    auto *progress = new QProgressDialog(tr("Downloading VRO Quillet v%1\u2026").arg(version), tr("Cancel"), 0, 100, window);
    progress->setMinimumDuration(0);
    progress->setWindowModality(Qt::WindowModal);
    progress->setValue(0);
    progress->show();

    QNetworkReply *reply = network->get(freshRequest(source));
    auto received = std::make_shared<qint64>(0);
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 limit = maxDownloadBytes;
    auto take = [reply, file, received, tooLarge, limit] {
        const QByteArray chunk = reply->readAll();
        *received += chunk.size();
        if (*received > limit) {
            *tooLarge = true;
            reply->abort();
            return;
        }
        file->write(chunk);
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    connect(reply, &QNetworkReply::downloadProgress, progress, [progress](qint64 got, qint64 total) {
        if (total > 0)
            progress->setValue(int(got * 100 / total));
    });
    connect(progress, &QProgressDialog::canceled, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, file, progress, folder, path, sha256, take, tooLarge, limit] {
        progress->deleteLater();
        reply->deleteLater();
        busy = false;
        if (reply->error() == QNetworkReply::NoError)
            take();
        const bool written = reply->error() == QNetworkReply::NoError && !*tooLarge
                             && file->error() == QFileDevice::NoError && file->flush();
        file->close();
        file->deleteLater();
        if (*tooLarge) {
            QDir(folder).removeRecursively();
            VRO::PlainMessageBox::warning(window, tr("Update"),
                                 tr("The download is larger than %1 and was stopped.").arg(sizeText(limit)));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            QDir(folder).removeRecursively();
            if (reply->error() != QNetworkReply::OperationCanceledError)
                VRO::PlainMessageBox::warning(window, tr("Update"), tr("Download failed.\n\n%1").arg(reply->errorString()));
            return;
        }
        if (!written || fileDigest(path) != sha256.toLower()) {
            QDir(folder).removeRecursively();
            VRO::PlainMessageBox::warning(window, tr("Update"), tr("The downloaded installer failed verification. Please try again."));
            return;
        }
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        if (QProcess::startDetached(path, {})) {
            if (window)
                window->close();
        } else {
            VRO::PlainMessageBox::warning(window, tr("Update"), tr("Could not start the installer:\n%1").arg(path));
        }
    });
}

} // namespace VRO
