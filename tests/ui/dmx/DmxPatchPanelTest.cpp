/*
 * Drives the DMX patch panel through its own widgets and compares the table, the document, the
 * canvas and the undo stack with what each step should leave. The fixture holds a document with a
 * canvas view and a panel joined to both, and its helpers add devices and read cells. Rebuilds,
 * previews and collision checks are queued, so tests wait until the panel is idle before reading
 * what depends on them. Run counters show that many changes end in few runs. The last test works
 * out the whole table from the document separately and compares it cell by cell.
 */
#include "ui/dmx/DmxPatchPanel.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/organisation/EquipmentSchemaCatalog.h"
#include "scene/data/rig/LightingDevice.h"
#include "settings/ConfigFile.h"
#include "tests/canvas/CanvasTestSupport.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WaitUntil.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QAbstractButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

using namespace VRO;

namespace {

using Col = DmxPatchPanel::Column;

// A failed ASSERT in a void helper leaves the helper alone, so the calling test runs on with the
// failure recorded. The name has to belong to an integer attribute, as another type fails the
// cast.
void setInt(DocumentObject *o, const char *name, int value)
{
    auto *a = dynamic_cast<AttributeInt *>(o->attributeByName(QString::fromLatin1(name)));
    ASSERT_NE(a, nullptr) << name;
    a->setValue(value);
}

// Returns -1 when the attribute is missing or not an integer, which stays apart from the stored 0
// of an unpatched device. The const_cast is there for the lookup, and nothing is written.
int intOf(const DocumentObject *o, const char *name)
{
    auto *a = dynamic_cast<AttributeInt *>(const_cast<DocumentObject *>(o)->attributeByName(QString::fromLatin1(name)));
    return a ? a->value() : -1;
}

void setText(DocumentObject *o, const char *name, const QString &value)
{
    auto *a = dynamic_cast<AttributeString *>(o->attributeByName(QString::fromLatin1(name)));
    ASSERT_NE(a, nullptr) << name;
    a->setValue(value);
}

// The marker text keeps a missing attribute apart from one that is present but empty.
QString textOf(const DocumentObject *o, const char *name)
{
    auto *a = dynamic_cast<AttributeString *>(const_cast<DocumentObject *>(o)->attributeByName(QString::fromLatin1(name)));
    return a ? a->value() : QStringLiteral("<missing>");
}

// Each test gets a fresh document, view and panel. The settings file is what tests share, so SetUp
// clears the panel's group in it.
class DmxPatchPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This has to come before the panel is built: the constructor loads its fields from this
        // group, and values saved by an earlier test would shift the universe, address and start
        // number that later checks count from.
        QSettings(configFilePath(), QSettings::IniFormat).remove(QStringLiteral("DmxPatchPanel"));
        panel = std::make_unique<DmxPatchPanel>();
        panel->setCanvas(t.view.get());
        panel->resize(920, 500);
    }

    // The panel goes first, while the document and the view it was given still exist.
    void TearDown() override { panel.reset(); }

    // A device with the lighting device schema, joined to the shown space.
    static std::unique_ptr<LightingDevice> make(const QString &label, int universe, int address, int footprint,
                                                double x = 0, double y = 0)
    {
        // The schema comes first because setInt looks the attributes up by name, and a device
        // without the schema lacks them.
        auto d = std::make_unique<LightingDevice>();
        d->applySchema(equipmentSeedCatalog().resolvedSchema(QStringLiteral("Lighting Device")));
        d->setLabel(label);
        setInt(d.get(), "universe", universe);
        setInt(d.get(), "address", address);
        setInt(d.get(), "footprint", footprint);
        d->setLocation({x, y, 0});
        return d;
    }

    // The defaults describe an unpatched device: universe 0 and address 0 with a footprint of one
    // channel. The document's holder takes the device over and the returned pointer is for looking
    // at it.
    LightingDevice *device(const QString &label, int universe = 0, int address = 0, int footprint = 1, double x = 0,
                           double y = 0)
    {
        return t.add(make(label, universe, address, footprint, x, y));
    }

    void showAndSettle()
    {
        panel->setDocument(&t.doc);
        panel->show();
        // Being idle is not enough, since a hidden panel is idle before it has built anything. The
        // run count also works for an empty document, where waiting for rows would time out.
        ASSERT_TRUE(test::waitUntil([&] { return panel->rebuildRuns() > 0 && panel->isIdle(); }));
    }

    // Hands back the result instead of asserting, so that ASSERT_TRUE at the call stops the test
    // itself on a timeout.
    bool settle()
    {
        return test::waitUntil([&] { return panel->isIdle(); });
    }

    // Texts are read from the top row down, so comparing the list checks the row order as well as
    // the contents.
    QStringList column(int c) const
    {
        QStringList out;
        for (int i = 0; i < panel->table()->topLevelItemCount(); ++i)
            out << panel->table()->topLevelItem(i)->text(c);
        return out;
    }

    // Rows must have been built already, because itemFor is used without a null check. Items are
    // selected one by one, so the table may report several changes for one call.
    void selectRows(const QList<DocumentObject *> &devices)
    {
        panel->table()->clearSelection();
        for (DocumentObject *d : devices)
            panel->itemFor(d)->setSelected(true);
    }

    // Declared before the panel, so it would also be destroyed after it if TearDown did not run.
    test::CanvasDoc t;
    std::unique_ptr<DmxPatchPanel> panel;
};

// The value is the run of decimal digits at the very start: "12A" gives 12 and "A12" gives 0. A
// run too large for int counts as 0 and is not clamped, while 2147483647, the largest int, still
// passes. Digits of other scripts count, even mixed with ASCII ones in a single run.
TEST(DmxPatchPanelUnits, LeadingDigitsGiveTheUnitSortValue)
{
    const struct
    {
        QString text;
        int value;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("2"), 2},
        {QStringLiteral("10"), 10},
        {QStringLiteral("12A"), 12},
        {QStringLiteral("A12"), 0},
        {QStringLiteral("007"), 7},
        {QString::fromUtf8("\u0663\u0664"), 34}, // Arabic-Indic digits
        // Digits past the basic plane take two UTF-16 units each.
        {QString::fromUtf8("\U0001D7CF\U0001D7D0A"), 12}, // mathematical bold 1 2
        {QString::fromUtf8("3\U0001D7D2"), 34},
        {QString::fromUtf8("\U0001D7CF") + QChar(0xD835), 1}, // a cut-off pair ends the run
        {QStringLiteral("99999999999"), 0},      // past int
        {QStringLiteral("2147483647x"), 2147483647},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DmxPatchPanel::leadingNumber(c.text), c.value) << c.text.toStdString();
}

TEST_F(DmxPatchPanelTest, AHiddenDockBuildsNothingUntilShownThenOnce)
{
    device(QStringLiteral("A"), 1, 1);
    device(QStringLiteral("B"), 1, 2);
    panel->setDocument(&t.doc);
    // Hidden: no rebuild is even queued.
    EXPECT_TRUE(panel->isIdle());
    // The devices were in the document before the panel got it, so the zero shows that being
    // hidden holds the build back.
    EXPECT_EQ(panel->rowCount(), 0);
    EXPECT_EQ(panel->countLabel()->text(), QStringLiteral("0 fixtures"));
    EXPECT_FALSE(panel->patchApplyButton()->isEnabled());
    panel->show();
    ASSERT_TRUE(test::waitUntil([&] { return panel->rowCount() == 2 && panel->isIdle(); }));
    // Setting the document while hidden and then showing the panel add up to one build, not one
    // for each.
    EXPECT_EQ(panel->rebuildRuns(), 1);
    EXPECT_EQ(panel->countLabel()->text(), QStringLiteral("2 fixtures"));
    // It opens on the patch the document holds, previewing nothing, and
    // applies the fields as they stand.
    EXPECT_FALSE(panel->isPatchPending());
    EXPECT_FALSE(panel->isNumberPending());
    EXPECT_TRUE(panel->patchApplyButton()->isEnabled());
    EXPECT_TRUE(panel->numberApplyButton()->isEnabled());
    EXPECT_FALSE(panel->previewButton()->isChecked());

    t.doc.removeObject(t.doc.objects().back()->id());
    // Read straight after the removal with no wait, so the count has to follow the document at
    // once. One device takes the singular.
    EXPECT_EQ(panel->countLabel()->text(), QStringLiteral("1 fixture"));
}

TEST_F(DmxPatchPanelTest, ABulkAddOfAHundredDevicesIsOneSortAndPreviewRun)
{
    showAndSettle();
    // Opening the panel makes a run of its own, so the count is taken after that has settled.
    const int before = panel->sortPreviewRuns();
    t.doc.beginBulkAdd();
    for (int i = 0; i < 100; ++i)
        t.add(make(QStringLiteral("F%1").arg(i), 1, 1 + i, 1, i * 100.0, 0));
    t.doc.endBulkAdd();
    ASSERT_TRUE(test::waitUntil([&] { return panel->rowCount() == 100 && panel->isIdle(); }));
    EXPECT_EQ(panel->sortPreviewRuns() - before, 1);
    // That one run is the opening build of the empty table. The hundred rows were added to the
    // table as it stood.
    EXPECT_EQ(panel->rebuildRuns(), 1);
}

TEST_F(DmxPatchPanelTest, HeaderSortOrdersUnitsNaturallyAndCellsShowWhatTheDeviceHolds)
{
    const QStringList units = {QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("12A"), QStringLiteral("A12"),
                               QStringLiteral("7b"), QStringLiteral("7A")};
    for (const QString &u : units)
        setText(device(QStringLiteral("U") + u, 1, 1), "unitNumber", u);
    // Universe 3 with address 0 is no valid patch, and the blank label makes the name cell fall
    // back to unitName.
    LightingDevice *unnamed = device(QString(), 3, 0);
    setText(unnamed, "unitName", QStringLiteral("From unitName"));
    showAndSettle();

    // A route orders the rows and the header is inert; with none the header sorts.
    EXPECT_FALSE(panel->table()->header()->sectionsClickable());
    EXPECT_FALSE(panel->table()->isSortingEnabled());
    EXPECT_TRUE(panel->rotateButton()->isEnabled());
    // Dropping the route hands the order to the header. The buttons that turn, mirror or reverse a
    // route have nothing to act on then and are disabled.
    panel->routeList()->clearSelection();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(panel->rotateButton()->isEnabled());
    EXPECT_FALSE(panel->mirrorButton()->isEnabled());
    EXPECT_FALSE(panel->reverseButton()->isEnabled());
    EXPECT_TRUE(panel->table()->header()->sectionsClickable());
    EXPECT_TRUE(panel->table()->isSortingEnabled());
    // Ghosts of the pending previews stay off the columns looked at: numbers
    // go to Ch, and only the first row is a target.
    panel->numberModeBox()->setCurrentIndex(1);
    panel->table()->sortByColumn(Col::ColUnit, Qt::AscendingOrder);
    // Units sort by their leading number first: the blank one and "A12" count as 0, then come 2,
    // 7, 7, 10 and 12. Ties are settled by text, which puts "7A" before "7b". Plain text order
    // would have put "10" before "2".
    EXPECT_EQ(column(Col::ColUnit), (QStringList{"", "A12", "2", "7A", "7b", "10", "12A"}));
    // With a selection, only the selected rows are targets. Picking row 6, "12A", keeps previews
    // off the unnamed device, whose stored values are checked next.
    panel->table()->topLevelItem(6)->setSelected(true);
    ASSERT_TRUE(settle());

    QTreeWidgetItem *item = panel->itemFor(unnamed);
    EXPECT_EQ(item->text(Col::ColName), QStringLiteral("From unitName"));
    // Universe and address are blank together when either is 0, though the universe is 3. The sort
    // value next to the text still holds the 3, so the row sorts by what is stored.
    EXPECT_EQ(item->text(Col::ColUniverse), QString());
    EXPECT_EQ(item->text(Col::ColAddress), QString());
    EXPECT_EQ(item->data(Col::ColUniverse, Qt::UserRole + 1).toInt(), 3);
    EXPECT_EQ(item->text(Col::ColFootprint), QStringLiteral("1"));
}

// Y reads plan Y up, as Object Attributes, the rulers and scripts give it: a
// device up the screen (stored y below 0) shows a positive Y and sorts last.
TEST_F(DmxPatchPanelTest, PositionsReadPlanYUp)
{
    // Stored lengths count ten thousand to the metre: 12000 reads 1.20, and a y of -93500 is
    // negated and reads 9.35.
    LightingDevice *north = device(QStringLiteral("North"), 1, 1, 1, 12000, -93500);
    LightingDevice *south = device(QStringLiteral("South"), 1, 10, 1, 0, 20000);
    LightingDevice *level = device(QStringLiteral("Level"), 1, 20, 1, 0, 0);
    showAndSettle();
    EXPECT_EQ(panel->itemFor(north)->text(Col::ColX), QStringLiteral("1.20"));
    EXPECT_EQ(panel->itemFor(north)->text(Col::ColY), QStringLiteral("9.35"));
    EXPECT_EQ(panel->itemFor(south)->text(Col::ColY), QStringLiteral("-2.00"));
    // Negating a stored 0 gives a floating-point negative zero, and the cell has to read 0.00
    // without a sign.
    EXPECT_EQ(panel->itemFor(level)->text(Col::ColY), QStringLiteral("0.00"));
    panel->routeList()->clearSelection();
    ASSERT_TRUE(settle());
    panel->table()->sortByColumn(Col::ColY, Qt::AscendingOrder);
    EXPECT_EQ(column(Col::ColName), (QStringList{"South", "Level", "North"}));
}

TEST_F(DmxPatchPanelTest, SelectionMirrorsBetweenTableAndCanvasWithoutEcho)
{
    LightingDevice *a = device(QStringLiteral("A"), 1, 1, 1, 0, 0);
    LightingDevice *b = device(QStringLiteral("B"), 1, 2, 1, 100, 0);
    device(QStringLiteral("C"), 1, 3, 1, 200, 0);
    showAndSettle();

    QSignalSpy canvasChanges(t.view.get(), &Canvas2DView::selectionChanged);
    selectRows({a, b});
    const QList<DocumentObject *> onCanvas = t.view->selectedObjects();
    // Compared as sets, since the order in which the canvas lists its selection does not matter
    // here.
    EXPECT_EQ(QSet<DocumentObject *>(onCanvas.begin(), onCanvas.end()), (QSet<DocumentObject *>{a, b}));
    // Selecting two rows may push to the canvas more than once, so the count is noted as it stands
    // and the exact check is made on the step from here.
    const int afterPush = int(canvasChanges.size());
    EXPECT_GE(afterPush, 1);

    t.view->setSelectedObjects({b});
    EXPECT_EQ(int(canvasChanges.size()), afterPush + 1); // the call itself, nothing pushed back
    EXPECT_EQ(panel->table()->selectedItems(), QList<QTreeWidgetItem *>{panel->itemFor(b)});
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{b});
}

TEST_F(DmxPatchPanelTest, PatchPreviewRollsIntoTheNextUniverseAndApplyIsOneUndoStep)
{
    LightingDevice *a = device(QStringLiteral("A"), 0, 0, 2, 0, 0);
    LightingDevice *b = device(QStringLiteral("B"), 0, 0, 2, 100, 0);
    LightingDevice *c = device(QStringLiteral("C"), 0, 0, 2, 200, 0);
    showAndSettle();
    // With a footprint of 2, A takes 510 and 511. B would need 512 and 513, which does not fit in
    // 512 channels, so it starts universe 2 at address 1, and C follows at 3.
    panel->universeBox()->setValue(1);
    panel->addressBox()->setValue(510);
    ASSERT_TRUE(settle());
    // Reads the cells whether they show a preview or a stored value. The italic font is what tells
    // the two apart.
    const auto ghost = [&](DocumentObject *d) {
        return panel->itemFor(d)->text(Col::ColUniverse) + "/" + panel->itemFor(d)->text(Col::ColAddress);
    };
    EXPECT_EQ(QStringList({ghost(a), ghost(b), ghost(c)}), (QStringList{"1/510", "2/1", "2/3"}));
    EXPECT_TRUE(panel->itemFor(a)->font(Col::ColUniverse).italic());
    EXPECT_EQ(intOf(a, "universe"), 0); // the document is untouched

    const QStringList undoBefore = t.doc.undoStackNames();
    panel->patchApplyButton()->click();
    // Six attributes on three devices change, yet the undo stack grows by one entry.
    EXPECT_EQ(t.doc.undoStackNames().size(), undoBefore.size() + 1);
    EXPECT_EQ(t.doc.undoText(), QStringLiteral("Patch Fixtures"));
    EXPECT_EQ((QList<int>{intOf(a, "universe"), intOf(a, "address"), intOf(b, "universe"), intOf(b, "address"),
                          intOf(c, "universe"), intOf(c, "address")}),
              (QList<int>{1, 510, 2, 1, 2, 3}));
    EXPECT_FALSE(panel->isPatchPending());
    // The button was enabled when the panel opened, with nothing pending. Once applied, the fields
    // have nothing new to write and it is switched off.
    EXPECT_FALSE(panel->patchApplyButton()->isEnabled());
    ASSERT_TRUE(settle());
    // The text is the same as in the preview, but it now comes from the document and is upright.
    EXPECT_EQ(ghost(b), QStringLiteral("2/1"));
    EXPECT_FALSE(panel->itemFor(b)->font(Col::ColUniverse).italic());

    t.doc.undo();
    EXPECT_EQ((QList<int>{intOf(a, "universe"), intOf(a, "address"), intOf(b, "universe"), intOf(c, "address")}),
              (QList<int>{0, 0, 0, 0}));
    ASSERT_TRUE(settle());
    // Undo brings back universe 0 and address 0, which show as two blank cells around the
    // separator.
    EXPECT_EQ(ghost(a), QStringLiteral("/"));
}

TEST_F(DmxPatchPanelTest, SelectedRowsAloneArePatchedAndNumberedInTableOrder)
{
    QList<LightingDevice *> d;
    for (int i = 0; i < 5; ++i)
        d << device(QStringLiteral("D%1").arg(i), 0, 0, 4, i * 100.0, 0);
    showAndSettle();
    ASSERT_EQ(panel->table()->indexOfTopLevelItem(panel->itemFor(d[0])), 0); // Line runs along X
    // Selected against the table order on purpose: the targets must come out as d[1], d[3], by row
    // and not by the order of picking.
    selectRows({d[3], d[1]});
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel->opTargets(), (QList<DocumentObject *>{d[1], d[3]}));
    // d[1] starts at 101 and fills four channels up to 104, so d[3] gets 105. The unselected d[2]
    // between them takes no room.
    panel->addressBox()->setValue(101);
    panel->patchApplyButton()->click();
    EXPECT_EQ((QList<int>{intOf(d[0], "address"), intOf(d[1], "address"), intOf(d[2], "address"),
                          intOf(d[3], "address"), intOf(d[4], "address")}),
              (QList<int>{0, 101, 0, 105, 0}));

    // Index 0 writes unit numbers and index 1 writes channels. The two selected devices get 7 and
    // 8, and the first row stays blank.
    panel->numberModeBox()->setCurrentIndex(0);
    panel->startBox()->setValue(7);
    panel->numberApplyButton()->click();
    EXPECT_EQ(t.doc.undoText(), QStringLiteral("Renumber Units"));
    EXPECT_EQ((QStringList{textOf(d[0], "unitNumber"), textOf(d[1], "unitNumber"), textOf(d[3], "unitNumber")}),
              (QStringList{"", "7", "8"}));
}

// A device without the mode's attribute takes no number, in the preview as
// in what Apply writes.
TEST_F(DmxPatchPanelTest, NumberPreviewShowsExactlyWhatApplyWrites)
{
    LightingDevice *a = device(QStringLiteral("A"), 1, 1, 1, 0, 0);
    // No schema is applied, so this device has neither a unit number nor a channel to write to. It
    // stands between the other two along the route, where a wrongly used-up number would show.
    auto bare = std::make_unique<LightingDevice>();
    bare->setLabel(QStringLiteral("Bare"));
    bare->setLocation({100, 0, 0});
    LightingDevice *b = t.add(std::move(bare));
    LightingDevice *c = device(QStringLiteral("C"), 1, 2, 1, 200, 0);
    showAndSettle();

    panel->numberModeBox()->setCurrentIndex(1);
    panel->startBox()->setValue(101);
    ASSERT_TRUE(settle());
    // The bare device is passed over without using up a number: C gets 102, not 103.
    EXPECT_EQ(column(Col::ColChannel), (QStringList{"101", "", "102"}));
    EXPECT_EQ(panel->itemFor(b)->text(Col::ColChannel), QString());

    panel->numberModeBox()->setCurrentIndex(0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(column(Col::ColUnit), (QStringList{"101", "", "102"}));
    // Changing the mode moves the preview to the other column and must leave nothing behind in the
    // first.
    EXPECT_EQ(column(Col::ColChannel), (QStringList{"", "", ""}));

    panel->numberModeBox()->setCurrentIndex(1);
    // The preview is taken right after the mode change and kept, so that what Apply writes is
    // compared with what was shown before it.
    const QStringList previewed = column(Col::ColChannel);
    panel->numberApplyButton()->click();
    EXPECT_EQ(t.doc.undoText(), QStringLiteral("Number Channels"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(column(Col::ColChannel), previewed);
    EXPECT_EQ(intOf(a, "channel"), 101);
    EXPECT_EQ(intOf(c, "channel"), 102);
}

TEST_F(DmxPatchPanelTest, AnApplyThatWritesNothingRollsBackAndStaysPending)
{
    // Both devices lack the schema, so neither Apply finds an attribute to write.
    for (int i = 0; i < 2; ++i) {
        auto bare = std::make_unique<LightingDevice>();
        bare->setLabel(QStringLiteral("Bare%1").arg(i));
        t.add(std::move(bare));
    }
    showAndSettle();
    panel->universeBox()->setValue(2);
    panel->startBox()->setValue(9);
    const QStringList undoBefore = t.doc.undoStackNames();
    // The spy counts transactions being opened. Alone it does not tell how they ended, which is
    // why the undo stack and the active transaction are checked too.
    QSignalSpy aborted(&t.doc, &Document::transactionOpened);
    panel->patchApplyButton()->click();
    panel->numberApplyButton()->click();
    EXPECT_EQ(aborted.size(), 2); // each opened a step ...
    EXPECT_EQ(t.doc.undoStackNames(), undoBefore); // ... and left none behind
    EXPECT_FALSE(t.doc.hasActiveTransaction());
    // Nothing reached the document, so both edits still count as unapplied.
    EXPECT_TRUE(panel->isPatchPending());
    EXPECT_TRUE(panel->isNumberPending());
}

TEST_F(DmxPatchPanelTest, RouteModifiersReorderRowsTargetsAndCanvasRoute)
{
    // X and stored Y grow together from L to R, so a sweep along either axis gives L, M, R or
    // exactly the reverse, and each modifier has one clear outcome.
    LightingDevice *left = device(QStringLiteral("L"), 1, 1, 1, -100, 0);
    LightingDevice *mid = device(QStringLiteral("M"), 1, 2, 1, 0, 50);
    LightingDevice *right = device(QStringLiteral("R"), 1, 3, 1, 100, 100);
    showAndSettle();
    QSignalSpy previews(panel.get(), &DmxPatchPanel::numberingPreviewChanged);
    // With the preview on, each change of order is announced with the targets in their new order,
    // which is what the canvas draws its route from.
    panel->previewButton()->setChecked(true);
    EXPECT_EQ(column(Col::ColName), (QStringList{"L", "M", "R"}));

    panel->reverseButton()->click();
    EXPECT_EQ(panel->reverseButton()->text(), QStringLiteral("↓ Reversed"));
    EXPECT_EQ(column(Col::ColName), (QStringList{"R", "M", "L"}));
    ASSERT_FALSE(previews.isEmpty());
    EXPECT_EQ(previews.last().at(0).value<QList<DocumentObject *>>(), (QList<DocumentObject *>{right, mid, left}));
    panel->reverseButton()->click();

    QStringList texts;
    // Four quarter turns come full circle, and the label is read after each click. The route ends
    // at 0 degrees, which the next click builds on.
    for (int i = 0; i < 4; ++i) {
        panel->rotateButton()->click();
        texts << panel->rotateButton()->text();
    }
    EXPECT_EQ(texts, (QStringList{"⟳ Rotate 90°", "⟳ Rotate 180°", "⟳ Rotate 270°", "⟳ Rotate 0°"}));
    panel->rotateButton()->click(); // a quarter turn sweeps along the plan's Y
    EXPECT_EQ(column(Col::ColName), (QStringList{"R", "M", "L"}));

    // Row 3 is the circle route. Its tooltip names the starting point that belongs to the present
    // turn of 90 degrees.
    EXPECT_TRUE(panel->routeList()->item(3)->toolTip().contains(QStringLiteral("from 9 o'clock")));

    panel->previewButton()->setChecked(false);
    // Switching the preview off sends an empty list, which tells the listener to clear the route.
    EXPECT_TRUE(previews.last().at(0).value<QList<DocumentObject *>>().isEmpty());
}

// Where the ink of the Line route's icon leans from the icon's centre: its
// arrowhead's side.
QPointF inkLean(const QListWidgetItem *item)
{
    // An icon that lists no sizes is drawn at 52 by 52 instead.
    const QList<QSize> sizes = item->icon().availableSizes();
    const QImage image = item->icon().pixmap(sizes.isEmpty() ? QSize(52, 52) : sizes.first()).toImage();
    double sx = 0, sy = 0, sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double a = image.pixelColor(x, y).alphaF();
            // Weights each pixel by its opacity and counts from its centre. The half pixel makes
            // an evenly inked image lean by exactly 0: in a row of two full pixels, (0.5 + 1.5) /
            // 2 is 1, and half the width is 1 as well.
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
            sum += a;
        }
    // A blank image has no ink to average, and this return avoids dividing by zero.
    if (sum == 0)
        return {};
    return {sx / sum - image.width() / 2.0, sy / sum - image.height() / 2.0};
}

TEST_F(DmxPatchPanelTest, RouteIconsTurnMirrorAndReverseWithTheRoute)
{
    showAndSettle();
    // Image y grows downward, so dy 1 means an arrow pointing down. Mirroring swaps left and right
    // after the turn, which is why it changes nothing at 90 degrees, where the arrow is vertical.
    // Reversing turns the arrow round in any position, so mirroring and reversing together cancel
    // out at 0 degrees.
    const struct
    {
        int rotateClicks;
        bool mirror, reverse;
        int dx, dy; // the side the arrow points to
    } cases[] = {
        {0, false, false, 1, 0}, {0, false, true, -1, 0}, {0, true, false, -1, 0}, {1, false, false, 0, 1},
        {1, false, true, 0, -1}, {1, true, false, 0, 1},  {2, false, false, -1, 0}, {3, false, false, 0, -1},
        {0, true, true, 1, 0},
    };
    // A lean of less than half a pixel counts as centred, so that uneven smoothing of the strokes
    // is not taken for a direction.
    const auto sign = [](double v) { return std::abs(v) < 0.5 ? 0 : v > 0 ? 1 : -1; };
    for (const auto &c : cases) {
        // The panel keeps its turn from the case before, so this clicks on until the label shows
        // the wanted angle. There are four angles, so at most three clicks are needed.
        while (panel->rotateButton()->text() != QStringLiteral("⟳ Rotate %1°").arg(c.rotateClicks * 90))
            panel->rotateButton()->click();
        panel->mirrorButton()->setChecked(c.mirror);
        panel->reverseButton()->setChecked(c.reverse);
        const QPointF lean = inkLean(panel->routeList()->item(0));
        EXPECT_EQ(sign(lean.x()), c.dx) << c.rotateClicks << c.mirror << c.reverse << " lean " << lean.x();
        EXPECT_EQ(sign(lean.y()), c.dy) << c.rotateClicks << c.mirror << c.reverse << " lean " << lean.y();
    }
}

TEST_F(DmxPatchPanelTest, FieldsPersistInTheirOwnSettingsGroup)
{
    showAndSettle();
    panel->universeBox()->setValue(4);
    panel->addressBox()->setValue(33);
    panel->numberModeBox()->setCurrentIndex(1);
    panel->startBox()->setValue(200);
    // The keys are read while the panel is still open and no Apply was pressed, so the fields have
    // to be saved as they change.
    QSettings s(configFilePath(), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("DmxPatchPanel"));
    EXPECT_EQ(s.value(QStringLiteral("patchUniverse")).toInt(), 4);
    EXPECT_EQ(s.value(QStringLiteral("numberStart")).toInt(), 200);

    // A second panel picks the values up in its constructor, with no document set and without
    // being shown.
    DmxPatchPanel second;
    EXPECT_EQ(second.universeBox()->value(), 4);
    EXPECT_EQ(second.addressBox()->value(), 33);
    EXPECT_EQ(second.numberModeBox()->currentIndex(), 1);
    EXPECT_EQ(second.startBox()->value(), 200);
    EXPECT_FALSE(second.isPatchPending()); // loading is no edit
}

// config.ini is the user's to edit: whatever stands there, the fields come
// up within their ranges and loading them arms no preview.
TEST_F(DmxPatchPanelTest, DamagedSettingsLoadWithinTheFieldRanges)
{
    // Numbers outside a field's range are pulled to its nearest end: 70000 becomes 63999 and 513
    // becomes 512. The mode is a choice and not an amount, so an unknown 2 falls back to 0 instead
    // of the nearest valid 1. Text that is no int, including 99999999999, gives the default and
    // not the maximum.
    const struct
    {
        const char *name;
        QVariant universe, address, mode, start;
        int wantUniverse, wantAddress, wantMode, wantStart;
    } cases[] = {
        {"missing", {}, {}, {}, {}, 1, 1, 0, 1},
        {"not numbers", "abc", "@12", "Channels", "x1", 1, 1, 0, 1},
        {"below the ranges", -5, 0, -1, -40, 1, 1, 0, 1},
        {"above the ranges", 70000, 513, 2, 5000000, 63999, 512, 0, 999999},
        {"past int", "99999999999", "99999999999", "99999999999", "99999999999", 1, 1, 0, 1},
        {"in range", 12, 300, 1, 77, 12, 300, 1, 77},
        {"empty texts", "", "", "", "", 1, 1, 0, 1},
    };
    for (const auto &c : cases) {
        {
            // The inner block ends the life of this settings object before the panel is built, so
            // its changes are handed over by then.
            QSettings s(configFilePath(), QSettings::IniFormat);
            // Clears what the case before wrote, without which the "missing" case would find old
            // keys.
            s.remove(QStringLiteral("DmxPatchPanel"));
            s.beginGroup(QStringLiteral("DmxPatchPanel"));
            // An invalid variant writes no key at all, which differs from the empty texts of the
            // last case.
            const auto put = [&](const char *key, const QVariant &v) {
                if (v.isValid())
                    s.setValue(QLatin1String(key), v);
            };
            put("patchUniverse", c.universe);
            put("patchAddress", c.address);
            put("numberMode", c.mode);
            put("numberStart", c.start);
        }
        DmxPatchPanel loaded;
        EXPECT_EQ(loaded.universeBox()->value(), c.wantUniverse) << c.name;
        EXPECT_EQ(loaded.addressBox()->value(), c.wantAddress) << c.name;
        EXPECT_EQ(loaded.numberModeBox()->currentIndex(), c.wantMode) << c.name;
        EXPECT_EQ(loaded.startBox()->value(), c.wantStart) << c.name;
        EXPECT_FALSE(loaded.isPatchPending()) << c.name;
        EXPECT_FALSE(loaded.isNumberPending()) << c.name;
    }
}

TEST_F(DmxPatchPanelTest, CollisionWashIsExactAndRechecksOnlyTouchedUniverses)
{
    // Ranges run from the address to address + footprint - 1. Spot 1 holds 1 to 10 and Spot 2
    // holds 5 to 8, so they clash. Over reaches 515, past the end at 512. Both reaches 514 and
    // also meets Partner, which holds 500 to 507.
    LightingDevice *spot1 = device(QStringLiteral("Spot 1"), 1, 1, 10, 0, 0);
    LightingDevice *spot2 = device(QStringLiteral("Spot 2"), 1, 5, 4, 100, 0);
    LightingDevice *over = device(QStringLiteral("Over"), 3, 510, 6, 200, 0);
    LightingDevice *both = device(QStringLiteral("Both"), 4, 505, 10, 300, 0);
    LightingDevice *partner = device(QStringLiteral("Partner"), 4, 500, 8, 400, 0);
    device(QStringLiteral("Calm"), 5, 1, 1, 500, 0);
    showAndSettle();
    // The theme the suite runs in.
    const UiTheme::Palette &pal = ThemeManager::instance().palette();
    // The wash covers the whole row, so one column stands for it here, and the tooltips are read
    // from several others.
    const auto wash = [&](DocumentObject *d) { return panel->itemFor(d)->background(Col::ColMode).color(); };
    const auto washed = [&](const QColor &c) {
        QColor w = c;
        w.setAlpha(70);
        return w;
    };
    EXPECT_EQ(wash(spot1), washed(pal.error));
    EXPECT_EQ(wash(spot2), washed(pal.error));
    EXPECT_EQ(panel->itemFor(spot1)->toolTip(Col::ColUnit), QStringLiteral("Overlaps Spot 2 (universe 1, addresses 5–8)"));
    EXPECT_EQ(panel->itemFor(spot2)->toolTip(Col::ColZ), QStringLiteral("Overlaps Spot 1 (universe 1, addresses 1–10)"));
    EXPECT_EQ(wash(over), washed(pal.warning));
    EXPECT_EQ(panel->itemFor(over)->toolTip(Col::ColName),
              QStringLiteral("Footprint 6 runs past channel 512 (addresses 510–515)"));
    // Overlap outranks running past the end, so a device with both faults takes the error colour.
    EXPECT_EQ(wash(both), washed(pal.error));
    // One line break means two lines of tooltip, one for each problem.
    EXPECT_EQ(panel->itemFor(both)->toolTip(Col::ColName).count(QLatin1Char('\n')), 1);

    // Moving Spot 2 re-checks its old and its new universe, nothing else.
    const int checked = panel->checkedUniverses();
    setInt(spot2, "universe", 2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel->checkedUniverses() - checked, 2);
    // The role itself must be unset. Asking for background() would give a default brush and hide
    // the difference.
    EXPECT_FALSE(panel->itemFor(spot1)->data(Col::ColMode, Qt::BackgroundRole).isValid());
    EXPECT_FALSE(panel->itemFor(spot2)->data(Col::ColMode, Qt::BackgroundRole).isValid());
    EXPECT_TRUE(panel->itemFor(spot1)->toolTip(Col::ColUnit).isEmpty());

    // A change that leaves the patch alone costs nothing.
    setText(spot1, "unitNumber", QStringLiteral("9"));
    ASSERT_TRUE(settle());
    // The total is still the 2 from the move, so the unit number started no check.
    EXPECT_EQ(panel->checkedUniverses() - checked, 2);

    // Deleting the partner clears the wash it caused.
    t.doc.removeObject(partner->id());
    ASSERT_TRUE(settle());
    // With the overlap gone, the overflow to 514 remains, so the row drops back to the warning
    // colour and one line of tooltip.
    EXPECT_EQ(wash(both), washed(pal.warning));
    EXPECT_EQ(panel->itemFor(both)->toolTip(Col::ColName).count(QLatin1Char('\n')), 0);

    // Leaving the patch clears a wash at once, before any flush.
    setInt(over, "address", 0);
    EXPECT_FALSE(panel->itemFor(over)->data(Col::ColMode, Qt::BackgroundRole).isValid());
}

// The strongest opaque pixel of a route icon: the stroke colour it was drawn in.
QColor strokeOf(const QListWidgetItem *item)
{
    const QList<QSize> sizes = item->icon().availableSizes();
    const QImage image = item->icon().pixmap(sizes.isEmpty() ? QSize(52, 52) : sizes.first()).toImage();
    // Starting from full transparency, a blank icon returns transparent. The strict comparison
    // below keeps the first of several equally opaque pixels.
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Pixels on a smoothed edge are partly see-through and their colour is less exact, so
            // the most opaque one gives the truest reading.
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > best.alpha())
                best = c;
        }
    return best;
}

TEST_F(DmxPatchPanelTest, SwitchingThemesRepaintsWashesGhostsAndRouteIconsInTheNewPalette)
{
    ThemeManager &themes = ThemeManager::instance();
    // The theme manager is one shared instance for the whole process, so the name is kept in order
    // to put the theme back for the tests that follow.
    const std::string was(themes.palette().name);
    themes.setTheme("Dark");
    LightingDevice *spot1 = device(QStringLiteral("Spot 1"), 1, 1, 10, 0, 0);
    device(QStringLiteral("Spot 2"), 1, 5, 4, 100, 0);
    LightingDevice *over = device(QStringLiteral("Over"), 2, 510, 6, 200, 0);
    showAndSettle();
    panel->numberModeBox()->setCurrentIndex(1); // numbers ghost in Ch
    ASSERT_TRUE(settle());
    const auto alpha70 = [](const char *hex) {
        QColor c(QString::fromLatin1(hex));
        c.setAlpha(70);
        return c;
    };
    // Dark comes again after Light, so that going back is checked as well. Colours are spelled out
    // here instead of read from the palette, so a row that kept the old theme cannot agree by
    // chance.
    const struct
    {
        const char *theme;
        const char *error;
        const char *warning;
        const char *accent;
    } themesTable[] = {
        {"Dark", "#d45757", "#d9a23b", "#3b82c4"},
        {"Light", "#c23b3b", "#c2871e", "#2a6fb0"},
        {"Dark", "#d45757", "#d9a23b", "#3b82c4"},
    };
    for (const auto &c : themesTable) {
        themes.setTheme(c.theme);
        ASSERT_TRUE(settle()) << c.theme;
        EXPECT_EQ(panel->itemFor(spot1)->background(Col::ColZ).color(), alpha70(c.error)) << c.theme;
        EXPECT_EQ(panel->itemFor(over)->background(Col::ColUnit).color(), alpha70(c.warning)) << c.theme;
        // No Apply was pressed, so the channel is a preview, and its text takes the accent colour
        // of the new theme.
        EXPECT_EQ(panel->itemFor(spot1)->foreground(Col::ColChannel).color(), QColor(QString::fromLatin1(c.accent)))
            << c.theme;
        // Read inside the loop, because the application's text colour changes with each theme.
        const QColor text = QApplication::palette().color(QPalette::WindowText);
        for (int i = 0; i < panel->routeList()->count(); ++i)
            EXPECT_EQ(strokeOf(panel->routeList()->item(i)).rgb(), text.rgb()) << c.theme << " route " << i;
    }
    themes.setTheme(was);
}

TEST_F(DmxPatchPanelTest, RouteIconsTakeTheApplicationsTextColourWhateverThePanelsOwnPalette)
{
    showAndSettle();
    // A palette of the panel's own (a style sheet gives one) must not tint the
    // icons away from the text the rest of the window is drawn in.
    QPalette own = panel->palette();
    // A strong magenta stands in for a style sheet's colour, and the check below makes sure that
    // it differs from the application's text colour. If the two were equal, a wrong tint would go
    // unseen.
    own.setColor(QPalette::WindowText, QColor(QStringLiteral("#ff00ff")));
    panel->setPalette(own);
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    ASSERT_NE(text.rgb(), QColor(QStringLiteral("#ff00ff")).rgb());
    // Each entry makes the panel redraw its icons for a different reason. The changes add up from
    // one entry to the next, and the icons are checked after each.
    const struct
    {
        const char *change;
        std::function<void()> run;
    } changes[] = {
        {"mirror", [this] { panel->mirrorButton()->click(); }},
        {"rotate", [this] { panel->rotateButton()->click(); }},
        {"reverse", [this] { panel->reverseButton()->click(); }},
        {"route", [this] { panel->routeList()->setCurrentRow(2); }},
    };
    for (const auto &c : changes) {
        c.run();
        for (int i = 0; i < panel->routeList()->count(); ++i)
            EXPECT_EQ(strokeOf(panel->routeList()->item(i)).rgb(), text.rgb()) << c.change << " route " << i;
    }
}

TEST_F(DmxPatchPanelTest, UndoRereadsEveryRowAndRechecksOccupiedUniversesOnceForTheStep)
{
    QList<LightingDevice *> d;
    // Footprints of 8 laid end to end give 1 to 8, 9 to 16 and so on up to 73 to 80, so nothing
    // clashes at the start.
    for (int i = 0; i < 10; ++i)
        d << device(QStringLiteral("D%1").arg(i), 1, 1 + 8 * i, 8, i * 100.0, 0);
    showAndSettle();
    // One transaction round the ten writes makes them a single undo step. All ten then share
    // address 3 in universe 1 and overlap.
    t.doc.openTransaction(QStringLiteral("Clash"));
    for (LightingDevice *x : d)
        setInt(x, "address", 3);
    t.doc.commitTransaction();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(panel->itemFor(d[0])->data(Col::ColMode, Qt::BackgroundRole).isValid());
    const int checked = panel->checkedUniverses();
    t.doc.undo();
    ASSERT_TRUE(settle());
    // The last device is back at 1 + 8 * 9 = 73.
    EXPECT_EQ(panel->itemFor(d[9])->text(Col::ColAddress), QStringLiteral("73"));
    for (LightingDevice *x : d)
        EXPECT_FALSE(panel->itemFor(x)->data(Col::ColMode, Qt::BackgroundRole).isValid());
    // Ten changed devices, one universe: the checks are coalesced, not one per device.
    EXPECT_LE(panel->checkedUniverses() - checked, 2);
    EXPECT_GE(panel->checkedUniverses() - checked, 1);
}

TEST_F(DmxPatchPanelTest, OnePatchApplyOverTenDevicesIsOneCheckOfTheirUniverse)
{
    QList<LightingDevice *> d;
    for (int i = 0; i < 10; ++i)
        d << device(QStringLiteral("D%1").arg(i), 0, 0, 4, i * 100.0, 0);
    showAndSettle();
    const int checked = panel->checkedUniverses();
    panel->universeBox()->setValue(7);
    panel->patchApplyButton()->click();
    ASSERT_TRUE(settle());
    // The devices come from universe 0, which means unpatched and is not checked. Universe 7 is
    // therefore the only one touched.
    EXPECT_EQ(panel->checkedUniverses() - checked, 1);
    // From address 1, which the cleared settings give, nine devices of four channels come first: 1
    // + 9 * 4 = 37.
    EXPECT_EQ(panel->itemFor(d[9])->text(Col::ColAddress), QStringLiteral("37"));
    for (LightingDevice *x : d)
        EXPECT_FALSE(panel->itemFor(x)->data(Col::ColMode, Qt::BackgroundRole).isValid());
}

TEST_F(DmxPatchPanelTest, SwitchingDocumentsDropsTheOldRowsAndBuildsTheCurrentOneOnce)
{
    device(QStringLiteral("A"), 1, 1);
    showAndSettle();
    const int runs = panel->rebuildRuns();
    Document other;
    other.addObject(make(QStringLiteral("X"), 1, 1, 1));
    other.addObject(make(QStringLiteral("Y"), 1, 2, 1));
    // The job queued for the first waits out the second switch and then
    // builds the document now shown.
    panel->setDocument(&t.doc);
    panel->setDocument(&other);
    // The old rows go at the switch itself, before any waiting, so no row is left that points into
    // the other document.
    EXPECT_EQ(panel->rowCount(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return panel->rowCount() == 2 && panel->isIdle(); }));
    EXPECT_EQ(panel->rebuildRuns() - runs, 1);
    EXPECT_EQ(column(Col::ColName), (QStringList{"X", "Y"}));
    // A device added to the document no longer shown must not reach the table.
    device(QStringLiteral("Unseen"), 1, 9);
    EXPECT_EQ(panel->rowCount(), 2);
    // The other document is local and is destroyed before the fixture's panel, so the panel is
    // detached from it here.
    panel->setDocument(nullptr);
    EXPECT_EQ(panel->rowCount(), 0);
}

} // namespace

namespace {

TEST_F(DmxPatchPanelTest, ClosingWithAPendingPreviewAsksAndEachAnswerDoesWhatItSays)
{
    LightingDevice *a = device(QStringLiteral("A"), 0, 0, 2, 0, 0);
    showAndSettle();
    // The universe arms the patch preview, and the mode and start number arm the numbering. The
    // box asks once for both.
    panel->universeBox()->setValue(3);
    panel->numberModeBox()->setCurrentIndex(1);
    panel->startBox()->setValue(40);
    // The box blocks the close call, so it is answered from a callback while open. Its text is
    // copied out there, since it can be read only as long as the box exists.
    const auto answer = [&](const QString &button) {
        QString said;
        const bool asked = test::answerModal<QMessageBox>(
            [&](QMessageBox *box) {
                said = box->text();
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == button)
                        b->click();
            },
            [&] { panel->close(); });
        EXPECT_TRUE(asked);
        EXPECT_EQ(said, QStringLiteral("The patch/number preview is active but has not been applied."));
    };

    answer(QStringLiteral("Cancel"));
    // Cancel refuses the close and keeps the preview as it was, which also leaves it pending for
    // the next answer.
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isPatchPending());
    EXPECT_EQ(intOf(a, "universe"), 0);

    answer(QStringLiteral("Apply"));
    EXPECT_FALSE(panel->isVisible());
    // Apply writes both previews as two undo steps, the patch first and then the channels, before
    // the panel closes.
    EXPECT_EQ(t.doc.undoStackNames().mid(t.doc.undoStackNames().size() - 2),
              (QStringList{"Patch Fixtures", "Number Channels"}));
    EXPECT_EQ(intOf(a, "universe"), 3);
    EXPECT_EQ(intOf(a, "channel"), 40);

    // Nothing pending: no question (one that came anyway would be answered, and fail).
    panel->show();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(test::answerModal<QMessageBox>([](QMessageBox *box) { box->reject(); }, [&] { panel->close(); }));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(DmxPatchPanelTest, ExitDiscardsThePreviewAndLeavesTheDocumentAlone)
{
    LightingDevice *a = device(QStringLiteral("A"), 0, 0, 2, 0, 0);
    showAndSettle();
    panel->universeBox()->setValue(5);
    const QStringList before = t.doc.undoStackNames();
    EXPECT_TRUE(test::answerModal<QMessageBox>(
        [](QMessageBox *box) {
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("Exit"))
                    b->click();
        },
        [&] { panel->close(); }));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(t.doc.undoStackNames(), before);
    EXPECT_EQ(intOf(a, "universe"), 0);
    // Exit closes without writing and also drops the preview, so the cell shows the stored
    // universe 0 as a blank.
    EXPECT_FALSE(panel->isPatchPending());
    EXPECT_TRUE(panel->itemFor(a)->text(Col::ColUniverse).isEmpty());
}

} // namespace

namespace {

// One line per row of everything a cell shows or sorts by, in table order.
QStringList tableShown(const QTreeWidget *table)
{
    QStringList out;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = table->topLevelItem(i);
        // The device's own label leads the line, so the cell of column c stands at index c + 1.
        // The comparison without a route below counts on that.
        QStringList cells{DmxPatchPanel::objectForItem(item)->label()};
        // A cell reads text{sort value,background,tooltip,text colour,i for italic}. The roles are
        // tested for being set, because the plain getters would give default colours for cells
        // that have none.
        for (int c = 0; c < Col::ColumnCount; ++c)
            cells << QStringLiteral("%1{%2,%3,%4,%5,%6}")
                         .arg(item->text(c), item->data(c, Qt::UserRole + 1).toString(),
                              item->data(c, Qt::BackgroundRole).isValid() ? item->background(c).color().name(QColor::HexArgb)
                                                                           : QString(),
                              item->toolTip(c),
                              item->data(c, Qt::ForegroundRole).isValid() ? item->foreground(c).color().name()
                                                                           : QString(),
                              item->data(c, Qt::FontRole).isValid() && item->font(c).italic() ? QStringLiteral("i")
                                                                                               : QString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The same lines worked out from the document: rows ordered by the header's
// universe sort, then stably along the route (when one is picked); the stored
// values, no preview; washes from the collision check.
QStringList tableExpected(const Document &doc, const std::optional<DmxSortKey> &route, bool reversed, int turns)
{
    QList<DocumentObject *> rows;
    for (const auto &o : doc.objects())
        if (qobject_cast<LightingDevice *>(o.get()))
            rows << o.get();
    // Both numbers must be at least 1. With either at 0 the table shows both cells blank.
    const auto shownPatch = [](const DocumentObject *d) {
        const DmxPatchInfo info = dmxPatchInfo(d);
        return info.valid && info.universe >= 1 && info.address >= 1;
    };
    // Sorts by universe, and within one universe puts devices without a shown patch first:
    // universe 3 with address 0 comes before universe 3 with address 5. The address itself plays
    // no part, so the rest keep the document's order.
    std::stable_sort(rows.begin(), rows.end(), [&](const DocumentObject *a, const DocumentObject *b) {
        const int ua = dmxPatchInfo(a).universe;
        const int ub = dmxPatchInfo(b).universe;
        if (ua != ub)
            return ua < ub;
        return !shownPatch(a) && shownPatch(b);
    });
    // The route is applied on top of that order, so devices at the same spot on the route stay in
    // the order just made.
    if (route)
        dmxSortFixtures(rows, *route, reversed, turns, false);
    const auto collisions = computeDmxCollisions(rows);
    const UiTheme::Palette &pal = ThemeManager::instance().palette();
    const QString ghost = pal.highlight.name();
    QStringList out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        DocumentObject *d = rows[i];
        const DmxPatchInfo info = dmxPatchInfo(d);
        const QList<double> xyz = dmxFixtureWorldXYZ(d);
        const DmxCollision wash = collisions.value(d);
        QString background;
        // The same ranking as in the panel: overlap decides the colour, and overflow alone gives
        // the warning.
        if (wash.overlap || wash.overflow) {
            QColor c = wash.overlap ? pal.error : pal.warning;
            c.setAlpha(70);
            background = c.name(QColor::HexArgb);
        }
        const QString unit = textOf(d, "unitNumber");
        const int channel = intOf(d, "channel");
        const bool patched = shownPatch(d);
        const auto cell = [&](const QString &text, const QString &sortValue, bool ghosted) {
            return QStringLiteral("%1{%2,%3,%4,%5,%6}")
                .arg(text, sortValue, background, wash.message, ghosted ? ghost : QString(),
                     ghosted ? QStringLiteral("i") : QString());
        };
        // 12000 gives "1.20". In the loop over the position below, adding 0.0 turns the negative
        // zero from negating 0 into a plain one, which has no sign when written out.
        const auto metres = [](double v) { return QString::number(v * 0.0001, 'f', 2); };
        QStringList cells{d->label()};
        // The cells must come in the order of the table's columns, as the lines are compared as a
        // whole. Name and mode carry no sort value and are left empty there.
        cells << cell(unit, QString::number(DmxPatchPanel::leadingNumber(unit)), false)
              << cell(channel > 0 ? QString::number(channel) : QString(), QString::number(channel), false)
              << cell(d->label().isEmpty() ? textOf(d, "unitName") : d->label(), QString(), false)
              << cell(textOf(d, "mode"), QString(), false)
              << cell(patched ? QString::number(info.universe) : QString(), QString::number(info.universe), false)
              << cell(patched ? QString::number(info.address) : QString(), QString::number(info.address), false)
              << cell(QString::number(info.footprint), QString::number(info.footprint), false);
        // Y reads plan Y up.
        for (const double v : {xyz.value(0), -xyz.value(1) + 0.0, xyz.value(2)})
            cells << cell(metres(v), QString::number(v), false);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

TEST_F(DmxPatchPanelTest, ARebuiltTableShowsEveryDeviceAsTheDocumentHoldsIt)
{
    // Shared columns and rows on the plan, unpatched devices, clashes, a
    // device past channel 512, blank labels and unit numbers of every kind,
    // in an order unlike any of the sorts.
    for (int i = 0; i < 60; ++i) {
        // Multiples of 5 get universe 0, and a few others get address 0 below, so both ways of
        // being unpatched occur. Addresses run up to 520: i = 28 gives 1 + 1036 % 520 = 517.
        const int universe = (i * 7) % 5; // 0: unpatched
        const int address = i % 11 == 3 ? 0 : 1 + (i * 37) % 520;
        // X takes six values and Y four, and the pair repeats after 12 devices. Sixty devices thus
        // put five on each spot, which makes ties along the route common and tests that they keep
        // their order.
        LightingDevice *d = device(i % 9 == 4 ? QString() : QStringLiteral("D%1").arg(i), universe, address,
                                   1 + (i * 5) % 24, ((i * 13) % 6) * 1000.0, ((i * 5) % 4) * 1500.0);
        setText(d, "unitName", QStringLiteral("Unit name %1").arg(i));
        setText(d, "unitNumber", i % 4 == 0 ? QStringLiteral("%1A").arg(60 - i) : QString::number(i % 13));
        setInt(d, "channel", i % 6 == 0 ? 0 : 100 - i);
        setText(d, "mode", i % 2 ? QStringLiteral("Extended") : QStringLiteral("Basic"));
    }
    showAndSettle();
    ASSERT_EQ(panel->rowCount(), 60);
    EXPECT_EQ(tableShown(panel->table()), tableExpected(t.doc, DmxSortKey::Line, false, 0));
    // The second build runs over a table that is already filled and must end in the same lines,
    // with nothing doubled or left over.
    panel->rebuild();
    // Runs the collision check at once, so the washes can be compared without waiting for the
    // queue.
    panel->flushCollisions();
    EXPECT_EQ(tableShown(panel->table()), tableExpected(t.doc, DmxSortKey::Line, false, 0));

    // The row in the route list and the sort key have to mean the same route, as the panel is
    // driven by the first and the expected table by the second.
    struct Case
    {
        const char *what;
        int routeRow; // -1: none picked, the header sorts
        bool reversed;
        int turns;
        std::optional<DmxSortKey> route;
    };
    // The case without a route has to follow one that leaves the route unturned and not reversed.
    // The route buttons are disabled then, and a click on a disabled button does nothing, so the
    // loop that turns the route would not end.
    const Case cases[] = {
        {"serpentine, reversed and turned", 1, true, 1, DmxSortKey::Serpentine},
        {"circle", 3, false, 0, DmxSortKey::Circle},
        {"no route", -1, false, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        panel->routeList()->clearSelection();
        if (c.routeRow >= 0)
            panel->routeList()->item(c.routeRow)->setSelected(true);
        // The button toggles, so it is clicked only where its state differs from the wanted one.
        if (panel->reverseButton()->isChecked() != c.reversed)
            panel->reverseButton()->click();
        while (panel->rotateButton()->text() != QStringLiteral("⟳ Rotate %1°").arg(c.turns * 90))
            panel->rotateButton()->click();
        panel->rebuild();
        panel->flushCollisions();
        QStringList shown = tableShown(panel->table());
        QStringList expected = tableExpected(t.doc, c.route, c.reversed, c.turns);
        if (!c.route) {
            // The header re-sorts rows as their previews land, so only the
            // rows themselves are compared, not their order or previews.
            const auto unordered = [](QStringList lines) {
                for (QString &line : lines) {
                    QStringList cells = line.split(QLatin1Char('|'));
                    // Cuts off the text in front of the brace in the columns a preview can fill
                    // and keeps the rest: "3{3,,,,}" becomes "{3,,,,}". The stored universe is
                    // thus still compared through its sort value.
                    for (int column : {1 + Col::ColUnit, 1 + Col::ColUniverse, 1 + Col::ColAddress})
                        cells[column] = cells[column].mid(cells[column].indexOf(QLatin1Char('{')));
                    line = cells.join(QLatin1Char('|'));
                }
                // Sorting the lines removes the row order but keeps duplicates, so a missing or
                // doubled row still shows.
                lines.sort();
                return lines;
            };
            shown = unordered(shown);
            expected = unordered(expected);
        }
        // Prints both tables in full on a mismatch, since a single differing cell is hard to find
        // among sixty rows otherwise.
        EXPECT_EQ(shown, expected) << shown.join('\n').toStdString() << "\n\n" << expected.join('\n').toStdString();
    }
}
