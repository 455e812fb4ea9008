/*
 * Gathers the 3D content of a drawing as plan ink: triangles and line segments in world
 * coordinates, appended to one ProjectedGeometry. collectMeshParts finds the parts under a root,
 * and a classify function pairs a part with line art and the rotation and offset still owed to it.
 * appendClassifiedPart then applies those and writes faces, segments, painter path and a bounding
 * box. Colours come separately, from the first 2D object found in the group tree, with the theme
 * palette as fallback. A classify function with nothing to draw returns a ClassifiedPart without
 * art, which the append step skips.
 */
#include "render2d/providers/MeshPartClassification.h"

#include "mesh/soup/MeshSoupCache.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/geometry/ExtrusionMesh.h"
#include "scene/data/geometry/WholeNumber.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/RigMesh.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "widgets/theme/ThemeManager.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_set>

namespace VRO {

namespace {

// Crease angles are in radians; classifySoupUnderPart picks one by whether the points came from a
// stored asset.
constexpr double kGeneratedCrease = 1.4835298641951802; // 85°
constexpr double kAssetCrease = 1.0471975511965976;     // 60°
// A scene unit is a tenth of a millimetre, so a soup point at 1.5 m lands at 15000.
constexpr double kMetresToScene = 10000.0;
constexpr double kTickSpacing = 5000.0;
// A member a thousand kilometres long; beyond it the marks would be ink.
constexpr int kMostTicksEachWay = 100000;
// Deepest group level searched. It bounds the recursion in a long chain of distinct groups, which
// the sets of opened groups would not stop.
constexpr int kMaxDepth = 16;
constexpr int kFootprintSegments = 48;
// 96 pixels to the inch over 254 scene units to the inch.
constexpr double kPxPerSceneUnit = 0.37795275590551186;

bool placementDiagEnabled()
{
    // Read once per process, so changing the variable after the first call has no effect.
    static const bool enabled = qEnvironmentVariableIntValue("VRO_PLACEMENT_DIAG") != 0;
    return enabled;
}

// Only tells that the part names some mesh. The asset is not loaded here, so a part that passes
// can still classify to nothing.
bool hasMeshContent(const SceneObject3D *part)
{
    return !part->meshVertices().empty() || !part->meshAssetId().isEmpty();
}

// The cache sees only the 3x3 part of the placement and hands back a plan rotation with the art;
// the translation stays outside as the offset. Moving a part therefore changes neither the key nor
// the placement it is looked up with.
ClassifiedPart classifySoupUnderPart(const SceneObject3D *part, const std::vector<glm::dvec3> &points,
                                     const ProjectedLineArtCache::MeshKey &key, bool ownerIsRig, bool mirrorZ,
                                     double feature, bool assetSoup)
{
    glm::dmat4 m = part->worldMatrix();
    // Negates the world Z row, translation included, so a point at height 3000 goes to -3000. This
    // has to come before the columns are taken, because both the placement and the offset are
    // built from them.
    if (mirrorZ) {
        for (int c = 0; c < 4; ++c)
            m[c][2] = -m[c][2];
    }
    const glm::dvec3 c0(m[0]), c1(m[1]), c2(m[2]), c3(m[3]);
    ProjectedLineArtCache::Matrix3 placement;
    // The placement is stored column by column: column 1 fills entries 3, 4 and 5.
    auto setColumn = [&placement](int col, const glm::dvec3 &v) {
        placement[std::size_t(col * 3)] = v.x;
        placement[std::size_t(col * 3 + 1)] = v.y;
        placement[std::size_t(col * 3 + 2)] = v.z;
    };
    if (assetSoup) {
        // Soups are metres with Y up: their Y becomes the part's Z.
        setColumn(0, kMetresToScene * c0);
        // The soup's third axis follows the part's Y, so the soup point (1, 2, 3) lands at (10000,
        // 30000, 20000) in the part's own axes.
        setColumn(1, kMetresToScene * c2);
        setColumn(2, kMetresToScene * c1);
    } else {
        setColumn(0, c0);
        setColumn(1, c1);
        setColumn(2, c2);
    }
    const glm::dvec3 &p = part->pivotOffset();
    ClassifiedPart result;
    // The pivot is in the part's own units, so it goes through the unscaled columns even for a
    // soup in metres. An unrotated part at x = 1000 with its pivot at x = 200 gets the offset 800.
    result.offset = c3 - (c0 * p.x + c1 * p.y + c2 * p.z);
    const ProjectedLineArtCache::Lookup lookup = ProjectedLineArtCache::instance().artFor(
        key, placement, assetSoup ? kAssetCrease : kGeneratedCrease, points, ownerIsRig, feature, assetSoup);
    result.art = lookup.art;
    result.cosZ = lookup.cosZ;
    result.sinZ = lookup.sinZ;
    return result;
}

Renderable2D::ProjectedGeometry::FaceVertex toFace(const glm::dvec3 &p)
{
    return {float(p.x), float(p.y), float(p.z)};
}

bool sameCoordinate(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// Each group is opened once, so a group listed twice or inside itself (a
// damaged file) costs no more than a sound one.
// Told by C++ type, as the carrier's search is: a drawing's open walks every
// part of every fixture, and a cast reads each one's cold private data.
void collectMeshPartsRec(const DocumentObject *object, int depth, QList<SceneObject3D *> &out,
                         std::unordered_set<const SceneGroup *> &opened)
{
    if (!object || depth > kMaxDepth)
        return;
    thread_local ClassKinds<2> kinds({&SceneObject3D::staticMetaObject, &SceneGroup::staticMetaObject});
    const unsigned kind = kinds.of(object);
    if (kind & ClassKinds<2>::bit(0)) {
        // The walk reads through const pointers, but callers are handed parts they may change.
        auto *part = ClassKinds<2>::as<SceneObject3D>(const_cast<DocumentObject *>(object));
        if (hasMeshContent(part))
            out.append(part);
        return;
    }
    if (kind & ClassKinds<2>::bit(1)) {
        const auto *group = ClassKinds<2>::as<const SceneGroup>(const_cast<DocumentObject *>(object));
        // Marked before its children are visited, so a group that contains itself is already known
        // when the walk meets it again.
        if (!opened.insert(group).second)
            return;
        for (DocumentObject *child : group->childrenLink().linkedObjects())
            collectMeshPartsRec(child, depth + 1, out, opened);
    }
}

// Searches depth first in child order, so the first 2D object met wins, even when a later sibling
// holds one at a shallower level.
const SceneObject2D *findCarrierOnce(const DocumentObject *object, int depth,
                                     std::unordered_set<const SceneGroup *> &opened)
{
    if (!object || depth > kMaxDepth)
        return nullptr;
    // Told by C++ type: the search reads every part of an assembly until
    // it meets the carrier, and a cast reads each one's cold private data.
    thread_local ClassKinds<2> kinds({&SceneObject2D::staticMetaObject, &SceneGroup::staticMetaObject});
    const unsigned kind = kinds.of(object);
    if (kind & ClassKinds<2>::bit(0))
        return ClassKinds<2>::as<const SceneObject2D>(const_cast<DocumentObject *>(object));
    if (kind & ClassKinds<2>::bit(1)) {
        const auto *group = ClassKinds<2>::as<const SceneGroup>(const_cast<DocumentObject *>(object));
        if (!opened.insert(group).second)
            return nullptr;
        for (DocumentObject *child : group->childrenLink().linkedObjects()) {
            if (const SceneObject2D *found = findCarrierOnce(child, depth + 1, opened))
                return found;
        }
    }
    return nullptr;
}

} // namespace

// The part's own vertices win over its asset, which is asked for only when they are empty. Without
// a store, or when no soup comes back, the code falls through to those empty vertices and returns
// an empty result.
ClassifiedPart classifyMeshPart(SceneObject3D *part, DocumentAssetStore *store, bool mirrorZ)
{
    if (!part)
        return {};
    const bool diag = placementDiagEnabled();
    QElapsedTimer total;
    if (diag)
        total.start();

    // Declared out here because the points and the cache key below are both taken from the address
    // it holds; it has to live until the classification is done.
    MeshSoupCache::Soup soup;
    if (part->meshVertices().empty() && !part->meshAssetId().isEmpty() && store) {
        const QString assetId = part->meshAssetId();
        soup = MeshSoupCache::instance()->soupFor(assetId, part->meshFormat(), part->meshPartKey(),
                                                  [store, assetId]() -> QByteArray {
                                                      // An asset the store cannot find becomes empty
                                                      // bytes, leaving the soup cache to deal with it.
                                                      const auto asset = store->asset<ImageAsset>(assetId);
                                                      return asset ? asset->data : QByteArray();
                                                  });
    }
    const qint64 soupNs = diag ? total.nsecsElapsed() : 0;

    const std::vector<glm::dvec3> *points = nullptr;
    ProjectedLineArtCache::MeshKey key;
    double feature = -1.0;
    bool assetSoup = false;
    if (soup) {
        if (soup->empty())
            return {};
        // An asset soup is keyed by its address, so the line art must be cleared when soups are
        // released; ModelCaches::releaseAllBut does that.
        key = ProjectedLineArtCache::sharedMesh(soup.get());
        points = soup.get();
        feature = 0.0;
        assetSoup = true;
    } else {
        if (part->meshVertices().empty())
            return {};
        // Keyed by content rather than by part, so parts with equal vertices can share one cached
        // art.
        key = ProjectedLineArtCache::generatedMeshFromHash(part->meshContentHash());
        points = &part->meshVertices();
    }
    // Looks at the direct parent only; a part nested one group deeper does not count as owned by a
    // rig member.
    const bool ownerIsRig = qobject_cast<RigMemberObject *>(part->parentGroupLink().linkedObject()) != nullptr;
    QElapsedTimer classify;
    if (diag)
        classify.start();
    ClassifiedPart result = classifySoupUnderPart(part, *points, key, ownerIsRig, mirrorZ, feature, assetSoup);
    if (diag) {
        const QString asset = part->meshAssetId().isEmpty() ? QStringLiteral("generated") : part->meshAssetId();
        qInfo().noquote() << QStringLiteral(
                                 "[placement-diag] stage=projection asset=%1 soup_ms=%2 classify_ms=%3 total_ms=%4 "
                                 "triangles=%5")
                                 .arg(asset, QString::number(double(soupNs) / 1e6, 'f', 3),
                                      QString::number(double(classify.nsecsElapsed()) / 1e6, 'f', 3),
                                      QString::number(double(total.nsecsElapsed()) / 1e6, 'f', 3))
                                 .arg(qulonglong(points->size() / 3));
    }
    return result;
}

// The braces are built from the truss member's dimensions but placed by the given part's matrix
// and pivot, so they follow that part. They are rebuilt on every call, because their cache key is
// made from the points themselves.
ClassifiedPart classifyRigBraces(SceneObject3D *part, bool mirrorZ)
{
    if (!part)
        return {};
    const auto *member = qobject_cast<RigMemberObject *>(part->parentGroupLink().linkedObject());
    if (!member || member->kind() != RigMemberObject::Truss)
        return {};
    const std::vector<glm::dvec3> braces =
        RigMesh::buildTrussBraces(member->crossSectionShape(), member->memberLength(), member->memberWidth(),
                                  member->memberHeight(), member->memberChordDiameter());
    if (braces.empty())
        return {};
    return classifySoupUnderPart(part, braces, ProjectedLineArtCache::generatedMesh(braces), true, mirrorZ, -1.0,
                                 false);
}

// Makes its own art instead of asking the cache. The points are stored already in world
// coordinates, which is why the result keeps its default offset and rotation.
ClassifiedPart classifyFlatFootprint(const SceneObject2D *object)
{
    if (!object)
        return {};
    const QList<QPointF> footprint = object->extrusionFootprintLocal(kFootprintSegments);
    const qsizetype n = footprint.size();
    // From here on there are at least two points, which first() and last() below rely on.
    if (n < 2)
        return {};
    const glm::dmat4 m = object->worldMatrix();
    // The footprint lies at local height 0 and takes the object's full matrix, so its world height
    // comes from the placement.
    auto toWorld = [&m](const QPointF &p) { return glm::dvec3(m * glm::dvec4(p.x(), p.y(), 0.0, 1.0)); };

    auto art = std::make_shared<ProjectedLineArtCache::Art>();
    const bool closed = object->extrusionFootprintClosed();
    if (closed) {
        // A prism of height 0 has no faces, so the cap is asked for alone.
        for (const glm::dvec3 &p : ExtrusionMesh::buildCap(footprint, 0.0))
            art->frontFaces.push_back(toWorld(QPointF(p.x, p.y)));
    }
    auto addSegment = [&art, &toWorld](const QPointF &a, const QPointF &b) {
        MeshLineArt::Segment s;
        s.a = toWorld(a);
        s.b = toWorld(b);
        s.kind = MeshLineArt::EdgeClass::Silhouette;
        s.angleDeg = 0.0;
        s.weight = 1.0;
        art->segments.append(s);
    };
    // Joins neighbours only; the edge from the last point back to the first is decided below.
    for (qsizetype i = 1; i < n; ++i)
        addSegment(footprint[i - 1], footprint[i]);
    const QPointF &first = footprint.first();
    const QPointF &last = footprint.last();
    const bool repeatsFirst = sameCoordinate(first.x(), last.x()) && sameCoordinate(first.y(), last.y());
    // Four corners give three segments above and a fourth here. Five points whose last repeats the
    // first already have four, and another would have no length. With two points the closing edge
    // would only retrace the first one.
    if (closed && n > 2 && !repeatsFirst)
        addSegment(last, first);
    ClassifiedPart part;
    part.art = art;
    return part;
}

// Can be called repeatedly on the same geometry: indices, part numbers and box ranges are counted
// from what is already there.
void appendClassifiedPart(Renderable2D::ProjectedGeometry &geometry, QPainterPath &path, const ClassifiedPart &part,
                          const ProjectionAppearance &appearance)
{
    if (!part.art)
        return;
    const std::vector<glm::dvec3> &faces = part.art->frontFaces;
    // Three points to a triangle; one or two left over at the end are ignored.
    const std::size_t triangles = faces.size() / 3;
    Renderable2D::ProjectedGeometry::Part box;
    // The box owns the face indices from here up to, but not including, faceIndexEnd.
    box.faceIndexStart = qint32(geometry.faceIndices.size());
    double lox = DBL_MAX, loy = DBL_MAX, hix = -DBL_MAX, hiy = -DBL_MAX, top = -DBL_MAX;
    // The running bound must stay the first argument: std::min and std::max then keep it when the
    // new coordinate is NaN.
    auto grow = [&](const glm::dvec3 &p) {
        lox = std::min(lox, p.x);
        loy = std::min(loy, p.y);
        hix = std::max(hix, p.x);
        hiy = std::max(hiy, p.y);
        top = std::max(top, p.z);
    };
    // No exact reserve per part: a fixture of many parts would copy the lists
    // once for every part; appending grows them geometrically.
    for (std::size_t t = 0; t < triangles; ++t) {
        // Triangles share no vertices. With six vertices already present, the next triangle takes
        // indices 6, 7 and 8.
        const quint32 base = quint32(geometry.faceVertices.size());
        const glm::dvec3 a = part.place(faces[t * 3]);
        const glm::dvec3 b = part.place(faces[t * 3 + 1]);
        const glm::dvec3 c = part.place(faces[t * 3 + 2]);
        geometry.faceVertices.append(toFace(a));
        geometry.faceVertices.append(toFace(b));
        geometry.faceVertices.append(toFace(c));
        grow(a);
        grow(b);
        grow(c);
        path.moveTo(a.x, a.y);
        path.lineTo(b.x, b.y);
        path.lineTo(c.x, c.y);
        path.closeSubpath();
        geometry.faceIndices.append(base);
        geometry.faceIndices.append(base + 1);
        geometry.faceIndices.append(base + 2);
    }
    box.faceIndexEnd = qint32(geometry.faceIndices.size());
    // The geometry has a single fill, so the last part appended with art sets it for all of them.
    geometry.fillColor = appearance.fillColor;
    geometry.fillOpacity = appearance.fillOpacity;
    // The index the box will get when it is appended at the end. The early return below has to
    // undo it, or these segments would point at a box that was never added.
    const qint32 partIndex = qint32(geometry.parts.size());
    const qsizetype firstSegment = geometry.segments.size();
    for (const MeshLineArt::Segment &s : part.art->segments) {
        const glm::dvec3 a = part.place(s.a);
        const glm::dvec3 b = part.place(s.b);
        // Silhouettes and contours get the heavier width and count as primary; the remaining edge
        // classes are drawn as detail.
        const bool outline = s.kind == MeshLineArt::EdgeClass::Silhouette || s.kind == MeshLineArt::EdgeClass::Contour;
        Renderable2D::ProjectedGeometry::Segment out;
        setSegmentEnds(out, a, b);
        out.width = outline ? kOutlineInkPx : kDetailInkPx;
        out.color = appearance.strokeColor;
        out.primary = outline;
        out.part = partIndex;
        geometry.segments.append(out);
        grow(a);
        grow(b);
        // The box keeps the widest line drawn in it, or its default if that is larger.
        box.width = std::max(box.width, out.width);
    }
    // The bounds start inverted, so this fails when no point was added or none had usable
    // coordinates.
    if (!(lox <= hix && loy <= hiy && top > -DBL_MAX)) {
        // Nowhere on the plan: no box stands in for it.
        for (qsizetype k = firstSegment; k < geometry.segments.size(); ++k)
            geometry.segments[k].part = -1;
        return;
    }
    box.x0 = float(lox);
    box.y0 = float(loy);
    box.x1 = float(hix);
    box.y1 = float(hiy);
    box.top = float(top);
    box.ink = appearance.strokeColor;
    geometry.parts.append(box);
}

// Marks run across the pipe at fixed steps counted from its middle, not from an end, so they stay
// symmetric when the length changes.
void appendPipeStationTicks(Renderable2D::ProjectedGeometry &geometry, const RigMemberObject *member,
                            const ProjectionAppearance &appearance)
{
    if (!member || member->kind() != RigMemberObject::Pipe)
        return;
    const double length = member->memberLength();
    // Written as a negated comparison so that a NaN length is turned away too; the width test
    // below does the same.
    if (!(length > kTickSpacing))
        return;
    const double h = member->memberWidth() / 2.0;
    if (!(h > 0.0))
        return;
    const glm::dmat4 m = member->worldMatrix();
    // A pipe 23000 long has 2.3 steps on either side, so n is 2 and five marks run from -10000 to
    // 10000. One just over 5000 long gets n = 0 and a single mark in the middle.
    const int n = wholeNumber<int>(length / 2.0 / kTickSpacing, Rounding::TowardZero, 0, kMostTicksEachWay, 0);
    for (int i = -n; i <= n; ++i) {
        const double u = kTickSpacing * i;
        // Raised by h to the top of the pipe rather than left on its axis, where the pipe's own
        // faces would lie above the mark.
        const glm::dvec3 a(m * glm::dvec4(u, -h, h, 1.0));
        const glm::dvec3 b(m * glm::dvec4(u, h, h, 1.0));
        Renderable2D::ProjectedGeometry::Segment s;
        setSegmentEnds(s, a, b);
        s.width = kDetailInkPx;
        s.color = appearance.strokeColor;
        s.primary = false;
        geometry.segments.append(s);
    }
}

// A root that is itself a mesh part yields just that part. For a group, the parts come in child
// order.
QList<SceneObject3D *> collectMeshParts(const SceneObject *root)
{
    QList<SceneObject3D *> parts;
    if (!root)
        return parts;
    if (auto *part = qobject_cast<SceneObject3D *>(const_cast<SceneObject *>(root))) {
        if (hasMeshContent(part))
            parts.append(part);
        return parts;
    }
    if (const auto *group = qobject_cast<const SceneGroup *>(root)) {
        // The root counts as opened from the start, so a link back to it is not followed.
        std::unordered_set<const SceneGroup *> opened{group};
        for (DocumentObject *child : group->childrenLink().linkedObjects())
            collectMeshPartsRec(child, 1, parts, opened);
    }
    return parts;
}

// Climbs the parent links for as long as the parent is a group. An object outside any group is its
// own top.
SceneObject *topOfAssembly(const SceneObject *object)
{
    if (!object)
        return nullptr;
    const SceneObject *current = object;
    // Told by C++ type, as every part of a rig asks on its way up.
    thread_local ClassKinds<1> groups({&SceneGroup::staticMetaObject});
    // A link cycle is refused by the document model; the bound only guards
    // against a damaged file.
    for (int step = 0; step < 4096; ++step) {
        DocumentObject *parent = current->parentGroupLink().linkedObject();
        if (!groups.of(parent))
            break;
        current = ClassKinds<1>::as<SceneGroup>(parent);
    }
    return const_cast<SceneObject *>(current);
}

// The depth given counts towards the limit: starting at 10 leaves six more levels below the
// object.
const SceneObject2D *findAppearanceCarrier(const DocumentObject *object, int depth)
{
    std::unordered_set<const SceneGroup *> opened;
    return findCarrierOnce(object, depth, opened);
}

ProjectionAppearance appearanceFromCarrier(const SceneObject2D *carrier)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    ProjectionAppearance appearance;
    // These defaults also survive a carrier whose own colour is fully transparent, so ink never
    // ends up invisible for that reason.
    appearance.strokeColor = palette.text;
    appearance.fillColor = palette.surface;
    if (!carrier)
        return appearance;
    const Appearance2D &a = carrier->appearance();
    const auto *type = qobject_cast<const ObjectType *>(carrier->objectTypeLink().linkedObject());
    QColor stroke = QColor::fromRgba(QRgb(a.strokeColor.value()));
    // The class colour needs a linked type; without one the object's own colour stands, even when
    // the flag is set.
    if (a.useClassStrokeColor.value() && type)
        stroke = QColor::fromRgba(QRgb(type->strokeColour()));
    if (stroke.alpha() > 0)
        appearance.strokeColor = stroke;
    if (a.fillType.value() == Appearance2D::Solid) {
        QColor fill = QColor::fromRgba(QRgb(a.fillColor.value()));
        if (a.useClassFillColor.value() && type)
            fill = QColor::fromRgba(QRgb(type->fillColour()));
        // Opacity is taken together with the colour. A carrier without a visible solid fill keeps
        // the palette colour at the default opacity.
        if (fill.alpha() > 0) {
            appearance.fillColor = fill;
            appearance.fillOpacity = a.fillOpacity.value();
        }
    }
    const double width = a.strokeWidth.value();
    // Widths that are set never fall below one pixel: 2 units would be 0.76 px and become 1, while
    // 10 units give 3.78. Zero or less means no stroke width at all.
    appearance.strokeWidthPx = width > 0.0 ? std::max(width * kPxPerSceneUnit, 1.0) : 0.0;
    return appearance;
}

QRectF projectedInkBounds(const Renderable2D::ProjectedGeometry &geometry)
{
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    auto widen = [&](float x, float y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    };
    for (const auto &v : geometry.faceVertices)
        widen(v.x, v.y);
    for (const auto &s : geometry.segments) {
        widen(s.x0, s.y0);
        widen(s.x1, s.y1);
    }
    // The bounds start inverted, so this catches geometry without points. Equality passes, because
    // a single vertical line has no width but still has bounds.
    if (!(maxX >= minX))
        return QRectF();
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

} // namespace VRO
