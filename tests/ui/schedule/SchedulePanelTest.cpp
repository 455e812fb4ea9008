/*
 * Drives a real SchedulePanel against an in-memory document and checks both ends of an edit: what
 * the widgets show, and what the schedule objects and the undo stack hold. The fixture gives each
 * test its own document with three lighting devices and a panel that is already shown and settled.
 * Tests change stored schedule data through the panel or directly inside a document transaction.
 * The panel refreshes its widgets in a queued rebuild, so a test calls settle() before it reads
 * what a rebuild fills in, while stored values can be read straight after the edit. Modal dialogs
 * are answered by a callback passed along with the action that opens them.
 */
#include "ui/schedule/SchedulePanel.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "tests/support/FileDialogAnswer.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WaitUntil.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace VRO;

namespace {

// Searches depth first and returns the first exact match, comparing an entry's own text before
// going into its submenu. Exact matching keeps "Filter…" and "Edit filter…" apart. Null means that
// no level has the entry, which tests use to assert that something is not offered.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *inner = actionNamed(a->menu(), text))
                return inner;
    }
    return nullptr;
}

// GoogleTest builds a new fixture object for each test, so no schedule, undo step or selection
// carries over from one test to the next. Process-wide state such as the theme does carry over and
// has to be restored by the test that changes it.
class SchedulePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the first object is created. It runs again for each test in the same
        // process, so it has to tolerate repeated calls.
        registerDocumentTypes();
        doc.openTransaction(QStringLiteral("Setup"));
        type = ensureEquipmentObjectType(&doc, QStringLiteral("Lighting Device"));
        for (int i = 0; i < 3; ++i) {
            auto *d = doc.addObject<LightingDevice>(nullptr, type);
            d->applySchemaFromType(type);
            // The labels run from "Spot 1" (i = 0) to "Spot 3" (i = 2). The CSV test looks for the
            // "Spot " prefix in the exported rows.
            d->setLabel(QStringLiteral("Spot %1").arg(i + 1));
            devices << d;
        }
        doc.commitTransaction();
        panel.setDocument(&doc);
        panel.show();
        // Waits out the rebuild caused by binding and showing, so tests start from an idle panel
        // and can tell a newly queued rebuild from this one. A fatal failure in SetUp keeps the
        // test body from running.
        ASSERT_TRUE(settle());
    }

    // Reports whether the panel reached a state with no rebuild queued. It returns the result
    // instead of asserting, so that the ASSERT_TRUE at the call site names the step that hung and
    // stops that test.
    bool settle()
    {
        return test::waitUntil([&] { return !panel.isRebuildPending(); });
    }

    // Null stands for no schedule and also for two or more, so a following ASSERT_NE against
    // nullptr checks in one go that a schedule was made and that it is the only one.
    ScheduleObject *onlySchedule() const
    {
        const QList<ScheduleObject *> all = ScheduleObject::all(&doc);
        return all.size() == 1 ? all.first() : nullptr;
    }

    // A schedule in the document, made outside the panel.
    ScheduleObject *addSchedule(const QString &label, const QList<ScheduleTableColumn> &columns, int rowMode = 1)
    {
        doc.openTransaction(QStringLiteral("Setup"));
        auto *s = doc.addObject<ScheduleObject>();
        s->setLabel(label);
        // The same name SetUp uses for the devices' object type; the two strings have to stay
        // equal.
        s->setScheduleObjectType(QStringLiteral("Lighting Device"));
        // Mode 0 is the summarised form, whose column menu has no grouping entry. The default of 1
        // is the mode in which that entry appears.
        s->setRowMode(rowMode);
        s->setTableColumnList(columns);
        doc.commitTransaction();
        return s;
    }

    // A paperwork sheet, made the active container.
    void makeActiveSheet()
    {
        doc.openTransaction(QStringLiteral("Setup"));
        auto *sheet = doc.addObject<GeneralSceneDescription>();
        // The paper link is what makes this space a sheet. The insert test builds its model space
        // from the same class and just leaves the link unset.
        sheet->paperSetupLink().setLink(doc.addObject<PaperProperties>());
        doc.commitTransaction();
        doc.setActiveContainer(sheet);
    }

    // The schedule table last added to the document, if any.
    ScheduleTableObject *lastTable() const
    {
        // The loop does not stop at a match, so the last table in document order wins; the result
        // stays null if there is none.
        ScheduleTableObject *table = nullptr;
        for (const auto &o : doc.objects())
            if (auto *t = qobject_cast<ScheduleTableObject *>(o.get()))
                table = t;
        return table;
    }

    // Sets the key and leaves the other fields at their defaults. Tests that need a sort, filter,
    // format or width set it on the returned copy.
    static ScheduleTableColumn column(const QString &key)
    {
        ScheduleTableColumn c;
        c.key = key;
        return c;
    }

    // Declared before the panel on purpose of lifetime: members are destroyed in reverse order, so
    // the panel goes first, while the document it is bound to still exists.
    Document doc;
    ObjectType *type = nullptr;
    // Plain pointers in creation order to objects the document owns; they must not be used once
    // the document has let an object go.
    QList<LightingDevice *> devices;
    SchedulePanel panel;
};

TEST_F(SchedulePanelTest, TheUnsavedDefaultIsShownAndItsFirstEditAddsItInsideThatStep)
{
    EXPECT_EQ(panel.scheduleBox()->count(), 1);
    EXPECT_EQ(panel.scheduleBox()->itemText(0), QStringLiteral("(unsaved default)"));
    EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("3 items"));
    ASSERT_GT(panel.table()->columnCount(), 1);
    EXPECT_EQ(panel.table()->horizontalHeaderItem(0)->text(), QStringLiteral("Position  ▾"));
    // Showing the default must not write to the document. The schedule exists in the panel alone
    // until the first edit.
    EXPECT_TRUE(ScheduleObject::all(&doc).isEmpty());

    // setChecked() emits the toggle signal just as a click would. The panel then has to add the
    // default schedule and apply the change within one transaction, which is why the undo text
    // names the subtypes edit and not an added schedule.
    panel.subtypesBox()->setChecked(false);
    ScheduleObject *made = onlySchedule();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->label(), QStringLiteral("Instrument Schedule"));
    EXPECT_FALSE(made->includeSubtypes());
    EXPECT_EQ(made->tableColumnList().size(), 8);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Edit Schedule Subtypes"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel.scheduleBox()->itemText(0), QStringLiteral("Instrument Schedule"));

    // A single undo has to take back the added schedule together with the edit. The box being
    // checked again shows that the edit did not stick to the default itself.
    doc.undo();
    EXPECT_TRUE(ScheduleObject::all(&doc).isEmpty());
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel.scheduleBox()->itemText(0), QStringLiteral("(unsaved default)"));
    EXPECT_TRUE(panel.isUnsavedDefault(panel.activeSchedule()));
    EXPECT_TRUE(panel.subtypesBox()->isChecked());
}

TEST_F(SchedulePanelTest, EverySettingEditIsOneUndoStepWithItsLabel)
{
    doc.openTransaction(QStringLiteral("Setup"));
    auto *viewport = doc.addObject<Viewport>();
    viewport->setLabel(QStringLiteral("Front"));
    doc.commitTransaction();
    ScheduleObject *s = addSchedule(QStringLiteral("Rig"), {column(QStringLiteral("unitNumber"))});
    ASSERT_TRUE(settle());

    // The cases run in order on one schedule and build on each other: it starts with one column,
    // so the sort case addresses index 0 and the last case expects two columns. A new case has to
    // fit the state left by those before it.
    const struct
    {
        const char *label;
        std::function<void()> edit;
        std::function<bool()> stored;
    } cases[] = {
        {"Edit Schedule Source", [&] { panel.sourceKindBox()->setCurrentIndex(1); }, [&] { return s->sourceKind() == 1; }},
        {"Edit Schedule Rows", [&] { panel.rowsBox()->setCurrentIndex(0); }, [&] { return s->rowMode() == 0; }},
        {"Edit Schedule Units", [&] { panel.decimalsBox()->setValue(2); }, [&] { return s->unitPrecision() == 2; }},
        {"Edit Schedule Units", [&] { panel.unitSuffixBox()->setChecked(true); }, [&] { return s->showUnits(); }},
        {"Edit Schedule Scope", [&] { panel.scopeBox()->setCurrentIndex(1); },
         [&] { return s->scheduleViewport().linkedObject() == viewport; }},
        {"Edit Schedule Filter",
         [&] {
             // QLineEdit::setText() does not emit editingFinished, which normally comes from
             // Return or loss of focus, so the test emits it to make the panel commit the text.
             panel.filterField()->setText(QStringLiteral("channel > 0"));
             emit panel.filterField()->editingFinished();
         },
         [&] { return s->filterExpr() == QStringLiteral("channel > 0"); }},
        {"Sort Schedule Column", [&] { panel.setColumnSort(0, -1); }, [&] { return s->tableColumnList()[0].sort == -1; }},
        {"Add Schedule Column", [&] { panel.addColumn(QStringLiteral("channel")); },
         [&] { return s->tableColumnList().size() == 2; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Comparing with the size just before the edit catches an edit that records nothing as
        // well as one that is split into two steps.
        const qsizetype before = doc.undoStackNames().size();
        c.edit();
        EXPECT_TRUE(c.stored());
        EXPECT_EQ(doc.undoStackNames().size(), before + 1);
        EXPECT_EQ(doc.undoText(), QString::fromUtf8(c.label));
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(panel.scopeBox()->currentText(), QStringLiteral("Viewport: Front"));
    // The viewport has had no scope snapshot yet, so choosing it as the scope has to bring up the
    // pending message.
    EXPECT_TRUE(panel.scopeStatusLabel()->text().startsWith(QStringLiteral("Viewport scope pending")));

    // Leaving the field unchanged records nothing.
    const qsizetype before = doc.undoStackNames().size();
    emit panel.filterField()->editingFinished();
    EXPECT_EQ(doc.undoStackNames().size(), before);
}

TEST_F(SchedulePanelTest, AnUnparsableFilterIsKeptAsTypedAndShownAsAnError)
{
    ScheduleObject *s = addSchedule(QStringLiteral("Rig"), {column(QStringLiteral("unitNumber"))});
    ASSERT_TRUE(settle());
    // Covers an open bracket, operators without operands, an unclosed string and nested brackets.
    // The last entry, 4000 opening brackets, checks that very deep nesting also ends in a reported
    // error.
    const QStringList hostile = {QStringLiteral("purpose == ("), QStringLiteral("and or not"),
                                 QStringLiteral("'unterminated"), QStringLiteral("((((((((((((((((((((x"),
                                 QString(4000, QLatin1Char('('))};
    for (const QString &text : hostile) {
        // Cuts the trace to 40 characters so that the 4000-character entry does not flood the
        // output on failure.
        SCOPED_TRACE(text.left(40).toStdString());
        panel.filterField()->setText(text);
        emit panel.filterField()->editingFinished();
        // The text is stored although it does not parse, and after the rebuild the field must
        // still hold it character for character. The error shows only in the border, the tooltip
        // and the count label.
        EXPECT_EQ(s->filterExpr(), text);
        ASSERT_TRUE(settle());
        EXPECT_EQ(panel.filterField()->text(), text);
        EXPECT_FALSE(panel.result().filterError.isEmpty());
        EXPECT_TRUE(panel.filterField()->styleSheet().contains(QStringLiteral("border: 1px solid")));
        EXPECT_EQ(panel.filterField()->toolTip(), panel.result().filterError);
        EXPECT_TRUE(panel.countLabel()->text().endsWith(QStringLiteral(" — filter error")));
    }
    // An empty filter is valid, so committing it has to remove both the error border and the
    // tooltip left by the last bad text.
    panel.filterField()->setText(QString());
    emit panel.filterField()->editingFinished();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(panel.filterField()->styleSheet().isEmpty());
    EXPECT_TRUE(panel.filterField()->toolTip().isEmpty());
}

TEST_F(SchedulePanelTest, SourceKindsOfferTheirValuesAndKeepAValueNoLongerOffered)
{
    doc.openTransaction(QStringLiteral("Setup"));
    for (const char *name : {"Truss", "Floor"})
        doc.addDesignLayer(QString::fromLatin1(name));
    doc.commitTransaction();
    ScheduleObject *s = addSchedule(QStringLiteral("Rig"), {column(QStringLiteral("unitNumber"))});
    doc.openTransaction(QStringLiteral("Setup"));
    s->setSourceKind(1);
    // Names a layer that the document does not have. The value box has to list it anyway, as its
    // last entry, and keep it selected; otherwise showing the schedule would appear to change its
    // source.
    s->setSourceValue(QStringLiteral("Gone"));
    doc.commitTransaction();
    ASSERT_TRUE(settle());
    QStringList items;
    for (int i = 0; i < panel.sourceValueBox()->count(); ++i)
        items << panel.sourceValueBox()->itemText(i);
    // The four are "(All layers)", "Truss", "Floor" and "Gone". A lower bound is used, so further
    // layers in the document do not break the test.
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items.first(), QStringLiteral("(All layers)"));
    // Truss was added first and must come first, so the list follows the order of the layers and
    // not the alphabet, which would put Floor ahead.
    EXPECT_LT(items.indexOf(QStringLiteral("Truss")), items.indexOf(QStringLiteral("Floor")));
    EXPECT_EQ(items.last(), QStringLiteral("Gone"));
    EXPECT_EQ(panel.sourceValueBox()->currentText(), QStringLiteral("Gone"));
    // isHidden() reads the widget's own hide state, so the check does not depend on whether its
    // parents are on screen.
    EXPECT_TRUE(panel.subtypesBox()->isHidden());

    // Kind 4 takes its objects from a captured id list, so the value box gives way to the capture
    // button.
    panel.sourceKindBox()->setCurrentIndex(4);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(panel.sourceValueBox()->isHidden());
    EXPECT_FALSE(panel.captureButton()->isHidden());
    // Capturing with nothing selected is still an edit: it records its step and leaves the id list
    // empty.
    panel.setSelectedObjects({});
    panel.captureButton()->click();
    EXPECT_EQ(doc.undoText(), QStringLiteral("Capture Schedule Selection"));
    EXPECT_TRUE(s->sourceIdList().isEmpty());
    // The second device is passed first on purpose. The captured ids must keep the order of the
    // selection, not the order of the devices in the document.
    panel.setSelectedObjects({devices[1], devices[0]});
    panel.captureButton()->click();
    EXPECT_EQ(s->sourceIdList(), (QStringList{devices[1]->id().toString(), devices[0]->id().toString()}));
}

TEST_F(SchedulePanelTest, ColumnMenuRulesHoldOneSortGroupingAndFormatClearedOnFieldChange)
{
    ScheduleTableColumn formatted = column(QStringLiteral("universe"));
    formatted.format = QStringLiteral("{universe}.{address}");
    ScheduleTableColumn marked = column(QStringLiteral("channel"));
    marked.filterOp = QStringLiteral("greater");
    marked.filterValue = QStringLiteral("0");
    marked.sort = -1;
    marked.agg = 2;
    // The third column carries a filter, a descending sort and an aggregate at once, which the
    // header has to show as the marks ⚑, ▼ and Σ in that order before the text. Row mode 0 starts
    // the test in summarised rows.
    ScheduleObject *s = addSchedule(QStringLiteral("Rig"), {column(QStringLiteral("unitNumber")), formatted, marked}, 0);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(panel.table()->horizontalHeaderItem(2)->text().startsWith(QStringLiteral("⚑ ▼ Σ ")));
    EXPECT_TRUE(panel.table()->horizontalHeaderItem(2)->text().endsWith(QStringLiteral("  ▾")));

    // Summarised rows: no grouping entry.
    std::unique_ptr<QMenu> menu(panel.columnMenu(0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actionNamed(menu.get(), QStringLiteral("Group by this column")), nullptr);
    EXPECT_NE(actionNamed(menu.get(), QStringLiteral("Filter…")), nullptr);
    EXPECT_EQ(actionNamed(menu.get(), QStringLiteral("Clear filter")), nullptr);
    // Three columns make 0 to 2 the valid indexes. One past the end and -1 must both give a null
    // menu rather than one acting on a column that does not exist.
    EXPECT_EQ(panel.columnMenu(3), nullptr);
    EXPECT_EQ(panel.columnMenu(-1), nullptr);

    // One sort column: sorting the first clears the third in the same step.
    const qsizetype before = doc.undoStackNames().size();
    actionNamed(menu.get(), QStringLiteral("Ascending"))->trigger();
    EXPECT_EQ(doc.undoStackNames().size(), before + 1);
    EXPECT_EQ(s->tableColumnList()[0].sort, 1);
    EXPECT_EQ(s->tableColumnList()[2].sort, 0);

    // The old format spelled out universe and address. Left in place it would go on describing the
    // former field, so changing the key has to clear it in the same call.
    panel.setColumnKey(1, QStringLiteral("address"));
    EXPECT_EQ(s->tableColumnList()[1].key, QStringLiteral("address"));
    EXPECT_TRUE(s->tableColumnList()[1].format.isEmpty());

    // A menu reflects the column at the time it was built, so it is fetched again after each
    // change. The unique_ptr deletes the previous menu on reset. A filtered column offers "Edit
    // filter…" and "Clear filter" where an unfiltered one has just "Filter…".
    menu.reset(panel.columnMenu(2));
    EXPECT_NE(actionNamed(menu.get(), QStringLiteral("Edit filter…")), nullptr);
    actionNamed(menu.get(), QStringLiteral("Clear filter"))->trigger();
    EXPECT_EQ(doc.undoText(), QStringLiteral("Filter Schedule Column"));
    EXPECT_TRUE(s->tableColumnList()[2].filterOp.isEmpty());

    panel.rowsBox()->setCurrentIndex(1);
    ASSERT_TRUE(settle());
    menu.reset(panel.columnMenu(0));
    QAction *group = actionNamed(menu.get(), QStringLiteral("Group by this column"));
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->isChecked());
    // The entry is a toggle: triggered unchecked it stores the column's key as the group key, and
    // triggered checked, further down, it empties the group key again.
    group->trigger();
    EXPECT_EQ(s->groupKey(), QStringLiteral("unitNumber"));
    EXPECT_EQ(doc.undoText(), QStringLiteral("Group Schedule"));
    menu.reset(panel.columnMenu(0));
    group = actionNamed(menu.get(), QStringLiteral("Group by this column"));
    EXPECT_TRUE(group->isChecked());
    group->trigger();
    EXPECT_TRUE(s->groupKey().isEmpty());

    // Out of range edits write nothing.
    const QString stored = s->tableColumnList()[0].key;
    const qsizetype steps = doc.undoStackNames().size();
    panel.setColumnKey(9, QStringLiteral("mode"));
    panel.removeColumn(-1);
    EXPECT_EQ(doc.undoStackNames().size(), steps);
    EXPECT_EQ(s->tableColumnList()[0].key, stored);

    // The prompts store their answer trimmed, on OK only.
    EXPECT_TRUE(test::answerModal<QInputDialog>(
        [](QInputDialog *d) {
            // The surrounding spaces are there to show the trimming: "  Unit No  " has to be
            // stored as "Unit No".
            d->setTextValue(QStringLiteral("  Unit No  "));
            d->accept();
        },
        [&] { panel.setColumnHeader(0); }));
    EXPECT_EQ(doc.undoText(), QStringLiteral("Header Schedule Column"));
    EXPECT_EQ(s->tableColumnList()[0].header, QStringLiteral("Unit No"));
    EXPECT_TRUE(test::answerModal<QInputDialog>([](QInputDialog *d) { d->reject(); },
                                                [&] { panel.setColumnFormat(0); }));
    EXPECT_TRUE(s->tableColumnList()[0].format.isEmpty());
    // The last undo text is still that of the header edit, which shows that the cancelled format
    // prompt recorded no step of its own.
    EXPECT_EQ(doc.undoText(), QStringLiteral("Header Schedule Column"));

    panel.removeColumn(1);
    EXPECT_EQ(s->tableColumnList().size(), 2);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Remove Schedule Column"));
}

TEST_F(SchedulePanelTest, TheAddColumnMenuNeverOffersAKeyInUse)
{
    ScheduleObject *s = addSchedule(QStringLiteral("Rig"), {column(QStringLiteral("channel"))});
    ASSERT_TRUE(settle());
    // Fills the menu by a direct call, so the test does not have to open it on screen.
    panel.rebuildAddColumnMenu();
    QMenu *menu = panel.addColumnButton()->menu();
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts.last(), QStringLiteral("Format / count column…"));
    // With n entries the separator sits at n - 2, directly ahead of the fixed last entry.
    EXPECT_TRUE(menu->actions()[texts.size() - 2]->isSeparator());
    EXPECT_FALSE(texts.contains(QStringLiteral("Channel")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Name")));
    actionNamed(menu, QStringLiteral("Name"))->trigger();
    EXPECT_EQ(s->tableColumnList().size(), 2);
    // The menu pointer taken before the rebuild is used again here, so the rebuild has to refill
    // the same QMenu and not replace it.
    panel.rebuildAddColumnMenu();
    EXPECT_EQ(actionNamed(menu, QStringLiteral("Name")), nullptr);
}

// An empty schedule evaluates to a bare count column; the panel goes by the
// definitions, as Insert does, and offers nothing to place.
TEST_F(SchedulePanelTest, AScheduleWithoutColumnsAsksForOneAndOffersNoInsertOrExport)
{
    addSchedule(QStringLiteral("Empty"), {}, 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("Add a column to begin (Add column ▾)."));
    EXPECT_EQ(panel.table()->columnCount(), 0);
    EXPECT_FALSE(panel.insertButton()->isEnabled());
    EXPECT_FALSE(panel.exportButton()->isEnabled());
}

TEST_F(SchedulePanelTest, InsertOnSheetRefusesModelSpaceAndPlacesALiveTableInOneStep)
{
    doc.openTransaction(QStringLiteral("Setup"));
    // Has no paper link and so counts as model space, while the second object gets one and counts
    // as a sheet.
    auto *model = doc.addObject<GeneralSceneDescription>();
    auto *sheet = doc.addObject<GeneralSceneDescription>();
    sheet->paperSetupLink().setLink(doc.addObject<PaperProperties>());
    doc.commitTransaction();
    doc.setActiveContainer(model);
    QString said;
    EXPECT_TRUE(test::answerModal<QMessageBox>(
        [&](QMessageBox *box) {
            said = box->text();
            box->accept();
        },
        [&] { panel.insertButton()->click(); }));
    EXPECT_EQ(said, QStringLiteral("Switch to Paperwork mode and select a sheet, then insert the schedule table."));
    // The refusal has to come before the unsaved default is added, or a failed insert would leave
    // a schedule behind.
    EXPECT_TRUE(ScheduleObject::all(&doc).isEmpty());

    doc.setActiveContainer(sheet);
    const qsizetype before = doc.undoStackNames().size();
    // The unsaved default is still active here, so this one click adds both the schedule and the
    // table linked to it, and both have to share a single undo step.
    panel.insertButton()->click();
    EXPECT_EQ(doc.undoStackNames().size(), before + 1);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Insert Schedule Table"));
    ScheduleObject *made = onlySchedule();
    ASSERT_NE(made, nullptr);
    ScheduleTableObject *table = lastTable();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isLive());
    EXPECT_EQ(table->linkedSchedule(), made);

    // Selecting it alone follows its schedule; two objects drop it.
    addSchedule(QStringLiteral("Other"), {column(QStringLiteral("channel"))});
    ASSERT_TRUE(settle());
    // Index 1 is the schedule "Other". Moving away from the table's schedule first makes the check
    // after the selection meaningful.
    panel.scheduleBox()->setCurrentIndex(1);
    ASSERT_TRUE(settle());
    ASSERT_NE(panel.activeSchedule(), made);
    panel.setSelectedObjects({table});
    EXPECT_EQ(panel.activeSchedule(), made);
    // The button has to follow the flag at once: it is checked without a settle() in between.
    table->setOutOfDate(true);
    EXPECT_TRUE(panel.updateButton()->isEnabled());
    panel.updateButton()->click();
    EXPECT_FALSE(table->isOutOfDate());
    EXPECT_FALSE(panel.updateButton()->isEnabled());
    table->setOutOfDate(true);
    // The table is still out of date, but with two objects selected the panel no longer has a
    // single table to update. The active schedule stays as it was.
    panel.setSelectedObjects({table, devices[0]});
    EXPECT_FALSE(panel.updateButton()->isEnabled());
    EXPECT_EQ(panel.activeSchedule(), made);
}

TEST_F(SchedulePanelTest, CsvExportProposesTheLabelAndWritesTheTable)
{
    addSchedule(QStringLiteral("Front of House"), {column(QStringLiteral("@name"))});
    ASSERT_TRUE(settle());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString proposed;
    EXPECT_TRUE(test::answerModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            // Reads the file name the panel put in the dialog before the test types its own path
            // over it.
            proposed = dialog->selectedFiles().value(0);
            test::typeFileDialogAnswer(dialog, path);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object system.
            QMetaObject::invokeMethod(dialog, "accept");
        },
        [&] { panel.exportButton()->click(); }));
    // The spaces of "Front of House" become underscores in the proposed file name.
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("Front_of_House.csv"))) << proposed.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_GE(lines.size(), 4);
    EXPECT_TRUE(lines.value(1).startsWith("Spot "));
}

TEST_F(SchedulePanelTest, TheFilterDialogGreysTheValueForSetAndEmptyAndCancelStoresNothing)
{
    ScheduleObject *s = addSchedule(QStringLiteral("Rig"), {column(QStringLiteral("channel"))});
    ASSERT_TRUE(settle());
    const qsizetype before = doc.undoStackNames().size();
    EXPECT_TRUE(test::answerModal<QDialog>([](QDialog *d) { d->reject(); }, [&] { panel.editColumnFilter(0); }));
    EXPECT_EQ(doc.undoStackNames().size(), before);

    bool greyed = false;
    EXPECT_TRUE(test::answerModal<QDialog>(
        [&](QDialog *d) {
            auto *combo = d->findChild<QComboBox *>();
            auto *field = d->findChild<QLineEdit *>();
            // Typed before the operator is chosen, so that there is a value to discard: after OK
            // the stored filterValue must be empty.
            field->setText(QStringLiteral("ignored"));
            // Picks the operator by its item data, so the test does not depend on the wording
            // shown in the list.
            combo->setCurrentIndex(combo->findData(QStringLiteral("exists")));
            greyed = !field->isEnabled();
            d->accept();
        },
        [&] { panel.editColumnFilter(0); }));
    EXPECT_TRUE(greyed);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Filter Schedule Column"));
    EXPECT_EQ(s->tableColumnList()[0].filterOp, QStringLiteral("exists"));
    EXPECT_TRUE(s->tableColumnList()[0].filterValue.isEmpty());
}

// A panel given the drawing while hidden shows, once shown, what one given it
// while shown shows, and edits of schedules made before and while it was
// hidden reach it.
TEST_F(SchedulePanelTest, BoundWhileHiddenFollowsTheDrawingOnceShown)
{
    ScheduleObject *before = addSchedule(QStringLiteral("Before"), {column(QStringLiteral("channel"))});
    ASSERT_TRUE(settle());
    SchedulePanel hidden;
    hidden.setDocument(&doc);
    ScheduleObject *whileHidden = addSchedule(QStringLiteral("While hidden"), {column(QStringLiteral("channel"))});
    // Waits for the fixture's visible panel. The second panel has not been shown yet and is waited
    // for separately below.
    ASSERT_TRUE(settle());
    const auto entries = [](SchedulePanel &p) {
        QStringList texts;
        for (int i = 0; i < p.scheduleBox()->count(); ++i)
            texts << p.scheduleBox()->itemText(i);
        return texts;
    };
    ASSERT_EQ(entries(panel), (QStringList{QStringLiteral("Before"), QStringLiteral("While hidden")}));
    hidden.show();
    // Both conditions are needed, because having no rebuild queued does not by itself show that
    // the list has been filled. On failure the entries found are printed.
    ASSERT_TRUE(test::waitUntil([&] { return !hidden.isRebuildPending() && entries(hidden) == entries(panel); }))
        << entries(hidden).join(QLatin1Char(',')).toStdString();

    for (ScheduleObject *schedule : {before, whileHidden}) {
        SCOPED_TRACE(schedule->label().toStdString());
        doc.openTransaction(QStringLiteral("Rename"));
        schedule->setLabel(schedule->label() + QStringLiteral(" renamed"));
        doc.commitTransaction();
        // The label is read again after the rename, so this looks for "Before renamed" and then
        // "While hidden renamed".
        EXPECT_TRUE(test::waitUntil([&] { return hidden.scheduleBox()->findText(schedule->label()) >= 0; }));
    }
}

TEST_F(SchedulePanelTest, RemovingTheActiveScheduleFallsBackToTheFirstOrTheDefault)
{
    ScheduleObject *a = addSchedule(QStringLiteral("A"), {column(QStringLiteral("channel"))});
    ScheduleObject *b = addSchedule(QStringLiteral("B"), {column(QStringLiteral("channel"))});
    ASSERT_TRUE(settle());
    panel.scheduleBox()->setCurrentIndex(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel.activeSchedule(), b);
    // The removal is made directly on the document, so the panel has to notice it without any
    // action of its own. With B gone, A is the first schedule left; with A gone too, the unsaved
    // default comes back.
    doc.removeObject(b->id());
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel.activeSchedule(), a);
    EXPECT_EQ(panel.scheduleBox()->currentText(), QStringLiteral("A"));
    doc.removeObject(a->id());
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel.scheduleBox()->currentText(), QStringLiteral("(unsaved default)"));

    // Unbinding the document must leave a panel that still settles, says so in its count label and
    // disables its controls.
    panel.setDocument(nullptr);
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("No document."));
    EXPECT_FALSE(panel.sourceKindBox()->isEnabled());
}

// The scope line follows the viewport the schedule is scoped to, and that one
// only; the theme recolours it and the filter field's error border.
TEST_F(SchedulePanelTest, TheScopeLineFollowsItsViewportOnlyAndTheThemeRecoloursIt)
{
    doc.openTransaction(QStringLiteral("Setup"));
    auto *scope = doc.addObject<Viewport>();
    auto *other = doc.addObject<Viewport>();
    doc.commitTransaction();
    ScheduleObject *s = addSchedule(QStringLiteral("Rig"), {column(QStringLiteral("unitNumber"))});
    doc.openTransaction(QStringLiteral("Setup"));
    s->scheduleViewport().setLink(scope);
    doc.commitTransaction();
    ASSERT_TRUE(settle());
    QLabel *line = panel.scopeStatusLabel();
    // Without a snapshot the scope is unknown, so the schedule shows no items at all instead of
    // falling back to the whole drawing.
    EXPECT_EQ(line->text(),
              QStringLiteral("Viewport scope pending — waiting for the first completed render; showing 0 items."));
    EXPECT_FALSE(line->isHidden());

    Viewport::ScopeSnapshot snapshot;
    Viewport::ScopeRecord record;
    record.objectId = devices[0]->id();
    snapshot.records << record;
    scope->setScopeSnapshot(snapshot);
    // Checked before settling, to show that the snapshot itself queued the rebuild. Once it has
    // run, the scope is known and the line is both emptied and hidden.
    EXPECT_TRUE(panel.isRebuildPending());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_TRUE(line->isHidden());

    // Another viewport's signals queue nothing.
    other->setScopeSnapshot(snapshot);
    // No renderer runs in this test, so the flag and the signal that mark a viewport's index as
    // outdated are set by hand.
    other->visibleIndexStale = true;
    emit other->visibleObjectIndexInvalidated();
    EXPECT_FALSE(panel.isRebuildPending());
    EXPECT_TRUE(line->isHidden());

    scope->visibleIndexStale = true;
    emit scope->visibleObjectIndexInvalidated();
    EXPECT_TRUE(panel.isRebuildPending());
    ASSERT_TRUE(settle());
    EXPECT_EQ(line->text(), QStringLiteral("Viewport scope stale — showing the last completed render."));
    EXPECT_FALSE(line->isHidden());

    panel.filterField()->setText(QStringLiteral("purpose == ("));
    emit panel.filterField()->editingFinished();
    ASSERT_TRUE(settle());
    ThemeManager &themes = ThemeManager::instance();
    // Keeps its own copy of the name, because the loop switches the palette that it is read from.
    const std::string before(themes.palette().name);
    const struct
    {
        const char *theme;
        const char *warning;
        const char *error;
    } looks[] = {{"Light", "rgba(194,135,30,255)", "rgba(194,59,59,255)"},
                 {"Dark", "rgba(217,162,59,255)", "rgba(212,87,87,255)"}};
    for (const auto &look : looks) {
        SCOPED_TRACE(look.theme);
        themes.setTheme(look.theme);
        // There is no settle() after the theme change, so the recolouring has to happen at once.
        // Only the text colour differs between the two themes; the tinted background is the same
        // in both.
        EXPECT_EQ(line->styleSheet(), QStringLiteral("color: %1; background-color: rgba(217,162,59,40); padding: 3px 6px;")
                                          .arg(QString::fromLatin1(look.warning)));
        EXPECT_EQ(panel.filterField()->styleSheet(),
                  QStringLiteral("QLineEdit { border: 1px solid %1; }").arg(QString::fromLatin1(look.error)));
    }
    // The theme manager is shared by the whole process, so the theme is put back for later tests.
    // The checks in the loop are EXPECTs, which do not leave the function, so a mismatch cannot
    // skip this line.
    themes.setTheme(before);
}

TEST_F(SchedulePanelTest, TheCountLabelSaysHowManyObjectsMatched)
{
    ScheduleObject *s = addSchedule(QStringLiteral("Picked"), {column(QStringLiteral("@name"))});
    // One id checks the singular, and two and none check the plural. The empty list matters most:
    // it has to match no object, not every object.
    const struct
    {
        QStringList ids;
        const char *label;
    } cases[] = {
        {{devices[0]->id().toString()}, "1 item"},
        {{devices[0]->id().toString(), devices[2]->id().toString()}, "2 items"},
        {{}, "0 items"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        doc.openTransaction(QStringLiteral("Setup"));
        s->setSourceKind(4);
        s->setSourceIdList(c.ids);
        doc.commitTransaction();
        ASSERT_TRUE(settle());
        EXPECT_EQ(panel.countLabel()->text(), QString::fromLatin1(c.label));
    }
}

// Restoring stored widths is no edit; a drag of a header edge commits the
// widths of that moment in one step.
TEST_F(SchedulePanelTest, StoredWidthsAreRestoredAndADragCommitsThemInOneStep)
{
    ScheduleTableColumn wide = column(QStringLiteral("unitNumber"));
    // The fraction shows how widths are restored: 150.6 becomes a section of 150 pixels, cut off
    // and not rounded to 151. The second column has no stored width and gets 110.
    wide.width = 150.6;
    ScheduleObject *s = addSchedule(QStringLiteral("Rig"), {wide, column(QStringLiteral("channel"))});
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel.table()->columnWidth(0), 150);
    EXPECT_EQ(panel.table()->columnWidth(1), 110);
    const qsizetype before = doc.undoStackNames().size();

    // Two resizes in a row stand for the stream of changes a drag produces. They have to end as
    // one undo step holding the last width, 230, with no step for 200.
    panel.table()->horizontalHeader()->resizeSection(1, 200);
    panel.table()->horizontalHeader()->resizeSection(1, 230);
    ASSERT_TRUE(test::waitUntil([&] { return s->tableColumnList()[1].width == 230.0; }));
    EXPECT_EQ(doc.undoStackNames().size(), before + 1);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Resize Schedule Columns"));
    // The commit stores the on-screen widths of all columns, so the untouched first column goes
    // from 150.6 to 150.0 in that same step.
    EXPECT_EQ(s->tableColumnList()[0].width, 150.0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel.table()->columnWidth(1), 230);
}

// A sheet is a space whose paper link is set, even when its paper did not
// load: the table is placed there, not refused as if it were model space.
TEST_F(SchedulePanelTest, InsertGoesOnASheetWhosePaperDidNotLoad)
{
    doc.openTransaction(QStringLiteral("Setup"));
    auto *sheet = doc.addObject<GeneralSceneDescription>();
    // Sets the link by an id that no object in the document has. The two checks below confirm the
    // state this test needs: an id is stored, but it leads to no object.
    sheet->paperSetupLink().fromVariant(QStringLiteral("{6f1c2d3e-0000-4000-8000-00000000abcd}"));
    doc.commitTransaction();
    ASSERT_EQ(sheet->paperSetupLink().linkedObject(), nullptr);
    ASSERT_FALSE(sheet->paperSetupLink().linkedId().isNull());
    doc.setActiveContainer(sheet);
    ScheduleObject *s = addSchedule(QStringLiteral("Rig"), {column(QStringLiteral("channel"))});
    ASSERT_TRUE(settle());
    bool refused = false;
    // The return value is ignored because no message box is expected; the callback is there to
    // record and close one if it does appear.
    test::answerModal<QMessageBox>(
        [&](QMessageBox *box) {
            refused = true;
            box->accept();
        },
        [&] { panel.onInsertTable(); });
    EXPECT_FALSE(refused);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Insert Schedule Table"));
    // Counts only tables linked to this schedule: the comparison in the loop adds 1 for a match
    // and 0 otherwise.
    int tables = 0;
    for (const auto &o : doc.objects())
        if (auto *t = qobject_cast<ScheduleTableObject *>(o.get()))
            tables += t->linkedSchedule() == s;
    EXPECT_EQ(tables, 1);
}

TEST_F(SchedulePanelTest, InsertAndExportRefuseWithTheirMessages)
{
    makeActiveSheet();
    ScheduleObject *empty = addSchedule(QStringLiteral("Empty"), {});
    ASSERT_TRUE(settle());
    // Runs an action that should raise a message box, accepts the box and returns "title|text". If
    // no box appears the result is a null string, so the comparison at the call fails.
    const auto said = [](const std::function<void()> &open) {
        QString text;
        const bool seen = test::answerModal<QMessageBox>(
            [&](QMessageBox *box) {
                text = box->windowTitle() + QLatin1Char('|') + box->text();
                box->accept();
            },
            open);
        return seen ? text : QString();
    };
    const qsizetype steps = doc.undoStackNames().size();
    // The slots are called directly because the insert and export buttons are disabled while the
    // schedule has no columns. A refusal must not leave an undo step either.
    EXPECT_EQ(said([&] { panel.onInsertTable(); }),
              QStringLiteral("Insert schedule table|Add at least one column before inserting the table."));
    EXPECT_EQ(said([&] { panel.onExportCsv(); }), QStringLiteral("Export CSV|The schedule has no columns to export."));
    EXPECT_EQ(doc.undoStackNames().size(), steps);

    doc.openTransaction(QStringLiteral("Setup"));
    // With no label to build a file name from, the export has to propose "schedule.csv".
    empty->setLabel(QString());
    empty->setTableColumnList({column(QStringLiteral("@name"))});
    doc.commitTransaction();
    ASSERT_TRUE(settle());
    QTemporaryDir dir;
    // The temporary directory has no "missing" folder, so the file cannot be opened for writing
    // and the export has to report the path.
    const QString path = dir.filePath(QStringLiteral("missing/out.csv"));
    QString proposed;
    QString warning;
    EXPECT_TRUE(test::answerModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            proposed = dialog->selectedFiles().value(0);
            test::typeFileDialogAnswer(dialog, path);
            // Queued, unlike in the other export test: the callback returns first and the dialog
            // closes from the event loop. The export then goes on to its warning box, which the
            // inner said() call is waiting to answer.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        },
        [&] { warning = said([&] { panel.onExportCsv(); }); }));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/schedule.csv"))) << proposed.toStdString();
    EXPECT_EQ(warning, QStringLiteral("Export CSV|Could not write to:\n") + path);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SchedulePanelTest, PresetsAddSchedulesAndATurnOfChangesRebuildsOnce)
{
    panel.onNewFromPreset(1);
    EXPECT_EQ(doc.undoText(), QStringLiteral("New Schedule from Preset"));
    // The preset must add just its own schedule. Had the unsaved default been stored along with
    // it, onlySchedule() would return null.
    ScheduleObject *summary = onlySchedule();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(panel.activeSchedule(), summary);
    panel.onNewFromPreset(0);
    ASSERT_EQ(ScheduleObject::all(&doc).size(), 2);
    ScheduleObject *instruments = ScheduleObject::all(&doc)[1];
    EXPECT_EQ(panel.activeSchedule(), instruments);
    EXPECT_NE(summary->tableColumnList().size(), 0);
    EXPECT_NE(instruments->tableColumnList().size(), 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel.scheduleBox()->currentIndex(), 1);

    // The three renames commit before control returns to the event loop, so they have to share one
    // queued rebuild. The counter rises by one, and the list shows the last label, "Summary 2".
    const int runs = panel.rebuildRuns();
    for (int i = 0; i < 3; ++i) {
        doc.openTransaction(QStringLiteral("Rename"));
        summary->setLabel(QStringLiteral("Summary %1").arg(i));
        doc.commitTransaction();
    }
    EXPECT_TRUE(panel.isRebuildPending());
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel.rebuildRuns(), runs + 1);
    EXPECT_EQ(panel.scheduleBox()->itemText(0), QStringLiteral("Summary 2"));

    // Hidden, the panel queues nothing; shown again, it catches up.
    panel.hide();
    doc.openTransaction(QStringLiteral("Rename"));
    summary->setLabel(QStringLiteral("While hidden"));
    doc.commitTransaction();
    EXPECT_FALSE(panel.isRebuildPending());
    EXPECT_EQ(panel.rebuildRuns(), runs + 1);
    panel.show();
    EXPECT_TRUE(test::waitUntil([&] { return panel.scheduleBox()->itemText(0) == QStringLiteral("While hidden"); }));
}

// A table inserted on a sheet stands clear of what the sheet already shows
// (here a caption where the first spot would be), on the paper.
TEST_F(SchedulePanelTest, AnInsertedTableStandsClearOfTheSheetsContent)
{
    makeActiveSheet();
    auto *sheet = qobject_cast<GeneralSceneDescription *>(doc.activeContainer());
    ASSERT_NE(sheet, nullptr);
    const auto *paper = qobject_cast<const PaperProperties *>(sheet->paperSetupLink().linkedObject());
    ASSERT_NE(paper, nullptr);
    doc.openTransaction(QStringLiteral("Caption"));
    auto *caption = doc.addObject<RectangleObject>();
    // The caption starts in the corner of the sheet and takes up 1800 by 1200 units, so the first
    // spot for a table is occupied.
    caption->setCorner1({0.0, 0.0, 0.0});
    caption->setCorner2({1800.0, 1200.0, 0.0});
    sheet->objectsLink().addLink(caption);
    doc.commitTransaction();
    // Normalised so that width and height are positive whichever way the corners run. The width
    // check below guards the later overlap test, since an empty rectangle intersects nothing.
    const QRectF taken = caption->worldBounds().normalized();
    ASSERT_GT(taken.width(), 0.0);
    addSchedule(QStringLiteral("Rig"), {column(QStringLiteral("channel"))});
    ASSERT_TRUE(settle());
    panel.onInsertTable();
    ScheduleTableObject *table = lastTable();
    ASSERT_NE(table, nullptr);
    const QRectF bounds = table->worldBounds().normalized();
    ASSERT_GT(bounds.width(), 0.0);
    EXPECT_FALSE(bounds.intersects(taken)) << bounds.x() << "," << bounds.y() << " " << bounds.width() << "x"
                                           << bounds.height();
    // Paper sizes are in millimetres and sheet coordinates in tenths of one, hence the factor of
    // 10. The caption's 1800 by 1200 units are thus 180 by 120 mm of paper.
    EXPECT_TRUE(QRectF(0, 0, paper->widthMm() * 10.0, paper->heightMm() * 10.0).contains(bounds));
    EXPECT_EQ(doc.undoText(), QStringLiteral("Insert Schedule Table"));
    doc.undo();
    EXPECT_EQ(lastTable(), nullptr) << "one undo takes the table back";
}

TEST_F(SchedulePanelTest, RemovingTheLinkedTableDropsItWithoutReadingIt)
{
    makeActiveSheet();
    ScheduleObject *s = addSchedule(QStringLiteral("Rig"), {column(QStringLiteral("channel"))});
    ASSERT_TRUE(settle());
    panel.onInsertTable();
    ScheduleTableObject *table = lastTable();
    ASSERT_NE(table, nullptr);
    // Makes the panel hold on to this table as the one its update button acts on, which sets up
    // the removal below.
    panel.setSelectedObjects({table});
    table->setOutOfDate(true);
    ASSERT_TRUE(panel.updateButton()->isEnabled());
    doc.openTransaction(QStringLiteral("Delete"));
    doc.removeObject(table->id());
    doc.commitTransaction();
    // Checked before settling: the panel has to let go of the table as part of the removal, not in
    // the rebuild that follows.
    EXPECT_FALSE(panel.updateButton()->isEnabled());
    // Called directly because the button is now disabled. It must find no table to work on; a
    // pointer kept from the earlier selection would lead to an object already taken out of the
    // document.
    panel.onUpdateTable();
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel.activeSchedule(), s);
}

} // namespace
