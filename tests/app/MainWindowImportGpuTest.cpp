// Imports that reach the design canvas: selection of what was created, the
// floating bar beside it, and drops that carry the canvas point.
#include "GdtfArchive.h"
#include "ImportTestSupport.h"
#include "app/CaptureSources.h"
#include "app/ContextBarFollower.h"
#include "app/DocumentFlow.h"

#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "ops/SheetOps.h"
#include "render2d/Renderable2D.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentStore.h"
#include "support/LogCapture.h"
#include "ui/ContextStrokeFillBar.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QLineF>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

using namespace VRO;
using namespace VRO::importtest;

TEST(MainWindowImportCanvas, CreatedObjectsAreSelected)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    StandInState state;
    state.guiScan = true;
    // Set up before the import starts, because the review is modal and has to find its answer
    // waiting.
    ModalAnswer review(acceptDialog);
    window.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/data/rig.sti"));
    ASSERT_EQ(state.applies, 1);
    ASSERT_TRUE(window.activeCanvas());
    const QList<DocumentObject *> selected = window.activeCanvas()->selectedObjects();
    ASSERT_FALSE(selected.isEmpty());
    // One actor among the selected objects is enough here; the exact list is compared in the next
    // test.
    bool hasActor = false;
    for (DocumentObject *object : selected)
        hasActor = hasActor || dynamic_cast<Actor *>(object);
    EXPECT_TRUE(hasActor);
}

// The table separates the two outcome fields that steer the camera: the flag that asks for framing
// and the rect to frame. The selection has to be the same in every row, whatever the camera does.
TEST(MainWindowImportCanvas, CreatedObjectsAreFramedByTheirRectOrTheSelection)
{
    struct Row
    {
        const char *name;
        bool frame;
        QRectF rect;
        bool framesRect;      // the camera centres on the rect
        bool framesSelection; // the camera moves away from where it was
    };
    // A rect needs both sides to count. 2000 by 1000 has area, while 0 by 1000 and 1000 by 0 have
    // none and fall back to the selection. The last row repeats the good rect with the flag off,
    // so a camera that moves there has ignored the flag.
    const Row rows[] = {
        {"a rect with area", true, QRectF(40000, 20000, 2000, 1000), true, false},
        {"no width frames the selection", true, QRectF(40000, 20000, 0, 1000), false, true},
        {"no height frames the selection", true, QRectF(40000, 20000, 1000, 0), false, true},
        {"not framed", false, QRectF(40000, 20000, 2000, 1000), false, false},
    };
    // One window serves every row: each imports objects of its own and
    // reads the selection and the camera that import left.
    ShownWindow shown;
    // A failed ASSERT inside the loop leaves the whole test, so the later rows are then not run; a
    // failed EXPECT goes on to the next row.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Canvas2DView *canvas = shown.window.activeCanvas();
        ASSERT_TRUE(canvas);
        // Far from the stand-in's objects, so framing them moves the camera.
        canvas->camera.center = QPointF(-90000, -90000);
        // The state is fresh for each row, so the count of applies starts again and can be checked
        // against 1.
        StandInState state;
        state.guiScan = true;
        QList<DocumentObject *> created;
        // The hook lets the row rewrite the outcome before the window acts on it, and copies the
        // list of created objects out so that the selection can be compared afterwards.
        state.shapeOutcome = [&](ImportOutcome &o) {
            o.frameResult = row.frame;
            o.frameRect = row.rect;
            created = o.createdObjects;
        };
        ModalAnswer review(acceptDialog);
        shown.window.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/tmp/f.sti"));
        ASSERT_EQ(state.applies, 1);
        ASSERT_EQ(created.size(), 2);
        // The canvas selects what it can show of them: the actor, not its asset.
        QList<DocumentObject *> shownCreated;
        for (DocumentObject *object : created)
            if (dynamic_cast<Actor *>(object))
                shownCreated << object;
        EXPECT_EQ(canvas->selectedObjects(), shownCreated);
        const QPointF centre = canvas->camera.center;
        if (row.framesRect) {
            // For the first row the rect runs from 40000 to 42000 and from 20000 to 21000, so the
            // camera has to stand at (41000, 20500).
            EXPECT_NEAR(centre.x(), row.rect.center().x(), 1e-6);
            EXPECT_NEAR(centre.y(), row.rect.center().y(), 1e-6);
        } else if (row.framesSelection) {
            // Two checks are needed: the camera left its starting point, and it did not go to the
            // rect without area. For the row with no width that rect's centre is (40000, 20500),
            // and the camera must end more than 1000 units from it.
            EXPECT_NE(centre, QPointF(-90000, -90000));
            EXPECT_GT(QLineF(centre, row.rect.center()).length(), 1000.0);
        } else {
            // Without framing the camera must still be at the point set before the import,
            // although the outcome carries a usable rect.
            EXPECT_EQ(centre, QPointF(-90000, -90000));
        }
    }
}

namespace {

// A fixture type as a user's own GDTF file: one 0.3 m x 0.5 m body.
QByteArray boxFixtureArchive(const QByteArray &name = "Bar Box",
                             const QByteArray &typeId = "7d1c2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f",
                             bool secondBreak = false)
{
    // A channel on a second DMX break makes the import leave a note.
    const QByteArray second = secondBreak ? R"(<DMXChannel DMXBreak="2" Offset="1" Geometry="Body"><LogicalChannel )"
                                            R"(Attribute="Pan"><ChannelFunction Name="Pan" Attribute="Pan" )"
                                            R"(DMXFrom="0/1" Default="0/1"/></LogicalChannel></DMXChannel>)"
                                          : QByteArray();
    // The pieces are joined as plain text: name fills both Name and LongName, and neither it nor
    // typeId is escaped, so callers pass text without quotes or markup characters. The optional
    // second channel goes in behind the dimmer channel, inside the same DMXChannels element; when
    // it is empty the mode has one channel.
    const QByteArray xml =
        R"(<?xml version="1.0" encoding="UTF-8"?><GDTF DataVersion="1.2"><FixtureType Name=")" + name
        + R"(" ShortName="Box" LongName=")" + name + R"(" Manufacturer="Generic" FixtureTypeID=")" + typeId
        + R"(" RefFT="">)"
        R"(<Models><Model Name="Body" Length="0.3" Width="0.5" Height="0.3" PrimitiveType="Cube"/></Models>)"
        R"(<Geometries><Geometry Name="Body" Model="Body" Position="{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}"/>)"
        R"(</Geometries><DMXModes><DMXMode Name="Basic" Geometry="Body"><DMXChannels><DMXChannel DMXBreak="1" )"
        R"(Offset="1" Geometry="Body"><LogicalChannel Attribute="Dimmer"><ChannelFunction Name="Dim" )"
        R"(Attribute="Dimmer" DMXFrom="0/1" Default="0/1"/></LogicalChannel></DMXChannel>)" + second
        + R"(</DMXChannels></DMXMode></DMXModes></FixtureType></GDTF>)";
    return gdtfArchive(xml);
}

// Walks down the menus one label at a time and returns the action at the end of the path. Labels
// must match in full, ellipsis included, but without the mnemonic ampersand. A null bar, an empty
// path or a missing label gives null, so callers assert on the result.
QAction *menuEntry(QMenuBar *bar, const QStringList &path)
{
    QList<QAction *> entries = bar ? bar->actions() : QList<QAction *>();
    QAction *found = nullptr;
    for (const QString &name : path) {
        // Cleared at each level, otherwise a label missing further down would return the parent
        // entry found before it.
        found = nullptr;
        // The loop does not stop at a match, so of two entries with the same label the later one
        // is taken.
        for (QAction *entry : std::as_const(entries))
            if (entry->text().remove(QLatin1Char('&')) == name)
                found = entry;
        if (!found)
            return nullptr;
        // An entry without a submenu leaves an empty list, so a path that goes on below it ends in
        // null on the next turn.
        entries = found->menu() ? found->menu()->actions() : QList<QAction *>();
    }
    return found;
}

} // namespace

// The floating stroke-and-fill bar of an imported fixture stands beside the
// fixture on the canvas from the moment it shows, never where an earlier
// selection left it or at the window's corner over the menus.
TEST(MainWindowImportCanvas, AnImportedFixturesBarStandsBesideItOnTheCanvas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = writeFile(dir, QStringLiteral("box.gdtf"), boxFixtureArchive());
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *document = window.document();
    Canvas2DView *canvas = window.viewFrames().designCanvas();
    ASSERT_TRUE(canvas);
    ContextStrokeFillBar *bar = window.contextBar()->bar();
    ASSERT_TRUE(bar);
    // The bar is measured against the overlay host when the canvas has one, and against the canvas
    // itself otherwise. All places are compared in global coordinates, because the bar's frame
    // geometry is given in them.
    const QWidget *host = canvas->overlayHost ? canvas->overlayHost : canvas;
    const auto hostRect = [host] { return QRect(host->mapToGlobal(QPoint(0, 0)), host->size()); };
    // Where a selection far off in the plan's corner put the bar before.
    auto *rectangle = Ops::drawRectangle(document, canvas->camera.screenToWorld(QPointF(20, 20)),
                                         canvas->camera.screenToWorld(QPointF(60, 60)));
    canvas->setSelectedObjects({rectangle});
    // Being visible is not enough here: the bar must also have reached the canvas area before its
    // place is noted as the earlier one.
    ASSERT_TRUE(test::waitUntil([&] { return bar->isVisible() && hostRect().contains(bar->frameGeometry()); }));
    const QRect earlier = bar->frameGeometry();
    // The bar has to be gone before the watch starts, or the first place recorded would be that of
    // the rectangle's selection.
    canvas->setSelectedObjects({});
    ASSERT_TRUE(test::waitUntil([&] { return !bar->isVisible(); }));

    // Every place the bar shows at while the import runs and settles.
    QList<QRect> shownAt;
    // The timer also fires inside the event loops that the dialogs run, so the watch goes on
    // through the whole import. A place is added when it differs from the last one, which keeps a
    // bar at rest to a single entry.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (bar->isVisible() && (shownAt.isEmpty() || shownAt.last() != bar->frameGeometry()))
            shownAt << bar->frameGeometry();
    });
    watch.start(1);
    QAction *entry = menuEntry(window.windowChrome().menuBar(), {"File", "Import", "GDTF Fixture\u2026"});
    ASSERT_TRUE(entry);
    // A longer undo stack is the sign that the import has landed. The count is taken after the
    // rectangle was drawn, so that step is not mistaken for the import.
    const qsizetype stepsBefore = document->undoStackNames().size();
    // In place before the trigger, since the file dialog may open within it and wait for an
    // answer.
    DialogScript answers({path}, true);
    entry->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return document->undoStackNames().size() > stepsBefore; }, 60000))
        << answers.titles.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(document->undoStackNames().last(), QStringLiteral("Import GDTF Fixture"));
    const QList<DocumentObject *> selected = canvas->selectedObjects();
    ASSERT_EQ(selected.size(), 1);
    ASSERT_TRUE(qobject_cast<LightingDevice *>(selected.first()));
    // The fixture's drawn parts, and all of them as the canvas shows them
    // now, in screen pixels.
    QList<Renderable2D *> drawn;
    // Fills drawn again at every call, with the records of the fixture itself and of all scene
    // objects below it. Parts for which the renderer has no record yet are left out, so the list
    // can be empty in the first frames.
    const auto drawnParts = [&] {
        drawn.clear();
        QList<const SceneObject *> parts{qobject_cast<SceneObject *>(selected.first())};
        for (const SceneObject *part : qobject_cast<SceneGroup *>(selected.first())->descendantSceneObjects())
            parts << part;
        for (const SceneObject *part : std::as_const(parts))
            if (Renderable2D *record = canvas->renderer.renderable(part->id(), false))
                drawn << record;
    };
    // The union of the parts' bounds: parts from 0 to 300 and from 200 to 500 give 0 to 500. It is
    // worked out anew at each call, so a waiting check sees what the canvas draws at that moment.
    const auto drawnWorld = [&] {
        drawnParts();
        QRectF world;
        for (const Renderable2D *record : std::as_const(drawn))
            world = world.isNull() ? record->worldBounds : world.united(record->worldBounds);
        return world;
    };
    // Gives an empty rect while nothing is drawn, which besideFixture takes as not yet there. The
    // canvas pixels are mapped through the host, which takes the two to share their top left
    // corner. normalized() puts the corners in order whichever way the world axes run on screen.
    const auto fixtureOnScreen = [&] {
        const QRectF world = drawnWorld();
        if (world.isEmpty())
            return QRect();
        const QPointF a = canvas->camera.worldToScreen(world.topLeft());
        const QPointF b = canvas->camera.worldToScreen(world.bottomRight());
        return QRect(host->mapToGlobal(a.toPoint()), host->mapToGlobal(b.toPoint())).normalized();
    };
    // Beside means inside the host, clear of the fixture, and no more than about 24 pixels away.
    // With a fixture from x 100 to 150 at the same height, a bar starting at 160 grows to 136 and
    // touches it; one starting at 180 grows to 156 and is too far.
    const auto besideFixture = [&](const QRect &at) {
        const QRect fixture = fixtureOnScreen();
        return !fixture.isEmpty() && hostRect().contains(at) && at.adjusted(-24, -24, 24, 24).intersects(fixture)
               && !at.intersects(fixture);
    };
    EXPECT_TRUE(test::waitUntil([&] { return bar->isVisible() && besideFixture(bar->frameGeometry()); }))
        << "bar at " << bar->frameGeometry().x() << "," << bar->frameGeometry().y() << " shown "
        << bar->isVisible() << ", fixture at " << fixtureOnScreen().x() << "," << fixtureOnScreen().y();
    // The watch runs a little longer once the bar stands right, so that a late jump to another
    // place is still recorded.
    test::waitPast(50);
    watch.stop();
    for (const QRect &at : std::as_const(shownAt))
        EXPECT_TRUE(besideFixture(at)) << "shown at " << at.x() << "," << at.y() << " (before the import at "
                                       << earlier.x() << "," << earlier.y() << ")";

    // What the canvas draws of the fixture can grow after its first frames
    // (its outline landing later) with no change of the fixture the bar
    // hears of: by the next frame the bar stands beside the drawing again.
    const QRect before = fixtureOnScreen();
    // The call to fixtureOnScreen just above has refilled drawn, so the last record is a current
    // one.
    ASSERT_FALSE(drawn.isEmpty());
    // One part's right edge is pushed 60 screen pixels past the whole drawing. Dividing by the
    // zoom turns pixels into world units: at a zoom of 0.5 that is 120 units.
    QRectF grown = drawn.last()->worldBounds;
    grown.setRight(drawnWorld().right() + 60 / canvas->camera.zoom);
    drawn.last()->worldBounds = grown;
    // Guards the check that follows: the change must show on screen as a wider fixture, with 20 of
    // the 60 pixels left as slack.
    ASSERT_GT(fixtureOnScreen().width(), before.width() + 40);
    // Asks for a repaint and nothing else. The document and the selection stay as they are, so the
    // bar has to follow from the frame alone.
    canvas->update();
    EXPECT_TRUE(test::waitUntil([&] { return bar->isVisible() && besideFixture(bar->frameGeometry()); }))
        << "bar at " << bar->frameGeometry().x() << " beside a drawing from " << fixtureOnScreen().x() << " to "
        << fixtureOnScreen().right();
}

// Several fixture files typed into the GDTF import's file dialog, as a user
// picks them, are not cut to the first without a word: the import takes one
// file, so the dialog says so and stays open, and the one then chosen lands.
TEST(MainWindowImportCanvas, SeveralFilesNamedInTheGdtfDialogAreRefusedAndOneIsThenImported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The type names inside the archives differ from the file names, so the name found in the
    // document tells which archive was read.
    const QStringList names{"Spot A", "Beam B", "Bar C", "Par D"};
    QStringList paths;
    // The number completes the type id: file 0 ends in e50 and file 3 in e53. One digit fills the
    // last group of the id, so this pattern holds for at most ten files.
    for (int i = 0; i < names.size(); ++i)
        paths << writeFile(dir, QStringLiteral("type%1.gdtf").arg(i),
                           boxFixtureArchive(names[i].toUtf8(),
                                             QStringLiteral("7d1c2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5%1").arg(i).toUtf8()));
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *document = window.document();
    QAction *entry = menuEntry(window.windowChrome().menuBar(), {"File", "Import", "GDTF Fixture\u2026"});
    ASSERT_TRUE(entry);
    // Lists the fixture type of the lighting devices in the document. A device without that
    // attribute is left out.
    const auto devices = [&] {
        QStringList out;
        for (const std::unique_ptr<DocumentObject> &object : document->objects())
            if (auto *device = qobject_cast<LightingDevice *>(object.get()))
                if (const Attribute *type = device->attributeByName(QStringLiteral("fixtureType")))
                    out << type->toVariant().toString();
        return out;
    };
    const qsizetype stepsBefore = document->undoStackNames().size();

    // Each file dialog gets the next answer, typed and entered as a user
    // does; a box is noted and closed; the import's review is accepted.
    QStringList answers{QLatin1Char('"') + QFileInfo(paths[0]).fileName() + QStringLiteral("\" \"")
                            + QFileInfo(paths[1]).fileName() + QStringLiteral("\" \"") + QFileInfo(paths[2]).fileName()
                            + QStringLiteral("\" \"") + QFileInfo(paths[3]).fileName() + QLatin1Char('"'),
                        QFileInfo(paths[2]).fileName()};
    // Titles of the windows met on the way, printed when the import does not land, to show where
    // the script stopped.
    QStringList seen;
    QStringList boxTexts;
    bool dialogOpenUnderBox = false;
    // A QPointer goes null when its dialog is destroyed, so a later dialog created at the same
    // address is not taken for one already answered.
    QPointer<QWidget> last;
    QTimer script;
    // The script polls from a timer because the dialogs run event loops of their own, in which
    // timers still fire. An ASSERT in here leaves this turn of the timer, not the test.
    QObject::connect(&script, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // Progress dialogs are passed over without an answer and without a title in the list; a
        // window already dealt with is not answered twice while it stays on top.
        if (!modal || modal == last || qobject_cast<QProgressDialog *>(modal))
            return;
        // Just the newest window is remembered. When the box over the file dialog closes, the file
        // dialog therefore counts as new and gets the second answer.
        last = modal;
        seen << modal->windowTitle();
        // Once the answers are used up a file dialog falls through to the last branch and is
        // rejected, so an unexpected third round ends instead of waiting for input.
        if (auto *files = qobject_cast<QFileDialog *>(modal); files && !answers.isEmpty()) {
            // This is the name of the line edit in Qt's own file dialog widget; the lookup needs
            // that dialog rather than a native one.
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            // The answers are bare file names, so the dialog must stand in the directory that
            // holds them.
            files->setDirectory(dir.path());
            // The first answer reads "type0.gdtf" "type1.gdtf" "type2.gdtf" "type3.gdtf", quoted
            // and parted by spaces as the dialog takes several names. The second is type2.gdtf
            // without quotes.
            name->setText(answers.takeFirst());
            // Entered from a turn of its own: what it opens runs its own loop.
            QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxTexts << box->text();
            // Read before the box is accepted: at this moment the file dialog must still be open
            // behind it as its parent.
            dialogOpenUnderBox = qobject_cast<QFileDialog *>(box->parentWidget()) && box->parentWidget()->isVisible();
            last = nullptr;
            box->accept();
            return;
        }
        // The review is told apart by its class name, and any other dialog is turned down so that
        // it cannot hold up the import.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            modal->inherits("VRO::ImportReviewDialog") ? dialog->accept() : dialog->reject();
    });
    script.start(10);
    entry->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return document->undoStackNames().size() > stepsBefore; }, 60000))
        << seen.join(QLatin1Char('|')).toStdString();
    script.stop();

    ASSERT_EQ(boxTexts.size(), 1) << "four files were named and nothing said: " << seen.join('|').toStdString();
    EXPECT_TRUE(boxTexts[0].contains(QStringLiteral("one file"))) << boxTexts[0].toStdString();
    // The message has to give the number of files named, which is four here.
    EXPECT_TRUE(boxTexts[0].contains(QStringLiteral("4"))) << boxTexts[0].toStdString();
    EXPECT_TRUE(dialogOpenUnderBox) << "the file dialog closed under the box";
    // Exactly one step more: the refused round must leave nothing on the undo stack.
    EXPECT_EQ(document->undoStackNames().size(), stepsBefore + 1);
    EXPECT_EQ(document->undoStackNames().last(), QStringLiteral("Import GDTF Fixture"));
    // The single device carries the type from type2.gdtf, the third archive, and not that of the
    // first file in the refused list.
    EXPECT_EQ(devices(), QStringList{names[2]});
}

// What an import places goes on the active design layer: on a locked one,
// where it could be neither edited nor deleted, the import places nothing and
// says why; unlocked, the same import lands. A fixture type imported into a
// drawing never saved is placed at once, as an SVG and a 3D model are.
TEST(MainWindowImportCanvas, AnImportOntoALockedActiveLayerPlacesNothingAndSaysWhy)
{
    struct Row
    {
        const char *what;
        // Held as UTF-8 because the labels end in an ellipsis, and so read with fromUtf8, where
        // the file and step names are read as Latin-1.
        const char *entry;
        const char *file;
        QByteArray bytes;
        // The model needs a drawing with a file. In one never saved it is refused for that reason,
        // and the message about the lock would not be reached.
        bool saved;
        const char *step;
    };
    const Row rows[] = {
        {"a GDTF fixture", "GDTF Fixture\u2026", "box.gdtf", boxFixtureArchive(), false, "Import GDTF Fixture"},
        {"an SVG", "SVG\u2026", "logo.svg",
         "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
         "<rect x='10' y='10' width='50' height='20' fill='red'/></svg>",
         false, "Import SVG"},
        {"a 3D model into a saved drawing", "3D Model\u2026", "box.obj", "v -1 0 -1\nv 1 0 -1\nv 0 2 1\nf 1 2 3\n",
         true, "Import 3D Model"},
    };
    // Each row has its own directory, window and document, so neither the lock nor the undo steps
    // carry over from one kind of import to the next.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = writeFile(dir, QString::fromLatin1(row.file), row.bytes);
        ShownWindow shown;
        MainWindow &window = shown.window;
        if (row.saved) {
            QString error;
            ASSERT_TRUE(window.saveDocumentAs(dir.filePath("stage.VRO"), &error)) << error.toStdString();
        }
        Document *document = window.document();
        auto *layer = qobject_cast<DesignLayer *>(document->activeDesignLayer());
        ASSERT_TRUE(layer);
        // Locking goes through a transaction, as a change to the document. The undo names are read
        // after it, so the comparison below starts behind this change.
        document->openTransaction(QStringLiteral("Lock Design Layer"));
        layer->setLocked(true);
        document->commitTransaction();
        QAction *entry = menuEntry(window.windowChrome().menuBar(), {"File", "Import", QString::fromUtf8(row.entry)});
        ASSERT_TRUE(entry);
        // Counts the scene objects whose layer link points at this layer. Objects of other kinds
        // and on other layers do not enter the count.
        const auto onLayer = [&] {
            int count = 0;
            for (const std::unique_ptr<DocumentObject> &object : document->objects())
                if (auto *scene = qobject_cast<SceneObject *>(object.get()))
                    count += scene->designLayerLink().linkedObject() == layer ? 1 : 0;
            return count;
        };
        const int before = onLayer();
        const QStringList steps = document->undoStackNames();
        {
            // The scope ends this script before the second import sets up its own, so two scripts
            // do not answer the same dialogs.
            DialogScript answers({path}, true);
            entry->trigger();
            // Either ending stops the wait: the failure box, or an undo step that should not be
            // there. An import that lands on the locked layer thus fails in the checks below
            // rather than after a minute.
            ASSERT_TRUE(test::waitUntil(
                [&] {
                    return answers.titles.contains(QStringLiteral("Import Failed"))
                           || document->undoStackNames().size() > steps.size();
                },
                60000))
                << answers.titles.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(onLayer(), before) << "the import put objects on the locked layer";
            EXPECT_EQ(document->undoStackNames(), steps);
            // One box and no more: the user is told once, and the text must name the layer as well
            // as the lock.
            ASSERT_EQ(answers.boxTexts.size(), 1) << answers.titles.join(QLatin1Char('|')).toStdString();
            const QString said = answers.boxTexts[0];
            EXPECT_TRUE(said.contains(layer->name()) && said.contains(QStringLiteral("locked")))
                << said.toStdString();
            // The box may still be closing when its text is noted. The next import starts once no
            // modal window is left.
            ASSERT_TRUE(test::waitUntil([] { return !QApplication::activeModalWidget(); }));
        }

        document->openTransaction(QStringLiteral("Unlock Design Layer"));
        layer->setLocked(false);
        document->commitTransaction();
        // Read after the unlocking, so that the import's own step is the one thing that may be
        // added to this list.
        const QStringList unlocked = document->undoStackNames();
        DialogScript answers({path}, true);
        entry->trigger();
        ASSERT_TRUE(test::waitUntil([&] { return document->undoStackNames().size() > unlocked.size(); }, 60000))
            << answers.titles.join(QLatin1Char('|')).toStdString();
        // The whole list is compared, so an import that made two steps, or one under another name,
        // fails here.
        EXPECT_EQ(document->undoStackNames(), unlocked + QStringList{QString::fromLatin1(row.step)});
        // More than before is enough, because the three imports need not place the same number of
        // objects.
        EXPECT_GT(onLayer(), before) << "unlocked, the import placed nothing";
        ASSERT_TRUE(test::waitUntil([] { return !QApplication::activeModalWidget(); }));
    }
}

// Follows a drop from the window to the object it creates. The drop is sent to the window in
// window coordinates, while the expected place comes from the canvas's own pixel and its camera.
TEST(MainWindowImportCanvas, ModelDroppedOnTheDesignCanvasLandsAtTheDropPoint)
{
    QTemporaryDir dir;
    // Centred on the origin in plan: its middle lands on the drop point.
    const QString model = writeFile(dir, "box.obj", "v -1 0 -1\nv 1 0 -1\nv 0 2 1\nf 1 2 3\n");
    ShownWindow shown;
    MainWindow &window = shown.window;
    QString error;
    // A model is embedded in the drawing's file, so the drawing is saved before the drop.
    ASSERT_TRUE(window.saveDocumentAs(dir.filePath("stage.VRO"), &error)) << error.toStdString();
    Canvas2DView *canvas = window.viewFrames().designCanvas();
    ASSERT_TRUE(canvas && canvas->isVisible());
    // A third of the way in is away from the middle, so a model that merely lands where the camera
    // looks fails: on a canvas of 900 by 600 the point is (300, 200) and the middle (450, 300).
    const QPoint local(canvas->width() / 3, canvas->height() / 3);
    // The drop is resolved by what lies under the point on screen: wait until
    // the window has settled where the canvas shows there.
    QWidget *under = nullptr;
    // The widget is kept outside the lambda so that the failure message can name what was in the
    // way.
    ASSERT_TRUE(waitFor(
        [&] {
            under = QApplication::widgetAt(canvas->mapToGlobal(local));
            return under && (under == canvas || canvas->isAncestorOf(under));
        },
        15000))
        << "under the point: " << (under ? under->metaObject()->className() : "nothing") << " "
        << (under ? under->objectName().toStdString() : std::string());
    const QPoint inWindow = canvas->mapTo(&window, local);
    // Taken before the drop, so that a camera moved by the import cannot shift the point the model
    // is measured against.
    const QPointF expected = canvas->camera.screenToWorld(QPointF(local));
    ModalAnswer review(acceptDialog);
    sendDrop(window, {model}, inWindow);
    ASSERT_TRUE(waitFor([&] { return review.seen; }));
    // The apply follows the accepted review on a later turn of the loop.
    SceneObject3D *placed = nullptr;
    // The document is searched again at each turn until a 3D object turns up; before the apply
    // there is none to find.
    ASSERT_TRUE(waitFor([&] {
        for (const auto &object : window.document()->objects())
            if (auto *o = dynamic_cast<SceneObject3D *>(object.get()))
                placed = o;
        return placed != nullptr;
    }));
    EXPECT_NEAR(placed->location().x, expected.x(), 1e-6);
    EXPECT_NEAR(placed->location().y, expected.y(), 1e-6);
}


namespace {

// Looks among all actions of the window by the raw text, so the ampersand is part of the match,
// unlike in menuEntry. Null when there is no such action.
QAction *importFileAction(MainWindow &window)
{
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text() == QStringLiteral("Import &File\u2026"))
            return action;
    return nullptr;
}

// Keeps the 3D objects that refer to a mesh asset and skips those with an empty id. It takes any
// document, so the same question can be put to the open drawing and to the one read back from
// disk.
QList<SceneObject3D *> modelParts(const Document &document)
{
    QList<SceneObject3D *> parts;
    for (const auto &object : document.objects())
        if (auto *part = dynamic_cast<SceneObject3D *>(object.get()); part && !part->meshAssetId().isEmpty())
            parts << part;
    return parts;
}

} // namespace

// The project's own cube through File > Import: a drawing never saved has no
// file to embed the model in and says so, changing nothing; once saved, the
// same import places the model, and the saved file keeps it.
TEST(MainWindowImportCanvas, AModelImportsIntoADrawingOnceItIsSaved)
{
    QTemporaryDir dir;
    const QString cube = dir.filePath(QStringLiteral("cube.obj"));
    // The macro is joined to the rest of the path by the compiler, so it has to be a string
    // literal. The import works on a copy in the temporary directory.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/cube.obj"), cube));
    ShownWindow shown;
    MainWindow &window = shown.window;
    QAction *import = importFileAction(window);
    ASSERT_TRUE(import);
    // The starting point of the test: there is either no store or one without an open file.
    ASSERT_FALSE(window.sessions().activeStore() && window.sessions().activeStore()->isOpen());
    const qsizetype objectsBefore = qsizetype(window.document()->objects().size());
    const QStringList undoBefore = window.document()->undoStackNames();
    {
        DialogScript answers({cube}, true);
        import->trigger();
        // The refusal is known by its box, since nothing in the document changes that could be
        // waited for.
        ASSERT_TRUE(waitFor([&] { return !answers.boxTexts.isEmpty(); }, 30000)) << answers.titles.join('|').toStdString();
        EXPECT_EQ(answers.titles.last(), QStringLiteral("Import Failed"));
        EXPECT_EQ(answers.boxTexts, QStringList{QStringLiteral("This format embeds data and can only be imported into a "
                                                               "saved document. Save the document first, then import.")});
        // The refusal comes before the review, so the user is not asked to settle an import that
        // cannot be done.
        EXPECT_EQ(answers.reviews, 0);
    }
    EXPECT_EQ(qsizetype(window.document()->objects().size()), objectsBefore);
    EXPECT_EQ(window.document()->undoStackNames(), undoBefore);
    // The store exists and can be asked although it has no file; the refused model must not have
    // left an asset in it.
    EXPECT_TRUE(window.sessions().activeStore()->assetStore().allAssets().isEmpty());

    // What the message asks for, then the same import.
    const QString saved = dir.filePath(QStringLiteral("stage.VRO"));
    QString error;
    ASSERT_TRUE(window.saveDocumentAs(saved, &error)) << error.toStdString();
    {
        DialogScript answers({cube}, true);
        import->trigger();
        // Waits for the placed part itself. If none comes, the titles and box texts show which
        // dialog ended the import.
        ASSERT_TRUE(waitFor([&] { return !modelParts(*window.document()).isEmpty(); }, 60000))
            << answers.titles.join('|').toStdString() << answers.boxTexts.join('|').toStdString();
        EXPECT_EQ(answers.reviews, 1);
        EXPECT_TRUE(answers.boxTexts.isEmpty()) << answers.boxTexts.join('|').toStdString();
    }
    EXPECT_EQ(window.document()->undoStackNames().last(), QStringLiteral("Import 3D Model"));
    const QString asset = modelParts(*window.document()).first()->meshAssetId();
    EXPECT_TRUE(window.sessions().activeStore()->assetStore().hasAsset(asset));
    // The model came in after the file was first written, so the drawing is saved again before it
    // is read back.
    ASSERT_TRUE(window.documentFlow()->save(&error)) << error.toStdString();

    // A second document and store read the file on their own, so what is found below comes from
    // disk and not from the memory of the open window.
    Document reopened(nullptr);
    DocumentStore store;
    ASSERT_TRUE(store.open(saved)) << store.lastError().toStdString();
    ASSERT_TRUE(store.load(&reopened, false, true)) << store.lastError().toStdString();
    ASSERT_FALSE(modelParts(reopened).isEmpty());
    // Both halves must survive: the part still names the same asset, and the asset itself is in
    // the file under that id.
    EXPECT_EQ(modelParts(reopened).first()->meshAssetId(), asset);
    EXPECT_TRUE(store.assetStore().hasAsset(asset));
}

namespace {

// The world point of one "  placeAt : x , y" line of the import log.
std::optional<QPointF> placementOf(const QStringList &lines)
{
    // The first line that fits decides. If none does the result is empty, which the caller reports
    // together with the whole log.
    for (const QString &line : lines) {
        if (!line.startsWith(QStringLiteral("  placeAt :")))
            continue;
        // The prefix is 11 characters long, so the cut leaves the two numbers: "  placeAt : 12.5 ,
        // -3" becomes " 12.5 " and " -3", which are trimmed and read as (12.5, -3).
        const QStringList parts = line.mid(11).split(QLatin1Char(','));
        if (parts.size() == 2)
            return QPointF(parts[0].trimmed().toDouble(), parts[1].trimmed().toDouble());
    }
    return std::nullopt;
}

// The second point is the reference, since the allowed gap grows with its size: 123456.7 is logged
// as 123457, which is 0.3 off, and about 1.24 is allowed. The fixed part of 0.001 keeps the test
// usable near zero. Both axes must fit.
bool nearPoint(const QPointF &a, const QPointF &b)
{
    // The log writes six significant digits.
    auto close = [](double x, double y) { return std::abs(x - y) <= 1e-3 + 1e-5 * std::abs(y); };
    return close(a.x(), b.x()) && close(a.y(), b.y());
}

} // namespace

// Two files of different kinds are dropped together on a part of the window that is not the
// canvas. The place is read from the import log, the image from the store's asset count.
TEST(MainWindowImportCanvas, DropsOffTheCanvasImportWhereItLooksAndImagesBecomeAssets)
{
    QTemporaryDir dir;
    const QString svg = writeFile(
        dir, "mark.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect x="0" y="0" width="4" height="4"/></svg>)");
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    // The suffix is in capitals, so the image has to be recognised whatever the case of its
    // extension.
    const QString image = dir.filePath("logo.PNG");
    ASSERT_TRUE(picture.save(image, "PNG"));
    ShownWindow shown;
    MainWindow &window = shown.window;
    QString error;
    ASSERT_TRUE(window.saveDocumentAs(dir.filePath("drops.VRO"), &error)) << error.toStdString();
    Canvas2DView *canvas = window.viewFrames().designCanvas();
    ASSERT_TRUE(canvas);

    // Over the status bar there is no world point: the import lands where
    // the canvas looks, and the image goes to the document's assets.
    const QPoint at = window.statusBar()->mapTo(&window, window.statusBar()->rect().center());
    // Noted before the drop, as an import may move the camera.
    const QPointF expected = canvas->camera.center;
    const int assetsBefore = int(window.sessions().activeStore()->assetStore().allAssets().size());
    // Listening starts before the drop, so that the placement line cannot be missed.
    LogCapture log("vro.import");
    // The list of files is empty because a drop brings its own and opens no file dialog; the
    // script is here for the review.
    DialogScript script({}, true);
    bool accepted = false;
    sendDrop(window, {image, svg}, at, &accepted);
    EXPECT_TRUE(accepted);
    // Nothing runs inside the drop event.
    EXPECT_EQ(script.reviews, 0);
    // Both files have to arrive, in either order: one review for the drawing and one more asset
    // for the image, which has no review of its own.
    ASSERT_TRUE(test::waitUntil([&] {
        return script.reviews == 1 && int(window.sessions().activeStore()->assetStore().allAssets().size()) == assetsBefore + 1;
    })) << script.titles.join(QLatin1Char('|')).toStdString();
    const std::optional<QPointF> placed = placementOf(log.lines());
    ASSERT_TRUE(placed) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(nearPoint(*placed, expected))
        << placed->x() << ", " << placed->y() << " for " << expected.x() << ", " << expected.y();
}

// The drawing mixes what the import keeps with what it cannot keep: a gradient, a blur, a clip
// path and text on one side, a filter reference without a target and an embedded image on the
// other.
TEST(MainWindowImportCanvas, DroppedLogoBecomesASelectedFramedSymbolWithItsLookAndNotes)
{
    QTemporaryDir dir;
    const QString logo = writeFile(
        dir, "logo.svg",
        "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'><defs>"
        "<linearGradient id='g'><stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>"
        "<filter id='soft'><feGaussianBlur stdDeviation='3'/></filter>"
        "<clipPath id='half'><rect x='0' y='0' width='50' height='100'/></clipPath></defs>"
        "<rect x='0' y='0' width='200' height='100' fill='url(#g)'/>"
        "<circle cx='50' cy='50' r='30' fill='green' filter='url(#soft)'/>"
        "<ellipse cx='150' cy='50' rx='40' ry='20' clip-path='url(#half)' filter='url(#missing)'/>"
        "<text x='20' y='90' font-size='12'>Quillet</text><image width='5' height='5'/></svg>");
    ShownWindow shown;
    MainWindow &window = shown.window;
    Canvas2DView *canvas = window.viewFrames().designCanvas();
    ASSERT_TRUE(canvas && canvas->isVisible());
    const QPoint local(canvas->width() / 2, canvas->height() / 2);
    ASSERT_TRUE(waitFor(
        [&] {
            QWidget *under = QApplication::widgetAt(canvas->mapToGlobal(local));
            return under && (under == canvas || canvas->isAncestorOf(under));
        },
        15000));
    ModalAnswer review(acceptDialog);
    sendDrop(window, {logo}, canvas->mapTo(&window, local));
    // The review is accepted, then the notes box follows the apply.
    ASSERT_TRUE(waitFor([&] { return review.texts.size() >= 2; }, 15000)) << review.titles.join(", ").toStdString();
    // The notes count one filter although two shapes name one: the circle's blur is kept, as
    // checked below, and the ellipse points to a filter that the drawing does not define.
    EXPECT_EQ(review.titles.last(), "Import Notes");
    EXPECT_EQ(review.texts.last(), QString::fromUtf8("\u2022 1 filter effect(s) could not be captured\n"
                                                     "\u2022 1 embedded image(s) dropped"));

    // The symbol is found by the name of the dropped file without its suffix, the actor by its
    // type alone, since the new document is expected to hold this one.
    Asset *symbol = nullptr;
    Actor *actor = nullptr;
    for (const auto &object : window.document()->objects()) {
        if (auto *a = dynamic_cast<Asset *>(object.get()); a && a->name() == "logo")
            symbol = a;
        if (auto *a = dynamic_cast<Actor *>(object.get()))
            actor = a;
    }
    ASSERT_TRUE(symbol);
    ASSERT_TRUE(actor);
    // The actor is the placed instance and draws by way of its link to the symbol, so the two ids
    // must agree.
    EXPECT_EQ(actor->assetDef().linkedId(), symbol->id());
    const auto children = symbol->childObjects().linkedObjects();
    // Rect, circle, ellipse and text make four; the image is the fifth element and was dropped.
    // The checks below rely on the children keeping the order of the file.
    ASSERT_EQ(children.size(), 4u);
    auto look = [&](size_t i) -> Appearance2D & { return qobject_cast<SceneObject2D *>(children[i])->appearance(); };
    EXPECT_EQ(look(0).fillType.value(), 2);
    EXPECT_FALSE(look(0).fillGradient.value().isEmpty());
    EXPECT_TRUE(look(1).fillFilter.value().contains("blur"));
    EXPECT_TRUE(look(2).fillClip.value().startsWith("{\"pts\":"));
    EXPECT_TRUE(qobject_cast<TextObject *>(children[3]));

    // The actor alone is selected; the symbol it shows is a definition and must not appear in the
    // list.
    EXPECT_EQ(canvas->selectedObjects(), QList<DocumentObject *>{actor});
    // Framed on the drawing: the canvas centre shows the drawing's centre.
    const QPointF centre = canvas->camera.screenToWorld(QPointF(canvas->width() / 2.0, canvas->height() / 2.0));
    // The factor from the drawing's units to world units, about 26.46. The drawing is 200 by 100,
    // so its middle at (100, 50) comes to about (2645.8, 1322.9), and two drawing units, about
    // 52.9, are allowed either way.
    const double scene = 2.6458333333333335 * 10;
    EXPECT_NEAR(centre.x(), 100 * scene, 2 * scene);
    EXPECT_NEAR(centre.y(), 50 * scene, 2 * scene);
}

// A capture must leave the document as it found it. A sheet that has no container yet gives a null
// image, and none is made for it on the way.
TEST(MainWindowImportCanvas, CapturingASheetWithoutItsSpaceCreatesNothing)
{
    QTemporaryDir dir;
    ShownWindow shown;
    MainWindow &window = shown.window;
    QString error;
    ASSERT_TRUE(window.saveDocumentAs(dir.filePath("sheets.VRO"), &error)) << error.toStdString();
    Document *document = window.document();
    document->openTransaction(QStringLiteral("Sheet"));
    auto *sheet = document->addObject<PaperProperties>();
    document->commitTransaction();
    // Counted after the sheet is committed, so whatever is added from here on would come from the
    // capture.
    const size_t objectsBefore = document->objects().size();
    const QStringList undoBefore = document->undoStackNames();
    EXPECT_TRUE(window.captureSheetImage(sheet, QRectF(), QSize(64, 64), Qt::white).isNull());
    // A null sheet is answered in the same way, with a null image.
    EXPECT_TRUE(window.captureSheetImage(nullptr, QRectF(), QSize(64, 64), Qt::white).isNull());
    EXPECT_EQ(document->objects().size(), objectsBefore);
    EXPECT_EQ(document->undoStackNames(), undoBefore);
}

TEST(MainWindowImportCanvas, ASheetOfADrawingNeverSavedIsCaptured)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *document = window.document();
    ASSERT_TRUE(document);
    // The drawing has no file: its assets live in the store's memory.
    ASSERT_TRUE(window.sessions().activeStore());
    ASSERT_FALSE(window.sessions().activeStore()->isOpen());
    document->openTransaction(QStringLiteral("Sheet"));
    auto *sheet = document->addObject<PaperProperties>();
    // The container is made inside the open transaction because it adds to the document. This is
    // what separates the sheet from the one in the test before, which has none.
    ASSERT_TRUE(Ops::sheetContainer(document, sheet, true));
    document->commitTransaction();
    const size_t objectsBefore = document->objects().size();
    const QImage image = window.captureSheetImage(sheet, QRectF(), QSize(64, 48), Qt::white);
    ASSERT_FALSE(image.isNull());
    // The image has the size that was asked for, and the empty rect passed as the area still gives
    // a picture.
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_EQ(document->objects().size(), objectsBefore);
}

// Looks at how the capture canvas is wired rather than at its pixels: it has to draw its viewports
// from the same sources as the sheet canvas in the window.
TEST(MainWindowImportCanvas, ASheetCaptureRendersFromTheSourcesOfTheSheetCanvas)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *document = window.document();
    document->openTransaction(QStringLiteral("Sheet"));
    auto *sheet = document->addObject<PaperProperties>();
    auto *container = dynamic_cast<GeneralSceneDescription *>(Ops::sheetContainer(document, sheet, true));
    document->commitTransaction();
    // Checked after the commit, so a failure does not leave the test with a transaction still
    // open.
    ASSERT_TRUE(container);
    Canvas2DView *paper = window.viewFrames().paperCanvas();
    ASSERT_TRUE(paper);
    ASSERT_TRUE(window.viewportSourceCanvas());

    // The caller owns the capture canvas. Declared after the window, it is destroyed before the
    // window and the sources it points to.
    const std::unique_ptr<Canvas2DView> capture = window.windowParts().captureSources->makeSheetCanvas(container);
    ASSERT_TRUE(capture);
    // The hidden sources, not the design canvas the user looks at.
    EXPECT_EQ(capture->viewportSourceCanvas.data(), window.viewportSourceCanvas());
    EXPECT_EQ(capture->viewportSourceCanvas.data(), paper->viewportSourceCanvas.data());
    EXPECT_EQ(capture->viewportSource3D, paper->viewportSource3D);
    EXPECT_TRUE(capture->offscreenRenderHost);
    EXPECT_EQ(capture->document, document);
    EXPECT_EQ(capture->contentContainer, container);
}

// The bar of an imported fixture never stands over the modal notes the
// import shows: with no window manager to keep the box on top, a bar put on
// the screen after it would cover it. Once the box is closed the bar is
// back beside the fixture.
TEST(MainWindowImportCanvas, TheBarStaysOffTheScreenWhileTheImportNotesAreUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = writeFile(dir, QStringLiteral("box.gdtf"),
                                   boxFixtureArchive("Bar Box", "7d1c2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f", true));
    ShownWindow shown;
    MainWindow &window = shown.window;
    Canvas2DView *canvas = window.viewFrames().designCanvas();
    ASSERT_TRUE(canvas);
    ContextStrokeFillBar *bar = window.contextBar()->bar();
    ASSERT_TRUE(bar);
    const QWidget *host = canvas->overlayHost ? canvas->overlayHost : canvas;
    // Asks the native window, not the widget. The two can differ: the bar's owner may have shown
    // the widget while its window is kept off the screen, and that difference is what this test is
    // about. Without a native window the answer is no.
    const auto onScreen = [bar] { return bar->windowHandle() && bar->windowHandle()->isVisible(); };

    // Every turn of the event loop while a modal window is up: whether the
    // bar was on the screen then.
    bool overModal = false;
    // An interval of zero fires on every turn of the loop, including the loops of the modal
    // dialogs, and a single sighting is enough to set the flag for good.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() && onScreen())
            overModal = true;
    });
    watch.start(0);
    QString notes;
    bool shownByOwner = false;
    QPointer<QWidget> answered;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == answered)
            return;
        // Marked as answered before anything else, because the wait in the box branch runs events
        // and this handler may be entered again for the same window.
        answered = modal;
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            // The path is typed first and accept is queued, so the dialog closes on a later turn,
            // after this handler has returned. It is called by name because QFileDialog keeps its
            // accept protected.
            test::typeFileDialogAnswer(files, path);
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            notes = box->text();
            // The canvas draws the fixture while the box is up, and the bar
            // is shown by it then.
            shownByOwner = test::waitUntil([&] { return bar->isVisible(); });
            // Closed after the bar was shown or the wait ran out, so the watch has had its chance
            // to see the bar over the box.
            box->accept();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->accept();
        }
    });
    answer.start(10);
    QAction *entry = menuEntry(window.windowChrome().menuBar(), {"File", "Import", "GDTF Fixture\u2026"});
    ASSERT_TRUE(entry);
    entry->trigger();
    // Waits for both the text and the end of all modal windows, since the notes are set while the
    // box is still up.
    ASSERT_TRUE(test::waitUntil([&] { return !notes.isEmpty() && !QApplication::activeModalWidget(); }, 60000));
    EXPECT_TRUE(notes.contains(QStringLiteral("DMX breaks"))) << notes.toStdString();
    // Gives the next check its weight: the bar was asked to show while the box was up. Without
    // this, a bar that was never shown at all would pass as well.
    EXPECT_TRUE(shownByOwner);
    EXPECT_FALSE(overModal) << "the bar stood on the screen over the modal notes";
    ASSERT_EQ(canvas->selectedObjects().size(), 1);
    // Here the native window counts again: the bar must really be back on the screen, within the
    // canvas area, and not merely marked as visible.
    EXPECT_TRUE(test::waitUntil([&] {
        return onScreen() && QRect(host->mapToGlobal(QPoint(0, 0)), host->size()).contains(bar->frameGeometry());
    })) << "the bar is not back over the canvas";
}
