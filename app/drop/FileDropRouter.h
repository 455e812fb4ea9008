#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QMimeData;
class QWindow;

namespace VRO {

// Where a drop fell: the widget under the cursor and, over a 2D canvas, the
// world point there.
struct FileDropTarget
{
    QPointer<QWidget> widget;
    QPointF worldPos;
    bool hasWorldPos = false;
};

// Takes desktop file drops on the window and its floating tool windows
// before any widget sees them, and hands the files, grouped by the first
// route listing their suffix, to the routes after the drop has returned.
class FileDropRouter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QList<QString> &, const FileDropTarget &)>;
    struct Route
    {
        QString name;
        QStringList extensions;
        Handler handler;
    };

    explicit FileDropRouter(QWidget *window);
    ~FileDropRouter() override;

    void addRoute(Route route);
    void setWindowFilter(std::function<bool(QWidget *)> filter);
    const Route *routeFor(const QString &path) const;
    static QList<QString> localFiles(const QMimeData *mime);
    bool anyRoutable(const QMimeData *mime) const;
    bool windowEligible(QWindow *window) const;
    FileDropTarget resolveTarget(QWindow *window, const QPointF &pos) const;
    void dispatch(const QList<QString> &files, const FileDropTarget &target);

signals:
    void unhandledFiles(const QList<QString> &files);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window;
    std::vector<Route> routes;
    std::function<bool(QWidget *)> windowFilter;
};

} // namespace VRO
