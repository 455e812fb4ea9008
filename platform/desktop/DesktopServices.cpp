/*
 * Passes folders, files and mail links to the desktop. revealFile first asks the file manager over
 * the session bus and falls back to showFolder, which starts xdg-open. Both go through the one
 * shared, replaceable backend(), while openMailLink goes straight to QDesktopServices.
 */
#include "platform/desktop/DesktopServices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace VRO::DesktopServices {

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");

bool showItemOverSessionBus(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A file manager that is not running yet may be started by the bus.
    const auto registered = bus.interface()->isServiceRegistered(kFileManager);
    const auto activatable = bus.interface()->activatableServiceNames();
    if (!(registered.isValid() && registered.value()) &&
        !(activatable.isValid() && activatable.value().contains(kFileManager)))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kFileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       kFileManager, QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URLs and a startup id, left empty here. send only queues the
    // call, so true does not mean that a window appeared.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    return bus.send(call);
}

Backend defaultBackend()
{
    return {[](const QString &program, const QStringList &arguments) {
                return QProcess::startDetached(program, arguments);
            },
            showItemOverSessionBus};
}

} // namespace

Backend &backend()
{
    // Built at first use and shared by all callers; assigning through the reference replaces it
    // for everyone.
    static Backend current = defaultBackend();
    return current;
}

void resetBackend()
{
    backend() = defaultBackend();
}

void showFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // Arguments go to the program as they are: no shell reads the path.
    backend().startDetached(QStringLiteral("xdg-open"), {QDir::toNativeSeparators(folder)});
}

void revealFile(const QString &path)
{
    if (path.isEmpty())
        return;
    // Made absolute because the file manager has its own working directory.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A replaced backend may leave showItem empty, which leads straight to the folder.
    if (backend().showItem && backend().showItem(absolute))
        return;
    showFolder(QFileInfo(absolute).absolutePath());
}

void openMailLink(const QUrl &link)
{
    if (link.scheme() != QLatin1String("mailto"))
        return;
    QDesktopServices::openUrl(link);
}

} // namespace VRO::DesktopServices
