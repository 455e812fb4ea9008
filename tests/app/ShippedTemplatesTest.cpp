/*
 * Checks the listing, naming and copying of template documents in ShippedTemplates, then opens the
 * real example document and checks its contents and how it behaves under a drag. The first group
 * of tests uses the Templates fixture, which pairs a temporary folder of made-up templates with
 * the user folder that copies land in, and that user folder is shared state emptied before a test
 * starts. The example tests copy the document, load it through OpenedOnPlan and read both the
 * scene objects and what the plan harness recorded for them. The small helpers walk groups
 * recursively, so a fixture built from parts is judged by all of its members.
 */
#include "app/ShippedTemplates.h"
#include "ops/RiggingOps.h"
#include "render2d/providers/ProviderTestSupport.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/DmxPatch.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RiggedLoad.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/StageObject.h"
#include "storage/DocumentStore.h"
#include "support/PrivateHome.h"
#include "tools/MoveNudgeTool.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <set>

using namespace VRO;

namespace {

// Creates the parent folders first, since QFile does not make them, and truncates whatever was
// there. The assertion leaves just this helper when opening fails; the calling test carries on and
// is marked as failed.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// A file that cannot be opened and an empty file both give an empty array, so callers compare with
// non-empty content to prove that a copy exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Templates : public ::testing::Test
{
protected:
    // The user folder outlives a single test, unlike the temporary one. Without this removal, a
    // stable copy left by one test would be returned by the next, and the check for leftovers
    // after failed copies would find old files.
    void SetUp() override
    {
        ASSERT_TRUE(m_shipped.isValid());
        QDir(ShippedTemplates::userFolder()).removeRecursively();
    }
    // Builds a path without creating anything, which lets the tests name missing files too.
    QString shipped(const QString &name) const { return m_shipped.filePath(name); }

    // GoogleTest makes a new fixture object for each test, so this folder starts empty and is
    // deleted with its contents when the test ends.
    QTemporaryDir m_shipped;
};

} // namespace

TEST_F(Templates, ListsByNameWithTheExampleLast)
{
    struct Case
    {
        const char *name;
        QStringList files;
        QStringList expected;
    };
    // The second case sorts Zoo before EXAMPLE, against the alphabet, which shows that the example
    // is recognised whatever its case. The first does the same for Example against club.
    const std::vector<Case> cases = {
        {"example last", {"club.VRO", "Example.VRO", "Arena.VRO"}, {"Arena.VRO", "club.VRO", "Example.VRO"}},
        {"example in capitals", {"EXAMPLE.VRO", "Zoo.VRO"}, {"Zoo.VRO", "EXAMPLE.VRO"}},
        {"other files and hidden ones left out", {"notes.txt", ".Hidden.VRO", "b.VRO"}, {"b.VRO"}},
        {"empty folder", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // One byte is not a document, so the listing has to go by file name alone; a version that
        // opened the files to check them would return nothing here.
        for (const QString &file : c.files)
            writeFile(dir.filePath(file), "x");
        QStringList expected;
        // The expected entries are absolute paths, and comparing string lists also compares their
        // order, so both the sorting and the form of the path are checked.
        for (const QString &file : c.expected)
            expected << QFileInfo(dir.filePath(file)).absoluteFilePath();
        EXPECT_EQ(ShippedTemplates::templatePathsIn(dir.path()), expected);
    }
    // A folder that does not exist is treated like an empty one.
    EXPECT_TRUE(ShippedTemplates::templatePathsIn(m_shipped.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST_F(Templates, DisplayNameDropsTheLastExtension)
{
    // Only the part after the last dot goes: Show.v2.VRO keeps its inner dot and becomes Show.v2.
    // A name that is nothing but an extension gives an empty string, and one without a dot stays
    // whole.
    const std::pair<const char *, const char *> cases[] = {
        {"/t/Arena.VRO", "Arena"}, {"/t/Show.v2.VRO", "Show.v2"}, {"/t/plain", "plain"}, {"/t/.VRO", ""}};
    for (const auto &[path, name] : cases)
        EXPECT_EQ(ShippedTemplates::displayName(QString::fromLatin1(path)), QString::fromLatin1(name)) << path;
}

TEST_F(Templates, ExampleCopyIsNeverOverwritten)
{
    writeFile(shipped(QStringLiteral("Example.VRO")), "shipped");
    const QString copy = ShippedTemplates::makeUserCopy(shipped(QStringLiteral("Example.VRO")), true);
    EXPECT_EQ(copy, QDir(ShippedTemplates::userFolder()).filePath(QStringLiteral("Example.VRO")));
    EXPECT_EQ(readFile(copy), QByteArray("shipped"));
    // The text now differs from the source, so a second call that copied again would be visible in
    // the content even though it returned the same path.
    writeFile(copy, "edited by the user");
    EXPECT_EQ(ShippedTemplates::makeUserCopy(shipped(QStringLiteral("Example.VRO")), true), copy);
    EXPECT_EQ(readFile(copy), QByteArray("edited by the user"));
}

TEST_F(Templates, TheExampleInAnyCaseKeepsOneCopyOthersGetDatedOnes)
{
    for (const char *name : {"Example.VRO", "EXAMPLE.VRO", "example.vro"}) {
        // Where file names ignore case, the copy made for the previous spelling would also match
        // this one and come back under its old name, failing the file name check below.
        QDir(ShippedTemplates::userFolder()).removeRecursively();
        const QString source = shipped(QString::fromLatin1(name));
        writeFile(source, "example");
        const QString first = ShippedTemplates::copyForUser(source);
        ASSERT_FALSE(first.isEmpty()) << name;
        // The copy keeps the spelling of the stem but takes a capital extension: example.vro is
        // copied as example.VRO.
        EXPECT_EQ(QFileInfo(first).fileName(), ShippedTemplates::displayName(source) + QStringLiteral(".VRO")) << name;
        EXPECT_EQ(ShippedTemplates::copyForUser(source), first) << name;
        // The next spelling must create a new file. On a file system that ignores case, writing to
        // it would otherwise reuse this one along with its old name.
        QFile::remove(source);
    }
    const QString arena = shipped(QStringLiteral("Arena.VRO"));
    writeFile(arena, "arena");
    const QString first = ShippedTemplates::copyForUser(arena);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(QFileInfo(first).fileName(), QStringLiteral("Arena.VRO"));
    // Both calls normally fall in the same minute, so a name built from the minute alone would
    // clash; the second copy still needs its own path.
    EXPECT_NE(ShippedTemplates::copyForUser(arena), first);
}

TEST_F(Templates, DatedCopiesGetACounter)
{
    const QString source = shipped(QStringLiteral("Arena.VRO"));
    writeFile(source, "arena");
    // Both minutes the copy may fall in are taken already.
    const QDir user(ShippedTemplates::userFolder());
    QDir().mkpath(user.path());
    const QDateTime now = QDateTime::currentDateTime();
    // If the test starts at 14:05, the names ending in 1405 and 1406 are both taken. Whichever
    // minute the copy is made in, its plain dated name is in use and a counter is needed.
    for (const QDateTime &when : {now, now.addSecs(60)})
        writeFile(user.filePath(QStringLiteral("Arena %1.VRO").arg(when.toString(QStringLiteral("yyyy-MM-dd HHmm")))),
                  "earlier");
    const QString second = ShippedTemplates::makeUserCopy(source, false);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(second.endsWith(QStringLiteral(" (2).VRO"))) << second.toStdString();
    // Usually the third copy shares the second one's minute and becomes (3). If the clock moves
    // from 14:05 to 14:06 between the calls, the counter starts afresh for 1406 and (2) is right
    // again, so both endings are accepted.
    const QString third = ShippedTemplates::makeUserCopy(source, false);
    EXPECT_TRUE(third.endsWith(QStringLiteral(" (3).VRO")) || third.endsWith(QStringLiteral(" (2).VRO")))
        << third.toStdString();
    EXPECT_NE(third, second);
    // The content shows that the template was written to the new name, and not that one of the
    // placeholder files was handed back.
    EXPECT_EQ(readFile(second), QByteArray("arena"));
}

TEST_F(Templates, CopyOfAReadOnlyTemplateIsWritable)
{
    const QString source = shipped(QStringLiteral("Locked.VRO"));
    writeFile(source, "locked");
    // Removes the write permission from the source. A copy that simply carried the permissions
    // over would be one the user could not save.
    ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup));
    const QString copy = ShippedTemplates::makeUserCopy(source, false);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(QFile::permissions(copy) & QFile::WriteOwner);
    EXPECT_EQ(readFile(copy), QByteArray("locked"));
}

TEST_F(Templates, FailedCopyLeavesNothing)
{
    struct Case
    {
        const char *name;
        QString source;
        bool stable;
    };
    // A folder with a template's name exists but cannot be read as a file. Unlike a file with its
    // read permission removed, this also fails for a user whom permissions do not stop.
    QDir().mkpath(shipped(QStringLiteral("Folder.VRO")));
    const std::vector<Case> cases = {
        {"missing source", shipped(QStringLiteral("Missing.VRO")), true},
        {"unreadable source (a folder)", shipped(QStringLiteral("Folder.VRO")), true},
        {"unreadable source, dated", shipped(QStringLiteral("Folder.VRO")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ShippedTemplates::makeUserCopy(c.source, c.stable).isEmpty());
        // Hidden files are listed as well, so a partly written file under a dotted name would
        // count as a leftover. A user folder that was never created gives an empty list and
        // passes.
        const QStringList left = QDir(ShippedTemplates::userFolder()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(Templates, ExampleShownFlag)
{
    // The flag is kept in the settings and survives the test, so the key is removed before the
    // first check and again afterwards. A missing key has to read as not shown.
    QSettings().remove(QStringLiteral("Beta/exampleShown"));
    EXPECT_FALSE(ShippedTemplates::exampleShown());
    ShippedTemplates::markExampleShown();
    EXPECT_TRUE(ShippedTemplates::exampleShown());
    // Reading the key directly fixes its stored name; renaming it in the code alone would make the
    // flag forget its value for existing users, and this line would fail.
    EXPECT_TRUE(QSettings().value(QStringLiteral("Beta/exampleShown")).toBool());
    QSettings().remove(QStringLiteral("Beta/exampleShown"));
    EXPECT_FALSE(ShippedTemplates::exampleShown());
}

namespace {

// Every object below `object` (itself included), through group members.
void forEachInside(DocumentObject *object, const std::function<void(DocumentObject *)> &visit)
{
    // Null is accepted, so callers can pass the result of a failed cast or lookup, and an empty
    // member link ends its branch here.
    if (!object)
        return;
    visit(object);
    if (auto *group = qobject_cast<SceneGroup *>(object))
        for (DocumentObject *member : group->childrenLink().linkedObjects())
            forEachInside(member, visit);
}

// One member that draws is enough. An object without a record counts as not drawn, and a shown
// record must also have a path or projected content, because being shown does not mean that there
// is anything to see.
bool drawsOnThePlan(const test::ProviderHarness &h, DocumentObject *object)
{
    bool drawn = false;
    forEachInside(object, [&](DocumentObject *o) {
        const Renderable2D *r = h.record(o);
        if (r && r->isShown() && (!r->worldPath.isEmpty() || r->hasProjectedContent()))
            drawn = true;
    });
    return drawn;
}

// The plan extent of what the object draws, its members' records included.
QRectF planBounds(const test::ProviderHarness &h, DocumentObject *object)
{
    // Starts as a null rectangle, which united ignores, so the origin is not pulled into the
    // result. If nothing is shown the result stays null, and callers can use isEmpty to detect
    // that.
    QRectF bounds;
    forEachInside(object, [&](DocumentObject *o) {
        const Renderable2D *r = h.record(o);
        if (r && r->isShown())
            bounds = bounds.united(r->worldBounds);
    });
    return bounds;
}

// glm stores matrices by column, so column 3 holds the translation, which is the object's origin
// in world units.
glm::dvec3 worldPoint(const SceneObject *object)
{
    return glm::dvec3(object->worldMatrix()[3]);
}

// Looks for mesh vertices in the object or in any of its nested members; a group with no mesh of
// its own still counts as solid through its parts.
bool hasSolidParts(DocumentObject *object)
{
    bool solid = false;
    forEachInside(object, [&](DocumentObject *o) {
        if (auto *part = qobject_cast<SceneObject3D *>(o); part && !part->meshVertices().empty())
            solid = true;
    });
    return solid;
}

const QString kShippedExample = QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO");

// A document file read into a plan harness, as the window reads it.
struct OpenedOnPlan
{
    // The order matters: the harness takes the asset store of a store that is already open, and
    // the load then fills the harness's document. A failed assertion returns from this method
    // alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE before they touch plan, which may still
    // be null.
    void open(const QString &path)
    {
        ASSERT_TRUE(store.open(path)) << store.lastError().toStdString();
        plan = std::make_unique<test::ProviderHarness>(&store.assetStore());
        ASSERT_TRUE(store.load(&plan->doc, false, true)) << store.lastError().toStdString();
        for (const auto &object : plan->doc.objects())
            if (auto *group = qobject_cast<SceneGroup *>(object.get()))
                plan->adoptMembers(group);
        test::ProviderHarness::processEvents();
    }

    // Declared before plan so that it is destroyed after it; the harness was given a pointer to
    // this store's assets.
    DocumentStore store;
    std::unique_ptr<test::ProviderHarness> plan;
};

} // namespace

// The project a new user sees first is what its title says: a 12 m x 8 m deck,
// a truss, six drawn and patched fixtures.
TEST(ShippedExample, HoldsWhatItsTitleSays)
{
    constexpr double kMetre = 10000.0; // scene units
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("Example.VRO"));
    ASSERT_TRUE(QFile::copy(kShippedExample, copy));
    // A file copy can take over read-only permissions from the source tree, so the owner is given
    // write access before the document is opened.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    OpenedOnPlan opened;
    ASSERT_NO_FATAL_FAILURE(opened.open(copy));
    test::ProviderHarness &h = *opened.plan;

    QList<StageObject *> stages;
    QList<RigMemberObject *> trusses;
    QList<DocumentObject *> fixtures;
    QList<TextObject *> texts;
    // The first matching cast wins, so an object lands in at most one list, and objects of other
    // types, such as the layers, are passed over.
    for (const auto &object : h.doc.objects()) {
        if (auto *s = qobject_cast<StageObject *>(object.get()))
            stages << s;
        else if (auto *t = qobject_cast<RigMemberObject *>(object.get()))
            trusses << t;
        else if (auto *f = qobject_cast<LightingDevice *>(object.get()))
            fixtures << f;
        else if (auto *x = qobject_cast<TextObject *>(object.get()))
            texts << x;
    }

    ASSERT_EQ(stages.size(), 1);
    ASSERT_NE(stages[0]->plan(), nullptr);
    EXPECT_DOUBLE_EQ(stages[0]->plan()->schemaFloat(QStringLiteral("width"), 0.0), 12 * kMetre);
    EXPECT_DOUBLE_EQ(stages[0]->plan()->schemaFloat(QStringLiteral("depth"), 0.0), 8 * kMetre);
    // Without a record the rectangle stays empty, and the size checks fail with a number instead
    // of crashing. Their tolerance is 100 units, or 1 cm, because these are drawn bounds and not
    // the stored dimensions of 120000 by 80000.
    const QRectF deck = h.record(stages[0]->plan()) ? h.record(stages[0]->plan())->worldBounds : QRectF();
    EXPECT_NEAR(deck.width(), 12 * kMetre, 0.01 * kMetre);
    EXPECT_NEAR(deck.height(), 8 * kMetre, 0.01 * kMetre);
    EXPECT_TRUE(hasSolidParts(stages[0]));

    ASSERT_EQ(trusses.size(), 1);
    ASSERT_NE(trusses[0]->equipment(), nullptr);
    EXPECT_DOUBLE_EQ(trusses[0]->equipment()->schemaFloat(QStringLiteral("length"), 0.0), 12 * kMetre);
    EXPECT_TRUE(drawsOnThePlan(h, trusses[0]));
    // The truss weighs something of its own and carries its six 9 kg fixtures besides.
    const double selfWeight = trusses[0]->equipment()->schemaFloat(QStringLiteral("selfWeight"), 0.0);
    EXPECT_GT(selfWeight, 12 * 3.0) << "a 12 m truss of under 3 kg a metre";
    // Six fixtures at 9 kg add 54 kg to the truss's own weight. A fixture that lost its link to
    // the truss would leave the total 9 kg short.
    EXPECT_NEAR(riggedLoadOf(trusses[0]).totalWeight, selfWeight + 6 * 9.0, 1e-9);

    ASSERT_EQ(fixtures.size(), 6);
    std::set<std::pair<int, int>> taken;
    for (DocumentObject *fixture : fixtures) {
        SCOPED_TRACE(fixture->label().toStdString());
        EXPECT_TRUE(drawsOnThePlan(h, fixture));
        EXPECT_TRUE(hasSolidParts(fixture));
        const DmxPatchInfo patch = dmxPatchInfo(fixture);
        EXPECT_TRUE(patch.valid);
        EXPECT_GE(patch.universe, 1);
        EXPECT_GE(patch.address, 1);
        // Equal pairs collapse in the set, so two fixtures at the same universe and address leave
        // fewer than six entries.
        taken.insert({patch.universe, patch.address});
    }
    EXPECT_EQ(taken.size(), 6u) << "two fixtures share an address";
    EXPECT_TRUE(computeDmxCollisions(fixtures).isEmpty());

    // Opens on the plan centred on the deck, not on an empty stretch of world.
    const Document::FrameView view = h.doc.frameView(0);
    EXPECT_TRUE(view.valid);
    EXPECT_FALSE(view.is3D);
    EXPECT_TRUE(deck.contains(QPointF(view.cx, view.cy)));
    EXPECT_GT(view.zoom, 0.0);

    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0]->richText().contains(QStringLiteral("12 m x 8 m"))) << texts[0]->richText().toStdString();

    // The Design Layers list shows the parts of the rig, each on its own.
    QStringList layers;
    for (const auto &object : h.doc.objects())
        if (auto *layer = qobject_cast<DesignLayer *>(object.get()))
            layers << layer->name();
    EXPECT_EQ(layers, QStringList({"Stage", "Rigging", "Lighting", "Notes"}));
    // Gives an empty name for an object that is not a scene object or has no layer, so the
    // comparisons fail readably instead of following a null pointer.
    const auto layerOf = [](DocumentObject *object) {
        auto *scene = qobject_cast<SceneObject *>(object);
        auto *layer = scene ? qobject_cast<DesignLayer *>(scene->designLayerLink().linkedObject()) : nullptr;
        return layer ? layer->name() : QString();
    };
    EXPECT_EQ(layerOf(stages[0]), "Stage");
    EXPECT_EQ(layerOf(trusses[0]), "Rigging");
    for (DocumentObject *fixture : fixtures)
        EXPECT_EQ(layerOf(fixture), "Lighting");
    EXPECT_EQ(layerOf(texts[0]), "Notes");
}

// A new user's first move: the truss is dragged across the plan with the
// move tool, and the fixtures hung on it go along, drawn and patched as
// before; one undo puts everything back.
TEST(ShippedExample, FixturesFollowTheMovedTruss)
{
    constexpr double kMetre = 10000.0; // scene units
    // The stable copy is reused when it already exists, so one left by an earlier test would be
    // opened in place of the shipped file.
    QDir(ShippedTemplates::userFolder()).removeRecursively();
    const QString copy = ShippedTemplates::makeUserCopy(kShippedExample, true);
    ASSERT_FALSE(copy.isEmpty());
    OpenedOnPlan opened;
    ASSERT_NO_FATAL_FAILURE(opened.open(copy));
    test::ProviderHarness &h = *opened.plan;
    Document &doc = h.doc;

    RigMemberObject *truss = nullptr;
    QList<LightingDevice *> fixtures;
    for (const auto &object : doc.objects()) {
        if (auto *t = qobject_cast<RigMemberObject *>(object.get()))
            truss = t;
        else if (auto *f = qobject_cast<LightingDevice *>(object.get()))
            fixtures << f;
    }
    ASSERT_NE(truss, nullptr);
    ASSERT_EQ(fixtures.size(), 6);

    // A snapshot by value: it keeps the old position, drawn extent and patch while the live
    // fixture changes.
    struct Placed
    {
        glm::dvec3 world;
        QRectF plan;
        DmxPatchInfo patch;
    };
    // Reads the live fixtures at each call and in the order of the list, so index i means the same
    // fixture in before, after and undone.
    const auto placedNow = [&] {
        std::vector<Placed> out;
        for (LightingDevice *fixture : fixtures)
            out.push_back({worldPoint(fixture), planBounds(h, fixture), dmxPatchInfo(fixture)});
        return out;
    };
    const glm::dvec3 trussAt = worldPoint(truss);
    const std::vector<Placed> before = placedNow();
    // Each hangs on the front bottom chord, in front of the truss, at the
    // plan point the example has always shown it at.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(fixtures[i]->label().toStdString());
        // A fixture that hangs on nothing gives a default HangInfo, so the checks below report it
        // instead of reading an empty optional.
        const Ops::HangInfo hang = Ops::hangOf(&doc, fixtures[i]).value_or(Ops::HangInfo{});
        EXPECT_EQ(hang.member, truss);
        // On this plan y grows towards the front, so a larger y lies in front of the truss; the
        // upstage drag below therefore has a negative y.
        EXPECT_GT(hang.point.y, trussAt.y) << "not on the front chord";
        EXPECT_LT(hang.point.z, trussAt.z) << "not on a bottom chord";
        // The fixtures stand 2 m apart from -5 m to 5 m: index 0 is expected at -50000 and index 5
        // at 50000. The tolerance of one unit is 0.1 mm.
        EXPECT_NEAR(before[i].world.x, (-5.0 + 2.0 * i) * kMetre, 1.0);
        EXPECT_NEAR(before[i].world.y, 9.85 * kMetre, 1.0);
        EXPECT_FALSE(before[i].plan.isEmpty());
        EXPECT_TRUE(before[i].patch.valid);
    }
    EXPECT_EQ(Ops::hungOn(&doc, truss).size(), 6u);

    // The truss alone is selected and dragged 2 m right and 1.5 m upstage.
    const QPointF grab(trussAt.x, trussAt.y), delta(2 * kMetre, -1.5 * kMetre);
    MoveNudgeTool tool;
    tool.setSelection({truss});
    // Builds events the way Qt reports them: a move names no changed button but has the left one
    // held, while a release names the left button and has none held. The tool receives the pixel
    // and the world point separately, so no view is needed to convert between them.
    const auto send = [&](QEvent::Type type, QPointF pixel, QPointF world) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pixel, pixel, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
        if (type == QEvent::MouseButtonPress)
            return tool.mousePressEvent(&event, world, &doc);
        if (type == QEvent::MouseMove)
            return tool.mouseMoveEvent(&event, world, &doc);
        return tool.mouseReleaseEvent(&event, world, &doc);
    };
    const QStringList undoBefore = doc.undoStackNames();
    ASSERT_TRUE(send(QEvent::MouseButtonPress, {100, 100}, grab));
    // The drag passes through its halfway point. A tool that added the distance from the press to
    // the current position at each move would go 1 m and then 2 m more, ending at 3 m instead of 2
    // m.
    ASSERT_TRUE(send(QEvent::MouseMove, {140, 80}, grab + delta / 2));
    ASSERT_TRUE(send(QEvent::MouseMove, {180, 60}, grab + delta));
    ASSERT_TRUE(send(QEvent::MouseButtonRelease, {180, 60}, grab + delta));
    // Pending events are handled before the plan is read, so the drawn bounds compared below
    // belong to the new positions.
    test::ProviderHarness::processEvents();
    EXPECT_EQ(doc.undoStackNames(), undoBefore + QStringList{QStringLiteral("Move")}) << "one step for the drag";

    const glm::dvec3 moved(delta.x(), delta.y(), 0.0);
    const glm::dvec3 trussMoved = worldPoint(truss) - trussAt;
    EXPECT_NEAR(trussMoved.x, moved.x, 1e-6);
    EXPECT_NEAR(trussMoved.y, moved.y, 1e-6);
    EXPECT_NEAR(trussMoved.z, 0.0, 1e-6);
    const std::vector<Placed> after = placedNow();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(fixtures[i]->label().toStdString());
        // The first fixture should go from x -50000 to -30000 and from y 98500 to 83500. World
        // positions are held to a far tighter tolerance than the drawn centres, which are taken
        // from bounds.
        EXPECT_NEAR(after[i].world.x, before[i].world.x + moved.x, 1e-6);
        EXPECT_NEAR(after[i].world.y, before[i].world.y + moved.y, 1e-6);
        EXPECT_NEAR(after[i].world.z, before[i].world.z, 1e-6);
        // What the plan draws went along too, not just the numbers.
        EXPECT_NEAR(after[i].plan.center().x(), before[i].plan.center().x() + moved.x, 1.0);
        EXPECT_NEAR(after[i].plan.center().y(), before[i].plan.center().y() + moved.y, 1.0);
        EXPECT_TRUE(after[i].patch.valid);
        EXPECT_EQ(after[i].patch.universe, before[i].patch.universe);
        EXPECT_EQ(after[i].patch.address, before[i].patch.address);
        // Moving along is not enough: the fixture must still hang on the same truss, or the next
        // drag would leave it behind.
        EXPECT_EQ(Ops::hangOf(&doc, fixtures[i]).value_or(Ops::HangInfo{}).member, truss);
    }

    doc.undo();
    test::ProviderHarness::processEvents();
    // The stack matches its state before the drag, so a single undo took back the truss and its
    // fixtures together.
    EXPECT_EQ(doc.undoStackNames(), undoBefore);
    const glm::dvec3 trussBack = worldPoint(truss);
    EXPECT_NEAR(trussBack.x, trussAt.x, 1e-6);
    EXPECT_NEAR(trussBack.y, trussAt.y, 1e-6);
    const std::vector<Placed> undone = placedNow();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(fixtures[i]->label().toStdString());
        // Compared with the first snapshot and not with the moved one less the distance, so an
        // error made in the move cannot cancel out here.
        EXPECT_NEAR(undone[i].world.x, before[i].world.x, 1e-6);
        EXPECT_NEAR(undone[i].world.y, before[i].world.y, 1e-6);
        EXPECT_NEAR(undone[i].plan.center().x(), before[i].plan.center().x(), 1.0);
        EXPECT_NEAR(undone[i].plan.center().y(), before[i].plan.center().y(), 1.0);
        EXPECT_EQ(undone[i].patch.address, before[i].patch.address);
        EXPECT_EQ(Ops::hangOf(&doc, fixtures[i]).value_or(Ops::HangInfo{}).member, truss);
    }
}
