/*
 * Listens to the whole application's events so that a drag of local files over an eligible window
 * is answered before the widget below sees it. Drag enter, move and drop pass the same two gates,
 * windowEligible and anyRoutable. A drop then resolves its target at once and queues dispatch for
 * a later turn of the event loop. dispatch sorts the files by route, calls the handlers in the
 * order the routes were added and signals the files that matched no route.
 */
#include "app/drop/FileDropRouter.h"

#include "canvas/Canvas2DView.h"
#include "exchange/import/DragDropLog.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cmath>
#include <limits>

namespace VRO {

namespace {

// Rounds to the nearest pixel and clamps to the range of int, as converting a double outside it is
// undefined: 10.6 gives 11, 1e12 gives the largest int.
int wholePixel(double v)
{
    const double r = std::round(v);
    // Negated on purpose: every ordered comparison with NaN is false, so a NaN ends here too and
    // never reaches the cast.
    if (!(r > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(r);
}

// Takes what follows the last dot of the file name, in lower case: "Plan.TAR.GZ" gives "gz". A
// name without a dot, or ending in one, gives an empty string, which routeFor treats as no match.
QString suffixOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

FileDropRouter::FileDropRouter(QWidget *host) : QObject(host), window(host)
{
    // The default filter takes the host itself and free-standing Window or Tool widgets, but no
    // dialog and no other main window.
    windowFilter = [this](QWidget *w) {
        if (w == window.data())
            return true;
        if (!w)
            return false;
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Tool)
            return false;
        if (qobject_cast<QDialog *>(w) || qobject_cast<QMainWindow *>(w))
            return false;
        return true;
    };
    if (host)
        host->setAcceptDrops(true);
    // Installed on the application, as the drag events are picked up at the native QWindow, not at
    // the host widget. The application object must therefore exist first.
    qApp->installEventFilter(this);
}

FileDropRouter::~FileDropRouter()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void FileDropRouter::addRoute(Route route)
{
    // suffixOf yields lower case without the dot and the lookup compares exactly, so extensions
    // must be given without a dot.
    for (QString &extension : route.extensions)
        extension = extension.toLower();
    routes.push_back(std::move(route));
}

// An empty filter is ignored and the previous one kept, because windowFilter is called without a
// check.
void FileDropRouter::setWindowFilter(std::function<bool(QWidget *)> filter)
{
    if (filter)
        windowFilter = std::move(filter);
}

// The first route added wins when two list the same suffix. The pointer leads into the routes
// vector, so a later addRoute may invalidate it.
const FileDropRouter::Route *FileDropRouter::routeFor(const QString &path) const
{
    const QString suffix = suffixOf(path);
    if (suffix.isEmpty())
        return nullptr;
    for (const Route &route : routes) {
        if (route.extensions.contains(suffix))
            return &route;
    }
    return nullptr;
}

QList<QString> FileDropRouter::localFiles(const QMimeData *mime)
{
    QList<QString> files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isFile())
            files.append(path);
    }
    return files;
}

bool FileDropRouter::anyRoutable(const QMimeData *mime) const
{
    for (const QString &file : localFiles(mime)) {
        if (routeFor(file))
            return true;
    }
    return false;
}

// Climbs from a nested native window to its top-level one and asks the filter about the widget
// owning that. Transient parents are left out, or a floating window would be taken for the window
// it belongs to. While a modal widget is open, no window qualifies.
bool FileDropRouter::windowEligible(QWindow *native) const
{
    if (!native || QApplication::activeModalWidget())
        return false;
    while (native->parent(QWindow::ExcludeTransients))
        native = native->parent(QWindow::ExcludeTransients);
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == native)
            return windowFilter(widget);
    }
    return false;
}

FileDropTarget FileDropRouter::resolveTarget(QWindow *native, const QPointF &pos) const
{
    FileDropTarget target;
    const QPoint global = native->mapToGlobal(QPoint(wholePixel(pos.x()), wholePixel(pos.y())));
    target.widget = QApplication::widgetAt(global);
    for (QObject *object = target.widget.data(); object; object = object->parent()) {
        if (auto *canvas = qobject_cast<Canvas2DView *>(object)) {
            const QPoint local = canvas->mapFromGlobal(global);
            target.worldPos = canvas->camera.screenToWorld(QPointF(local));
            target.hasWorldPos = true;
            break;
        }
    }
    return target;
}

void FileDropRouter::dispatch(const QList<QString> &files, const FileDropTarget &target)
{
    std::vector<QList<QString>> perRoute(routes.size());
    QList<QString> unhandled;
    for (const QString &file : files) {
        const Route *route = routeFor(file);
        // routeFor points into the vector, so the distance from its start is the route's index:
        // the third route gives 2.
        if (route)
            perRoute[size_t(route - routes.data())].append(file);
        else
            unhandled.append(file);
    }
    // A handler may add routes; work on a copy of this drop's routes.
    const std::vector<Route> current = routes;
    for (size_t i = 0; i < current.size(); ++i) {
        if (perRoute[i].isEmpty() || !current[i].handler)
            continue;
        QString where;
        if (target.hasWorldPos)
            where = QStringLiteral(" at world (%1, %2)")
                        .arg(target.worldPos.x(), 0, 'g', 6)
                        .arg(target.worldPos.y(), 0, 'g', 6);
        DragDropLog::note(QStringLiteral("os-file drop \u2192 route '%1': %2 file(s)%3")
                              .arg(current[i].name)
                              .arg(perRoute[i].size())
                              .arg(where));
        current[i].handler(perRoute[i], target);
    }
    if (!unhandled.isEmpty())
        emit unhandledFiles(unhandled);
}

bool FileDropRouter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show: {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Windows created after the router, such as a panel floated later, are opened for drops as
        // they are shown.
        if (widget && widget->isWindow() && !widget->acceptDrops() && windowFilter(widget))
            widget->setAcceptDrops(true);
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *native = qobject_cast<QWindow *>(watched);
        if (!native || !windowEligible(native))
            return false;
        // The drag enter and move events derive from QDropEvent, so this cast holds for all three
        // types.
        auto *drop = static_cast<QDropEvent *>(event);
        if (!anyRoutable(drop->mimeData()))
            return false;
        if (event->type() == QEvent::DragEnter)
            DragDropLog::note(
                QStringLiteral("os-file dragEnter: %1 file(s)").arg(localFiles(drop->mimeData()).size()));
        if (event->type() == QEvent::Drop) {
            const QList<QString> files = localFiles(drop->mimeData());
            const FileDropTarget target = resolveTarget(native, drop->position());
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // Files and target are captured by value, since the event is gone when the timer
            // fires. With this as context, the call is dropped if the router is destroyed first.
            QTimer::singleShot(0, this, [this, files, target] { dispatch(files, target); });
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        return false;
    }
}

} // namespace VRO
