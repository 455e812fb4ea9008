/*
 * Tests the sheet bar, the Page Setup dialog and the sheets panel against one Document. The bar
 * sits in the middle: the panel sends its edits through it, and the tests check them as sheet
 * properties and named undo steps. Changes made directly in the document reach the bar's sheet
 * list and the panel's items later, from the event loop, so those checks wait, while the bar's own
 * actions can be checked at once. Modal dialogs and menus block their caller, so they are answered
 * by a callback passed along with the action that opens them.
 */
#include "paperwork/ui/PageSetupDialog.h"
#include "paperwork/ui/SheetControls.h"

#include "ops/DrawingOps.h"
#include "ops/SheetOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "support/DocumentState.h"
#include "support/ModalAnswer.h"
#include "support/WaitUntil.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace VRO;

namespace {

class SheetControlsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerDocumentTypes(); }

    // The document is handed over after the sheets exist, so the bar lists them at once and tests
    // can use sheetList() without waiting.
    void addSheets(int count)
    {
        for (int i = 0; i < count; ++i)
            Ops::addSheet(&doc, QString());
        bar.setDocument(&doc);
    }
    QStringList sheetNames() const
    {
        QStringList names;
        for (PaperProperties *sheet : bar.sheetList())
            names << sheet->label();
        return names;
    }
    // Waits for the rebuild that follows undo, redo, additions and removals.
    bool listed(int count)
    {
        return test::waitUntil([&] { return bar.sheetList().size() == count && PaperProperties::all(&doc).size() == count; },
                               2000);
    }

    // The sheets activeSheetChanged named, in order.
    QList<PaperProperties *> recordActivations()
    {
        QObject::connect(&bar, &SheetControlsWidget::activeSheetChanged, &bar,
                         [this](PaperProperties *sheet) { activations << sheet; });
        return activations;
    }

    // Declared before the bar, so the bar is destroyed first, while its document still exists.
    Document doc;
    SheetControlsWidget bar;
    QList<PaperProperties *> activations;
};

TEST_F(SheetControlsTest, WithoutADocumentTheSheetControlsAreDisabled)
{
    EXPECT_FALSE(bar.sizeCombo()->isEnabled());
    EXPECT_FALSE(bar.orientationCombo()->isEnabled());
    EXPECT_FALSE(bar.pageSetupButton()->isEnabled());
    // With no document, each of these calls has to return without doing anything.
    bar.addSheet();
    bar.removeSheet();
    bar.openPageSetupDialog(); // would block if it opened
    EXPECT_EQ(bar.activeSheet(), nullptr);
    // The same bar comes to life as soon as it gets a document with a sheet.
    addSheets(1);
    EXPECT_TRUE(bar.sizeCombo()->isEnabled());
    EXPECT_TRUE(bar.autoSheetsToolButton()->isEnabled());
    EXPECT_EQ(bar.activeSheet(), PaperProperties::find(&doc));
}

TEST_F(SheetControlsTest, RemovingTakesTheSheetItsSpaceAndContentInOneStep)
{
    addSheets(1);
    const QStringList stepsBefore = doc.undoStackNames();
    // Refused outright: neither the sheet count nor the undo stack changes.
    bar.removeSheet(); // the last sheet stays
    EXPECT_EQ(PaperProperties::all(&doc).size(), 1);
    EXPECT_EQ(doc.undoStackNames(), stepsBefore);

    // Added through Ops and not through the bar, so the bar has to learn of them from the
    // document, which is why the test waits.
    Ops::addSheet(&doc, QString());
    Ops::addSheet(&doc, QString());
    ASSERT_TRUE(listed(3));
    PaperProperties *first = bar.sheetList().at(0);
    PaperProperties *second = bar.sheetList().at(1);
    GeneralSceneDescription *space = GeneralSceneDescription::findForSheet(&doc, second);
    ASSERT_NE(space, nullptr);
    // Drawing the rectangle and putting it into the sheet's space form one step, so the sheet has
    // content of its own to lose.
    doc.openTransaction(QStringLiteral("Draw"));
    RectangleObject *drawn = Ops::drawRectangle(&doc, {0, 0}, {100, 50});
    space->addMember(drawn);
    doc.commitTransaction();
    // Ids are kept because the pointers must not be followed once the objects are removed; a
    // lookup by id can still show that they are gone.
    const UniqueId sheetId = second->id(), spaceId = space->id(), drawnId = drawn->id();
    const QList<UniqueId> members = [&] {
        QList<UniqueId> ids;
        for (DocumentObject *member : space->objectsLink().linkedObjects())
            ids << member->id();
        return ids;
    }();
    ASSERT_TRUE(members.contains(drawnId));
    // Makes the sheet about to be removed the active one, so the removal has to pick another. This
    // comes before the recording starts and is not recorded.
    bar.selectSheet(second);
    const std::string before = test::documentState(doc);
    const QStringList steps = doc.undoStackNames();

    bool sheetStillThereWhenSignalled = false;
    recordActivations();
    // Listeners hear of the new active sheet while the old one is still in the document, so they
    // can let go of it before it is removed.
    QObject::connect(&bar, &SheetControlsWidget::activeSheetChanged, &bar,
            [&] { sheetStillThereWhenSignalled = doc.objectById(sheetId) != nullptr; });
    bar.removeSheet();
    EXPECT_EQ(activations, QList<PaperProperties *>{first});
    EXPECT_TRUE(sheetStillThereWhenSignalled);
    for (const UniqueId &id : QList<UniqueId>{sheetId, spaceId} + members)
        EXPECT_EQ(doc.objectById(id), nullptr) << id.toString().toStdString();
    EXPECT_EQ(doc.undoStackNames(), steps + QStringList{QStringLiteral("Remove Sheet")});
    // No wait here: the bar updates its list itself when the removal is its own.
    EXPECT_EQ(bar.sheetList().size(), 2);

    doc.undo();
    // One undo brings back the sheet, its space and every member exactly as they were in the
    // snapshot.
    EXPECT_EQ(test::documentState(doc), before);
    EXPECT_EQ(doc.undoStackNames(), steps);
    ASSERT_TRUE(listed(3));
    // Undo restores the sheet but not its selection, so the first sheet stays active.
    EXPECT_EQ(bar.activeSheet(), first);
    doc.redo();
    ASSERT_TRUE(listed(2));
    // After the redo the removed sheet must be gone from the list and not linger as a null entry.
    EXPECT_FALSE(bar.sheetList().contains(static_cast<PaperProperties *>(nullptr)));
    EXPECT_EQ(doc.objectById(drawnId), nullptr);
}

// A new name takes the sheet count plus one. Three sheets give "Sheet 4". Removing "Sheet 1"
// leaves three, so the next one is "Sheet 4" again: labels are not unique.
TEST_F(SheetControlsTest, AddedSheetsAreNumberedByCountAndBecomeActive)
{
    addSheets(3);
    recordActivations();
    bar.addSheet();
    EXPECT_EQ(bar.activeSheet()->label(), QStringLiteral("Sheet 4"));
    EXPECT_EQ(activations, QList<PaperProperties *>{bar.activeSheet()});
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Add Sheet"));
    bar.selectSheet(bar.sheetList().at(0));
    bar.removeSheet();
    bar.addSheet();
    EXPECT_EQ(sheetNames(), (QStringList{"Sheet 2", "Sheet 3", "Sheet 4", "Sheet 4"}));
}

TEST_F(SheetControlsTest, RenameWritesOnlyATrimmedNewName)
{
    addSheets(1);
    PaperProperties *sheet = bar.activeSheet();
    struct Case
    {
        const char *typed;
        const char *stored;
        bool step;
    };
    const Case cases[] = {
        {"   ", "Sheet 1", false},
        {"Sheet 1", "Sheet 1", false},
        {"  Front of House ", "Front of House", true},
        {"Front of House", "Front of House", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A new spy for each case starts the count at zero. The signal comes once even when the
        // name is refused, so a view showing the typed text can go back to the stored one.
        QSignalSpy changed(&bar, &SheetControlsWidget::sheetsChanged);
        const int steps = doc.undoStackNames().size();
        bar.renameSheet(sheet, QString::fromLatin1(c.typed));
        EXPECT_EQ(changed.size(), 1);
        EXPECT_EQ(sheet->label(), QString::fromLatin1(c.stored));
        // Blank and unchanged names add no step. "  Front of House " is stored trimmed, so typing
        // "Front of House" next counts as unchanged.
        EXPECT_EQ(doc.undoStackNames().size(), steps + (c.step ? 1 : 0));
    }
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Rename Sheet"));
}

TEST_F(SheetControlsTest, SizeAndOrientationAreOneStepEachAndFollowUndo)
{
    addSheets(1);
    PaperProperties *sheet = bar.activeSheet();
    const int size = sheet->paperSize(), orientation = sheet->orientation();
    // If the sheet started as Custom, choosing Custom below would change nothing and leave no
    // step.
    ASSERT_NE(size, int(PaperProperties::Custom));
    EXPECT_EQ(bar.sizeCombo()->currentIndex(), size);
    EXPECT_EQ(bar.orientationCombo()->currentIndex(), orientation);
    // Orientation is 0 or 1, so 1 - orientation flips it.
    bar.orientationCombo()->setCurrentIndex(1 - orientation);
    EXPECT_EQ(sheet->orientation(), 1 - orientation);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Paper Orientation"));
    // The combo's indexes are the PaperProperties size values, so the enum serves as an index
    // here.
    bar.sizeCombo()->setCurrentIndex(PaperProperties::Custom);
    EXPECT_EQ(sheet->paperSize(), int(PaperProperties::Custom));
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Paper Size"));
    // The orientation choice is switched off while the size is Custom and comes back when the undo
    // restores a named size.
    EXPECT_FALSE(bar.orientationCombo()->isEnabled());
    EXPECT_EQ(bar.sizeCombo()->itemText(PaperProperties::Custom), QStringLiteral("Custom"));

    const QStringList steps = doc.undoStackNames();
    doc.undo();
    EXPECT_EQ(bar.sizeCombo()->currentIndex(), size);
    EXPECT_TRUE(bar.orientationCombo()->isEnabled());
    // The stack shrinks by exactly one, so setting the combos back to the old values writes no
    // step of its own.
    EXPECT_EQ(doc.undoStackNames().size(), steps.size() - 1);
    doc.undo();
    EXPECT_EQ(bar.orientationCombo()->currentIndex(), orientation);
    EXPECT_EQ(doc.undoStackNames().size(), steps.size() - 2);
}

TEST_F(SheetControlsTest, ASheetAddedInAnOpenTransactionIsListedAfterTheCommit)
{
    addSheets(1);
    doc.openTransaction(QStringLiteral("Layout"));
    Ops::addSheet(&doc, QString());
    QSignalSpy changed(&bar, &SheetControlsWidget::sheetsChanged);
    // Gives a queued rebuild several chances to run. It has to hold back as long as the
    // transaction is open.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(bar.documentBusy());
    EXPECT_EQ(bar.sheetList().size(), 1);
    EXPECT_EQ(changed.size(), 0);
    doc.commitTransaction();
    ASSERT_TRUE(listed(2));
    // The spy was connected after the sheet was added, so it counts the rebuild that follows the
    // commit and nothing earlier.
    EXPECT_EQ(changed.size(), 1); // one rebuild for the burst
}

TEST_F(SheetControlsTest, OutsideChoicesEndOnAListedSheetWithoutSignalling)
{
    addSheets(2);
    Document other;
    PaperProperties *foreign = Ops::addSheet(&other, QString());
    recordActivations();
    bar.setActiveSheetExternally(bar.sheetList().at(1));
    EXPECT_EQ(bar.activeSheet(), bar.sheetList().at(1));
    // Neither null nor a sheet of another document is in the list; both fall back to the first
    // sheet.
    for (PaperProperties *outside : {static_cast<PaperProperties *>(nullptr), foreign}) {
        // Starts each round from the second sheet, so that falling back to the first is a visible
        // change.
        bar.setActiveSheetExternally(bar.sheetList().at(1));
        bar.setActiveSheetExternally(outside);
        EXPECT_EQ(bar.activeSheet(), bar.sheetList().at(0));
    }
    // Choosing the sheet that is already active, or one the bar does not list, is no change and
    // sends no signal.
    bar.selectSheet(bar.activeSheet());
    bar.selectSheet(foreign);
    EXPECT_TRUE(activations.isEmpty());
    // Only a real change through selectSheet() signals; the same change through
    // setActiveSheetExternally() above stayed silent.
    bar.selectSheet(bar.sheetList().at(1));
    EXPECT_EQ(activations, QList<PaperProperties *>{bar.sheetList().at(1)});
}

TEST_F(SheetControlsTest, ButtonsOpenPageSetupForTheActiveSheetAndAskForAutoSheets)
{
    addSheets(2);
    bar.selectSheet(bar.sheetList().at(1));
    QString title;
    QString sizeLine;
    const QStringList steps = doc.undoStackNames();
    // The click blocks until the dialog closes, so the first callback reads what is needed and
    // rejects it from inside.
    EXPECT_TRUE(test::answerModal<PageSetupDialog>(
        [&](PageSetupDialog *dialog) {
            title = dialog->windowTitle();
            sizeLine = dialog->sizeLine();
            dialog->reject();
        },
        [&] { bar.pageSetupButton()->click(); }));
    EXPECT_EQ(title, QStringLiteral("Page Setup"));
    // Sizes are shown with one decimal, so the expected line is built from the active sheet's own
    // millimetres.
    EXPECT_EQ(sizeLine, QStringLiteral("%1 \u00d7 %2 mm")
                            .arg(bar.activeSheet()->widthMm(), 0, 'f', 1)
                            .arg(bar.activeSheet()->heightMm(), 0, 'f', 1));
    EXPECT_EQ(doc.undoStackNames(), steps);

    QSignalSpy asked(&bar, &SheetControlsWidget::autoSheetsRequested);
    bar.autoSheetsToolButton()->click();
    EXPECT_EQ(asked.size(), 1);
}

// The button is built enabled and the first document given decides; its
// pressed state wears the active row tint of each theme.
TEST_F(SheetControlsTest, AutoSheetsIsEnabledByTheDocumentAndPressesInTheActiveRowTint)
{
    SheetControlsWidget fresh;
    EXPECT_TRUE(fresh.autoSheetsToolButton()->isEnabled());
    fresh.setDocument(nullptr);
    // The button's state follows later, so it is waited for and not read right after
    // setDocument().
    EXPECT_TRUE(test::waitUntil([&] { return !fresh.autoSheetsToolButton()->isEnabled(); }, 2000));
    fresh.setDocument(&doc);
    EXPECT_TRUE(test::waitUntil([&] { return fresh.autoSheetsToolButton()->isEnabled(); }, 2000));

    // The last rgba() number is an alpha out of 255: 51 is 20 percent, 71 about 28 percent.
    const struct
    {
        const char *theme;
        const char *pressed;
    } themes[] = {{"Light", "QToolButton:pressed { background: rgba(42,111,176,51); }"},
                  {"Dark", "QToolButton:pressed { background: rgba(59,130,196,71); }"}};
    // Theme and tint belong to one shared ThemeManager, so the test sets both itself before
    // comparing exact colours.
    ThemeManager::instance().setPaperworkTint(false);
    for (const auto &t : themes) {
        SCOPED_TRACE(t.theme);
        ThemeManager::instance().setTheme(t.theme);
        EXPECT_TRUE(fresh.autoSheetsToolButton()->styleSheet().contains(QLatin1String(t.pressed)))
            << fresh.autoSheetsToolButton()->styleSheet().toStdString();
    }
}

// Adds nothing to the base fixture; it only gives the dialog tests a suite name of their own.
class PageSetupDialogTest : public SheetControlsTest
{
};

TEST_F(PageSetupDialogTest, SizeLineFollowsTheDisplayUnitOnly)
{
    addSheets(1);
    PaperProperties *sheet = bar.activeSheet();
    // Size, orientation and margins are set in one step, so the sheet is a known 420 by 297 mm
    // before the dialog reads it.
    doc.openTransaction(QStringLiteral("A3"));
    sheet->setPaperSize(PaperProperties::A3);
    sheet->setOrientation(PaperProperties::Landscape);
    sheet->setMargins(10, 10, 10, 10);
    doc.commitTransaction();
    PageSetupDialog dialog(&doc, sheet);
    const struct
    {
        int unit;
        const char *line;
    } cases[] = {{0, "420.0 \u00d7 297.0 mm"}, {1, "42.0 \u00d7 29.7 cm"}, {2, "16.5 \u00d7 11.7 in"}};
    // 420 mm is 42.0 cm, and 420 / 25.4 = 16.54 is shown as 16.5 in; 297 mm gives 29.7 cm and 11.7
    // in.
    for (const auto &c : cases) {
        dialog.unitCombo()->setCurrentIndex(c.unit);
        EXPECT_EQ(dialog.sizeLine(), QString::fromUtf8(c.line));
        // The unit changes the size line alone. Margins are still edited in millimetres, so 10
        // must not turn into 1.0 or 0.4.
        EXPECT_EQ(dialog.spin(2)->value(), 10.0); // still millimetres
        EXPECT_EQ(dialog.spin(2)->suffix(), QStringLiteral(" mm"));
    }
    // Moving to index 1 and then to index 2 leaves one step each; they are not merged.
    EXPECT_EQ(doc.undoStackNames().mid(doc.undoStackNames().size() - 2),
              (QStringList{"Paper Unit", "Paper Unit"}));
    // Width and height can be edited only with Custom, and this sheet is A3.
    EXPECT_FALSE(dialog.spin(0)->isEnabled());
    EXPECT_FALSE(dialog.spin(1)->isEnabled());
}

TEST_F(PageSetupDialogTest, EveryCommittedChangeIsOneStepAndClosingWritesNothing)
{
    addSheets(1);
    PaperProperties *sheet = bar.activeSheet();
    // Held by pointer so that the test can destroy the dialog midway and check the document
    // afterwards.
    auto dialog = std::make_unique<PageSetupDialog>(&doc, sheet);
    // Sets a known start before the steps are noted. Two presses of Up then go from 10 to 11 to
    // 12, and each is a "Margin" step of its own.
    dialog->spin(3)->setValue(10.0);
    const QStringList steps = doc.undoStackNames();
    QTest::keyClick(dialog->spin(3), Qt::Key_Up);
    QTest::keyClick(dialog->spin(3), Qt::Key_Up);
    EXPECT_EQ(sheet->marginTop(), 12.0);
    EXPECT_EQ(doc.undoStackNames(), steps + (QStringList{"Margin", "Margin"}));

    // Custom size: enabled with Custom, clamped to its range, and the size line follows.
    bar.sizeCombo()->setCurrentIndex(PaperProperties::Custom);
    EXPECT_TRUE(dialog->spin(0)->isEnabled());
    // The width stops at 10000 and the height at 0, so the size line reads 10000.0 by 0.0. The
    // margin typed as 4000 stops at 1000.
    dialog->spin(0)->setValue(50000.0);
    dialog->spin(1)->setValue(-5.0);
    EXPECT_EQ(sheet->widthMm(), 10000.0);
    EXPECT_EQ(dialog->sizeLine(), QStringLiteral("10000.0 \u00d7 0.0 mm"));
    dialog->spin(5)->setValue(4000.0);
    EXPECT_EQ(sheet->marginBottom(), 1000.0);

    // A change from elsewhere rewrites the controls without a step.
    const QStringList now = doc.undoStackNames();
    doc.openTransaction(QStringLiteral("Outside"));
    sheet->setMargins(1, 2, 3, 4);
    doc.commitTransaction();
    // spin(4) shows the third margin passed to setMargins(). It follows a change the dialog did
    // not make, and only the "Outside" step is added.
    EXPECT_EQ(dialog->spin(4)->value(), 3.0);
    EXPECT_EQ(doc.undoStackNames(), now + QStringList{"Outside"});
    const std::string before = test::documentState(doc);
    // Rejecting and destroying are separate ways to end the dialog, and neither may write a value
    // that is still in a control.
    dialog->reject();
    dialog.reset();
    EXPECT_EQ(test::documentState(doc), before);
    EXPECT_EQ(doc.undoStackNames(), now + QStringList{"Outside"});
}

class SheetsPanelTest : public SheetControlsTest
{
protected:
    // The panel on show over `count` sheets, once it lists them all.
    QListWidget *showPanel(int count)
    {
        addSheets(count);
        panel.setSheetControls(&bar);
        panel.resize(420, 420);
        panel.show();
        QListWidget *list = panel.listWidget();
        // EXPECT in a helper does not stop the calling test, so callers assert the count again
        // before they use any item.
        EXPECT_TRUE(test::waitUntil([&] { return list->count() == count; }, 2000));
        return list;
    }

    // Belongs to the derived fixture, so it is destroyed before the bar and the document it works
    // on.
    SheetsPanel panel;
};

TEST_F(SheetsPanelTest, ListsTheSheetsAndSendsEditsThroughTheControls)
{
    addSheets(1);
    panel.setSheetControls(&bar);
    QListWidget *list = panel.listWidget();
    ASSERT_EQ(list->count(), 1);
    EXPECT_FALSE(panel.findChildren<QToolButton *>().isEmpty());
    bar.addSheet();
    // The panel rebuilds later than the bar, and its current item then follows the bar's active
    // sheet.
    ASSERT_TRUE(test::waitUntil([&] { return list->count() == 2; }, 2000));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Sheet 2"));

    struct Case
    {
        int size;
        int orientation;
        double width, height;
        const char *tip;
    };
    // An orientation that is neither 0 nor 1, here 7, reads as Portrait. A custom size has no
    // orientation in its tip and is rounded to whole millimetres, so 297.4 shows as 297.
    const Case cases[] = {
        {PaperProperties::A3, 1, 0, 0, "A3 Landscape"},
        {PaperProperties::A4, 7, 0, 0, "A4 Portrait"},
        {PaperProperties::Custom, 0, 297.4, 210, "297 \u00d7 210 mm"},
    };
    PaperProperties *first = bar.sheetList().at(0);
    for (const Case &c : cases) {
        // All three values change in one transaction, so no tip for a half-changed sheet is waited
        // on.
        doc.openTransaction(QStringLiteral("Paper"));
        first->setPaperSize(c.size);
        first->setOrientation(c.orientation);
        first->setCustomSize(c.width, c.height);
        doc.commitTransaction();
        EXPECT_TRUE(test::waitUntil([&] { return list->item(0)->toolTip() == QString::fromUtf8(c.tip); }, 2000))
            << c.tip << " got " << list->item(0)->toolTip().toStdString();
    }

    list->setCurrentRow(0);
    EXPECT_EQ(bar.activeSheet(), first);
    // Changing the item's text acts like an edit in place: the panel passes it to the bar, which
    // trims it and records the step. The rebuild then shows the trimmed name in the list.
    list->item(0)->setText(QStringLiteral(" Truss plot "));
    EXPECT_EQ(first->label(), QStringLiteral("Truss plot"));
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Rename Sheet"));
    EXPECT_TRUE(test::waitUntil([&] { return list->count() == 2 && list->item(0)->text() == "Truss plot"; }, 2000));
    EXPECT_FALSE(panel.capturePicture()); // no canvas shows the sheet
    EXPECT_TRUE(panel.cachedPicture(first).isNull());
}

TEST_F(SheetsPanelTest, HeaderButtonsCarryThemedIconsAndAddAndRemoveThroughTheControls)
{
    addSheets(1);
    panel.setSheetControls(&bar);
    for (QToolButton *button : {panel.addSheetButton(), panel.removeSheetButton()}) {
        // The buttons carry an icon and no text, so a missing icon would leave them blank.
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        EXPECT_TRUE(button->text().isEmpty());
    }
    panel.addSheetButton()->click();
    ASSERT_TRUE(listed(2));
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Add Sheet"));
    // Remove is offered once the panel lists more than one sheet.
    ASSERT_TRUE(test::waitUntil([&] { return panel.removeSheetButton()->isEnabled(); }, 2000));
    panel.removeSheetButton()->click();
    ASSERT_TRUE(listed(1));
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Remove Sheet"));
}

TEST_F(SheetsPanelTest, ContextMenuOffersWhatTheClickedPlaceAllowsAndActsOnTheClickedSheet)
{
    QListWidget *list = showPanel(2);
    ASSERT_EQ(list->count(), 2);
    PaperProperties *second = bar.sheetList().at(1);

    // Opens the menu at `pos`, notes which actions it enables and picks `pick`.
    auto runMenu = [&](QPoint pos, const QString &pick) {
        QStringList enabled;
        const bool shown = test::answerPopup<QMenu>(
            [&](QMenu *menu) {
                QAction *chosen = nullptr;
                for (QAction *action : menu->actions()) {
                    if (!action->isSeparator() && action->isEnabled())
                        enabled << action->text();
                    if (action->text() == pick)
                        chosen = action;
                }
                // A menu that ignores the click must not keep exec() waiting.
                QTimer::singleShot(2000, menu, &QMenu::close);
                if (chosen && chosen->isEnabled())
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
                else
                    menu->close();
            },
            [&] { emit list->customContextMenuRequested(pos); });
        EXPECT_TRUE(shown);
        return enabled;
    };
    // Positions are in viewport coordinates, the ones itemAt() and the context menu signal work
    // with.
    const QPoint onSecond = list->visualItemRect(list->item(1)).center();
    const QPoint empty = list->viewport()->rect().bottomRight() - QPoint(4, 4);
    // Makes sure the corner is free of items, or the menu would be the one for a sheet.
    ASSERT_EQ(list->itemAt(empty), nullptr);
    ASSERT_EQ(list->itemAt(onSecond), list->item(1));

    const QStringList all{"Rename", "Add Sheet", "Remove Sheet"};
    EXPECT_EQ(runMenu(empty, QString()), QStringList{"Add Sheet"});
    EXPECT_EQ(runMenu(onSecond, QStringLiteral("Rename")), all);
    QLineEdit *editor = nullptr;
    // Rename opens an editor inside the list, and only some time after the menu has closed. Escape
    // then drops it, so the label stays "Sheet 2".
    EXPECT_TRUE(test::waitUntil([&] { return (editor = list->viewport()->findChild<QLineEdit *>()) != nullptr; }, 2000));
    if (editor)
        QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(second->label(), QStringLiteral("Sheet 2"));
    // Makes the first sheet active, so that the clicked sheet and the active one differ for the
    // removal.
    list->setCurrentRow(0);
    ASSERT_NE(bar.activeSheet(), second);

    // Remove takes the sheet that was clicked, not the active one.
    EXPECT_EQ(runMenu(list->visualItemRect(list->item(1)).center(), QStringLiteral("Remove Sheet")), all);
    ASSERT_TRUE(listed(1));
    // `second` is only compared as an address here, because the sheet it pointed to has been
    // removed.
    EXPECT_FALSE(PaperProperties::all(&doc).contains(second));
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Remove Sheet"));

    // The last sheet cannot be removed; Add still can be chosen.
    ASSERT_TRUE(test::waitUntil([&] { return list->count() == 1; }, 2000));
    EXPECT_EQ(runMenu(list->visualItemRect(list->item(0)).center(), QStringLiteral("Add Sheet")),
              (QStringList{"Rename", "Add Sheet"}));
    EXPECT_TRUE(listed(2));
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Add Sheet"));
}

TEST_F(SheetsPanelTest, ItemsOfASheetRemovedElsewhereActOnNothing)
{
    QListWidget *list = showPanel(3);
    ASSERT_EQ(list->count(), 3);
    // A copy, so the indexes still mean the original three sheets after the bar drops one.
    const QList<PaperProperties *> sheets = bar.sheetList();
    ASSERT_EQ(bar.activeSheet(), sheets.at(0));
    const QStringList stepsBefore = doc.undoStackNames();

    // Removed by another path: the list still shows its item until the
    // rebuild the removal queues has run.
    doc.openTransaction(QStringLiteral("Script"));
    doc.removeObject(sheets.at(1)->id());
    doc.commitTransaction();
    // Nothing has run the event loop since the removal, so the item is still there. A wait before
    // this point would let the rebuild run and leave no stale item to test.
    ASSERT_EQ(list->count(), 3);
    list->item(1)->setText(QStringLiteral("Renamed"));
    list->setCurrentRow(1);
    // "Script" is the only new step: the edit on the stale item renamed nothing, and selecting it
    // left the active sheet alone.
    EXPECT_EQ(doc.undoStackNames(), stepsBefore + QStringList{QStringLiteral("Script")});
    EXPECT_EQ(bar.activeSheet(), sheets.at(0));

    // "Remove Sheet" on the stale item removes nothing, least of all the
    // active sheet the bar would otherwise take.
    const QPoint onStale = list->visualItemRect(list->item(1)).center();
    const bool shown = test::answerPopup<QMenu>(
        [&](QMenu *menu) {
            // Closes the menu if the click does not, for instance because the action is disabled;
            // otherwise the test would hang.
            QTimer::singleShot(2000, menu, &QMenu::close);
            for (QAction *action : menu->actions())
                if (action->text() == QStringLiteral("Remove Sheet")) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    return;
                }
            menu->close();
        },
        [&] { emit list->customContextMenuRequested(onStale); });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(test::waitUntil([&] { return list->count() == 2; }, 2000));
    // The first and third sheets are left, so the menu took neither the active sheet nor the one
    // that moved up into the stale row.
    EXPECT_EQ(PaperProperties::all(&doc), (QList<PaperProperties *>{sheets.at(0), sheets.at(2)}));
    EXPECT_EQ(doc.undoStackNames(), stepsBefore + QStringList{QStringLiteral("Script")});
}

TEST_F(SheetsPanelTest, TheGridTakesTheDocksHeight)
{
    QListWidget *list = panel.listWidget();
    QLayout *body = list->parentWidget()->layout();
    auto *box = qobject_cast<QBoxLayout *>(body);
    ASSERT_TRUE(box);
    // A stretch of 1 gives the list the spare height of the layout.
    EXPECT_EQ(box->stretch(box->indexOf(list)), 1);
}

} // namespace
