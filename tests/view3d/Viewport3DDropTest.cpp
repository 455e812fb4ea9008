// Library drags over the 3D view without its scene: where a drop lands,
// what each payload places (actors, deferred fixtures, stored models,
// library rows), hostile payloads, and the ghost's triangles and lines.
#include "view3d/Viewport3DDragGhost.h"
#include "view3d/Viewport3D.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "mesh/model/Model3DImporter.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/DocumentAssetStore.h"
#include "view3d/DropPlacement.h"
#include "view3d/Viewport3DInternal.h"

#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"
#include "tests/view3d/DragGhostFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include <glm/geometric.hpp>

#include <cmath>

using namespace VRO;

namespace {

// Compared whole against what dropFailed carries, so a change of wording in the view, down to the
// dash, has to be made here too.
const QString kUnresolved = QStringLiteral("Couldn't add the dragged item to the scene \u2014 it no longer refers to a "
                                           "valid asset in this document. Try dragging it again from the Library.");

// Counts by QMetaObject::cast, which also accepts subclasses: an object derived from the asked
// type adds to n just as an exact match does.
int countOf(Document &doc, const QMetaObject &type)
{
    int n = 0;
    for (const auto &object : doc.objects())
        n += type.cast(object.get()) ? 1 : 0;
    return n;
}

// Member order matters. The spies connect to view in the initialiser list, so view must be
// declared before them; doc and store come before view and so outlive it, because members are
// destroyed in reverse.
struct Viewport3DDrops : ::testing::Test
{
    Viewport3DDrops()
        : failed(&view, &Viewport3D::dropFailed)
        , requests(&view, &Viewport3D::libraryItemPlaceRequested)
    {
        view.setDocument(&doc);
        // An origin away from zero makes the conversions show. Code that skipped it on one side
        // only would land 1000 off in x and 2000 off in y.
        view.bakeOrigin = QPointF(1000, 2000);
    }
    // A drop on a surface at the document point p.
    void commitAt(const glm::dvec3 &p, const QString &payload)
    {
        // The hit flag is true, so the surface point decides where the drop lands, and the eye
        // 5000 above it with its downward ray must not matter. A commit at z 300 therefore stays
        // at 300 and does not fall to the ground.
        view.dragPlaceCommit(true, view.bakedFromDoc(p), view.bakedFromDoc(p + glm::dvec3(0, 0, 5000)),
                             QVector3D(0, -1, 0), payload);
    }
    Asset *symbol() { return test::squareSymbol(doc); }
    // The message of each dropFailed since the spy was last cleared, oldest first. Comparing the
    // whole list checks the number of messages and their text at once.
    QStringList failures() const
    {
        QStringList all;
        for (const QList<QVariant> &args : failed)
            all << args.first().toString();
        return all;
    }

    Document doc;
    DocumentAssetStore store;
    Viewport3D view;
    QSignalSpy failed;
    QSignalSpy requests;
};

} // namespace

TEST_F(Viewport3DDrops, ADropLandsOnTheSurfaceHitOrOnTheGroundAlongTheRay)
{
    // Without a hit the ray is followed to document z 0. The slanted one starts 1000 up and falls
    // one unit for each unit of x, so it lands at x 1000. When the ground is not ahead (a level
    // ray, one pointing up, or an eye already below it) the expected point is the eye itself.
    const struct
    {
        const char *name;
        bool hit;
        // Read for hit cases alone; the others leave it empty and pass a default vector in its
        // place.
        glm::dvec3 surface;
        glm::dvec3 eye;
        QVector3D dir;
        glm::dvec3 expected;
    } cases[] = {
        {"on a deck top", true, {300, 400, 300}, {0, 0, 5000}, {0, -1, 0}, {300, 400, 300}},
        {"nothing hit: straight down", false, {}, {300, 400, 5000}, {0, -1, 0}, {300, 400, 0}},
        // Down and along baked x (document x) at 45 degrees.
        {"nothing hit: slanted", false, {}, {0, 0, 1000}, {1, -1, 0}, {1000, 0, 0}},
        {"along the ground", false, {}, {10, 20, 30}, {1, 0, 0}, {10, 20, 30}},
        {"the ground behind the eye", false, {}, {10, 20, 30}, {0, 1, 0}, {10, 20, 30}},
        {"below the ground, looking down", false, {}, {10, 20, -30}, {0, -1, 0}, {10, 20, -30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const glm::dvec3 at =
            view.resolveDropDoc(c.hit, c.hit ? view.bakedFromDoc(c.surface) : QVector3D(), view.bakedFromDoc(c.eye),
                                c.dir);
        // The baked points travel as QVector3D, which holds floats. Near 2000 a float is good to
        // about 1e-4, hence a tolerance of 1e-3 and no exact comparison.
        EXPECT_NEAR(at.x, c.expected.x, 1e-3);
        EXPECT_NEAR(at.y, c.expected.y, 1e-3);
        EXPECT_NEAR(at.z, c.expected.z, 1e-3);
    }
}

TEST_F(Viewport3DDrops, ASymbolBecomesOneActorAtTheHitPoint)
{
    Asset *asset = symbol();
    // Creating the symbol may itself leave undo steps. Clearing them lets the check below compare
    // the whole stack with the one step the drop makes.
    doc.clearUndos();
    LogCapture trace("vro.dragdrop");
    commitAt({250, -120, 300}, asset->id().toString());
    ASSERT_EQ(countOf(doc, Actor::staticMetaObject), 1);
    // Relies on new objects being appended: the one just placed is the last in the document.
    Actor *actor = qobject_cast<Actor *>(doc.objects().back().get());
    ASSERT_NE(actor, nullptr);
    EXPECT_NEAR(actor->location().x, 250, 1e-3);
    EXPECT_NEAR(actor->location().y, -120, 1e-3);
    EXPECT_NEAR(actor->location().z, 300, 1e-3);
    // The actor points back at the very asset that was dragged, not at a copy of it.
    EXPECT_EQ(actor->assetDef().linkedObject(), asset);
    // Comparing the full list shows that creating and positioning the actor make one step, so a
    // single undo takes back the drop.
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Place Asset")});
    EXPECT_TRUE(failures().isEmpty());
    const QString lines = trace.take().join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("surface : 3d-viewport"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("place   : symbol-actor on 3d-viewport"))) << lines.toStdString();

    // The window is told of the new object.
    QList<DocumentObject *> told;
    // The notice has to arrive during the commit: told is read straight afterwards, with no turn
    // of the event loop between.
    view.gestures().drop->setDroppedNotice([&](DocumentObject *object) { told << object; });
    commitAt({0, 0, 0}, asset->id().toString());
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first(), doc.objects().back().get());
}

// Every payload that names nothing placeable creates nothing and leaves no
// step; those that got as far as a lookup say so.
TEST_F(Viewport3DDrops, HostileSymbolAndPlacePayloadsCreateNothing)
{
    view.setAssetStore(&store);
    // 1 << 20 is 1,048,576 characters, enough to show that an absurdly long payload gets the same
    // answer as a short wrong one.
    const QString huge(1 << 20, QLatin1Char('a'));
    // These bytes are stored under an fbx label although they are no model. The case below expects
    // a message, which needs a non-empty id from here, since an empty payload is turned away in
    // silence.
    const QString notAModel =
        Model3DImporter::ingestModel(&store, "not a model", QStringLiteral("fbx"), QStringLiteral("junk"));
    // Its id is well formed and is found in the document, so this case gets past the lookup and
    // fails on the object's type.
    auto *rect = doc.addObject<RectangleObject>();
    // A place payload needs a non-empty source before a real line feed. The one with backslash n
    // holds two ordinary characters and no line feed, and a leading line feed leaves the source
    // empty. Both are dropped without a word, like the empty symbol payload.
    const struct
    {
        const char *name;
        bool place; // the library-place payload, else the symbol one
        QString payload;
        bool told;
    } cases[] = {
        {"symbol empty", false, QString(), false},
        {"symbol garbage", false, QStringLiteral("not-an-id"), true},
        {"symbol binary", false, QString::fromUtf8("\x01\xff\n\x7f"), true},
        {"symbol unknown id", false, UniqueId().toString(), true},
        {"symbol huge", false, huge, true},
        {"symbol a stored asset that is no model", false, notAModel, true},
        {"symbol a document object that is no asset", false, rect->id().toString(), true},
        {"place empty", true, QString(), false},
        {"place without a line feed", true, QStringLiteral("source-item"), false},
        {"place with a leading line feed", true, QStringLiteral("\nitem"), false},
        {"place with only a line feed", true, QStringLiteral("\n"), false},
        {"place with backslash n", true, QStringLiteral("source\\nitem"), false},
        {"place huge", true, huge, false},
    };
    // The rectangle was added above, so the stack is cleared after the setup; from here on every
    // case must leave it empty.
    doc.clearUndos();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString &payload = c.payload;
        // View and spies are shared by all the cases, so messages from the case before have to go
        // first.
        failed.clear();
        const size_t count = doc.objects().size();
        if (c.place)
            view.dragPlaceLibraryItem(false, {}, {0, 100, 0}, {0, -1, 0}, payload);
        else
            view.dragPlaceCommit(false, {}, {0, 100, 0}, {0, -1, 0}, payload);
        // Fixtures are placed on a later turn of the event loop. Running the pending events brings
        // any late object or message out before the checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(failures(), c.told ? QStringList{kUnresolved} : QStringList());
        EXPECT_EQ(requests.count(), 0);
        EXPECT_EQ(doc.objects().size(), count);
        EXPECT_TRUE(doc.undoStackNames().isEmpty());
        // A failed drop must not leave a transaction open, or later edits would fall into it.
        EXPECT_FALSE(doc.hasActiveTransaction());
    }
    // Without a document nothing is looked up and nobody is told.
    view.setDocument(nullptr);
    // The last case in the table expected no message and cleared the spy when it began, so the
    // count starts from zero here.
    view.dragPlaceCommit(false, {}, {0, 100, 0}, {0, -1, 0}, UniqueId().toString());
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(Viewport3DDrops, LibraryPayloadsSplitAtTheFirstLineFeed)
{
    // Just the first line feed divides: "lib-1\nitem\n7" gives the source "lib-1" and the item
    // "item\n7", with the second line feed kept. An empty item is passed on, whereas an empty
    // source is refused in the test above.
    const struct
    {
        QString payload;
        QString source;
        QString item;
    } cases[] = {
        {QStringLiteral("lib-1\nitem"), QStringLiteral("lib-1"), QStringLiteral("item")},
        {QStringLiteral("lib-1\nitem\n7"), QStringLiteral("lib-1"), QStringLiteral("item\n7")},
        {QStringLiteral("lib-1\n"), QStringLiteral("lib-1"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.payload.toStdString());
        requests.clear();
        // No surface is hit, so the ray goes from 900 up straight down to the ground and keeps x
        // 70 and y 80.
        view.dragPlaceLibraryItem(false, {}, view.bakedFromDoc({70, 80, 900}), {0, -1, 0}, c.payload);
        ASSERT_EQ(requests.count(), 1);
        EXPECT_EQ(requests[0][0].toString(), c.source);
        EXPECT_EQ(requests[0][1].toString(), c.item);
        // The third argument is a plan point in document coordinates, with the bake origin already
        // added back. It carries no height.
        const QPointF at = requests[0][2].toPointF();
        EXPECT_NEAR(at.x(), 70, 1e-3);
        EXPECT_NEAR(at.y(), 80, 1e-3);
    }
    // For this kind of payload the view just emits a request. Placing the item is up to whoever
    // receives it, so the document has to stay as it was.
    EXPECT_TRUE(doc.undoStackNames().isEmpty());
    EXPECT_TRUE(failures().isEmpty());
}

TEST_F(Viewport3DDrops, AFixtureIsPlacedOnTheNextTurnAndAVanishedOneIsReported)
{
    view.setAssetStore(&store);
    Asset *spot = GdtfLibraryImporter::ensureDocumentResource(
        &doc, test::oneBodyGdtf(test::glbBoxFrom(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f)), QStringLiteral("spot"),
        &store, nullptr);
    ASSERT_NE(spot, nullptr);
    // Importing the fixture's resource is setup; its steps are cleared so that the stack can be
    // compared whole after the drop.
    doc.clearUndos();
    commitAt({100, 200, 300}, spot->id().toString());
    EXPECT_EQ(countOf(doc, LightingDevice::staticMetaObject), 0) << "nothing during the drop itself";
    // waitUntil lets the queued placement run. The assertion also guards the loop below: with
    // exactly one device present, the pointer it leaves behind is set.
    ASSERT_TRUE(test::waitUntil([&] { return countOf(doc, LightingDevice::staticMetaObject) == 1; }));
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Place Fixture")});
    const LightingDevice *device = nullptr;
    for (const auto &object : doc.objects())
        if (auto *d = qobject_cast<LightingDevice *>(object.get()))
            device = d;
    // A fixture keeps the height of the surface it was dropped on, unlike a stored model, which
    // gets a height of its own.
    EXPECT_NEAR(device->location().z, 300, 1e-3);
    EXPECT_TRUE(failures().isEmpty());

    // Its archive gone: reported with its name, and nothing is left behind.
    Asset *broken = doc.addObject<Asset>();
    broken->setName(QStringLiteral("Spot 2"));
    // An archive id that the store does not hold: the asset is still taken for a fixture, and the
    // trouble shows when the queued placement tries to load it.
    broken->attributeByName(QStringLiteral("GdtfArchiveId"))->fromVariant(QStringLiteral("missing-archive"));
    doc.clearUndos();
    // Taken after the broken asset was added, so that asset is part of the count. The later checks
    // reuse the number, as none of those drops may add an object.
    const size_t count = doc.objects().size();
    commitAt({0, 0, 0}, broken->id().toString());
    ASSERT_TRUE(test::waitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(failures().first(),
              QStringLiteral("Couldn't add the fixture \"Spot 2\" to the scene \u2014 its source data is missing. "
                             "This can happen if the fixture's file was removed by Purge Unused; undo the purge, or "
                             "re-import the fixture from the Library."));
    EXPECT_EQ(doc.objects().size(), count);
    EXPECT_TRUE(doc.undoStackNames().isEmpty());
    EXPECT_FALSE(doc.hasActiveTransaction());

    // The store or the view gone before the next turn: nothing at all.
    commitAt({0, 0, 0}, spot->id().toString());
    // The commit has queued its placement but not run it. The store therefore has to be looked at
    // when the placement runs, not just when it is queued.
    view.setAssetStore(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc.objects().size(), count);
    // Still the one message about the missing archive; losing the store adds none.
    EXPECT_EQ(failed.count(), 1);
    auto other = std::make_unique<Viewport3D>();
    other->setDocument(&doc);
    other->setAssetStore(&store);
    other->dragPlaceCommit(true, {}, {}, {0, -1, 0}, spot->id().toString());
    // The view is destroyed while its placement is queued, and the events run afterwards must not
    // reach it. The spies listen to the other view, so here the object count is the check.
    other.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(doc.objects().size(), count);

    // The dragged asset deleted during the drag.
    Asset *gone = symbol();
    const QString id = gone->id().toString();
    // The preview resolves the asset while it still exists. The commit must look the id up again
    // and not reuse what the preview found, because the asset is removed in between.
    view.dragPlacePreview(false, {}, {0, 100, 0}, {0, -1, 0}, id);
    doc.removeObject(gone->id());
    const size_t before = doc.objects().size();
    doc.clearUndos();
    view.dragPlaceCommit(false, {}, {0, 100, 0}, {0, -1, 0}, id);
    // last(), since the message about the missing archive is still in the spy.
    EXPECT_EQ(failures().last(), kUnresolved);
    EXPECT_EQ(doc.objects().size(), before);
    EXPECT_TRUE(doc.undoStackNames().isEmpty());
}

TEST_F(Viewport3DDrops, AStoredModelIsPlacedAtTheHitsPlanPoint)
{
    view.setAssetStore(&store);
    // VRO_TEST_DATA_DIR has to be a string literal defined by the build, as it is joined to the
    // path at compile time.
    QFile file(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/three.glb"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The id the store returns serves as the payload, so a stored model comes in through the same
    // commit as a symbol or a fixture.
    const QString model = Model3DImporter::ingestModel(&store, file.readAll(), QStringLiteral("glb"), QString());
    ASSERT_FALSE(model.isEmpty());
    doc.clearUndos();
    const size_t before = doc.objects().size();
    commitAt({4000, 5000, 800}, model);
    EXPECT_TRUE(failures().isEmpty());
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Import 3D Model")});
    // This file gives four new objects, all in the one undo step checked above, with the group
    // added last. Replacing the test model may change the number.
    ASSERT_EQ(doc.objects().size(), before + 4);
    auto *group = dynamic_cast<SceneGroup *>(doc.objects().back().get());
    ASSERT_NE(group, nullptr);
    // Its height is the model placement's own, not the deck's.
    EXPECT_LT(group->location().z, 800 - 1);
}

TEST_F(Viewport3DDrops, TheGhostIsBuiltOncePerPayloadAndClearedWhenTheDragEnds)
{
    view.setAssetStore(&store);
    Asset *riser = symbol();
    Asset *spot = GdtfLibraryImporter::ensureDocumentResource(
        &doc, test::oneBodyGdtf(test::glbBoxFrom(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f)), QStringLiteral("spot"),
        &store, nullptr);
    ASSERT_NE(spot, nullptr);
    // A reference to the live state, not a snapshot: each check below sees what the latest call
    // left in it.
    const DragPlaceState &state = view.gestures().drop->state();
    EXPECT_FALSE(state.dragActive);

    // Three previews at x 0, 10 and 20 with one payload. The ghost is built for the first, and the
    // drop point follows to 20.
    for (int step = 0; step < 3; ++step)
        view.dragPlacePreview(false, {}, view.bakedFromDoc({10.0 * step, 0, 100}), {0, -1, 0}, riser->id().toString());
    EXPECT_TRUE(state.dragActive);
    EXPECT_EQ(state.ghostBuilds, 1) << "moving the drag only moves the ghost";
    EXPECT_FALSE(state.dragPreviewEntries.isEmpty());
    EXPECT_TRUE(state.dragFixtureTriangles.isEmpty()) << "a symbol has a flat ghost";
    EXPECT_NEAR(state.dragDropPoint.x, 20, 1e-3);

    // Another payload in the same drag forces a second build. Twelve triangles of three corners
    // make the 36 expected below.
    view.dragPlacePreview(false, {}, {0, 100, 0}, {0, -1, 0}, spot->id().toString());
    EXPECT_EQ(state.ghostBuilds, 2);
    EXPECT_EQ(state.dragFixtureTriangles.size(), 36) << "the body's twelve triangles";

    // An empty payload ends the drag, as the leave does.
    view.dragPlacePreview(false, {}, {0, 100, 0}, {0, -1, 0}, QString());
    EXPECT_FALSE(state.dragActive);
    EXPECT_TRUE(state.dragFixtureTriangles.isEmpty());
    // The remembered id is dropped as well as the ghost, so nothing is left for a later preview to
    // mistake for the same drag.
    EXPECT_TRUE(state.dragSymbolId.isNull());
    view.dragPlacePreview(false, {}, {0, 100, 0}, {0, -1, 0}, spot->id().toString());
    view.dragPlaceEnd();
    EXPECT_FALSE(state.dragActive);
    EXPECT_TRUE(state.dragPreviewEntries.isEmpty());
    // A drop ends the preview before it places.
    view.dragPlacePreview(false, {}, {0, 100, 0}, {0, -1, 0}, riser->id().toString());
    view.dragPlaceCommit(false, {}, {0, 100, 0}, {0, -1, 0}, riser->id().toString());
    EXPECT_FALSE(state.dragActive);
    // QStringList::endsWith compares the last entry. The setup steps were not cleared in this
    // test, so the whole stack cannot be compared.
    EXPECT_TRUE(doc.undoStackNames().endsWith(QStringLiteral("Place Asset")));
}

TEST(DragGhost, FixtureTrianglesFollowTheGeometryTreeAndTheModelScale)
{
    using test::ghostPart;
    // glTF boxes have y up. The box of 100 by 200 by 60 comes out 1000 in x, 600 in y and 2000 in
    // z, so mesh y turns into document z and mesh z into document y.
    const QByteArray unit = test::glbBoxFrom(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    const QByteArray milli = test::glbBoxFrom(0, 0, 0, 100, 200, 60);
    const QByteArray centi = test::glbBoxFrom(0, 0, 0, 10, 10, 10);
    const QByteArray metre = test::glbBoxFrom(0, 0, 0, 2, 2, 2);
    struct Box
    {
        glm::dvec3 min, max;
    };
    // Starts inside out, so the first corner sets both ends. An empty list would return that
    // inverted box, which is why cases without corners skip the comparison.
    const auto boxOf = [](const QList<glm::dvec3> &corners) {
        Box b{glm::dvec3(1e30), glm::dvec3(-1e30)};
        for (const glm::dvec3 &c : corners) {
            b.min = glm::min(b.min, c);
            b.max = glm::max(b.max, c);
        }
        return b;
    };
    // Declared sizes are in metres and override the mesh's own: a cube of side 1 declared 0.2 long
    // becomes 2000 in x, from -1000 to 1000.
    GdtfImporter::GeoPart declared = ghostPart(QStringLiteral("unit"), unit);
    declared.length = 0.2;
    declared.width = 0.4;
    declared.height = 0.3;
    // Its parent is part 0. The matrix is three rows of four, so entry 11 is the shift in z: one
    // metre lifts the cube from -5000..5000 to 5000..15000.
    GdtfImporter::GeoPart raised = ghostPart(QStringLiteral("unit"), unit, 0);
    raised.local[11] = 1.0; // one metre up its parent
    GdtfImporter::GeoPart turned = ghostPart(QStringLiteral("metre"), metre);
    // Here x becomes -y and y becomes x, so a box from 0 to 20000 on each axis ends up at
    // -20000..0 in x and stays positive in y.
    turned.local = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}; // a quarter turn about z
    // Names part 1 as its parent while standing before it in the list. Its own shift of one metre
    // in x, entry 3, still counts and gives 5000..15000.
    GdtfImporter::GeoPart later = ghostPart(QStringLiteral("unit"), unit, 1);
    later.local[3] = 1.0;
    // Boxes are in document units, 10000 to the metre. Where no size is declared, the box 200 tall
    // is taken as millimetres (200 gives 2000), the 10 one as centimetres (10 gives 1000) and the
    // 2 one as metres (2 gives 20000). The format must match exactly: "GLB" in capitals adds
    // nothing.
    const struct
    {
        const char *name;
        QList<GdtfImporter::GeoPart> parts;
        // Three corners a triangle and twelve triangles a box: 36 for one part, 72 for two.
        qsizetype corners;
        Box box;
    } cases[] = {
        {"declared sizes: length x, width y, height z", {declared}, 36, {{-1000, -2000, -1500}, {1000, 2000, 1500}}},
        {"millimetres", {ghostPart(QStringLiteral("mm"), milli)}, 36, {{0, 0, 0}, {1000, 600, 2000}}},
        {"centimetres", {ghostPart(QStringLiteral("cm"), centi)}, 36, {{0, 0, 0}, {1000, 1000, 1000}}},
        {"metres", {ghostPart(QStringLiteral("m"), metre)}, 36, {{0, 0, 0}, {20000, 20000, 20000}}},
        {"a child under its parent",
         {ghostPart(QStringLiteral("unit"), unit), raised},
         72,
         {{-5000, -5000, -5000}, {5000, 5000, 15000}}},
        {"a parent listed later counts as none",
         {later, ghostPart(QStringLiteral("unit"), unit)},
         72,
         {{-5000, -5000, -5000}, {15000, 5000, 5000}}},
        {"a rotated part", {turned}, 36, {{-20000, 0, 0}, {0, 20000, 20000}}},
        {"gltf and no format count", {ghostPart(QStringLiteral("a"), unit, -1, QStringLiteral("gltf")),
                                       ghostPart(QStringLiteral("b"), unit, -1, QString())}, 72,
         {{-5000, -5000, -5000}, {5000, 5000, 5000}}},
        {"3ds, other spellings and no mesh add nothing",
         {ghostPart(QStringLiteral("a"), unit, -1, QStringLiteral("3ds")),
          ghostPart(QStringLiteral("b"), unit, -1, QStringLiteral("GLB")), ghostPart(QStringLiteral("c"), {})},
         0,
         {}},
        {"an unreadable mesh adds nothing", {ghostPart(QStringLiteral("x"), QByteArray("glTF garbage"))}, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GdtfImporter::GdtfFixture fixture;
        fixture.ok = true;
        fixture.parts = c.parts;
        const QList<glm::dvec3> corners = v3d_detail::fixtureGhostTriangles(fixture);
        ASSERT_EQ(corners.size(), c.corners);
        if (!c.corners)
            continue;
        const Box b = boxOf(corners);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(b.min[k], c.box.min[k], 1e-3) << "axis " << k;
            EXPECT_NEAR(b.max[k], c.box.max[k], 1e-3) << "axis " << k;
        }
    }
    // The same part that draws above, but ok is not set; a fixture that was not read successfully
    // gives no ghost at all.
    GdtfImporter::GdtfFixture invalid;
    invalid.parts = {ghostPart(QStringLiteral("unit"), unit)};
    EXPECT_TRUE(v3d_detail::fixtureGhostTriangles(invalid).isEmpty());
}

TEST(DragGhost, BrokenIndicesAreSkippedAndHeavyFixturesShowBoxes)
{
    using test::ghostPart;
    // Two triangles, the second with an index past the positions: the
    // reader refuses the mesh, and its part adds nothing.
    const QByteArray broken = test::glbMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 1, 3});
    GdtfImporter::GdtfFixture fixture;
    fixture.ok = true;
    // The second part has two positions and two indices, too few for one triangle, so neither part
    // adds a corner.
    fixture.parts = {ghostPart(QStringLiteral("b"), broken), ghostPart(QStringLiteral("short"),
                                                                        test::glbMesh({0, 0, 0, 1, 0, 0}, {0, 1}))};
    EXPECT_TRUE(v3d_detail::fixtureGhostTriangles(fixture).isEmpty());

    // Just under the budget by distinct files (one file used twice counts
    // once): meshes; over it: twelve box triangles a part.
    const QByteArray big = test::glbOfSize(3 * 1024 * 1024);
    // Leaves about 2000 bytes of the budget free. The assertion below makes sure the generated
    // sizes really stay inside it.
    const QByteArray small = test::glbOfSize(v3d_detail::kGhostMeshBudget - big.size() - 2000);
    ASSERT_LE(big.size() + small.size(), v3d_detail::kGhostMeshBudget);
    // Counted per part, the 3 MiB file would go in twice and break the budget. Counted per file,
    // the total still fits.
    fixture.parts = {ghostPart(QStringLiteral("big"), big), ghostPart(QStringLiteral("big"), big),
                     ghostPart(QStringLiteral("small"), small)};
    const qsizetype meshCorners = v3d_detail::fixtureGhostTriangles(fixture).size();
    // Boxes for three parts would give exactly 108 corners, so more than that means the real
    // meshes were used.
    EXPECT_GT(meshCorners, 3 * 36);
    // Another 4000 bytes exceed the 2000 left. Every part then turns into a box, the small new one
    // included: 4 times 36 is 144 corners.
    fixture.parts.append(ghostPart(QStringLiteral("one more"), test::glbOfSize(4000)));
    EXPECT_EQ(v3d_detail::fixtureGhostTriangles(fixture).size(), 4 * 36);
}

TEST(DragGhost, TheDrawnGhostLeavesOutDegenerateTrianglesAndLaysTheFlatGhostAtTheDropPoint)
{
    const QPointF origin(100, 200);
    const glm::dvec3 at(1000, 2000, 300);
    v3d_detail::Accum fill;
    // A proper triangle, one of zero area and one of coincident corners;
    // a trailing corner of no triangle.
    const QList<glm::dvec3> triangles = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 0}, {50, 0, 0},
                                         {100, 0, 0}, {5, 5, 5}, {5, 5, 5},   {5, 5, 5}, {1, 1, 1}};
    // Of the ten corners, the second triple lies on one line, the third is a single point and the
    // last corner has no partners. Just the first triangle remains, as three vertices and three
    // indices.
    v3d_detail::appendFixtureGhost(fill, triangles, at, origin);
    ASSERT_EQ(fill.idx.size(), 3u);
    ASSERT_EQ(fill.vertexCount(), 3u);
    const float *v = fill.v.data();
    // Position comes first in each vertex: 1000 - 100 = 900, the height 300, then 2000 - 200 =
    // 1800. The normal starts at float 3 and the colour at float 6, which puts alpha at float 9.
    EXPECT_FLOAT_EQ(v[0], float(at.x - origin.x()));
    EXPECT_FLOAT_EQ(v[1], float(at.z));
    EXPECT_FLOAT_EQ(v[2], float(at.y - origin.y()));
    EXPECT_FLOAT_EQ(v[4], 1.0f) << "an upward normal is baked y up";
    // Works out at about 0.896, so the red of the fill is expected near 0.650.
    const float shade = float(0.8210680832141204 * 0.58 + 0.42);
    EXPECT_NEAR(v[6], 185.0 / 255.0 * shade, 1e-5);
    EXPECT_FLOAT_EQ(v[9], 0.3f);

    AssetPreviewEntry filled;
    filled.path.addRect(QRectF(0, 0, 10, 10));
    filled.filled = true;
    // The half transparent fill is weakened further by the ghost's own 0.3: 128 / 255 * 0.3 is
    // about 0.15, the alpha looked for in each fill vertex.
    filled.fillColor = QColor(255, 0, 0, 128);
    filled.strokeColor = Qt::blue;
    AssetPreviewEntry open;
    open.path.moveTo(0, 0);
    open.path.lineTo(10, 0);
    open.path.lineTo(10, 10);
    open.strokeColor = Qt::green;
    // Marked as filled but given no colour. It must add neither fill nor lines: a fill would break
    // the alpha check, and its outline would raise the index count of 12.
    AssetPreviewEntry invisible;
    invisible.path.addRect(QRectF(0, 0, 5, 5));
    invisible.filled = true;
    v3d_detail::Accum flatFill, lines;
    v3d_detail::appendFlatGhost(flatFill, lines, {filled, open, invisible}, at, origin);
    EXPECT_FALSE(flatFill.empty());
    // Steps one whole vertex at a time. Each must sit at the drop height of 300, as the flat ghost
    // has no thickness.
    for (size_t i = 0; i < flatFill.v.size(); i += v3d_detail::Accum::kFloats) {
        EXPECT_FLOAT_EQ(flatFill.v[i + 1], float(at.z));
        EXPECT_NEAR(flatFill.v[i + 9], 128 / 255.0 * 0.3, 1e-5);
    }
    // A closed rectangle's four sides and the open path's two, no closing one.
    EXPECT_EQ(lines.idx.size(), 2u * (4 + 2));
    EXPECT_FLOAT_EQ(lines.bounds.mn[0], float(at.x - origin.x()));
    // The path's y runs along document y, which is baked z: 2000 + 10 - 200 gives 1810.
    EXPECT_FLOAT_EQ(lines.bounds.mx[2], float(at.y + 10 - origin.y()));
    EXPECT_FLOAT_EQ(lines.v[9], 0.3f);
}
