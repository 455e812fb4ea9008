#pragma once

#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/UniqueId.h"
#include "scene/data/paperwork/ScheduleTableResult.h"
#include "widgets/panels/DocumentPanel.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace VRO {

class Document;
class ScheduleObject;
class ScheduleTableObject;
struct ScheduleTableColumn;

// "Schedule": edits the active schedule's definition (source, scope,
// subtypes, rows, filter, units and columns) and shows it evaluated. Every
// edit is one undo step; with no schedule in the document the panel shows a
// default that the first edit adds to the document inside that edit's step.
class SchedulePanel : public DocumentPanel
{
    Q_OBJECT

public:
    explicit SchedulePanel(QWidget *parent = nullptr);
    ~SchedulePanel() override;

    QString helpDescription() const override;
    QSize sizeHint() const override;

    void setDocument(Document *document) override;

    // Never null: the document's active or first schedule, else the default.
    ScheduleObject *activeSchedule();
    bool isUnsavedDefault(const ScheduleObject *schedule) const { return schedule && schedule == unsavedDefault.get(); }
    bool isRebuildPending() const { return rebuildPending; }
    int rebuildRuns() const { return rebuildCount; }
    const ScheduleTableResult &result() const { return lastResult; }
    QStringList selectedIds() const { return selectionIds; }

    QComboBox *scheduleBox() const { return scheduleCombo; }
    QToolButton *presetButton() const { return presetTool; }
    QComboBox *sourceKindBox() const { return sourceKindCombo; }
    QComboBox *sourceValueBox() const { return sourceValueCombo; }
    QComboBox *scopeBox() const { return scopeCombo; }
    QCheckBox *subtypesBox() const { return subtypesCheck; }
    QToolButton *captureButton() const { return captureTool; }
    QLineEdit *filterField() const { return filterEdit; }
    QSpinBox *decimalsBox() const { return decimalsSpin; }
    QCheckBox *unitSuffixBox() const { return unitsCheck; }
    QComboBox *rowsBox() const { return rowsCombo; }
    QToolButton *addColumnButton() const { return addColumnTool; }
    QTableWidget *table() const { return tableWidget; }
    QLabel *countLabel() const { return count; }
    QLabel *scopeStatusLabel() const { return scopeStatus; }
    QToolButton *insertButton() const { return insertTool; }
    QToolButton *updateButton() const { return updateTool; }
    QToolButton *exportButton() const { return exportTool; }

    // The header's column menu, owned by the caller; null where the section
    // has no column.
    QMenu *columnMenu(int section);
    // Refills the "Add column ▾" menu as it is about to show.
    void rebuildAddColumnMenu();

    // Column edits, each one undo step of the active schedule.
    void setColumnKey(int index, const QString &key);
    void setColumnAlign(int index, int align);
    void setColumnSort(int index, int direction);
    void setColumnAgg(int index, int agg);
    void setGroupByColumn(const QString &key);
    void clearColumnFilter(int index);
    void removeColumn(int index);
    void addColumn(const QString &key);
    void setColumnFormat(int index);
    void setColumnHeader(int index);
    void editColumnFilter(int index);
    void commitColumnWidths();

    void onExportCsv();
    void onInsertTable();
    void onUpdateTable();
    void captureSelection();
    void onNewFromPreset(int preset);
    void rebuild();

public slots:
    void setSelectedObjects(const QList<VRO::DocumentObject *> &objects);

private:
    void buildConfigUi();
    void populateConfig();
    void rebuildTable();
    QStringList sourceValueList(int kind) const;
    ScheduleObject *editableSchedule();
    void scheduleRebuild();
    void setScopeStatus(const QString &text);
    void updateExprStyle();
    void updateScopeStatusStyle();
    void refreshUpdateButton();
    void dropLinkedTable();
    void hookObject(DocumentObject *object);
    void hookObjects();
    void onObjectRemoved(const UniqueId &id);
    void onHeaderClicked(int section);
    // Asks for one text field of a column and stores it trimmed on OK.
    void promptColumnText(int index, const QString &title, const QString &prompt, const QString &label,
                          QString ScheduleTableColumn::*field);
    void onSectionResized();

    void onScheduleComboChanged();
    void onSourceKindChanged();
    void onSourceValueChanged();
    void onScopeChanged();
    void onSubtypesToggled(bool checked);
    void onRowModeChanged();
    void onExpressionEdited();
    void onPrecisionChanged();
    void onUnitSuffixToggled(bool checked);

    // Runs `change` on the editable schedule inside one step named `label`.
    template <typename Change>
    void editSchedule(const QString &label, Change &&change, bool rebuildAfter = false);
    // The same for the column list: `change` answers whether it changed it.
    template <typename Change>
    void editColumns(const QString &label, Change &&change, bool rebuildAfter = false);

    QPointer<Document> doc;
    QList<QMetaObject::Connection> documentConnections;

    QComboBox *scheduleCombo = nullptr;
    QToolButton *presetTool = nullptr;
    QComboBox *sourceKindCombo = nullptr;
    QComboBox *sourceValueCombo = nullptr;
    QComboBox *scopeCombo = nullptr;
    QCheckBox *subtypesCheck = nullptr;
    QToolButton *captureTool = nullptr;
    QLineEdit *filterEdit = nullptr;
    QSpinBox *decimalsSpin = nullptr;
    QCheckBox *unitsCheck = nullptr;
    QComboBox *rowsCombo = nullptr;
    QToolButton *addColumnTool = nullptr;
    QMenu *addColumnMenu = nullptr;

    QTableWidget *tableWidget = nullptr;
    QLabel *count = nullptr;
    QLabel *scopeStatus = nullptr;
    QToolButton *insertTool = nullptr;
    QToolButton *updateTool = nullptr;
    QToolButton *exportTool = nullptr;

    std::unique_ptr<ScheduleObject> unsavedDefault;
    QStringList selectionIds;
    UniqueId activeId;
    QPointer<ScheduleTableObject> linkedTable;
    UniqueId linkedTableId;
    QMetaObject::Connection linkedTableConnection;
    ScheduleTableResult lastResult;
    bool rebuildPending = false;
    bool populating = false;
    bool widthCommitPending = false;
    QSet<UniqueId> knownSchedules;
    // Whether the document's objects are hooked (once the panel shows).
    bool objectsHooked = false;
    int rebuildCount = 0;
};

} // namespace VRO
