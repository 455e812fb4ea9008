#pragma once

// The Library panel's own tree and grid, the tile roles they share with the
// delegate and the picker, and the library drag formats.
#include "library/LibraryDragPayload.h"
#include "library/LibraryRoles.h"

#include <QListWidget>
#include <QPoint>
#include <QTreeWidget>

#include <functional>

class QDrag;
class QMimeData;

namespace VRO {

namespace TreeRoles {
inline constexpr int FolderPath = Qt::UserRole + 1;
inline constexpr int SourceId = Qt::UserRole + 2;
inline constexpr int Favourite = Qt::UserRole + 3;
inline constexpr int Collection = Qt::UserRole + 4;
inline constexpr int GroupKind = Qt::UserRole + 5;
} // namespace TreeRoles

// The tiles a drag of the pressed tile carries: it first, then the other
// selected asset tiles.
QList<QListWidgetItem *> draggedTiles(QListWidget *grid, QListWidgetItem *pressed);

class LibraryGridWidget : public QListWidget
{
public:
    explicit LibraryGridWidget(QWidget *parent = nullptr);
    ~LibraryGridWidget() override;

    std::function<void(const QString &, const QStringList &)> dragStarting;
    std::function<QString(const QString &, const QString &)> fixtureResourceFor;
    // The document symbol a document tile places: a fixture type's file
    // tile places the fixture type itself.
    std::function<QString(const QString &)> documentSymbolFor;
    std::function<QByteArray(const QString &, const QString &)> previewBytesFor;
    std::function<void(QDrag *, const QString &, const QString &, const QPixmap &)> showCard;
    std::function<void(const QString &)> hoverStarted;
    std::function<void(const QString &, const QStringList &)> dragFinished;
    // Runs the drag; tests replace it to see the drag without a nested loop.
    std::function<void(QDrag *)> execDrag;

    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    void beginAssetDrag(QListWidgetItem *pressed);
    QPixmap renderCardPixmap(QListWidgetItem *tile, int count) const;
    // Before the tiles go: a press or click held back must not outlive them.
    void forgetTiles();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QPoint pressPoint;
    QListWidgetItem *candidate = nullptr;
    QListWidgetItem *pendingClick = nullptr;
};

class LibraryTreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace VRO
