#pragma once

#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/UniqueId.h"
#include "scene/data/organisation/DmxPatch.h"
#include "widgets/panels/DocumentPanel.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>

#include <functional>

class QBrush;
class QCloseEvent;
class QFont;
class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace VRO {

class Canvas2DView;
class Document;
class DocumentObject;
class LightingDevice;

// "DMX Patch": every lighting device of the document with its patch, kept in
// step with the document row by row. A route orders the rows and with them
// the order Patch and Number assign in; both are previewed as ghost cells and
// as a route on the canvas before one undoable Apply. Rows that overlap or
// run past channel 512 are washed, re-checked per touched universe only.
class DmxPatchPanel : public DocumentPanel
{
    Q_OBJECT

public:
    enum Column {
        ColUnit, ColChannel, ColName, ColMode, ColUniverse, ColAddress, ColFootprint, ColX, ColY, ColZ, ColumnCount
    };

    struct Row
    {
        QTreeWidgetItem *item = nullptr;
        DocumentObject *device = nullptr;
        int universe = 0;
        int address = 0;
        int footprint = 1;
        bool patched = false;
    };

    explicit DmxPatchPanel(QWidget *parent = nullptr);
    ~DmxPatchPanel() override;

    QSize sizeHint() const override;
    QString helpDescription() const override;

    void setDocument(Document *document) override;
    void setCanvas(Canvas2DView *canvas);
    Canvas2DView *canvas() const;

    // The table's integer of a unit number: its leading decimal digits.
    static int leadingNumber(const QString &text);
    static DocumentObject *objectForItem(const QTreeWidgetItem *item);

    QTreeWidget *table() const { return tree; }
    QListWidget *routeList() const { return routes; }
    QToolButton *rotateButton() const { return rotate; }
    QToolButton *mirrorButton() const { return mirror; }
    QToolButton *reverseButton() const { return reverse; }
    QToolButton *patchApplyButton() const { return patchApply; }
    QToolButton *numberApplyButton() const { return numberApply; }
    QToolButton *previewButton() const { return preview; }
    QSpinBox *universeBox() const { return universeSpin; }
    QSpinBox *addressBox() const { return addressSpin; }
    QSpinBox *startBox() const { return startSpin; }
    QComboBox *numberModeBox() const { return modeCombo; }
    QLabel *countLabel() const { return count; }

    QTreeWidgetItem *itemFor(const DocumentObject *device) const;
    int rowCount() const { return int(rows.size()); }
    bool isPatchPending() const { return patchPending; }
    bool isNumberPending() const { return numberPending; }
    bool isIdle() const;
    bool usingCustomSort() const;
    DmxSortKey currentSortKey() const;
    QList<DocumentObject *> opTargets() const;
    // How often each job ran since construction; the suites and the bench
    // read them to see that work was coalesced.
    int rebuildRuns() const { return rebuildCount; }
    int sortPreviewRuns() const { return sortPreviewCount; }
    int checkedUniverses() const { return checkedUniverseCount; }

public slots:
    void rebuild();
    void flushCollisions();
    void onPatchApply();
    void onNumberApply();

signals:
    void numberingPreviewChanged(const QList<VRO::DocumentObject *> &objects);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWidgets();
    void loadSettings();
    void clearRows();
    void addRow(DocumentObject *device, QList<QTreeWidgetItem *> *batch = nullptr);
    void removeRow(const UniqueId &id);
    void syncRow(DocumentObject *device);
    void updateCountLabel();
    void scheduleRebuild();
    void scheduleSortAndPreview();
    void scheduleRefreshAll();
    void pushSelectionToCanvas();
    void onCanvasSelectionChanged(const QList<VRO::DocumentObject *> &objects);
    void onVisibility(bool visible);
    void onObjectAdded(DocumentObject *object);
    void onBulkAdded(const QList<VRO::DocumentObject *> &objects);

    void onSortItemSelected();
    void afterRouteChange();
    void rebuildRouteIcons();
    void applySort();
    void onPatchFieldChanged();
    void onNumberFieldChanged();
    void updateApplyEnabled();
    // With rows to patch, both Apply buttons work with the fields as they
    // stand; the count label follows.
    void armApply();
    void refreshGhosts();
    void refreshGhostsFor(const QList<DocumentObject *> &targets);
    void clearGhosts();
    // Shows the status line that says a preview is on screen, and which.
    void updatePreviewNote();
    void setGhostCell(QTreeWidgetItem *item, int column, const QString &text, const QBrush &ink, const QFont &italic);
    void restoreCell(QTreeWidgetItem *item, int column);
    void updatePreview();
    void clearPreview();
    void onPreviewToggled(bool checked);
    bool runApply(const QString &label, const std::function<bool(const QList<DocumentObject *> &)> &write);

    void markUniverseDirty(int universe);
    void markAllUniversesDirty();
    void scheduleCollisionFlush();
    void applyCollisionVisuals(QTreeWidgetItem *item, const DmxCollision &collision);

    QPointer<Document> doc;
    // The window may drop a canvas (a closed split) while a deferred refresh is queued.
    QPointer<Canvas2DView> canvasView;
    QList<QMetaObject::Connection> documentConnections;

    QTreeWidget *tree = nullptr;
    QListWidget *routes = nullptr;
    QToolButton *rotate = nullptr;
    QToolButton *mirror = nullptr;
    QToolButton *reverse = nullptr;
    QSpinBox *universeSpin = nullptr;
    QSpinBox *addressSpin = nullptr;
    QToolButton *patchApply = nullptr;
    QComboBox *modeCombo = nullptr;
    QSpinBox *startSpin = nullptr;
    QToolButton *numberApply = nullptr;
    QLabel *count = nullptr;
    QLabel *previewNote = nullptr;
    QToolButton *preview = nullptr;

    bool reversed = false;
    int quarterTurns = 0;
    bool mirrored = false;

    QHash<UniqueId, Row> rows;
    QHash<int, QSet<UniqueId>> universeMembers;
    QSet<int> dirtyUniverses;
    QList<QPair<QTreeWidgetItem *, int>> ghostCells;
    QSet<QPair<QTreeWidgetItem *, int>> ghostSet;

    // The user's own field edits, which alone are previewed and asked about
    // on close.
    bool patchPending = false;
    bool numberPending = false;
    // Apply has work: set with rows to patch (a rebuild or addition that
    // finds them, an undo or redo) and by field edits; cleared by its Apply.
    bool patchReady = false;
    bool numberReady = false;
    bool rebuildPending = false;
    bool sortPreviewPending = false;
    bool collisionFlushPending = false;
    bool refreshAllPending = false;
    bool needsRebuild = false;
    bool syncingSelection = false;

    int rebuildCount = 0;
    int sortPreviewCount = 0;
    int checkedUniverseCount = 0;
};

} // namespace VRO
