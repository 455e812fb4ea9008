// The GDTF mesh-delete self-check on fixtures built the way the GDTF build
// mode builds them, and on documents it has to fail.
#include "exchange/ExchangeTestSupport.h"

#include "devtools/selftest/GdtfMeshDeleteSelfCheck.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"

#include <gtest/gtest.h>

#include <QTextStream>

#include <functional>

using namespace VRO;

namespace {

// Parses a named test fixture and builds it into a fresh document and store, then keeps the three
// together because the self-check reads them side by side. A test may alter the document or the
// store between construction and check(), and the check then sees the altered state.
struct Built
{
    std::unique_ptr<Document> document = std::make_unique<Document>(nullptr);
    DocumentAssetStore store;
    GdtfImporter::GdtfFixture fixture;

    // A failed parse or build is recorded but does not stop the test: gtest's fatal assertions
    // cannot be used in a constructor. Tests therefore assert on what they need before they rely
    // on it.
    explicit Built(const char *name)
    {
        registerDocumentTypes();
        fixture = GdtfImporter::parse(vro_test::gdtfFixture(name), nullptr, true);
        EXPECT_TRUE(fixture.ok) << fixture.error.toStdString();
        // The build gets the same store that check() later hands to the self-check, so the mesh
        // ids on the parts and the blobs in the store belong together.
        const auto result = GdtfLibraryImporter::buildFixtureInDocument(document.get(), fixture, QPointF(0, 0), &store,
                                                                        true, nullptr, nullptr, -1);
        EXPECT_NE(result.device, nullptr);
    }

    // Returns the report split into lines and puts the verdict in *passed. Blank lines are
    // dropped, so the line numbers the tests use count only lines with text.
    QStringList check(bool *passed)
    {
        QString text;
        QTextStream out(&text);
        *passed = runGdtfMeshDeleteSelfCheck(*document, store, fixture, out);
        out.flush();
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The first Asset in document order, or null if there is none. The damage cases use the result
    // without a check, so they need a fixture whose build makes an asset.
    Asset *symbol() const
    {
        for (const auto &owned : document->objects())
            if (auto *asset = qobject_cast<Asset *>(owned.get()))
                return asset;
        return nullptr;
    }
};

// Parts without a mesh id are passed over. An empty result means that no part draws a stored mesh,
// and the caller asserts on that before it uses the id.
QString meshIdOfFirstPart(const Document &document)
{
    for (const auto &owned : document.objects())
        if (const auto *mesh = qobject_cast<const SceneObject3D *>(owned.get()); mesh && !mesh->meshAssetId().isEmpty())
            return mesh->meshAssetId();
    return {};
}

} // namespace

TEST(GdtfMeshDeleteSelfCheck, AMeshFixtureDeletesOnlyItsMeshPartsAndOneUndoRestoresAll)
{
    Built built("head.gdtf");
    const QString blob = meshIdOfFirstPart(*built.document);
    ASSERT_FALSE(blob.isEmpty());
    // Taken before the check runs, as the report's counts and the final state are both measured
    // against these values.
    const size_t objectsBefore = built.document->objects().size();
    const QStringList undoBefore = built.document->undoStackNames();

    bool passed = false;
    const QStringList lines = built.check(&passed);
    EXPECT_TRUE(passed) << lines.join('\n').toStdString();
    // Fatal, since the lines below are read by index.
    ASSERT_EQ(lines.size(), 9) << lines.join('\n').toStdString();
    // Base and yoke draw the same converted mesh: one blob, two parts.
    EXPECT_EQ(lines[0], QStringLiteral("MESH-DELETE (round 3)  blobs=1"));
    EXPECT_EQ(lines[1], QStringLiteral("  fixturesUsing(front blob)=1"));
    EXPECT_EQ(lines[2], QStringLiteral("  totalPartsBefore=2  danglingPartsAfter=0"));
    EXPECT_EQ(lines[3], QString::fromUtf8("  LightingDevice groups 1 -> 1  (must be equal — fixtures kept)"));
    // Both parts go although only one blob is deleted: with N objects before, the line must read N
    // -> N - 2.
    EXPECT_EQ(lines[4], QStringLiteral("  objects %1 -> %2 (only mesh parts removed)").arg(objectsBefore).arg(objectsBefore - 2));
    EXPECT_EQ(lines[5], QStringLiteral("  any tile after=no  any blob after=no"));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("  PLACE post-delete meshParts=0  full meshParts=2  deletedParts=2")))
        << lines[6].toStdString();
    EXPECT_EQ(lines[7], QStringLiteral("  UNDO: objects -> %1  partsBack=2  allTilesBack=yes  allBlobsBack=yes  "
                                       "deletedRecordCleared=yes")
                            .arg(objectsBefore));
    EXPECT_EQ(lines[8], QStringLiteral("OK"));

    // The check leaves the document as it found it.
    EXPECT_EQ(built.document->objects().size(), objectsBefore);
    // The undo must bring back the blob under its old id, not only the parts that refer to it.
    EXPECT_TRUE(built.store.hasAsset(blob));
    EXPECT_EQ(built.document->undoStackNames(), undoBefore);
}

// Parts that draw three distinct meshes: the first two in document order are
// deleted and counted, the third part stays.
TEST(GdtfMeshDeleteSelfCheck, OnlyTheFirstTwoMeshesAreDeletedAndCounted)
{
    Built built("head.gdtf");
    const size_t objectsBefore = built.document->objects().size();
    // The same model bytes are stored under two names and must count as two meshes. With the
    // fixture's own mesh that makes three meshes on four parts: two, one and one.
    for (const char *name : {"second", "third"}) {
        const QString id = built.store.importRawData(vro_test::gdtfFixture("box.glb"),
                                                     QStringLiteral("model/gltf-binary"), QLatin1String(name));
        ASSERT_FALSE(id.isEmpty());
        built.document->addObject<SceneObject3D>()->setMeshAssetId(id);
    }
    bool passed = false;
    const QStringList lines = built.check(&passed);
    ASSERT_EQ(lines.size(), 9) << lines.join('\n').toStdString();
    // Two blobs are deleted, and the parts counted are the fixture's two plus the one of "second",
    // so 3. The part of "third" is not in the count.
    EXPECT_EQ(lines[0], QStringLiteral("MESH-DELETE (round 3)  blobs=2"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("  totalPartsBefore=3  danglingPartsAfter=0")))
        << lines[2].toStdString();
    // The two added parts raise the count to N + 2 and three parts are deleted, which leaves N -
    // 1.
    EXPECT_EQ(lines[4], QStringLiteral("  objects %1 -> %2 (only mesh parts removed)")
                            .arg(objectsBefore + 2)
                            .arg(objectsBefore + 2 - 3));
    EXPECT_EQ(built.document->objects().size(), objectsBefore + 2);
}

TEST(GdtfMeshDeleteSelfCheck, APrimitiveOnlyFixtureIsSkipped)
{
    Built built("prim.gdtf");
    // Starts as false, so the check itself has to report the skip as a pass.
    bool passed = false;
    EXPECT_EQ(built.check(&passed),
              QStringList{QStringLiteral(
                  "SKIP: no SceneObject3D mesh part references a store blob (fixture may be primitive-only)")});
    EXPECT_TRUE(passed);
}

TEST(GdtfMeshDeleteSelfCheck, DocumentsThatBreakTheSemanticsFail)
{
    struct Case
    {
        const char *name;
        // Applied after the build and before the check, so the fixture is whole until then.
        std::function<void(Built &)> damage;
        QString line;   // text a line of the report must hold
        bool passes;
    };
    const QList<Case> cases = {
        // A part drawing a blob the store never held: the delete takes the
        // part, but no undo can bring back a blob that never was.
        {"part of a missing blob",
         [](Built &b) {
             // The loose part joins the fixture's two, hence partsBack=3: the undo returns the
             // part, but its tile and blob stay absent.
             auto *loose = b.document->addObject<SceneObject3D>();
             loose->setMeshAssetId(QStringLiteral("mesh-that-is-not-stored"));
         },
         QStringLiteral("partsBack=3  allTilesBack=no  allBlobsBack=no"), false},
        // The undo restores the record as it was; "[ ]" is not the empty one.
        {"deleted-mesh record with a space",
         [](Built &b) {
             b.symbol()->attributeByName(QStringLiteral("GdtfDeletedMeshes"))->fromVariant(QStringLiteral("[ ]"));
         },
         QStringLiteral("allBlobsBack=yes  deletedRecordCleared=no"), false},
        // Without a symbol asset nothing is placed; the rest still holds.
        {"no symbol asset",
         [](Built &b) {
             b.symbol()->attributeByName(QStringLiteral("EquipmentType"))->fromVariant(QStringLiteral("Other"));
         },
         QStringLiteral("  PLACE post-delete meshParts=-1  full meshParts=-1  deletedParts=2 (post-delete must equal "
                        "full - deleted)"),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Built built("head.gdtf");
        c.damage(built);
        // Starts as the opposite of the expected verdict, so a check that never sets it fails the
        // case.
        bool passed = !c.passes;
        const QStringList lines = built.check(&passed);
        EXPECT_EQ(passed, c.passes) << lines.join('\n').toStdString();
        // The text must stand in exactly one line of the report; filter() matches it anywhere
        // within a line.
        EXPECT_EQ(lines.filter(c.line).size(), 1) << lines.join('\n').toStdString();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), c.passes ? QStringLiteral("OK") : QStringLiteral("FAIL: round-3 mesh-delete semantics incomplete"));
        // A failing document still gets the full nine lines: the check reports on every step and
        // gives its verdict last.
        EXPECT_EQ(lines.size(), 9);
    }
}
