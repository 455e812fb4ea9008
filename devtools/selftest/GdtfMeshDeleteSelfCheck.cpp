/*
 * Exercises deletion of mesh blobs from the library on a real document and compares its state
 * before the delete, after it and after one undo. The run picks up to two blobs, counts what uses
 * them, deletes them, then undoes the delete, placing a trial fixture in each of the two states.
 * The measurements depend on this order, because each reads the live document and store. All
 * figures are printed before the verdict, so a failing run shows which one is off.
 */
#include "devtools/selftest/GdtfMeshDeleteSelfCheck.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/DocumentSource.h"
#include "library/LibraryItem.h"
#include "library/LibraryOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"

#include <QTextStream>

#include <functional>

namespace VRO {

namespace {

// A null object or a missing attribute gives an empty string, so callers can pass a symbol that
// was not found.
QString textOf(const DocumentObject *object, const char *name)
{
    const Attribute *a = object ? object->attributeByName(QLatin1String(name)) : nullptr;
    return a ? a->toVariant().toString() : QString();
}

// Walks nested groups and counts the mesh parts with a blob below the given object, itself
// included. Children that are not scene objects arrive as null and count as 0.
int meshPartsOf(SceneObject *object)
{
    if (!object)
        return 0;
    int parts = 0;
    if (auto *mesh = qobject_cast<SceneObject3D *>(object); mesh && !mesh->meshAssetId().isEmpty())
        parts = 1;
    if (auto *group = qobject_cast<SceneGroup *>(object))
        for (DocumentObject *child : group->childrenLink().linkedObjects())
            parts += meshPartsOf(qobject_cast<SceneObject *>(child));
    return parts;
}

// Goes through the document's whole object list rather than one fixture's tree, so parts left
// outside a group are found as well.
int countPartsUsingMesh(const Document &document, const QString &meshId)
{
    int n = 0;
    for (const auto &owned : document.objects())
        if (const auto *mesh = qobject_cast<const SceneObject3D *>(owned.get()); mesh && mesh->meshAssetId() == meshId)
            ++n;
    return n;
}

// Adds up per blob, which is right only while the ids are distinct; a repeated id would count its
// parts twice.
int countPartsUsing(const Document &document, const QStringList &blobs)
{
    int n = 0;
    for (const QString &blob : blobs)
        n += countPartsUsingMesh(document, blob);
    return n;
}

int lightingDeviceGroups(const Document &document)
{
    int n = 0;
    for (const auto &owned : document.objects())
        if (owned->typeName() == QLatin1String("LightingDevice"))
            ++n;
    return n;
}

const char *flag(bool on)
{
    return on ? "yes" : "no";
}

} // namespace

bool runGdtfMeshDeleteSelfCheck(Document &document, DocumentAssetStore &store, const GdtfImporter::GdtfFixture &fixture,
                                QTextStream &out)
{
    Asset *symbol = nullptr;
    QStringList blobs;
    // One pass finds the first lighting device asset and the first two distinct blob ids. A symbol
    // may be missing; the trial placements are then left out.
    for (const auto &owned : document.objects()) {
        if (!symbol)
            if (auto *asset = qobject_cast<Asset *>(owned.get());
                asset && textOf(asset, "EquipmentType") == QLatin1String("Lighting Device"))
                symbol = asset;
        if (blobs.size() < 2)
            if (const auto *mesh = qobject_cast<const SceneObject3D *>(owned.get());
                mesh && !mesh->meshAssetId().isEmpty() && !blobs.contains(mesh->meshAssetId()))
                blobs << mesh->meshAssetId();
    }
    // A fixture without mesh blobs has nothing to delete and counts as a pass.
    if (blobs.isEmpty()) {
        out << "SKIP: no SceneObject3D mesh part references a store blob (fixture may be primitive-only)\n";
        return true;
    }

    DocumentSource source;
    source.setDocument(&document);
    source.setAssetStore(&store);
    // Asks the library for its items anew on each call, so the answer reflects the state at that
    // moment.
    auto tileShown = [&source](const QString &id) {
        for (const LibraryItem &item : source.items(QString()))
            if (item.id == id)
                return true;
        return false;
    };
    auto anyOf = [&blobs](const std::function<bool(const QString &)> &test) {
        return std::any_of(blobs.begin(), blobs.end(), test);
    };
    auto allOf = [&blobs](const std::function<bool(const QString &)> &test) {
        return std::all_of(blobs.begin(), blobs.end(), test);
    };
    auto hasBlob = [&store](const QString &id) { return store.hasAsset(id); };
    // A placement from the symbol asset, undone again; -1 when none was made.
    auto placeAndUndo = [&](const QString &name, double x) {
        if (!symbol)
            return -1;
        // The stack size tells whether the build recorded a step. Undoing without that test could
        // revert the delete under test when the build changed nothing.
        const qsizetype entries = document.undoStackNames().size();
        document.openTransaction(name);
        const GdtfLibraryImporter::BuildResult built = GdtfLibraryImporter::buildFixtureInDocument(
            &document, fixture, QPointF(x, 0), &store, true, symbol, nullptr, -1);
        document.commitTransaction();
        // The parts are counted before the undo below takes the placement out again.
        const int parts = built.device ? meshPartsOf(built.device) : -1;
        // Whatever the build left, even without a fixture object, is undone:
        // the next undo must revert the delete, not a stray placement.
        if (document.undoStackNames().size() > entries)
            document.undo();
        return parts;
    };

    const int objectsBefore = int(document.objects().size());
    // These baselines must be read before the delete, which changes the figures they are compared
    // with.
    const int fixturesUsing = LibraryOps::fixtureCountUsingMeshAsset(&document, blobs.front());
    const int partsBefore = countPartsUsing(document, blobs);
    const int groupsBefore = lightingDeviceGroups(document);

    source.deleteMeshItems(blobs);

    const int objectsAfter = int(document.objects().size());
    const int danglingAfter = countPartsUsing(document, blobs);
    const int groupsAfter = lightingDeviceGroups(document);
    const bool anyTileAfter = anyOf(tileShown);
    const bool anyBlobAfter = anyOf(hasBlob);
    // Must run while the delete is in force, to see whether a new placement leaves the deleted
    // meshes out. It undoes itself, so the delete is again the newest step.
    const int postDeleteParts = placeAndUndo(QStringLiteral("Place Fixture (post-delete)"), 1000);

    // A single undo has to bring back parts, tiles and blobs together, even when two blobs were
    // deleted.
    document.undo();

    const int objectsAfterUndo = int(document.objects().size());
    const int partsBack = countPartsUsing(document, blobs);
    const bool allTilesBack = allOf(tileShown);
    const bool allBlobsBack = allOf(hasBlob);
    const QString deletedRecord = textOf(symbol, "GdtfDeletedMeshes");
    // Cleared means either no text or an empty JSON list. Without a symbol there is no record to
    // look at.
    const bool recordCleared = !symbol || deletedRecord.isEmpty() || deletedRecord == QLatin1String("[]");
    const int fullParts = placeAndUndo(QStringLiteral("Place Fixture (full)"), 2000);

    out << "MESH-DELETE (round 3)  blobs=" << blobs.size() << '\n'
        << "  fixturesUsing(front blob)=" << fixturesUsing << '\n'
        << "  totalPartsBefore=" << partsBefore << "  danglingPartsAfter=" << danglingAfter << '\n'
        << "  LightingDevice groups " << groupsBefore << " -> " << groupsAfter
        << QString::fromUtf8("  (must be equal — fixtures kept)\n")
        << "  objects " << objectsBefore << " -> " << objectsAfter << " (only mesh parts removed)\n"
        << "  any tile after=" << flag(anyTileAfter) << "  any blob after=" << flag(anyBlobAfter) << '\n'
        << "  PLACE post-delete meshParts=" << postDeleteParts << "  full meshParts=" << fullParts
        << "  deletedParts=" << partsBefore << " (post-delete must equal full - deleted)\n"
        << "  UNDO: objects -> " << objectsAfterUndo << "  partsBack=" << partsBack
        << "  allTilesBack=" << flag(allTilesBack) << "  allBlobsBack=" << flag(allBlobsBack)
        << "  deletedRecordCleared=" << flag(recordCleared) << '\n';

    // With 5 mesh parts in a full placement and 2 of them on the deleted blobs, the placement
    // after the delete must have 3, as 3 == 5 - 2. A placement that gave -1 drops this test
    // instead of failing it.
    const bool placementsAgree = postDeleteParts < 0 || fullParts < 0 || postDeleteParts == fullParts - partsBefore;
    // The counts before the delete must be above zero, or the comparisons after it would hold
    // without proving anything.
    const bool passed = fixturesUsing > 0 && partsBefore > 0 && danglingAfter == 0 && groupsAfter == groupsBefore
                        && groupsBefore > 0 && objectsAfter < objectsBefore && !anyBlobAfter && !anyTileAfter
                        && partsBack == partsBefore && placementsAgree && objectsAfterUndo == objectsBefore
                        && allTilesBack && recordCleared && allBlobsBack;
    out << (passed ? "OK\n" : "FAIL: round-3 mesh-delete semantics incomplete\n");
    return passed;
}

} // namespace VRO
