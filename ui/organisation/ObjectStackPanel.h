/*
 * Declares a panel that lists scene objects as tree rows and pairs each row with an icon. Two
 * lookups start from an object's address, one giving its row and one its thumbnail. The bound
 * document, the canvas and the shown container can be replaced through setters. Rebuilds and
 * thumbnails each have a call to schedule them, a call to do them and a way to ask what is still
 * pending.
 */
#pragma once

#include "widgets/panels/DocumentPanel.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSet>

class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace VRO {

class Canvas2DView;
class DocumentObject;
class GeneralSceneDescription;
class SceneObject;

// "Stack": the objects of the shown space, front first, groups expanding to
// their members. Renames, toggles, drags and the canvas's stacking, group
// and delete commands are one undo step each; the row selection and the
// canvas selection mirror each other; thumbnails render in the background.
class ObjectStackPanel : public DocumentPanel
{
    Q_OBJECT

public:
    explicit ObjectStackPanel(QWidget *parent = nullptr);
    ~ObjectStackPanel() override;

    void setDocument(Document *document) override;
    void setContainer(GeneralSceneDescription *container);
    void setCanvas(Canvas2DView *canvas);
    GeneralSceneDescription *container() const;
    Canvas2DView *canvas() const;
    QTreeWidget *tree() const { return treeWidget; }

    void rebuild();
    void scheduleRebuild();
    bool isRebuildPending() const { return rebuildPending; }
    SceneObject *objectForItem(const QTreeWidgetItem *item) const;
    // Gives null for an object without a row, and the lookup adds no entry to the hash.
    QTreeWidgetItem *itemFor(const SceneObject *object) const { return rowIndex.value(object); }
    static QString displayNameFor(const SceneObject *object);
    int thumbnailPx() const;
    void markThumbnailDirty(VRO::DocumentObject *object);
    void scheduleThumbnails();
    void renderPendingThumbnails();
    int pendingThumbnailCount() const { return int(pending.size()); }
    bool hasThumbnail(const SceneObject *object) const { return thumbnails.contains(object); }
    void onCanvasSelectionChanged(const QList<VRO::DocumentObject *> &objects);
    void pushSelectionToCanvas();
    void toggleVisible(SceneObject *object);
    void toggleLocked(SceneObject *object);
    void renameObject(SceneObject *object, const QString &text);
    void reorderRows(const QList<QTreeWidgetItem *> &rows, QTreeWidgetItem *parent, int row);
    void showContextMenu(const QPoint &pos);
    static void sortFrontFirst(QList<SceneObject *> &objects);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *makeItem(SceneObject *object);
    void addChildRows(QTreeWidgetItem *item, SceneObject *object);
    void applyRowVisuals(QTreeWidgetItem *item, const SceneObject *object);
    void refreshRowLook();
    void onObjectChanged(VRO::DocumentObject *object);
    void syncRow(SceneObject *object);
    // Accepts a Canvas2DView member that takes no arguments, returns void and is not const, so
    // several buttons can share one path.
    void runOnCanvas(void (Canvas2DView::*command)());

    // These three pointers turn null by themselves when their target is destroyed, so test them at
    // each use.
    QPointer<Document> boundDocument;
    QPointer<Canvas2DView> canvasView;
    QPointer<GeneralSceneDescription> shownContainer;
    QToolButton *groupButton = nullptr;
    QToolButton *ungroupButton = nullptr;
    QToolButton *deleteButton = nullptr;
    QTreeWidget *treeWidget = nullptr;
    // Keys and items are raw pointers that the hash neither owns nor watches. Drop an entry before
    // its object or row is deleted, or a later lookup returns a dangling item.
    QHash<const SceneObject *, QTreeWidgetItem *> rowIndex;
    QHash<const SceneObject *, QIcon> thumbnails;
    // The list keeps an order and the set gives a quick membership test. The pending count reads
    // the list alone, so change both together.
    QList<const SceneObject *> pending;
    QSet<const SceneObject *> pendingSet;
    QTimer *thumbnailTimer = nullptr;
    // What every row draws with, worked out once per style and palette.
    struct RowLook
    {
        // No real icon has a side of -1, so a fresh look equals no measured size.
        int side = -1;
        QColor text;
        QColor secondary;
        QIcon shown, hidden, locked, unlocked;
        QColor shownName, hiddenName;
    } look;
    QList<QMetaObject::Connection> documentConnections;
    QList<QMetaObject::Connection> canvasConnections;
    QMetaObject::Connection containerConnection;
    QMetaObject::Connection changeConnection;
    bool syncing = false;
    bool rebuildPending = false;
};

} // namespace VRO
