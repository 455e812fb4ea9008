// The Tools, Debug, Import and Export menus of the main window and what
// their commands launch.
#include "app/CommandMenus.h"
#include "app/DebugMenu.h"
#include "app/DockArrangement.h"
#include "app/ContextBarFollower.h"
#include "app/ImportRunner.h"
#include "app/MainWindow.h"
#include "app/LibraryActions.h"
#include "app/Canvas2DPanel.h"
#include "app/SelectionEdits.h"
#include "app/ToolWindows.h"
#include "ui/palette/TrussContextActions.h"
#include "app/StatusOverlay.h"
#include "canvas/Canvas2DView.h"
#include "devtools/inspectors/GpuDrawCallPanel.h"
#include "devtools/inspectors/TileDebugPanel.h"
#include <QTableWidget>
#include "library/AssetEditorWindow.h"
#include "library/DocumentSource.h"
#include "library/codec/LibraryAssetCodec.h"
#include "library/LibraryPickerDialog.h"
#include "app/panels/WindowPanels.h"
#include "ops/DrawingOps.h"
#include "paperwork/ui/ProjectInfoDialog.h"
#include "platform/docking/DockWidget.h"
#include "render2d/providers/ProjectionDebugDialog.h"
#include "render2d/providers/SceneObject3DViewProvider.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/RigMemberObject.h"
#include "tests/scene/data/RigTestFixtures.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/SceneUnits.h"
#include "storage/Sqlite.h"
#include "storage/UserLibraryStore.h"
#include "tools/AlignDistributePanel.h"
#include "tools/DraftingTools.h"
#include "tools/DuplicateArrayDialog.h"
#include "tools/RescaleDialog.h"
#include "tools/ToolSet.h"
#include "tools/TransformDialog.h"
#include "tools/Workbench.h"
#include "ui/organisation/ProjectObjectsPanel.h"
#include "ui/palette/ToolSearchPopup.h"
#include "ui/palette/ToolSelectionPanel.h"
#include "ui/palette/ToolSetWidget.h"
#include "ui/palette/ToolboxPanel.h"
#include "ui/ContextStrokeFillBar.h"
#include "ui/attributes/ObjectAttributesPanel.h"
#include "ui/organisation/DocumentControlsPanel.h"
#include "platform/docking/DockManager.h"
#include "ui/schema/SchemaEditorDialog.h"
#include "view3d/HiddenLineArt.h"
#include "view3d/Viewport3D.h"
#include "widgets/editors/Vec3Editor.h"

#include "RegisteredTypes.h"

#include <QMouseEvent>
#include "tests/support/WaitUntil.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include <QPointer>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QCheckBox>
#include <QSet>
#include <QRadioButton>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using VRO::MainWindow;

namespace {

// Separators become "--", so a comparison with the result pins where the groups split as well as
// the order of the entries.
QStringList texts(QMenu *menu)
{
    QStringList all;
    for (QAction *action : menu->actions())
        all << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return all;
}

// Compares the full text, mnemonic ampersand and ellipsis character included, and gives null when
// nothing matches. Several callers trigger the result at once, so a renamed entry has to be
// renamed in those calls too.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Records the class of every modal dialog that comes up and closes it with
// `finish` (reject when unset); returns how many came up.
struct ModalWatcher
{
    // Construct the watcher before the call that opens the dialog: a modal dialog blocks its
    // caller in a nested event loop, and this timer, already running, is what fires inside that
    // loop and lets the call return.
    explicit ModalWatcher(std::function<void(QDialog *)> finish = {})
        : finish(std::move(finish))
    {
        timer.setInterval(10);
        // The lambda captures this, so the watcher has to stay where it was built. The timer is a
        // member, so the connection ends together with the watcher.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A dialog stays the active modal widget until it closes. Remembering it keeps a later
            // tick from recording and answering the same dialog twice, for instance when finish
            // itself runs the event loop.
            if (!dialog || dialog == last)
                return;
            last = dialog;
            // The meta-object reports the class name with its namespace, which is why the tests
            // compare with texts such as "VRO::TransformDialog".
            seen << QString::fromLatin1(dialog->metaObject()->className());
            // The constructor parameter of the same name hides the member here and has already
            // been moved from, so the member is reached through this.
            if (this->finish)
                this->finish(dialog);
            else
                dialog->reject();
        });
        timer.start();
    }
    QTimer timer;
    QStringList seen;
    QDialog *last = nullptr;
    std::function<void(QDialog *)> finish;
};


} // namespace

// Compares complete lists, so an entry added, dropped, renamed or moved shows up here and the
// expected list has to change with the menu. The Debug menu is the exception, being compared in
// part.
TEST(MainWindowToolsMenu, MenusAndEntriesInOrder)
{
    MainWindow window;
    QStringList bar;
    for (QAction *menu : window.findChild<QMenuBar *>()->actions())
        bar << menu->text();
    EXPECT_EQ(bar, (QStringList{"&File", "&Edit", "&Tools", "&View", "&Panels", "&Debug", "&Help"}));
    EXPECT_EQ(texts(window.commandMenus()->toolsMenu()),
              (QStringList{"&Find Tool\u2026", "Find in &Library", "&Open Asset\u2026", "Library &Browser", "--",
                           "Project &Info\u2026", "Align && Distribute\u2026", "&Rescale\u2026", "Duplicate &Array\u2026",
                           "&Transform\u2026", "--", "&DMX Patch", "&Schedules && Tables\u2026",
                           "Edit Asset in &Window\u2026", "New Title Block &Part\u2026"}));
    const QStringList debug = texts(window.commandMenus()->debug()->menu());
    // Just the first nine entries are pinned; whatever follows them in the Debug menu may change
    // without touching this test.
    EXPECT_EQ(debug.mid(0, 9),
              (QStringList{"Batch Convert DWG \u2192 DXF\u2026", "GPU Draw Call Inspector", "Tile Inspector",
                           "Scene Objects", "Seed Generic Truss Library", "Projection Debug Tools\u2026",
                           "Schema Editor\u2026", "Disable Text Greeking", "3D Projection: Drafting Look (Route 2)"}));
    EXPECT_EQ(texts(window.windowParts().imports->menu()),
              (QStringList{"Import &File\u2026", "--", "&Image\u2026", "&DWG / DXF\u2026", "&PDF\u2026", "&SVG\u2026",
                           "&GDTF Fixture\u2026", "&MVR Scene\u2026", "&3D Model\u2026"}));
    EXPECT_EQ(window.windowParts().imports->menu()->actions().value(0)->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    EXPECT_EQ(texts(window.commandMenus()->exportMenu()), (QStringList{"&PDF\u2026", "PN&G Image\u2026", "&JPEG Image\u2026",
                                                       "&DXF\u2026", "&MVR Scene\u2026"}));
    // With the application-wide context these shortcuts also fire while another window of the
    // program, such as a floating dock, has the focus. ShortcutsWorkFromAFloatingPanel presses the
    // keys to check the effect.
    for (const char *text : {"&Find Tool\u2026", "Find in &Library", "&Open Asset\u2026", "Library &Browser"})
        EXPECT_EQ(entry(window.commandMenus()->toolsMenu(), QString::fromUtf8(text))->shortcutContext(), Qt::ApplicationShortcut)
            << text;
}

// Runs the same entries with the same rectangle selected, first in the design mode and then in
// paperwork, so the mode alone decides whether a dialog comes up. The design round goes first to
// show that the entries work at all.
TEST(MainWindowToolsMenu, SelectionDialogsOpenInDesignAndNeverInPaperwork)
{
    MainWindow window;
    VRO::DocumentObject *rect = addRect(window.document(), 0, 0);
    window.viewFrames().designCanvas()->setSelectedObjects({rect});
    struct Case
    {
        const char *text;
        const char *dialog;
    };
    const Case cases[] = {
        {"&Transform\u2026", "VRO::TransformDialog"},
        {"&Rescale\u2026", "VRO::RescaleDialog"},
    };
    for (const bool paperwork : {false, true}) {
        // The two workbench members have different pointer types, and the conditional operator
        // needs a common one, hence the casts to the base class.
        window.setWorkbench(paperwork ? static_cast<VRO::Workbench *>(window.paperworkWorkbench)
                                      : static_cast<VRO::Workbench *>(window.designWorkbench));
        // Selected again after the switch, so that an empty result in paperwork can't come from a
        // selection lost on the way.
        window.viewFrames().designCanvas()->setSelectedObjects({rect});
        for (const Case &c : cases) {
            // A fresh watcher starts with an empty list. trigger() returns after the modal dialog
            // has been closed, so the list can be read straight afterwards; in paperwork no dialog
            // runs and the list stays empty.
            ModalWatcher watcher;
            entry(window.commandMenus()->toolsMenu(), QString::fromUtf8(c.text))->trigger();
            EXPECT_EQ(watcher.seen, paperwork ? QStringList() : QStringList{QString::fromLatin1(c.dialog)})
                << c.text << " paperwork " << paperwork;
        }
        // This dialog is not modal: trigger() returns while it is still open, so it is looked up
        // through selectionEdits() and needs no watcher.
        entry(window.commandMenus()->toolsMenu(), QStringLiteral("Duplicate &Array\u2026"))->trigger();
        EXPECT_EQ(window.selectionEdits()->duplicateArrayDialog() != nullptr, !paperwork);
        if (window.selectionEdits()->duplicateArrayDialog()) {
            // A second use only raises the open one.
            VRO::DuplicateArrayDialog *first = window.selectionEdits()->duplicateArrayDialog();
            entry(window.commandMenus()->toolsMenu(), QStringLiteral("Duplicate &Array\u2026"))->trigger();
            EXPECT_EQ(window.selectionEdits()->duplicateArrayDialog(), first);
            // Destroying the dialog from outside must also clear what selectionEdits() hands out.
            // It leaves the paperwork round without a dialog from the design round, which would
            // otherwise make its null check fail.
            delete first;
            EXPECT_EQ(window.selectionEdits()->duplicateArrayDialog(), nullptr);
        }
    }
}

// Opens the dialog anew before each of three ways to put another document in the window, and
// expects it to close and then to be destroyed.
TEST(MainWindowToolsMenu, ADocumentChangeClosesTheDuplicateArrayDialog)
{
    MainWindow window;
    // The order counts: activating session 0 is a real switch only if the step before it left
    // another session active. The lambdas refer to the window, which outlives the table.
    const std::pair<const char *, std::function<void()>> installs[] = {
        {"new document", [&] { window.onNewDocument(); }},
        {"tab switch", [&] { window.activateSession(0); }},
        {"closing the tab", [&] { window.closeSession(window.sessions().activeIndex()); }},
    };
    for (const auto &[name, install] : installs) {
        SCOPED_TRACE(name);
        // Added in each round, since window.document() may be another document after the previous
        // step.
        VRO::DocumentObject *rect = addRect(window.document(), 0, 0);
        window.viewFrames().designCanvas()->setSelectedObjects({rect});
        entry(window.commandMenus()->toolsMenu(), QStringLiteral("Duplicate &Array\u2026"))->trigger();
        // A QPointer turns null when the dialog is destroyed, so it can still be asked after the
        // dialog has deleted itself.
        QPointer<VRO::DuplicateArrayDialog> dialog = window.selectionEdits()->duplicateArrayDialog();
        ASSERT_NE(dialog, nullptr);
        // Left open, it would copy the objects of a drawing no longer shown.
        install();
        // Right after the change the dialog may be gone already or merely hidden with its deletion
        // pending; both pass. The wait that follows insists on the deletion and on
        // selectionEdits() forgetting the dialog.
        EXPECT_FALSE(dialog && dialog->isVisible());
        EXPECT_TRUE(VRO::test::waitUntil([&] { return !dialog && !window.selectionEdits()->duplicateArrayDialog(); }, 10000));
    }
}

// Follows one dialog through its life: refused without a selection, opened for one object, widened
// to two by a canvas selection, raised by a second request, and finally used, which closes it.
TEST(MainWindowToolsMenu, TheDuplicateArrayDialogFollowsTheCanvasAndSelectsTheWholeArray)
{
    MainWindow window;
    VRO::Document *doc = window.document();
    VRO::DocumentObject *first = addRect(doc, 0, 0);
    VRO::DocumentObject *second = addRect(doc, 50, 0);
    VRO::Canvas2DView *canvas = window.viewFrames().designCanvas();

    canvas->setSelectedObjects({});
    entry(window.commandMenus()->toolsMenu(), QStringLiteral("Duplicate &Array\u2026"))->trigger();
    EXPECT_EQ(window.selectionEdits()->duplicateArrayDialog(), nullptr) << "no dialog without a selection";

    canvas->setSelectedObjects({first});
    entry(window.commandMenus()->toolsMenu(), QStringLiteral("Duplicate &Array\u2026"))->trigger();
    QPointer<VRO::DuplicateArrayDialog> dialog = window.selectionEdits()->duplicateArrayDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->selection(), QList<VRO::DocumentObject *>{first});
    canvas->setSelectedObjects({first, second});
    // Converted to a set before comparing, because the order in which the dialog lists the objects
    // is not part of what is checked.
    const QList<VRO::DocumentObject *> tracked = dialog->selection();
    EXPECT_EQ(QSet<VRO::DocumentObject *>(tracked.cbegin(), tracked.cend()),
              (QSet<VRO::DocumentObject *>{first, second}))
        << "follows the canvas";
    entry(window.commandMenus()->toolsMenu(), QStringLiteral("Duplicate &Array\u2026"))->trigger();
    EXPECT_EQ(window.selectionEdits()->duplicateArrayDialog(), dialog.data());
    EXPECT_EQ(window.findChildren<VRO::DuplicateArrayDialog *>().size(), 1) << "a second request raises the open one";
    EXPECT_TRUE(dialog->isVisible());

    // Taken after the dialog has opened and followed the selection, so what is compared below is
    // the effect of the Create button alone.
    const QStringList before = doc->undoStackNames();
    const size_t objectsBefore = doc->objects().size();
    dialog->createButton()->click();
    // The whole stack is compared, not just its last name, so an extra undo step left by the
    // creation fails as well.
    QStringList expected = before;
    expected << QStringLiteral("Duplicate Array");
    EXPECT_EQ(doc->undoStackNames(), expected);
    // With the dialog's initial values each of the two objects gets two copies: 2 + 2 × 2 = 6
    // selected objects, 4 of them new in the document. Going through a set makes the count one of
    // distinct objects.
    const QList<VRO::DocumentObject *> selected = canvas->selectedObjects();
    const QSet<VRO::DocumentObject *> selectedSet(selected.cbegin(), selected.cend());
    EXPECT_EQ(selectedSet.size(), 6) << "the two originals and two copies of each";
    EXPECT_TRUE(selectedSet.contains(first) && selectedSet.contains(second));
    EXPECT_EQ(doc->objects().size(), objectsBefore + 4);
    EXPECT_TRUE(VRO::test::waitUntil([&] { return !dialog && !window.selectionEdits()->duplicateArrayDialog(); }, 10000))
        << "the dialog deletes itself when closed";
}

// First asks for the dialog with nothing selected and expects none, then moves a selected
// rectangle and checks both the size of the move and that it makes a single undo step.
TEST(MainWindowToolsMenu, TransformWithoutSelectionShowsNothingAndAppliesOneStep)
{
    MainWindow window;
    VRO::Document *doc = window.document();
    VRO::DocumentObject *rect = addRect(doc, 0, 0);
    {
        // Scoped so that it is gone before the second watcher starts. Two running timers would
        // both see the next dialog, and this one would reject it.
        ModalWatcher watcher;
        window.onOpenTransformDialog();
        EXPECT_TRUE(watcher.seen.isEmpty());
    }
    window.viewFrames().designCanvas()->setSelectedObjects({rect});
    const QStringList before = doc->undoStackNames();
    const glm::dvec3 start = static_cast<VRO::SceneObject *>(rect)->location();
    // The values go in before accept(), because accept() ends the dialog and the call that opened
    // it goes on with what the editor holds.
    ModalWatcher watcher([](QDialog *dialog) {
        auto *transform = qobject_cast<VRO::TransformDialog *>(dialog);
        transform->valueEditor()->setValue(25, -5, 0);
        dialog->accept();
    });
    window.onOpenTransformDialog();
    ASSERT_EQ(watcher.seen, QStringList{"VRO::TransformDialog"});
    EXPECT_EQ(doc->undoStackNames().size(), before.size() + 1);
    // displayToSu(1.0) gives the scene units in one display unit, and its inverse turns the
    // measured move back into what was typed. If a display unit were 10 scene units, a move of 250
    // would read as 25.
    const double factor = 1.0 / VRO::SceneUnits::displayToSu(1.0, VRO::SceneUnits::instance()->unit());
    const glm::dvec3 moved = static_cast<VRO::SceneObject *>(rect)->location() - start;
    EXPECT_NEAR(moved.x * factor, 25.0, 1e-9);
    EXPECT_NEAR(moved.y * factor, -5.0, 1e-9);
}

namespace {

// Three rectangles, a and b selected, and what a script or a peer may do to
// that selection while a modal dialog is up: select c alone, remove b, or
// select nothing.
struct SelectionChangedWhileOpen
{
    // Replace and Clear change the canvas selection alone; RemoveOne changes the document and so
    // adds an undo step of its own.
    enum Change { Replace, RemoveOne, Clear };

    // Members are initialized in the order they are declared, so doc has to stay declared ahead of
    // the rectangles and b ahead of bId.
    explicit SelectionChangedWhileOpen(MainWindow &window)
        : window(window)
        , doc(window.document())
        , a(static_cast<VRO::SceneObject *>(addRect(doc, 1000, 500)))
        , b(static_cast<VRO::SceneObject *>(addRect(doc, 3000, 900)))
        , c(static_cast<VRO::SceneObject *>(addRect(doc, -5000, 0)))
        , bId(b->id())
    {
        window.viewFrames().designCanvas()->setSelectedObjects({a, b});
    }

    // Meant to be called from a ModalWatcher callback, while the dialog is up and before it is
    // accepted.
    void apply(Change change)
    {
        switch (change) {
        case Replace:
            window.viewFrames().designCanvas()->setSelectedObjects({c});
            break;
        case RemoveOne:
            // The removal gets a transaction of its own and appears on the undo stack as "Remove".
            // Tests that count steps take their starting count after this call.
            doc->openTransaction(QStringLiteral("Remove"));
            doc->removeObjects({bId});
            doc->commitTransaction();
            break;
        case Clear:
            window.viewFrames().designCanvas()->setSelectedObjects({});
            break;
        }
    }

    // Held by reference, so the window must outlive the fixture.
    MainWindow &window;
    VRO::Document *doc;
    VRO::SceneObject *a;
    VRO::SceneObject *b; // dangling after RemoveOne
    VRO::SceneObject *c;
    // Copied while b is alive. After RemoveOne it is the means of asking the document whether the
    // object still exists, since b itself can't be dereferenced any more.
    VRO::UniqueId bId;
};

} // namespace

// Changes the selection while the dialog is open and then accepts it. What moves has to be the
// selection at that moment, not the one the dialog was opened with.
TEST(MainWindowToolsMenu, TransformTakesTheSelectionAsItStandsWhenAccepted)
{
    // The transform works on what is selected at OK.
    using Fixture = SelectionChangedWhileOpen;
    struct Case
    {
        const char *name;
        Fixture::Change change;
        // There is no flag for b because it moves in none of the cases: it is deselected by
        // Replace and Clear, and gone after RemoveOne.
        bool aMoves, cMoves;
    };
    // One window serves every case: each selects rectangles of its own.
    MainWindow window;
    for (const Case &k : {Case{"selection replaced", Fixture::Replace, false, true},
                          Case{"a selected object removed", Fixture::RemoveOne, true, false},
                          Case{"selection cleared", Fixture::Clear, false, false}}) {
        SCOPED_TRACE(k.name);
        Fixture f(window);
        const glm::dvec3 aStart = f.a->location();
        const glm::dvec3 bStart = f.b->location();
        const glm::dvec3 cStart = f.c->location();
        QStringList stepsBeforeApply;
        ModalWatcher watcher([&](QDialog *dialog) {
            f.apply(k.change);
            // Read after the change, because removing an object adds a step too. From here an
            // accepted transform may add one step, or none when nothing is selected.
            stepsBeforeApply = f.doc->undoStackNames();
            qobject_cast<VRO::TransformDialog *>(dialog)->valueEditor()->setValue(10, 0, 0);
            dialog->accept();
        });
        window.onOpenTransformDialog();
        // Everything below rests on the callback having run. Without a dialog neither the change
        // nor the transform would have happened.
        ASSERT_EQ(watcher.seen, QStringList{"VRO::TransformDialog"});
        // Confirms that the change took effect: b must be missing after RemoveOne and still there
        // in the other two cases.
        ASSERT_EQ(f.doc->objectById(f.bId) != nullptr, k.change != Fixture::RemoveOne);
        const bool anyMoves = k.aMoves || k.cMoves;
        EXPECT_EQ(f.doc->undoStackNames().size(), stepsBeforeApply.size() + (anyMoves ? 1 : 0));
        // The editor takes display units while locations are in scene units, so the expected step
        // of 10 is converted first.
        const glm::dvec3 step(VRO::SceneUnits::displayToSu(10.0, VRO::SceneUnits::instance()->unit()), 0, 0);
        EXPECT_EQ(f.a->location(), k.aMoves ? aStart + step : aStart);
        // b points to a removed object in the RemoveOne case and must not be read then.
        if (k.change != Fixture::RemoveOne) {
            EXPECT_EQ(f.b->location(), bStart);
        }
        EXPECT_EQ(f.c->location(), k.cMoves ? cStart + step : cStart);
    }
}

namespace {

// Types a factor into the dialog's factor field as the user would.
void typeRescaleFactor(VRO::RescaleDialog *dialog, const QString &text)
{
    // setText() does not emit textEdited, which Qt reserves for input by the user, so the signal
    // is sent by hand for whatever listens to it.
    dialog->factorEdit()->setText(text);
    emit dialog->factorEdit()->textEdited(text);
}

} // namespace

// With an empty selection the dialog offers the whole document as its scope, and the scaling is
// centred on (0, 0).
TEST(MainWindowToolsMenu, RescaleWithoutSelectionScalesTheWholeDocumentAboutTheOrigin)
{
    MainWindow window;
    VRO::Document *doc = window.document();
    auto *rect = static_cast<VRO::SceneObject *>(addRect(doc, 100, 50));
    const glm::dvec3 start = rect->location();
    ModalWatcher watcher([](QDialog *dialog) {
        auto *rescale = qobject_cast<VRO::RescaleDialog *>(dialog);
        // Checked while the dialog is up: with nothing selected, the option to rescale the
        // selection must be greyed out.
        EXPECT_FALSE(rescale->selectionButton()->isEnabled());
        typeRescaleFactor(rescale, QStringLiteral("2"));
        dialog->accept();
    });
    window.onOpenRescaleDialog();
    ASSERT_EQ(watcher.seen, QStringList{"VRO::RescaleDialog"});
    EXPECT_EQ(doc->undoStackNames().constLast(), QStringLiteral("Rescale Document"));
    // About the origin, a location of (100, 50) becomes (200, 100), and z keeps its value.
    // Doubling is exact in floating point, so no tolerance is needed.
    EXPECT_EQ(rect->location(), glm::dvec3(start.x * 2, start.y * 2, start.z));
}

// Two rectangles are selected and a third stays outside. The halving must pull the two towards
// their common centre and leave the third alone.
TEST(MainWindowToolsMenu, RescaleOfTheSelectionScalesItAboutItsBoundsCentre)
{
    MainWindow window;
    VRO::Document *doc = window.document();
    auto *a = static_cast<VRO::SceneObject *>(addRect(doc, 1000, 500));
    auto *b = static_cast<VRO::SceneObject *>(addRect(doc, 3000, 900));
    auto *outside = static_cast<VRO::SceneObject *>(addRect(doc, -5000, 0));
    window.viewFrames().designCanvas()->setSelectedObjects({a, b});
    // Taken before the dialog runs, since the rescale changes the bounds that the expected
    // positions are worked out from.
    const QRectF bounds = window.viewFrames().designCanvas()->selectionWorldBounds();
    ASSERT_GT(bounds.width(), 0.0);
    const QPointF centre = bounds.center();
    // If the centre lay on the origin, scaling about the origin would give the same positions and
    // the test could not tell the two apart.
    ASSERT_NE(centre, QPointF(0, 0));
    const glm::dvec3 aStart = a->location();
    const glm::dvec3 bStart = b->location();
    const glm::dvec3 outsideStart = outside->location();
    ModalWatcher watcher([](QDialog *dialog) {
        auto *rescale = qobject_cast<VRO::RescaleDialog *>(dialog);
        rescale->selectionButton()->setChecked(true);
        rescale->scaleTextBox()->setChecked(false);
        typeRescaleFactor(rescale, QStringLiteral("0.5"));
        dialog->accept();
    });
    window.onOpenRescaleDialog();
    ASSERT_EQ(watcher.seen, QStringList{"VRO::RescaleDialog"});
    EXPECT_EQ(doc->undoStackNames().constLast(), QStringLiteral("Rescale Selection"));
    // Where a point lands when halved about the centre: with the centre at x = 2000, a point at
    // 1000 goes to 2000 + 0.5 × (1000 − 2000) = 1500. z is passed through unchanged.
    const auto about = [&](const glm::dvec3 &p) {
        return glm::dvec3(centre.x() + 0.5 * (p.x - centre.x()), centre.y() + 0.5 * (p.y - centre.y()), p.z);
    };
    for (const auto &[object, start] : {std::pair{a, aStart}, std::pair{b, bStart}}) {
        EXPECT_NEAR(object->location().x, about(start).x, 1e-6);
        EXPECT_NEAR(object->location().y, about(start).y, 1e-6);
        // The scale is halved on all three axes, although z of the location is left out of the
        // move above.
        EXPECT_EQ(object->scale(), glm::dvec3(0.5, 0.5, 0.5));
    }
    EXPECT_EQ(outside->location(), outsideStart);
}

// The rescale counterpart of the transform test. The effect is read from scale(), which is 2 for
// an object that was rescaled and 1 for one left alone.
TEST(MainWindowToolsMenu, RescaleTakesTheSelectionAsItStandsWhenAccepted)
{
    // The rescale works on what is selected at OK.
    using Fixture = SelectionChangedWhileOpen;
    struct Case
    {
        const char *name;
        bool removeSelected; // else the selection is replaced
    };
    // One window serves both cases: each selects rectangles of its own.
    MainWindow window;
    for (const Case &k : {Case{"selection replaced", false}, Case{"a selected object removed", true}}) {
        SCOPED_TRACE(k.name);
        Fixture f(window);
        ModalWatcher watcher([&](QDialog *dialog) {
            // Done before the option is chosen and the factor typed, so the dialog has to cope
            // with a selection that changed after it opened.
            f.apply(k.removeSelected ? Fixture::RemoveOne : Fixture::Replace);
            auto *rescale = qobject_cast<VRO::RescaleDialog *>(dialog);
            rescale->selectionButton()->setChecked(true);
            typeRescaleFactor(rescale, QStringLiteral("2"));
            dialog->accept();
        });
        window.onOpenRescaleDialog();
        ASSERT_EQ(watcher.seen, QStringList{"VRO::RescaleDialog"});
        // In the removal case "Remove" was put on the stack while the dialog was open, so the
        // rescale has to come after it as the last step.
        EXPECT_EQ(f.doc->undoStackNames().constLast(), QStringLiteral("Rescale Selection"));
        ASSERT_EQ(f.doc->objectById(f.bId) != nullptr, !k.removeSelected);
        const glm::dvec3 twice(2, 2, 2);
        const glm::dvec3 once(1, 1, 1);
        // a stays selected just when b was removed; with the selection replaced, c takes its
        // place. That is why the expectations for a and c mirror each other.
        EXPECT_EQ(f.a->scale(), k.removeSelected ? twice : once);
        if (!k.removeSelected) {
            EXPECT_EQ(f.b->scale(), once);
        }
        EXPECT_EQ(f.c->scale(), k.removeSelected ? once : twice);
    }
}

// Goes through the align panel's refusal, opening, preview, cancelling and discarding in one
// window, then edits the project info. The order matters, because the later parts build on the
// selection and the mode left by the earlier ones.
TEST(MainWindowToolsMenu, AlignNeedsTwoObjectsAndProjectInfoEdits)
{
    MainWindow window;
    VRO::Document *doc = window.document();
    VRO::DocumentObject *a = addRect(doc, 0, 0);
    window.viewFrames().designCanvas()->setSelectedObjects({a});
    // One object is too few to align. The refusal is shown as a warning in the status overlay,
    // with a key that identifies it.
    window.selectionEdits()->openAlignDistribute();
    EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), VRO::StatusOverlay::Warning);
    EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(),
              QStringLiteral("Align & Distribute needs 2+ unlocked, visible objects selected."));
    EXPECT_EQ(window.windowChrome().overlay()->shownDetailKeyValue(), QStringLiteral("align-needs-selection"));
    VRO::DocumentObject *b = addRect(doc, 300, 80);
    window.viewFrames().designCanvas()->setSelectedObjects({a, b});
    window.selectionEdits()->openAlignDistribute();
    ASSERT_TRUE(window.selectionEdits()->alignDistributePanel());
    EXPECT_TRUE(window.selectionEdits()->alignDistributePanel()->isVisible());
    // Selecting something else on the canvas cancels the arrangement.
    const glm::dvec3 bStart = static_cast<VRO::SceneObject *>(b)->location();
    window.selectionEdits()->alignDistributePanel()->setAxisOp(0, VRO::Ops::AlignOp::MinEdge);
    ASSERT_TRUE(window.selectionEdits()->alignDistributePanel()->previewShown());
    // Makes sure the preview really moved b. If it had not, the check that b is back at its start
    // would pass without proving anything.
    ASSERT_NE(static_cast<VRO::SceneObject *>(b)->location(), bStart);
    window.viewFrames().designCanvas()->setSelectedObjects({a});
    EXPECT_FALSE(window.selectionEdits()->alignDistributePanel()->isVisible());
    EXPECT_EQ(static_cast<VRO::SceneObject *>(b)->location(), bStart);
    // Selects both again and reopens the panel, so that the switch to paperwork has a visible
    // panel to discard.
    window.viewFrames().designCanvas()->setSelectedObjects({a, b});
    window.selectionEdits()->openAlignDistribute();
    ASSERT_TRUE(window.selectionEdits()->alignDistributePanel()->isVisible());
    // Leaving the mode discards the panel.
    window.setWorkbench(window.paperworkWorkbench);
    EXPECT_EQ(window.selectionEdits()->alignDistributePanel(), nullptr);

    // The window is in paperwork by now, so this also shows that Project Info works there, unlike
    // the dialogs that act on the selection. Clicking OK takes the same path as a user would.
    ModalWatcher watcher([](QDialog *dialog) {
        dialog->findChild<QLineEdit *>()->setText(QStringLiteral("Winter Gala"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    entry(window.commandMenus()->toolsMenu(), QStringLiteral("Project &Info\u2026"))->trigger();
    EXPECT_EQ(watcher.seen, QStringList{"VRO::ProjectInfoDialog"});
    EXPECT_EQ(doc->undoStackNames().constLast(), QStringLiteral("Edit Project Info"));
}

// While the preview is shown the objects stand at arranged positions. If a removal recorded those,
// undo would bring the object back in the wrong place, so the test compares the positions after
// undo with the ones from before the preview.
TEST(MainWindowToolsMenu, AnObjectRemovedDuringTheAlignPreviewIsUndoneToItsOwnPlace)
{
    // A script or a peer removes an arranged object while the panel shows the
    // arrangement; the canvas Delete closes the panel first. Either way undoing
    // the removal brings every object back where it stood.
    struct Case
    {
        const char *name;
        bool canvasDelete;
    };
    // One window serves both cases: each arranges rectangles of its own.
    MainWindow window;
    for (const Case &k : {Case{"a removing step", false}, Case{"the canvas's Delete", true}}) {
        SCOPED_TRACE(k.name);
        VRO::Document *doc = window.document();
        QList<VRO::DocumentObject *> objects{addRect(doc, 1000, 500), addRect(doc, 3000, 900),
                                             addRect(doc, -5000, 0)};
        // Ids are kept next to the pointers because a pointer may be dead once its object has been
        // removed; after the undo the objects are looked up by id.
        QList<VRO::UniqueId> ids;
        QList<glm::dvec3> starts;
        for (VRO::DocumentObject *object : objects) {
            ids << object->id();
            starts << static_cast<VRO::SceneObject *>(object)->location();
        }
        VRO::Canvas2DView *canvas = window.viewFrames().designCanvas();
        canvas->setSelectedObjects(objects);
        window.selectionEdits()->openAlignDistribute();
        // The panel may be hidden or destroyed when it closes. The QPointer lets the wait further
        // down accept either.
        QPointer<VRO::AlignDistributePanel> panel = window.selectionEdits()->alignDistributePanel();
        ASSERT_TRUE(panel && panel->isVisible());
        panel->setAxisOp(0, VRO::Ops::AlignOp::MinEdge);
        ASSERT_TRUE(panel->previewShown());
        // The object about to be removed must have been moved by the preview, or the test would
        // not touch the case it is for.
        ASSERT_NE(static_cast<VRO::SceneObject *>(objects[1])->location(), starts[1]);
        if (k.canvasDelete) {
            ASSERT_TRUE(canvas->deleteSelection());
        } else {
            doc->openTransaction(QStringLiteral("Remove"));
            doc->removeObjects({ids[1]});
            doc->commitTransaction();
        }
        // The selection loses the object, which closes the panel.
        ASSERT_TRUE(VRO::test::waitUntil([&] { return !panel || !panel->isVisible(); }));
        // One undo has to be enough to bring the removed object back: the preview must not have
        // left an undo step of its own on top of the removal.
        doc->undo();
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // Looked up afresh by id, since the pointers in objects may not be valid after the
            // removal and its undo.
            auto *object = qobject_cast<VRO::SceneObject *>(doc->objectById(ids[i]));
            ASSERT_TRUE(object) << i;
            EXPECT_EQ(object->location(), starts[i]) << i;
        }
    }
}

// Presses each shortcut with a floating dock as the active window and counts how often the main
// window's action fires.
TEST(MainWindowToolsMenu, ShortcutsWorkFromAFloatingPanel)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ads::CDockWidget *undo = window.dockArrangement()->dock(QStringLiteral("dock-undo-redo"));
    ASSERT_TRUE(undo);
    window.showPanelFloating(undo);
    QWidget *floating = undo->window();
    // Guards the premise: the dock must sit in a top-level window of its own, or the keys would go
    // to the main window.
    ASSERT_NE(floating, &window);
    struct Case
    {
        const char *text;
        Qt::Key key;
    };
    const Case cases[] = {{"&Find Tool\u2026", Qt::Key_F},
                          {"Find in &Library", Qt::Key_B},
                          {"&Open Asset\u2026", Qt::Key_P},
                          {"Library &Browser", Qt::Key_Space}};
    ModalWatcher watcher; // the asset picker is answered with Cancel
    for (const Case &c : cases) {
        QAction *action = entry(window.commandMenus()->toolsMenu(), QString::fromUtf8(c.text));
        ASSERT_TRUE(action) << c.text;
        QSignalSpy spy(action, &QAction::triggered);
        // activateWindow() merely asks the window system, which may answer late or not at all in a
        // test run. setActiveWindow() makes Qt regard the window as active right away, which
        // shortcut matching depends on.
        floating->activateWindow();
        QApplication::setActiveWindow(floating);
        QTest::keyClick(floating, c.key, Qt::ControlModifier);
        // Exactly one: 0 means the key never reached the action, and 2 would mean that one press
        // ran the command twice.
        EXPECT_EQ(spy.count(), 1) << c.text;
        // Ctrl+F leaves its popup open; it is closed so that it doesn't take the keys of the next
        // round.
        if (auto *popup = window.findChild<VRO::ToolSearchPopup *>())
            popup->close();
    }
    // Ctrl+B with nothing placed selected explains what it needs.
    EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(),
              QStringLiteral("Select a placed asset or textured shape to find it in the Library."));
}

// Drives the popup by keyboard alone, from Ctrl+F over a typed query to Return, and then checks
// that the window, the tool and the canvas agree on the active tool.
TEST(MainWindowToolsMenu, FindToolTypedAndReturnedActivatesTheTool)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    auto *search = window.findChild<VRO::ToolSearchPopup *>();
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->isVisible());
    // Every tool of the workbench is offered, with its set's name.
    int offered = 0;
    // Adds up the tools of the sets in the current workbench. With no query typed, both the
    // popup's entries and its visible list must reach that sum.
    for (VRO::ToolSet *set : window.currentWorkbench()->toolSets())
        offered += int(set->tools().size());
    EXPECT_EQ(search->entries().size(), offered);
    EXPECT_EQ(search->resultList->count(), offered);

    QTest::keyClicks(search->searchField, QStringLiteral("rect"));
    ASSERT_GT(search->resultList->count(), 0);
    EXPECT_EQ(search->resultList->item(0)->text(), QStringLiteral("Rectangle"));
    // No arrow key is pressed first, so Return has to take the top match, which was just checked
    // to be Rectangle.
    QTest::keyClick(search->searchField, Qt::Key_Return);
    EXPECT_FALSE(search->isVisible());
    ASSERT_TRUE(window.activeDesignTool());
    EXPECT_EQ(window.activeDesignTool()->text(), QStringLiteral("Rectangle"));
    EXPECT_TRUE(window.activeDesignTool()->isChecked());
    ASSERT_TRUE(window.activeCanvas());
    // The window and the canvas each keep their own note of the active tool; both must name the
    // same one, or clicks would go to another tool than the one shown as checked.
    EXPECT_EQ(window.activeCanvas()->activeTool, window.activeDesignTool());

    // Opened again, the same popup starts from an empty query.
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(window.findChildren<VRO::ToolSearchPopup *>().size(), 1);
    EXPECT_TRUE(search->searchField->text().isEmpty());
    QTest::keyClick(search->searchField, Qt::Key_Escape);
    EXPECT_FALSE(search->isVisible());
    // Escape closes the popup without picking, so the tool chosen earlier stays active.
    EXPECT_EQ(window.activeDesignTool()->text(), QStringLiteral("Rectangle"));
}

namespace {

// Clicks a line into the editor's canvas with its Line tool.
void drawLineIn(VRO::AssetEditorWindow &editor)
{
    VRO::Canvas2DView *canvas = editor.canvas();
    // The clicks below go to (60, 60) and (160, 110), so the canvas must first have been laid out
    // larger than that. A failing ASSERT leaves just this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return canvas->width() > 200 && canvas->height() > 200; }, 3000));
    // Without snapping the end points stay where they are clicked and are not pulled to a grid or
    // to nearby objects.
    canvas->snapEngine.enabled = false;
    VRO::LineTool *line = nullptr;
    // Searches the editor's sets by type and not by name, and keeps the first line tool it meets.
    for (VRO::ToolSet *set : editor.toolSets())
        for (VRO::Tool *tool : set->tools())
            if (!line)
                line = dynamic_cast<VRO::LineTool *>(tool);
    ASSERT_TRUE(line);
    line->trigger();
    // Two clicks make the line, one for its start and one for its end. A move goes ahead of each
    // press, as with a real mouse, so the tool knows the cursor position before the button goes
    // down.
    for (const QPoint at : {QPoint(60, 60), QPoint(160, 110)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(canvas->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &move);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(canvas->mapToGlobal(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &press);
        // Qt passes the buttons as they stand after the event, so a release of the left button
        // reports none held, while the press above reports the left one.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(canvas->mapToGlobal(at)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &release);
    }
}

} // namespace

// Covers the commands around the asset editor: the two refusals first, then a new title block
// part, the panels of the editor it opens in, and a line drawn there that is undone from the main
// window.
TEST(MainWindowToolsMenu, AssetCommands)
{
    MainWindow window;
    window.onPopOutAssetEditor();
    EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(),
              QStringLiteral("Select a placed asset (Actor) to edit it in a window."));
    EXPECT_EQ(window.windowParts().toolWindows->assetEditor(), nullptr);

    // Puts the overlay back to ready, so the message read next has to come from the command being
    // tested.
    window.windowChrome().overlay()->showReady();
    // This id matches no asset in the fresh window. The command must say so, and the Library dock
    // must be open all the same.
    window.onFindInLibrary(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(), QStringLiteral("That asset is no longer in the Library."));
    EXPECT_FALSE(window.dockArrangement()->dock(QStringLiteral("dock-library"))->isClosed());

    VRO::Document *doc = window.document();
    // One command does two things: it adds the new asset as an undo step and opens the editor on
    // it.
    entry(window.commandMenus()->toolsMenu(), QStringLiteral("New Title Block &Part\u2026"))->trigger();
    EXPECT_EQ(doc->undoStackNames().constLast(), QStringLiteral("New Title Block Part"));
    ASSERT_TRUE(window.windowParts().toolWindows->assetEditor());
    VRO::Asset *part = window.windowParts().toolWindows->assetEditor()->currentAsset();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->name(), QStringLiteral("Title Block Part"));
    VRO::AssetEditorWindow *editor = window.windowParts().toolWindows->assetEditor();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Asset Editor \u2014 Title Block Part"));
    // The window's own panels, not stand-ins.
    ads::CDockManager *docks = editor->dockManager();
    ASSERT_TRUE(docks);
    // The canvas stands between its two rulers, as the main window's do.
    ads::CDockWidget *canvasDock = docks->findDockWidget(QStringLiteral("asset-editor-canvas"));
    ASSERT_TRUE(canvasDock);
    auto *canvasPanel = qobject_cast<VRO::Canvas2DPanel *>(canvasDock->widget());
    ASSERT_TRUE(canvasPanel);
    EXPECT_EQ(canvasPanel->canvasView(), editor->canvas());
    EXPECT_TRUE(canvasPanel->horizontalRuler() && canvasPanel->verticalRuler());
    EXPECT_TRUE(qobject_cast<VRO::ToolSelectionPanel *>(docks->findDockWidget(QStringLiteral("asset-editor-basic-tools"))));
    auto *toolbox = qobject_cast<VRO::ToolboxPanel *>(docks->findDockWidget(QStringLiteral("asset-editor-toolbox")));
    ASSERT_TRUE(toolbox);
    QStringList chips;
    for (VRO::ToolSetWidget *chip : toolbox->setButtons())
        chips << chip->text();
    // The list is compared in order, so a further set in the editor's toolbox fails here.
    EXPECT_EQ(chips, (QStringList{QStringLiteral("Drawing"), QStringLiteral("Designer Controls")}));
    EXPECT_TRUE(qobject_cast<VRO::DocumentControlsPanel *>(
        docks->findDockWidget(QStringLiteral("asset-editor-document-controls"))));
    EXPECT_TRUE(docks->findDockWidget(QStringLiteral("asset-editor-snapping")));
    auto *attributes =
        qobject_cast<VRO::ObjectAttributesPanel *>(docks->findDockWidget(QStringLiteral("asset-editor-attributes")));
    ASSERT_TRUE(attributes);
    // The editor works on the main window's own document and not on a copy, which is what makes
    // its edits undoable from there.
    EXPECT_EQ(attributes->document(), doc);
    auto *bar = qobject_cast<VRO::ContextStrokeFillBar *>(editor->strokeFillBar());
    ASSERT_TRUE(bar);
    // Direct children only, so that the search finds the main window's bar and not one lying
    // deeper, such as the bar of the editor being tested.
    EXPECT_NE(bar, window.findChild<VRO::ContextStrokeFillBar *>(QString(), Qt::FindDirectChildrenOnly))
        << "a bar of its own";
    // A line drawn in the editor is a step of the main window's document:
    // after the close button, Edit > Undo there takes it away again.
    ASSERT_NO_FATAL_FAILURE(drawLineIn(*editor));
    ASSERT_TRUE(toolbox->selectedToolSet());
    EXPECT_EQ(toolbox->selectedToolSet()->name(), QStringLiteral("Drawing")) << "the toolbox shows the tool's set";
    // The drawn line must become a child of the edited asset, not a loose object on the main
    // drawing.
    ASSERT_EQ(part->childObjects().linkedObjects().size(), 1u);
    EXPECT_EQ(doc->undoStackNames().constLast(), QStringLiteral("Draw Line"));
    EXPECT_FALSE(bar->isVisible()) << "no bar over a drawing tool";
    // Closing hides the editor but keeps the object, so it can be asked for its visibility on the
    // next line.
    editor->close();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(bar->isVisible());
    window.commandMenus()->undoAction()->trigger();
    EXPECT_TRUE(part->childObjects().linkedObjects().empty());
    // The known asset is in the library's document list: no note.
    window.windowChrome().overlay()->showReady();
    window.onFindInLibrary(part->id().toString());
    EXPECT_NE(window.windowChrome().overlay()->shownTextValue(), QStringLiteral("That asset is no longer in the Library."));
}

// Shows each debug panel, asks for it again, and checks whether the same one comes back. Those
// that are closed must be destroyed and forgotten, so that the next request builds a new one.
TEST(MainWindowDebugMenu, InspectorsAreCreatedOnceAndAfresh)
{
    MainWindow window;
    window.onShowGpuDrawCallInspector();
    QPointer<VRO::GpuDrawCallPanel> first = window.commandMenus()->debug()->gpuDrawCallPanel();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QStringLiteral("dock-gpu-draw-calls"));
    EXPECT_EQ(first->canvas(), window.viewFrames().designCanvas());
    EXPECT_EQ(first->categoryTableWidget()->rowCount(), 10);
    window.onShowGpuDrawCallInspector();
    EXPECT_EQ(window.commandMenus()->debug()->gpuDrawCallPanel(), first.data());
    EXPECT_EQ(window.findChildren<VRO::GpuDrawCallPanel *>().size(), 1);
    first->closeDockWidget();
    // Closing schedules the deletion as a posted DeferredDelete event. Nothing runs an event loop
    // here, so the event is delivered by hand before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(window.commandMenus()->debug()->gpuDrawCallPanel(), nullptr);
    window.onShowGpuDrawCallInspector();
    EXPECT_TRUE(window.commandMenus()->debug()->gpuDrawCallPanel());

    // The tile inspector follows the active canvas each time it is asked for.
    window.onShowTileInspector();
    EXPECT_EQ(window.commandMenus()->debug()->tileDebugPanel()->canvas(), window.viewFrames().designCanvas());
    // The inspector built for the design canvas is asked for again in paperwork and must then
    // report the paper canvas.
    window.setWorkbench(window.paperworkWorkbench);
    window.onShowTileInspector();
    EXPECT_EQ(window.commandMenus()->debug()->tileDebugPanel()->canvas(), window.viewFrames().paperCanvas());
    EXPECT_EQ(window.commandMenus()->debug()->tileDebugPanel()->objectName(), QStringLiteral("dock-tile-inspector"));

    window.onShowSceneObjectsPanel();
    ASSERT_TRUE(window.commandMenus()->debug()->projectObjectsPanel());
    EXPECT_EQ(window.commandMenus()->debug()->projectObjectsPanel()->objectName(), QStringLiteral("dock-project-objects"));
    // It follows the window to a new document and that document's changes.
    window.onNewDocument();
    addRect(window.document(), 0, 0);
    // Runs the event loop briefly, so that the panel can take in the new rectangle before its tree
    // is searched.
    QTest::qWait(20);
    // The search is recursive because the item may sit below a parent node. One match is right:
    // the document is new and a single rectangle was added.
    EXPECT_EQ(window.commandMenus()->debug()->projectObjectsPanel()->tree()->findItems(QStringLiteral("RectangleObject"),
                                                               Qt::MatchExactly | Qt::MatchRecursive)
                  .size(),
              1);

    window.onShowProjectionDebugDialog();
    QPointer<VRO::ProjectionDebugDialog> dialog = window.commandMenus()->debug()->projectionDebugDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    window.onShowProjectionDebugDialog();
    EXPECT_EQ(window.commandMenus()->debug()->projectionDebugDialog(), dialog.data());
    dialog->close();
    // The same forced deletion as for the draw call panel; without it the dialog might still exist
    // at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.commandMenus()->debug()->projectionDebugDialog(), nullptr);
}

// The spin box a form row of `dialog` labels `label`.
QDoubleSpinBox *formSpin(QWidget *dialog, const QString &label)
{
    // Goes through the rows of each form layout and returns null when no label matches, or when
    // the matching field is not a QDoubleSpinBox.
    for (QFormLayout *form : dialog->findChildren<QFormLayout *>())
        for (int row = 0; row < form->rowCount(); ++row) {
            // A row that spans the form has no label item, so the item is checked before its
            // widget is asked for.
            auto *name = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)
                                                    ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                                    : nullptr);
            QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
            if (name && field && name->text() == label)
                return qobject_cast<QDoubleSpinBox *>(field->widget());
        }
    return nullptr;
}

// Checks three directions in turn: the dialog starts from the view's values, a change in the
// dialog reaches the view, and the reset does so too.
TEST(MainWindowDebugMenu, ProjectionToolsTuneTheWindows3DView)
{
    MainWindow window;
    VRO::Viewport3D *view = window.viewFrames().primary3D();
    ASSERT_TRUE(view);
    // Set before the dialog is built. 60 differs from the 85 that the reset restores, so a dialog
    // filled from defaults would fail the seeding check.
    view->setContourThresholdDeg(60.0);
    window.onShowProjectionDebugDialog();
    VRO::ProjectionDebugDialog *dialog = window.commandMenus()->debug()->projectionDebugDialog();
    ASSERT_TRUE(dialog);

    struct Case
    {
        const char *label;
        double value;
        // A pointer to the getter, so that one loop can compare the spin boxes with the settings
        // they control.
        double (VRO::HiddenLineArt::*read)() const;
    };
    const Case cases[] = {
        {"Silhouette threshold:", 40.0, &VRO::HiddenLineArt::silhouetteEdgeThreshold},
        {"Crease fade start:", 12.0, &VRO::HiddenLineArt::creaseFadeStartDeg},
        {"Contour threshold:", 100.0, &VRO::HiddenLineArt::contourThresholdDeg},
        {"Edge width:", 2.5, &VRO::HiddenLineArt::edgeWidthPx},
        {"Endpoint fade:", 0.6, &VRO::HiddenLineArt::endpointFade},
    };
    for (const Case &c : cases) {
        QDoubleSpinBox *spin = formSpin(dialog, QString::fromUtf8(c.label));
        ASSERT_TRUE(spin) << c.label;
        // Seeded from the view, not from the table's defaults.
        EXPECT_DOUBLE_EQ(spin->value(), (view->hiddenLineArt().*c.read)()) << c.label;
        spin->setValue(c.value);
        EXPECT_DOUBLE_EQ((view->hiddenLineArt().*c.read)(), c.value) << c.label;
    }

    // The reset reaches the view as well.
    QPushButton *reset = nullptr;
    // Found by the title of its group; the first push button inside that group is taken as the
    // reset.
    for (QGroupBox *group : dialog->findChildren<QGroupBox *>())
        if (group->title() == QStringLiteral("3D Hidden-Line \u2014 Edge Controls"))
            reset = group->findChild<QPushButton *>();
    ASSERT_TRUE(reset);
    reset->click();
    // The loop left the edge width at 2.5 and the contour threshold at 100, so these values can
    // come from nothing but the reset.
    EXPECT_DOUBLE_EQ(view->edgeWidthPx(), 1.0);
    EXPECT_DOUBLE_EQ(view->contourThresholdDeg(), 85.0);

    // The two notified controls speak only on a real change.
    QSignalSpy changed(view, &VRO::Viewport3D::silhouetteChanged);
    // 1.0 + 1e-15 is a different double from 1.0 yet has to count as no change, so the setter's
    // comparison must allow a small tolerance.
    view->setSilhouetteEdgeThreshold(1.0 + 1e-15);
    view->setEdgeWidthPx(1.0);
    EXPECT_EQ(changed.count(), 0);
    view->setSilhouetteEdgeThreshold(1.5);
    EXPECT_EQ(changed.count(), 1);
    // Read through the property system as well, to check that the Qt property returns the value
    // that was set.
    EXPECT_DOUBLE_EQ(view->property("silhouetteEdgeThreshold").toDouble(), 1.5);
}

// Triggers three lighting switches from the menu and reads each one back from the window's 3D
// view.
TEST(MainWindowViewMenu, TheLightingMenuSwitchesTheWindows3DView)
{
    MainWindow window;
    VRO::Viewport3D *view = window.viewFrames().primary3D();
    ASSERT_TRUE(view);
    QMenu *viewMenu = nullptr;
    for (QAction *menu : window.findChild<QMenuBar *>()->actions())
        if (menu->text() == QStringLiteral("&View"))
            viewMenu = menu->menu();
    ASSERT_TRUE(viewMenu);
    EXPECT_EQ(texts(viewMenu), (QStringList{"&Theme", "3D &Lighting"}));
    QAction *lighting = entry(viewMenu, QStringLiteral("3D &Lighting"));
    ASSERT_TRUE(lighting && lighting->menu());
    // Sent by hand, so that whatever the menu brings up to date before it opens is done without
    // popping it up.
    Q_EMIT lighting->menu()->aboutToShow();
    const struct
    {
        const char *text;
        bool (VRO::Viewport3D::*read)() const;
    } cases[] = {
        {"&Sun", &VRO::Viewport3D::sunEnabled},
        {"&Ambient Light", &VRO::Viewport3D::ambientEnabled},
        {"Ambient &Occlusion", &VRO::Viewport3D::aoEnabled},
    };
    for (const auto &c : cases) {
        QAction *action = entry(lighting->menu(), QString::fromUtf8(c.text));
        ASSERT_TRUE(action) << c.text;
        ASSERT_TRUE(action->isEnabled()) << c.text;
        // The starting state is read and not assumed, so the test holds whichever way a switch is
        // set at first. The second trigger must bring that state back.
        const bool before = (view->*c.read)();
        action->trigger();
        EXPECT_EQ((view->*c.read)(), !before) << c.text;
        action->trigger();
        EXPECT_EQ((view->*c.read)(), before) << c.text;
    }
}

// Checks that two menu switches reach the render settings they stand for, then that the schema
// editor opens.
TEST(MainWindowDebugMenu, RenderingSwitchesAndSchemaEditor)
{
    MainWindow window;
    // Both settings are static, so they are shared across windows and outlast this test; their
    // values are kept to be put back.
    const bool greekingBefore = VRO::TextViewProvider::s_disableGreeking;
    const int routeBefore = VRO::SceneObject3DViewProvider::route();
    QAction *greeking = entry(window.commandMenus()->debug()->menu(), QStringLiteral("Disable Text Greeking"));
    QAction *drafting = entry(window.commandMenus()->debug()->menu(), QStringLiteral("3D Projection: Drafting Look (Route 2)"));
    ASSERT_TRUE(greeking && drafting);
    EXPECT_EQ(greeking->isChecked(), greekingBefore);
    // Starts with the opposite value and ends with the original one: from false it goes to true
    // and back to false. The first step is thus a real change, and the loop restores the setting
    // itself.
    for (const bool on : {!greekingBefore, greekingBefore}) {
        greeking->setChecked(on);
        EXPECT_EQ(VRO::TextViewProvider::s_disableGreeking, on);
    }
    for (const bool on : {true, false}) {
        drafting->setChecked(on);
        EXPECT_EQ(VRO::SceneObject3DViewProvider::route(), on ? 2 : 1);
    }
    // The loop above ends on route 1 whatever was set before, so the old route has to be restored
    // explicitly.
    VRO::SceneObject3DViewProvider::setRoute(routeBefore);

    ModalWatcher watcher;
    entry(window.commandMenus()->debug()->menu(), QStringLiteral("Schema Editor\u2026"))->trigger();
    EXPECT_EQ(watcher.seen, QStringList{"VRO::SchemaEditorDialog"});
}

// Seeds once with success, then makes the database refuse certain rows and seeds again. The second
// run must return false and tell the user why.
TEST(MainWindowDebugMenu, SeedingWritesEveryRowOrSaysItFailed)
{
    MainWindow window;
    ASSERT_TRUE(window.userLibraryStore()->isOpen());
    EXPECT_TRUE(window.commandMenus()->debug()->seedGenericTrussLibrary());
    EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(), QStringLiteral("Seeded 80 generic truss library entries."));
    // A spot check on one seeded row: it must have been stored together with its thumbnail.
    EXPECT_FALSE(window.userLibraryStore()->thumbnail(QStringLiteral("generic-truss-curved-3m")).isEmpty());
    // The library panel lists the new rows at once.
    EXPECT_TRUE(window.sidePanels().library()->revealItem(QStringLiteral("global"), QStringLiteral("generic-truss-curved-3m")));

    // A store that refuses a row part way: the warning names the reason.
    {
        // A second connection to the store's own file. The trigger is saved in the database and
        // therefore applies to the store's inserts too; the connection itself ends with this
        // scope.
        VRO::Sqlite db;
        ASSERT_TRUE(db.open(window.userLibraryStore()->path()));
        // Aborts an insert whose id begins with "generic-truss-curved-" and lets other rows
        // through. The text given to RAISE becomes SQLite's error message, which the test looks
        // for in the warning.
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON assets WHEN NEW.id LIKE "
                                           "'generic-truss-curved-%' BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
    }
    QString shown;
    ModalWatcher watcher([&shown](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        // Joins title and text so that one string covers both. A dialog that is not a message box
        // leaves "?", which fails the comparison below.
        shown = box ? box->windowTitle() + QLatin1Char('|') + box->text() : QStringLiteral("?");
        dialog->reject();
    });
    // Clears the success message of the first run. It would otherwise still be showing and make
    // the last check fail even if the second run said nothing of the kind.
    window.windowChrome().overlay()->showReady();
    EXPECT_FALSE(window.commandMenus()->debug()->seedGenericTrussLibrary());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Seed Failed|Could not seed the generic truss library:\n")));
    EXPECT_TRUE(shown.contains(QStringLiteral("disk is full"))) << shown.toStdString();
    EXPECT_NE(window.windowChrome().overlay()->shownTextValue(), QStringLiteral("Seeded 80 generic truss library entries."));
}

// Builds three trusses joined in a row and one standing apart, then asks for the connected ones
// from different selections.
TEST(MainWindowToolsMenu, SelectConnectedTakesEveryJoinedSpan)
{
    MainWindow window;
    VRO::Document *doc = window.document();
    doc->openTransaction(QStringLiteral("Rig"));
    VRO::RigMemberObject *run[3];
    // Each truss is 10000 long and starts where the one before it ends, at x = 0, 10000 and 20000.
    // Lying end to end is not what joins them; the connect() calls below do that.
    for (int i = 0; i < 3; ++i)
        run[i] = VRO::testing::makeTruss(doc, QStringLiteral("Square"), 10000, {i * 10000.0, 0, 0});
    // Joins end 1 of the first truss to end 0 of the second. With the next call the middle truss
    // is joined at both ends.
    VRO::RigMemberObject::connect(run[0], 1, run[1], 0);
    VRO::RigMemberObject::connect(run[1], 1, run[2], 0);
    VRO::RigMemberObject *apart = VRO::testing::makeTruss(doc, QStringLiteral("Square"), 10000, {0, 50000, 0});
    VRO::DocumentObject *rect = addRect(doc, 0, 90000);
    doc->commitTransaction();
    VRO::Canvas2DView *canvas = window.viewFrames().designCanvas();

    struct Case
    {
        // Joints are followed through neighbours: run[2] reaches run[0] by way of run[1]. Objects
        // without a joint stay selected and add nothing, and an empty selection stays empty.
        QList<VRO::DocumentObject *> selected;
        QSet<VRO::DocumentObject *> after;
    };
    const Case cases[] = {
        {{rect}, {rect}},
        {{}, {}},
        {{run[1]}, {run[0], run[1], run[2]}},
        {{apart}, {apart}},
        {{run[2], apart}, {run[0], run[1], run[2], apart}},
    };
    for (const Case &c : cases) {
        canvas->setSelectedObjects(c.selected);
        // What the truss context actions ask for is what the window does.
        Q_EMIT window.contextBar()->trussActions()->selectConnectedRequested();
        const QList<VRO::DocumentObject *> now = canvas->selectedObjects();
        EXPECT_EQ(QSet<VRO::DocumentObject *>(now.begin(), now.end()), c.after) << c.selected.size();
    }
}

// The "Select Connected" pill stands 4 px under the stroke-and-fill bar while
// the selection holds a joined member, and is never left on screen without
// the bar.
TEST(MainWindowToolsMenu, TheSelectConnectedPillStandsUnderTheBar)
{
    // The window is given a size and really shown, because the test checks visibility and pixel
    // positions.
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    VRO::Document *doc = window.document();
    doc->openTransaction(QStringLiteral("Rig"));
    VRO::RigMemberObject *joined = VRO::testing::makeTruss(doc, QStringLiteral("Square"), 1000, {0, 0, 0});
    VRO::RigMemberObject *next = VRO::testing::makeTruss(doc, QStringLiteral("Square"), 1000, {1000, 0, 0});
    VRO::RigMemberObject::connect(joined, 1, next, 0);
    VRO::RigMemberObject *apart = VRO::testing::makeTruss(doc, QStringLiteral("Square"), 1000, {0, 3000, 0});
    VRO::DocumentObject *rect = addRect(doc, 0, -500);
    doc->commitTransaction();
    VRO::Canvas2DView *canvas = window.viewFrames().designCanvas();
    // Brings the new objects into view; the bar goes away when its selection is out of sight, as
    // the scrolling part below shows.
    canvas->frameVisibleContent();
    VRO::ContextStrokeFillBar *bar = window.contextBar()->bar();
    VRO::TrussContextActions *pill = window.contextBar()->trussActions();
    // Worked out on each call, since the bar moves with the selection. A bar at (300, 200) that is
    // 36 high puts the pill at (300, 240).
    const auto underTheBar = [&] { return QPoint(bar->x(), bar->y() + bar->height() + 4); };

    const struct
    {
        const char *name;
        QList<VRO::DocumentObject *> selected;
        bool shown;
    } cases[] = {
        {"a shape and a joined member", {rect, joined}, true},
        {"a shape and a member on its own", {rect, apart}, false},
        {"a shape alone", {rect}, false},
        {"a shape and the other end of the joint", {rect, next}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        canvas->setSelectedObjects(c.selected);
        // The bar may appear with a delay, so it is waited for. The pill is read straight after,
        // so it must be shown or hidden together with the bar and not later.
        ASSERT_TRUE(VRO::test::waitUntil([&] { return bar->isVisible(); }));
        EXPECT_EQ(pill->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(pill->pos(), underTheBar());
        }
    }

    // Scrolled out of sight, the bar goes and the pill with it; both return.
    const double zoom = canvas->camera.zoom;
    const QPointF home = canvas->camera.center;
    canvas->applyViewState(home + QPointF(1000000, 0), zoom, 0.0);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !bar->isVisible(); }));
    EXPECT_FALSE(pill->isVisible());
    canvas->applyViewState(home, zoom, 0.0);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return bar->isVisible(); }));
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->pos(), underTheBar());

    // Laying the docks out afresh puts the bar away, and the pill with it.
    window.applyDefaultLayout();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(pill->isVisible());
}

// Opens one asset in the editor in two ways, by a double click on its placement and by the menu,
// and then checks that a line drawn there shows up on the main canvas.
TEST(MainWindowToolsMenu, PlacedAssetsOpenInTheAssetEditor)
{
    MainWindow window;
    VRO::Document *doc = window.document();
    doc->openTransaction(QStringLiteral("Place"));
    auto *asset = doc->addObject<VRO::Asset>();
    asset->setName(QStringLiteral("Lectern"));
    auto *actor = doc->addObject<VRO::Actor>();
    // The actor holds a link to the asset and no content of its own, which is why an edit of the
    // asset changes what the placement shows.
    actor->assetDef().setLink(asset);
    doc->commitTransaction();

    // A double click on the placed asset asks the window to edit it.
    window.viewFrames().designCanvas()->enterContainerFromDoubleClick(actor);
    ASSERT_TRUE(window.windowParts().toolWindows->assetEditor());
    EXPECT_EQ(window.windowParts().toolWindows->assetEditor()->currentAsset(), asset);
    EXPECT_TRUE(window.windowParts().toolWindows->assetEditor()->isVisible());
    // Hidden, so that the visibility check after the menu command proves that the command showed
    // the editor again.
    window.windowParts().toolWindows->assetEditor()->hide();

    // "Edit Asset in Window" takes the selected placement's asset.
    window.viewFrames().designCanvas()->setSelectedObjects({actor});
    entry(window.commandMenus()->toolsMenu(), QStringLiteral("Edit Asset in &Window\u2026"))->trigger();
    EXPECT_TRUE(window.windowParts().toolWindows->assetEditor()->isVisible());
    EXPECT_EQ(window.windowParts().toolWindows->assetEditor()->windowTitle(), QStringLiteral("Asset Editor \u2014 Lectern"));

    // What the editor draws, the placement on the main canvas shows at once.
    const VRO::Scene2DRenderer &main = window.viewFrames().designCanvas()->renderer;
    // A copy taken before the line is drawn. The asset is still empty, so the line has to widen
    // what the main canvas shows.
    const QRectF before = main.contentBounds();
    ASSERT_NO_FATAL_FAILURE(drawLineIn(*window.windowParts().toolWindows->assetEditor()));
    ASSERT_EQ(asset->childObjects().linkedObjects().size(), 1u);
    // The main canvas may catch up some time after the edit, so the width is polled. The margin of
    // 1 keeps a rounding difference from passing as growth.
    EXPECT_TRUE(VRO::test::waitUntil([&] { return main.contentBounds().width() > before.width() + 1; }, 3000))
        << before.width() << " then " << main.contentBounds().width();
}

// Takes the picker through its outcomes: a document asset, a library row that can't be rebuilt,
// one that can, a row after a drop elsewhere, and Cancel.
TEST(MainWindowToolsMenu, OpenAssetOpensDocumentAssetsAndNamesWhatItCannotBring)
{
    MainWindow window;
    VRO::Document *doc = window.document();
    doc->openTransaction(QStringLiteral("Assets"));
    auto *chair = doc->addObject<VRO::Asset>();
    chair->setName(QStringLiteral("Chair"));
    doc->addObject<VRO::Asset>()->setName(QStringLiteral("Table"));
    doc->commitTransaction();
    // A row whose stored record is an empty JSON object, so it can be listed in the picker but has
    // nothing to build an asset from.
    ASSERT_TRUE(window.userLibraryStore()->exportAsset(QStringLiteral("row-1"), QStringLiteral("Riser"),
                                                       QStringLiteral("{}"), {}, QStringLiteral("2d-object"),
                                                       QString(), {}, {}));

    // Picks the tile of (source, item) in the picker that comes up.
    auto pick = [](const QString &source, const QString &item, QStringList *listed) {
        // Source and item are captured by value, so the returned callback stays valid after pick()
        // has returned. listed is a plain pointer, so its list must outlive the dialog; null skips
        // the listing.
        return [source, item, listed](QDialog *dialog) {
            auto *picker = qobject_cast<VRO::LibraryPickerDialog *>(dialog);
            // A dialog of another kind is rejected, so that the call waiting on it returns and the
            // test can fail instead of hanging.
            if (!picker) {
                dialog->reject();
                return;
            }
            if (listed)
                for (const auto &entry : picker->entries())
                    *listed << entry.item.sourceId + QLatin1Char('/') + entry.item.name;
            // Tiles carry their source in UserRole + 2 and their item id in UserRole + 1. Both are
            // compared, because an id is looked up within one source.
            for (int i = 0; i < picker->grid()->count(); ++i)
                if (picker->grid()->item(i)->data(Qt::UserRole + 2).toString() == source
                    && picker->grid()->item(i)->data(Qt::UserRole + 1).toString() == item)
                    picker->grid()->setCurrentRow(i);
            picker->onAccept();
        };
    };
    QStringList listed;
    {
        ModalWatcher watcher(pick(QStringLiteral("document"), chair->id().toString(), &listed));
        entry(window.commandMenus()->toolsMenu(), QStringLiteral("&Open Asset\u2026"))->trigger();
        EXPECT_EQ(watcher.seen, QStringList{"VRO::LibraryPickerDialog"});
    }
    // The two sources are mixed in the expected list, which runs by name: Chair, Riser, Table.
    EXPECT_EQ(listed, (QStringList{"document/Chair", "global/Riser", "document/Table"}));
    // A document asset behaves as a double click in the library: the Place
    // Actor tool is armed with it.
    auto *armed = qobject_cast<VRO::PlaceActorTool *>(window.viewFrames().designCanvas()->activeTool);
    ASSERT_NE(armed, nullptr);
    EXPECT_EQ(armed->asset(), chair);

    // A user library row whose record rebuilds nothing: said, not hidden,
    // and the document stays as it was.
    window.windowChrome().overlay()->showReady();
    // Steps and objects are both counted, so an import that fails halfway can leave neither an
    // undo step nor stray objects without being noticed.
    const int steps = int(doc->undoStackNames().size());
    const size_t objects = doc->objects().size();
    {
        ModalWatcher watcher(pick(QStringLiteral("global"), QStringLiteral("row-1"), nullptr));
        window.windowParts().libraryActions->openAssetPicker();
    }
    EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(), QStringLiteral("Couldn't bring the item into the document."));
    EXPECT_EQ(int(doc->undoStackNames().size()), steps);
    EXPECT_EQ(doc->objects().size(), objects);

    // A row holding a library record comes in as one step: a new symbol and
    // its placement, found by the document source afterwards.
    VRO::Asset *riser = nullptr;
    // Table was added above without keeping its pointer, so it is found again by name. The
    // variable riser holds that asset from here on.
    for (const auto &object : doc->objects())
        if (auto *asset = qobject_cast<VRO::Asset *>(object.get()); asset && asset->name() == QLatin1String("Table"))
            riser = asset;
    ASSERT_TRUE(riser);
    doc->openTransaction(QStringLiteral("Shape"));
    auto *shape = doc->addObject<VRO::RectangleObject>();
    shape->setCorner1(glm::dvec3(-5, -5, 0));
    shape->setCorner2(glm::dvec3(5, 5, 0));
    // The relation is stored on both sides, as a link from the shape to its asset and as an entry
    // in the asset's list of children, so both are set.
    shape->parentAssetLink().setLink(riser);
    riser->childObjects().addLink(shape);
    doc->commitTransaction();
    // The record is encoded from Table but stored under the name Step. The imported asset is
    // looked up by the row's name, which tells it apart from the one it was made from.
    ASSERT_TRUE(window.userLibraryStore()->exportAsset(QStringLiteral("row-2"), QStringLiteral("Step"),
                                                       VRO::LibraryAssetCodec::encodeAsset(riser), {},
                                                       QStringLiteral("2d-object"), QString(), {}, {}));
    // Counted after the shape's own transaction, so the import alone accounts for the one step
    // expected below.
    const int before = int(doc->undoStackNames().size());
    {
        ModalWatcher watcher(pick(QStringLiteral("global"), QStringLiteral("row-2"), nullptr));
        window.windowParts().libraryActions->openAssetPicker();
    }
    EXPECT_EQ(int(doc->undoStackNames().size()), before + 1);
    EXPECT_EQ(doc->undoText(), QStringLiteral("Import Asset"));
    VRO::Asset *step = nullptr;
    for (const auto &object : doc->objects())
        if (auto *asset = qobject_cast<VRO::Asset *>(object.get()); asset && asset->name() == QLatin1String("Step"))
            step = asset;
    ASSERT_TRUE(step);
    // The rectangle must have come along inside the stored record; an asset without content would
    // not pass.
    EXPECT_EQ(step->childObjects().linkedObjects().size(), 1u);
    EXPECT_TRUE(window.sidePanels().library()->documentSource()->assetById(step->id().toString()));

    // A drop elsewhere leaves its point behind in no source: the next Open
    // Asset brings the row in where its content was stored.
    const auto lastActor = [&] {
        // Keeps overwriting last, so the result is the final actor in the document's list. The
        // test relies on newly added objects coming after the older ones.
        VRO::Actor *last = nullptr;
        for (const auto &object : doc->objects())
            if (auto *actor = qobject_cast<VRO::Actor *>(object.get()))
                last = actor;
        return last;
    };
    window.sidePanels().library()->placeItemAt(QStringLiteral("global"), QStringLiteral("row-2"), QPointF(5000, 7000));
    VRO::Actor *dropped = lastActor();
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->location(), glm::dvec3(5000, 7000, 0));
    {
        ModalWatcher watcher(pick(QStringLiteral("global"), QStringLiteral("row-2"), nullptr));
        window.windowParts().libraryActions->openAssetPicker();
    }
    VRO::Actor *opened = lastActor();
    // A new actor must have been placed. If lastActor() still gave the dropped one, the position
    // check would be about the wrong object.
    ASSERT_NE(opened, dropped);
    EXPECT_EQ(opened->location(), glm::dvec3(0, 0, 0));

    // Cancelled: nothing opens, nothing changes.
    window.windowChrome().overlay()->showReady();
    {
        // Without a callback the watcher rejects the picker, which stands for the user pressing
        // Cancel.
        ModalWatcher watcher;
        window.windowParts().libraryActions->openAssetPicker();
        EXPECT_EQ(watcher.seen.size(), 1);
    }
    EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), VRO::StatusOverlay::Ready);
    // The editor may not exist at all, since nothing here had to create it, so the pointer is
    // tested before its visibility.
    EXPECT_FALSE(window.windowParts().toolWindows->assetEditor() && window.windowParts().toolWindows->assetEditor()->isVisible());
}

// The asset asked for is hidden by a search when the command runs, and the command has to reveal
// it all the same.
TEST(MainWindowToolsMenu, FindInLibraryRevealsTheAssetInTheDocumentList)
{
    MainWindow window;
    VRO::Document *doc = window.document();
    doc->openTransaction(QStringLiteral("Assets"));
    auto *asset = doc->addObject<VRO::Asset>();
    asset->setName(QStringLiteral("Lectern"));
    doc->addObject<VRO::Asset>()->setName(QStringLiteral("Podium"));
    doc->commitTransaction();
    // This query matches Podium and filters out Lectern, the asset looked for next.
    window.sidePanels().library()->searchField()->setText(QStringLiteral("podium"));
    window.onFindInLibrary(asset->id().toString());
    QListWidgetItem *current = window.sidePanels().library()->itemList()->currentItem();
    ASSERT_TRUE(current);
    // Being the current item is not enough: the item must also be unhidden, so the earlier filter
    // may no longer keep it out of the list.
    EXPECT_EQ(current->text(), QStringLiteral("Lectern"));
    EXPECT_FALSE(current->isHidden());
    EXPECT_NE(window.windowChrome().overlay()->shownTextValue(), QStringLiteral("That asset is no longer in the Library."));
}
