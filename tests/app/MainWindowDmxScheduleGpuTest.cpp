/*
 * Drives a whole main window to check that the DMX patch panel, the schedule panel, the design and
 * sheet canvases and the document's undo stack stay in step. A test builds its objects through
 * document transactions, operates the panels by their menu actions and buttons or the canvases by
 * their selection, and reads the result back from the document, from the selections or from
 * grabbed pixels. Panels and canvases catch up through the event loop, so waits on isIdle,
 * isRebuildPending or rowCount stand before the checks that rely on them. The patch and schedule
 * flows run in that order: build the rig, open the panel, wait, act, then inspect.
 */
#include "app/Canvas2DPanel.h"
#include "app/DockArrangement.h"
#include "ShownMainWindow.h"
#include "app/MainWindow.h"
#include "app/PaperRoom.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "ops/ScheduleOps.h"
#include "paperwork/autosheets/AutoSheetsSession.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/SchedulePresets.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/WaitUntil.h"
#include "platform/docking/DockManager.h"
#include "tools/Workbench.h"
#include "RegisteredTypes.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace VRO;

namespace {

// Both texts are compared with their mnemonic marks taken out of a copy, so "&Tools" matches
// "Tools". A literal ampersand goes too, which is why one caller asks for "Schedules  Tables…"
// with two spaces. Only direct entries of a top-level menu are searched, and the first match wins;
// callers check for null before they trigger the action.
QAction *menuAction(MainWindow &window, const QString &menu, const QString &entry)
{
    for (QMenuBar *bar : window.findChildren<QMenuBar *>())
        for (QAction *top : bar->actions())
            if (top->menu() && top->text().remove(QLatin1Char('&')) == menu)
                for (QAction *a : top->menu()->actions())
                    if (a->text().remove(QLatin1Char('&')) == entry)
                        return a;
    return nullptr;
}

// Pixels of the canvas's numbering route colour.
int routePixels(const QImage &image)
{
    // The count is in framebuffer pixels and so varies with the display scale. Callers therefore
    // compare it only with 0 or with a low threshold, not with an exact size.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each comparison is strict, so green passes from 61 to 119 and blue from 171 to 229.
            // The three must hold together, and the resulting bool adds 0 or 1. Edge pixels
            // blended far towards the background drop out of the count.
            n += std::abs(c.red() - 235) < 30 && std::abs(c.green() - 90) < 30 && std::abs(c.blue() - 200) < 30;
        }
    return n;
}

// Three devices along the plan's X, each with a body to draw, framed in the
// view; with a universe above 0 each is patched there at 100, 120 and 140.
QList<LightingDevice *> addRig(MainWindow &window, const QString &name, int universe)
{
    // One transaction holds the three devices and their bodies, so the rig is a single step and is
    // complete before the view is framed.
    Document *doc = window.document();
    doc->openTransaction(QStringLiteral("Rig"));
    ObjectType *type = ensureEquipmentObjectType(doc, QStringLiteral("Lighting Device"));
    QList<LightingDevice *> devices;
    for (int i = 0; i < 3; ++i) {
        auto *d = doc->addObject<LightingDevice>(nullptr, type);
        // The schema goes on before attributes are looked up by name. The lookups below are cast
        // and dereferenced directly, so the attributes have to exist by then.
        d->applySchemaFromType(type);
        d->setLabel(QStringLiteral("%1 %2").arg(name).arg(i + 1));
        d->setLocation({i * 30000.0, 0, 0});
        // With universe 0 the helper writes neither attribute, and the devices keep what the
        // schema gave them.
        if (universe > 0) {
            static_cast<AttributeInt *>(d->attributeByName(QStringLiteral("universe")))->setValue(universe);
            static_cast<AttributeInt *>(d->attributeByName(QStringLiteral("address")))->setValue(100 + i * 20);
        }
        auto *body = doc->addObject<RectangleObject>();
        body->setCorner2({4000, 4000, 0});
        d->addChild(body);
        // Only the device joins the container; its body comes along as its child. The container is
        // whichever one is active, so the rig has to be added before a test switches to the
        // paperwork workbench.
        doc->addToActiveContainer(d);
        devices << d;
    }
    doc->commitTransaction();
    // Framing is asked for after the commit, when the new objects are in the document. The event
    // pass then lets queued updates run before the caller looks at the canvas or the panels.
    emit window.sidePanels().documentControls()->viewEverythingRequested();
    QApplication::processEvents();
    return devices;
}

} // namespace

// One window is taken through the full path, and each stage relies on the one before: the rig
// gives the panel its rows, the applied patch leaves devices to count, and the inserted table is
// what the last part selects. The design canvas is checked before the workbench changes, since the
// sheet becomes the active container after that.
TEST(MainWindowDmxSchedule, TheDocksPatchPreviewOnTheCanvasApplyOnceAndInsertATableOnTheSheet)
{
    MainWindow window;
    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Document *doc = window.document();
    Canvas2DView *design = window.viewFrames().designCanvas();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(design, nullptr);

    // Universe 0 means the helper patches nothing, so the universe 2 found after Apply has to come
    // from the panel.
    const QList<LightingDevice *> devices = addRig(window, QStringLiteral("Spot"), 0);

    // The DMX patch is made when first opened, here from its menu.
    ads::CDockManager *docks = window.dockArrangement()->manager();
    EXPECT_TRUE(docks->isDeferred(QStringLiteral("dock-dmx-patch")));
    QAction *showDmx = menuAction(window, QStringLiteral("Tools"), QStringLiteral("DMX Patch"));
    ASSERT_NE(showDmx, nullptr);
    showDmx->trigger();
    DmxPatchPanel *dmx = window.sidePanels().dmxPatchIfMade();
    ASSERT_NE(dmx, nullptr);
    EXPECT_FALSE(docks->isDeferred(QStringLiteral("dock-dmx-patch")));
    // Visibility alone is not enough: the rows are read through itemFor below, so the table must
    // have its three rows and have finished its work.
    ASSERT_TRUE(test::waitUntil([&] { return dmx->isVisible() && dmx->rowCount() == 3 && dmx->isIdle(); }));

    // The route is turned on; an edited field ghosts the table.
    dmx->previewButton()->click();
    // Setting the box from code counts as an edit just as typing does. The cells then show 2 in
    // italics before anything has been applied.
    dmx->universeBox()->setValue(2);
    ASSERT_TRUE(test::waitUntil([&] { return dmx->isIdle(); }));
    for (LightingDevice *d : devices) {
        EXPECT_EQ(dmx->itemFor(d)->text(DmxPatchPanel::ColUniverse), QStringLiteral("2"));
        EXPECT_TRUE(dmx->itemFor(d)->font(DmxPatchPanel::ColUniverse).italic());
    }
    // More than 50 matching pixels means a drawn route and not a few stray ones. The failure
    // message grabs a new frame, so the number it prints can differ from the last one tested.
    EXPECT_TRUE(test::waitUntil([&] { return routePixels(design->grabFramebuffer()) > 50; }))
        << routePixels(design->grabFramebuffer());

    // Three devices change but the stack may grow by one entry only, so a single undo takes back
    // the whole patch.
    const qsizetype before = doc->undoStackNames().size();
    dmx->patchApplyButton()->click();
    EXPECT_EQ(doc->undoStackNames().size(), before + 1);
    EXPECT_EQ(doc->undoText(), QStringLiteral("Patch Fixtures"));
    for (LightingDevice *d : devices)
        EXPECT_EQ(static_cast<AttributeInt *>(d->attributeByName(QStringLiteral("universe")))->value(), 2);

    // Clearing first leaves the one row picked here as the whole selection. The canvas is compared
    // at once, without a wait, so the row selection must reach it synchronously.
    dmx->table()->clearSelection();
    dmx->itemFor(devices[1])->setSelected(true);
    EXPECT_EQ(design->selectedObjects(), QList<DocumentObject *>{devices[1]});

    // Hiding the dock takes the route off the canvas.
    dmx->toggleView(false);
    EXPECT_TRUE(test::waitUntil([&] { return routePixels(design->grabFramebuffer()) == 0; }));

    SchedulePanel *schedule = window.sidePanels().schedule();
    QAction *showSchedule = menuAction(window, QStringLiteral("Tools"), QStringLiteral("Schedules  Tables…"));
    ASSERT_NE(showSchedule, nullptr);
    showSchedule->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return schedule->isVisible() && !schedule->isRebuildPending(); }));
    // The count is that of the three devices; their rectangle bodies are not items of their own.
    EXPECT_EQ(schedule->countLabel()->text(), QStringLiteral("3 items"));

    // The switch must come before the insert, because the table goes to the active container. That
    // container is checked to be a sheet by its linked paper setup.
    window.setWorkbench(window.paperworkWorkbench);
    auto *sheet = qobject_cast<GeneralSceneDescription *>(doc->activeContainer());
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->paperSetupLink().linkedObject(), nullptr) << "the paperwork mode shows a sheet";
    schedule->insertButton()->click();
    EXPECT_EQ(doc->undoText(), QStringLiteral("Insert Schedule Table"));
    ScheduleTableObject *table = nullptr;
    // The loop has no break, so the last table in the document would win. This test inserts one.
    for (const auto &o : doc->objects())
        if (auto *t = qobject_cast<ScheduleTableObject *>(o.get()))
            table = t;
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isLive());
    EXPECT_EQ(doc->containerOf(table), sheet);

    // The sheet canvas's selection reaches the panel: the table selected
    // alone offers "Update Table" once it is out of date.
    Canvas2DView *paper = window.viewFrames().paperCanvas();
    ASSERT_NE(paper, nullptr);
    // The panel learns of the selection through the event loop and reports it as id strings, hence
    // the wait before the button is looked at.
    paper->setSelectedObjects({table});
    ASSERT_TRUE(test::waitUntil([&] { return schedule->selectedIds() == QStringList{table->id().toString()}; }));
    // The flag changes after the table is already selected, and the button is read straight away.
    // The panel must therefore react to the flag itself and not only to a new selection.
    table->setOutOfDate(true);
    EXPECT_TRUE(schedule->updateButton()->isEnabled());
    paper->setSelectedObjects({});
    ASSERT_TRUE(test::waitUntil([&] { return schedule->selectedIds().isEmpty(); }));
    // The table is still out of date here, so it is the empty selection alone that disables the
    // button.
    EXPECT_FALSE(schedule->updateButton()->isEnabled());
}

// Opening the dock shows the patch the document holds; a preview appears only
// once the user edits a field or turns the route on, and says it is one.
TEST(MainWindowDmxSchedule, TheDockOpensOnTheStoredPatchAndPreviewsOnlyWhatTheUserAsksFor)
{
    MainWindow window;
    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Document *doc = window.document();
    Canvas2DView *design = window.viewFrames().designCanvas();
    ASSERT_TRUE(doc && design);

    const QList<LightingDevice *> devices = addRig(window, QStringLiteral("Wash"), 7);
    // Nothing is selected on the canvas when the dock opens, so the three rows awaited below do
    // not depend on a selection.
    design->setSelectedObjects({});

    DmxPatchPanel *dmx = window.sidePanels().dmxPatch();
    QAction *showDmx = menuAction(window, QStringLiteral("Tools"), QStringLiteral("DMX Patch"));
    ASSERT_NE(showDmx, nullptr);
    showDmx->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return dmx->isVisible() && dmx->rowCount() == 3 && dmx->isIdle(); }));
    // Writes each row as unit, bar, universe, slash, address, with an "i" at the end when the
    // universe or the unit cell is italic. A stored row reads "|7/100"; the same row previewed on
    // universe 4 ends in "i". The items are looked up again on every call, so a table rebuilt in
    // between leaves no stale pointers.
    const auto shown = [&] {
        QStringList out;
        for (LightingDevice *d : devices) {
            QTreeWidgetItem *item = dmx->itemFor(d);
            out << item->text(DmxPatchPanel::ColUnit) + "|" + item->text(DmxPatchPanel::ColUniverse) + "/" +
                       item->text(DmxPatchPanel::ColAddress) +
                       (item->font(DmxPatchPanel::ColUniverse).italic() || item->font(DmxPatchPanel::ColUnit).italic()
                            ? "i"
                            : "");
        }
        return out;
    };
    // The part before the bar is empty because addRig gives the devices no unit number. The
    // missing "i" shows that these are stored values and not a preview.
    EXPECT_EQ(shown(), (QStringList{"|7/100", "|7/120", "|7/140"}));
    EXPECT_FALSE(dmx->isPatchPending());
    EXPECT_FALSE(dmx->isNumberPending());
    // The ids the view holds and the pixels it draws are checked separately, so a route kept in
    // the view's state but not painted, or painted from old state, is noticed.
    EXPECT_TRUE(design->numberingPreviewIds().isEmpty());
    EXPECT_EQ(routePixels(design->grabFramebuffer()), 0);
    auto *note = dmx->findChild<QLabel *>(QStringLiteral("dmx-preview-note"));
    ASSERT_NE(note, nullptr) << "the panel has no line that says a preview is shown";
    EXPECT_FALSE(note->isVisible());

    // Typing a universe previews it, in italics, and the panel says so.
    QLineEdit *universeText = dmx->universeBox()->findChild<QLineEdit *>();
    ASSERT_NE(universeText, nullptr);
    QTest::mouseClick(universeText, Qt::LeftButton);
    // Selecting the present text first makes the typed digit replace it. Without this the 4 would
    // join the digits already there and give another universe.
    QTest::keyClick(universeText, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(universeText, QStringLiteral("4"));
    ASSERT_TRUE(test::waitUntil([&] { return dmx->isIdle() && dmx->universeBox()->value() == 4; }));
    // The address in the expected text is read from the row itself. The loop thus checks the
    // universe, the empty unit and the italics, but leaves open which addresses the preview hands
    // out.
    for (LightingDevice *d : devices)
        EXPECT_TRUE(shown().contains(QStringLiteral("|4/%1i").arg(dmx->itemFor(d)->text(DmxPatchPanel::ColAddress))));
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("Preview"))) << note->text().toStdString();
    EXPECT_TRUE(dmx->patchApplyButton()->isEnabled());
    EXPECT_TRUE(dmx->isPatchPending());
    EXPECT_FALSE(dmx->isNumberPending()) << "the numbers were not edited";
    EXPECT_TRUE(design->numberingPreviewIds().isEmpty()) << "the route waits for its own button";

    // The route shows while its button is on, and goes with it.
    QTest::mouseClick(dmx->previewButton(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return routePixels(design->grabFramebuffer()) > 50; }));
    // The route runs through all three devices although only the universe was edited, because the
    // button turns it on for the rows as a whole.
    EXPECT_EQ(design->numberingPreviewIds().size(), 3);
    QTest::mouseClick(dmx->previewButton(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return routePixels(design->grabFramebuffer()) == 0; }));

    QTest::mouseClick(dmx->patchApplyButton(), Qt::LeftButton);
    EXPECT_EQ(doc->undoText(), QStringLiteral("Patch Fixtures"));
    ASSERT_TRUE(test::waitUntil([&] { return dmx->isIdle(); }));
    for (LightingDevice *d : devices)
        EXPECT_EQ(static_cast<AttributeInt *>(d->attributeByName(QStringLiteral("universe")))->value(), 4);
    // Searching the joined text for "i" works because the rest consists of digits, bars and
    // slashes. A unit text with that letter in it would break the check.
    EXPECT_FALSE(shown().join(QString()).contains(QLatin1Char('i')));
    EXPECT_FALSE(note->isVisible());
}

// With fixtures to patch and the fields at valid values, both Apply buttons
// work from the moment the dock shows: a rig there before it opened, one
// placed while it was open, and two rows picked out of three.
TEST(MainWindowDmxSchedule, ApplyWorksFromTheStartWithTheFieldsAsTheyStand)
{
    // The two flags give the order of opening and placing and the way targets are chosen. Without
    // picked rows the three devices are expected to be the targets.
    struct Case
    {
        const char *name;
        bool rigBeforeOpen;
        bool pickTwoRows;
    };
    for (const Case &c : {Case{"a rig there before the dock opened", true, false},
                          Case{"a rig placed while the dock is open", false, false},
                          Case{"two rows picked with the pointer", true, true}}) {
        SCOPED_TRACE(c.name);
        MainWindow window;
        window.resize(1600, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Document *doc = window.document();
        DmxPatchPanel *dmx = window.sidePanels().dmxPatch();
        QList<LightingDevice *> devices;
        if (c.rigBeforeOpen)
            devices = addRig(window, QStringLiteral("Wash"), 7);
        QAction *showDmx = menuAction(window, QStringLiteral("Tools"), QStringLiteral("DMX Patch"));
        ASSERT_NE(showDmx, nullptr);
        showDmx->trigger();
        // The row count is left out of this wait because in the second case there is no rig yet.
        // It is awaited after the rig has been added in either order.
        ASSERT_TRUE(test::waitUntil([&] { return dmx->isVisible() && dmx->isIdle(); }));
        if (!c.rigBeforeOpen)
            devices = addRig(window, QStringLiteral("Wash"), 7);
        ASSERT_TRUE(test::waitUntil([&] { return dmx->rowCount() == 3 && dmx->isIdle(); }));

        QList<LightingDevice *> patched = devices;
        if (c.pickTwoRows) {
            QTreeWidget *table = dmx->table();
            // visualItemRect answers in the coordinates of the tree's viewport, so the clicks must
            // be sent to the viewport and not to the tree widget.
            const auto rowCentre = [&](LightingDevice *d) {
                return table->visualItemRect(dmx->itemFor(d)).center();
            };
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(devices[2]));
            // Control adds this row to the one clicked before. The picks run from the third device
            // to the first and skip the middle one, so a selection that filled the gap would give
            // three targets and fail the wait.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(devices[0]));
            ASSERT_TRUE(test::waitUntil([&] { return dmx->isIdle() && dmx->opTargets().size() == 2; }));
            patched = {devices[0], devices[2]};
        }
        // Apply is enabled while no patch is pending, so the button's state must not be tied to
        // the existence of a preview.
        EXPECT_TRUE(dmx->patchApplyButton()->isEnabled());
        EXPECT_TRUE(dmx->numberApplyButton()->isEnabled());
        EXPECT_FALSE(dmx->isPatchPending()) << "a preview shows only what the user typed";

        // The field values and the target order are read before anything is applied. The expected
        // results are worked out from them and so do not depend on what applying does to the
        // panel.
        const int universe = dmx->universeBox()->value();
        const int address = dmx->addressBox()->value();
        const int start = dmx->startBox()->value();
        QList<LightingDevice *> order;
        for (DocumentObject *o : dmx->opTargets())
            order << qobject_cast<LightingDevice *>(o);
        QTest::mouseClick(dmx->patchApplyButton(), Qt::LeftButton);
        EXPECT_EQ(doc->undoText().toStdString(), "Patch Fixtures");
        // The checks below expect unit numbers that rise by one from the start value, so the mode
        // at index 0 has to number that way.
        dmx->numberModeBox()->setCurrentIndex(0);
        QTest::mouseClick(dmx->numberApplyButton(), Qt::LeftButton);
        EXPECT_EQ(doc->undoText().toStdString(), "Renumber Units");
        ASSERT_TRUE(test::waitUntil([&] { return dmx->isIdle(); }));
        const auto intOf = [](LightingDevice *d, const char *name) {
            return static_cast<AttributeInt *>(d->attributeByName(QString::fromLatin1(name)))->value();
        };
        for (int i = 0; i < order.size(); ++i) {
            LightingDevice *d = order[i];
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(intOf(d, "universe"), universe) << d->label().toStdString();
            // A footprint below 1 still takes one address. From address 1, a footprint of 1 gives
            // 1, 2, 3 and a footprint of 20 gives 1, 21, 41. Multiplying a device's own footprint
            // by its index is right only because the devices share one type.
            EXPECT_EQ(intOf(d, "address"), address + i * std::max(1, intOf(d, "footprint")))
                << d->label().toStdString();
            EXPECT_EQ(d->attributeByName(QStringLiteral("unitNumber"))->toVariant().toString(),
                      QString::number(start + i))
                << d->label().toStdString();
        }
        for (LightingDevice *d : devices)
            if (!patched.contains(d)) {
                // This is reached only in the third case, where the middle device was not picked.
                // It must keep the address addRig gave it, 100 + 1 * 20 = 120.
                EXPECT_EQ(intOf(d, "universe"), 7) << "a row not picked was patched";
                EXPECT_EQ(intOf(d, "address"), 120);
            }
        // Applied: nothing more to apply until the user asks for more, by
        // undoing the numbers or by editing a field.
        EXPECT_FALSE(dmx->patchApplyButton()->isEnabled());
        EXPECT_FALSE(dmx->numberApplyButton()->isEnabled());
        // The renumbering was applied last, so this undo takes back the numbers and leaves the
        // patch in place. Only the number button is expected to come back.
        doc->undo();
        EXPECT_TRUE(test::waitUntil([&] { return dmx->isIdle() && dmx->numberApplyButton()->isEnabled(); }));
        // A start address 100 higher is an edit of the patch fields, and the button has to answer
        // it without a wait.
        dmx->addressBox()->setValue(address + 100);
        EXPECT_TRUE(dmx->patchApplyButton()->isEnabled());
    }
}

TEST(MainWindowDmxSchedule, EverySheetAndDesignFrameReportsItsSelectionToTheSchedule)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Document *doc = window.document();
    ASSERT_NE(doc, nullptr);
    // The rectangle is added while the design is active and the table only after the switch to
    // paperwork, so each lands in the container its canvas shows.
    doc->openTransaction(QStringLiteral("Rig"));
    auto *box = doc->addObject<RectangleObject>();
    box->setCorner2({4000, 4000, 0});
    doc->addToActiveContainer(box);
    doc->commitTransaction();

    window.setWorkbench(window.paperworkWorkbench);
    ASSERT_NE(qobject_cast<GeneralSceneDescription *>(doc->activeContainer()), nullptr);
    doc->openTransaction(QStringLiteral("Table"));
    auto *schedule = doc->addObject<ScheduleObject>();
    SchedulePresets::applyInstrumentSchedule(schedule);
    ScheduleTableObject *table = Ops::createScheduleTable(doc, schedule, QPointF(300, 300), true);
    doc->commitTransaction();
    // Checked after the commit, so that a failed creation does not leave the test with an open
    // transaction.
    ASSERT_NE(table, nullptr);

    window.viewFrames().splitHost()->setLayout(ViewportSplitHost::TwoH);
    ASSERT_EQ(window.viewFrames().splitHost()->frames().size(), 2);
    UnifiedViewport *second = window.viewFrames().splitHost()->frames().at(1);
    // The second frame's sheet canvas is asked for explicitly, then checked together with its view
    // and the design panel before any of them is used.
    Canvas2DPanel *secondSheet = second->ensurePaperCanvas();
    ASSERT_TRUE(secondSheet && secondSheet->canvasView() && second->canvasPanel());
    Canvas2DView *secondDesign = second->canvasPanel()->canvasView();
    ASSERT_NE(secondDesign, nullptr);

    SchedulePanel *panel = window.sidePanels().schedule();
    // Each canvas is paired with an object it can show: the table lies on the sheet, the rectangle
    // in the design.
    const std::tuple<const char *, Canvas2DView *, DocumentObject *> cases[] = {
        {"second frame's sheet", secondSheet->canvasView(), table},
        {"second design frame", secondDesign, box},
    };
    for (const auto &[name, canvas, object] : cases) {
        SCOPED_TRACE(name);
        // Names from a structured binding cannot be captured by a plain [&] before C++20, so they
        // are copied in by name. The wait is needed because the object was added through the
        // document, and this canvas must have its view provider before it can be selected.
        ASSERT_TRUE(test::waitUntil([&, canvas = canvas, object = object] { return canvas->viewProviderFor(object) != nullptr; }));
        canvas->setSelectedObjects({object});
        // Checking the canvas first separates a selection it refused from one the panel never
        // heard of.
        ASSERT_EQ(canvas->selectedObjects(), QList<DocumentObject *>{object});
        EXPECT_TRUE(test::waitUntil([&, object = object] { return panel->selectedIds() == QStringList{object->id().toString()}; }))
            << panel->selectedIds().join(QLatin1Char(',')).toStdString();
        // Emptying the selection also resets the panel, so the second case cannot pass on an id
        // left over from the first.
        canvas->setSelectedObjects({});
        EXPECT_TRUE(test::waitUntil([&] { return panel->selectedIds().isEmpty(); }));
    }
}

namespace {

// What a sheet shows that a table put on it must leave in sight: its
// viewports and its title block, in sheet units.
QList<QRectF> framedOn(Document *doc, GeneralSceneDescription *sheet)
{
    // Viewports are found among the sheet's members, while the title block is looked up through
    // the paper setup. Bounds are normalized because isEmpty is true for a rectangle of negative
    // width or height.
    QList<QRectF> framed;
    for (DocumentObject *member : sheet->objectsLink().linkedObjects())
        if (auto *viewport = qobject_cast<Viewport *>(member))
            framed << viewport->worldBounds().normalized();
    const auto *paper = qobject_cast<const PaperProperties *>(sheet->paperSetupLink().linkedObject());
    if (const TitleBlockInstance *block = sheetTitleBlock(doc, paper))
        framed << block->worldBounds().normalized();
    return framed;
}

// Used in failure messages only: a rectangle at 10, 20 of size 30 by 40 reads "10,20 30x40".
// Numbers keep six significant digits.
std::string described(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Rows by columns of devices 2.5 m by 3 m apart, as a show's bars hang.
void addBars(MainWindow &window, int bars, int perBar)
{
    Document *doc = window.document();
    doc->openTransaction(QStringLiteral("Rig"));
    ObjectType *type = ensureEquipmentObjectType(doc, QStringLiteral("Lighting Device"));
    for (int bar = 0; bar < bars; ++bar)
        for (int i = 0; i < perBar; ++i) {
            auto *d = doc->addObject<LightingDevice>(nullptr, type);
            d->applySchemaFromType(type);
            // Numbering runs on from bar to bar: with 8 to a bar, the first device of the second
            // one is 1 * 8 + 0 + 1 = 9.
            d->setLabel(QStringLiteral("Spot %1").arg(bar * perBar + i + 1));
            // Four bars of eight reach x = 17500 and y = 9000, against 5000 and 0 for one bar of
            // three. That spread is what makes the two cases differ in the room left on the sheet.
            d->setLocation({i * 2500.0, bar * 3000.0, 0});
            auto *body = doc->addObject<RectangleObject>();
            body->setCorner2({400, 400, 0});
            d->addChild(body);
            doc->addToActiveContainer(d);
        }
    doc->commitTransaction();
}

} // namespace

// "Insert on sheet" on the plan Auto Sheets made puts the table where it
// covers neither the plan's viewport nor the title block, within the
// margins; where the sheet has no such room it says so and inserts nothing.
TEST(MainWindowDmxSchedule, TheTableInsertedOnAnAutoSheetsPlanLeavesThePlanInSight)
{
    struct Case
    {
        const char *name;
        int bars;
        int perBar;
        bool fits;
    };
    const Case cases[] = {
        {"one bar: room above and below the plan", 1, 3, true},
        {"four bars: the plan and its schedule fill the paper", 4, 8, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownMainWindow shown(QSize(1600, 1000));
        MainWindow &window = shown.window;
        Document *doc = shown.doc;
        addBars(window, c.bars, c.perBar);
        // The request opens a preview session that has to be accepted. The sheet is looked for
        // only after the session is gone.
        window.onAutoSheetsRequested();
        AutoSheetsSession *session = window.windowParts().paperRoom->autoSheetsPreview();
        ASSERT_NE(session, nullptr);
        session->accept();
        ASSERT_TRUE(test::waitUntil([&] { return window.windowParts().paperRoom->autoSheetsPreview() == nullptr; }));
        auto *sheet = qobject_cast<GeneralSceneDescription *>(doc->activeContainer());
        ASSERT_NE(sheet, nullptr);
        const auto *paper = qobject_cast<const PaperProperties *>(sheet->paperSetupLink().linkedObject());
        ASSERT_NE(paper, nullptr);
        const QList<QRectF> framed = framedOn(doc, sheet);
        // The count is fixed so that the overlap check below is known to compare against both
        // things that must stay in sight.
        ASSERT_EQ(framed.size(), 2) << "the plan's viewport and the title block";
        // An empty rectangle intersects nothing, so one in this list would let the overlap check
        // pass without testing anything.
        for (const QRectF &r : framed)
            ASSERT_FALSE(r.isEmpty()) << described(r);

        SchedulePanel *schedule = window.sidePanels().schedule();
        QAction *showSchedule = menuAction(window, QStringLiteral("Tools"), QStringLiteral("Schedules  Tables…"));
        ASSERT_NE(showSchedule, nullptr);
        showSchedule->trigger();
        ASSERT_TRUE(test::waitUntil([&] { return schedule->isVisible() && !schedule->isRebuildPending(); }));
        ASSERT_TRUE(schedule->insertButton()->isEnabled());
        // The names are joined and not just counted, so a step that replaced another would show up
        // as well.
        const QString stepsBefore = doc->undoStackNames().join(QLatin1Char('|'));
        QString told;
        // The click is handed over as a function so that the answer is ready before the box can
        // open and hold up the test. The text is copied out before the box is accepted, and the
        // result says whether a box came up.
        const bool asked = test::answerModal<QMessageBox>(
            [&](QMessageBox *box) {
                told = box->text();
                box->accept();
            },
            [&] { QTest::mouseClick(schedule->insertButton(), Qt::LeftButton); });
        ScheduleTableObject *table = nullptr;
        for (const auto &o : doc->objects())
            if (auto *t = qobject_cast<ScheduleTableObject *>(o.get()))
                table = t;
        if (!c.fits) {
            EXPECT_TRUE(asked) << "no word that the table does not fit";
            EXPECT_TRUE(told.contains(QStringLiteral("does not fit"))) << told.toStdString();
            // GoogleTest evaluates the streamed message only when the check fails, and then table
            // is not null, so the dereference is never reached with a null pointer.
            EXPECT_EQ(table, nullptr) << described(table->worldBounds());
            EXPECT_EQ(doc->undoStackNames().join(QLatin1Char('|')).toStdString(), stepsBefore.toStdString());
            continue;
        }
        EXPECT_FALSE(asked) << told.toStdString();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(doc->undoText(), QStringLiteral("Insert Schedule Table"));
        const QRectF placed = table->worldBounds().normalized();
        ASSERT_FALSE(placed.isEmpty());
        for (const QRectF &r : framed)
            EXPECT_FALSE(placed.intersects(r)) << described(placed) << " covers " << described(r);
        // Paper sizes and margins are in millimetres and sheet units are tenths of one, hence the
        // factor 10. On paper 420 wide with a right margin of 10, the right limit is (420 - 10) *
        // 10 = 4100.
        const QRectF margins(QPointF(paper->marginLeft(), paper->marginTop()) * 10.0,
                             QPointF(paper->widthMm() - paper->marginRight(), paper->heightMm() - paper->marginBottom())
                                 * 10.0);
        // The frame is widened by a millionth of a unit, so a table placed exactly on a margin
        // does not fail through rounding.
        EXPECT_TRUE(margins.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(placed))
            << described(placed) << " outside " << described(margins);
    }
}
