/*
 * Turns the objects of a document into an MVR scene tree and queues the model, fixture type and
 * rig data files it refers to on the archive writer. collect runs one Collector in two passes:
 * classifyAll picks, classifies and counts objects as Nodes, then write gives them UUIDs, settles
 * what hangs from what, and emits layers by recursion through emitNode, fillData and fillGeometry.
 * UUIDs come first because hanging links, multipatch and focus are looked up by them. Warnings are
 * gathered along the way and put into words at the end. previewCombos uses just the const methods
 * and builds no tree.
 */
#include "exchange/mvr/MvrExportCollector.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/mvr/GlbWriter.h"
#include "exchange/mvr/MvrArchiveWriter.h"
#include "exchange/mvr/MvrIdentity.h"
#include "exchange/mvr/MvrKeys.h"
#include "exchange/mvr/MvrMat.h"
#include "exchange/mvr/MvrPhrases.h"
#include "exchange/mvr/MvrRigData.h"
#include "exchange/mvr/MvrUuid.h"
#include "mesh/model/AssimpConverter.h"
#include "mesh/model/GltfCompliance.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/MvrAttributeGroup.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/DmxPatch.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/RigMesh.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/StageObject.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <QColor>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace VRO {

namespace {

// kMaxNames is where appendCapped stops adding names. kMaxDepth bounds the recursion into groups
// and the walks up parent groups and object types, so links that lead back to themselves still
// come to an end.
constexpr int kMaxNames = 200;
constexpr int kMaxDepth = 64;

// Tells why an object got its MVR kind. The kind alone is not enough: an untyped fixture, a mesh
// and a group of meshes all become SceneObject, yet the scenery option, the fixture type files and
// the missing shape warning treat them differently.
enum NodeSource : int {
    TypedFixture = 0,
    UntypedFixture = 1,
    Hoist = 2,
    RigMember = 3,
    TaggedEquipment = 4,
    PlainGroup = 5,
    MeshGroup = 6,
    Mesh = 7,
    Group3D = 8,
    ModelInstance = 9,
};

// These are the sources that the scenery option switches off. Untyped fixtures share their MVR
// kind but are not among them, so they stay in an export without scenery.
bool isScenerySource(int source)
{
    return source == MeshGroup || source == Mesh || source == Group3D || source == ModelInstance;
}

// One exported object. parent is the plain group it was found in and is set by build; attachTo is
// the object it hangs from, set by write, and goes before parent. children stays empty until both
// are final. The pointers between nodes own nothing: Collector::nodes holds each Node by
// unique_ptr, so addresses stay valid while that vector grows.
struct Node
{
    SceneObject *object = nullptr;
    MvrObject::Kind kind = MvrObject::SceneObject;
    int source = Group3D;
    Asset *fixtureAsset = nullptr;
    Node *parent = nullptr;
    Node *attachTo = nullptr;
    std::vector<Node *> children;
    QString uuid;
    QString mode;
    MvrMatrix matrix;
    bool mirrored = false;
};

// A model kept in the asset store, as gather finds it. world places it in document space. A
// non-empty partKey marks one of several objects made from the same asset, whose file fillGeometry
// then writes once for the element. sourceObject gives access to the object's own triangles when
// the asset cannot be written.
struct BlobPart
{
    QString assetId;
    QString format;
    QString partKey;
    QString label;
    glm::dmat4 world{1.0};
    const SceneObject *sourceObject = nullptr;
};

QString L1(const char *text)
{
    return text && *text ? QString::fromLatin1(text) : QString();
}

void appendCapped(QStringList &list, const QString &name)
{
    if (list.size() < kMaxNames)
        list.append(name);
}

// Compares the type name instead of casting, since a cast would also accept classes derived from
// SceneGroup.
bool isPlainGroup(const SceneObject *object)
{
    return object && object->typeName() == QLatin1String("SceneGroup");
}

QString displayName(const SceneObject *object)
{
    if (!object)
        return {};
    const QString label = object->label().trimmed();
    return label.isEmpty() ? object->typeName() : label;
}

QVariant attributeValue(const DocumentObject *object, const char *name)
{
    const Attribute *a = object ? object->attributeByName(QString::fromLatin1(name)) : nullptr;
    return a ? a->toVariant() : QVariant();
}

QString attributeText(const DocumentObject *object, const char *name)
{
    return attributeValue(object, name).toString();
}

template <typename T>
T *linked(const AttributeLink &link)
{
    return qobject_cast<T *>(link.linkedObject());
}

// A linked object that is no SceneObject stays in the list as a null pointer, so callers have to
// test each child.
std::vector<SceneObject *> childrenOf(const SceneGroup *group)
{
    std::vector<SceneObject *> out;
    if (!group)
        return out;
    for (DocumentObject *o : group->childrenLink().linkedObjects())
        out.push_back(qobject_cast<SceneObject *>(o));
    return out;
}

// Walks from the object's type up through its parent types and returns the nearest one that
// carries a known name, so a user's own type below a known one counts as that one. The result has
// the spelling of the constant whatever the case in the document, which lets classify compare with
// ==.
QString equipmentTag(const SceneObject *object)
{
    static const char *const kTags[] = {MvrKeys::kTypeFocusPoint, MvrKeys::kTypeVideoScreen, MvrKeys::kTypeLedScreen,
                                        MvrKeys::kTypeProjector, MvrKeys::kTypeStraightTruss};
    const ObjectType *t = object ? linked<ObjectType>(object->objectTypeLink()) : nullptr;
    for (int level = 0; t && level < kMaxDepth; ++level) {
        const QString name = t->name().trimmed();
        for (const char *tag : kTags)
            if (name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0)
                return L1(tag);
        t = t->parentType();
    }
    return {};
}

// Zero, false and blank text count as not set, and so does an invalid value. A valid value of a
// type not listed here counts as set.
bool isUnset(const QVariant &v)
{
    if (!v.isValid())
        return true;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return !v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toLongLong() == 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble() == 0.0;
    case QMetaType::QString:
        return v.toString().trimmed().isEmpty();
    default:
        return false;
    }
}

// Reads an MVR value of the object, and for an object with a 2D half falls back on that half. A
// set value of the object's own wins. With 0 here and 12 on the 2D half the result is 12; with 0
// on both it is the object's own 0; with nothing here the 2D half's value is taken even if it is
// 0.
QVariant nodeBag(const SceneObject *object, const char *key)
{
    const QVariant own = MvrIdentity::value(object, L1(key));
    if (!isUnset(own))
        return own;
    if (const auto *pair = qobject_cast<const ComputedGeometryObject *>(object)) {
        if (const SceneObject *twoD = pair->twoD()) {
            const QVariant other = MvrIdentity::value(twoD, L1(key));
            if (other.isValid() && (!own.isValid() || !isUnset(other)))
                return other;
        }
    }
    return own;
}

QString nodeText(const SceneObject *object, const char *key)
{
    return nodeBag(object, key).toString().trimmed();
}

// Text that is no number and values beyond the range of int give 0, which the callers read as not
// set.
int nodeInt(const SceneObject *object, const char *key)
{
    bool ok = false;
    const qlonglong v = nodeBag(object, key).toLongLong(&ok);
    return ok && v >= INT_MIN && v <= INT_MAX ? int(v) : 0;
}

int decimal(const QString &text, bool *ok)
{
    bool good = false;
    const int v = text.trimmed().toInt(&good, 10);
    *ok = good;
    return good ? v : 0;
}

// Three vertices are the least that make a triangle, so a mesh with fewer and no asset has no
// shape. An asset instance without a model is not refused at once but still tested as a group.
bool has3D(const SceneObject *object, int depth)
{
    if (!object || depth > kMaxDepth)
        return false;
    if (const auto *mesh = qobject_cast<const SceneObject3D *>(object))
        return !mesh->meshAssetId().isEmpty() || mesh->meshVertices().size() >= 3;
    if (const auto *instance = qobject_cast<const AssetInstance *>(object))
        if (!instance->model3DAssetId().isEmpty())
            return true;
    if (const auto *group = qobject_cast<const SceneGroup *>(object)) {
        for (SceneObject *child : childrenOf(group))
            if (has3D(child, depth + 1))
                return true;
    }
    return false;
}

// Tells whether a group can go out as one object with its meshes as geometry. A child with a
// stored MVR UUID or an equipment tag forbids that, since it would lose its own element. An empty
// group gives true as well, so callers must also look at hasMesh, which collects over all nested
// groups and has to start as false.
bool isMeshOnlyGroup(const SceneGroup *group, int depth, bool &hasMesh)
{
    if (!group || depth > kMaxDepth)
        return false;
    for (SceneObject *child : childrenOf(group)) {
        if (!child)
            continue;
        if (!MvrIdentity::storedUuid(child).isEmpty() || !equipmentTag(child).isEmpty())
            return false;
        if (const auto *mesh = qobject_cast<const SceneObject3D *>(child)) {
            if (!mesh->meshAssetId().isEmpty() || mesh->meshVertices().size() >= 3)
                hasMesh = true;
            continue;
        }
        if (!isPlainGroup(child) || !isMeshOnlyGroup(qobject_cast<const SceneGroup *>(child), depth + 1, hasMesh))
            return false;
    }
    return true;
}

// A layer or department hides its objects at a visibility of 0 or less; an object that has neither
// is judged by its own state. The object must not be null.
bool isHidden(const SceneObject *object)
{
    if (!object->isEffectivelyVisible())
        return true;
    if (const auto *layer = linked<DesignLayer>(object->designLayerLink()); layer && layer->visibility() <= 0)
        return true;
    if (const auto *department = linked<Department>(object->departmentLink()); department && department->visibility() <= 0)
        return true;
    return false;
}

// An untyped fixture raises two counters, withoutGdtf and sceneObjects, because it goes out as a
// plain object. The downgrade step in write changes the counters in the same way.
void countInto(MvrExportCounts &c, int source, MvrObject::Kind kind)
{
    if (source == TypedFixture) {
        ++c.fixtures;
        return;
    }
    if (source == UntypedFixture) {
        ++c.withoutGdtf;
        ++c.sceneObjects;
        return;
    }
    switch (kind) {
    case MvrObject::GroupObject: ++c.groups; break;
    case MvrObject::FocusPoint: ++c.focusPoints; break;
    case MvrObject::Truss: ++c.trusses; break;
    case MvrObject::Support: ++c.hoists; break;
    case MvrObject::VideoScreen: ++c.videoScreens; break;
    case MvrObject::Projector: ++c.projectors; break;
    default: ++c.sceneObjects; break;
    }
}

// ClassKinds' bits for the collector's rig classes, in its order.
using RigKinds = ClassKinds<4>;
enum RigKind : unsigned {
    kDeviceKind = 1u << 0,
    kPartKind = 1u << 1,
    kHoistKind = 1u << 2,
    kRigMemberKind = 1u << 3,
};

void appendTransformed(std::vector<glm::dvec3> &soup, const std::vector<glm::dvec3> &points, const glm::dmat4 &m)
{
    // Points come in threes; an incomplete triangle at the end is dropped, so 8 points add 6.
    const size_t n = points.size() - points.size() % 3;
    // Called per part into one soup: no exact reserve, which copies it each time.
    for (size_t i = 0; i < n; ++i)
        soup.push_back(glm::dvec3(m * glm::dvec4(points[i], 1.0)));
}

// Equal pieces at other places and turns come back into their own frames a
// few last bits apart; on a grid far under what the model's floats hold they
// are equal again, and so share one model file.
void settleRounding(std::vector<glm::dvec3> &soup)
{
    // For example 2499.9999999 and 2500.0000001 both become 2500.
    constexpr double kSteps = 1000.0; // per scene unit
    for (glm::dvec3 &point : soup) {
        for (int axis = 0; axis < 3; ++axis) {
            double &value = point[axis];
            value = std::round(value * kSteps) / kSteps;
            // Minus zero equals zero in this test but has other bits. A value of -0.0004 rounds to
            // minus zero, and without this step two equal shapes would give different bytes and so
            // different digests in fillGeometry.
            if (value == 0.0)
                value = 0.0; // no negative zero
        }
    }
}

// The schema values of a rig object's plan half that a user sets: plain
// numbers, flags and texts, not derived ones or links, nor the MVR identity
// the scene's elements carry themselves.
void collectRigValues(const EquipmentObject *plan, const std::vector<AttributeDefinition> &definitions,
                      QList<MvrRigObject::Value> &out, int depth)
{
    for (const AttributeDefinition &definition : definitions) {
        // Tested for each definition at each level, because out is shared by the whole recursion:
        // the limit holds for the object, not for one group of values.
        if (out.size() >= MvrRigData::kMaxValues || depth > kMaxDepth)
            return;
        if (!definition.children.empty()) {
            if (definition.key != QLatin1String(MvrBag::kGroup))
                collectRigValues(plan, definition.children, out, depth + 1);
            continue;
        }
        if (definition.readOnly || definition.shape == AttributeShape::List)
            continue;
        const Attribute *attribute = plan->attributeByName(definition.key);
        const QVariant value = attribute ? attribute->toVariant() : QVariant();
        if (!value.isValid())
            continue;
        switch (definition.type) {
        case AttributeType::Float:
            if (std::isfinite(value.toDouble()))
                out.append({definition.key, value.toDouble()});
            break;
        case AttributeType::Int:
            out.append({definition.key, value.toLongLong()});
            break;
        case AttributeType::Bool:
            out.append({definition.key, value.toBool()});
            break;
        case AttributeType::Text:
            out.append({definition.key, value.toString().left(MvrRigData::kMaxTextLength)});
            break;
        default:
            break;
        }
    }
}

// Holds the state of one export: classifyAll runs once, then write. Counters and name lists only
// grow, so a second run on the same instance would add to the first. The mutable caches are filled
// from const methods too, so even a const Collector must not be used from two threads at once.
class Collector
{
public:
    Collector(Document *d, GeneralSceneDescription *s, DocumentAssetStore *a, const MvrExportOptions *o)
        : doc(d), space(s), assets(a), options(o)
    {
    }

    Document *doc;
    GeneralSceneDescription *space;
    DocumentAssetStore *assets;
    const MvrExportOptions *options;
    // Set, like result, just while write runs. Methods that can do without them test for null
    // first.
    MvrArchiveWriter *writer = nullptr;
    std::vector<std::unique_ptr<Node>> nodes;
    // Finds the node of a document object for hanging links, and also keeps build from taking an
    // object twice or running in circles.
    QHash<const SceneObject *, Node *> nodeOf;
    QHash<QString, Node *> nodeByUuid;
    // UUIDs given to objects, classes, positions and layers alike. A stored UUID that is already
    // in here is not used again but replaced.
    QSet<QString> usedUuids;
    QSet<QString> focusUuids;
    MvrExportCounts counts;
    // Mesh objects without a shape. Drawing-only items are counted apart in counts.twoDOnly, and
    // write adds both to the reported number.
    int skipped = 0;
    QStringList twoDOnlyNames;
    int duplicateUuids = 0;
    QStringList duplicateUuidNames;
    MvrCollectResult *result = nullptr;
    // Archive entry by model asset. A failed conversion is kept as an empty name, so it is not
    // tried again for the next object that uses the asset.
    QHash<QString, QString> meshFiles;
    QHash<QByteArray, QString> glbByHash;
    QHash<QString, QString> gdtfFiles;
    // UUID given to each position name in this export. storedPositionUuids holds the ones the
    // document remembers, which are taken if they are still free when the position is first used.
    QHash<QString, QString> positionUuids;
    QHash<QString, QString> storedPositionUuids;
    QHash<QString, QStringList> gdtfModes;
    QHash<const Department *, QString> classUuids;
    int modelsDone = 0;
    int modelsTotal = 0;
    QElapsedTimer progressTimer;
    QStringList noTypeNames;
    QStringList modeNotFoundNames;
    QStringList mirroredObjectNames;
    QStringList mirroredFixtureNames;
    QStringList modelsLeftOut;
    QStringList partsMovedNames;
    QStringList noShapeNames;
    QStringList partsRemovedNames;
    QStringList multipatchNames;
    int emitted = 0;
    bool panTiltDropped = false;
    bool rigDataDropped = false;
    // The GdtfArchiveId of each fixture asset, read once: thousands of
    // fixtures share a few fixture types.
    mutable QHash<const Asset *, QString> archiveIds;
    // What classify asks first of every object and of a device's parts.
    mutable RigKinds rigKinds{{&LightingDevice::staticMetaObject, &AssetInstance::staticMetaObject,
                               &HoistObject::staticMetaObject, &RigMemberObject::staticMetaObject}};

    const QString &archiveIdOf(const Asset *asset) const;

    std::vector<SceneObject *> roots() const;
    void build(SceneObject *object, Node *parent, int depth);
    bool classify(SceneObject *object, Node &node, bool &drawingOnly) const;
    void classifyAll();
    unsigned countNode(SceneObject *object, unsigned flags, int depth, std::array<MvrExportCounts, 4> &counts,
                       QHash<const Asset *, unsigned> &typeCombos, QSet<const SceneObject *> &visited) const;
    void gather(const SceneObject *object, const glm::dmat4 &toTarget, std::vector<glm::dvec3> &triangles,
                QList<BlobPart> &parts, int depth) const;
    void progress(const QString &text, double fraction, bool force);

    void assignUuids();
    QString classUuid(const SceneObject *object);
    QString gdtfFile(const QString &archiveId, const QString &spec, const QString &name);
    QStringList gdtfModeNames(const QString &archiveId);
    void fillData(Node &node, MvrObject &out);

    MvrObject emitNode(Node &node, const MvrMatrix *parentMatrix);
    void fillGeometry(Node &node, MvrObject &out);
    QString writeModel(const BlobPart &part, const QString &name);

    void write(MvrArchiveWriter &w, MvrCollectResult &r);
    void writeRigData();

private:
    // The object a node hangs from goes before its group. The cycle test and limitNesting both
    // climb by this rule, and the children lists in write follow the same order.
    static Node *upOf(const Node *node) { return node->attachTo ? node->attachTo : node->parent; }
    void limitNesting();
    MvrObject elementOf(Node &node, const MvrMatrix &matrix);
    void warnings(int clashes, const QString &clashExample, const QStringList &clashNames,
                  const QStringList &repeatedIds);
};

// Gives the objects that build and countNode start from, in the order of the space's members.
// Without a selection these are the members outside any group; with one they are the picked
// objects, adjusted as below.
std::vector<SceneObject *> Collector::roots() const
{
    std::vector<SceneObject *> out;
    if (!space)
        return out;
    const auto &members = space->objectsLink().linkedObjects();
    ClassKinds<1> sceneKind({&SceneObject::staticMetaObject});
    const auto sceneObject = [&](DocumentObject *o) {
        return sceneKind.of(o) ? ClassKinds<1>::as<SceneObject>(o) : nullptr;
    };
    if (!options->selectionOnly) {
        for (DocumentObject *o : members) {
            auto *object = sceneObject(o);
            if (object && !object->parentGroupLink().linkedObject())
                out.push_back(object);
        }
        return out;
    }
    if (!doc)
        return out;
    QSet<const SceneObject *> picked;
    for (const UniqueId &id : options->selection) {
        auto *object = qobject_cast<SceneObject *>(doc->objectById(id));
        if (!object)
            continue;
        // A pick inside a group that is not plain is raised to that group, so a picked part brings
        // the whole object. A plain group ends the climb, so one of its children can be exported
        // without the others.
        for (int step = 0; step < kMaxDepth; ++step) {
            auto *group = linked<SceneObject>(object->parentGroupLink());
            if (!group || isPlainGroup(group))
                break;
            object = group;
        }
        picked.insert(object);
    }
    QSet<const SceneObject *> kept = picked;
    // A pick below another pick is dropped, since the upper one brings it along: with a group and
    // its child selected, just the group stays. Testing against picked while removing from kept
    // makes the result independent of the order.
    for (const SceneObject *object : picked) {
        const SceneObject *up = linked<SceneObject>(object->parentGroupLink());
        for (int step = 0; up && step < kMaxDepth; ++step) {
            if (picked.contains(up)) {
                kept.remove(object);
                break;
            }
            up = linked<SceneObject>(up->parentGroupLink());
        }
    }
    // Going through the members again restores document order, which a QSet does not keep, and
    // drops picked objects that are not in this space.
    for (DocumentObject *o : members) {
        auto *object = sceneObject(o);
        if (object && kept.contains(object))
            out.push_back(object);
    }
    return out;
}

// The result refers into the cache, where a later insert may move it; copy it to keep it longer.
const QString &Collector::archiveIdOf(const Asset *asset) const
{
    if (const auto it = archiveIds.constFind(asset); it != archiveIds.constEnd())
        return *it;
    return *archiveIds.insert(asset, attributeText(asset, "GdtfArchiveId"));
}

// Decides whether and as what an object is exported, without looking at the options. False means
// no node, and drawingOnly then tells a 2D item from a mesh without a shape. The order of the
// tests matters: devices, hoists and rig members are settled before the tests for groups, and an
// equipment tag goes before the shape of a plain group or mesh.
bool Collector::classify(SceneObject *object, Node &node, bool &drawingOnly) const
{
    drawingOnly = false;
    const unsigned kind = rigKinds.of(object);
    if (kind & kDeviceKind) {
        auto *device = RigKinds::as<LightingDevice>(object);
        node.kind = MvrObject::SceneObject;
        node.source = UntypedFixture;
        // The first part whose asset names a fixture type file decides, and the search ends there.
        // If the store has no data for that file the device stays an untyped fixture. Without a
        // store the name alone is enough here.
        for (DocumentObject *child : device->childrenLink().linkedObjects()) {
            auto *instance = rigKinds.of(child) & kPartKind ? RigKinds::as<AssetInstance>(child) : nullptr;
            Asset *asset = instance ? linked<Asset>(instance->symbolAsset()) : nullptr;
            const QString id = asset ? archiveIdOf(asset) : QString();
            if (id.isEmpty())
                continue;
            std::shared_ptr<ImageAsset> data = assets ? assets->asset<ImageAsset>(id) : nullptr;
            if (!assets || (data && !data->data.isEmpty())) {
                node.kind = MvrObject::Fixture;
                node.source = TypedFixture;
                node.fixtureAsset = asset;
            }
            break;
        }
        return true;
    }
    if (kind & kHoistKind) {
        node.kind = MvrObject::Support;
        node.source = Hoist;
        return true;
    }
    if (kind & kRigMemberKind) {
        node.kind = MvrObject::Truss;
        node.source = RigMember;
        return true;
    }
    const bool plain = isPlainGroup(object);
    if (plain || qobject_cast<EquipmentObject *>(object) || qobject_cast<SceneObject3D *>(object)) {
        const QString tag = equipmentTag(object);
        if (!tag.isEmpty()) {
            node.source = TaggedEquipment;
            if (tag == L1(MvrKeys::kTypeFocusPoint))
                node.kind = MvrObject::FocusPoint;
            else if (tag == L1(MvrKeys::kTypeProjector))
                node.kind = MvrObject::Projector;
            else if (tag == L1(MvrKeys::kTypeStraightTruss))
                node.kind = MvrObject::Truss;
            else
                node.kind = MvrObject::VideoScreen;
            return true;
        }
        if (plain) {
            bool hasMesh = false;
            // hasMesh is tested too because an empty group passes the first test. A mesh group
            // becomes one element and its children get no nodes; a group of the other sort keeps
            // its children as elements of their own.
            if (isMeshOnlyGroup(qobject_cast<SceneGroup *>(object), 0, hasMesh) && hasMesh) {
                node.kind = MvrObject::SceneObject;
                node.source = MeshGroup;
            } else {
                node.kind = MvrObject::GroupObject;
                node.source = PlainGroup;
            }
            return true;
        }
    }
    // Reached by groups that are not plain. With some 3D shape inside they become a single object,
    // and gather later collects that shape from their children.
    if (qobject_cast<SceneGroup *>(object)) {
        if (has3D(object, 0)) {
            node.kind = MvrObject::SceneObject;
            node.source = Group3D;
            return true;
        }
        drawingOnly = true;
        return false;
    }
    if (auto *mesh = qobject_cast<SceneObject3D *>(object)) {
        if (!mesh->meshAssetId().isEmpty() || mesh->meshVertices().size() >= 3) {
            node.kind = MvrObject::SceneObject;
            node.source = Mesh;
            return true;
        }
        // Leaves drawingOnly false, so build counts this object as skipped and not as a 2D item.
        return false;
    }
    if (auto *instance = qobject_cast<AssetInstance *>(object)) {
        if (!instance->model3DAssetId().isEmpty()) {
            node.kind = MvrObject::SceneObject;
            node.source = ModelInstance;
            return true;
        }
    }
    drawingOnly = true;
    return false;
}

// Adds a node for the object and, below a plain group, for its children. Objects already taken and
// those that belong to an asset's definition are passed over. A hidden group takes its contents
// with it, as the return comes before the recursion. Scenery that is switched off leaves without
// being counted as skipped.
void Collector::build(SceneObject *object, Node *parent, int depth)
{
    if (!object || depth > kMaxDepth || nodeOf.contains(object) || object->parentAssetLink().linkedObject())
        return;
    if (options->visibleOnly && isHidden(object))
        return;
    auto node = std::make_unique<Node>();
    node->object = object;
    bool drawingOnly = false;
    if (!classify(object, *node, drawingOnly)) {
        if (drawingOnly) {
            ++counts.twoDOnly;
            appendCapped(twoDOnlyNames, displayName(object));
        } else {
            ++skipped;
        }
        return;
    }
    if (!options->scenery && isScenerySource(node->source))
        return;
    node->parent = parent;

    const MvrMatrix m = MvrMat::docMatToMvr(object->worldMatrix());
    // The rest takes scale, shear and mirroring out of the placement and leaves a pure rotation
    // with the offset. fillGeometry measures shapes against this cleaned matrix, so what is
    // removed here comes back in the shapes. Axes (2,0,0), (0,3,0) and (0,0,-1) have a triple
    // product of -6, so the node is mirrored, and the axes become (1,0,0), (0,1,0) and (0,0,1).
    glm::dvec3 u(m.m[0], m.m[1], m.m[2]);
    const glm::dvec3 v(m.m[3], m.m[4], m.m[5]);
    const glm::dvec3 w(m.m[6], m.m[7], m.m[8]);
    node->mirrored = glm::dot(u, glm::cross(v, w)) < 0;
    constexpr double eps = 1e-12;
    u = glm::length(u) > eps ? u / glm::length(u) : glm::dvec3(1, 0, 0);
    glm::dvec3 v2 = v - glm::dot(u, v) * u;
    // The second axis is zero or parallel to the first, so another one at a right angle is made
    // up. The first attempt vanishes when u points along z: u = (0,0,1) gives (0,0,0), and the
    // second attempt then gives (1,0,0).
    if (glm::length(v2) <= eps) {
        v2 = glm::dvec3(-u.y, u.x, 0);
        if (glm::length(v2) <= eps)
            v2 = glm::dvec3(u.z, 0, -u.x);
    }
    v2 /= glm::length(v2);
    // Built from the other two axes instead of from w, so the result is right-handed even for a
    // mirrored object.
    const glm::dvec3 w2 = glm::cross(u, v2);
    node->matrix.m = {u.x, u.y, u.z, v2.x, v2.y, v2.z, w2.x, w2.y, w2.z, m.m[9], m.m[10], m.m[11]};

    Node *raw = node.get();
    // The node goes into nodes and nodeOf before its children are visited, so a child that leads
    // back here is refused.
    const size_t before = nodes.size();
    nodes.push_back(std::move(node));
    nodeOf.insert(object, raw);
    if (raw->source == PlainGroup) {
        for (SceneObject *child : childrenOf(qobject_cast<SceneGroup *>(object)))
            build(child, raw, depth + 1);
        // No child was added, so the group would be empty in the file. Its node is still the last
        // one, which is why pop_back removes the right one; nodeOf lets go of it first because the
        // pointer dies with it.
        if (nodes.size() == before + 1) {
            nodeOf.remove(object);
            nodes.pop_back();
        }
    }
}

void Collector::classifyAll()
{
    for (SceneObject *root : roots())
        build(root, nullptr, 0);
    // Counting waits until build is done, so groups removed as empty are not in the numbers. Types
    // are told apart by archive id, so two assets with the same file count as one type.
    QSet<QString> typeIds;
    for (const auto &node : nodes) {
        countInto(counts, node->source, node->kind);
        if (node->source == TypedFixture)
            typeIds.insert(archiveIdOf(node->fixtureAsset));
    }
    counts.fixtureTypes = int(typeIds.size());
}

// Counts an object for four option sets in one walk. Bit j of flags says that set j still includes
// the object: sets 2 and 3 leave out hidden objects, sets 0 and 2 leave out scenery. A hidden mesh
// starts with 15, drops to 3 for being hidden and to 2 for being scenery, so it counts in set 1
// alone. Returns the sets in which the object was counted. visited does here what nodeOf does in
// build.
unsigned Collector::countNode(SceneObject *object, unsigned flags, int depth, std::array<MvrExportCounts, 4> &all,
                              QHash<const Asset *, unsigned> &typeCombos, QSet<const SceneObject *> &visited) const
{
    if (depth > kMaxDepth || !object || visited.contains(object) || object->parentAssetLink().linkedObject())
        return 0;
    if (isHidden(object))
        flags &= ~12u;
    if (flags == 0)
        return 0;
    visited.insert(object);
    Node node;
    node.object = object;
    bool drawingOnly = false;
    if (!classify(object, node, drawingOnly)) {
        if (drawingOnly)
            for (int j = 0; j < 4; ++j)
                if (flags & (1u << j))
                    ++all[j].twoDOnly;
        return 0;
    }
    if (isScenerySource(node.source)) {
        flags &= ~5u;
        if (flags == 0)
            return 0;
    }
    // A group counts in those sets in which at least one child was counted, just as build removes
    // a group left empty. The children therefore have to be counted first.
    if (node.source == PlainGroup) {
        unsigned bits = 0;
        for (SceneObject *child : childrenOf(qobject_cast<SceneGroup *>(object)))
            bits |= countNode(child, flags, depth + 1, all, typeCombos, visited);
        flags &= bits;
    }
    for (int j = 0; j < 4; ++j) {
        if (flags & (1u << j))
            countInto(all[j], node.source, node.kind);
    }
    if (node.source == TypedFixture)
        typeCombos[node.fixtureAsset] |= flags;
    return flags;
}

// Collects the shape of an object and of what it contains. Loose triangles are moved into the
// target frame at once and joined in one list, while stored models are listed with their world
// placement for the caller to convert. Devices, hoists and rig members add nothing when found
// inside another object, but at depth 0 they are the object itself and are taken.
void Collector::gather(const SceneObject *object, const glm::dmat4 &toTarget, std::vector<glm::dvec3> &triangles,
                       QList<BlobPart> &parts, int depth) const
{
    if (!object || depth > kMaxDepth)
        return;
    if (depth > 0 && (qobject_cast<const LightingDevice *>(object) || qobject_cast<const HoistObject *>(object) ||
                      qobject_cast<const RigMemberObject *>(object)))
        return;
    if (const auto *mesh = qobject_cast<const SceneObject3D *>(object)) {
        // The pivot is subtracted before the world matrix applies, so a vertex at pivotOffset
        // lands exactly on the object's origin.
        const glm::dmat4 world = object->worldMatrix() * glm::translate(glm::dmat4(1.0), -mesh->pivotOffset());
        // A mesh with an asset is listed without its triangles; fillGeometry falls back on them if
        // the asset cannot be written.
        if (!mesh->meshAssetId().isEmpty())
            parts.append({mesh->meshAssetId(), mesh->meshFormat(), mesh->meshPartKey(), mesh->label(), world, object});
        else
            appendTransformed(triangles, mesh->meshVertices(), toTarget * world);
        return;
    }
    if (const auto *instance = qobject_cast<const AssetInstance *>(object);
        instance && !instance->model3DAssetId().isEmpty())
        parts.append({instance->model3DAssetId(), QString(), QString(), instance->label(), object->worldMatrix(), object});
    if (const auto *group = qobject_cast<const SceneGroup *>(object))
        for (SceneObject *child : childrenOf(group))
            gather(child, toTarget, triangles, parts, depth + 1);
}

// Passes on at most one report per 50 ms, so thousands of objects do not flood the receiver. force
// lets the first and last model reports through regardless.
void Collector::progress(const QString &text, double fraction, bool force)
{
    if (!options->progress)
        return;
    if (!force && progressTimer.isValid() && progressTimer.elapsed() <= 49)
        return;
    progressTimer.restart();
    options->progress(text, std::clamp(fraction, 0.0, 1.0));
}

// Tries the UUID stored with the object, then one made from its document id, then a random one. Of
// two objects with the same stored UUID the first in nodes keeps it, and the other is counted and
// named for the warning. This has to run before links, multipatch and focus are looked up, as it
// fills nodeByUuid and focusUuids.
void Collector::assignUuids()
{
    for (const auto &node : nodes) {
        QString uuid = MvrIdentity::exportUuid(node->object);
        if (!uuid.isEmpty() && usedUuids.contains(uuid)) {
            ++duplicateUuids;
            appendCapped(duplicateUuidNames, displayName(node->object));
            uuid.clear();
        }
        if (uuid.isEmpty())
            uuid = MvrUuid::fromUniqueId(node->object->id());
        if (uuid.isEmpty() || usedUuids.contains(uuid))
            uuid = MvrUuid::createRandom();
        usedUuids.insert(uuid);
        node->uuid = uuid;
        nodeByUuid.insert(uuid, node.get());
        if (node->kind == MvrObject::FocusPoint)
            focusUuids.insert(uuid);
    }
}

// Gives the UUID of the object's department and adds the department to the scene's classes on
// first use, so just the departments of exported objects are listed. A stored UUID that is taken
// already is replaced by a derived one.
QString Collector::classUuid(const SceneObject *object)
{
    const auto *department = object ? linked<Department>(object->departmentLink()) : nullptr;
    if (!department)
        return {};
    if (const auto it = classUuids.constFind(department); it != classUuids.cend())
        return *it;
    QString uuid = MvrIdentity::exportUuid(department);
    if (uuid.isEmpty() || usedUuids.contains(uuid))
        uuid = MvrUuid::derived(QStringLiteral("class"), department->id().toString());
    usedUuids.insert(uuid);
    classUuids.insert(department, uuid);
    const QString name = department->name().trimmed();
    if (result)
        result->scene.classes.append({uuid, name.isEmpty() ? QStringLiteral("Class") : name});
    return uuid;
}

// Queues a fixture type file once per archive id and returns its entry name. The first caller's
// spec names it: "lib/Spot 1" becomes "Spot 1.gdtf", which the writer cleans to "Spot_1.gdtf", and
// later callers get that name whatever their spec. An empty name is remembered as well and means
// there is no file. The data is not compressed, as a GDTF file is itself a ZIP archive.
QString Collector::gdtfFile(const QString &archiveId, const QString &spec, const QString &name)
{
    if (archiveId.isEmpty() || !assets || !writer)
        return {};
    if (const auto it = gdtfFiles.constFind(archiveId); it != gdtfFiles.cend())
        return *it;
    QString file;
    const std::shared_ptr<ImageAsset> data = assets->asset<ImageAsset>(archiveId);
    if (data && !data->data.isEmpty()) {
        QString entry = QFileInfo(spec.trimmed()).fileName();
        if (entry.isEmpty())
            entry = name.trimmed();
        if (entry.isEmpty())
            entry = QStringLiteral("fixture");
        if (!entry.endsWith(QLatin1String(".gdtf"), Qt::CaseInsensitive))
            entry += QLatin1String(".gdtf");
        file = writer->add(entry, data->data, false);
    }
    gdtfFiles.insert(archiveId, file);
    return file;
}

// Looks in the importer's parse cache first and parses the stored file if it is not there. An
// empty list means that the modes are unknown, which callers must not take for a missing mode. The
// answer is kept for this export, so a file that fails to parse is tried once.
QStringList Collector::gdtfModeNames(const QString &archiveId)
{
    if (archiveId.isEmpty())
        return {};
    if (const auto it = gdtfModes.constFind(archiveId); it != gdtfModes.cend())
        return *it;
    const QString key = QStringLiteral("doc:") + archiveId;
    GdtfLibraryImporter::FixturePtr fixture = GdtfLibraryImporter::cachedParse(key);
    if (!fixture && assets) {
        const std::shared_ptr<ImageAsset> data = assets->asset<ImageAsset>(archiveId);
        if (data && !data->data.isEmpty()) {
            GdtfImporter::GdtfFixture parsed = GdtfImporter::parse(data->data, nullptr, true);
            if (parsed.ok)
                fixture = GdtfLibraryImporter::storeParse(key, std::move(parsed));
        }
    }
    QStringList modes;
    if (fixture && fixture->ok)
        for (const auto &mode : fixture->modes)
            if (const QString n = mode.name.trimmed(); !n.isEmpty())
                modes.append(n);
    gdtfModes.insert(archiveId, modes);
    return modes;
}

// Fills in what an element carries besides name, place and shape. It relies on work done earlier
// in write: UUIDs assigned, stored position UUIDs collected and the mode of each typed fixture
// chosen.
void Collector::fillData(Node &node, MvrObject &out)
{
    const SceneObject *object = node.object;
    // 1. multipatch
    const QString multipatch = MvrUuid::normalize(nodeText(object, MvrBag::kMultipatch));
    // The reference is kept if the main fixture is another fixture in this export. Otherwise it
    // would point nowhere, so it is dropped and the object goes on the warning list.
    if (!multipatch.isEmpty()) {
        Node *main = nodeByUuid.value(multipatch);
        if (node.kind == MvrObject::Fixture && main && main != &node && main->kind == MvrObject::Fixture)
            out.multipatch = multipatch;
        else
            appendCapped(multipatchNames, displayName(object));
    }
    // 2. ids, unit number and function
    const bool device = node.source == TypedFixture || node.source == UntypedFixture;
    // A device's own attributes go before the stored MVR values. Its fixture ID is the attribute,
    // else the stored ID, else the channel number if that is above 0. It always carries a unit
    // number, even 0, while for other objects 0 means there is none.
    if (device) {
        bool ok = false;
        const int channel = attributeValue(object, MvrKeys::kLdChannel).toInt(&ok);
        const int c = ok ? channel : 0;
        out.fixtureId = attributeText(object, MvrKeys::kLdFixtureId).trimmed();
        if (out.fixtureId.isEmpty())
            out.fixtureId = nodeText(object, MvrBag::kFixtureId);
        if (out.fixtureId.isEmpty() && c > 0)
            out.fixtureId = QString::number(c);
        out.fixtureIdNumeric = c > 0 ? c : 0;
        out.unitNumber = decimal(attributeText(object, MvrKeys::kLdUnitNumber), &ok);
        out.hasUnitNumber = true;
        out.function = attributeText(object, MvrKeys::kLdPurpose).trimmed();
        const int universe = attributeValue(object, MvrKeys::kLdUniverse).toInt();
        const int address = attributeValue(object, MvrKeys::kLdAddress).toInt();
        // MVR addresses count on through the universes: universe 2, address 10 becomes 512 + 10 =
        // 522.
        if (universe > 0 && address > 0)
            out.addresses.append({0, (universe - 1) * 512 + address});
    } else {
        out.fixtureId = nodeText(object, MvrBag::kFixtureId);
        out.fixtureIdNumeric = nodeInt(object, MvrBag::kFixtureIdNumeric);
        out.unitNumber = nodeInt(object, MvrBag::kUnitNumber);
        out.hasUnitNumber = out.unitNumber != 0;
        out.function = nodeText(object, MvrBag::kFunction);
    }
    // 3. further DMX breaks
    QList<MvrAddress> extra;
    // Reads pieces of the form break:address, where the address is absolute or universe.address.
    // "1:2.5;2:600" gives break 1 at 512 + 5 = 517 and break 2 at 600. A piece without a break
    // number, with text that is no number or with an address below 1 is passed over.
    for (const QString &piece : nodeText(object, MvrBag::kExtraBreaks).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = piece.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        bool breakOk = false;
        bool addressOk = false;
        const int dmxBreak = decimal(piece.left(colon), &breakOk);
        const QString rest = piece.mid(colon + 1).trimmed();
        int absolute = 0;
        if (rest.contains(QLatin1Char('.'))) {
            const QStringList parts = rest.split(QLatin1Char('.'));
            bool uOk = false;
            const int u = decimal(parts.value(0), &uOk);
            const int a = decimal(parts.value(1), &addressOk);
            addressOk = addressOk && uOk;
            absolute = addressOk && u > 0 && a > 0 ? (u - 1) * 512 + a : 0;
        } else {
            absolute = decimal(rest, &addressOk);
        }
        if (breakOk && addressOk && absolute > 0)
            extra.append({dmxBreak, absolute});
    }
    // One address per break. Break 0 from the device's own patch is already in the list and wins
    // over a stored one, and of two stored ones with the same break the first stays.
    for (const MvrAddress &a : extra) {
        const bool taken = std::any_of(out.addresses.cbegin(), out.addresses.cend(),
                                       [&](const MvrAddress &b) { return b.dmxBreak == a.dmxBreak; });
        if (!taken)
            out.addresses.append(a);
    }
    // 4. custom ids, 5. cast shadow
    out.customIdType = nodeInt(object, MvrBag::kCustomIdType);
    out.hasCustomIdType = out.customIdType != 0;
    out.customId = nodeInt(object, MvrBag::kCustomId);
    out.hasCustomId = out.customId != 0;
    if (nodeBag(object, MvrBag::kCastShadow).toBool())
        out.hasCastShadow = out.castShadow = true;
    // 6. fixture only
    if (node.kind == MvrObject::Fixture) {
        if (nodeBag(object, MvrBag::kInvertPan).toBool())
            out.hasInvertPan = out.invertPan = true;
        if (nodeBag(object, MvrBag::kInvertTilt).toBool())
            out.hasInvertTilt = out.invertTilt = true;
        const QStringList xyY = nodeBag(object, MvrBag::kColorXyY).toString().split(QLatin1Char(','));
        // A colour needs exactly three finite numbers, as in "0.31,0.33,100"; otherwise none is
        // written.
        if (xyY.size() == 3) {
            std::array<double, 3> c{};
            bool all = true;
            for (int i = 0; i < 3 && all; ++i) {
                bool ok = false;
                c[size_t(i)] = xyY[i].trimmed().toDouble(&ok);
                all = ok && std::isfinite(c[size_t(i)]);
            }
            if (all) {
                out.colorXyY = c;
                out.hasColor = true;
            }
        }
        const QString focus = MvrUuid::normalize(nodeText(object, MvrBag::kFocus));
        // Kept if the focus point itself is exported, so the file has no reference to a missing
        // object.
        if (!focus.isEmpty() && focusUuids.contains(focus))
            out.focus = focus;
    }
    // 7. child position
    out.childPosition = nodeText(object, MvrBag::kChildPosition);
    // 8. kept XML and network interfaces
    const QString kept = nodeBag(object, MvrBag::kExtraXml).toString();
    if (!kept.trimmed().isEmpty()) {
        // The kept text may hold several elements side by side, which is no XML document until
        // they are wrapped in one root. A first pass reads it to the end, and one error anywhere
        // drops the whole text, since a broken piece would make the scene file unreadable.
        const QString wrapped = QStringLiteral("<vrox>") + kept + QStringLiteral("</vrox>");
        QXmlStreamReader check(wrapped);
        while (!check.atEnd())
            check.readNext();
        if (!check.hasError()) {
            auto readNetwork = [](const QXmlStreamAttributes &attributes) {
                MvrNetwork n;
                // Attribute names are compared in lower case. "geometry" and "interface" fill the
                // same field, and the callers drop a network in which that stays empty.
                for (const QXmlStreamAttribute &a : attributes) {
                    const QString name = a.name().toString().toLower();
                    const QString value = a.value().toString();
                    if (name == QLatin1String("geometry") || name == QLatin1String("interface"))
                        n.geometry = value;
                    else if (name == QLatin1String("ipv4"))
                        n.ipv4 = value;
                    else if (name == QLatin1String("subnetmask"))
                        n.subnetmask = value;
                    else if (name == QLatin1String("ipv6"))
                        n.ipv6 = value;
                    else if (name == QLatin1String("hostname"))
                        n.hostname = value;
                    else if (name == QLatin1String("dhcp"))
                        n.dhcp = QStringList{QStringLiteral("true"), QStringLiteral("on"), QStringLiteral("1"),
                                             QStringLiteral("yes")}
                                     .contains(value.trimmed().toLower());
                }
                return n;
            };
            QXmlStreamReader r(wrapped);
            r.readNextStartElement(); // the wrapper
            while (r.readNextStartElement()) {
                const qint64 start = r.characterOffset();
                const QString name = r.name().toString();
                // Network elements, alone or inside Addresses, are read into out.networks. Other
                // children of Addresses are skipped, as addresses are written from the patch
                // above. The remaining elements are copied as text.
                if (name.compare(QLatin1String("Network"), Qt::CaseInsensitive) == 0) {
                    const MvrNetwork n = readNetwork(r.attributes());
                    if (!n.geometry.isEmpty())
                        out.networks.append(n);
                    r.skipCurrentElement();
                } else if (name.compare(QLatin1String("Addresses"), Qt::CaseInsensitive) == 0) {
                    while (r.readNextStartElement()) {
                        if (r.name().compare(QLatin1String("Network"), Qt::CaseInsensitive) == 0) {
                            const MvrNetwork n = readNetwork(r.attributes());
                            if (!n.geometry.isEmpty())
                                out.networks.append(n);
                        }
                        r.skipCurrentElement();
                    }
                } else {
                    // The reader stands just past the start tag; find where it began.
                    const qint64 tagStart = wrapped.lastIndexOf(QLatin1Char('<'), start - 1);
                    // After the skip the reader is past the end tag, so the range from tagStart to
                    // end covers the element with its tags and contents as they were kept.
                    r.skipCurrentElement();
                    const qint64 end = r.characterOffset();
                    if (tagStart >= 0)
                        out.extraXml += wrapped.mid(tagStart, end - tagStart);
                }
            }
        }
    }
    // 9. position
    if (node.kind == MvrObject::Fixture || node.kind == MvrObject::Truss || node.kind == MvrObject::Support) {
        // Objects with the same position name share one UUID, and the position is added to the
        // scene when the name first turns up. The stored UUID may have gone to something else
        // since it was collected, so it is tested again here.
        QString name = nodeText(object, MvrBag::kPosition);
        if (name.isEmpty())
            name = nodeText(object, MvrKeys::kPositionName);
        if (!name.isEmpty()) {
            QString uuid = positionUuids.value(name);
            if (uuid.isEmpty()) {
                const QString stored = storedPositionUuids.value(name);
                uuid = !stored.isEmpty() && !usedUuids.contains(stored)
                           ? stored
                           : MvrUuid::derived(QStringLiteral("position"), name);
                usedUuids.insert(uuid);
                positionUuids.insert(name, uuid);
                if (result)
                    result->scene.positions.append({uuid, name});
            }
            out.position = uuid;
        }
    }
    // 10. fixture type and mode
    if (node.source == TypedFixture) {
        // write has already queued this file, so the call just returns the remembered name. Spec
        // and mode are written together or not at all.
        const QString file = gdtfFile(archiveIdOf(node.fixtureAsset),
                                      MvrIdentity::value(object, L1(MvrBag::kGdtfSpec)).toString(),
                                      node.fixtureAsset->name());
        if (!file.isEmpty() && !node.mode.isEmpty()) {
            out.gdtfSpec = file;
            out.gdtfMode = node.mode;
        }
    } else if (node.source != UntypedFixture) {
        // Trusses, hoists and other objects can bring a fixture type file of their own. If their
        // mode is not in that file, its first mode is used; if the modes cannot be read, the
        // stored mode stays.
        const QString blob = nodeText(object, MvrBag::kGdtfBlob);
        if (!blob.isEmpty()) {
            const QString file = gdtfFile(blob, nodeText(object, MvrBag::kGdtfSpec), displayName(object));
            QString mode = nodeText(object, MvrBag::kGdtfMode);
            const QStringList modes = gdtfModeNames(blob);
            if (!modes.isEmpty() && !modes.contains(mode))
                mode = modes.first();
            if (!file.isEmpty() && !mode.isEmpty()) {
                out.gdtfSpec = file;
                out.gdtfMode = mode;
            }
        }
    }
    // 11. chain length, scene units of 0.1 mm to mm
    if (const auto *hoist = qobject_cast<const HoistObject *>(object)) {
        out.hasChainLength = true;
        out.chainLength = hoist->chainDrop() / 10.0;
    }
}

// Builds the element for a node and, through emitNode, those below it. Groups get neither data nor
// geometry of their own. Children receive this node's matrix so that they can be placed relative
// to it. The recursion can be no deeper than limitNesting allows.
MvrObject Collector::elementOf(Node &node, const MvrMatrix &matrix)
{
    MvrObject out;
    out.kind = node.kind;
    out.uuid = node.uuid;
    out.name = node.object->label();
    out.hasMatrix = true;
    out.matrix = matrix;
    // A fixture's shape comes from its fixture type; every other element
    // carries a geometry list, even an empty one.
    out.hasGeometries = node.kind != MvrObject::Fixture;
    out.classing = classUuid(node.object);
    ++emitted;
    if (node.kind != MvrObject::GroupObject) {
        fillData(node, out);
        fillGeometry(node, out);
    }
    if (node.kind != MvrObject::FocusPoint)
        for (Node *child : node.children)
            out.children.push_back(emitNode(*child, &node.matrix));
    return out;
}

// The file places an element relative to the one around it. Without rotation, a parent at 1000 and
// a child at 1500 give the child 500. A top-level element has no parent matrix and keeps its world
// placement.
MvrObject Collector::emitNode(Node &node, const MvrMatrix *parentMatrix)
{
    return elementOf(node, parentMatrix ? MvrMat::multiply(MvrMat::inverse(*parentMatrix), node.matrix) : node.matrix);
}

// Queues a stored model as a file and returns its entry name, or an empty one if there is no data
// or it cannot be converted. The name comes from the asset, else the part's label, else the
// object, else "model".
QString Collector::writeModel(const BlobPart &part, const QString &name)
{
    if (!assets || !writer)
        return {};
    const std::shared_ptr<ImageAsset> data = assets->asset<ImageAsset>(part.assetId);
    if (!data || data->data.isEmpty())
        return {};
    const QString metaName = assets->metadata(part.assetId).name;
    QString base = QFileInfo(metaName).completeBaseName().trimmed();
    if (base.isEmpty())
        base = (part.label.isEmpty() ? name : part.label).trimmed();
    if (base.isEmpty())
        base = QStringLiteral("model");
    QString format = part.format.trimmed().toLower();
    if (format.isEmpty())
        format = QFileInfo(metaName).suffix().toLower();
    if (format.isEmpty())
        format = QStringLiteral("glb");
    const QByteArray &bytes = data->data;
    const QString glb = base + QStringLiteral(".glb");
    // A glTF that needs extensions or files beside it is useless to a reader
    // of the archive: such a model is rewritten as a plain GLB, or left out.
    const bool binary = bytes.startsWith("glTF");
    // The first bytes go before the stated format: data that starts with "glTF" is treated as
    // binary whatever its format field says.
    if (binary || format == QLatin1String("gltf")) {
        if (GltfCompliance::isSelfContained(bytes))
            return writer->add(binary ? glb : base + QStringLiteral(".gltf"), bytes, true);
        const QByteArray converted =
            AssimpConverter::toGlb(bytes, binary ? QStringLiteral("glb") : QStringLiteral("gltf"), 1.0);
        // The converted model is tested again, as a conversion that still needs other files would
        // help a reader no more than the original did.
        if (converted.isEmpty() || !GltfCompliance::isSelfContained(converted))
            return {};
        return writer->add(glb, converted, true);
    }
    const QByteArray converted = AssimpConverter::toGlb(bytes, format, 1.0);
    return converted.isEmpty() ? QString() : writer->add(glb, converted, true);
}

// Writes the shape of an element: one file for each stored model with its own matrix, and one
// shared file for all loose triangles. Stored models come first because one that cannot be written
// may still add its triangles to the loose ones.
void Collector::fillGeometry(Node &node, MvrObject &out)
{
    if (node.kind == MvrObject::GroupObject || node.kind == MvrObject::Fixture)
        return;
    ++modelsDone;
    // Models take the share from 0.1 to 0.85 of the whole: 20 of 40 gives 0.1 + 0.75 * 0.5 =
    // 0.475. The last one is forced so that the count ends on the full number.
    progress(QStringLiteral("Writing 3D models (%1 of %2)…").arg(mvrCountText(modelsDone), mvrCountText(modelsTotal)),
             modelsTotal > 0 ? 0.1 + 0.75 * modelsDone / modelsTotal : 0.85, modelsDone == modelsTotal);
    // Both inverses come from the cleaned node matrix, so scale and mirroring removed in build end
    // up in the triangles and in the part matrices.
    const glm::dmat4 docToObject = glm::inverse(MvrMat::mvrToDocMat(node.matrix));
    const MvrMatrix inverse = MvrMat::inverse(node.matrix);
    std::vector<glm::dvec3> soup;
    QList<BlobPart> parts;
    gather(node.object, docToObject, soup, parts, 0);
    // The braces of a truss are built here from its measures, in the member's own frame, and join
    // the loose triangles.
    if (const auto *member = qobject_cast<const RigMemberObject *>(node.object);
        member && member->kind() == RigMemberObject::Truss) {
        const std::vector<glm::dvec3> braces =
            RigMesh::buildTrussBraces(member->crossSectionShape(), member->memberLength(), member->memberWidth(),
                                      member->memberHeight(), member->memberChordDiameter());
        appendTransformed(soup, braces, docToObject * member->worldMatrix());
    }
    const QString name = displayName(node.object);
    QHash<QString, qsizetype> partIndex;
    for (const BlobPart &part : parts) {
        const MvrMatrix partMatrix = MvrMat::multiply(inverse, MvrMat::docMatToMvr(part.world));
        // The file holds the whole model, so a second part of the same asset would put it there
        // twice. It is left out and just compared with the first part's placement. Offsets are
        // scaled by 0.001 for this: a shift of 0.002 gives 2e-6 and counts as moved, one of 0.0005
        // gives 5e-7 and does not.
        if (!part.partKey.isEmpty() && partIndex.contains(part.assetId)) {
            const MvrMatrix &first = out.geometries[partIndex.value(part.assetId)].matrix;
            double diff = 0;
            for (int i = 0; i < 12; ++i)
                diff = std::max(diff, std::abs(partMatrix.m[size_t(i)] - first.m[size_t(i)]) * (i >= 9 ? 0.001 : 1.0));
            if (diff > 1e-6 && !partsMovedNames.contains(name))
                partsMovedNames.append(name);
            continue;
        }
        QString file;
        if (const auto it = meshFiles.constFind(part.assetId); it != meshFiles.cend()) {
            file = *it;
        } else {
            file = writeModel(part, name);
            meshFiles.insert(part.assetId, file);
        }
        if (!file.isEmpty()) {
            // Notes the place the geometry is about to take, so this has to come before the
            // append.
            if (!part.partKey.isEmpty())
                partIndex.insert(part.assetId, out.geometries.size());
            MvrGeometry g;
            g.fileName = file;
            g.matrix = partMatrix;
            out.geometries.append(g);
            continue;
        }
        // The asset could not be written, so the object's own triangles stand in for it. With
        // fewer than three vertices nothing is left to show, and the model is named once in the
        // warning.
        const auto *mesh = qobject_cast<const SceneObject3D *>(part.sourceObject);
        if (mesh && mesh->meshVertices().size() > 2) {
            appendTransformed(soup, mesh->meshVertices(), docToObject * part.world);
        } else {
            const QString lost = part.label.isEmpty() ? name : part.label;
            if (!modelsLeftOut.contains(lost))
                appendCapped(modelsLeftOut, lost);
        }
    }
    if (!soup.empty()) {
        // Has to come before the file is built, since the digest below is taken from the file's
        // bytes.
        settleRounding(soup);
        const QByteArray glb = GlbWriter::fromDocTriangles(soup, QColor(180, 180, 180));
        QString file;
        if (!glb.isEmpty() && writer) {
            // Objects with the same triangles in their own frames share one file, named after the
            // first of them. Twenty equal truss pieces at different places thus add one model.
            const QByteArray digest = QCryptographicHash::hash(glb, QCryptographicHash::Sha1);
            file = glbByHash.value(digest);
            if (file.isEmpty()) {
                const QString base = name.trimmed().isEmpty() ? QStringLiteral("shape") : name;
                file = writer->add(base + QStringLiteral(".glb"), glb, true);
                glbByHash.insert(digest, file);
            }
        }
        if (!file.isEmpty()) {
            // The matrix is left as it is by default, because the triangles are already in the
            // object's frame.
            MvrGeometry g;
            g.fileName = file;
            out.geometries.append(g);
        }
    }
    // Just hoists and rig members are reported here; other elements may go out without a shape
    // unmentioned.
    if (out.geometries.isEmpty() && (node.source == Hoist || node.source == RigMember))
        appendCapped(noShapeNames, name);
    if (node.mirrored && !out.geometries.isEmpty())
        appendCapped(mirroredObjectNames, name);
}

void appendDetails(QStringList &details, const QString &title, const QStringList &names)
{
    for (const QString &name : names)
        details.append(title + QStringLiteral(": ") + name);
}

// Puts the collected counts and names into sentences on result. It has to run after all elements
// are emitted, when the lists are complete, and while result is still set.
void Collector::warnings(int clashes, const QString &clashExample, const QStringList &clashNames,
                         const QStringList &repeatedIds)
{
    // One kind of message. A count of 0 leaves it out, 1 picks the singular text and more the
    // plural one. A null plural marks a fixed sentence, whose count is just 0 or 1, and a null
    // title means that no names go into the details.
    struct Row
    {
        int count;
        const char *one;
        const char *more;
        QString param; // %1 of the singular text, %2 of the plural one
        const char *title;
        QStringList names;
    };
    const QList<Row> warningRows = {
        {counts.withoutGdtf, "1 fixture has no fixture type (GDTF) and was exported as a plain 3D object.",
         "%1 fixtures have no fixture type (GDTF) and were exported as plain 3D objects.", {}, "No fixture type",
         noTypeNames},
        {clashes,
         "1 fixture shares a DMX address with another fixture (e.g. %1). The console will show a patch clash.",
         "%1 fixtures share a DMX address with another fixture (e.g. %2). The console will show a patch clash.",
         clashExample, "DMX address clash", clashNames},
        {int(repeatedIds.size()), "1 fixture ID is used more than once (%1).",
         "%1 fixture IDs are used more than once (%2).", mvrExamples(repeatedIds, MvrExampleForm::Sentence),
         "Repeated fixture ID", repeatedIds},
        {int(modelsLeftOut.size()), "1 3D model couldn't be converted for MVR and was left out (%1).",
         "%1 3D models couldn't be converted for MVR and were left out (%2).",
         mvrExamples(modelsLeftOut, MvrExampleForm::Sentence),
         "3D model left out", modelsLeftOut},
        {int(noShapeNames.size()), "1 truss or hoist had no 3D shape yet and was exported without geometry.",
         "%1 trusses or hoists had no 3D shape yet and were exported without geometry.", {}, "No 3D shape",
         noShapeNames},
        {int(modeNotFoundNames.size()),
         "1 fixture has a DMX mode its fixture type (GDTF) doesn't list. It was exported in the fixture type's first "
         "mode.",
         "%1 fixtures have a DMX mode their fixture type (GDTF) doesn't list. They were exported in the fixture "
         "type's first mode.",
         {}, "DMX mode not in fixture type", modeNotFoundNames},
        {int(multipatchNames.size()),
         "1 multipatched fixture's main fixture isn't in this export. It was exported as a fixture of its own.",
         "%1 multipatched fixtures' main fixtures aren't in this export. They were exported as fixtures of their own.",
         {}, "Multipatch main fixture not exported", multipatchNames},
        {int(partsMovedNames.size()),
         "1 imported 3D model had parts moved apart. It was exported in its original arrangement.",
         "%1 imported 3D models had parts moved apart. They were exported in their original arrangement.", {},
         "Model parts moved apart", partsMovedNames},
        {panTiltDropped ? 1 : 0, "Fixtures were exported at their home position. MVR doesn't carry pan and tilt.",
         nullptr, {}, nullptr, {}},
        {int(mirroredFixtureNames.size()), "1 mirrored fixture was exported unmirrored. MVR fixtures can't be mirrored.",
         "%1 mirrored fixtures were exported unmirrored. MVR fixtures can't be mirrored.", {}, "Mirrored fixture",
         mirroredFixtureNames},
        {int(mirroredObjectNames.size()), "1 mirrored object kept its mirroring on its 3D shapes only.",
         "%1 mirrored objects kept their mirroring on their 3D shapes only.", {}, "Mirrored object",
         mirroredObjectNames},
        {int(partsRemovedNames.size()),
         "1 fixture has 3D parts removed in this drawing. The MVR carries its full fixture type (GDTF), so those "
         "parts will reappear.",
         "%1 fixtures have 3D parts removed in this drawing. The MVR carries their full fixture type (GDTF), so "
         "those parts will reappear.",
         {}, "Fixture parts removed here", partsRemovedNames},
        {duplicateUuids, "1 object shared an MVR ID with another object and was given a new one.",
         "%1 objects shared an MVR ID with another object and were given a new one.", {}, "New MVR ID",
         duplicateUuidNames},
    };
    const QList<Row> noteRows = {
        {rigDataDropped ? 1 : 0,
         "Truss, hoist, deck and drape sizes, weights and load data aren't part of MVR. Those items went across as "
         "3D shapes.",
         nullptr, {}, nullptr, {}},
        {counts.twoDOnly,
         "1 drawing-only item (lines, text, dimensions, 2D symbols) isn't part of MVR and was left out.",
         "%1 drawing-only items (lines, text, dimensions, 2D symbols) aren't part of MVR and were left out.", {},
         "Drawing-only item left out", twoDOnlyNames},
    };
    auto emitRows = [this](const QList<Row> &rows, QStringList &into) {
        for (const Row &row : rows) {
            if (row.count <= 0)
                continue;
            QString text;
            if (row.count == 1 || !row.more) {
                text = L1(row.one);
                if (text.contains(QLatin1String("%1")))
                    text = text.arg(row.param);
            } else {
                text = L1(row.more);
                // The form of arg with two values fills both places in one pass, so a percent sign
                // in an object's name is not mistaken for a place marker.
                text = text.contains(QLatin1String("%2")) ? text.arg(mvrCountText(row.count), row.param)
                                                          : text.arg(mvrCountText(row.count));
            }
            into.append(text);
            if (row.title)
                appendDetails(result->details, L1(row.title), row.names);
        }
    };
    emitRows(warningRows, result->warnings);
    emitRows(noteRows, result->notes);
}

// Each hanging level nests two elements (ChildList and the object), and XML
// readers commonly refuse documents nested deeper than 256 elements (libxml2
// unless told otherwise; ours stops at 256 levels of objects). A node that
// would sit deeper than kDeepestLevel leaves the object it hangs from (or its
// group) and starts again at the top with its world placement; the chain
// below it follows it there, so no object is lost and the file stays readable.
constexpr int kDeepestLevel = 120;

// Needs up-links without cycles, which write makes sure of before. It uses loops instead of
// recursion because a chain may be as long as the list of nodes. Depths run from 0 to 120, so a
// chain of 300 nodes is cut into pieces of 121, 121 and 58.
void Collector::limitNesting()
{
    QHash<const Node *, int> depthOf;
    std::vector<Node *> chain;
    for (const auto &own : nodes) {
        // The unsettled nodes from this one up to the first settled one (or
        // the top), then settled from the top down.
        chain.clear();
        for (Node *n = own.get(); n && !depthOf.contains(n); n = upOf(n))
            chain.push_back(n);
        // From the top down, so the depth of the node above is known when it is read.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Node *n = *it;
            const Node *up = upOf(n);
            int depth = up ? depthOf.value(up) + 1 : 0;
            if (depth > kDeepestLevel) {
                n->attachTo = nullptr;
                n->parent = nullptr;
                depth = 0;
            }
            depthOf.insert(n, depth);
        }
    }
}

// The steps build on each other: UUIDs, hanging links, nesting, children lists, stored positions,
// fixture types, the model total, the layers with their elements, and last the checks that read
// the finished scene. Changing node kinds or links after the layers are emitted would no longer
// reach the file.
void Collector::write(MvrArchiveWriter &w, MvrCollectResult &r)
{
    writer = &w;
    result = &r;
    progressTimer.start();
    assignUuids();

    // Hanging links.
    for (const auto &own : nodes) {
        Node *node = own.get();
        Node *candidate = nullptr;
        bool fromLink = false;
        // The link in the document goes first. If there is none, or its target is not exported,
        // the stored parent UUID is tried.
        if (auto *target = linked<SceneObject>(node->object->attachParentLink())) {
            candidate = nodeOf.value(target);
            fromLink = candidate != nullptr;
        }
        if (!candidate && !fromLink) {
            const QString parentUuid =
                MvrUuid::normalize(MvrIdentity::value(node->object, L1(MvrBag::kParentUuid)).toString());
            if (!parentUuid.isEmpty())
                candidate = nodeByUuid.value(parentUuid);
        }
        if (!candidate || candidate == node || candidate->kind == MvrObject::FocusPoint)
            continue;
        // A file's layer holds its objects' children: an object hung on one of
        // another design layer stands at the top of its own, or its layer
        // would change on the way back.
        auto *ownLayer = linked<DesignLayer>(node->object->designLayerLink());
        if (ownLayer && ownLayer != linked<DesignLayer>(candidate->object->designLayerLink()))
            continue;
        // Accepted links keep the up-links free of cycles, so the walk ends
        // at the top within nodes.size() steps, however long the chain is.
        bool cycle = false;
        for (Node *up = candidate; up && !cycle; up = upOf(up))
            cycle = up == node;
        // A refused link leaves the node in its group or at the top. If A already hangs from B, a
        // link from B to A would close a circle and is dropped.
        if (!cycle)
            node->attachTo = candidate;
    }
    limitNesting();
    // The children lists are filled just now because limitNesting may have cut links. A node
    // enters exactly one list, so it is emitted once.
    std::vector<Node *> topLevel;
    for (const auto &own : nodes) {
        Node *node = own.get();
        if (node->attachTo)
            node->attachTo->children.push_back(node);
        else if (node->parent)
            node->parent->children.push_back(node);
        else
            topLevel.push_back(node);
    }

    // Stored position identifiers.
    for (const auto &node : nodes) {
        // Collected before elements are emitted, since fillData needs them as soon as a name first
        // turns up. The first object that has a usable UUID for a name decides, even if earlier
        // ones with that name had none.
        if (node->kind != MvrObject::Fixture && node->kind != MvrObject::Truss && node->kind != MvrObject::Support)
            continue;
        QString name = nodeText(node->object, MvrBag::kPosition);
        if (name.isEmpty())
            name = nodeText(node->object, MvrKeys::kPositionName);
        if (name.isEmpty() || storedPositionUuids.contains(name))
            continue;
        const QString uuid = MvrUuid::normalize(nodeBag(node->object, MvrBag::kPositionUuid).toString());
        if (!uuid.isEmpty() && !usedUuids.contains(uuid))
            storedPositionUuids.insert(name, uuid);
    }

    // Fixture types and modes.
    auto downgrade = [this](Node &node) {
        // Moves the fixture from one set of counters to the two that countInto uses for an untyped
        // one. As a plain object it will then get a geometry list and go through fillGeometry.
        node.kind = MvrObject::SceneObject;
        node.source = UntypedFixture;
        --counts.fixtures;
        ++counts.withoutGdtf;
        ++counts.sceneObjects;
    };
    // Taken before the loop, as downgrading lowers counts.fixtures while the progress still needs
    // the starting number.
    const int typed = counts.fixtures;
    int handled = 0;
    for (const auto &node : nodes) {
        if (node->source != TypedFixture)
            continue;
        ++handled;
        progress(QStringLiteral("Adding fixture types…"), typed < 1 ? 0.1 : 0.05 + 0.05 * handled / typed, false);
        const QString archiveId = archiveIdOf(node->fixtureAsset);
        const QString file = gdtfFile(archiveId, MvrIdentity::value(node->object, L1(MvrBag::kGdtfSpec)).toString(),
                                      node->fixtureAsset->name());
        if (file.isEmpty()) {
            downgrade(*node);
            continue;
        }
        // The modes listed on the object go before those read from the file, which saves parsing
        // when they are there.
        QStringList modes;
        for (const QString &m : attributeValue(node->object, "dmxModes").toStringList())
            if (!m.trimmed().isEmpty())
                modes.append(m.trimmed());
        if (modes.isEmpty())
            modes = gdtfModeNames(archiveId);
        const QString wanted = nodeText(node->object, "mode");
        QString chosen = wanted;
        // A mode that is not listed is replaced by the first one, with a warning just if the
        // fixture had named one. If no modes are known the wanted mode is kept, and if that is
        // empty too the fixture is downgraded, as a type cannot be written without a mode.
        if (!modes.isEmpty() && !modes.contains(wanted)) {
            chosen = modes.first();
            if (!wanted.isEmpty())
                appendCapped(modeNotFoundNames, displayName(node->object));
        }
        node->mode = chosen;
        if (chosen.isEmpty())
            downgrade(*node);
    }

    // Lighting devices, flags and the model total.
    QList<LightingDevice *> patchList;
    for (const auto &node : nodes) {
        // Untyped devices join the list too, so their DMX addresses take part in the clash check.
        if (auto *device = qobject_cast<LightingDevice *>(node->object)) {
            patchList.append(device);
            if (std::abs(device->pan()) > 1e-9 || std::abs(device->tilt()) > 1e-9)
                panTiltDropped = true;
            if (node->source == UntypedFixture)
                appendCapped(noTypeNames, displayName(device));
            if (node->mirrored)
                appendCapped(mirroredFixtureNames, displayName(device));
            if (node->source == TypedFixture) {
                const QString deleted = attributeText(node->fixtureAsset, "GdtfDeletedMeshes").trimmed();
                if (!deleted.isEmpty() && deleted != QLatin1String("[]"))
                    appendCapped(partsRemovedNames, displayName(device));
            }
        }
        if (qobject_cast<ComputedGeometryObject *>(node->object) || qobject_cast<StageObject *>(node->object))
            rigDataDropped = true;
        // fillGeometry counts by the same rule, so the progress ends at this total. It has to
        // follow the downgrades, which turn fixtures into objects with a shape.
        if (node->kind != MvrObject::GroupObject && node->kind != MvrObject::Fixture)
            ++modelsTotal;
    }

    // Layers, lower stack order first, ties in order of appearance.
    struct LayerOut
    {
        DesignLayer *layer = nullptr;
        int stackOrder = 0;
        int firstSeen = 0;
        std::vector<Node *> roots;
    };
    std::vector<LayerOut> layers;
    QHash<QString, size_t> layerByKey;
    for (Node *node : topLevel) {
        auto *layer = linked<DesignLayer>(node->object->designLayerLink());
        // Objects without a layer share the empty key and end up together in the layer named
        // Default. layerByKey stores positions rather than pointers because the vector moves its
        // contents as it grows.
        const QString key = layer ? layer->id().toString() : QString();
        auto it = layerByKey.find(key);
        if (it == layerByKey.end()) {
            it = layerByKey.insert(key, layers.size());
            layers.push_back({layer, layer ? layer->stackOrder() : 0, int(layers.size()), {}});
        }
        layers[*it].roots.push_back(node);
    }
    // Stack orders 5, 2, 5 come out as 2, then the first 5, then the second.
    std::stable_sort(layers.begin(), layers.end(), [](const LayerOut &a, const LayerOut &b) {
        return a.stackOrder != b.stackOrder ? a.stackOrder < b.stackOrder : a.firstSeen < b.firstSeen;
    });

    progress(QStringLiteral("Writing 3D models (0 of %1)…").arg(mvrCountText(modelsTotal)), 0.1, true);
    for (LayerOut &lo : layers) {
        MvrLayer out;
        if (lo.layer) {
            // A stored layer UUID that was already given to an object, class, position or earlier
            // layer is replaced by a derived one.
            out.uuid = MvrIdentity::exportUuid(lo.layer);
            if (out.uuid.isEmpty() || usedUuids.contains(out.uuid))
                out.uuid = MvrUuid::derived(QStringLiteral("layer"), lo.layer->id().toString());
            out.name = lo.layer->name().trimmed();
            if (out.name.isEmpty())
                out.name = lo.layer->label().trimmed();
        } else {
            out.uuid = MvrUuid::derived(QStringLiteral("layer"), QStringLiteral("Default"));
            out.name = QStringLiteral("Default");
        }
        usedUuids.insert(out.uuid);
        for (Node *node : lo.roots)
            out.objects.push_back(emitNode(*node, nullptr));
        r.scene.layers.append(std::move(out));
    }

    // DMX patch check, universe by universe.
    std::map<int, QList<DocumentObject *>> byUniverse;
    // Devices without a valid patch are left out, as they cannot clash. Each universe is checked
    // apart, and one with a single device is passed over.
    for (LightingDevice *device : patchList) {
        const DmxPatchInfo info = dmxPatchInfo(device);
        if (info.valid && info.universe >= 1 && info.address >= 1)
            byUniverse[info.universe].append(device);
    }
    int clashes = 0;
    QString clashExample;
    QStringList clashNames;
    for (const auto &[universe, devices] : byUniverse) {
        if (devices.size() < 2)
            continue;
        const QHash<const DocumentObject *, DmxCollision> collisions = computeDmxCollisions(devices);
        for (DocumentObject *device : devices) {
            if (!collisions.value(device).overlap)
                continue;
            ++clashes;
            // The first clash serves as the example in the warning: universe 2, address 7 reads
            // "2.007".
            if (clashExample.isEmpty())
                clashExample = QStringLiteral("%1.%2").arg(universe).arg(dmxPatchInfo(device).address, 3, 10,
                                                                          QLatin1Char('0'));
            appendCapped(clashNames, displayName(qobject_cast<SceneObject *>(device)));
        }
    }

    // Repeated fixture IDs, parents before children.
    QHash<QString, int> idCounts;
    QStringList repeated;
    // An ID is listed when it is met the second time, so three uses still give one entry.
    // Multipatched fixtures are left out, as they belong to a main fixture.
    std::function<void(const std::vector<MvrObject> &)> walk = [&](const std::vector<MvrObject> &objects) {
        for (const MvrObject &o : objects) {
            if (o.kind == MvrObject::Fixture && o.multipatch.isEmpty() && !o.fixtureId.isEmpty())
                if (++idCounts[o.fixtureId] == 2)
                    repeated.append(o.fixtureId);
            walk(o.children);
        }
    };
    for (const MvrLayer &layer : r.scene.layers)
        walk(layer.objects);

    warnings(clashes, clashExample, clashNames, repeated);
    writeRigData();

    r.counts = counts;
    r.objects = emitted;
    // Adds up shapeless meshes, drawing-only items and the names of models left out.
    r.skipped = skipped + counts.twoDOnly + int(modelsLeftOut.size());
    writer = nullptr;
    result = nullptr;
}

// What the scene's elements cannot carry of the rig, for this program's own
// reading of the file; other readers see the trusses, hoists and decks as
// the elements above.
void Collector::writeRigData()
{
    MvrRigData rig;
    for (const auto &own : nodes) {
        const Node &node = *own;
        MvrRigObject entry;
        const EquipmentObject *plan = nullptr;
        // The node's kind is tested with the class, so an entry matches the element written under
        // the same UUID.
        if (const auto *member = qobject_cast<const RigMemberObject *>(node.object);
            member && node.kind == MvrObject::Truss) {
            entry.kind = MvrRigObject::Truss;
            plan = member->equipment();
        } else if (const auto *hoist = qobject_cast<const HoistObject *>(node.object);
                   hoist && node.kind == MvrObject::Support) {
            entry.kind = MvrRigObject::Hoist;
            plan = hoist->equipment();
        } else if (const auto *deck = qobject_cast<const StageObject *>(node.object);
                   deck && node.kind == MvrObject::SceneObject) {
            entry.kind = MvrRigObject::Deck;
            plan = deck->plan();
        }
        // Keyed by the node's UUID, which is how an entry finds its element in the scene. An
        // object without values to carry still gets its entry.
        if (plan && rig.objects.size() < MvrRigData::kMaxObjects) {
            collectRigValues(plan, plan->schema(), entry.values, 0);
            rig.objects.insert(node.uuid, entry);
        }
        // Hangings are recorded for nodes of all kinds, not just rig objects, provided that the
        // host is exported too and is not the node itself.
        for (const Connection *connection : hangingConnectionsOf(doc, node.object)) {
            const Node *host = nodeOf.value(linked<SceneObject>(connection->toObject()));
            if (host && host != &node && rig.hangs.size() < MvrRigData::kMaxHangs)
                rig.hangs.append({node.uuid, host->uuid, connection->fromPoint(), connection->toPoint()});
        }
    }
    if (!rig.isEmpty())
        writer->add(QString::fromLatin1(MvrRigData::kEntryName), rig.toXml(), true);
}

} // namespace

// Groups are not mentioned. Untyped fixtures are part of sceneObjects and so fall under the other
// objects: 2 fixtures, 1 truss and 3 screens give "2 fixtures", "1 truss" and "3 other objects".
QStringList mvrCountParts(const MvrExportCounts &counts)
{
    auto phrase = [](int n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QStringList parts;
    if (counts.fixtures > 0)
        parts << phrase(counts.fixtures, "fixture", "fixtures");
    if (counts.trusses > 0)
        parts << phrase(counts.trusses, "truss", "trusses");
    if (counts.hoists > 0)
        parts << phrase(counts.hoists, "hoist", "hoists");
    const int others = counts.focusPoints + counts.videoScreens + counts.projectors + counts.sceneObjects;
    if (others > 0)
        parts << phrase(others, "other object", "other objects");
    return parts;
}

// Counts for all four settings of two options at once: index 0 is without scenery, 1 with it, 2
// and 3 the same for visible objects only. From options it therefore uses just the selection, and
// not visibleOnly or scenery.
std::array<MvrExportCounts, 4> MvrExportCollector::previewCombos(Document *doc, GeneralSceneDescription *space,
                                                                 DocumentAssetStore *assets,
                                                                 const MvrExportOptions &options)
{
    std::array<MvrExportCounts, 4> counts{};
    // The combinations each fixture asset is counted in, its fixture type
    // read once per asset: thousands of fixtures share a few assets.
    QHash<const Asset *, unsigned> typeCombos;
    QSet<const SceneObject *> visited;
    const Collector collector(doc, space, assets, &options);
    const std::vector<SceneObject *> roots = collector.roots();
    visited.reserve(qsizetype(roots.size()));
    // 15 sets all four bits, so each root starts out as included in all sets. visited is shared by
    // the roots, so an object reached from two of them counts once.
    for (SceneObject *root : roots)
        collector.countNode(root, 15u, 0, counts, typeCombos, visited);
    std::array<QSet<QString>, 4> typeIds;
    // Assets with the same archive id fall together in the sets, which matches how classifyAll
    // counts fixture types.
    for (auto it = typeCombos.cbegin(); it != typeCombos.cend(); ++it) {
        for (size_t j = 0; j < 4; ++j) {
            if (it.value() & (1u << j))
                typeIds[j].insert(collector.archiveIdOf(it.key()));
        }
    }
    for (size_t j = 0; j < 4; ++j)
        counts[j].fixtureTypes = int(typeIds[j].size());
    return counts;
}

// Fills the scene and queues its files on writer, but neither sets the writer's sceneXml nor
// writes the archive. File names in the returned scene are those the writer gave out, so the scene
// belongs with this writer.
MvrCollectResult MvrExportCollector::collect(Document *doc, GeneralSceneDescription *space, DocumentAssetStore *assets,
                                             const MvrExportOptions &options, MvrArchiveWriter &writer)
{
    MvrCollectResult result;
    result.scene.verMajor = 1;
    result.scene.verMinor = 6;
    if (options.progress)
        options.progress(QStringLiteral("Collecting objects…"), 0.0);
    Collector collector(doc, space, assets, &options);
    collector.classifyAll();
    collector.write(writer, result);
    return result;
}

} // namespace VRO
