// A designer's first rigging in the window, on the example project: a
// fixture dragged from the Library onto the truss, an imported fixture type
// dragged likewise, and one placed with the Lighting Device tool. Each hangs
// on the truss at its chord, is a fixture of the DMX patch and draws above
// the truss on the plan.
#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "app/panels/LibraryPanelWidgets.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/DocumentSource.h"
#include "ops/RiggingOps.h"
#include "render2d/Renderable2D.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberCache.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/RiggedLoad.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"
#include "support/WaitUntil.h"
#include "tools/PlacementTools.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "ui/pickers/FixturePickerPopup.h"
#include "view3d/Viewport3D.h"

#include "scene/data/RigTestFixtures.h"

#include "GdtfArchive.h"
#include "RegisteredTypes.h"
#include "ExampleCopy.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

using namespace VRO;

namespace {

constexpr double kMetre = 10000.0; // scene units

// A fixture type of its own, as a GDTF file a user imports.
QByteArray spotArchive()
{
    const QByteArray xml =
        R"(<?xml version="1.0" encoding="UTF-8"?><GDTF DataVersion="1.2"><FixtureType Name="Rig Spot" ShortName="Spot" )"
        R"(LongName="Rig Spot" Manufacturer="Generic" FixtureTypeID="5a0e7c1d-2b44-4f6e-9d8a-1c3b5e7f9a20" RefFT="">)"
        R"(<PhysicalDescriptions><Properties><Weight Value="12"/></Properties></PhysicalDescriptions>)"
        R"(<Models><Model Name="Body" Length="0.25" Width="0.25" Height="0.4" PrimitiveType="Cube"/></Models>)"
        R"(<Geometries><Geometry Name="Body" Model="Body" Position="{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}"/></Geometries>)"
        R"(<DMXModes><DMXMode Name="Basic" Geometry="Body"><DMXChannels><DMXChannel DMXBreak="1" Offset="1" )"
        R"(Geometry="Body"><LogicalChannel Attribute="Dimmer"><ChannelFunction Name="Dim" Attribute="Dimmer" )"
        R"(DMXFrom="0/1" Default="0/1"/></LogicalChannel></DMXChannel></DMXChannels></DMXMode></DMXModes>)"
        R"(</FixtureType></GDTF>)";
    return gdtfArchive(xml);
}

QList<LightingDevice *> fixturesOf(const Document &doc)
{
    QList<LightingDevice *> list;
    for (const auto &object : doc.objects())
        if (auto *device = qobject_cast<LightingDevice *>(object.get()))
            list << device;
    return list;
}

bool inside(const DocumentObject *object, const DocumentObject *outer)
{
    for (auto *scene = qobject_cast<const SceneObject *>(object); scene;
         scene = qobject_cast<const SceneObject *>(scene->parentGroupLink().linkedObject()))
        if (scene == outer)
            return true;
    return false;
}

struct ExampleWindow
{
    ExampleWindow()
    {
        path = test::copyOfTheExample(dir);
        EXPECT_FALSE(path.isEmpty());
        window.resize(1600, 1000);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(window.openFile(path, false));
        doc = window.document();
        view = window.viewFrames().designCanvas();
        for (const auto &object : doc->objects())
            if (auto *member = qobject_cast<RigMemberObject *>(object.get()))
                truss = member;
        QCoreApplication::processEvents();
    }

    // The plan point of the truss's front bottom chord at a plan x, where a
    // designer aims between two of the example's fixtures.
    ChordSnap chordAt(double x) const
    {
        const std::vector<glm::dvec3> line = truss->centreLineWorld();
        const double t = (x - line.front().x) / (line.back().x - line.front().x);
        const glm::dvec3 centre = line.front() + t * (line.back() - line.front());
        return chordSnapAt(truss, t, RigMemberObject::Bottom, -1, QPointF(x, centre.y + kMetre)).value_or(ChordSnap{});
    }

    QPoint screenOf(const glm::dvec3 &world) const
    {
        return view->camera.worldToScreen(QPointF(world.x, world.y)).toPoint();
    }

    // The Library dock's tile of a document item, shown as the user finds it.
    QListWidgetItem *documentTile(const QString &itemId) const
    {
        window.sidePanels().library()->refreshAssets();
        return tileOf(QStringLiteral("document"), itemId);
    }

    // The Library dock's tile of a user library row.
    QListWidgetItem *userLibraryTile(const QString &itemId) const
    {
        window.sidePanels().library()->refreshUserLibrary();
        return tileOf(QStringLiteral("global"), itemId);
    }

    QListWidgetItem *tileOf(const QString &sourceId, const QString &itemId) const
    {
        LibraryPanel *panel = window.sidePanels().library();
        if (!panel->revealItem(sourceId, itemId))
            return nullptr;
        for (int i = 0; i < panel->itemList()->count(); ++i)
            if (panel->itemList()->item(i)->data(LibraryRoles::ItemIdRole).toString() == itemId)
                return panel->itemList()->item(i);
        return nullptr;
    }

    // The tile's drag data carried onto the canvas and dropped there; a drop
    // the canvas refuses is not taken.
    void dropTile(QListWidgetItem *tile, QPoint at, bool taken = true) const
    {
        std::unique_ptr<QMimeData> mime(
            static_cast<LibraryGridWidget *>(window.sidePanels().library()->itemList())->mimeData({tile}));
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &drop);
        EXPECT_EQ(drop.isAccepted(), taken);
    }

    // The newest fixture once one more than `before` exists.
    LightingDevice *awaitNewFixture(qsizetype before) const
    {
        if (!test::waitUntil([&] { return fixturesOf(*doc).size() > before; }, 20000))
            return nullptr;
        QCoreApplication::processEvents();
        return fixturesOf(*doc).constLast();
    }

    // Plan records drawn for the object and what it is made of, lowest and
    // highest z.
    std::pair<double, double> planZ(const QList<const DocumentObject *> &owners, bool groups = false) const
    {
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (const auto &object : doc->objects()) {
            const bool owned = std::any_of(owners.begin(), owners.end(),
                                           [&](const DocumentObject *owner) { return inside(object.get(), owner); });
            if (!owned)
                continue;
            if (const Renderable2D *record = view->renderer.renderable(object->id(), false);
                record && record->visible) {
                const double z = groups ? double(record->stackingGroup) : record->z;
                low = std::min(low, z);
                high = std::max(high, z);
            }
        }
        return {low, high};
    }

    // Hung on the truss at the chord it was put on, patchable, drawn above.
    void expectHungAbove(LightingDevice *fixture, const ChordSnap &chord) const
    {
        ASSERT_NE(fixture, nullptr);
        const std::optional<Ops::HangInfo> hang = Ops::hangOf(doc, fixture);
        ASSERT_TRUE(hang) << "the fixture stands on its own";
        EXPECT_EQ(hang->member, truss);
        EXPECT_EQ(fixture->placementParent(), truss) << "moving the truss would leave it behind";
        const glm::dvec3 world = fixture->worldTransform().location;
        EXPECT_NEAR(world.x, chord.point.x, 1.0);
        EXPECT_NEAR(world.y, chord.point.y, 1.0);
        // Both types are drawn above their origin: they hang under the tube.
        EXPECT_NEAR(VRO::testing::drawnTop(*fixture), chord.point.z - chord.radius, 1.0)
            << "not under the chord's tube";
        EXPECT_GT(world.z, 5 * kMetre);
        const auto [fixtureLow, fixtureHigh] = planZ({fixture});
        const auto [trussLow, trussHigh] = planZ({static_cast<const DocumentObject *>(truss), truss->equipment()});
        ASSERT_LT(fixtureLow, std::numeric_limits<double>::infinity()) << "the fixture draws nothing on the plan";
        ASSERT_LT(trussLow, std::numeric_limits<double>::infinity()) << "the truss draws nothing on the plan";
        EXPECT_GT(fixtureLow, trussHigh) << "the fixture is drawn under the truss";
        // Inside one stacking group the plan orders projected drawings by
        // height, and the truss's top chord would cover the fixture.
        EXPECT_GT(planZ({fixture}, true).first,
                  planZ({static_cast<const DocumentObject *>(truss), truss->equipment()}, true).second)
            << "the fixture shares the truss's stacking group, where the truss's top covers it";
    }

    QTemporaryDir dir;
    QString path;
    MainWindow window;
    Document *doc = nullptr;
    Canvas2DView *view = nullptr;
    RigMemberObject *truss = nullptr;
};

Asset *exampleFixtureType(const ExampleWindow &w)
{
    for (const auto &object : w.doc->objects())
        if (auto *asset = qobject_cast<Asset *>(object.get());
            asset && DocumentSource::contentTypeOf(asset) == QLatin1String("Lighting Device"))
            return asset;
    return nullptr;
}

// Takes the Lighting Device tool up as a search does and clicks the row
// of that name in the picker that opens; null, with a failure, when the tool,
// the picker or the row is missing.
LightingDeviceTool *chooseInFixturePicker(MainWindow &window, const QString &name)
{
    LightingDeviceTool *tool = nullptr;
    ToolSet *set = nullptr;
    for (ToolSet *candidate : window.currentWorkbench()->toolSets())
        for (Tool *each : candidate->tools())
            if (auto *found = qobject_cast<LightingDeviceTool *>(each); found && !tool) {
                tool = found;
                set = candidate;
            }
    if (!tool) {
        ADD_FAILURE() << "no Lighting Device tool";
        return nullptr;
    }
    window.onSearchedToolChosen(set, tool);
    FixturePickerPopup *picker = nullptr;
    const bool shown = test::waitUntil(
        [&] {
            picker = window.findChild<FixturePickerPopup *>();
            return picker && picker->isVisible();
        },
        20000);
    if (!shown) {
        ADD_FAILURE() << "the fixture picker does not open";
        return nullptr;
    }
    QListWidgetItem *row = nullptr;
    for (int i = 0; i < picker->resultList->count(); ++i)
        if (picker->resultList->item(i)->text() == name)
            row = picker->resultList->item(i);
    if (!row) {
        ADD_FAILURE() << "the picker lists " << picker->resultList->count() << " fixtures, not " << name.toStdString();
        return nullptr;
    }
    const QPoint at = picker->resultList->visualItemRect(row).center();
    QTest::mouseClick(picker->resultList->viewport(), Qt::LeftButton, {}, at);
    return tool;
}

} // namespace

TEST(RigFixtures, AFixtureDraggedFromTheLibraryOntoTheTrussHangsOnIt)
{
    ExampleWindow w;
    ASSERT_NE(w.truss, nullptr);
    DocumentStore *store = w.window.sessions().activeStore();
    ASSERT_NE(store, nullptr);
    Asset *imported = GdtfLibraryImporter::ensureDocumentResource(w.doc, spotArchive(), QStringLiteral("rig-spot"),
                                                                  &store->assetStore(), nullptr);
    ASSERT_NE(imported, nullptr);
    struct Case
    {
        const char *what;
        Asset *type;
        double x;
    } const cases[] = {
        {"the example's fixture", exampleFixtureType(w), -4 * kMetre},
        {"an imported fixture type", imported, 2 * kMetre},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.type, nullptr);
        QListWidgetItem *tile = w.documentTile(c.type->id().toString());
        ASSERT_NE(tile, nullptr) << "the Library does not show it";
        const ChordSnap chord = w.chordAt(c.x);
        ASSERT_FALSE(chord.memberId.isNull());
        const qsizetype before = fixturesOf(*w.doc).size();
        const QStringList steps = w.doc->undoStackNames();
        w.dropTile(tile, w.screenOf(chord.point));
        LightingDevice *placed = w.awaitNewFixture(before);
        ASSERT_NE(placed, nullptr) << "no fixture came of the drop";
        w.expectHungAbove(placed, chord);
        EXPECT_EQ(w.doc->undoStackNames(), steps + QStringList{QStringLiteral("Place Fixture")});
        w.doc->undo();
        EXPECT_EQ(fixturesOf(*w.doc).size(), before) << "one undo takes the drop back";
    }
}

// Aimed at the middle of the truss, between its chords, as a designer drops
// onto what the plan shows: a fixture type of the user library (which the
// Library brings into the drawing on the drop) and one of the drawing both
// hang on a bottom chord there, and the truss carries them. On the floor
// beside the truss the fixture stands at z 0.
TEST(RigFixtures, AFixtureDroppedOnTheMiddleOfTheTrussHangsOnItAndOnTheFloorStands)
{
    ExampleWindow w;
    ASSERT_NE(w.truss, nullptr);
    // Kept in the user library as a GDTF import keeps the type it brings in.
    const QByteArray archive = spotArchive();
    const GdtfLibraryImporter::Result row = GdtfLibraryImporter::keepInLibrary(
        archive, GdtfImporter::parse(archive, nullptr, true), w.window.userLibraryStore());
    ASSERT_TRUE(row.ok) << row.error.toStdString();
    Asset *own = exampleFixtureType(w);
    ASSERT_NE(own, nullptr);
    const std::vector<glm::dvec3> line = w.truss->centreLineWorld();
    const auto centreAt = [&](double x) {
        const double t = (x - line.front().x) / (line.back().x - line.front().x);
        return line.front() + t * (line.back() - line.front());
    };
    const double chordZ = w.chordAt(0.0).point.z;
    const std::size_t hungAtStart = riggedLoadOf(w.truss).hung.size();
    ASSERT_GT(chordZ, 5 * kMetre);
    struct Case
    {
        const char *what;
        std::function<QListWidgetItem *()> tile;
        glm::dvec3 at;
        bool onTruss;
        double weight;
    } const cases[] = {
        {"a user library type on the truss", [&] { return w.userLibraryTile(row.assetId); }, centreAt(2 * kMetre), true,
         12.0},
        {"the drawing's own type on the truss", [&] { return w.documentTile(own->id().toString()); },
         centreAt(-3 * kMetre), true, -1.0},
        {"a user library type on the floor", [&] { return w.userLibraryTile(row.assetId); },
         centreAt(kMetre) + glm::dvec3(0.0, -4 * kMetre, -centreAt(kMetre).z), false, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QListWidgetItem *tile = c.tile();
        ASSERT_NE(tile, nullptr) << "the Library does not show it";
        const RiggedLoad before = riggedLoadOf(w.truss);
        const qsizetype count = fixturesOf(*w.doc).size();
        const QStringList steps = w.doc->undoStackNames();
        const QPoint screen = w.screenOf(c.at);
        const QPointF dropped = w.view->camera.screenToWorld(QPointF(screen));
        w.dropTile(tile, screen);
        LightingDevice *placed = w.awaitNewFixture(count);
        ASSERT_NE(placed, nullptr) << "no fixture came of the drop";
        EXPECT_EQ(w.doc->undoStackNames(), steps + QStringList{QStringLiteral("Place Fixture")});
        const glm::dvec3 world = placed->worldTransform().location;
        EXPECT_NEAR(world.x, dropped.x(), 1.0);
        const RiggedLoad after = riggedLoadOf(w.truss);
        if (!c.onTruss) {
            EXPECT_FALSE(Ops::hangOf(w.doc, placed)) << "a fixture on the floor hangs from nothing";
            EXPECT_NEAR(world.y, dropped.y(), 1.0);
            EXPECT_NEAR(world.z, 0.0, 1e-6);
            EXPECT_EQ(after.hung.size(), before.hung.size());
            continue;
        }
        const std::optional<Ops::HangInfo> hang = Ops::hangOf(w.doc, placed);
        ASSERT_TRUE(hang) << "the fixture looks hung but stands on the floor at z " << world.z;
        EXPECT_EQ(hang->member, w.truss);
        EXPECT_NEAR(VRO::testing::drawnTop(*placed), chordZ - w.chordAt(0.0).radius, 1.0)
            << "not under the bottom chord's tube";
        EXPECT_EQ(std::count(after.hung.begin(), after.hung.end(), placed), 1)
            << "the truss does not list the fixture among its hung objects";
        if (c.weight > 0.0)
            EXPECT_NEAR(after.totalWeight - before.totalWeight, c.weight, 1e-6) << "the truss's load ignores it";
        // The plan draws it above the truss, on the chord it hangs on.
        w.expectHungAbove(placed, chordSnapAt(w.truss, hang->offset / w.truss->memberLength(), RigMemberObject::Bottom,
                                              -1, QPointF(world.x, world.y))
                                      .value_or(ChordSnap{}));
    }
    for (int i = 0; i < 3; ++i)
        w.doc->undo();
    EXPECT_EQ(riggedLoadOf(w.truss).hung.size(), hungAtStart) << "undo leaves a fixture on the truss";
}

TEST(RigFixtures, TheLightingDeviceToolOffersTheDocumentsFixturesAndHangsOneOnTheTruss)
{
    ExampleWindow w;
    ASSERT_NE(w.truss, nullptr);
    Asset *type = exampleFixtureType(w);
    ASSERT_NE(type, nullptr);

    // The picker opens by itself and lists the document's fixture type.
    LightingDeviceTool *tool = chooseInFixturePicker(w.window, type->name());
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return tool->hasFixture() && tool->ghostObject(); }, 20000))
        << "choosing the row gave the tool nothing to place";

    const ChordSnap chord = w.chordAt(0.0);
    ASSERT_FALSE(chord.memberId.isNull());
    const QStringList steps = w.doc->undoStackNames();
    QPointer<SceneObject> ghost = tool->ghostObject();
    const QPoint at = w.screenOf(chord.point);
    QCursor::setPos(w.view->mapToGlobal(at));
    QTest::mouseMove(w.view, at);
    QTest::mouseClick(w.view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(test::waitUntil([&] { return w.doc->undoStackNames().size() > steps.size(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.doc->undoStackNames(), steps + QStringList{QStringLiteral("Place Fixture")});
    auto *placed = qobject_cast<LightingDevice *>(ghost.data());
    ASSERT_NE(placed, nullptr) << "the click placed no fixture";
    w.expectHungAbove(placed, chord);
}

// With the active design layer locked, a fixture put there could be neither
// edited nor deleted: a drop from the Library, a double-click on its tile (of
// the drawing or the user library), a type dropped in the 3D view and a
// click of the Lighting Device tool place nothing, not even a ghost, and say
// why. Unlocked, the same gesture places the fixture.
TEST(RigFixtures, OnALockedActiveLayerNoGesturePlacesAFixtureAndEachSaysWhy)
{
    ExampleWindow w;
    Asset *type = exampleFixtureType(w);
    ASSERT_NE(type, nullptr);
    auto *layer = qobject_cast<DesignLayer *>(w.doc->activeDesignLayer());
    ASSERT_NE(layer, nullptr);
    StatusOverlay *overlay = w.window.windowChrome().overlay();
    ASSERT_NE(overlay, nullptr);
    const QPoint onPlan = w.view->rect().center() + QPoint(0, w.view->height() / 4);
    // Kept in the user library as a GDTF import keeps the type it brings in.
    const QByteArray archive = spotArchive();
    const GdtfLibraryImporter::Result kept = GdtfLibraryImporter::keepInLibrary(
        archive, GdtfImporter::parse(archive, nullptr, true), w.window.userLibraryStore());
    ASSERT_TRUE(kept.ok) << kept.error.toStdString();
    LightingDeviceTool *tool = nullptr;
    struct Case
    {
        const char *what;
        std::function<void(bool locked)> place;
    };
    const Case cases[] = {
        {"dropped from the Library",
         [&](bool locked) {
             QListWidgetItem *tile = w.documentTile(type->id().toString());
             ASSERT_NE(tile, nullptr) << "the Library does not show it";
             w.dropTile(tile, onPlan, !locked);
         }},
        {"double-clicked in the Library",
         [&](bool) {
             QListWidgetItem *tile = w.documentTile(type->id().toString());
             ASSERT_NE(tile, nullptr) << "the Library does not show it";
             emit w.window.sidePanels().library()->itemList()->itemActivated(tile);
         }},
        {"a user library type double-clicked in the Library",
         [&](bool) {
             QListWidgetItem *tile = w.userLibraryTile(kept.assetId);
             ASSERT_NE(tile, nullptr) << "the Library does not show it";
             emit w.window.sidePanels().library()->itemList()->itemActivated(tile);
         }},
        {"a user library type dropped in the 3D view",
         [&](bool) {
             Viewport3D *view3d = w.window.viewFrames().primary3D();
             ASSERT_NE(view3d, nullptr);
             // What the view asks for on a drop of the Library's tile.
             emit view3d->libraryItemPlaceRequested(QStringLiteral("global"), kept.assetId,
                                                    w.view->camera.screenToWorld(QPointF(onPlan)));
         }},
        {"the drawing's own type dropped in the 3D view",
         [&](bool) {
             Viewport3D *view3d = w.window.viewFrames().primary3D();
             ASSERT_NE(view3d, nullptr);
             const QPointF at = w.view->camera.screenToWorld(QPointF(onPlan));
             const QVector3D hit = view3d->bakedFromDoc(glm::dvec3(at.x(), at.y(), 0.0));
             const QVector3D from = view3d->bakedFromDoc(glm::dvec3(at.x(), at.y(), 20 * kMetre));
             view3d->dragPlaceCommit(true, hit, from, hit - from, type->id().toString());
         }},
        {"clicked with the Lighting Device tool",
         [&](bool) {
             if (!tool)
                 tool = chooseInFixturePicker(w.window, type->name());
             ASSERT_NE(tool, nullptr);
             ASSERT_TRUE(test::waitUntil([&] { return tool->hasFixture(); }, 20000));
             QCursor::setPos(w.view->mapToGlobal(onPlan));
             QTest::mouseMove(w.view, onPlan);
             QTest::mouseMove(w.view, onPlan + QPoint(2, 0));
             QTest::mouseClick(w.view, Qt::LeftButton, {}, onPlan + QPoint(2, 0));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w.doc->openTransaction(QStringLiteral("Lock Design Layer"));
        layer->setLocked(true);
        w.doc->commitTransaction();
        overlay->showReady();
        const qsizetype before = fixturesOf(*w.doc).size();
        const QStringList steps = w.doc->undoStackNames();
        c.place(true);
        EXPECT_TRUE(test::waitUntil([&] {
            const QString shown = overlay->shownTextValue();
            return shown.contains(layer->name()) && shown.contains(QStringLiteral("locked"));
        })) << "nothing said why; the overlay shows \"" << overlay->shownTextValue().toStdString() << "\"";
        QCoreApplication::processEvents();
        EXPECT_EQ(fixturesOf(*w.doc).size(), before) << "a fixture landed on the locked layer";
        EXPECT_EQ(w.doc->undoStackNames(), steps);
        if (tool)
            EXPECT_EQ(tool->ghostObject(), nullptr) << "the tool shows a ghost it cannot place";

        w.doc->openTransaction(QStringLiteral("Unlock Design Layer"));
        layer->setLocked(false);
        w.doc->commitTransaction();
        const QStringList unlocked = w.doc->undoStackNames();
        c.place(false);
        ASSERT_TRUE(test::waitUntil([&] { return w.doc->undoStackNames().size() > unlocked.size(); }, 20000))
            << "unlocked, the gesture placed nothing";
        EXPECT_EQ(w.doc->undoStackNames(), unlocked + QStringList{QStringLiteral("Place Fixture")});
        EXPECT_GT(fixturesOf(*w.doc).size(), before);
        w.doc->undo();
    }
}

// The ghost a Lighting Device tool already shows goes as its layer is locked,
// a lock undone brings it back on the next move, and the document keeps no
// object of it.
TEST(RigFixtures, ALayerLockedWhileTheToolShowsItsGhostTakesTheGhostAway)
{
    ExampleWindow w;
    Asset *type = exampleFixtureType(w);
    ASSERT_NE(type, nullptr);
    auto *layer = qobject_cast<DesignLayer *>(w.doc->activeDesignLayer());
    ASSERT_NE(layer, nullptr);
    LightingDeviceTool *tool = chooseInFixturePicker(w.window, type->name());
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return tool->hasFixture() && tool->ghostObject(); }, 20000));
    const QPointer<SceneObject> ghost = tool->ghostObject();
    const qsizetype objectsWithGhost = w.doc->objects().size();

    w.doc->openTransaction(QStringLiteral("Lock Design Layer"));
    layer->setLocked(true);
    w.doc->commitTransaction();
    EXPECT_TRUE(test::waitUntil([&] { return !tool->ghostObject() && !ghost; }))
        << "the ghost of a fixture the tool cannot place stays";
    EXPECT_LT(w.doc->objects().size(), objectsWithGhost);

    w.doc->undo();
    const QPoint onPlan = w.view->rect().center() + QPoint(0, w.view->height() / 4);
    QCursor::setPos(w.view->mapToGlobal(onPlan));
    QTest::mouseMove(w.view, onPlan);
    QTest::mouseMove(w.view, onPlan + QPoint(2, 0));
    EXPECT_TRUE(test::waitUntil([&] { return tool->ghostObject() != nullptr; }, 20000))
        << "unlocked, the tool shows no ghost";
}

// A drawing never saved keeps an imported fixture type's archive in its own
// store: the Lighting Device tool shows its ghost and places it there, as a
// double-click on its Library tile does.
TEST(RigFixtures, BeforeTheFirstSaveTheLightingDeviceToolPlacesAnImportedType)
{
    MainWindow window;
    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Document *doc = window.document();
    ASSERT_NE(doc, nullptr);
    DocumentStore *store = window.sessions().activeStore();
    ASSERT_NE(store, nullptr);
    ASSERT_FALSE(store->isOpen()) << "not a drawing that was never saved";
    // What the GDTF import keeps in an untitled drawing.
    doc->openTransaction(QStringLiteral("Import GDTF Fixture"));
    Asset *type = GdtfLibraryImporter::ensureDocumentResource(doc, spotArchive(), QStringLiteral("rig-spot"),
                                                              &store->assetStore(), nullptr);
    doc->commitTransaction();
    ASSERT_NE(type, nullptr);
    ASSERT_FALSE(GdtfLibraryImporter::isUnstoredResource(type)) << "the archive was not kept";

    LightingDeviceTool *tool = chooseInFixturePicker(window, type->name());
    ASSERT_NE(tool, nullptr);
    Canvas2DView *view = window.viewFrames().designCanvas();
    ASSERT_NE(view, nullptr);
    const QPoint at = view->rect().center();
    QCursor::setPos(view->mapToGlobal(at));
    QTest::mouseMove(view, at);
    ASSERT_TRUE(test::waitUntil([&] { return tool->hasFixture() && tool->ghostObject(); }, 20000))
        << "the tool shows no ghost of the type";

    const QStringList steps = doc->undoStackNames();
    QPointer<SceneObject> ghost = tool->ghostObject();
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(test::waitUntil([&] { return doc->undoStackNames().size() > steps.size(); }, 20000))
        << "the click placed nothing";
    EXPECT_EQ(doc->undoStackNames(), steps + QStringList{QStringLiteral("Place Fixture")});
    ASSERT_TRUE(ghost) << "the placed fixture is gone";
    EXPECT_NE(qobject_cast<LightingDevice *>(ghost.data()), nullptr);
    doc->undo();
    EXPECT_FALSE(ghost) << "one undo takes the placement back";
}

// Put down in the 3D view, by a drop on the truss, or by a double-click on
// the Library tile while the view's middle lies on the truss: the fixture
// hangs on it as the plan's drop hangs it.
TEST(RigFixtures, AFixtureDroppedOnTheTrussInThreeDOrDoubleClickedOntoItHangsOnIt)
{
    ExampleWindow w;
    ASSERT_NE(w.truss, nullptr);
    Asset *type = exampleFixtureType(w);
    ASSERT_NE(type, nullptr);
    Viewport3D *view3d = w.window.viewFrames().primary3D();
    ASSERT_NE(view3d, nullptr);
    struct Case
    {
        const char *what;
        double x;
        std::function<void(const ChordSnap &)> place;
    };
    const Case cases[] = {
        {"dropped in the 3D view", -4 * kMetre,
         [&](const ChordSnap &chord) {
             // The scene's pick of the chord under the cursor, and the ray
             // that comes down onto it.
             const QVector3D hit = view3d->bakedFromDoc(chord.point);
             const QVector3D from = view3d->bakedFromDoc(chord.point + glm::dvec3(0.0, 0.0, 20 * kMetre));
             view3d->dragPlaceCommit(true, hit, from, hit - from, type->id().toString());
         }},
        {"double-clicked in the Library", 2 * kMetre,
         [&](const ChordSnap &chord) {
             w.view->camera.center = QPointF(chord.point.x, chord.point.y);
             QListWidgetItem *tile = w.documentTile(type->id().toString());
             ASSERT_NE(tile, nullptr) << "the Library does not show it";
             // What a double-click or Enter on the tile emits.
             emit w.window.sidePanels().library()->itemList()->itemActivated(tile);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ChordSnap chord = w.chordAt(c.x);
        ASSERT_FALSE(chord.memberId.isNull());
        const qsizetype before = fixturesOf(*w.doc).size();
        const QStringList steps = w.doc->undoStackNames();
        c.place(chord);
        LightingDevice *placed = w.awaitNewFixture(before);
        ASSERT_NE(placed, nullptr) << "no fixture came of it";
        w.expectHungAbove(placed, chord);
        EXPECT_EQ(w.doc->undoStackNames(), steps + QStringList{QStringLiteral("Place Fixture")});
        w.doc->undo();
        EXPECT_EQ(fixturesOf(*w.doc).size(), before) << "one undo takes it back";
    }
}
