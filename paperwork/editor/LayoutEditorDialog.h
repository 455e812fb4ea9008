/*
 * Holds the state and entry points of an editor that works on a copy of a layout's slots, with
 * undo built from whole-state snapshots instead of single changes. An edit first changes the
 * working slots, then pushSlotsEdit records it with the list as it was before.
 * SlotsSnapshotCommand brings an undo, or a redo after an undo, back through applySnapshot. Slots
 * and pending stretch changes form one state and have to move together through all of these.
 */
#pragma once

#include "paperwork/editor/SlotsSnapshotCommand.h"
#include "render2d/previews/AssetPreviewEntries.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockLayoutResolve.h"
#include "widgets/theme/ThemedDialog.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QUndoStack>

// The class holds only pointers to these widgets, so forward declarations are enough; a member
// held by value would need the full type here.
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace VRO {

class Document;
class DocumentAssetStore;
class DocumentSource;
class LayoutCanvasWidget;
class LibrarySource;
class OriginQuickSetWidget;
class PartTrayWidget;

void selectRef(QComboBox *combo, const tbl::Ref &ref);
tbl::Ref readRef(const QComboBox *combo);
// A slot's references: its anchor first, then the fill edges it uses.
inline QList<tbl::Ref> refsOf(const tbl::Slot &slot)
{
    return tbl::referencesOf(slot);
}

// The "Title Block Layout" window: edits a working copy of one layout's
// name and slots with a local undo stack; Apply or OK writes them to the
// document in one step and brings every sheet using the layout up to date.
class LayoutEditorDialog : public ThemedDialog
{
    Q_OBJECT

public:
    struct PartInfo
    {
        // Stays false in a default-constructed PartInfo, so an entry with nothing filled in reads
        // as a part that does not exist.
        bool exists = false;
        QString name;
        // As stored on the part, before any stretch change not yet applied.
        tbl::PartMetrics metrics;
        QRectF bounds;
        QList<AssetPreviewEntry> previewEntries;
    };

    LayoutEditorDialog(Document *document, DocumentAssetStore *assetStore, const QList<LibrarySource *> &sources,
                       DocumentSource *documentSource, TitleBlockLayout *layout, QWidget *parent = nullptr);
    ~LayoutEditorDialog() override;

    // Null once the layout has been deleted elsewhere, because the dialog tracks it through a
    // QPointer; check it before each use.
    TitleBlockLayout *layout() const { return editedLayout.data(); }
    // This and the other reference getters expose the dialog's own members, which change with the
    // next edit. A caller that needs the state before an edit must take a copy first.
    const QList<tbl::Slot> &workingSlots() const { return working; }
    const tbl::Result &lastResult() const { return resolved; }
    const QList<tbl::PartMetrics> &slotMetrics() const { return metrics; }
    QRectF sheetRect() const { return sheet; }
    QRectF zoneRect() const { return zone; }
    QUndoStack *localUndoStack() { return &undoStack; }
    bool isDirty() const;

    int currentRow() const;
    void selectRow(int row);
    void setHint(const QString &text);
    void resetHint();
    QString hintText() const;
    void setSlotsLive(const QList<tbl::Slot> &slotsIn);
    // The change must already stand in the working state, since a command's first redo does
    // nothing. Consecutive edits with equal mergeId and mergeKey become one undo step that goes
    // back to the first one's before state; a mergeId of -1 keeps every edit separate.
    void pushSlotsEdit(const QList<tbl::Slot> &before, const QString &text, int mergeId, const QString &mergeKey);
    // Runs inside the undo stack's own undo and redo, so it must not push an edit: a push discards
    // the commands above the current position, which during a redo include the one running.
    void applySnapshot(const SlotsSnapshot &state);
    // Stretch changes not applied yet, by part id.
    const PendingStretch &pendingStretchChanges() const { return pendingStretch; }
    void addSlotForPart(const QString &partId);
    void addSlotForPart(const QString &partId, const QRectF &rect);
    PartInfo partInfo(const QString &partId);
    bool partStretches(const QString &partId, bool across);
    tbl::PartMetrics metricsFor(const QString &partId);
    QString partName(const QString &partId);
    QString ruleSummary(int row) const;
    QString nextSlotId() const;

signals:
    // The argument type is spelled with its namespace because string-based connections compare the
    // signature as written.
    void layoutSaved(VRO::TitleBlockLayout *layout);

public slots:
    void onAddSlot();
    void onRemoveSlot();
    void onMoveUp();
    void onMoveDown();
    void onPickPart();
    void onSlotSelectionChanged();
    void onRuleEdited();
    void onPartOriginChanged();
    void save();
    void onAccept();

private:
    void buildWindow();
    QWidget *buildRuleForm();
    void buildPartTray();
    void rebuildSlotList();
    void refreshPreview();
    void updateDirty();
    void loadRuleEditor();
    void updateFormVisibility(const tbl::SlotRule &rule, int row);
    void refreshReferenceCombos();
    void keepPlacement(int row, tbl::SlotRule &rule);
    void ensureStretchForFill(int row);
    void moveSelected(int delta);
    QString pickPartId();
    int reapplyToSheets();
    void setRowVisible(QWidget *field, bool visible);

    QPointer<Document> document;
    // Unlike the QPointers beside them, the bare pointers here and in sources do not turn null, so
    // what they point to must outlive the dialog.
    DocumentAssetStore *assetStore = nullptr;
    QList<LibrarySource *> sources;
    DocumentSource *documentSource = nullptr;
    QPointer<TitleBlockLayout> editedLayout;

    QList<tbl::Slot> working;
    // Held by value, so the commands, which keep a bare pointer to this dialog, go away together
    // with it.
    QUndoStack undoStack;
    QRectF sheet;
    QRectF zone;
    QList<tbl::PartMetrics> metrics;
    tbl::Result resolved;
    QHash<QString, PartInfo> partCache;
    // Restored together with the slots: if an undo brought back only the slots, Apply would still
    // write the stretch that the undone fill had asked for.
    PendingStretch pendingStretch;
    // The stretch table of the state the undo stack's top stands for; the
    // next pushed edit starts from it.
    PendingStretch stretchAtTop;
    QString baselineName;
    QString baselineSlots;
    bool loading = false;

    // The widget pointers start out null, so a handler that can run while the window is still
    // being built has to allow for that.
    QLineEdit *nameEdit = nullptr;
    QComboBox *paperCombo = nullptr;
    QComboBox *orientationCombo = nullptr;
    PartTrayWidget *partTray = nullptr;
    QLabel *emptyTrayLabel = nullptr;
    QListWidget *slotList = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *upButton = nullptr;
    QPushButton *downButton = nullptr;
    LayoutCanvasWidget *canvas = nullptr;
    QLabel *hintLabel = nullptr;
    QLabel *warningsLabel = nullptr;
    QLabel *statusLabel = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QPushButton *applyButton = nullptr;

    QGroupBox *ruleGroup = nullptr;
    QFormLayout *ruleForm = nullptr;
    QLabel *partLabel = nullptr;
    QPushButton *changeButton = nullptr;
    OriginQuickSetWidget *originWidget = nullptr;
    QComboBox *ruleCombo = nullptr;
    QComboBox *anchorCombo = nullptr;
    QComboBox *atCombo = nullptr;
    QWidget *customRow = nullptr;
    QDoubleSpinBox *acrossSpin = nullptr;
    QDoubleSpinBox *downSpin = nullptr;
    QDoubleSpinBox *offXSpin = nullptr;
    QDoubleSpinBox *offYSpin = nullptr;
    QCheckBox *fillAcrossBox = nullptr;
    QCheckBox *fillDownBox = nullptr;
    QWidget *hStartRow = nullptr;
    QWidget *hEndRow = nullptr;
    QWidget *vStartRow = nullptr;
    QWidget *vEndRow = nullptr;
    QComboBox *hStartCombo = nullptr;
    QComboBox *hStartEdge = nullptr;
    QComboBox *hEndCombo = nullptr;
    QComboBox *hEndEdge = nullptr;
    QComboBox *vStartCombo = nullptr;
    QComboBox *vStartEdge = nullptr;
    QComboBox *vEndCombo = nullptr;
    QComboBox *vEndEdge = nullptr;
};

} // namespace VRO
