// Library operations on a document's assets: one undo step per call and none
// for a refusal, what deleting and purging take with them, the origin record,
// and the deletion of mesh assets with its undo after a reopen.
#include "library/LibraryOps.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

using namespace VRO;
namespace Ops = VRO::LibraryOps;

namespace {

// Fixture with two assets of one rectangle each and no instances. Tests add what they need through
// setup(), which empties the undo stack afterwards, so a test can compare the whole stack with the
// one step it expects.
struct Lib : testing::Test
{
    void SetUp() override
    {
        registerDocumentTypes();
        doc.openTransaction(QStringLiteral("Setup"));
        symbol = makeAsset(QStringLiteral("Chair"));
        other = makeAsset(QStringLiteral("Table"));
        doc.commitTransaction();
        // The setup step must not stay on the stack: several tests compare undoStackNames() with a
        // list of exactly one name.
        doc.clearUndos();
    }

    // Builds an asset with a 10 by 10 rectangle centred on the origin. It opens no transaction
    // itself, so callers run it inside one. The content counts in the tests rely on each call
    // adding exactly two objects.
    Asset *makeAsset(const QString &name)
    {
        auto *asset = doc.addObject<Asset>();
        asset->setName(name);
        auto *rect = doc.addObject<RectangleObject>();
        rect->setCorner1({-5, -5, 0});
        rect->setCorner2({5, 5, 0});
        // Membership is held at both ends, the child's parent link and the asset's child list, and
        // both are set here by hand. The duplicate test reads both ends back on the copy.
        rect->parentAssetLink().setLink(asset);
        asset->childObjects().addLink(rect);
        return asset;
    }
    Actor *place(Asset *asset, glm::dvec3 at)
    {
        auto *actor = doc.addObject<Actor>();
        actor->assetDef().setLink(asset);
        actor->setLocation(at);
        return actor;
    }
    // Objects made in a step of their own that no test counts.
    template <typename F>
    auto setup(F make)
    {
        doc.openTransaction(QStringLiteral("Setup"));
        auto made = make();
        doc.commitTransaction();
        doc.clearUndos();
        return made;
    }
    bool alive(const DocumentObject *object) const { return object && doc.objectById(object->id()) == object; }
    // Looks up by id alone, so it can be asked about an object that has been deleted. Tests
    // therefore collect ids before the operation and do not touch the old pointers afterwards.
    bool alive(const UniqueId &id) const { return doc.objectById(id) != nullptr; }

    Document doc;
    Asset *symbol = nullptr;
    Asset *other = nullptr;
};

} // namespace

// Runs a table of calls on one document and compares the undo stack around each. The rows depend
// on their order: "type unchanged" needs the type still empty, and "type cleared" needs the value
// that "type set" put there just before.
TEST_F(Lib, EachChangeIsOneStepAndARefusalNone)
{
    struct Case
    {
        const char *what;
        // Stored as a callable so that building the table changes nothing; the operation runs when
        // the loop reaches its row, after the stack has been read.
        std::function<bool()> call;
        // The expected result of the call. Purging returns nothing, so its row yields a fixed
        // false, and the real check there is that the undo stack stays as it was.
        bool changed;
        // Name of the undo step the call must add, or null when it must add none.
        const char *step;
    };
    const Case cases[] = {
        {"rename blank", [&] { return Ops::renameSymbol(&doc, symbol, QStringLiteral("   ")); }, false, nullptr},
        {"rename null", [&] { return Ops::renameSymbol(nullptr, symbol, QStringLiteral("X")); }, false, nullptr},
        {"rename trims", [&] { return Ops::renameSymbol(&doc, symbol, QStringLiteral("  Stool ")); }, true,
         "Rename Asset"},
        {"type unchanged", [&] { return Ops::setSymbolEquipmentType(&doc, symbol, QString()); }, false, nullptr},
        {"type set", [&] { return Ops::setSymbolEquipmentType(&doc, symbol, QStringLiteral("Lighting Device")); },
         true, "Set Object Type"},
        {"type cleared", [&] { return Ops::setSymbolEquipmentType(&doc, symbol, QString()); }, true,
         "Set Object Type"},
        {"replace nothing", [&] { return Ops::replaceActorsAsset(&doc, {}, other) > 0; }, false, nullptr},
        {"purge nothing",
         [&] {
             Ops::purgeSymbols(&doc, {});
             return false;
         },
         false, nullptr},
        {"delete onto itself",
         [&] { return !Ops::deleteSymbol(&doc, symbol, Ops::ReplaceInstances, symbol).isEmpty(); }, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = doc.undoStackNames();
        EXPECT_EQ(c.call(), c.changed);
        const QStringList after = doc.undoStackNames();
        if (c.step) {
            // An assertion rather than an expectation, because the next line reads the last entry,
            // which must exist.
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(after.last(), QString::fromLatin1(c.step));
        } else {
            // The full list is compared, not just its length, so a refused call may neither add a
            // step nor replace one.
            EXPECT_EQ(after, before);
        }
    }
    // The blank and null renames left the name alone, and "  Stool " was stored without its
    // surrounding spaces. No later row renames the asset.
    EXPECT_EQ(symbol->name(), QStringLiteral("Stool"));
}

TEST_F(Lib, DuplicateCopiesNameAndContentOnly)
{
    setup([&] {
        // An empty name makes the copy fall back to "Unnamed Copy". The origin record is set as
        // well, to show that it stays behind with the source asset.
        symbol->setName(QString());
        symbol->attributeByName(QStringLiteral("OriginRef"))->fromVariant(QStringLiteral("{\"itemId\":\"a\",\"kind\":\"userlib\"}"));
        return 0;
    });
    Asset *copy = Ops::duplicateSymbol(&doc, symbol);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), QStringLiteral("Unnamed Copy"));
    EXPECT_FALSE(Ops::hasOrigin(copy));
    ASSERT_EQ(copy->childObjects().size(), 1);
    auto *child = qobject_cast<RectangleObject *>(copy->childObjects().linkedObjects()[0]);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parentAssetLink().linkedObject(), copy);
    // The child must be a new object. If both assets listed the same rectangle, editing the copy
    // would change the original too.
    EXPECT_NE(child, symbol->childObjects().linkedObjects()[0]);
    EXPECT_EQ(doc.undoStackNames(), QStringList{"Duplicate Asset"});

    // An asset without content is not duplicated: the result is null and no step is left. setup()
    // has cleared the step of the first copy, so the empty stack below speaks for this call alone.
    auto *empty = setup([&] { return doc.addObject<Asset>(); });
    EXPECT_EQ(Ops::duplicateSymbol(&doc, empty), nullptr);
    EXPECT_TRUE(doc.undoStackNames().isEmpty());
}

TEST_F(Lib, ReplaceCountsOnlyActorsThatChange)
{
    const QList<Actor *> actors = setup([&] {
        // Four entries of which two can change: the second actor already uses the target asset and
        // the last entry is null. Both are passed over without being counted.
        return QList<Actor *>{place(symbol, {}), place(other, {}), place(symbol, {}), nullptr};
    });
    EXPECT_EQ(Ops::actorsOfAsset(&doc, symbol), (QList<Actor *>{actors[0], actors[2]}));
    EXPECT_EQ(Ops::replaceActorsAsset(&doc, actors, other), 2);
    EXPECT_EQ(doc.undoStackNames(), QStringList{"Replace Symbol"});
    // After the first call every actor in the list uses the target, so the same call now changes
    // nothing and returns 0.
    EXPECT_EQ(Ops::replaceActorsAsset(&doc, actors, other), 0);
    EXPECT_EQ(doc.undoStackNames(), QStringList{"Replace Symbol"}) << "an empty step is dropped";
}

TEST_F(Lib, PurgeTakesGroupMembersOfTheContentAndUndoesInOneStep)
{
    // A content object that is a group: its members go with it.
    const auto made = setup([&] {
        auto *group = doc.addObject<SceneGroup>();
        auto *member = doc.addObject<RectangleObject>();
        // The member is linked to its group and not to the asset, so a purge that looked just at
        // the asset's direct children would leave it behind.
        member->parentGroupLink().setLink(group);
        group->childrenLink().addLink(member);
        group->parentAssetLink().setLink(other);
        other->childObjects().addLink(group);
        return std::make_pair(group->id(), member->id());
    });
    // Counted after the group was added, so the difference below covers it.
    const size_t before = doc.objects().size();
    const QList<UniqueId> gone{symbol->id(), other->id(), made.first, made.second};
    // A null entry between two assets is skipped and does not stop the purge of the one after it.
    Ops::purgeSymbols(&doc, {symbol, nullptr, other});
    EXPECT_EQ(doc.undoStackNames(), QStringList{"Purge Unused Assets"});
    for (const UniqueId &id : gone)
        EXPECT_FALSE(alive(id));
    // Six objects go: the two assets, their two rectangles, the group and its member.
    EXPECT_EQ(doc.objects().size(), before - 6);
    doc.undo();
    EXPECT_EQ(doc.objects().size(), before);
    EXPECT_TRUE(alive(made.second));
}

// Deletes an asset with three instances in each of the three modes and undoes it again. Two
// instances are free actors; the third is a piece of equipment inside two nested groups.
TEST_F(Lib, DeleteModesTreatInstancesAsAsked)
{
    struct Case
    {
        const char *what;
        Ops::DeleteMode mode;
        // Groups the call must return. Converting gives 2 for three instances: the nested
        // equipment yields none and is removed together with its inner and outer groups.
        int groups;
    };
    const Case cases[] = {
        {"delete", Ops::DeleteInstances, 0},
        {"convert", Ops::ConvertToGroups, 2},
        {"replace", Ops::ReplaceInstances, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        struct Made
        {
            DesignLayer *layer;
            QList<Actor *> actors;
            EquipmentObject *nested;
            SceneGroup *outer;
            SceneGroup *inner;
        };
        const Made made = setup([&] {
            Made m;
            // Each round gets a new asset with its own instances, so no round depends on what the
            // previous one deleted and restored. The replacement asset is shared by all rounds.
            symbol = makeAsset(QStringLiteral("Chair"));
            m.layer = doc.addObject<DesignLayer>();
            m.actors = {place(symbol, {100, 0, 0}), place(symbol, {0, 200, 0})};
            // Rotation, scale and layer are set to values other than the defaults, so that the
            // conversion check would notice a group that failed to take them over.
            m.actors[0]->setRotation({0, 0, 45});
            m.actors[0]->setScale({2, 2, 1});
            m.actors[0]->designLayerLink().setLink(m.layer);
            // An instance two groups deep goes with its outermost group.
            m.outer = doc.addObject<SceneGroup>();
            m.inner = doc.addObject<SceneGroup>();
            m.nested = doc.addObject<EquipmentObject>();
            m.nested->symbolAsset().setLink(symbol);
            m.inner->childrenLink().addLink(m.nested);
            m.nested->parentGroupLink().setLink(m.inner);
            m.outer->childrenLink().addLink(m.inner);
            m.inner->parentGroupLink().setLink(m.outer);
            return m;
        });
        // Taken before the delete, with the ids below, because undo has to bring the document back
        // to exactly this number of objects.
        const size_t before = doc.objects().size();
        const UniqueId symbolId = symbol->id();
        const QList<UniqueId> instanceIds{made.actors[0]->id(), made.actors[1]->id(), made.outer->id(),
                                          made.inner->id(), made.nested->id()};
        const QList<SceneGroup *> groups = Ops::deleteSymbol(&doc, symbol, c.mode, other);
        ASSERT_EQ(groups.size(), c.groups);
        EXPECT_EQ(doc.undoStackNames(), QStringList{"Delete Asset"});
        EXPECT_FALSE(alive(symbolId));
        const bool replaced = c.mode == Ops::ReplaceInstances;
        // All five objects share one fate: they survive when instances are replaced and are gone
        // in the other two modes. The enclosing groups count too, although they are not instances
        // themselves.
        for (const UniqueId &id : instanceIds)
            EXPECT_EQ(alive(id), replaced);
        // The old pointers may be used here because replacing keeps the instances. An actor and a
        // piece of equipment hold their asset in different links, and both must now point at the
        // replacement.
        if (replaced) {
            EXPECT_EQ(made.actors[0]->assetDef().linkedObject(), other);
            EXPECT_EQ(made.nested->symbolAsset().linkedObject(), other);
        }
        if (c.mode == Ops::ConvertToGroups) {
            // The first group stands for the first actor, so it must carry that actor's placement
            // and layer. The order of the returned list matters here.
            EXPECT_EQ(groups[0]->location(), glm::dvec3(100, 0, 0));
            EXPECT_EQ(groups[0]->rotation(), glm::dvec3(0, 0, 45));
            EXPECT_EQ(groups[0]->scale(), glm::dvec3(2, 2, 1));
            EXPECT_EQ(groups[0]->designLayerLink().linkedObject(), made.layer);
            ASSERT_EQ(groups[0]->childrenLink().size(), 1);
            auto *copy = qobject_cast<SceneObject *>(groups[0]->childrenLink().linkedObjects()[0]);
            EXPECT_EQ(copy->parentGroupLink().linkedObject(), groups[0]);
            // The copied content now belongs to the group. A link left to the deleted asset would
            // make it count as that asset's content still.
            EXPECT_EQ(copy->parentAssetLink().linkedObject(), nullptr);
        }
        // One undo brings every removed object back.
        doc.undo();
        EXPECT_EQ(doc.objects().size(), before);
        for (const UniqueId &id : instanceIds + QList<UniqueId>{symbolId})
            EXPECT_TRUE(alive(id));
        doc.clearUndos();
    }
}

// Deletes a tag style that two tags use. The tags live on only if they are handed to another asset
// that is itself a tag style; a plain asset as replacement removes them just as a deletion without
// replacement does.
TEST_F(Lib, DeletingAStyleResyncsOrRemovesItsTags)
{
    struct Case
    {
        const char *what;
        Ops::DeleteMode mode;
        // Whether the replacement asset is marked as a tag style.
        bool toStyle;
        bool tagsKept;
    };
    const Case cases[] = {
        {"another style", Ops::ReplaceInstances, true, true},
        {"a plain asset", Ops::ReplaceInstances, false, false},
        {"no replacement", Ops::DeleteInstances, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        struct Made
        {
            Asset *style;
            Asset *next;
            QList<DataTagInstance *> tags;
        };
        const Made made = setup([&] {
            Made m;
            m.style = makeAsset(QStringLiteral("Style"));
            m.style->setDataTagStyle(true);
            DataTagStyle::markGraphic(m.style);
            m.next = makeAsset(QStringLiteral("Next"));
            m.next->setDataTagStyle(c.toStyle);
            if (c.toStyle)
                DataTagStyle::markGraphic(m.next);
            auto *target = doc.addObject<RectangleObject>();
            for (int i = 0; i < 2; ++i) {
                auto *tag = doc.addObject<DataTagInstance>();
                tag->styleLink().setLink(m.style);
                tag->targetLink().setLink(target);
                tag->buildFromStyle(&doc);
                m.tags << tag;
            }
            return m;
        });
        // The ids are needed because in two of the three cases the tags are gone after the delete.
        QList<UniqueId> tagIds;
        for (DataTagInstance *tag : made.tags)
            tagIds << tag->id();
        // The replacement is passed in every case, also with DeleteInstances, where it must have
        // no effect on the tags.
        Ops::deleteSymbol(&doc, made.style, c.mode, made.next);
        for (int i = 0; i < made.tags.size(); ++i) {
            EXPECT_EQ(alive(tagIds[i]), c.tagsKept);
            if (c.tagsKept) {
                DataTagInstance *tag = made.tags[i];
                EXPECT_EQ(tag->styleLink().linkedObject(), made.next);
                // The tag's graphics have to be rebuilt from the new style, so their number
                // follows that style's content, here one rectangle.
                EXPECT_EQ(tag->childrenLink().size(), made.next->childObjects().size());
            }
        }
        EXPECT_EQ(doc.undoStackNames(), QStringList{"Delete Asset"});
        doc.clearUndos();
    }
}

// Checks which origin records count as an origin and when they are stale. Stale means that the
// source still exists and its time is later than the recorded one; equal times are not stale.
TEST(LibraryOrigin, RecordsReadAndAgeAsSpecified)
{
    registerDocumentTypes();
    QTemporaryDir dir;
    UserLibraryStore store;
    ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("lib.db"))));
    ASSERT_TRUE(store.exportAsset(QStringLiteral("row"), QStringLiteral("R"), QStringLiteral("[]"), {}, {}, {}, {}, {}));
    const long long rowTime = store.modifiedAt(QStringLiteral("row"));
    const QString file = dir.filePath(QStringLiteral("lib.kwz"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Whole seconds since the epoch, the unit the file cases compare in.
    const qint64 fileTime = QFileInfo(file).lastModified().toSecsSinceEpoch();
    // Record template for a file origin: %1 is the time and %2 the path. The time is not quoted,
    // so a case can put in any JSON number, such as 1e300.
    const QString kwz = QStringLiteral("{\"itemId\":\"x\",\"kind\":\"kwz\",\"mtime\":%1,\"path\":\"%2\"}");
    struct Case
    {
        const char *what;
        QString record;
        bool origin;
        bool stale;
        // Defaults to true so that just the "no store" row has to state it. The same record is
        // stale with the store and not stale without it, as there is nothing to compare with.
        bool withStore = true;
    };
    // If the row's time were 100, the fraction case records 99.9, which is cut to 99 and so is
    // stale; rounding would give 100 and hide it. A time written as text reads as 0, hence stale
    // too. A missing row, a missing file or a kind in other letter case still is an origin, but
    // not a stale one.
    const Case cases[] = {
        {"empty", QString(), false, false},
        {"empty object", QStringLiteral("{}"), false, false},
        {"not json", QStringLiteral("{itemId"), false, false},
        {"no mtime is 0", QStringLiteral("{\"itemId\":\"row\",\"kind\":\"userlib\"}"), true, true},
        {"no store", QStringLiteral("{\"itemId\":\"row\",\"kind\":\"userlib\"}"), true, false, false},
        {"same time", Ops::userLibraryOrigin(QStringLiteral("row"), rowTime), true, false},
        {"fraction truncated", QStringLiteral("{\"itemId\":\"row\",\"kind\":\"userlib\",\"mtime\":%1.9}").arg(rowTime - 1),
         true, true},
        {"string mtime", QStringLiteral("{\"itemId\":\"row\",\"kind\":\"userlib\",\"mtime\":\"%1\"}").arg(rowTime),
         true, true},
        {"row gone", QStringLiteral("{\"itemId\":\"gone\",\"kind\":\"userlib\"}"), true, false},
        {"kind case", QStringLiteral("{\"itemId\":\"row\",\"kind\":\"UserLib\"}"), true, false},
        {"file older record", kwz.arg(fileTime - 10).arg(file), true, true},
        {"file same", kwz.arg(fileTime).arg(file), true, false},
        {"file gone", kwz.arg(0).arg(dir.filePath(QStringLiteral("none.kwz"))), true, false},
        // A document may carry any number: beyond the 64-bit range it keeps
        // to the nearest end instead of wrapping to the far one.
        {"far future row", QStringLiteral("{\"itemId\":\"row\",\"kind\":\"userlib\",\"mtime\":1e300}"), true, false},
        {"far future file", kwz.arg(QStringLiteral("1e300")).arg(file), true, false},
        {"far past file", kwz.arg(QStringLiteral("-1e300")).arg(file), true, true},
    };
    Document doc;
    doc.openTransaction(QStringLiteral("Setup"));
    auto *asset = doc.addObject<Asset>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        asset->attributeByName(QStringLiteral("OriginRef"))->fromVariant(c.record);
        EXPECT_EQ(Ops::hasOrigin(asset), c.origin);
        EXPECT_EQ(Ops::originIsStale(asset, c.withStore ? &store : nullptr), c.stale);
    }
    // The record is compared as text, so the order of the keys and the absence of spaces are part
    // of what is checked.
    EXPECT_EQ(Ops::userLibraryOrigin(QStringLiteral("r"), 12),
              QStringLiteral("{\"itemId\":\"r\",\"kind\":\"userlib\",\"mtime\":12}"));
    EXPECT_FALSE(Ops::hasOrigin(nullptr));
}

namespace {

// Two fixtures of a body and parts drawing stored meshes.
struct Meshes : testing::Test
{
    // Creates the store file and two meshes, then two fixtures with parts A, A, B and one loose
    // part of B. That makes four parts drawing A and three drawing B.
    void SetUp() override
    {
        registerDocumentTypes();
        ASSERT_TRUE(file.create(path()));
        meshA = assets.importRawData(QByteArray("glb-a"), QStringLiteral("model/gltf-binary"), QStringLiteral("A"));
        meshB = assets.importRawData(QByteArray("glb-b"), QStringLiteral("model/gltf-binary"), QStringLiteral("B"));
        doc.openTransaction(QStringLiteral("Setup"));
        definition = doc.addObject<Asset>();
        // Two part names share mesh A and one uses B, so deleting A must record Base and Yoke but
        // leave Head out.
        definition->attributeByName(QStringLiteral("GdtfMeshMap"))
            ->fromVariant(QStringLiteral("{\"Base\":\"%1\",\"Yoke\":\"%1\",\"Head\":\"%2\"}").arg(meshA, meshB));
        for (int i = 0; i < 2; ++i) {
            auto *fixture = doc.addObject<SceneGroup>();
            for (const QString &mesh : {meshA, meshA, meshB}) {
                auto *part = doc.addObject<SceneObject3D>();
                part->setMeshAssetId(mesh);
                part->parentGroupLink().setLink(fixture);
                fixture->childrenLink().addLink(part);
            }
            fixtures << fixture;
        }
        loose = doc.addObject<SceneObject3D>();
        loose->setMeshAssetId(meshB);
        doc.commitTransaction();
        doc.clearUndos();
    }
    // Scans all objects of the document rather than the fixtures' child lists, so it also finds
    // loose parts and any that were merely unlinked from their group.
    int partsDrawing(const QString &mesh) const
    {
        int n = 0;
        for (const auto &object : doc.objects())
            if (auto *solid = qobject_cast<SceneObject3D *>(object.get()); solid && solid->meshAssetId() == mesh)
                ++n;
        return n;
    }
    // Returns the stored text as it stands, so tests also see how the list is written, not just
    // what it contains.
    QString deleted() const
    {
        return definition->attributeByName(QStringLiteral("GdtfDeletedMeshes"))->toVariant().toString();
    }

    QString path() const { return dir.filePath(QStringLiteral("show.VRO")); }

    QTemporaryDir dir;
    DocumentStore file;
    // Bound to the store of the member above it. Members are initialised in the order of
    // declaration, so this must stay below it.
    DocumentAssetStore &assets = file.assetStore();
    Document doc;
    QString meshA;
    QString meshB;
    Asset *definition = nullptr;
    QList<SceneGroup *> fixtures;
    SceneObject3D *loose = nullptr;
};

} // namespace

TEST_F(Meshes, CountsAndDeletionKeepTheFixtures)
{
    // Parts are counted by their outermost owner: four parts draw mesh A, but they sit in two
    // fixtures.
    EXPECT_EQ(Ops::fixtureCountUsingMeshAsset(&doc, meshA), 2);
    EXPECT_EQ(Ops::fixtureCountUsingMeshAsset(&doc, meshB), 3) << "a loose part is its own root";
    EXPECT_EQ(Ops::fixtureCountUsingMeshAsset(&doc, QString()), 0);
    EXPECT_EQ(Ops::fixtureCountUsingMeshAsset(&doc, QStringLiteral("none")), 0);
    EXPECT_EQ(Ops::deleteMeshAssets(nullptr, &assets, {meshA}), 0u);
    EXPECT_EQ(Ops::deleteMeshAssets(&doc, &assets, {}), 0u);
    EXPECT_TRUE(doc.undoStackNames().isEmpty());

    // The result is 2 although four parts are removed, two from each fixture.
    EXPECT_EQ(Ops::deleteMeshAsset(&doc, &assets, meshA), 2u);
    EXPECT_EQ(doc.undoStackNames(), QStringList{"Delete 3D Mesh Asset"});
    EXPECT_EQ(partsDrawing(meshA), 0);
    for (SceneGroup *fixture : fixtures) {
        EXPECT_EQ(doc.objectById(fixture->id()), fixture);
        // Each fixture had three parts; the one drawing mesh B is left.
        EXPECT_EQ(fixture->childrenLink().size(), 1);
    }
    EXPECT_EQ(deleted(), QStringLiteral("[\"Base\",\"Yoke\"]"));
    // The blob has left the live assets but is kept in the recycle bin, where an undo can still
    // find it.
    EXPECT_FALSE(assets.hasAsset(meshA));
    EXPECT_TRUE(assets.hasRecycled(meshA));
    // Again: nothing more is recorded, the blob stays in the bin.
    EXPECT_EQ(Ops::deleteMeshAsset(&doc, &assets, meshA), 0u);
    EXPECT_EQ(deleted(), QStringLiteral("[\"Base\",\"Yoke\"]"));
}

// Saves after a deletion and loads the file into a second store and document. The undo step must
// survive the trip together with the mesh it brings back, or the restored parts would have nothing
// to draw.
TEST_F(Meshes, UndoAfterSaveAndReopenFindsTheBlob)
{
    EXPECT_EQ(Ops::deleteMeshAsset(&doc, &assets, meshA), 2u);
    ASSERT_TRUE(file.save(&doc));
    DocumentStore reopened;
    ASSERT_TRUE(reopened.open(path()));
    Document again;
    ASSERT_TRUE(reopened.load(&again, true, true));
    ASSERT_EQ(again.undoStackNames(), QStringList{"Delete 3D Mesh Asset"});
    EXPECT_TRUE(reopened.assetStore().hasAsset(meshA)) << "a blob a saved step still needs is in the file";
    again.undo();
    int parts = 0;
    for (const auto &object : again.objects())
        if (auto *solid = qobject_cast<SceneObject3D *>(object.get()); solid && solid->meshAssetId() == meshA)
            ++parts;
    // Two parts in each of the two fixtures come back.
    EXPECT_EQ(parts, 4);
    EXPECT_EQ(reopened.assetStore().metadata(meshA).mimeType, QStringLiteral("model/gltf-binary"));
}

TEST_F(Meshes, DamagedMeshRecordsReadAsEmptyAndAreRewrittenWhole)
{
    // The two records come from the file: a map that does not parse names no
    // part, and a deleted list that does not parse gives way to a sound one.
    const struct
    {
        const char *what;
        QString map;
        QString deleted;
        // The list after the deletion; empty means that the stored text must stay exactly as it
        // was, even if it is damaged.
        QString expected;
    } cases[] = {
        {"map not json", QStringLiteral("{Base"), QString(), QString()},
        {"map an array", QStringLiteral("[\"%1\"]").arg(meshA), QString(), QString()},
        {"map value not text", QStringLiteral("{\"Base\":5,\"Yoke\":\"%1\"}").arg(meshA), QString(),
         QStringLiteral("[\"Yoke\"]")},
        {"list not json", QStringLiteral("{\"Base\":\"%1\"}").arg(meshA), QStringLiteral("[Base"),
         QStringLiteral("[\"Base\"]")},
        {"list an object", QStringLiteral("{\"Base\":\"%1\"}").arg(meshA), QStringLiteral("{\"Base\":1}"),
         QStringLiteral("[\"Base\"]")},
        {"list spaced empty", QStringLiteral("{\"Base\":\"%1\"}").arg(meshA), QStringLiteral("[ ]"),
         QStringLiteral("[\"Base\"]")},
        {"list with other entries", QStringLiteral("{\"Base\":\"%1\",\"Yoke\":\"%1\"}").arg(meshA),
         QStringLiteral("[7,\"Base\"]"), QStringLiteral("[7,\"Base\",\"Yoke\"]")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both records are written anew for each case, so no case sees the list the previous one
        // produced.
        doc.openTransaction(QStringLiteral("Setup"));
        definition->attributeByName(QStringLiteral("GdtfMeshMap"))->fromVariant(c.map);
        definition->attributeByName(QStringLiteral("GdtfDeletedMeshes"))->fromVariant(c.deleted);
        doc.commitTransaction();
        // The first case already removes the parts and recycles the blob. The later ones find no
        // part to delete, yet must still bring the list up to date from the map. In the last case
        // the 7 is kept, Base is not repeated and Yoke is appended.
        Ops::deleteMeshAsset(&doc, &assets, meshA);
        EXPECT_EQ(deleted(), c.expected.isEmpty() ? c.deleted : c.expected);
        // Deleting a mesh leaves the map alone, readable or not; just the separate list of deleted
        // names changes.
        EXPECT_EQ(definition->attributeByName(QStringLiteral("GdtfMeshMap"))->toVariant().toString(), c.map);
    }
}
