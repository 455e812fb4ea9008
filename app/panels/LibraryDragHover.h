#pragma once

// A drag over the Library panel: the tree node or folder tile a drop would
// land on, marked while the cursor is over it, the card that follows the
// cursor, and the catalogue item dragged alone whose preview is still on
// its way.
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QDrag;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPixmap;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

namespace VRO {

class LibraryDragHover
{
public:
    LibraryDragHover();
    ~LibraryDragHover();

    // The widgets a drag hovers; both outlive this.
    void attach(QTreeWidget *tree, QListWidget *grid);
    // Told when a tree node lost its mark: the tree repaints what its rows
    // show by themselves.
    std::function<void()> nodeUnmarked;
    // Ticks while a drag hovers, so the marks follow a cursor the drag owns.
    QTimer *ticker() { return &ticks; }

    // A drop lands on a folder of the dragged items' own source or on any
    // collection; never on a header.
    static bool accepts(const QTreeWidgetItem *node, const QString &sourceId);
    static bool accepts(const QListWidgetItem *tile);

    void begin(const QString &sourceId);
    // Marks what lies under the global `cursor` and takes back the marks
    // that no longer do; a tree node goes before the tile under it.
    void update(const QPoint &cursor);
    // Takes back every mark and stops the ticks.
    void end();
    QTreeWidgetItem *node() const { return hoverNode; }
    QListWidgetItem *tile() const { return hoverTile; }
    // Before the tree's nodes or the grid's tiles go.
    void forgetNode() { hoverNode = nullptr; }
    void forgetTile() { hoverTile = nullptr; }

    // A window of its own, hidden until shown; nothing for a null image.
    void showCard(const QPixmap &image);
    void positionCard(const QPoint &cursor);
    void hideCard();
    QLabel *card() const { return cardLabel.get(); }

    void followCatalogueDrag(QDrag *drag, const QString &sourceId, const QString &itemId);
    void forgetCatalogueDrag();
    // The drag of the catalogue item while it runs; null for any other item.
    QDrag *catalogueDragOf(const QString &itemId) const;
    const QString &catalogueDragSource() const { return dragItemSource; }

private:
    void mark(QTreeWidgetItem *node, QListWidgetItem *tile);

    QTreeWidget *tree = nullptr;
    QListWidget *grid = nullptr;
    QTimer ticks;
    QString sourceId;
    QTreeWidgetItem *hoverNode = nullptr;
    QListWidgetItem *hoverTile = nullptr;
    std::unique_ptr<QLabel> cardLabel;
    QPointer<QObject> catalogueDrag; // the QDrag
    QString dragItemSource;
    QString dragItem;
};

} // namespace VRO
