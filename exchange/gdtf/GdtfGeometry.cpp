/*
 * Builds the 3D object tree of a fixture from its flat list of geometry parts. buildGeometryParts
 * indexes the list, picks the top-level parts that belong to the chosen mode and hands each to
 * buildGeoNode, which recurses through children and references. makeMeshPart supplies the mesh of
 * a node, from a stored model or a generated primitive, and applyLocalXf places it. One GeoCtx
 * travels through the whole recursion and holds the mesh map, the limits and the joints found on
 * the way.
 */
#include "exchange/gdtf/GdtfImporter.h"

#include "mesh/model/Model3DImporter.h"
#include "mesh/model/ModelBounds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/SceneObject3D.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

using Fixture = GdtfImporter::GdtfFixture;
using GeoPart = GdtfImporter::GeoPart;

// One scene unit is a tenth of a millimetre, so a part 0.35 m long measures 3500 units.
constexpr double kSceneUnitsPerMetre = 10000.0;
// Recursion through nested geometries and references stops here.
constexpr int kMaxBuildDepth = 256;

// State of one buildGeometryParts call. The pointers borrow from that call's locals and arguments,
// so a context must not outlive it.
struct GeoCtx
{
    Document *doc = nullptr;
    const Fixture *fixture = nullptr;
    DocumentAssetStore *store = nullptr;
    QHash<QString, QString> meshMap;
    // Bounds by model file, so a model that many parts share is measured once.
    QHash<QString, ModelAabb> bounds;
    const QList<QList<int>> *children = nullptr;
    const QSet<QString> *skip = nullptr;
    SceneGroup *panJoint = nullptr;
    SceneGroup *tiltJoint = nullptr;
    // Joints in build order, leaving out those inside references; the first two stand in for pan
    // and tilt when no geometry name matches.
    QList<SceneGroup *> axes;
    const QHash<QString, int> *topIndex = nullptr;
    // Part indexes of the references being expanded right now. A target already in here would
    // contain itself, so it is not entered again.
    QSet<int> activeRefs;
    int refDepth = 0;
    // Guards against hostile fan-out: depth of the recursion and objects made.
    int depth = 0;
    int made = 0;
    // Counts nodes entered, even those that yield no object. Without it a description of empty
    // geometries repeating each other could run long while made stays low.
    int visited = 0;
    bool cutShort = false;
};

// Sets both directions of the relation, which have to agree. Null on either side is accepted, so
// callers can pass on a node that wasn't built.
void link(SceneGroup *parent, SceneObject *child)
{
    if (!parent || !child)
        return;
    parent->childrenLink().addLink(child);
    child->parentGroupLink().setLink(parent);
}

// A triangle list centred on the origin, without shared vertices: 6 faces of 2 triangles with 3
// corners give the 36 reserved.
std::vector<glm::dvec3> buildBoxMesh(double L, double W, double H)
{
    const double a = L / 2, b = W / 2, c = H / 2;
    const glm::dvec3 p[8] = {{-a, -b, -c}, {a, -b, -c}, {a, b, -c}, {-a, b, -c},
                             {-a, -b, c},  {a, -b, c},  {a, b, c},  {-a, b, c}};
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    std::vector<glm::dvec3> v;
    v.reserve(36);
    for (const auto &f : faces) {
        v.insert(v.end(), {p[f[0]], p[f[1]], p[f[2]]});
        v.insert(v.end(), {p[f[0]], p[f[2]], p[f[3]]});
    }
    return v;
}

// Upright along z and centred on the origin, with an elliptical section when L and W differ. Each
// of the 32 segments adds two side triangles and one for each cap, 12 vertices, which makes 384.
std::vector<glm::dvec3> buildCylinderMesh(double L, double W, double H)
{
    const double a = L / 2, b = W / 2, c = H / 2;
    std::vector<glm::dvec3> v;
    v.reserve(384);
    auto ring = [&](int k, double z) {
        const double t = k * 2 * M_PI / 32;
        return glm::dvec3(a * std::cos(t), b * std::sin(t), z);
    };
    for (int k = 0; k < 32; ++k) {
        const glm::dvec3 Bk = ring(k, -c), Bk1 = ring(k + 1, -c), Tk = ring(k, c), Tk1 = ring(k + 1, c);
        v.insert(v.end(), {Bk, Bk1, Tk1, Bk, Tk1, Tk, glm::dvec3(0, 0, c), Tk, Tk1, glm::dvec3(0, 0, -c), Bk1, Bk});
    }
    return v;
}

// 16 bands from pole to pole with 32 quads each, 6 vertices a quad, give 3072. At the poles one
// triangle of each quad shrinks to a line.
std::vector<glm::dvec3> buildSphereMesh(double L, double W, double H)
{
    const double a = L / 2, b = W / 2, c = H / 2;
    auto P = [&](int i, int j) {
        const double phi = i * M_PI / 16, theta = j * 2 * M_PI / 32;
        return glm::dvec3(a * std::sin(phi) * std::cos(theta), b * std::sin(phi) * std::sin(theta), c * std::cos(phi));
    };
    std::vector<glm::dvec3> v;
    v.reserve(3072);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 32; ++j)
            v.insert(v.end(), {P(i, j), P(i + 1, j), P(i + 1, j + 1), P(i, j), P(i + 1, j + 1), P(i, j + 1)});
    return v;
}

// Reads m as three rows of four with the translation in metres at 3, 7 and 11. The scene's y axis
// runs the other way, so y is negated and the x and z rotations change sign with it.
void applyLocalXf(SceneObject *object, const double *m)
{
    if (!object)
        return;
    // Adds to the location instead of replacing it, which keeps the offset makeMeshPart may have
    // set. A translation of (1, 2, 0.5) adds (10000, -20000, 5000).
    object->setLocation(object->location()
                        + glm::dvec3(m[3] * kSceneUnitsPerMetre, -m[7] * kSceneUnitsPerMetre, m[11] * kSceneUnitsPerMetre));
    // The clamp keeps rounding noise such as 1.0000001 from turning asin into NaN.
    const double ry = std::asin(std::clamp(-m[8], -1.0, 1.0));
    double rx = 0;
    double rz = 0;
    if (std::abs(m[8]) <= 1 && std::abs(std::cos(ry)) > 1e-6) {
        rx = std::atan2(-m[9], m[10]);
        rz = std::atan2(-m[4], m[0]);
    } else {
        // With y at a quarter turn, x and z rotate about the same axis and can't be told apart: x
        // stays 0 and z takes the whole angle.
        rz = std::atan2(m[1], m[5]);
    }
    if (!qEnvironmentVariable("VRO_DIAG_NOROT").isEmpty())
        return;
    if (rx != 0 || ry != 0 || rz != 0)
        object->setRotation(glm::dvec3(rx, ry, rz));
}

// Returns null when the model file is in skip, when a model can't be stored, or when a part has
// neither model nor size. Model files go through meshMap, so parts that name the same file share
// one stored asset.
SceneObject3D *makeMeshPart(Document *doc, const GeoPart &part, DocumentAssetStore *store,
                            QHash<QString, QString> &meshMap, QHash<QString, ModelAabb> &bounds,
                            const QSet<QString> *skip)
{
    if (skip && !part.modelFile.isEmpty() && skip->contains(part.modelFile))
        return nullptr;
    const bool model = !part.meshBytes.isEmpty();
    QString assetId;
    QString format;
    if (model) {
        if (!store)
            return nullptr;
        format = part.meshFormat.isEmpty() ? QStringLiteral("glb") : part.meshFormat;
        assetId = meshMap.value(part.modelFile);
        if (assetId.isEmpty()) {
            assetId = Model3DImporter::ingestModel(store, part.meshBytes, format, part.model);
            // Failures are not recorded, so the next part with this file tries again.
            if (!assetId.isEmpty())
                meshMap.insert(part.modelFile, assetId);
        }
        if (assetId.isEmpty())
            return nullptr;
    } else if (part.length <= 0 && part.width <= 0 && part.height <= 0) {
        // One positive dimension is enough to go on, so a part with a zero height still becomes a
        // flat primitive.
        return nullptr;
    }

    auto *obj = doc->addObject<SceneObject3D>();
    if (!model) {
        const double L = part.length * kSceneUnitsPerMetre, W = part.width * kSceneUnitsPerMetre,
                     H = part.height * kSceneUnitsPerMetre;
        // Any other type, an empty one included, is drawn as a box.
        const QString kind = part.primitiveType.trimmed().toLower();
        std::vector<glm::dvec3> mesh;
        if (kind == QLatin1String("cylinder"))
            mesh = buildCylinderMesh(L, W, H);
        else if (kind == QLatin1String("sphere"))
            mesh = buildSphereMesh(L, W, H);
        else
            mesh = buildBoxMesh(L, W, H);
        obj->setMesh(mesh, {});
        return obj;
    }

    obj->setMeshAssetId(assetId);
    if (Attribute *a = obj->attributeByName(QStringLiteral("MeshFormat")))
        static_cast<AttributeString *>(a)->setValue(format);
    if (!part.meshConverted && !qEnvironmentVariable("VRO_GDTF_RAW_GLB").trimmed().isEmpty())
        return obj;
    if (format != QLatin1String("glb") && format != QLatin1String("gltf"))
        return obj;

    auto it = bounds.constFind(part.modelFile);
    if (it == bounds.constEnd())
        it = bounds.insert(part.modelFile, ModelBounds::compute(part.meshBytes, format));
    const ModelAabb box = *it;
    if (box.valid) {
        // glTF has y up while the part's height runs along z, so the mesh's x, z and y extents
        // pair with length, width and height.
        const double ex = double(box.max[0]) - box.min[0], ey = double(box.max[1]) - box.min[1],
                     ez = double(box.max[2]) - box.min[2];
        const double M = std::max({ex, ey, ez});
        if (M > 1e-9) {
            const double L = part.length, W = part.width, H = part.height;
            const bool declared = L > 1e-6 && W > 1e-6 && H > 1e-6 && ex > 1e-9 && ey > 1e-9 && ez > 1e-9;
            glm::dvec3 scale(1.0);
            // Stretches the mesh to the declared size: extents (2, 1, 4) declared as 1 x 1 x 1
            // give the scale (0.5, 0.25, 1). Without a full declaration the largest extent
            // decides: 300 is scaled by 0.001 to 0.3, 20 by 0.01 to 0.2, and 3 stays.
            if (declared)
                scale = glm::dvec3(L / ex, W / ez, H / ey);
            else
                scale = glm::dvec3(M > 50 ? 0.001 : (M > 5 ? 0.01 : 1.0));
            if (gdtfMeshDiagEnabled())
                qDebug().noquote() << "[gdtf3ds] fit name=" << part.name << "glTFext(x,y,z)=" << ex << ey << ez
                                   << "decl(L,W,H)=" << L << W << H << "=> docScale(x,y,z)=" << scale.x << scale.y
                                   << scale.z << "meshMin(x,y,z)=" << box.min[0] << box.min[1] << box.min[2];
            // Deviations up to 2 percent on all axes are left unscaled.
            if (std::abs(scale.x - 1) > 0.02 || std::abs(scale.y - 1) > 0.02 || std::abs(scale.z - 1) > 0.02)
                obj->setScale(scale);
            // Some converted models have their position baked into the vertices, and placing them
            // would shift them twice. cx, cy and cz are the scaled mesh centre in metres, in the
            // scene's axis order.
            if (part.meshConverted && declared) {
                const double cx = (double(box.min[0]) + box.max[0]) / 2 * L / ex;
                const double cy = (double(box.min[2]) + box.max[2]) / 2 * W / ez;
                const double cz = (double(box.min[1]) + box.max[1]) / 2 * H / ey;
                const glm::dvec3 t(part.local[3], part.local[7], part.local[11]);
                const double d = glm::length(glm::dvec3(cx, cy, cz) - glm::dvec3(t.x, -t.y, t.z));
                // A centre near the part's own position counts as baked in. For a position 0.4 m
                // up and a centre at 0.38, the distance 0.02 is below 0.14, so 3800 units come off
                // here, applyLocalXf adds 4000, and the centre ends at 0.4 m. Positions within 2
                // cm of the origin are too small to judge.
                if (glm::length(t) > 0.02 && d < 0.35 * glm::length(t)) {
                    obj->setLocation(obj->location() - glm::dvec3(cx, cy, cz) * kSceneUnitsPerMetre);
                    if (gdtfMeshDiagEnabled())
                        qDebug().noquote() << "[gdtf3ds] double-pos recenter name=" << part.name << "meshCtr(m)=" << cx
                                           << cy << cz << "pos(m)=" << t.x << -t.y << t.z;
                }
            }
        }
    }

    const QString rot = qEnvironmentVariable("VRO_GDTF_MESH_ROT").trimmed().toLower();
    if (!rot.isEmpty()) {
        // A set but unknown value turns the mesh half a turn about x; "id" leaves it unrotated.
        glm::dvec3 r(M_PI, 0, 0);
        if (rot == QLatin1String("id"))
            r = glm::dvec3(0);
        else if (rot == QLatin1String("x-90"))
            r = glm::dvec3(-M_PI / 2, 0, 0);
        else if (rot == QLatin1String("x+90"))
            r = glm::dvec3(M_PI / 2, 0, 0);
        else if (rot == QLatin1String("y-90"))
            r = glm::dvec3(0, -M_PI / 2, 0);
        else if (rot == QLatin1String("y+90"))
            r = glm::dvec3(0, M_PI / 2, 0);
        else if (rot == QLatin1String("z180"))
            r = glm::dvec3(0, 0, M_PI);
        if (r != glm::dvec3(0))
            obj->setRotation(r);
    }
    return obj;
}

SceneGroup *makeGroup(GeoCtx &ctx, const QString &label)
{
    auto *g = ctx.doc->addObject<SceneGroup>();
    g->setLabel(label);
    ++ctx.made;
    return g;
}

SceneObject *buildGeoNode(GeoCtx &ctx, int index);

// Builds the children of part "of" under carrier. The two belong to different parts when a
// reference is expanded: the carrier is the reference's group and "of" its target.
SceneObject *buildChildren(GeoCtx &ctx, SceneGroup *carrier, int of)
{
    for (int child : (*ctx.children)[of])
        link(carrier, buildGeoNode(ctx, child));
    return carrier;
}

// Gives null, a bare mesh for a leaf, or a group holding the mesh and children. An axis gets a
// second group inside the first. References build their target's content anew each time, which is
// why both limits are tested at every node.
SceneObject *buildGeoNode(GeoCtx &ctx, int index)
{
    if (ctx.depth >= kMaxBuildDepth)
        return nullptr;
    if (ctx.made >= GdtfImporter::kMaxBuiltObjects || ++ctx.visited > GdtfImporter::kMaxVisitedGeometries) {
        ctx.cutShort = true;
        return nullptr;
    }
    // Lowers the depth on every way out, the early returns below included.
    struct DepthGuard
    {
        int &d;
        explicit DepthGuard(int &x) : d(x) { ++d; }
        ~DepthGuard() { --d; }
    } guard(ctx.depth);

    const GeoPart &part = ctx.fixture->parts[index];
    if (part.isReference) {
        const int target = ctx.topIndex->value(part.referencedGeometry, -1);
        if (target < 0 || ctx.activeRefs.contains(target))
            return nullptr;
        SceneGroup *group = makeGroup(ctx, part.name.isEmpty() ? QStringLiteral("Reference") : part.name);
        // The reference's own placement is used; that of its target is not applied.
        applyLocalXf(group, part.local.data());
        ctx.activeRefs.insert(target);
        ++ctx.refDepth;
        // A model or size on the reference itself wins over the mesh of the geometry it repeats.
        const bool own = !part.modelFile.isEmpty() || part.length > 0 || part.width > 0 || part.height > 0;
        const GeoPart &meshSource = own ? part : ctx.fixture->parts[target];
        SceneObject3D *mesh = makeMeshPart(ctx.doc, meshSource, ctx.store, ctx.meshMap, ctx.bounds, ctx.skip);
        if (mesh)
            ++ctx.made;
        link(group, mesh);
        buildChildren(ctx, group, target);
        // Undone once the content is built, so a sibling reference can repeat the same target;
        // just nesting inside itself is refused.
        --ctx.refDepth;
        ctx.activeRefs.remove(target);
        return group;
    }

    SceneObject3D *mesh = makeMeshPart(ctx.doc, part, ctx.store, ctx.meshMap, ctx.bounds, ctx.skip);
    if (mesh)
        ++ctx.made;
    if (!(*ctx.children)[index].isEmpty() || part.isAxis) {
        const QString fallback = part.isAxis ? QStringLiteral("Axis") : QStringLiteral("Geometry");
        SceneGroup *group = makeGroup(ctx, part.name.isEmpty() ? fallback : part.name);
        applyLocalXf(group, part.local.data());
        SceneGroup *carrier = group;
        if (part.isAxis) {
            // The outer group keeps the axis's fixed placement and the joint inside starts
            // unturned, so turning the joint doesn't disturb where the axis sits.
            SceneGroup *joint = makeGroup(ctx, (part.name.isEmpty() ? QStringLiteral("Axis") : part.name)
                                                   + QStringLiteral(" \u25CF"));
            link(group, joint);
            // An axis inside a reference may exist many times over, so it can't stand for the
            // fixture's pan or tilt.
            if (ctx.refDepth == 0) {
                ctx.axes << joint;
                if (!ctx.fixture->panGeometry.isEmpty() && ctx.fixture->panGeometry == part.name)
                    ctx.panJoint = joint;
                if (!ctx.fixture->tiltGeometry.isEmpty() && ctx.fixture->tiltGeometry == part.name)
                    ctx.tiltJoint = joint;
            }
            carrier = joint;
        }
        // The mesh hangs below the joint of an axis, so it turns along with the children.
        link(carrier, mesh);
        buildChildren(ctx, carrier, index);
        return group;
    }
    if (!mesh)
        return nullptr;
    applyLocalXf(mesh, part.local.data());
    if (gdtfMeshDiagEnabled()) {
        const glm::dvec3 l = mesh->location(), s = mesh->scale();
        qDebug().noquote() << "[gdtf3ds] LEAF placed name=" << part.name << "location(su)=" << l.x << l.y << l.z
                           << "scale(x,y,z)=" << s.x << s.y << s.z;
    }
    return mesh;
}

} // namespace

// Returns the root objects, the two joints and whether a limit cut the build short. meshMap is
// both input and output: known files are reused and new ones added.
GdtfImporter::GeometryParts GdtfImporter::buildGeometryParts(Document *document, const GdtfFixture &fixture,
                                                             DocumentAssetStore *store,
                                                             QHash<QString, QString> *meshMap,
                                                             const QSet<QString> *skip, int modeIndex)
{
    GeometryParts result;
    if (!document || fixture.parts.isEmpty())
        return result;
    const int n = int(fixture.parts.size());
    QList<QList<int>> children(n);
    QHash<QString, int> topIndex;
    QSet<QString> referenced;
    for (int i = 0; i < n; ++i) {
        const GeoPart &p = fixture.parts[i];
        // A parent must come before its child; anything else is never built.
        if (p.parent >= 0 && p.parent < i)
            children[p.parent] << i;
        // The first top-level part of a name wins, so a duplicate can't be reached by reference.
        if (p.parent == -1 && !p.name.isEmpty() && !topIndex.contains(p.name))
            topIndex.insert(p.name, i);
        if (p.isReference && !p.referencedGeometry.isEmpty())
            referenced.insert(p.referencedGeometry);
    }
    QSet<QString> otherModeRoots;
    // Leaves out the roots of other modes. If mode 0 names "Short" and mode 1 names "Long",
    // choosing mode 1 skips "Short". When all modes share one root nothing is left out, and
    // top-level parts no mode names are still built.
    if (!fixture.modes.isEmpty()) {
        const int sel = modeIndex >= 0 && modeIndex < fixture.modes.size() ? modeIndex : 0;
        const QString selected = fixture.modes[sel].geometry;
        if (!selected.isEmpty() && topIndex.contains(selected)) {
            QSet<QString> named;
            for (const DmxMode &m : fixture.modes)
                if (topIndex.contains(m.geometry))
                    named.insert(m.geometry);
            if (named.size() > 1) {
                named.remove(selected);
                otherModeRoots = named;
            }
        }
    }

    GeoCtx ctx;
    ctx.doc = document;
    ctx.fixture = &fixture;
    ctx.store = store;
    if (meshMap)
        ctx.meshMap = *meshMap;
    ctx.children = &children;
    ctx.skip = skip;
    ctx.topIndex = &topIndex;
    for (int i = 0; i < n; ++i) {
        const GeoPart &p = fixture.parts[i];
        // A geometry that some reference repeats serves as a template and isn't built on its own
        // as well.
        if (p.parent != -1 || referenced.contains(p.name) || otherModeRoots.contains(p.name))
            continue;
        if (SceneObject *root = buildGeoNode(ctx, i))
            result.roots << root;
    }
    // Without a match by name the first axis built stands for pan and the second for tilt; a
    // single axis gives no fallback for tilt.
    result.panJoint = ctx.panJoint ? ctx.panJoint : (ctx.axes.isEmpty() ? nullptr : ctx.axes[0]);
    result.tiltJoint = ctx.tiltJoint ? ctx.tiltJoint : (ctx.axes.size() >= 2 ? ctx.axes[1] : nullptr);
    if (meshMap)
        *meshMap = ctx.meshMap;
    result.cutShort = ctx.cutShort;
    if (ctx.cutShort)
        qWarning().noquote() << "GDTF" << fixture.name << "repeats more geometry than" << kMaxBuiltObjects
                             << "objects or" << kMaxVisitedGeometries << "geometries; the rest was left out";
    return result;
}

} // namespace VRO
