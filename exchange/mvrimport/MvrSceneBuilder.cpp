/*
 * Turns a scanned MVR scene into document objects within one transaction and reports the result as
 * an ImportOutcome. build() checks its input and hands over to a Builder, whose run() goes through
 * the phases in order: index the drawing, refuse on locked layers, set up layers, classes, types
 * and assets, remove stored objects that must be rebuilt, then walk the file's tree. New objects
 * are made during that walk, while changes to stored ones are queued as closures and run after the
 * bulk add has ended. The phases communicate through the Builder's fields, above all storedByUuid,
 * which shrinks as file objects claim their matches. The closures keep pointers into the scene, so
 * the scene must stay unchanged and alive until run() returns.
 */
#include "exchange/mvrimport/MvrSceneBuilder.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/mvr/MvrIdentity.h"
#include "exchange/mvr/MvrKeys.h"
#include "exchange/mvr/MvrMat.h"
#include "exchange/mvr/MvrPhrases.h"
#include "exchange/mvr/MvrRigData.h"
#include "exchange/mvr/MvrScene.h"
#include "exchange/mvr/MvrXmlWriter.h"
#include "mesh/model/Model3DImporter.h"
#include "mesh/model/ModelBounds.h"
#include "ops/DimensionOps.h"
#include "ops/defaults/HoistBuilder.h"
#include "ops/defaults/ToolDefaults.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/FramedExtent.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/MvrAttributeGroup.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/LockedActiveLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/StageObject.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <QFileInfo>
#include <QSet>
#include <QXmlStreamWriter>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace VRO {

namespace {

QString L1(const char *text)
{
    return QString::fromLatin1(text);
}

// Caps what log() appends. Further lines are only counted in logOverflow, and assemble() closes
// the list with one "… and N more" line, so the finished list can be slightly longer than this.
constexpr int kMaxLogLines = 500;

// Where the walk currently stands. It is copied for each deeper level and captured by value in
// queued updates, because the caller's copy is gone by the time those run.
struct PlaceCtx
{
    // World placement of the enclosing file group with its scale taken out, matching the unit
    // scale given to document groups. At layer level it keeps its default: the layer's elevation
    // travels in the parentWorld argument instead, and so ends up in the local placement of each
    // top-level object.
    MvrMatrix containerMatrix;
    // True below a file group. localFor() then ignores the group a stored object is in now, and
    // buildList() does not ask for a rebuilt object's old group back, since the file's group is
    // about to take it.
    bool inGroup = false;
    // UUID of the file object whose child list holds this one, kept on the document object as a
    // plain value. It is empty directly under a layer or a group.
    QString parentUuid;
    DocumentObject *layer = nullptr;
    // The layer or group being filled, for the note on what the object
    // budget left out.
    QString where;
};

// One model of a file object that made it into the asset store. The matrix is relative to the
// object, not to the world.
struct MeshPart
{
    QString assetId;
    QString fileName;
    MvrMatrix matrix;
};

// What a stored object removed for a rebuild leaves behind for the object
// built in its place: the user's values, attachments, links and group.
struct Rebuilt
{
    QString noteName;
    QList<QPair<QString, QVariant>> ownedValues;
    // World poses, not local ones, taken before the old object is removed, so that each attached
    // object can be put back where it stood even if the new host has another placement.
    QList<QPair<UniqueId, glm::dmat4>> attachedPoses;
    // The linking object's id and the name of the attribute that holds the link. An object that
    // links through two attributes has two entries.
    QList<QPair<UniqueId, QString>> inboundLinks;
    UniqueId parentGroupId;
    // Set once a new object has taken the record over. If it is still null at the end, the old
    // object was removed without a replacement, and assemble() reports that.
    SceneObject *restoredTo = nullptr;
    int droppedValues = 0;
};

// Whether an attribute holds nothing worth carrying over.
bool attrUnset(const Attribute *attribute)
{
    if (!attribute)
        return true;
    // Links are tested by the id they hold, before the general conversion to a variant, and a list
    // of links by its size.
    if (const auto *link = dynamic_cast<const AttributeLink *>(attribute))
        return link->linkedId().isNull();
    if (const auto *list = dynamic_cast<const AttributeLinkList *>(attribute))
        return list->size() == 0;
    const QVariant value = attribute->toVariant();
    if (!value.isValid())
        return true;
    // Zero, false and empty text count as unset. So a 0 the user typed is not collected from the
    // old object, and a 0 on the new object gives way to the old value: an old 12 replaces a new
    // 0, but not a new 7.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return !value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong() == 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() == 0.0;
    case QMetaType::QString:
        return value.toString().isEmpty();
    case QMetaType::QStringList:
        return value.toStringList().isEmpty();
    case QMetaType::QVariantList:
        return value.toList().isEmpty();
    // A type not listed counts as set. Such a value is collected from the old object, but in
    // restoreRebuilt() the new object's own value of that kind is never written over.
    default:
        return false;
    }
}

// The schema values the user may have typed; the patch keys the import
// writes itself and the hidden MVR group are left to the import.
void collectOwnedValues(const DocumentObject *object, const std::vector<AttributeDefinition> &definitions,
                        QList<QPair<QString, QVariant>> &out)
{
    // Built once and shared by later calls. The purpose key is not in the set although the import
    // may write it: restoreRebuilt() fills in just what is unset, so the user's purpose returns
    // only where the file gave none.
    static const QSet<QString> patchKeys{L1(MvrKeys::kLdMode),       L1(MvrKeys::kLdChannel),
                                         L1(MvrKeys::kLdFixtureId),  L1(MvrKeys::kLdUnitNumber),
                                         L1(MvrKeys::kLdUniverse),   L1(MvrKeys::kLdAddress),
                                         L1(MvrKeys::kLdDmxModes)};
    for (const AttributeDefinition &definition : definitions) {
        // A definition with children is a grouping and holds no value itself, so it is descended
        // into and never looked up as an attribute.
        if (!definition.children.empty()) {
            if (definition.key != QLatin1String(MvrBag::kGroup))
                collectOwnedValues(object, definition.children, out);
            continue;
        }
        if (patchKeys.contains(definition.key))
            continue;
        const Attribute *attribute = object->attributeByName(definition.key);
        if (attribute && !attrUnset(attribute))
            out.append({definition.key, attribute->toVariant()});
    }
}

// Collects the names of the attributes through which the object refers to the target, going
// through nested definitions too. The names let restoreRebuilt() point the same attributes at the
// replacement. Unlike collectOwnedValues(), it also looks inside the MVR group.
void collectLinksTo(const DocumentObject *object, const std::vector<AttributeDefinition> &definitions,
                    const UniqueId &target, QList<QString> &out)
{
    for (const AttributeDefinition &definition : definitions) {
        if (!definition.children.empty()) {
            collectLinksTo(object, definition.children, target, out);
            continue;
        }
        const Attribute *attribute = object->attributeByName(definition.key);
        if (const auto *link = dynamic_cast<const AttributeLink *>(attribute); link && link->linkedId() == target)
            out.append(definition.key);
        else if (const auto *list = dynamic_cast<const AttributeLinkList *>(attribute); list && list->contains(target))
            out.append(definition.key);
    }
}

// Compares exactly, without a tolerance. Callers use it to skip setters when nothing moved, so
// importing an unchanged file again does not write placements that are already equal.
bool differs(const glm::dvec3 &a, const glm::dvec3 &b)
{
    // NaN on either side compares unequal, so it counts as a change.
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

bool scaleIsOne(const glm::dvec3 &scale)
{
    for (int i = 0; i < 3; ++i) {
        // The test is written negated so that NaN, which fails every comparison, is reported as
        // not being one. With the tolerance of 1e-4, 1.00005 passes while 1.001 and a mirroring -1
        // do not.
        if (!(std::abs(scale[i] - 1.0) <= 1e-4))
            return false;
    }
    return true;
}

// A mesh part's placement with the object's scale applied after it.
MvrMatrix scaledPart(const MvrMatrix &part, const glm::dvec3 &scale)
{
    if (scaleIsOne(scale))
        return part;
    MvrMatrix s;
    // Nine axis values followed by three for the offset. As the left factor in multiply() the
    // scale acts as the part's parent, so it stretches the part's offset as well: a part 500 along
    // x in an object scaled by 2 ends up at 1000.
    s.m = {scale.x, 0, 0, 0, scale.y, 0, 0, 0, scale.z, 0, 0, 0};
    return MvrMat::multiply(s, part);
}

// Moves a member out of the group it is in, if another, into `group`.
void joinGroup(SceneObject *member, SceneGroup *group)
{
    // Already being in the right group is a no-op, so the call can be repeated. The member's local
    // placement is not converted here: callers must have set it relative to the new group.
    if (!member || !group || member->parentGroupLink().linkedObject() == group)
        return;
    // Membership is stored on both sides, in the member's parent link and in the group's child
    // list. The old group's list has to be cleaned first, or the member would be listed in two
    // groups.
    if (auto *other = dynamic_cast<SceneGroup *>(member->parentGroupLink().linkedObject()))
        other->childrenLink().removeLink(member);
    member->parentGroupLink().setLink(group);
    group->childrenLink().addLink(member);
}

QString displayLabel(const MvrObject &o)
{
    return o.name.isEmpty() ? o.uuid : QStringLiteral("%1 (%2)").arg(o.name, o.uuid);
}

// Whether the matrix converts to a finite document placement.
bool placeable(const MvrMatrix &world)
{
    const glm::dmat4 doc = MvrMat::mvrToDocMat(world);
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (!std::isfinite(doc[c][r]))
                return false;
        }
    }
    return true;
}

SceneObject *linkedScene(const AttributeLink &link)
{
    return dynamic_cast<SceneObject *>(link.linkedObject());
}

// Visits the object first, then its members, following group membership alone: objects that are
// merely attached are not reached. Groups must not contain themselves, since nothing here stops a
// cycle.
void forEachInTree(SceneObject *object, const std::function<void(SceneObject *)> &fn)
{
    if (!object)
        return;
    fn(object);
    if (auto *group = dynamic_cast<SceneGroup *>(object)) {
        // A copy of the member list, so fn may change the group's membership without upsetting the
        // loop.
        const std::vector<DocumentObject *> members = group->childrenLink().linkedObjects();
        for (DocumentObject *member : members)
            forEachInTree(dynamic_cast<SceneObject *>(member), fn);
    }
}

void setBag(DocumentObject *object, const char *key, const QVariant &value)
{
    MvrIdentity::setValue(object, L1(key), value);
}

// Sets a string, integer or boolean attribute the object declares itself,
// only when the value changes.
bool setOwn(DocumentObject *object, const char *key, const QVariant &value)
{
    // The result says whether the attribute exists, not whether it was changed. setFixtureKeys()
    // relies on this: when a device has no fixture id attribute, the false result sends the value
    // to the MVR group instead.
    Attribute *attribute = object ? object->attributeByName(L1(key)) : nullptr;
    if (!attribute)
        return false;
    const QVariant current = attribute->toVariant();
    // Values of one type are compared directly, values of different types by their text. An
    // attribute holding the text "5" is therefore not rewritten for the integer 5.
    if (current.metaType() == value.metaType() ? current != value : current.toString() != value.toString())
        attribute->fromVariant(value);
    return true;
}

// The model's box in the object's own axes and units, as a placed model
// keeps it: scripts and exports read a mesh object's extent from it.
void recordModelBox(SceneObject3D *mesh, const DocumentAssetStore *store, const QString &assetId)
{
    const auto blob = store ? store->asset<ImageAsset>(assetId) : nullptr;
    const ModelAabb box = blob ? ModelBounds::compute(blob->data, QStringLiteral("glb")) : ModelAabb();
    // With no store, no such asset, unreadable bytes or a box without any size, both attributes
    // keep what they had.
    if (!box.valid || box.min == box.max)
        return;
    // The model's second and third axes trade places and a model unit becomes 10000 document
    // units, so a corner at (1, 2, 3) is stored as (10000, 30000, 20000). No axis changes sign,
    // which is why the smaller corner stays the smaller one.
    const glm::dvec3 lo = 10000.0 * glm::dvec3(box.min[0], box.min[2], box.min[1]);
    const glm::dvec3 hi = 10000.0 * glm::dvec3(box.max[0], box.max[2], box.max[1]);
    if (auto *a = dynamic_cast<AttributeVector *>(mesh->attributeByName(QStringLiteral("MeshLocalMin"))))
        a->setValue(lo);
    if (auto *a = dynamic_cast<AttributeVector *>(mesh->attributeByName(QStringLiteral("MeshLocalMax"))))
        a->setValue(hi);
}

QString networksXml(const QList<MvrNetwork> &networks)
{
    if (networks.isEmpty())
        return {};
    QString text;
    QXmlStreamWriter xml(&text);
    // The text is appended to the object's other preserved XML, so no line breaks or indents are
    // added to it.
    xml.setAutoFormatting(false);
    MvrXmlWriter::writeNetworks(xml, networks);
    // Closes the last empty element.
    xml.writeCharacters(QString());
    return text;
}

// The fixture resource a placed lighting device was built from.
Asset *fixtureResourceOf(const SceneGroup *device)
{
    if (!device)
        return nullptr;
    // The first member instance whose asset carries a GDTF archive id decides. The body of a
    // placeholder is made without an asset, so a placeholder yields null here, and needsRebuild()
    // replaces it once the file brings a usable fixture type.
    for (DocumentObject *child : device->childrenLink().linkedObjects()) {
        const auto *instance = dynamic_cast<const AssetInstance *>(child);
        if (!instance)
            continue;
        auto *asset = dynamic_cast<Asset *>(instance->symbolAsset().linkedObject());
        if (asset && !gdtfArchiveIdOf(asset).isEmpty())
            return asset;
    }
    return nullptr;
}

// A hoist comes in two halves, and its schema values and MVR keys are kept on the plan half. Code
// that reads, carries over or relinks such data goes through here, so that it addresses the same
// half setObjectKeys() wrote to. Other objects hold their own data.
SceneObject *keyHolder(SceneObject *object)
{
    if (auto *hoist = dynamic_cast<HoistObject *>(object)) {
        if (EquipmentObject *plan = hoist->equipment())
            return plan;
    }
    return object;
}

// Holds the state of a single import. Counters, maps and queues build up during run() and are not
// reset, so an instance serves for one run. The scene, the scans and the rig data are borrowed;
// the rig may be null, the others must not be.
class Builder
{
public:
    Builder(const MvrSceneBuilder::Input &input, const ImportContext &ctx)
        : context(&ctx)
        , document(ctx.document)
        , assetStore(ctx.assetStore)
        , scene(input.scene)
        , gdtfScan(input.gdtfScan)
        , geometryScan(input.geometryScan)
        , rig(input.rig)
        , updateExisting(input.updateExisting)
        , keepLayers(input.keepLayers)
        , placeholders(input.placeholders)
        , keepClasses(input.keepClasses)
        , scenery(input.scenery)
        , maxNewObjects(input.maxNewObjects)
        , maxNewFixtures(input.maxNewFixtures)
        , fileName(input.fileName)
    {
        outcome.frameResult = true;
    }

    ImportOutcome run();
    // Why the import may not run: an object would be filed on, or changed on,
    // a locked layer of the drawing (the active one when the file's layers
    // are not kept). Empty when it may.
    QString refusalForLockedLayers() const;
    // Puts back the drawing's active layer, class, type and container.
    void restoreActive();

    // --- fields, shared by every phase of one run
    const ImportContext *context = nullptr;
    Document *document = nullptr;
    DocumentAssetStore *assetStore = nullptr;
    const MvrScene *scene = nullptr;
    const MvrGdtfResolver::ScanResult *gdtfScan = nullptr;
    const MvrGeometryIngest::ScanResult *geometryScan = nullptr;
    const MvrRigData *rig = nullptr;
    bool updateExisting = true;
    bool keepLayers = true;
    bool placeholders = true;
    bool keepClasses = true;
    bool scenery = true;
    qsizetype maxNewObjects = MvrSceneBuilder::kMaxNewObjects;
    int maxNewFixtures = MvrSceneBuilder::kMaxNewFixtures;
    QString fileName;
    // What was active before the run, for restoreActive(). This layer also stands in for the
    // file's layers when they are not kept or when one could not be made.
    DocumentObject *previousLayer = nullptr;
    DocumentObject *previousDepartment = nullptr;
    DocumentObject *previousObjectType = nullptr;
    DocumentObject *previousContainer = nullptr;
    // The model space that receives the new objects, never a sheet. If the drawing has none, the
    // active container is left as it is.
    GeneralSceneDescription *designSpace = nullptr;
    // Stored objects not yet claimed by the file. takeStored() removes a match as it is used,
    // planList() and doom() remove what is about to be deleted, and whatever remains at the end is
    // what the file did not mention. Emptied at once when existing objects are not to be updated.
    QHash<QString, SceneObject *> storedByUuid;
    // The UUIDs found in the drawing, kept even when storedByUuid is emptied. In copy mode
    // stampAndParent() checks it, so that a copy does not take a UUID the drawing already uses.
    QSet<QString> storedUuids;
    QHash<QString, int> sceneKinds;
    QHash<QString, DocumentObject *> layerByUuid;
    QHash<QString, DocumentObject *> layerByName;
    QHash<QString, DocumentObject *> departmentByUuid;
    QHash<QString, DocumentObject *> departmentByName;
    // Runs parallel to the scene's layers: run() picks the entry by layer index, so setUpLayers()
    // must append exactly one per file layer, even when it is only the fallback.
    QList<DocumentObject *> sceneLayers;
    QHash<QString, DocumentObject *> classDepartments;
    QHash<QString, QString> positionNames;
    QHash<QString, Asset *> fixtureResources;
    // Archive entry name to asset id. An entry that is absent after prepareMeshes() could not be
    // loaded, and buildMeshContainer() reads it that way.
    QHash<QString, QString> meshAssets;
    QHash<QString, QString> gdtfBlobIds;
    // Content hash to asset id, so equal bytes under two entry names, or already used by a matched
    // object in the drawing, share one asset.
    QHash<QString, QString> meshHashes;
    // Each object's place in the scan's walk, where its geometry is kept.
    QHash<const MvrObject *, qsizetype> objectIndex;
    // These types stay null when the file has no object of the kind, and the builders for focus
    // points, hoists and rig objects return without building if theirs is null.
    ObjectType *lightingDeviceType = nullptr;
    ObjectType *trussType = nullptr;
    ObjectType *hoistType = nullptr;
    ObjectType *focusPointType = nullptr;
    ObjectType *videoScreenType = nullptr;
    ObjectType *projectorType = nullptr;
    ObjectType *deckType = nullptr;
    // The objects this run made, by their file UUID, for the rig's hangs.
    QHash<QString, SceneObject *> builtByUuid;
    // Tells buildGroup() which members may be linked straight away. Members that were in the
    // drawing before have to wait for the deferred phase.
    QSet<SceneObject *> newObjects;
    // UUIDs already given out or reserved in this run. The first object to claim one keeps it, and
    // a later duplicate in the file goes without.
    QSet<QString> stampedUuids;
    // Changes to objects that were in the drawing before, in the order of the walk. A group queues
    // its own action after its members', so each member has its new local placement before it
    // changes groups.
    QList<std::function<void()>> deferred;
    QList<std::function<void()>> restores;
    int fixturesInScene = 0;
    int fixturesPlaced = 0;
    int othersInScene = 0;
    int othersPlaced = 0;
    int lastPercent = -1;
    bool lastWasFixture = false;
    // The plan points of what was placed; the extents of what was made join
    // them once the import is done.
    ExtentUnion framed;
    ImportOutcome outcome;
    // Indexed by MvrObject::Kind, like the counts in Cut. buildObject() turns away kinds outside 0
    // to 7 before these are touched.
    std::array<int, 8> added{};
    std::array<int, 8> updated{};
    // What each budget left out, by kind, and where.
    struct Cut
    {
        std::array<int, 8> kinds{};
        QStringList places;
    };
    // The size of the document just before placing starts, after rebuilt objects were removed.
    // Layers, types and fixture resources made earlier therefore do not use up the object budget.
    qsizetype objectsAtStart = 0;
    Cut pastObjectBudget;
    Cut pastFixtureBudget;
    QHash<QString, int> damagedTypes;
    QSet<QString> cutShortTypes;
    QHash<QString, int> missingModes;
    QHash<QString, int> untypedFixtures;
    QHash<QString, Rebuilt> rebuilt;
    QStringList kindMismatches;
    // Stored objects a file group names, left wholly as they are.
    QStringList keptUnderGroups;
    int scaleIgnored = 0;
    int sceneryLeftOut = 0;
    QStringList failedModels;
    int logOverflow = 0;

    // --- phases
    void progress(const QString &text, double fraction, bool repaintOnly) const;
    void progressPlaced(bool fixture);
    void scanDocument();
    void collectSceneUuids(const std::vector<MvrObject> &objects);
    void setUpLayers();
    void setUpClasses();
    void prepareResources();
    void ensureObjectTypes();
    void prepareMeshes();
    void prepareGdtfBlobs();
    ImportOutcome assemble();

    // --- placement
    Cut *spentBudget(const MvrObject &o);
    static void leaveOut(Cut &cut, const MvrObject &o, const PlaceCtx &ctx);
    void noteCut(const Cut &cut, const QString &lead);
    void buildList(const std::vector<MvrObject> &objects, const MvrMatrix &parentWorld, const PlaceCtx &ctx,
                   QList<SceneObject *> &out);
    SceneObject *buildObject(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx, SceneObject *stored);
    void updateInPlace(SceneObject *stored, const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx);
    Transform3D freshLocal(const MvrMatrix &world, const PlaceCtx &ctx) const;
    Transform3D localFor(SceneObject *stored, const MvrMatrix &world, const PlaceCtx &ctx) const;
    void applyTf(SceneObject *object, const Transform3D &t, bool applyScale);
    void addFramePoint(const MvrMatrix &world);
    void stampAndParent(SceneObject *object, const MvrObject &o, const QString &parentUuid);
    void applyLayerAndClass(SceneObject *object, const MvrObject &o, DocumentObject *layer, bool update);
    void setLabel(DocumentObject *object, const QString &text);
    void log(const QString &line);
    bool compatible(const MvrObject &o, const SceneObject *stored) const;
    SceneObject *takeStored(const QString &uuid);
    void setWorldPose(SceneObject *object, const glm::dmat4 &world);

    // --- re-import plan and carry-over
    void planList(const std::vector<MvrObject> &objects, QList<UniqueId> &doomedIds,
                  QSet<DocumentObject *> &doomedObjects);
    void doom(SceneObject *object, QList<UniqueId> &doomedIds, QSet<DocumentObject *> &doomedObjects);
    bool needsRebuild(const MvrObject &o, const SceneObject *stored) const;
    void snapshot(const QString &uuid, SceneObject *stored, const QSet<DocumentObject *> &doomedObjects);
    void restoreRebuilt(const QString &uuid, SceneObject *object, bool reparent);

    // --- builders
    SceneObject *buildGroup(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx);
    SceneObject *buildFixture(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx, SceneObject *stored);
    SceneObject *buildFocusPoint(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx);
    SceneObject *buildSupport(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx);
    SceneObject *buildMeshContainer(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx);
    SceneObject *buildRigObject(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx,
                                const MvrRigObject &record);
    const MvrRigObject *rigRecord(const MvrObject &o) const;
    void applyRigValues(EquipmentObject *plan, const MvrRigObject &record);
    void applyRigHangs();
    ObjectType *typeForKind(int kind) const;
    QList<MeshPart> meshParts(const MvrObject &o) const;
    std::span<const MvrFlatGeometry> flatOf(const MvrObject &o) const;
    Asset *resourceFor(const MvrGdtfSpec *spec) const;

    // --- keys
    void setFixtureKeys(LightingDevice *device, const MvrObject &o, const MvrGdtfSpec *spec, bool resolveMode);
    void setObjectKeys(DocumentObject *object, const MvrObject &o);
    QString positionNameOf(const MvrObject &o) const;
};

} // namespace

namespace {

void Builder::progress(const QString &text, double fraction, bool repaintOnly) const
{
    if (context && context->progress)
        context->progress(text, std::clamp(fraction, 0.0, 1.0), repaintOnly);
}

void Builder::progressPlaced(bool fixture)
{
    if (fixture)
        ++fixturesPlaced;
    else
        ++othersPlaced;
    if (!context || !context->progress)
        return;
    // Placing takes the stretch from 0.3 to 0.95 of the bar. With 50 of 200 objects done this
    // gives 0.3 + 0.65 × 0.25 = 0.4625, shown as 46 percent.
    const double fraction =
        double(fixturesPlaced + othersPlaced) * 0.65 / double(std::max(1, fixturesInScene + othersInScene)) + 0.3;
    const int percent = int(fraction * 100.0);
    // Reports once per whole percent, or when the text changes between fixtures and scenery, so a
    // file with many thousands of objects does not trigger a repaint for each.
    if (percent == lastPercent && fixture == lastWasFixture)
        return;
    lastPercent = percent;
    lastWasFixture = fixture;
    progress(fixture ? QStringLiteral("Placing fixtures (%1 of %2)…").arg(fixturesPlaced).arg(fixturesInScene)
                     : QStringLiteral("Placing trusses and scenery…"),
             fraction, true);
}

void Builder::scanDocument()
{
    // The container the user has active wins if it is a model space. Only otherwise does the loop
    // below settle on the first one in document order.
    if (auto *space = dynamic_cast<GeneralSceneDescription *>(previousContainer); space && !space->isSheet())
        designSpace = space;
    for (const auto &owned : document->objects()) {
        DocumentObject *object = owned.get();
        const QString type = object->typeName();
        const bool isLayer = type == QLatin1String("DesignLayer");
        if (isLayer || type == QLatin1String("Department")) {
            auto &byUuid = isLayer ? layerByUuid : departmentByUuid;
            auto &byName = isLayer ? layerByName : departmentByName;
            const QString uuid = MvrIdentity::exportUuid(object);
            // When two objects share a UUID or a name, the first in document order is the one that
            // is matched. The same rule applies to the names below and to placed objects.
            if (!uuid.isEmpty() && !byUuid.contains(uuid))
                byUuid.insert(uuid, object);
            if (const Attribute *name = object->attributeByName(QStringLiteral("Name"))) {
                const QString text = name->toVariant().toString().trimmed();
                if (!text.isEmpty() && !byName.contains(text))
                    byName.insert(text, object);
            }
            continue;
        }
        if (auto *space = dynamic_cast<GeneralSceneDescription *>(object); space && !space->isSheet()) {
            if (!designSpace)
                designSpace = space;
            continue;
        }
        if (auto *placed = dynamic_cast<SceneObject *>(object)) {
            const QString uuid = MvrIdentity::exportUuid(placed);
            if (!uuid.isEmpty() && !storedByUuid.contains(uuid))
                storedByUuid.insert(uuid, placed);
        }
    }
    // The keys have to be copied before the map is cleared below: copy mode matches nothing but
    // must still know which UUIDs are taken.
    for (auto it = storedByUuid.cbegin(); it != storedByUuid.cend(); ++it)
        storedUuids.insert(it.key());
    if (!updateExisting)
        storedByUuid.clear();
}

void Builder::collectSceneUuids(const std::vector<MvrObject> &objects)
{
    // Called once per layer, adding to the same totals. If a UUID occurs twice, the kind of its
    // first object is kept. The two counts include objects that are later left out.
    MvrScene::forEachObject(objects, [this](const MvrObject &o) {
        if (!o.uuid.isEmpty() && !sceneKinds.contains(o.uuid))
            sceneKinds.insert(o.uuid, int(o.kind));
        if (o.kind == MvrObject::Fixture)
            ++fixturesInScene;
        else
            ++othersInScene;
    });
}

// What a layer without a name is called, numbered.
const char *const kUnnamedLayer = "MVR Layer %1";

// Layers and classes share one rule: by UUID, else by trimmed name, else a
// new object; a UUID is stamped only on an object without one of its own.
// The drawing's own object the rule finds, and the `name` a new one takes.
DocumentObject *existingOrganisation(const MvrNamed &named, int &unnamed, const char *defaultName,
                                     const QHash<QString, DocumentObject *> &byUuid,
                                     const QHash<QString, DocumentObject *> &byName, QString &name)
{
    name = named.name.trimmed();
    // The counter advances for each nameless entry, found or not. refusalForLockedLayers() and
    // setUpLayers() both start at zero and go through the layers in file order, so both arrive at
    // the same "MVR Layer 2" for the second nameless layer.
    if (name.isEmpty())
        name = L1(defaultName).arg(++unnamed);
    DocumentObject *found = named.uuid.isEmpty() ? nullptr : byUuid.value(named.uuid);
    return found ? found : byName.value(name);
}

DocumentObject *organisationFor(Document *document, const MvrNamed &named, int &unnamed, const char *defaultName,
                                bool isLayer, QHash<QString, DocumentObject *> &byUuid,
                                QHash<QString, DocumentObject *> &byName)
{
    QString name;
    DocumentObject *found = existingOrganisation(named, unnamed, defaultName, byUuid, byName, name);
    if (!found) {
        found = isLayer ? document->addDesignLayer(name) : document->addDepartment(name);
        if (!found)
            return nullptr;
        // Registered at once, so a second layer or class of the same name in the file reuses this
        // one instead of making a twin.
        byName.insert(name, found);
    }
    // Both conditions matter: a UUID already known belongs to another object, and an object with a
    // stored UUID of its own must not lose it just because its name matched.
    if (!named.uuid.isEmpty() && !byUuid.contains(named.uuid) && MvrIdentity::storedUuid(found).isEmpty()) {
        MvrIdentity::stamp(found, named.uuid);
        byUuid.insert(named.uuid, found);
    }
    return found;
}

void Builder::setUpLayers()
{
    sceneLayers.reserve(scene->layers.size());
    int unnamed = 0;
    for (const MvrLayer &layer : scene->layers) {
        if (!keepLayers) {
            // Every file layer is mapped to the active one, which keeps the list in step with the
            // scene's layers.
            sceneLayers.append(previousLayer);
            continue;
        }
        DocumentObject *designLayer = organisationFor(document, {layer.uuid, layer.name}, unnamed, kUnnamedLayer,
                                                      true, layerByUuid, layerByName);
        sceneLayers.append(designLayer ? designLayer : previousLayer);
    }
}

void Builder::setUpClasses()
{
    if (!keepClasses)
        return;
    int unnamed = 0;
    for (const MvrNamed &mvrClass : scene->classes) {
        // Objects refer to a class by UUID, so one without a UUID could never be looked up and is
        // not created.
        if (mvrClass.uuid.isEmpty())
            continue;
        if (DocumentObject *department = organisationFor(document, mvrClass, unnamed, "MVR Class %1", false,
                                                         departmentByUuid, departmentByName))
            classDepartments.insert(mvrClass.uuid, department);
    }
    // No class is active while objects are placed: applyLayerAndClass() assigns them object by
    // object.
    document->setActiveDepartment(nullptr);
}

void Builder::prepareResources()
{
    fixtureResources = MvrGdtfResolver::ensureResources(document, assetStore, *gdtfScan, [this](int done, int total) {
        if (total <= 0)
            return;
        // The text counts from one while done counts from zero, so the last call, with done equal
        // to total, is held at "total of total". This phase fills the first tenth of the bar.
        progress(QStringLiteral("Reading fixture types (%1 of %2)…").arg(std::min(done + 1, total)).arg(total),
                 0.1 * double(done) / double(total), false);
    });
}

void Builder::ensureObjectTypes()
{
    std::array<int, 8> counts{};
    for (const MvrLayer &layer : scene->layers)
        MvrScene::countKinds(layer.objects, counts);
    // A type is created only for a kind the file contains, so importing a file without hoists does
    // not add a hoist type to the drawing.
    const auto ensure = [&](int kind, const char *name) -> ObjectType * {
        return counts[size_t(kind)] > 0 ? ensureEquipmentObjectType(document, L1(name)) : nullptr;
    };
    lightingDeviceType = ensure(MvrObject::Fixture, MvrKeys::kTypeLightingDevice);
    if (lightingDeviceType) {
        for (auto it = fixtureResources.cbegin(); it != fixtureResources.cend(); ++it) {
            const MvrGdtfSpec *spec = nullptr;
            const auto found = gdtfScan->specs.constFind(it.key());
            if (found != gdtfScan->specs.constEnd())
                spec = &*found;
            if (!spec || !spec->fixture || !spec->fixture->ok)
                continue;
            const GdtfImporter::GdtfFixture &type = *spec->fixture;
            QString name = type.longName;
            // The manufacturer goes in front unless the long name starts with it already:
            // manufacturer "M" with name "Spot" gives "M Spot", while "M Spot" stays as it is.
            if (!type.manufacturer.isEmpty() && !name.startsWith(type.manufacturer))
                name = type.manufacturer + QLatin1Char(' ') + name;
            ensureChildObjectType(document, lightingDeviceType, name);
        }
    }
    trussType = ensure(MvrObject::Truss, MvrKeys::kTypeStraightTruss);
    hoistType = ensure(MvrObject::Support, MvrKeys::kTypeHoist);
    focusPointType = ensure(MvrObject::FocusPoint, MvrKeys::kTypeFocusPoint);
    videoScreenType = ensure(MvrObject::VideoScreen, MvrKeys::kTypeVideoScreen);
    projectorType = ensure(MvrObject::Projector, MvrKeys::kTypeProjector);
    // A stage deck is an ordinary scene object in the file. Only its rig record tells it apart, so
    // the kind counts above cannot decide whether the type is needed.
    bool decks = false;
    for (const MvrLayer &layer : scene->layers)
        MvrScene::forEachObject(layer.objects, [&](const MvrObject &o) {
            const MvrRigObject *record = rigRecord(o);
            decks = decks || (record && record->kind == MvrRigObject::Deck);
        });
    if (decks)
        deckType = ensureEquipmentObjectType(document, QStringLiteral("Stage Deck"));
}

// Walks every object before its children, layer by layer.
void walkScene(const MvrScene &scene, const std::function<void(const MvrObject &)> &fn)
{
    for (const MvrLayer &layer : scene.layers)
        MvrScene::forEachObject(layer.objects, fn);
}

// Takes a plain int because prepareMeshes() passes -1 for a stored object the file does not
// mention, and that matches none of the kinds.
bool isMeshKind(int kind)
{
    return kind == MvrObject::SceneObject || kind == MvrObject::Truss || kind == MvrObject::VideoScreen
        || kind == MvrObject::Projector;
}

void Builder::prepareMeshes()
{
    QStringList needed;
    QSet<QString> seen;
    walkScene(*scene, [&](const MvrObject &o) {
        const bool counts = (isMeshKind(o.kind) && o.kind != MvrObject::SceneObject)
                         || (o.kind == MvrObject::SceneObject && scenery);
        // A truss or deck of the rig entry builds its own shape.
        if (!counts || rigRecord(o))
            return;
        // Keeps the entry names in order of first use and without repeats: a model placed a
        // hundred times is loaded once.
        for (const MvrFlatGeometry &g : flatOf(o)) {
            if (!g.entryName.isEmpty() && !seen.contains(g.entryName)) {
                seen.insert(g.entryName);
                needed.append(g.entryName);
            }
        }
    });
    if (updateExisting) {
        // Only a stored model of the same size can hold the same bytes, so
        // only those are hashed here; the file's own were hashed in the scan.
        QSet<qsizetype> neededSizes;
        for (const QString &entry : std::as_const(needed)) {
            const auto file = geometryScan->meshes.constFind(entry);
            if (file != geometryScan->meshes.constEnd() && !file->glb.isEmpty())
                neededSizes.insert(file->glb.size());
        }
        // Asset ids of the models used by stored objects that the file matches with a mesh kind,
        // both single meshes and those inside a group.
        QSet<QString> inUse;
        for (auto it = storedByUuid.cbegin(); it != storedByUuid.cend(); ++it) {
            if (!isMeshKind(sceneKinds.value(it.key(), -1)))
                continue;
            if (auto *mesh = dynamic_cast<SceneObject3D *>(it.value())) {
                inUse.insert(mesh->meshAssetId());
            } else if (auto *group = dynamic_cast<SceneGroup *>(it.value())) {
                for (DocumentObject *child : group->childrenLink().linkedObjects()) {
                    if (auto *part = dynamic_cast<SceneObject3D *>(child))
                        inUse.insert(part->meshAssetId());
                }
            }
        }
        inUse.remove(QString());
        for (const QString &id : std::as_const(inUse)) {
            if (const auto raw = assetStore->asset<ImageAsset>(id); raw && neededSizes.contains(raw->data.size()))
                meshHashes.insert(mvrSha1Hex(raw->data), id);
        }
    }
    const int n = int(needed.size());
    for (int i = 0; i < n; ++i) {
        const QString &entry = needed[i];
        progress(QStringLiteral("Loading 3D models (%1 of %2)…").arg(i + 1).arg(n), 0.1 + 0.2 * double(i) / double(n),
                 false);
        const auto file = geometryScan->meshes.constFind(entry);
        if (file == geometryScan->meshes.constEnd() || file->glb.isEmpty())
            continue;
        const QString hash = file->sha1.isEmpty() ? mvrSha1Hex(file->glb) : file->sha1;
        // A hit means the same bytes are in the store already, from the drawing or from an earlier
        // entry. Reusing that id also matters to needsRebuild(), which compares ids: a second copy
        // of an unchanged model would look like a new one and force a rebuild.
        QString id = meshHashes.value(hash);
        if (id.isEmpty()) {
            id = Model3DImporter::ingestModel(assetStore, file->glb, QStringLiteral("glb"),
                                              QFileInfo(entry).completeBaseName());
            // Only a fresh import is listed among the outcome's assets. If loading fails the entry
            // gets no id, its object is built from the parts that did load, and the failure is
            // noted there.
            if (!id.isEmpty()) {
                meshHashes.insert(hash, id);
                outcome.assets.append({id, QStringLiteral("model/gltf-binary, %1").arg(entry)});
            }
        }
        if (!id.isEmpty())
            meshAssets.insert(entry, id);
    }
}

// Keeps the raw GDTF file for objects other than fixtures, whose types are not turned into
// resources, so that setObjectKeys() can refer to it. Files of equal content already held by
// matched objects are reused rather than stored again.
void Builder::prepareGdtfBlobs()
{
    QHash<QString, QString> byContent;
    if (updateExisting && !storedByUuid.isEmpty()) {
        for (auto it = storedByUuid.cbegin(); it != storedByUuid.cend(); ++it) {
            if (!sceneKinds.contains(it.key()))
                continue;
            // Read through keyHolder(), because a hoist's blob id was written to its plan half.
            const QString id = MvrIdentity::value(keyHolder(it.value()), L1(MvrBag::kGdtfBlob)).toString();
            if (id.isEmpty())
                continue;
            if (const auto raw = assetStore->asset<ImageAsset>(id))
                byContent.insert(mvrSha1Hex(raw->data), id);
        }
    }
    walkScene(*scene, [&](const MvrObject &o) {
        if (o.kind == MvrObject::Fixture || o.gdtfSpec.isEmpty() || (o.kind == MvrObject::SceneObject && !scenery))
            return;
        const MvrGdtfSpec *spec = gdtfScan->specFor(o.gdtfSpec.trimmed());
        if (!spec || spec->bytes.isEmpty() || gdtfBlobIds.contains(spec->entryName))
            return;
        QString id = byContent.value(spec->sha1);
        if (id.isEmpty()) {
            id = assetStore->importRawData(spec->bytes, QStringLiteral("application/gdtf"), spec->entryName);
            if (!id.isEmpty())
                outcome.assets.append({id, QStringLiteral("application/gdtf, %1").arg(spec->entryName)});
        }
        if (!id.isEmpty())
            gdtfBlobIds.insert(spec->entryName, id);
    });
}

Asset *Builder::resourceFor(const MvrGdtfSpec *spec) const
{
    return spec ? fixtureResources.value(spec->entryName) : nullptr;
}

// Plain scene objects get null, which buildMeshContainer() takes as leave to build them untyped
// and to drop them if they have neither a model nor a GDTF name.
ObjectType *Builder::typeForKind(int kind) const
{
    switch (kind) {
    case MvrObject::Truss:
        return trussType;
    case MvrObject::VideoScreen:
        return videoScreenType;
    case MvrObject::Projector:
        return projectorType;
    default:
        return nullptr;
    }
}

std::span<const MvrFlatGeometry> Builder::flatOf(const MvrObject &o) const
{
    // Looked up by the object's address, so the scene's vectors must not be copied or resized once
    // run() has filled objectIndex. An unknown object asks for index -1.
    return geometryScan->objectGeometry(objectIndex.value(&o, -1));
}

QList<MeshPart> Builder::meshParts(const MvrObject &o) const
{
    QList<MeshPart> parts;
    for (const MvrFlatGeometry &g : flatOf(o)) {
        if (g.entryName.isEmpty())
            continue;
        // Models that failed to load are dropped, so the list may be shorter than the scanned
        // geometry. buildMeshContainer() and needsRebuild() both count these parts, which keeps
        // their idea of "one part" or "several" the same.
        const QString id = meshAssets.value(g.entryName);
        if (!id.isEmpty())
            parts.append({id, g.fileName, g.matrix});
    }
    return parts;
}

} // namespace

namespace {

Transform3D Builder::freshLocal(const MvrMatrix &world, const PlaceCtx &ctx) const
{
    // The placement relative to the file's group is worked out in MVR terms and converted
    // afterwards. New objects use this because they have no links yet that could give another
    // frame.
    return MvrMat::mvrToDocTransform(MvrMat::multiply(MvrMat::inverse(ctx.containerMatrix), world));
}

Transform3D Builder::localFor(SceneObject *stored, const MvrMatrix &world, const PlaceCtx &ctx) const
{
    // An object attached to another is placed relative to that one, whatever group it is in. Its
    // own stored group counts only when the file does not put it in a group; otherwise the result
    // must be relative to the file's group, which joinGroup() makes its parent.
    SceneObject *reference = linkedScene(stored->attachParentLink());
    if (!reference && !ctx.inGroup)
        reference = linkedScene(stored->parentGroupLink());
    if (!reference)
        return freshLocal(world, ctx);
    return Transform3D::fromMatrix(glm::inverse(reference->worldMatrix()) * MvrMat::mvrToDocMat(world));
}

void Builder::applyTf(SceneObject *object, const Transform3D &t, bool applyScale)
{
    if (!object)
        return;
    if (differs(object->location(), t.location))
        object->setLocation(t.location);
    if (differs(object->rotation(), t.rotation))
        object->setRotation(t.rotation);
    if (applyScale) {
        if (differs(object->scale(), t.scale))
            object->setScale(t.scale);
    } else if (!scaleIsOne(t.scale)) {
        // Counts an object whose scale the file sets but this kind cannot take, for the note in
        // assemble(). Callers that handle the scale themselves pass a transform with scale one, so
        // as not to be counted here.
        ++scaleIgnored;
    }
}

void Builder::addFramePoint(const MvrMatrix &world)
{
    // A point without size: file x and y times ten, with y turned over for the plan. An object at
    // x 1500, y 2000 is recorded at (15000, -20000).
    framed.add(QRectF(QPointF(10.0 * world.m[9], -10.0 * world.m[10]), QSizeF(0.0, 0.0)));
}

void Builder::stampAndParent(SceneObject *object, const MvrObject &o, const QString &parentUuid)
{
    if (!object)
        return;
    // The UUID goes to the first object in the run that asks for it, and in copy mode not at all
    // if the drawing already has it. The parent's UUID below is recorded either way.
    if (!o.uuid.isEmpty() && !stampedUuids.contains(o.uuid) && (updateExisting || !storedUuids.contains(o.uuid))) {
        MvrIdentity::stamp(object, o.uuid);
        stampedUuids.insert(o.uuid);
    }
    setBag(object, MvrBag::kParentUuid, parentUuid);
}

void Builder::applyLayerAndClass(SceneObject *object, const MvrObject &o, DocumentObject *layer, bool update)
{
    DocumentObject *department =
        keepClasses && !o.classing.isEmpty() ? classDepartments.value(o.classing) : nullptr;
    // Only stored objects are moved. New ones are made while run() has the right design layer
    // active.
    const bool moveLayer = update && keepLayers && layer;
    if (!department && !moveLayer)
        return;
    // Goes through the whole tree, so the parts of a device or a mesh group are not left behind on
    // the old layer or class. An object whose class is missing or unknown keeps the department it
    // has.
    forEachInTree(object, [&](SceneObject *member) {
        if (moveLayer && member->designLayerLink().linkedObject() != layer)
            member->designLayerLink().setLink(layer);
        if (department && member->departmentLink().linkedObject() != department)
            member->departmentLink().setLink(department);
    });
}

void Builder::setLabel(DocumentObject *object, const QString &text)
{
    // A nameless object in the file does not wipe the label the user sees in the drawing.
    if (object && !text.isEmpty() && object->label() != text)
        object->setLabel(text);
}

void Builder::log(const QString &line)
{
    if (outcome.detailLines.size() < kMaxLogLines)
        outcome.detailLines.append(line);
    else
        ++logOverflow;
}

bool Builder::compatible(const MvrObject &o, const SceneObject *stored) const
{
    const QString type = stored->typeName();
    // A truss or deck of ours, which the rig entry names as what it was.
    const bool member = type == QLatin1String("RigMemberObject");
    // With a rig record, a RigMemberObject is accepted for a truss and a StageObject for something
    // that is not one. Without a record control falls through to the switch, which lists neither
    // class, so the object keeps its shape and only its general data is updated.
    if ((member || type == QLatin1String("StageObject")) && rigRecord(o))
        return member == (o.kind == MvrObject::Truss);
    // Compares exact type names rather than casting, because lighting devices and hoists are
    // groups too and would pass a cast to SceneGroup.
    switch (o.kind) {
    case MvrObject::SceneObject:
    case MvrObject::Truss:
    case MvrObject::VideoScreen:
    case MvrObject::Projector:
        return type == QLatin1String("SceneGroup") || type == QLatin1String("SceneObject3D")
            || type == QLatin1String("EquipmentObject");
    case MvrObject::GroupObject:
        return type == QLatin1String("SceneGroup");
    case MvrObject::FocusPoint:
        return type == QLatin1String("EquipmentObject");
    case MvrObject::Fixture:
        return type == QLatin1String("LightingDevice");
    case MvrObject::Support:
        return type == QLatin1String("HoistObject");
    }
    return false;
}

// The stored object an MVR UUID matches; a match is used up at once.
SceneObject *Builder::takeStored(const QString &uuid)
{
    if (uuid.isEmpty() || storedByUuid.isEmpty())
        return nullptr;
    const auto hit = storedByUuid.find(uuid);
    if (hit == storedByUuid.end())
        return nullptr;
    SceneObject *stored = hit.value();
    // Once taken, a match is gone: a second file object with the same UUID finds nothing and is
    // built as a new one.
    storedByUuid.erase(hit);
    return stored;
}

// The budget placing the object would pass, if any. A placeholder or a
// fixture with its schema and body weighs many plain parts, so fixtures have
// a budget of their own.
Builder::Cut *Builder::spentBudget(const MvrObject &o)
{
    // Measures how far the document has grown, so bodies and mesh parts count as well as the
    // objects themselves. It is tested before an object is built, so the last one admitted may end
    // a few parts over the limit.
    if (qsizetype(document->objects().size()) - objectsAtStart >= maxNewObjects)
        return &pastObjectBudget;
    if (o.kind == MvrObject::Fixture && added[MvrObject::Fixture] >= maxNewFixtures)
        return &pastFixtureBudget;
    return nullptr;
}

// Counts the object and everything under it, none of which is placed.
void Builder::leaveOut(Cut &cut, const MvrObject &o, const PlaceCtx &ctx)
{
    const auto count = [&cut](const MvrObject &each) {
        if (each.kind >= 0 && each.kind < 8)
            ++cut.kinds[size_t(each.kind)];
    };
    count(o);
    // The caller skips the whole subtree, so the children are counted here or nowhere.
    MvrScene::forEachObject(o.children, count);
    if (!cut.places.contains(ctx.where))
        cut.places.append(ctx.where);
}

void Builder::noteCut(const Cut &cut, const QString &lead)
{
    QStringList kinds;
    int total = 0;
    for (int k = 0; k < 8; ++k) {
        if (const int c = cut.kinds[size_t(k)]; c > 0) {
            kinds.append(mvrCountPhrase(c, mvrKindNames(k).singular, mvrKindNames(k).plural));
            total += c;
        }
    }
    if (total > 0)
        outcome.notes.append(QStringLiteral("%1 %2 %3 left out (%4), from %5.")
                                 .arg(lead, mvrCountPhrase(total, "object", "objects"), L1(total == 1 ? "was" : "were"),
                                      kinds.join(QStringLiteral(", ")),
                                      mvrExamples(cut.places, MvrExampleForm::Report)));
}

void Builder::buildList(const std::vector<MvrObject> &objects, const MvrMatrix &parentWorld, const PlaceCtx &ctx,
                        QList<SceneObject *> &out)
{
    for (const MvrObject &o : objects) {
        // The budgets bound what the drawing gains; updating a stored match
        // adds nothing, so it goes on past them.
        const bool matched = !o.uuid.isEmpty() && storedByUuid.contains(o.uuid);
        if (Cut *cut = matched ? nullptr : spentBudget(o)) {
            leaveOut(*cut, o, ctx);
            continue;
        }
        // The object's own matrix is relative to its parent in the file, so the world placement
        // builds up from level to level. It starts from the layer's elevation.
        const MvrMatrix world = MvrMat::multiply(parentWorld, o.matrix);
        if (!placeable(world)) {
            // Huge offsets overflow on the way to scene units; such an object
            // would land nowhere. Its children are still walked: one whose
            // offset brings it back belongs to this level, like the child
            // of any object that was left out.
            log(QStringLiteral("Left out (placement out of range): %1").arg(displayLabel(o)));
            // The file still names a stored match: it stays as it is and is
            // not counted among the objects the file no longer has.
            takeStored(o.uuid);
            progressPlaced(o.kind == MvrObject::Fixture);
            PlaceCtx child = ctx;
            // Children of a group go without a parent UUID, as they would in a group that was
            // placed. Children of other kinds still record the parent that was left out.
            child.parentUuid = o.kind == MvrObject::GroupObject ? QString() : o.uuid;
            buildList(o.children, world, child, out);
            continue;
        }
        if (o.kind == MvrObject::GroupObject) {
            if (SceneObject *group = buildGroup(o, world, ctx))
                out.append(group);
            continue;
        }
        SceneObject *stored = takeStored(o.uuid);
        SceneObject *result = buildObject(o, world, ctx, stored);
        // Objects whose predecessor was removed by planList() arrive here without a match, because
        // their UUID was taken out of the map. This is where they get the old object's data back.
        if (result && !stored && !rebuilt.isEmpty())
            restoreRebuilt(o.uuid, result, !ctx.inGroup);
        if (result && !stored && !o.uuid.isEmpty() && !builtByUuid.contains(o.uuid))
            builtByUuid.insert(o.uuid, result);
        if (result) {
            addFramePoint(world);
            progressPlaced(o.kind == MvrObject::Fixture);
            out.append(result);
        } else {
            progressPlaced(o.kind == MvrObject::Fixture);
        }
        // Children are placed even if their parent gave no object. They join the same output list
        // and container as the parent, becoming its siblings in the document: the nesting survives
        // as the recorded parent UUID, not as a link.
        if (!o.children.empty()) {
            PlaceCtx child = ctx;
            child.parentUuid = o.uuid;
            buildList(o.children, world, child, out);
        }
    }
}

// A stored object of another class than the file's kind keeps its class and
// identity; only where it is, its name, layer, class and parent change.
void Builder::updateInPlace(SceneObject *stored, const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx)
{
    applyTf(stored, localFor(stored, world, ctx), false);
    setLabel(stored, o.name);
    applyLayerAndClass(stored, o, ctx.layer, true);
    setBag(stored, MvrBag::kParentUuid, ctx.parentUuid);
}

SceneObject *Builder::buildObject(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx, SceneObject *stored)
{
    const int kind = int(o.kind);
    // The kind is used as an index into eight-slot arrays from here on, so anything out of range
    // has to be stopped first.
    if (kind < 0 || kind > 7)
        return nullptr;
    // A stored match has been taken out of the map by now, so with scenery turned off it stays
    // untouched and is not reported as missing from the file either.
    if (o.kind == MvrObject::SceneObject && !scenery) {
        ++sceneryLeftOut;
        return nullptr;
    }
    if (!stored) {
        switch (o.kind) {
        case MvrObject::Fixture:
            return buildFixture(o, world, ctx, nullptr);
        case MvrObject::FocusPoint:
            return buildFocusPoint(o, world, ctx);
        case MvrObject::Support:
            return buildSupport(o, world, ctx);
        default:
            // If the rig object cannot be made, control carries on to the plain model, so a truss
            // still appears with the geometry from the file.
            if (const MvrRigObject *record = rigRecord(o))
                if (SceneObject *built = buildRigObject(o, world, ctx, *record))
                    return built;
            return buildMeshContainer(o, world, ctx);
        }
    }
    const MvrObject *mvr = &o;
    const bool fits = compatible(o, stored);
    // Leaves before the shared count below, since buildFixture() counts its own updates.
    if (fits && o.kind == MvrObject::Fixture)
        return buildFixture(o, world, ctx, stored);
    ++updated[size_t(kind)];
    if (!fits) {
        kindMismatches.append(displayLabel(o));
        log(QStringLiteral("Kept as it is in the drawing (the file has it as a %1; only its position, name, layer and "
                           "class were updated): %2")
                .arg(L1(mvrKindNames(kind).singular), displayLabel(o)));
        // Captures a pointer to the file's object but copies of the matrix and context, which are
        // locals of the walk and no longer exist when the action runs.
        deferred.append([this, stored, mvr, world, ctx] { updateInPlace(stored, *mvr, world, ctx); });
        return stored;
    }
    switch (o.kind) {
    case MvrObject::FocusPoint:
        deferred.append([this, stored, mvr, world, ctx] {
            applyTf(stored, localFor(stored, world, ctx), false);
            setLabel(stored, mvr->name);
            setObjectKeys(stored, *mvr);
            applyLayerAndClass(stored, *mvr, ctx.layer, true);
            setBag(stored, MvrBag::kParentUuid, ctx.parentUuid);
        });
        return stored;
    case MvrObject::Support: {
        // File lengths become document units by a factor of ten, so a chain of 6000 gives a drop
        // of 60000. A missing, zero or negative length gives 0.
        const double drop = o.hasChainLength && o.chainLength > 0 ? 10.0 * o.chainLength : 0.0;
        deferred.append([this, stored, mvr, world, ctx, drop] {
            const Transform3D t = localFor(stored, world, ctx);
            applyTf(stored, t, false);
            auto *hoist = dynamic_cast<HoistObject *>(stored);
            if (EquipmentObject *plan = hoist ? hoist->equipment() : nullptr) {
                plan->setSchemaFloat(QStringLiteral("chainDrop"), drop);
                plan->setSchemaFloat(QStringLiteral("chainLength"), drop);
                plan->setSchemaFloat(QStringLiteral("insertHeight"), t.location.z);
                setLabel(plan, mvr->name);
                setObjectKeys(plan, *mvr);
            }
            // Comes after the plan's chain values and height are written: the hoist's mesh is
            // rebuilt from them.
            if (hoist)
                hoist->regenerateMesh();
            setLabel(stored, mvr->name);
            applyLayerAndClass(stored, *mvr, ctx.layer, true);
            setBag(stored, MvrBag::kParentUuid, ctx.parentUuid);
        });
        return stored;
    }
    default: {
        const QList<MeshPart> parts = meshParts(o);
        // An object with exactly one unshifted model is stored as a bare mesh. Any other number of
        // parts, or a part with its own offset, needs a group. buildMeshContainer() and
        // needsRebuild() use the same test and must agree with it.
        const bool single = parts.size() == 1 && MvrMat::isIdentity(parts[0].matrix, 1e-6);
        deferred.append([this, stored, mvr, world, ctx, parts, single] {
            const Transform3D t = localFor(stored, world, ctx);
            auto *group = dynamic_cast<SceneGroup *>(stored);
            if (!parts.isEmpty() && single && stored->typeName() == QLatin1String("SceneObject3D")) {
                applyTf(stored, t, true);
            } else if (group && stored->typeName() == QLatin1String("SceneGroup")) {
                // The group itself stays at scale one and the file's scale is worked into each
                // part instead, the same arrangement buildMeshContainer() makes for a new object.
                Transform3D unscaled = t;
                unscaled.scale = glm::dvec3(1.0);
                applyTf(stored, unscaled, false);
                const std::vector<DocumentObject *> members = group->childrenLink().linkedObjects();
                // Parts and members are paired by position. needsRebuild() has already replaced a
                // group whose count or models differ from the file's parts, so what is left lines
                // up.
                for (qsizetype i = 0; i < parts.size() && size_t(i) < members.size(); ++i) {
                    if (auto *mesh = dynamic_cast<SceneObject3D *>(members[size_t(i)])) {
                        applyTf(mesh, MvrMat::mvrToDocTransform(scaledPart(parts[i].matrix, t.scale)), true);
                    }
                }
            } else {
                applyTf(stored, t, false);
            }
            setLabel(stored, mvr->name);
            setObjectKeys(stored, *mvr);
            applyLayerAndClass(stored, *mvr, ctx.layer, true);
            setBag(stored, MvrBag::kParentUuid, ctx.parentUuid);
        });
        return stored;
    }
    }
}

} // namespace

namespace {

SceneObject *Builder::buildGroup(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx)
{
    SceneObject *stored = takeStored(o.uuid);
    addFramePoint(world);
    // Lighting devices and hoists are groups too, but their members are
    // their own body parts: only a plain group may take the file's members.
    auto *storedGroup = stored && compatible(o, stored) ? dynamic_cast<SceneGroup *>(stored) : nullptr;
    if (stored && !storedGroup) {
        keptUnderGroups.append(displayLabel(o));
        log(QStringLiteral("Kept as it is in the drawing (the file has it as a group; its contents came in as a new "
                           "group): %1")
                .arg(displayLabel(o)));
        // Reserves the UUID for the stored object that stays. Without this the new group below
        // would be stamped with it too, and two objects would share one identity.
        stampedUuids.insert(o.uuid);
    }
    const Transform3D t = MvrMat::mvrToDocTransform(world);
    if (!scaleIsOne(t.scale))
        ++scaleIgnored;
    PlaceCtx child;
    // The group's scale is left out of the frame its members are measured in. Their world matrices
    // still contain it, so it shows up in their own local scale: in a group scaled by 2, a plain
    // mesh comes out with scale 2 and the group with 1.
    child.containerMatrix = MvrMat::docMatToMvr(Transform3D{t.location, t.rotation, glm::dvec3(1.0)}.toMatrix());
    child.inGroup = true;
    child.layer = ctx.layer;
    child.where = QStringLiteral("group \"%1\"").arg(o.name.isEmpty() ? o.uuid : o.name);
    QList<SceneObject *> members;
    // Members are built before the group exists. That works because their placements come from
    // containerMatrix and not from a document object.
    buildList(o.children, world, child, members);
    progressPlaced(false);

    const MvrObject *mvr = &o;
    if (storedGroup) {
        ++updated[MvrObject::GroupObject];
        deferred.append([this, storedGroup, mvr, world, ctx, members] {
            Transform3D local = localFor(storedGroup, world, ctx);
            local.scale = glm::dvec3(1.0);
            applyTf(storedGroup, local, false);
            setLabel(storedGroup, mvr->name);
            // Each member's own queued update ran before this one, giving it a placement relative
            // to this group. New members are joined here too, not only stored ones.
            for (SceneObject *member : members)
                joinGroup(member, storedGroup);
            applyLayerAndClass(storedGroup, *mvr, ctx.layer, true);
            stampAndParent(storedGroup, *mvr, ctx.parentUuid);
        });
        return storedGroup;
    }
    auto *group = document->addObject<SceneGroup>();
    newObjects.insert(group);
    ++added[MvrObject::GroupObject];
    Transform3D local = freshLocal(world, ctx);
    local.scale = glm::dvec3(1.0);
    applyTf(group, local, false);
    group->setLabel(o.name.isEmpty() ? QStringLiteral("MVR Group") : o.name);
    for (SceneObject *member : std::as_const(members)) {
        // A new member can be linked directly, as nothing else holds it yet. One from the drawing
        // may still be in another group, so its move waits until its own update has run.
        if (newObjects.contains(member)) {
            member->parentGroupLink().setLink(group);
            group->childrenLink().addLink(member);
            continue;
        }
        deferred.append([member, group] { joinGroup(member, group); });
    }
    stampAndParent(group, o, ctx.parentUuid);
    applyLayerAndClass(group, o, ctx.layer, false);
    return group;
}

SceneObject *Builder::buildFixture(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx,
                                   SceneObject *stored)
{
    const QString specText = o.gdtfSpec.trimmed();
    const MvrGdtfSpec *spec = specText.isEmpty() ? nullptr : gdtfScan->specFor(specText);
    Asset *resource = resourceFor(spec);
    const MvrObject *mvr = &o;
    if (auto *storedDevice = dynamic_cast<LightingDevice *>(stored)) {
        ++updated[MvrObject::Fixture];
        // Tells setFixtureKeys() whether the device really has this type's body. If not, the mode
        // from the file is kept as plain text rather than looked up in a type the device was not
        // built from.
        const bool sameResource = resource && resource == fixtureResourceOf(storedDevice);
        deferred.append([this, storedDevice, mvr, world, ctx, spec, sameResource] {
            applyTf(storedDevice, localFor(storedDevice, world, ctx), false);
            setLabel(storedDevice, mvr->name);
            setFixtureKeys(storedDevice, *mvr, spec, sameResource);
            applyLayerAndClass(storedDevice, *mvr, ctx.layer, true);
            setBag(storedDevice, MvrBag::kParentUuid, ctx.parentUuid);
        });
        return storedDevice;
    }
    const Transform3D t = freshLocal(world, ctx);
    LightingDevice *device = nullptr;
    bool fromResource = false;
    if (resource && spec && spec->fixture && spec->fixture->ok) {
        // Passes no flag for an unknown mode, because setFixtureKeys() resolves the mode again and
        // counts it there. Counting in both places would report a fixture twice.
        const int mode = MvrGdtfResolver::resolveModeIndex(*spec->fixture, o.gdtfMode, nullptr);
        bool cutShort = false;
        device = GdtfLibraryImporter::placeFixtureFromResource(document, resource, t.location, assetStore, nullptr,
                                                               spec->fixture.get(), mode, &cutShort);
        if (cutShort)
            cutShortTypes.insert(spec->fixture->longName);
        fromResource = device != nullptr;
    }
    if (!device) {
        QString reason;
        // A spec without a resource means the file is in the archive but could not be used. No
        // spec means the archive has no such file, or the fixture names none. The two are reported
        // differently.
        if (spec) {
            ++damagedTypes[spec->entryName];
            reason = QStringLiteral("unreadable");
        } else {
            ++untypedFixtures[specText];
            reason = QStringLiteral("not in the file");
        }
        if (!placeholders || !lightingDeviceType) {
            log(QStringLiteral("Left out (no fixture type): %1").arg(displayLabel(o)));
            return nullptr;
        }
        // The placeholder is a device around an empty instance as its body. The device needs the
        // type's schema before setFixtureKeys() runs, because setOwn() writes only to attributes
        // that exist.
        auto *body = document->addObject<AssetInstance>(nullptr, lightingDeviceType);
        body->setLocation(glm::dvec3(0.0));
        body->setLabel(o.name);
        body->setRepresentation2D(0);
        setOwn(body, "UseClassStrokeColor", true);
        setOwn(body, "UseClassFillColor", true);
        device = document->addObject<LightingDevice>(nullptr, lightingDeviceType);
        device->applySchemaFromType(lightingDeviceType);
        device->setLocation(t.location);
        device->addChild(body);
        log(QStringLiteral("Placeholder (fixture type \"%1\" %2): %3").arg(specText, reason, displayLabel(o)));
    }
    forEachInTree(device, [this](SceneObject *member) { newObjects.insert(member); });
    ++added[MvrObject::Fixture];
    if (differs(device->location(), t.location))
        device->setLocation(t.location);
    // The device was placed by location alone, so the rotation is applied afterwards. A scale is
    // only counted, never applied.
    if (differs(device->rotation(), t.rotation))
        device->setRotation(t.rotation);
    if (!scaleIsOne(t.scale))
        ++scaleIgnored;
    setLabel(device, o.name);
    stampAndParent(device, o, ctx.parentUuid);
    setFixtureKeys(device, o, spec, fromResource);
    applyLayerAndClass(device, o, ctx.layer, false);
    return device;
}

SceneObject *Builder::buildFocusPoint(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx)
{
    if (!focusPointType)
        return nullptr;
    auto *point = document->addObject<EquipmentObject>(nullptr, focusPointType);
    // The schema has to be there first: the tool defaults and the keys below are written to
    // attributes it declares.
    point->applySchemaFromType(focusPointType);
    applyToolDefaults(point, false);
    newObjects.insert(point);
    ++added[MvrObject::FocusPoint];
    applyTf(point, freshLocal(world, ctx), false);
    point->setLabel(o.name.isEmpty() ? QStringLiteral("Focus Point") : o.name);
    stampAndParent(point, o, ctx.parentUuid);
    setObjectKeys(point, o);
    applyLayerAndClass(point, o, ctx.layer, false);
    return point;
}

SceneObject *Builder::buildSupport(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx)
{
    if (!hoistType)
        return nullptr;
    const double drop = o.hasChainLength && o.chainLength > 0 ? 10.0 * o.chainLength : 0.0;
    const Transform3D t = freshLocal(world, ctx);
    HoistObject *hoist = buildHoist(document, hoistType, t.location, drop);
    if (!hoist)
        return nullptr;
    forEachInTree(hoist, [this](SceneObject *member) { newObjects.insert(member); });
    // The plan half is added to the new objects separately instead of relying on the walk through
    // the hoist's members to reach it.
    if (EquipmentObject *plan = hoist->equipment())
        newObjects.insert(plan);
    ++added[MvrObject::Support];
    if (differs(hoist->rotation(), t.rotation))
        hoist->setRotation(t.rotation);
    if (!scaleIsOne(t.scale))
        ++scaleIgnored;
    setLabel(hoist, o.name);
    stampAndParent(hoist, o, ctx.parentUuid);
    if (EquipmentObject *plan = hoist->equipment()) {
        setLabel(plan, o.name);
        setObjectKeys(plan, o);
        if (const MvrRigObject *record = rigRecord(o)) {
            // Comes after the file's own keys, and the mesh is regenerated afterwards so that the
            // hoist's shape shows the recorded values.
            applyRigValues(plan, *record);
            hoist->regenerateMesh();
        }
    }
    applyLayerAndClass(hoist, o, ctx.layer, false);
    return hoist;
}

const MvrRigObject *Builder::rigRecord(const MvrObject &o) const
{
    if (!rig || o.uuid.isEmpty())
        return nullptr;
    const auto it = rig->objects.constFind(o.uuid);
    if (it == rig->objects.constEnd())
        return nullptr;
    // A record names what the element was; one that disagrees is not used.
    const bool fits = (it->kind == MvrRigObject::Truss && o.kind == MvrObject::Truss)
                   || (it->kind == MvrRigObject::Hoist && o.kind == MvrObject::Support)
                   || (it->kind == MvrRigObject::Deck && o.kind == MvrObject::SceneObject);
    return fits ? &*it : nullptr;
}

const AttributeDefinition *findDefinition(const std::vector<AttributeDefinition> &definitions, const QString &key,
                                          int depth)
{
    for (const AttributeDefinition &definition : definitions) {
        if (!definition.children.empty()) {
            // The MVR identity is the scene's to set, never the rig entry's.
            if (depth < 64 && definition.key != QLatin1String(MvrBag::kGroup))
                if (const AttributeDefinition *found = findDefinition(definition.children, key, depth + 1))
                    return found;
            continue;
        }
        if (definition.key == key)
            return &definition;
    }
    return nullptr;
}

// Only values the plan's own schema declares, of its type, within its
// choices; everything else in the record is passed over.
void Builder::applyRigValues(EquipmentObject *plan, const MvrRigObject &record)
{
    for (const MvrRigObject::Value &v : record.values) {
        const AttributeDefinition *definition = findDefinition(plan->schema(), v.key, 0);
        Attribute *attribute = plan->attributeByName(v.key);
        if (!definition || !attribute || definition->readOnly || definition->shape == AttributeShape::List)
            continue;
        const int type = v.value.typeId();
        QVariant value;
        switch (definition->type) {
        case AttributeType::Float:
            // A whole number is accepted for a float attribute, since 5 and 5.0 may both be
            // written for the same length. The reverse does not hold: 5.0 is not taken for an
            // integer.
            if (type == QMetaType::Double || type == QMetaType::LongLong)
                value = v.value.toDouble();
            break;
        case AttributeType::Int:
            // The range is checked before narrowing, so 3000000000 is passed over instead of
            // wrapping to a negative number.
            if (type == QMetaType::LongLong && v.value.toLongLong() >= INT_MIN && v.value.toLongLong() <= INT_MAX)
                value = int(v.value.toLongLong());
            break;
        case AttributeType::Bool:
            if (type == QMetaType::Bool)
                value = v.value.toBool();
            break;
        case AttributeType::Text:
            if (type == QMetaType::QString
                && (definition->shape != AttributeShape::Choice || definition->options.isEmpty()
                    || definition->options.contains(v.value)))
                value = v.value.toString();
            break;
        default:
            break;
        }
        // The variant is still invalid if the type did not match, the number was out of range or
        // the choice is not offered. The attribute then keeps its default.
        if (value.isValid())
            attribute->fromVariant(value);
    }
}

// A truss or deck around a new plan half with the record's values. The file
// names the object, not its plan, which reads as its type.
SceneObject *Builder::buildRigObject(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx,
                                     const MvrRigObject &record)
{
    const bool truss = record.kind == MvrRigObject::Truss;
    ObjectType *type = truss ? trussType : deckType;
    if (!type)
        return nullptr;
    const Transform3D t = freshLocal(world, ctx);
    auto *plan = document->addObject<EquipmentObject>(nullptr, type);
    plan->setLabel(type->name());
    plan->applySchemaFromType(type);
    // The recorded sizes must be on the plan before the object is built around it below.
    applyRigValues(plan, record);
    if (!truss)
        Ops::dressStageDeckPlan(plan);
    SceneObject *object = nullptr;
    if (truss)
        object = RigMemberObject::wrapGeneric(document, plan, t.location, 0.0);
    else
        object = StageObject::build(document, plan, t.location);
    if (!object) {
        // Removes the plan that was made for nothing. The caller goes on to build a plain mesh
        // object, and the plan would otherwise remain in the drawing on its own.
        document->removeObjects({plan->id()});
        return nullptr;
    }
    newObjects.insert(plan);
    forEachInTree(object, [this](SceneObject *member) { newObjects.insert(member); });
    ++added[size_t(o.kind)];
    applyTf(object, t, false);
    object->setLabel(o.name.isEmpty() ? type->name() : o.name);
    stampAndParent(object, o, ctx.parentUuid);
    setObjectKeys(object, o);
    applyLayerAndClass(object, o, ctx.layer, false);
    return object;
}

// Hangs what the file's rig entry hung, between objects this run made; each
// keeps the placement the file gave it.
void Builder::applyRigHangs()
{
    if (!rig)
        return;
    // An object hangs in one place: its first successful record counts. A record that fails does
    // not enter the set, so a later one for the same object may still succeed.
    QSet<const SceneObject *> hung;
    for (const MvrRigHang &h : rig->hangs) {
        SceneObject *object = builtByUuid.value(h.object);
        SceneObject *host = builtByUuid.value(h.host);
        // Loads hang on trusses and hoists, nothing else.
        const bool rigHost = dynamic_cast<RigMemberObject *>(host) || dynamic_cast<HoistObject *>(host);
        if (!object || !rigHost || object == host || hung.contains(object))
            continue;
        RigDropTarget target;
        target.targetId = host->id();
        target.localPoint = h.to;
        // The record gives the point in the host's own axes. It becomes a world point through the
        // host's final placement, which is why hangs are applied after the deferred updates.
        target.point = glm::dvec3(host->worldMatrix() * glm::dvec4(h.to, 1.0));
        if (!rehostHangingConnection(document, object, target, h.from, false, {}))
            continue;
        hung.insert(object);
        // A hoist follows its host by its own means, set up when recomputed.
        const RigConnectable *connectable = asRigConnectable(object);
        if (connectable && !connectable->followsHostRigidly())
            object->recompute();
    }
}

SceneObject *Builder::buildMeshContainer(const MvrObject &o, const MvrMatrix &world, const PlaceCtx &ctx)
{
    ObjectType *type = typeForKind(o.kind);
    const QList<MeshPart> parts = meshParts(o);
    const bool single = parts.size() == 1 && MvrMat::isIdentity(parts[0].matrix, 1e-6);
    const Transform3D t = freshLocal(world, ctx);
    for (const MvrFlatGeometry &g : flatOf(o)) {
        if (g.entryName.isEmpty() || meshAssets.contains(g.entryName))
            continue;
        // Files listed in the scan as Draco-compressed or as having separate parts are not counted
        // as failed here, and a name is noted once however many objects use it.
        if (!geometryScan->dracoFiles.contains(g.entryName) && !geometryScan->separateFiles.contains(g.entryName)
            && !failedModels.contains(g.fileName))
            failedModels.append(g.fileName);
    }
    SceneObject *object = nullptr;
    if (parts.isEmpty()) {
        // Blanks name no fixture type, as for fixtures.
        if (!type && o.gdtfSpec.trimmed().isEmpty()) {
            log(QStringLiteral("Left out (no 3D model): %1").arg(displayLabel(o)));
            return nullptr;
        }
        auto *equipment = document->addObject<EquipmentObject>(nullptr, type);
        if (type)
            equipment->applySchemaFromType(type);
        applyToolDefaults(equipment, false);
        applyTf(equipment, t, false);
        object = equipment;
    } else if (single) {
        auto *mesh = document->addObject<SceneObject3D>(nullptr, type);
        mesh->setMeshAssetId(parts[0].assetId);
        setOwn(mesh, "MeshFormat", QStringLiteral("glb"));
        recordModelBox(mesh, assetStore, parts[0].assetId);
        applyTf(mesh, t, true);
        object = mesh;
    } else {
        QList<SceneObject3D *> meshes;
        for (const MeshPart &part : parts) {
            auto *mesh = document->addObject<SceneObject3D>(nullptr, type);
            mesh->setMeshAssetId(part.assetId);
            setOwn(mesh, "MeshFormat", QStringLiteral("glb"));
            recordModelBox(mesh, assetStore, part.assetId);
            // The group below gets scale one, so the object's scale has to be worked into every
            // part, offset included.
            applyTf(mesh, MvrMat::mvrToDocTransform(scaledPart(part.matrix, t.scale)), true);
            mesh->setLabel(QFileInfo(part.fileName).completeBaseName());
            newObjects.insert(mesh);
            meshes.append(mesh);
        }
        auto *container = document->addObject<SceneGroup>(nullptr, type);
        Transform3D unscaled = t;
        unscaled.scale = glm::dvec3(1.0);
        applyTf(container, unscaled, false);
        for (SceneObject3D *mesh : std::as_const(meshes)) {
            mesh->parentGroupLink().setLink(container);
            container->childrenLink().addLink(mesh);
        }
        object = container;
    }
    newObjects.insert(object);
    ++added[size_t(o.kind)];
    // Equipment objects took their schema from the type when they were made. Meshes and groups get
    // it here, before setObjectKeys() writes to them.
    if (type && !dynamic_cast<EquipmentObject *>(object))
        object->applySchema(type->attributeDefinitions());
    QString label = o.name;
    if (label.isEmpty())
        label = type ? type->name() : QStringLiteral("Scene Object");
    object->setLabel(label);
    stampAndParent(object, o, ctx.parentUuid);
    setObjectKeys(object, o);
    applyLayerAndClass(object, o, ctx.layer, false);
    return object;
}

QString Builder::positionNameOf(const MvrObject &o) const
{
    // Empty as well for a position UUID the scene does not define. Callers then store neither name
    // nor UUID, so no half reference remains.
    return o.position.isEmpty() ? QString() : positionNames.value(o.position);
}

QList<MvrAddress> sortedByBreak(QList<MvrAddress> addresses)
{
    // The sort is stable, so two addresses on the same break keep the order of the file, and the
    // first of them becomes the patch.
    std::stable_sort(addresses.begin(), addresses.end(),
                     [](const MvrAddress &a, const MvrAddress &b) { return a.dmxBreak < b.dmxBreak; });
    return addresses;
}

// The "break:address" pairs from the given index on, joined by ";".
QString breakPairs(const QList<MvrAddress> &sorted, qsizetype from)
{
    // A fixture passes 1, because its first address is kept in its own patch attributes; other
    // objects pass 0 to keep them all. Breaks 1, 2 and 3 at 10, 513 and 1 give "2:513;3:1" for a
    // fixture.
    QStringList pairs;
    for (qsizetype i = from; i < sorted.size(); ++i)
        pairs.append(QStringLiteral("%1:%2").arg(sorted[i].dmxBreak).arg(sorted[i].address));
    return pairs.join(QLatin1Char(';'));
}

void Builder::setFixtureKeys(LightingDevice *device, const MvrObject &o, const MvrGdtfSpec *spec, bool resolveMode)
{
    if (!device)
        return;
    QString mode = o.gdtfMode.trimmed();
    if (spec && resolveMode && spec->fixture && spec->fixture->ok) {
        const GdtfImporter::GdtfFixture &type = *spec->fixture;
        bool matched = true;
        int index = MvrGdtfResolver::resolveModeIndex(type, o.gdtfMode, &matched);
        if (!matched)
            ++missingModes[mode];
        if (!type.modes.isEmpty()) {
            // An index of -1, for a blank name, falls back to the first mode. The mode is then
            // written with the name the type gives it, not the file's text.
            if (index < 0 || index >= type.modes.size())
                index = 0;
            mode = type.modes[index].name;
        }
    }
    if (!mode.isEmpty())
        setOwn(device, MvrKeys::kLdMode, mode);
    // Must follow the mode written above, as the footprint depends on it.
    device->applyModeFootprint();

    setOwn(device, MvrKeys::kLdChannel, o.fixtureIdNumeric);
    if (!setOwn(device, MvrKeys::kLdFixtureId, o.fixtureId))
        setBag(device, MvrBag::kFixtureId, o.fixtureId);
    // A file without a unit number leaves the one in the drawing alone, whereas the channel is
    // written in any case.
    if (o.hasUnitNumber)
        setOwn(device, MvrKeys::kLdUnitNumber, QString::number(o.unitNumber));

    const QList<MvrAddress> addresses = sortedByBreak(o.addresses);
    int universe = 0;
    int address = 0;
    if (!addresses.isEmpty() && addresses.front().address > 0) {
        // The file counts addresses straight through all universes, each 512 long. Address 1 is
        // universe 1, address 1; 512 is universe 1, address 512; 513 is universe 2, address 1.
        // Taking one off before dividing keeps 512 in the first universe. No address, or 0, leaves
        // both at 0.
        universe = (addresses.front().address - 1) / 512 + 1;
        address = (addresses.front().address - 1) % 512 + 1;
    }
    setOwn(device, MvrKeys::kLdUniverse, universe);
    setOwn(device, MvrKeys::kLdAddress, address);
    setBag(device, MvrBag::kExtraBreaks, breakPairs(addresses, 1));
    if (!o.function.isEmpty())
        setOwn(device, MvrKeys::kLdPurpose, o.function);

    const QString position = positionNameOf(o);
    setBag(device, MvrBag::kPosition, position);
    setBag(device, MvrBag::kPositionUuid, position.isEmpty() ? QString() : o.position);
    setBag(device, MvrBag::kFocus, o.focus);
    // Values the file does not give are written as empty, 0 or false rather than skipped, so that
    // an update also clears what an earlier import had set.
    setBag(device, MvrBag::kColorXyY,
           o.hasColor ? QStringLiteral("%1,%2,%3")
                            .arg(MvrMat::formatNumber(o.colorXyY[0]), MvrMat::formatNumber(o.colorXyY[1]),
                                 MvrMat::formatNumber(o.colorXyY[2]))
                      : QString());
    setBag(device, MvrBag::kCustomIdType, o.hasCustomIdType ? o.customIdType : 0);
    setBag(device, MvrBag::kCustomId, o.hasCustomId ? o.customId : 0);
    setBag(device, MvrBag::kCastShadow, o.hasCastShadow && o.castShadow);
    setBag(device, MvrBag::kInvertPan, o.hasInvertPan && o.invertPan);
    setBag(device, MvrBag::kInvertTilt, o.hasInvertTilt && o.invertTilt);
    setBag(device, MvrBag::kChildPosition, o.childPosition);
    setBag(device, MvrBag::kMultipatch, o.multipatch);
    setBag(device, MvrBag::kGdtfSpec, o.gdtfSpec);
    setBag(device, MvrBag::kExtraXml, o.extraXml + networksXml(o.networks));
}

void Builder::setObjectKeys(DocumentObject *object, const MvrObject &o)
{
    if (!object)
        return;
    setBag(object, MvrBag::kFixtureId, o.fixtureId);
    setBag(object, MvrBag::kFixtureIdNumeric, o.fixtureIdNumeric);
    setBag(object, MvrBag::kUnitNumber, o.hasUnitNumber ? o.unitNumber : 0);
    setBag(object, MvrBag::kFunction, o.function);
    const QString position = positionNameOf(o);
    setBag(object, MvrBag::kPosition, position);
    setBag(object, MvrBag::kPositionUuid, position.isEmpty() ? QString() : o.position);
    if (o.kind == MvrObject::Truss && !position.isEmpty()) {
        const Attribute *current = object->attributeByName(L1(MvrKeys::kPositionName));
        // Written only while the truss has no position name, so a name the user typed survives a
        // new import. The key in the MVR group above follows the file each time.
        if (current && current->toVariant().toString().isEmpty())
            setOwn(object, MvrKeys::kPositionName, position);
    }
    setBag(object, MvrBag::kGdtfSpec, o.gdtfSpec);
    setBag(object, MvrBag::kGdtfMode, o.gdtfMode);
    QString blob;
    const QString specText = o.gdtfSpec.trimmed();
    if (!specText.isEmpty()) {
        if (const MvrGdtfSpec *spec = gdtfScan->specFor(specText))
            blob = gdtfBlobIds.value(spec->entryName);
    }
    // Empty when the object names no GDTF file or its bytes could not be stored, which replaces
    // any blob id from before.
    setBag(object, MvrBag::kGdtfBlob, blob);
    setBag(object, MvrBag::kCustomIdType, o.hasCustomIdType ? o.customIdType : 0);
    setBag(object, MvrBag::kCustomId, o.hasCustomId ? o.customId : 0);
    setBag(object, MvrBag::kCastShadow, o.hasCastShadow && o.castShadow);
    setBag(object, MvrBag::kMultipatch, o.multipatch);
    setBag(object, MvrBag::kChildPosition, o.childPosition);
    // Without a patch of its own, every address is kept for the export.
    setBag(object, MvrBag::kExtraBreaks, breakPairs(sortedByBreak(o.addresses), 0));
    setBag(object, MvrBag::kExtraXml, o.extraXml + networksXml(o.networks));
}

} // namespace

namespace {

void Builder::setWorldPose(SceneObject *object, const glm::dmat4 &world)
{
    if (!object)
        return;
    // The same order as in localFor(): the object it is attached to comes first, then its group.
    // With neither, the world pose is the local one.
    SceneObject *reference = linkedScene(object->attachParentLink());
    if (!reference)
        reference = linkedScene(object->parentGroupLink());
    const glm::dmat4 local = reference ? glm::inverse(reference->worldMatrix()) * world : world;
    applyTf(object, Transform3D::fromMatrix(local), true);
}

void Builder::planList(const std::vector<MvrObject> &objects, QList<UniqueId> &doomedIds,
                       QSet<DocumentObject *> &doomedObjects)
{
    for (const MvrObject &o : objects) {
        SceneObject *stored = o.uuid.isEmpty() ? nullptr : storedByUuid.value(o.uuid);
        // Rebuilding is reserved for objects the import may fully replace. One of another class is
        // only updated in place, and with scenery turned off stored scenery must not be removed,
        // since nothing would be built instead.
        if (stored && (o.kind != MvrObject::SceneObject || scenery) && compatible(o, stored)
            && needsRebuild(o, stored)) {
            // Taking the UUID out of the map is what makes buildList() see no match and build a
            // new object. The snapshot has to come before doom(), which starts to take the old
            // object out of its group.
            storedByUuid.remove(o.uuid);
            snapshot(o.uuid, stored, doomedObjects);
            doom(stored, doomedIds, doomedObjects);
        }
        planList(o.children, doomedIds, doomedObjects);
    }
}

void Builder::doom(SceneObject *object, QList<UniqueId> &doomedIds, QSet<DocumentObject *> &doomedObjects)
{
    if (!object || doomedObjects.contains(object))
        return;
    // A group that stays must not keep a reference to a removed member. If the group is to be
    // removed as well, its list no longer matters.
    if (auto *group = dynamic_cast<SceneGroup *>(object->parentGroupLink().linkedObject());
        group && !doomedObjects.contains(group))
        group->childrenLink().removeLink(object);
    forEachInTree(object, [&](SceneObject *member) {
        if (doomedObjects.contains(member))
            return;
        doomedObjects.insert(member);
        doomedIds.append(member->id());
        const QString uuid = MvrIdentity::exportUuid(member);
        // Members go with their group, so none may remain available as a match: the map would hold
        // a pointer to a deleted object. Comparing pointers spares another object that is
        // registered under the same UUID.
        if (storedByUuid.value(uuid) == member)
            storedByUuid.remove(uuid);
    });
}

bool Builder::needsRebuild(const MvrObject &o, const SceneObject *stored) const
{
    switch (o.kind) {
    case MvrObject::Fixture: {
        const QString specText = o.gdtfSpec.trimmed();
        const MvrGdtfSpec *spec = specText.isEmpty() ? nullptr : gdtfScan->specFor(specText);
        Asset *resource = resourceFor(spec);
        // Without a usable type in the file nothing better could be built, so the stored device
        // keeps its body and is merely updated.
        if (!resource)
            return false;
        if (resource != fixtureResourceOf(dynamic_cast<const LightingDevice *>(stored)))
            return true;
        const GdtfImporter::GdtfFixture &type = *spec->fixture;
        if (type.modes.size() <= 1)
            return false;
        // Falls back to the first mode, just as setFixtureKeys() does, so the comparison uses the
        // mode the device would really get.
        const auto clampIndex = [&](int index) { return index < 0 || index >= type.modes.size() ? 0 : index; };
        const Attribute *mode = stored->attributeByName(L1(MvrKeys::kLdMode));
        const int now = clampIndex(
            MvrGdtfResolver::resolveModeIndex(type, mode ? mode->toVariant().toString() : QString(), nullptr));
        const int wanted = clampIndex(MvrGdtfResolver::resolveModeIndex(type, o.gdtfMode, nullptr));
        // Modes may share one geometry. Switching between such modes changes values but not the
        // body, and the device then keeps its identity and links.
        return type.modes[now].geometry != type.modes[wanted].geometry;
    }
    case MvrObject::SceneObject:
    case MvrObject::Truss:
    case MvrObject::VideoScreen:
    case MvrObject::Projector: {
        const QList<MeshPart> parts = meshParts(o);
        const QString type = stored->typeName();
        // Ours builds its shape itself, from its own sizes.
        if (type == QLatin1String("RigMemberObject") || type == QLatin1String("StageObject"))
            return false;
        if (parts.isEmpty()) {
            // With no model in the file, the builder would make a symbol if there is a type or a
            // GDTF name, so anything else is replaced. Without either it would build nothing, so
            // the stored object is kept.
            if (typeForKind(o.kind) || !o.gdtfSpec.trimmed().isEmpty())
                return type != QLatin1String("EquipmentObject");
            return false;
        }
        if (parts.size() == 1 && MvrMat::isIdentity(parts[0].matrix, 1e-6)) {
            const auto *mesh = dynamic_cast<const SceneObject3D *>(stored);
            if (!mesh || type != QLatin1String("SceneObject3D"))
                return true;
            return mesh->meshAssetId() != parts[0].assetId;
        }
        const auto *group = dynamic_cast<const SceneGroup *>(stored);
        if (!group || type != QLatin1String("SceneGroup") || group->childrenLink().size() != parts.size())
            return true;
        const std::vector<DocumentObject *> &members = group->childrenLink().linkedObjects();
        // The order counts as well as the set of models, because updates pair parts with members
        // by position.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const auto *mesh = dynamic_cast<const SceneObject3D *>(members[size_t(i)]);
            if (!mesh || mesh->meshAssetId() != parts[i].assetId)
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void Builder::snapshot(const QString &uuid, SceneObject *stored, const QSet<DocumentObject *> &doomedObjects)
{
    if (!stored || rebuilt.contains(uuid))
        return;
    Rebuilt record;
    record.noteName = stored->label().trimmed();
    if (record.noteName.isEmpty())
        record.noteName = uuid;
    SceneObject *holder = keyHolder(stored);
    collectOwnedValues(holder, holder->schema(), record.ownedValues);
    if (auto *group = dynamic_cast<SceneGroup *>(stored->parentGroupLink().linkedObject());
        group && !doomedObjects.contains(group))
        record.parentGroupId = group->id();
    const auto gather = [&](const UniqueId &target, bool poses) {
        // Asks the dependency graph who refers to the old object, while it is still in the
        // document. The object itself and its plan half are passed over, as both go away together.
        for (const UniqueId &id : document->dependencyGraph().dependents(target)) {
            DocumentObject *dependent = document->objectById(id);
            if (!dependent || dependent == stored || dependent == holder)
                continue;
            auto *placed = dynamic_cast<SceneObject *>(dependent);
            if (poses && placed && placed->attachParentLink().linkedId() == stored->id())
                record.attachedPoses.append({id, placed->worldMatrix()});
            QList<QString> names;
            collectLinksTo(dependent, dependent->schema(), target, names);
            for (const QString &name : std::as_const(names))
                record.inboundLinks.append({id, name});
        }
    };
    gather(stored->id(), true);
    // Others may link to either half of a hoist, so both are searched. Poses are gathered for the
    // hoist itself only, which keeps an attached object from being listed twice.
    if (holder != stored)
        gather(holder->id(), false);
    rebuilt.insert(uuid, record);
}

void Builder::restoreRebuilt(const QString &uuid, SceneObject *object, bool reparent)
{
    auto it = rebuilt.find(uuid);
    // A record is used once: if the file repeats the UUID, only the first object built for it
    // inherits the old data.
    if (it == rebuilt.end() || !object || it->restoredTo)
        return;
    it->restoredTo = object;
    SceneObject *holder = keyHolder(object);
    for (const auto &[name, value] : std::as_const(it->ownedValues)) {
        Attribute *attribute = holder->attributeByName(name);
        if (!attribute) {
            ++it->droppedValues;
        } else if (attrUnset(attribute)) {
            attribute->fromVariant(value);
            attribute->resolveLinks(document);
        }
    }
    if (it->droppedValues == 0)
        log(QStringLiteral("Rebuilt (fixture type or 3D model changed): %1. Its own data was carried over.")
                .arg(it->noteName));
    else
        log(QStringLiteral("Rebuilt (fixture type or 3D model changed): %1. %2 of its values don't exist on the new "
                           "type and weren't kept.")
                .arg(it->noteName, QString::number(it->droppedValues)));
    if (it->attachedPoses.isEmpty() && it->inboundLinks.isEmpty() && it->parentGroupId.isNull())
        return;
    // Restores run before every other deferred update: an attached object the
    // file also moves must end at the file's pose, whichever the file lists first.
    restores.append([this, uuid, object, reparent] {
        const Rebuilt record = rebuilt.value(uuid);
        // Returns to the old group only if the file put the object in none and nothing else has
        // grouped it since.
        if (reparent && !record.parentGroupId.isNull() && !object->parentGroupLink().linkedObject()) {
            if (auto *group = dynamic_cast<SceneGroup *>(document->objectById(record.parentGroupId))) {
                // The world pose is read before linking and set again afterwards. Joining a group
                // changes what the local placement means, and the object would jump otherwise.
                const glm::dmat4 world = object->worldMatrix();
                object->parentGroupLink().setLink(group);
                group->childrenLink().addLink(object);
                setWorldPose(object, world);
            }
        }
        for (const auto &[id, world] : record.attachedPoses) {
            auto *attached = dynamic_cast<SceneObject *>(document->objectById(id));
            // Skips an object that has gone in the meantime or is attached to something again.
            if (!attached || attached == object || attached->attachParentLink().linkedObject())
                continue;
            attached->attachParentLink().setLink(object);
            setWorldPose(attached, world);
        }
        SceneObject *target = keyHolder(object);
        for (const auto &[id, name] : record.inboundLinks) {
            DocumentObject *source = document->objectById(id);
            Attribute *attribute = source ? source->attributeByName(name) : nullptr;
            if (auto *link = dynamic_cast<AttributeLink *>(attribute)) {
                // Only a link that is empty now is filled in. One that points elsewhere by this
                // time is left alone.
                if (link->linkedId().isNull())
                    link->setLink(target);
            } else if (auto *list = dynamic_cast<AttributeLinkList *>(attribute)) {
                if (!list->contains(target->id()))
                    list->addLink(target);
            }
        }
    });
}

} // namespace

namespace {

ImportOutcome Builder::assemble()
{
    outcome.ok = true;
    outcome.refreshLibrary = true;
    // A long truss reaches far past where it is placed. What draws nothing
    // of its own (an empty group, a focus point) counts by its plan point.
    for (DocumentObject *object : std::as_const(outcome.createdObjects))
        if (const std::optional<QRectF> extent = framedExtent(dynamic_cast<const SceneObject *>(object)))
            if (extent->width() > 0.0 || extent->height() > 0.0)
                framed.add(*extent);
    if (const std::optional<QRectF> made = framed.rect(); made && !outcome.createdObjects.isEmpty())
        // A metre around it: a lone fixture is seen among its surroundings.
        outcome.frameRect = made->adjusted(-10000.0, -10000.0, 10000.0, 10000.0);
    // With nothing placed there is nothing to show, so the view is not moved.
    outcome.frameResult = !outcome.createdObjects.isEmpty();

    int updatedTotal = 0;
    int addedTotal = 0;
    for (int k = 0; k < 8; ++k) {
        updatedTotal += updated[size_t(k)];
        addedTotal += added[size_t(k)];
    }
    QString summary;
    if (updateExisting && updatedTotal > 0) {
        // Once any fixture was updated, the headline speaks of fixtures alone: 12 updated and 3
        // new read "Updated 12 and added 3 fixtures", whatever else changed.
        if (updated[MvrObject::Fixture] > 0)
            summary = QStringLiteral("Updated %1 and added %2 from %3.")
                          .arg(QString::number(updated[MvrObject::Fixture]),
                               mvrCountPhrase(added[MvrObject::Fixture], "fixture", "fixtures"), fileName);
        else
            summary = QStringLiteral("Updated %1 and added %2 from %3.")
                          .arg(QString::number(updatedTotal), mvrCountPhrase(addedTotal, "object", "objects"), fileName);
    } else {
        // Sets the order of the phrases. Groups are not in the list, so they are never mentioned,
        // and a file of empty groups reads as nothing to bring in.
        static const MvrObject::Kind order[] = {
            MvrObject::Fixture,     MvrObject::Truss,     MvrObject::Support,    MvrObject::SceneObject,
            MvrObject::VideoScreen, MvrObject::Projector, MvrObject::FocusPoint,
        };
        QStringList phrases;
        for (const MvrObject::Kind kind : order) {
            const MvrKindNames &names = mvrKindNames(kind);
            if (added[size_t(kind)] > 0)
                phrases.append(mvrCountPhrase(added[size_t(kind)], names.singular, names.plural));
        }
        summary = phrases.isEmpty() ? QStringLiteral("Imported %1: nothing to bring in.").arg(fileName)
                                    : QStringLiteral("Imported %1: %2.").arg(fileName, phrases.join(QStringLiteral(", ")));
    }
    if (updateExisting && !storedByUuid.isEmpty()) {
        int left = 0;
        for (SceneObject *object : std::as_const(storedByUuid)) {
            // Counts just the leftovers that carry a stored UUID. Objects without one are in the
            // map under their export UUID but are not reported as missing from the file.
            if (!MvrIdentity::storedUuid(object).isEmpty())
                ++left;
        }
        if (left > 0)
            summary += QStringLiteral(" %1 not in this file %2 kept.")
                           .arg(mvrCountPhrase(left, "object", "objects"), L1(left == 1 ? "was" : "were"));
    }
    outcome.headline = summary;
    outcome.summary = summary;

    // Sorted, so the notes read the same on every run.
    const auto sortedKeys = [](const QHash<QString, int> &map) {
        QStringList keys = map.keys();
        keys.sort();
        return keys;
    };
    for (const QString &name : sortedKeys(damagedTypes)) {
        const int c = damagedTypes.value(name);
        QString tail;
        if (placeholders)
            tail = QStringLiteral("%1 came in as placeholders.")
                       .arg(c == 1 ? QStringLiteral("Its fixture") : QStringLiteral("Its %1 fixtures").arg(c));
        else
            tail = QStringLiteral("%1 left out.")
                       .arg(c == 1 ? QStringLiteral("Its fixture was") : QStringLiteral("Its %1 fixtures were").arg(c));
        outcome.notes.append(QStringLiteral("Fixture type \"%1\" couldn't be read (damaged file). %2").arg(name, tail));
    }
    // With placeholders on, fixtures without a type appear in the detail lines alone. With them
    // off they are missing from the drawing, which deserves a note.
    if (!placeholders) {
        int t = 0;
        for (int c : std::as_const(untypedFixtures))
            t += c;
        if (t > 0)
            outcome.notes.append(QStringLiteral("%1 without a fixture type %2 left out.")
                                     .arg(mvrCountPhrase(t, "fixture", "fixtures"), L1(t == 1 ? "was" : "were")));
    }
    QStringList cutShortNames(cutShortTypes.begin(), cutShortTypes.end());
    cutShortNames.sort();
    for (const QString &name : std::as_const(cutShortNames))
        outcome.notes.append(GdtfLibraryImporter::cutShortNote(name));
    for (const QString &mode : sortedKeys(missingModes)) {
        outcome.notes.append(QStringLiteral("%1 asked for DMX mode \"%2\", which their fixture type doesn't have. "
                                            "The first mode was used instead.")
                                 .arg(mvrCountPhrase(missingModes.value(mode), "fixture", "fixtures"), mode));
    }
    if (!failedModels.isEmpty())
        outcome.notes.append(QStringLiteral("%1 couldn't be loaded (%2). Those scene objects were left out.")
                                 .arg(mvrCountPhrase(int(failedModels.size()), "3D model", "3D models"),
                                      mvrExamples(failedModels, MvrExampleForm::Report)));
    if (const int n = geometryScan->cutScenePlacementObjects; n > 0)
        outcome.notes.append(QStringLiteral("The file places more 3D parts than VRO Quillet brings in from one file "
                                            "(%1). %2 came in without some of %3 parts: %4 left out (%5).")
                                 .arg(MvrGeometryIngest::kMaxScenePlacements)
                                 .arg(mvrCountPhrase(n, "object", "objects"), L1(n == 1 ? "its" : "their"))
                                 .arg(geometryScan->cutScenePlacements)
                                 .arg(mvrExamples(geometryScan->cutScenePlacementSources, MvrExampleForm::Report)));
    if (const int n = int(geometryScan->cutSymbols.size()); n > 0)
        outcome.notes.append(QStringLiteral("%1 %2 into more 3D parts than VRO Quillet brings in (%3). %4")
                                 .arg(mvrCountPhrase(n, "symbol", "symbols"), L1(n == 1 ? "unfolds" : "unfold"),
                                      mvrExamples(geometryScan->cutSymbols, MvrExampleForm::Report),
                                      L1(n == 1 ? "It came in with only some of its parts."
                                                : "They came in with only some of their parts.")));
    noteCut(pastFixtureBudget,
            QStringLiteral("The file holds more fixtures than VRO Quillet brings in from one file (%1).")
                .arg(maxNewFixtures));
    noteCut(pastObjectBudget,
            QStringLiteral("The file makes more objects than VRO Quillet brings in from one file (%1).")
                .arg(maxNewObjects));
    if (scaleIgnored > 0)
        outcome.notes.append(QStringLiteral("%1 had a scale in the file that VRO Quillet can't apply to that kind of "
                                            "object. They came in at their normal size.")
                                 .arg(mvrCountPhrase(scaleIgnored, "object", "objects")));
    QStringList failedRebuilds;
    for (const Rebuilt &record : std::as_const(rebuilt)) {
        // The old object was removed before the walk, so without a replacement it is gone from the
        // drawing.
        if (!record.restoredTo)
            failedRebuilds.append(record.noteName);
    }
    failedRebuilds.sort();
    if (const int n = int(failedRebuilds.size()); n > 0)
        outcome.notes.append(QStringLiteral("%1 had to be rebuilt for a new fixture type or 3D model but couldn't be, "
                                            "and %2 removed (%3). Undo brings %4 back.")
                                 .arg(mvrCountPhrase(n, "object", "objects"), L1(n == 1 ? "was" : "were"),
                                      mvrExamples(failedRebuilds, MvrExampleForm::Report), L1(n == 1 ? "it" : "them")));
    if (const int n = int(kindMismatches.size()); n > 0)
        outcome.notes.append(QStringLiteral("%1 in this drawing %2 a different kind of object in the file (%3). %4 kept "
                                            "as %5; only position, name, layer and class were updated.")
                                 .arg(mvrCountPhrase(n, "object", "objects"), L1(n == 1 ? "is" : "are"),
                                      mvrExamples(kindMismatches, MvrExampleForm::Report),
                                      L1(n == 1 ? "It was" : "They were"),
                                      L1(n == 1 ? "it is" : "they are")));
    if (const int n = int(keptUnderGroups.size()); n > 0)
        outcome.notes.append(QStringLiteral("%1 in this drawing %2 a group in the file (%3). %4 left as %5; the "
                                            "group's contents came in as a new group.")
                                 .arg(mvrCountPhrase(n, "object", "objects"), L1(n == 1 ? "is" : "are"),
                                      mvrExamples(keptUnderGroups, MvrExampleForm::Report),
                                      L1(n == 1 ? "It was" : "They were"), L1(n == 1 ? "it is" : "they are")));
    if (logOverflow > 0)
        outcome.detailLines.append(QStringLiteral("… and %1 more").arg(logOverflow));
    if (sceneryLeftOut > 0)
        outcome.detailLines.append(QStringLiteral("%1 left out (3D scenery turned off).")
                                       .arg(mvrCountPhrase(sceneryLeftOut, "scene object", "scene objects")));
    return outcome;
}

ImportOutcome Builder::run()
{
    previousLayer = document->activeDesignLayer();
    previousDepartment = document->activeDepartment();
    previousObjectType = document->activeObjectType();
    previousContainer = document->activeContainer();
    // Needs previousContainer, and has to come first: the lock check, the matching and the layer
    // setup all work from the maps it fills.
    scanDocument();
    for (const MvrLayer &layer : scene->layers)
        collectSceneUuids(layer.objects);
    for (const MvrNamed &position : scene->positions)
        positionNames.insert(position.uuid, position.name);
    if (designSpace)
        document->setActiveContainer(designSpace);
    document->setActiveObjectType(nullptr);
    document->setActiveDepartment(nullptr);

    // Asked before the drawing or its store is changed at all.
    if (const QString refusal = refusalForLockedLayers(); !refusal.isEmpty()) {
        // The active container, type and class were already changed above, so they are put back on
        // this early way out too.
        restoreActive();
        ImportOutcome refused;
        refused.error = refusal;
        return refused;
    }

    document->openTransaction(QStringLiteral("Import MVR"));
    setUpLayers();
    setUpClasses();
    if (fixturesInScene > 0)
        prepareResources();
    // Follows prepareResources(), because it names a child type for each fixture resource.
    ensureObjectTypes();
    objectIndex.reserve(fixturesInScene + othersInScene);
    // Numbers the objects in walk order, which has to be the order in which the geometry scan kept
    // its results. The map's size before each insertion is the next number.
    walkScene(*scene, [&](const MvrObject &o) { objectIndex.insert(&o, objectIndex.size()); });
    prepareMeshes();
    prepareGdtfBlobs();
    // Waits for the fixture resources and meshes: needsRebuild() compares asset ids, and without
    // the new ones every stored model would seem changed. The removal is finished before the bulk
    // add begins.
    if (!storedByUuid.isEmpty()) {
        QList<UniqueId> doomedIds;
        QSet<DocumentObject *> doomedObjects;
        for (const MvrLayer &layer : scene->layers)
            planList(layer.objects, doomedIds, doomedObjects);
        if (!doomedIds.isEmpty())
            document->removeObjects(doomedIds);
    }

    document->beginBulkAdd();
    objectsAtStart = qsizetype(document->objects().size());
    for (qsizetype i = 0; i < scene->layers.size(); ++i) {
        const MvrLayer &layer = scene->layers[i];
        DocumentObject *designLayer = sceneLayers.value(i);
        if (keepLayers && designLayer)
            document->setActiveDesignLayer(designLayer);
        MvrMatrix parent;
        // The layer's elevation becomes the height part of the starting matrix, in the file's own
        // units.
        parent.m[11] = layer.elevation;
        PlaceCtx ctx;
        ctx.layer = designLayer;
        ctx.where = QStringLiteral("layer \"%1\"").arg(layer.name.isEmpty() ? layer.uuid : layer.name);
        QList<SceneObject *> placed;
        buildList(layer.objects, parent, ctx, placed);
        for (SceneObject *object : std::as_const(placed))
            outcome.createdObjects.append(object);
    }
    progress(QStringLiteral("Building views…"), 0.96, true);
    document->endBulkAdd();
    // The queue is moved to a local list, so the loop does not iterate over a member that an
    // action could touch.
    const QList<std::function<void()>> restoreActions = std::move(restores);
    restores.clear();
    for (const auto &action : restoreActions)
        action();
    const QList<std::function<void()>> actions = std::move(deferred);
    deferred.clear();
    for (const auto &action : actions)
        action();
    // Inside the transaction, and after the deferred updates, so the objects have their final
    // placement when they are hung.
    applyRigHangs();
    document->commitTransaction();
    restoreActive();
    progress(QStringLiteral("Building views…"), 1.0, false);
    return assemble();
}

QString Builder::refusalForLockedLayers() const
{
    // Every object filed on the active layer: that one locked. Else an MVR
    // layer with objects matched to a locked layer of the drawing.
    if (!keepLayers) {
        // No file layer matters in this mode, since all new objects go to the active one.
        if (QString refusal = lockedActiveLayerRefusal(*document); !refusal.isEmpty())
            return refusal;
    } else {
        int unnamed = 0;
        for (const MvrLayer &layer : scene->layers) {
            QString name;
            const DocumentObject *found = existingOrganisation({layer.uuid, layer.name}, unnamed, kUnnamedLayer,
                                                               layerByUuid, layerByName, name);
            // A locked layer is no obstacle if the file puts nothing on it directly.
            if (QString refusal = lockedLayerRefusal(found); !refusal.isEmpty() && !layer.objects.empty())
                return refusal;
        }
    }
    // A stored object the file updates or rebuilds, lying on a locked layer.
    for (auto it = storedByUuid.cbegin(); it != storedByUuid.cend(); ++it)
        if (sceneKinds.contains(it.key()))
            if (QString refusal = lockedLayerRefusal(it.value()->designLayerLink().linkedObject());
                !refusal.isEmpty())
                return refusal;
    return {};
}

void Builder::restoreActive()
{
    document->setActiveDesignLayer(previousLayer);
    document->setActiveDepartment(previousDepartment);
    document->setActiveObjectType(previousObjectType);
    document->setActiveContainer(previousContainer);
}

} // namespace

void MvrSceneBuilder::applyOptions(Input &input, const ImportParams &params)
{
    // Compares with the one value that turns an option off. A missing or unknown setting therefore
    // leaves it on, and scenery likewise defaults to true.
    const auto is = [&](const char *key, const char *value) {
        return params.value(L1(key)).toString() == L1(value);
    };
    input.updateExisting = !is(MvrKeys::kOptExisting, MvrKeys::kExistingCopies);
    input.keepLayers = !is(MvrKeys::kOptLayers, MvrKeys::kLayersActive);
    input.placeholders = !is(MvrKeys::kOptMissingGdtf, MvrKeys::kMissingSkip);
    input.keepClasses = !is(MvrKeys::kOptClasses, MvrKeys::kClassesNone);
    input.scenery = params.value(L1(MvrKeys::kOptScenery), true).toBool();
}

ImportOutcome MvrSceneBuilder::build(const Input &input, const ImportContext &context)
{
    if (!input.scene || !input.gdtfScan || !input.geometryScan) {
        ImportOutcome outcome;
        outcome.error = QStringLiteral("Nothing was scanned to import.");
        return outcome;
    }
    // Constructing the builder only copies pointers and flags, so it may come before the document
    // and store are checked. Only run() uses them.
    Builder builder(input, context);
    if (!context.document || !context.assetStore) {
        ImportOutcome outcome = builder.outcome;
        outcome.error = QStringLiteral("MVR import needs a document with an asset store.");
        return outcome;
    }
    return builder.run();
}

QHash<QString, SceneObject *> MvrSceneBuilder::indexStoredUuids(Document *document)
{
    QHash<QString, SceneObject *> index;
    if (!document)
        return index;
    for (const auto &owned : document->objects()) {
        auto *object = dynamic_cast<SceneObject *>(owned.get());
        if (!object)
            continue;
        const QString uuid = MvrIdentity::exportUuid(object);
        // The first object in document order wins, as in scanDocument(), so both give the same
        // match for a UUID that occurs twice.
        if (!uuid.isEmpty() && !index.contains(uuid))
            index.insert(uuid, object);
    }
    return index;
}

} // namespace VRO
