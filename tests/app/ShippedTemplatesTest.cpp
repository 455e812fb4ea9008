#include "app/ShippedTemplates.h"
#include "render2d/providers/ProviderTestSupport.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/DmxPatch.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/StageObject.h"
#include "storage/DocumentStore.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <set>

using namespace VRO;

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Templates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_shipped.isValid());
        QDir(ShippedTemplates::userFolder()).removeRecursively();
    }
    QString shipped(const QString &name) const { return m_shipped.filePath(name); }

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
    const std::vector<Case> cases = {
        {"example last", {"club.VRO", "Example.VRO", "Arena.VRO"}, {"Arena.VRO", "club.VRO", "Example.VRO"}},
        {"example in capitals", {"EXAMPLE.VRO", "Zoo.VRO"}, {"Zoo.VRO", "EXAMPLE.VRO"}},
        {"other files and hidden ones left out", {"notes.txt", ".Hidden.VRO", "b.VRO"}, {"b.VRO"}},
        {"empty folder", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        for (const QString &file : c.files)
            writeFile(dir.filePath(file), "x");
        QStringList expected;
        for (const QString &file : c.expected)
            expected << QFileInfo(dir.filePath(file)).absoluteFilePath();
        EXPECT_EQ(ShippedTemplates::templatePathsIn(dir.path()), expected);
    }
    EXPECT_TRUE(ShippedTemplates::templatePathsIn(m_shipped.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST_F(Templates, DisplayNameDropsTheLastExtension)
{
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
    writeFile(copy, "edited by the user");
    EXPECT_EQ(ShippedTemplates::makeUserCopy(shipped(QStringLiteral("Example.VRO")), true), copy);
    EXPECT_EQ(readFile(copy), QByteArray("edited by the user"));
}

TEST_F(Templates, DatedCopiesGetACounter)
{
    const QString source = shipped(QStringLiteral("Arena.VRO"));
    writeFile(source, "arena");
    // Both minutes the copy may fall in are taken already.
    const QDir user(ShippedTemplates::userFolder());
    QDir().mkpath(user.path());
    const QDateTime now = QDateTime::currentDateTime();
    for (const QDateTime &when : {now, now.addSecs(60)})
        writeFile(user.filePath(QStringLiteral("Arena %1.VRO").arg(when.toString(QStringLiteral("yyyy-MM-dd HHmm")))),
                  "earlier");
    const QString second = ShippedTemplates::makeUserCopy(source, false);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(second.endsWith(QStringLiteral(" (2).VRO"))) << second.toStdString();
    const QString third = ShippedTemplates::makeUserCopy(source, false);
    EXPECT_TRUE(third.endsWith(QStringLiteral(" (3).VRO")) || third.endsWith(QStringLiteral(" (2).VRO")))
        << third.toStdString();
    EXPECT_NE(third, second);
    EXPECT_EQ(readFile(second), QByteArray("arena"));
}

TEST_F(Templates, CopyOfAReadOnlyTemplateIsWritable)
{
    const QString source = shipped(QStringLiteral("Locked.VRO"));
    writeFile(source, "locked");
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
    QDir().mkpath(shipped(QStringLiteral("Folder.VRO")));
    const std::vector<Case> cases = {
        {"missing source", shipped(QStringLiteral("Missing.VRO")), true},
        {"unreadable source (a folder)", shipped(QStringLiteral("Folder.VRO")), true},
        {"unreadable source, dated", shipped(QStringLiteral("Folder.VRO")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ShippedTemplates::makeUserCopy(c.source, c.stable).isEmpty());
        const QStringList left = QDir(ShippedTemplates::userFolder()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(Templates, ExampleShownFlag)
{
    QSettings().remove(QStringLiteral("Beta/exampleShown"));
    EXPECT_FALSE(ShippedTemplates::exampleShown());
    ShippedTemplates::markExampleShown();
    EXPECT_TRUE(ShippedTemplates::exampleShown());
    EXPECT_TRUE(QSettings().value(QStringLiteral("Beta/exampleShown")).toBool());
    QSettings().remove(QStringLiteral("Beta/exampleShown"));
    EXPECT_FALSE(ShippedTemplates::exampleShown());
}

namespace {

// Every object below `object` (itself included), through group members.
void forEachInside(DocumentObject *object, const std::function<void(DocumentObject *)> &visit)
{
    if (!object)
        return;
    visit(object);
    if (auto *group = qobject_cast<SceneGroup *>(object))
        for (DocumentObject *member : group->childrenLink().linkedObjects())
            forEachInside(member, visit);
}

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

bool hasSolidParts(DocumentObject *object)
{
    bool solid = false;
    forEachInside(object, [&](DocumentObject *o) {
        if (auto *part = qobject_cast<SceneObject3D *>(o); part && !part->meshVertices().empty())
            solid = true;
    });
    return solid;
}

} // namespace

// The project a new user sees first is what its title says: a 12 m x 8 m deck,
// a truss, six drawn and patched fixtures.
TEST(ShippedExample, HoldsWhatItsTitleSays)
{
    constexpr double kMetre = 10000.0; // scene units
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("Example.VRO"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO"), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    DocumentStore store;
    ASSERT_TRUE(store.open(copy)) << store.lastError().toStdString();
    test::ProviderHarness h(&store.assetStore());
    ASSERT_TRUE(store.load(&h.doc, false, true)) << store.lastError().toStdString();
    for (const auto &object : h.doc.objects())
        if (auto *group = qobject_cast<SceneGroup *>(object.get()))
            h.adoptMembers(group);
    test::ProviderHarness::processEvents();

    QList<StageObject *> stages;
    QList<RigMemberObject *> trusses;
    QList<DocumentObject *> fixtures;
    QList<TextObject *> texts;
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
    const QRectF deck = h.record(stages[0]->plan()) ? h.record(stages[0]->plan())->worldBounds : QRectF();
    EXPECT_NEAR(deck.width(), 12 * kMetre, 0.01 * kMetre);
    EXPECT_NEAR(deck.height(), 8 * kMetre, 0.01 * kMetre);
    EXPECT_TRUE(hasSolidParts(stages[0]));

    ASSERT_EQ(trusses.size(), 1);
    ASSERT_NE(trusses[0]->equipment(), nullptr);
    EXPECT_DOUBLE_EQ(trusses[0]->equipment()->schemaFloat(QStringLiteral("length"), 0.0), 12 * kMetre);
    EXPECT_TRUE(drawsOnThePlan(h, trusses[0]));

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
