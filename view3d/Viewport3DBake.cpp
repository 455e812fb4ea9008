// Baking render records and meshes into a bake entry.
#include "view3d/Viewport3D.h"
#include "view3d/BakePipelinePort.h"
#include "view3d/HlModelInstances.h"
#include "view3d/TextQuadDrain.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DPick.h"
#include "view3d/TagElevation.h"

#include "render2d/InkContrast.h"
#include "render2d/Renderable2D.h"
#include "scene/data/document/CompositeObject.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/geometry/MeshLineArt.h"
#include "scene/data/geometry/WeldGrid.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/SphereObject.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace VRO {

using namespace v3d_detail;

namespace {

// Gives null for a null object as well as for a parent that is not a group, so one test by the
// caller covers both.
SceneGroup *parentGroupOf(const SceneObject *object)
{
    return object ? qobject_cast<SceneGroup *>(object->parentGroupLink().linkedObject()) : nullptr;
}

// Searches depth first and stops at the first mesh. The depth bound ends the walk even if groups
// were linked in a loop: bakeRecord3D starts at 1, so groups down to level 16 are looked into.
bool groupOwnsMesh3D(const SceneGroup *group, int depth)
{
    if (!group || depth > 16)
        return false;
    for (DocumentObject *member : group->childrenLink().linkedObjects()) {
        if (qobject_cast<SceneObject3D *>(member))
            return true;
        if (auto *sub = qobject_cast<SceneGroup *>(member); sub && depth < 16 && groupOwnsMesh3D(sub, depth + 1))
            return true;
    }
    return false;
}

// Curves come out as short straight pieces, and the identity transform keeps document coordinates.
// Each subpath gives its own polygon, so the outline of a hole gets walls and rings of its own.
QList<QPolygonF> subpathPolygons(const QPainterPath &path) { return path.toSubpathPolygons(QTransform()); }

// Normal of a triangle from float corners, scaled before the length test so
// that tiny and huge triangles are judged alike.
bool triangleNormal(const QVector3D &a, const QVector3D &b, QVector3D &n)
{
    // Here a and b are the two edges leaving one corner, not corners themselves, so the cross
    // product is as long as twice the triangle's area.
    const QVector3D c = QVector3D::crossProduct(a, b);
    const float s = std::max({std::abs(c.x()), std::abs(c.y()), std::abs(c.z())});
    // Written as a negation so that a NaN in s is turned away together with zero.
    if (!(s > 0.0f))
        return false;
    const QVector3D u = c / s;
    // Multiplying by s gives back the true length. For c = (0, 3e-5, 4e-5), s is 4e-5, u is (0,
    // 0.75, 1) with length 1.25, and the product is 5e-5, well above the limit.
    if (u.length() * s < 1e-9f)
        return false;
    n = u.normalized();
    return true;
}

// Emits the soup's triangles counter-clockwise about their normals in baked
// space; `outward` says the soup runs counter-clockwise seen from outside in
// document space. Triangles of one face that meet at a corner share its
// vertex (same point, normal and so colour): a software GPU shades every
// vertex it is given, and a soup's faces come as separate triangles.
void emitSoup(Accum &acc, const std::vector<glm::dvec3> &soup, const QPointF &origin, bool outward,
              const QColor &color, float alpha, bool shaded)
{
    using Corner = CornerBits<6>;
    // Corners match on the bits of their six floats, with no tolerance. Triangles of a flat face
    // can share a corner, while at a sharp edge the normals differ and each face keeps its own
    // vertex.
    const auto cornerOf = [](const QVector3D &p, const QVector3D &n) {
        return Corner::of({p.x(), p.y(), p.z(), n.x(), n.y(), n.z()});
    };
    // Dense indices follow first use, as the vertices are added.
    weld::DenseIndex<Corner, Corner::Hash> shared(soup.size());
    // The accumulator may already hold other fills, and the shared indices count from 0. With 100
    // vertices there before, the first new corner gets index 100.
    const uint32_t base = acc.vertexCount();
    for (size_t t = 0; t + 2 < soup.size(); t += 3) {
        const QVector3D t0 = bakedPoint(soup[t], origin);
        QVector3D t1 = bakedPoint(soup[t + 1], origin);
        QVector3D t2 = bakedPoint(soup[t + 2], origin);
        // Baked space has the document height on y and the document y on z. Exchanging two axes
        // mirrors the triangle, so a soup that runs counter-clockwise in the document runs
        // clockwise here until two corners change places.
        if (outward)
            std::swap(t1, t2);
        QVector3D n;
        // A triangle with no usable normal is left out before its corners are added, so it leaves
        // no unused vertices behind.
        if (!triangleNormal(t1 - t0, t2 - t0, n))
            continue;
        // The absolute value lights a face and its reverse alike, so the winding does not change
        // the shade. A face pointing straight up gets 0.55 + 0.45 * 0.76 = 0.892 of the colour,
        // and one at right angles to the light 0.55.
        const double shade = shaded ? 0.55 + 0.45 * std::abs(0.37 * n.x() + 0.76 * n.y() + 0.53 * n.z()) : 1.0;
        const float r = float(color.redF() * shade), g = float(color.greenF() * shade),
                    b = float(color.blueF() * shade);
        const auto vertex = [&](const QVector3D &p) {
            const auto [index, added] = shared.findOrInsert(cornerOf(p, n));
            if (added)
                acc.addV(p.x(), p.y(), p.z(), n.x(), n.y(), n.z(), r, g, b, alpha);
            return base + index;
        };
        const uint32_t i0 = vertex(t0), i1 = vertex(t1), i2 = vertex(t2);
        acc.idx.insert(acc.idx.end(), {i0, i1, i2});
    }
}

// Stamps a record's opaque hidden-line fills on every way out of its bake.
struct OutlineStampOnExit
{
    Viewport3DBakeEntry &entry;
    bool active;
    float stamp;
    // The stamp has to wait until the bake has filled the lists; set at the start it would find
    // them without this record's vertices. Blended fills are not stamped.
    ~OutlineStampOnExit()
    {
        if (!active)
            return;
        stampOutlineWidth(entry.fillsOpaque, stamp);
        stampOutlineWidth(entry.fillsClosed, stamp);
    }
};

// Places the triangles in document space, in double precision and in their stored order, so that
// three points in a row are still one triangle. The pivot comes off before the world matrix, as it
// does for the edges in bakeSceneMesh3D; if one of the two changed alone, lines and fills would
// part.
std::vector<glm::dvec3> worldSoup(const SceneObject3D &mesh)
{
    const glm::dmat4 w = mesh.worldMatrix();
    const glm::dvec3 pivot = mesh.pivotOffset();
    std::vector<glm::dvec3> out;
    out.reserve(mesh.meshVertices().size());
    for (const glm::dvec3 &v : mesh.meshVertices())
        out.push_back(glm::dvec3(w * glm::dvec4(v - pivot, 1.0)));
    return out;
}

} // namespace

// The result is null when the view has no document, so callers have to check it before use.
SceneObject *Viewport3D::sceneObjectForRecord(const UniqueId &id, const Renderable2D &record) const
{
    return m_link.document() ? v3d_detail::recordSceneObject(*m_link.document(), m_link.document()->objectById(id), record) : nullptr;
}

// Takes the first case that fits: a textured quad, a sphere, an extruded fill in hidden-line mode,
// and last the general caps, walls and strokes followed by the mesh. The first three return early,
// so their order decides what becomes of a record that fits more than one.
void BakePipeline::bakeRecord3D(const UniqueId &id, const Renderable2D &rec, Viewport3DBakeEntry &entry)
{
    // A stroked record's fills are outlined as wide as its stroke.
    const OutlineStampOnExit stamp{entry, m_port.hiddenLineArt().renderMode() == 1 && m_port.effectsEnabled(),
                                   outlineWidthStamp(rec.hasStroke ? rec.strokeWidthPx : 0.0)};
    const QPointF origin = m_port.bakeOrigin();
    SceneObject *obj = m_port.sceneObjectForRecord(id, rec);
    // Elevation and extrusion stay 0 when no object is found. A chrome record without an object
    // takes the elevation from leaderElevation, and 0 if that has no value.
    double z0 = 0.0;
    double x = 0.0;
    if (obj) {
        z0 = recordElevation(obj);
        if (auto *flat = qobject_cast<SceneObject2D *>(obj))
            x = flat->extrudeHeight();
    } else if (rec.isChrome && m_port.document()) {
        z0 = leaderElevation(*m_port.document(), id).value_or(0.0);
    }
    // Mesh ownership: the record stands for an object that shows as a mesh.
    SceneObject3D *meshObject = nullptr;
    bool rigRecord = false;
    SceneGroup *parent = parentGroupOf(obj);
    // The group's mesh stands for the record once it has vertices. With an empty mesh meshObject
    // stays null and this rule does not claim the record.
    if (auto *computed = qobject_cast<ComputedGeometryObject *>(parent)) {
        if (SceneObject3D *three = computed->threeD(); three && !three->meshVertices().empty()) {
            meshObject = three;
            rigRecord = qobject_cast<RigMemberObject *>(parent) != nullptr;
        }
    }
    // This flag holds back the record's own fills and strokes further down. It can be set while
    // meshObject is null, for example when the object is itself a SceneObject3D; the general path
    // then adds nothing for the record. With meshObject set, the mesh is baked in their place.
    bool meshOwned = meshObject != nullptr;
    if (qobject_cast<SceneObject3D *>(obj))
        meshOwned = true;
    else if (auto *asset = qobject_cast<AssetInstance *>(obj); asset && !asset->model3DAssetId().isEmpty())
        meshOwned = true;
    else if (parent && (qobject_cast<CompositeObject *>(parent) || qobject_cast<AssetInstance *>(obj))
             && groupOwnsMesh3D(parent, 1))
        meshOwned = true;

    // The test height applies where the extrusion is zero; a height from the object wins over it.
    if (x == 0.0 && m_port.testExtrude() != 0.0)
        x = m_port.testExtrude();
    const QRectF b = rec.worldBounds;
    // Half of x is added to the elevation and the half size takes its absolute value, because an
    // extrusion may go downwards. With z0 = 100 and x = -40 the centre is at 80 and the half
    // height is 20, which spans 60 to 100.
    entry.boundsCenter = QVector3D(float(b.center().x() - origin.x()), float(z0 + x / 2), float(b.center().y() - origin.y()));
    entry.boundsHalf = QVector3D(float(b.width() / 2), float(std::abs(x) / 2), float(b.height() / 2));
    // A 2D object turned out of the plan bakes in its own plane; heights then
    // run along its up axis from that plane.
    TiltedXf tilt;
    if (obj && !qobject_cast<SceneObject3D *>(obj)) {
        const glm::dvec3 rotation = obj->worldTransform().rotation;
        // A rotation about z alone keeps the object in the plan, so it stays on the flat path.
        if (rotation.x != 0.0 || rotation.y != 0.0)
            tilt = TiltedXf::from(obj);
    }
    const bool tilted = tilt.valid;
    // In a tilted frame the plane itself carries the elevation, so heights start at 0 there;
    // adding z0 as well would count it twice. With z0 = 100 and x = 30, h0 and h1 are 0 and 30
    // tilted, 100 and 130 flat.
    const double h0 = tilted ? 0.0 : z0, h1 = tilted ? x : z0 + x;
    const auto docAt = [&](const QPointF &p, double h) {
        return tilted ? tilt.docPoint(p, h) : glm::dvec3(p.x(), p.y(), h);
    };
    const double recordOpacity = rec.alpha();
    const bool hidden = m_port.hiddenLineArt().renderMode() == 1;
    const bool strokeInked = rec.hasStroke && rec.strokeColor.alpha() > 0;
    // Lines and texts read on the background as they do on the plan; the
    // stored colours stay.
    const QColor background = m_port.background();
    // Just the colour is adapted to the background. The alpha of a stroke is still read from
    // strokeColor below.
    const QColor lineInk = rec.isChrome ? rec.strokeColor : InkContrast::readable(rec.strokeColor, background);

    // Textured quads: the scene draws them from the descriptor.
    if (rec.hasTextureQuad || rec.fillKind == Renderable2D::FillTexture) {
        QPointF c[4];
        if (rec.hasTextureQuad)
            std::copy(rec.textureQuad, rec.textureQuad + 4, c);
        else
            c[0] = b.topLeft(), c[1] = b.topRight(), c[2] = b.bottomLeft(), c[3] = b.bottomRight();
        // A picture painted when a frame first asks for it: this view may
        // bake before any plan frame has drawn, so it asks too, at the scale
        // the scene paints texts at (scale 0 is the base size, never
        // greeked); nothing already painted as fine or finer is repainted.
        // Texts are left to the drain, which paints them in slices and has
        // them baked again. A text the plan has painted far finer at its own
        // zoom paints this view's copy apart, so the scene does not hold the
        // plan's size too. A capture paints its copies at the scale it
        // prints, painted or not on the plan.
        const double captureScale = m_port.captureTextScale();
        const double textScale = captureScale > 0.0 ? captureScale : m_textScale;
        QImage own;
        if (rec.pictureCallback && (captureScale > 0.0 || !rec.textureImage.isNull()))
            own = rec.pictureCallback(textScale);
        // In a capture, a record with a pictureCallback does not fall back to rasterCallback, even
        // if its own copy came back null; textureImage is then used as it stands.
        const bool paintedOwn = captureScale > 0.0 && rec.pictureCallback;
        if (own.isNull() && !paintedOwn && rec.rasterCallback && !TextQuadDrain::awaitsPicture(rec, m_port.document()))
            rec.rasterCallback(textScale);
        // Picked after the callbacks have run: what rasterCallback paints is read from
        // textureImage, so reading it earlier could miss a first painting.
        const QImage &picture = own.isNull() ? rec.textureImage : own;
        const QImage image = rec.textureIsInk ? InkContrast::readable(picture, background) : picture;
        // A placed picture or text floats just above its plane; a texture
        // filling the record's bounds lies in it, or under a mesh it belongs to.
        const double lift = rec.hasTextureQuad ? 1.0 : meshObject ? -1.0 : 0.0;
        // A text or picture turned out of the plan stands in its own plane,
        // its heights along the object's up axis.
        auto cornerAt = [&](const QPointF &p, double above) {
            return bakedPoint(docAt(p, tilted ? above : z0 + above), origin);
        };
        auto corner = [&](const QPointF &p) { return cornerAt(p, lift); };
        // The bounds set above were measured in the plan. A quad standing out of it is measured
        // again from its four baked corners, with the lift included.
        if (tilted) {
            Bounds3 quad;
            for (const QPointF &p : c) {
                const QVector3D q = corner(p);
                quad.grow(q.x(), q.y(), q.z());
            }
            entry.boundsCenter = (quad.minimum() + quad.maximum()) / 2;
            entry.boundsHalf = (quad.maximum() - quad.minimum()) / 2;
        }
        if (!image.isNull() && image.width() >= 1 && image.height() >= 1) {
            QVariantMap quad;
            quad.insert(QStringLiteral("tl"), corner(c[0]));
            quad.insert(QStringLiteral("tr"), corner(c[1]));
            quad.insert(QStringLiteral("bl"), corner(c[2]));
            quad.insert(QStringLiteral("br"), corner(c[3]));
            quad.insert(QStringLiteral("key"), id.toString());
            quad.insert(QStringLiteral("opacity"), rec.fillOpacity * recordOpacity);
            // The cache key of a QImage changes when its pixels are altered, so the number tells a
            // repainted picture from the one before. It belongs to the adapted image, not to the
            // stored picture.
            quad.insert(QStringLiteral("rev"), qint64(image.cacheKey()));
            entry.texQuad = quad;
            entry.texPixels = TextQuadPixels::encode(image);
            // A text baked again as it was (the plan repainted its own
            // texture at another zoom) keeps the bytes its texture shows:
            // the scene holds one copy, not one more for each rebake.
            auto &retired = m_bakeCache->retiredPictures;
            // The retired pixels replace the new ones when size and bytes are equal, so both bakes
            // share one buffer. The record's retired entry is erased either way, since it serves a
            // single rebake.
            if (const auto was = retired.find(id); was != retired.end()) {
                if (was->second.size == entry.texPixels.size && was->second.bytes == entry.texPixels.bytes)
                    entry.texPixels = was->second;
                retired.erase(was);
            }
            entry.texKey = id.toString();
            entry.hasTexQuad = true;
        } else {
            // Without a usable image a translucent grey quad marks the place. The mark is taken
            // before its vertices are added, so that the mirroring at the end concerns this quad
            // and not earlier fills.
            const AccumMark mark = AccumMark::of(entry.fillsBlend);
            const float a = float(0.45 * recordOpacity);
            const QVector3D up = tilted ? bakedDir(tilt.n) : QVector3D(0, 1, 0);
            uint32_t k[4];
            const auto pos = [&](uint32_t i) {
                // Vertices lie one after another, kFloats apart, with the position in the first
                // three floats. The positions are read back from there to find the turn of the
                // corners.
                const float *f = entry.fillsBlend.v.data() + size_t(i) * Accum::kFloats;
                return QVector3D(f[0], f[1], f[2]);
            };
            for (int i = 0; i < 4; ++i) {
                const QVector3D p = cornerAt(c[i], 0.0);
                k[i] = entry.fillsBlend.addV(p.x(), p.y(), p.z(), up.x(), up.y(), up.z(), 150 / 255.f, 150 / 255.f,
                                             155 / 255.f, a);
            }
            // Counter-clockwise about the normal whichever way the corners run.
            const QVector3D turn = QVector3D::crossProduct(pos(k[1]) - pos(k[0]), pos(k[2]) - pos(k[0]));
            // The corners are top left, top right, bottom left and bottom right, and both
            // triangles share the diagonal from k[1] to k[2]. For baked corners (0,0,0), (1,0,0)
            // and (0,0,1) the cross product is (0,-1,0), against the up direction, so a plain flat
            // quad takes the second order.
            if (QVector3D::dotProduct(turn, up) >= 0)
                entry.fillsBlend.idx.insert(entry.fillsBlend.idx.end(), {k[0], k[1], k[2], k[1], k[3], k[2]});
            else
                entry.fillsBlend.idx.insert(entry.fillsBlend.idx.end(), {k[0], k[2], k[1], k[1], k[2], k[3]});
            mirrorSince(entry.fillsBlend, mark);
        }
        // The quad does not replace the mesh: a record with a texture still bakes its mesh, in
        // white for hidden lines and in light grey otherwise. The crease of 0.0 asks
        // bakeSceneMesh3D for its default.
        if (meshObject)
            bakeSceneMesh3D(meshObject, hidden ? QColor(Qt::white) : QColor(200, 200, 205),
                            strokeInked ? rec.strokeColor : QColor(Qt::black), rec.strokeWidthPx, recordOpacity, entry,
                            0.0);
        return;
    }

    if (qobject_cast<SphereObject *>(obj)) {
        // The larger side of the bounds gives the diameter, so bounds that are not square still
        // make a round sphere. One without size bakes nothing.
        const double r = std::max(b.width(), b.height()) / 2;
        if (r <= 1e-9)
            return;
        const double a = rec.fillColor.alphaF() * rec.fillOpacity * recordOpacity;
        Accum &target = a < 0.999 ? entry.fillsBlend : entry.fillsOpaque;
        // A blended sphere keeps an alpha of at least 0.05, so even a fully transparent fill
        // leaves a faint body.
        const float alpha = float(a < 0.999 ? std::max(a, 0.05) : a);
        // The centre is one radius above the elevation, so the sphere rests on its plane instead
        // of being cut by it.
        const QVector3D k(float(b.center().x() - origin.x()), float(z0 + r), float(b.center().y() - origin.y()));
        const uint32_t first = target.vertexCount();
        // The grid has 13 rings of 19 vertices, 247 in all. Column 18 repeats column 0 at the full
        // turn, so the index step below needs no wrap-around.
        for (int i = 0; i <= 12; ++i) {
            const double phi = i * std::numbers::pi / 12;
            for (int j = 0; j <= 18; ++j) {
                const double theta = j * 2 * std::numbers::pi / 18;
                const QVector3D u(float(std::sin(phi) * std::cos(theta)), float(std::cos(phi)),
                                  float(std::sin(phi) * std::sin(theta)));
                const QVector3D p = k + float(r) * u;
                const double s = 0.37 * u.x() + 0.76 * u.y() + 0.53 * u.z();
                // Unlike emitSoup, this does not take the absolute value: the side turned away
                // from the light stays at an even 0.55.
                const double shade = s > 0 ? 0.55 + 0.45 * s : 0.55;
                target.addV(p.x(), p.y(), p.z(), u.x(), u.y(), u.z(), float(rec.fillColor.redF() * shade),
                            float(rec.fillColor.greenF() * shade), float(rec.fillColor.blueF() * shade), alpha);
            }
        }
        for (uint32_t i = 0; i < 12; ++i)
            for (uint32_t j = 0; j < 18; ++j) {
                // The vertex below q on the next ring is q + 19, which is why the factor must
                // match the 19 columns above. Both triangles run counter-clockwise seen from
                // outside, and the 216 cells give 432 triangles.
                const uint32_t q = first + 19 * i + j;
                target.idx.insert(target.idx.end(), {q, q + 1, q + 19, q + 1, q + 20, q + 19});
            }
        // The height set from the extrusion does not fit a sphere, so it is replaced by the
        // radius; the plan extent stays.
        entry.boundsCenter.setY(float(z0 + r));
        entry.boundsHalf.setY(float(r));
        return;
    }

    // Tested against zero and not for being positive, as downward extrusions count too.
    const bool extruded = x != 0.0;
    const SolidFillMesh &fill = rec.fineFill();
    if (hidden && !meshOwned && extruded && rec.fillKind == Renderable2D::FillSolid && !fill.indices.isEmpty()) {
        // An extruded fill is a closed solid for the hidden-line bake.
        std::vector<glm::dvec3> soup;
        // Fill vertices are a flat list of x and y, so the number of points is half its length.
        const qsizetype points = fill.vertices.size() / 2;
        auto at = [&](quint32 i, double h) { return docAt(QPointF(fill.vertices[2 * i], fill.vertices[2 * i + 1]), h); };
        for (qsizetype t = 0; t + 2 < fill.indices.size(); t += 3) {
            const quint32 i0 = fill.indices[t], i1 = fill.indices[t + 1], i2 = fill.indices[t + 2];
            // An index past the last point would read outside the vertex list, so its whole
            // triangle is left out.
            if (qsizetype(std::max({i0, i1, i2})) >= points)
                continue;
            // The far cap keeps the fill's order and the near cap swaps two corners, so that the
            // two face away from each other, as a closed solid needs.
            soup.insert(soup.end(), {at(i0, h1), at(i1, h1), at(i2, h1)});
            soup.insert(soup.end(), {at(i0, h0), at(i2, h0), at(i1, h0)});
        }
        for (const QPolygonF &poly : subpathPolygons(rec.worldPath)) {
            const int n = int(poly.size());
            for (int k = 0; k < n; ++k) {
                // The modulo joins the last point to the first, so a subpath that is not closed
                // gets its last wall too. For four points the pairs are 0-1, 1-2, 2-3 and 3-0.
                const QPointF a = poly[k], c = poly[(k + 1) % n];
                // Closed subpaths repeat their first point: that pair is no wall.
                if (std::hypot(c.x() - a.x(), c.y() - a.y()) < 1e-9)
                    continue;
                // The two triangles of a wall share the diagonal from b0 to a1, which they run in
                // opposite directions, so both face the same way.
                const glm::dvec3 a0 = docAt(a, h0), a1 = docAt(a, h1), b0 = docAt(c, h0), b1 = docAt(c, h1);
                soup.insert(soup.end(), {a0, b0, a1, a1, b0, b1});
            }
        }
        // The stroke colour and width go to the edges found in the solid, so the rings of the
        // general path are not drawn for this record. The -1.0 selects the default spacing in
        // hlLineArtOptions.
        bakeHiddenLineMesh(soup, 10.0, rec.fillColor, rec.strokeColor, rec.strokeWidthPx, recordOpacity, entry, true,
                           -1.0, nullptr, false);
        return;
    }

    // A solid fill counts when it has triangles and is not fully transparent. The result is used
    // again at the end to choose the colours of the mesh.
    const bool fillable = rec.fillKind == Renderable2D::FillSolid && !fill.indices.isEmpty()
        && rec.fillColor.alpha() >= 1 && rec.fillOpacity > 0;
    // Outlines are needed for strokes and walls alone, so a flat record without a stroke skips the
    // work of flattening its path.
    const QList<QPolygonF> polygons = rec.hasStroke || extruded ? subpathPolygons(rec.worldPath) : QList<QPolygonF>();
    if (!meshOwned && fillable) {
        // The three factors multiply: a fill alpha of 0.5, a fill opacity of 0.8 and a record
        // opacity of 1 give 0.4, which goes to the blended list. From 0.999 up the fill counts as
        // opaque.
        const double a = rec.fillColor.alphaF() * rec.fillOpacity * recordOpacity;
        const bool blend = a < 0.999;
        Accum &target = blend ? entry.fillsBlend : entry.fillsOpaque;
        const AccumMark mark = AccumMark::of(target);
        if (tilted) {
            addCapTilted(target, fill, origin, tilt, x, rec.fillColor, 1.0, a, 1.0);
            if (extruded) {
                addCapTilted(target, fill, origin, tilt, 0.0, rec.fillColor, 0.78, a, -1.0);
                for (const QPolygonF &poly : polygons)
                    addWallsTilted(target, poly, origin, tilt, x, rec.fillColor, a);
            }
        } else {
            addCap(target, fill, origin, z0 + x, rec.fillColor, 1.0, a, 1.0f);
            if (extruded) {
                // The lower cap is drawn at 0.78 of the colour and with its normal reversed, so
                // the two ends of a solid can be told apart.
                addCap(target, fill, origin, z0, rec.fillColor, 0.78, a, -1.0f);
                for (const QPolygonF &poly : polygons)
                    addWalls(target, poly, origin, z0, z0 + x, rec.fillColor, a);
            }
        }
        // A flat translucent fill is mirrored. An extruded opaque one moves to the closed list if
        // its new triangles form a closed body that turns outward; one that fails the test stays
        // where it is. The mark limits both steps to this record's fill.
        if (!extruded && blend)
            mirrorSince(target, mark);
        else if (extruded && !blend && closedSoupTurn(cornersSince(target, mark)) > 0)
            moveSince(target, mark, entry.fillsClosed);
    } else if (!meshOwned && extruded && !polygons.isEmpty()) {
        // Without a usable fill an extruded outline still shows its walls, in the stroke's colour
        // or else in grey. They form an open tube without caps, so translucent ones are mirrored
        // like a flat fill.
        const QColor wall = rec.hasStroke ? rec.strokeColor : QColor(150, 150, 150);
        const double a = wall.alphaF() * recordOpacity;
        const bool blend = a < 0.999;
        Accum &target = blend ? entry.fillsBlend : entry.fillsOpaque;
        const AccumMark mark = AccumMark::of(target);
        for (const QPolygonF &poly : polygons) {
            if (tilted)
                addWallsTilted(target, poly, origin, tilt, x, wall, a);
            else
                addWalls(target, poly, origin, z0, z0 + x, wall, a);
        }
        if (blend)
            mirrorSince(target, mark);
    }
    if (strokeInked && !meshOwned) {
        const float r = float(lineInk.redF()), g = float(lineInk.greenF()), bl = float(lineInk.blueF()),
                    a = float(rec.strokeColor.alphaF() * recordOpacity);
        for (const QPolygonF &poly : polygons) {
            // The base outline is drawn in both cases. An extrusion adds the outline at the other
            // end and the lines between them at sharp corners.
            if (tilted) {
                addRingTilted(entry.edges, poly, origin, tilt, 0.0, r, g, bl, a);
                if (extruded) {
                    addRingTilted(entry.edges, poly, origin, tilt, x, r, g, bl, a);
                    addSharpVerticalsTilted(entry.edges, poly, origin, tilt, x, r, g, bl, a);
                }
                continue;
            }
            addRing(entry.edges, poly, origin, z0, r, g, bl, a);
            if (extruded) {
                addRing(entry.edges, poly, origin, z0 + x, r, g, bl, a);
                addSharpVerticals(entry.edges, poly, origin, z0, z0 + x, r, g, bl, a);
            }
        }
    }
    if (tilted) {
        // The plan bounds miss what the tilt lifts out of the plan.
        Bounds3 all;
        for (const Accum *acc : {&entry.fillsOpaque, &entry.fillsBlend, &entry.edges})
            if (!acc->v.empty())
                all.grow(acc->bounds);
        // With no vertices in the three lists there is nothing to measure, and the bounds taken
        // from the plan stay.
        if (!entry.fillsOpaque.v.empty() || !entry.fillsBlend.v.empty() || !entry.edges.v.empty()) {
            entry.boundsCenter = (all.minimum() + all.maximum()) / 2;
            entry.boundsHalf = (all.maximum() - all.minimum()) / 2;
        }
    }
    if (meshObject) {
        // A usable fill gives the mesh its colour. Without one the mesh is white for hidden lines,
        // otherwise it takes the stroke's colour, and grey if there is no visible stroke.
        QColor fillColor = fillable ? rec.fillColor
            : hidden               ? QColor(Qt::white)
            : strokeInked          ? rec.strokeColor
                                   : QColor(150, 150, 150);
        QColor edgeColor = strokeInked ? rec.strokeColor : hidden && !fillable ? QColor(Qt::black) : fillColor.darker(140);
        // A crease of 35 degrees for a rig also turns on the snapping of silhouettes in
        // bakeHiddenLineMesh, which asks for more than 10. The 0.0 of the others becomes 10 and
        // leaves it off.
        bakeSceneMesh3D(meshObject, fillColor, edgeColor, rec.strokeWidthPx, recordOpacity, entry, rigRecord ? 35.0 : 0.0);
    }
}

void BakePipeline::bakeShadedFills(const SceneObject3D &mesh, const std::vector<glm::dvec3> &soup,
                                   const QPointF &origin, bool mirrored, const QColor &fill, double alpha,
                                   Viewport3DBakeEntry &entry)
{
    bool outward = true;
    bool open = false;
    const bool blend = alpha < 0.999;
    Accum *target = blend ? &entry.fillsBlend : &entry.fillsOpaque;
    const quint64 hash = mesh.meshContentHash();
    auto it = m_bakeCache->soupClass.find(hash);
    if (blend) {
        if (it == m_bakeCache->soupClass.end()) {
            const bool closed = isClosedTriangleSoup(mesh.meshVertices());
            const uint8_t cls = uint8_t((closed ? 1 : 0) | (closed && signedVolume6(mesh.meshVertices()) > 0 ? 2 : 0));
            it = m_bakeCache->soupClass.insert(hash, cls);
        }
        open = !(it.value() & 1);
        outward = open || (it.value() & 2);
    } else {
        // Bits 4: turned, 8: outwards, 16: inwards (see closedSoupTurn).
        if (it == m_bakeCache->soupClass.end())
            it = m_bakeCache->soupClass.insert(hash, 0);
        // Bit 4 records that the turn has been measured, which tells a result of 0 from a mesh not
        // looked at yet. An outward mesh ends with 4 + 8 set, and one with no turn keeps 4 alone
        // and is not measured again.
        if (!(it.value() & 4)) {
            const int turn = closedSoupTurn(mesh.meshVertices());
            it.value() |= uint8_t(4 | (turn > 0 ? 8 : 0) | (turn < 0 ? 16 : 0));
        }
        // A body that is closed goes to the closed list with its measured direction. Others stay
        // in the opaque list and are wound as if they ran outward.
        if (it.value() & (8 | 16)) {
            target = &entry.fillsClosed;
            outward = it.value() & 8;
        }
    }
    const AccumMark mark = AccumMark::of(*target);
    // The cached direction is that of the local mesh, and a mirroring placement reverses it. An
    // outward mesh that is mirrored passes false, and an inward one that is mirrored passes true.
    emitSoup(*target, soup, origin, outward != mirrored, fill, float(alpha), true);
    if (open)
        mirrorSince(*target, mark);
}

// In hidden-line mode the mesh goes through bakeHiddenLineMesh and its stored edges are not used,
// because the lines are found from the triangles. Otherwise it gets shaded fills and then its
// stored edges. A null mesh adds nothing.
void BakePipeline::bakeSceneMesh3D(const SceneObject3D *mesh, const QColor &fill, const QColor &edge, double widthPx,
                                   double opacity, Viewport3DBakeEntry &entry, double creaseDeg)
{
    if (!mesh)
        return;
    const std::vector<glm::dvec3> &local = mesh->meshVertices();
    const glm::dmat4 w = mesh->worldMatrix();
    // A mirroring placement turns every triangle inside out: what winds
    // outward locally winds inward in the document.
    const bool mirrored = glm::determinant(glm::dmat3(w)) < 0.0;
    if (m_port.hiddenLineArt().renderMode() == 1) {
        std::vector<glm::dvec3> soup = worldSoup(*mesh);
        // Zero or less stands for the default crease of 10 degrees.
        const double crease = creaseDeg > 0 ? creaseDeg : 10.0;
        // Every placement of one mesh that keeps its shape, or stretches it
        // alike, draws the same art, extracted once in that frame.
        Viewport3DHlEdgeSource shared;
        // When the placement has no such frame, shared.art stays null and bakeHiddenLineMesh
        // extracts the lines from the placed triangles instead.
        if (SharedArtFrame frame; local.size() >= 3 && sharedArtFrameOf(w, mesh->pivotOffset(), frame)) {
            const QString identity = meshArtIdentity(mesh->meshContentHash(), local.size(), frame);
            // The key holds the mesh content, its vertex count and the frame as well as the
            // angles, and the art is built in that frame and not in the document. The function
            // runs on a miss only.
            shared.art = sharedHlArt(hlArtKeyOf(identity, crease, -1.0), nullptr, [&] {
                return buildHlAssetArt(meshInArtFrame(local, frame), hlLineArtOptions(crease, -1.0));
            });
            placeSharedArt(shared, frame);
        }
        // Sharing covers the lines alone; the fills are still made from this placement's own
        // triangles.
        bakeHiddenLineMesh(soup, crease, fill, edge, widthPx, opacity, entry, !mirrored, -1.0,
                           shared.art ? &shared : nullptr, false);
        return;
    }
    const double a = fill.alphaF() * opacity;
    // The fill needs at least one triangle and some opacity. The edges below have a test of their
    // own, so a mesh with a transparent fill can still show its lines.
    if (local.size() >= 3 && a > 0)
        bakeShadedFills(*mesh, worldSoup(*mesh), m_port.bakeOrigin(), mirrored, fill, a, entry);
    const std::vector<glm::dvec3> &edges = mesh->meshEdges();
    const double ea = edge.alphaF() * opacity;
    if (edges.size() >= 2 && ea > 0) {
        const glm::dvec3 pivot = mesh->pivotOffset();
        const QPointF origin = m_port.bakeOrigin();
        // Edges are stored as pairs of end points, and a single point left over at the end is not
        // read.
        for (size_t i = 0; i + 1 < edges.size(); i += 2) {
            const uint32_t i0 = addDocV(entry.edges, glm::dvec3(w * glm::dvec4(edges[i] - pivot, 1.0)), origin,
                                        {0, 0, 1}, float(edge.redF()), float(edge.greenF()), float(edge.blueF()), float(ea));
            const uint32_t i1 = addDocV(entry.edges, glm::dvec3(w * glm::dvec4(edges[i + 1] - pivot, 1.0)), origin,
                                        {0, 0, 1}, float(edge.redF()), float(edge.greenF()), float(edge.blueF()), float(ea));
            entry.edges.idx.insert(entry.edges.idx.end(), {i0, i1});
        }
    }
}

// Bakes the fill unshaded and adds a source for the lines, which emitHiddenLineEdgeQuads can turn
// into quads. The soup must already be in document space. The direction given by outward matters
// where the triangles do not settle it themselves, that is, when they are not closed.
void BakePipeline::bakeHiddenLineMesh(const std::vector<glm::dvec3> &soup, double creaseDeg, const QColor &fill,
                                      const QColor &edge, double widthPx, double opacity, Viewport3DBakeEntry &entry,
                                      bool outward, double secondAngleDeg, const Viewport3DHlEdgeSource *reuse,
                                      bool suppressSmooth) const
{
    if (soup.size() < 3)
        return;
    const double a = fill.alphaF() * opacity;
    if (a > 0) {
        const bool blend = a < 0.999;
        Accum *target = blend ? &entry.fillsBlend : &entry.fillsOpaque;
        bool open = false;
        // A closed translucent soup takes its direction from the sign of its volume. An open one
        // keeps the direction it was given and is mirrored after it has been emitted.
        if (blend) {
            if (isClosedTriangleSoup(soup))
                outward = signedVolume6(soup) > 0;
            else
                open = true;
        } else if (const int turn = reuse && reuse->art
                           // A placement of shared art turns as the art does, or mirrors it.
                           ? reuse->art->closedTurn * (reuse->normalScale < 0 ? -1 : 1)
                           : closedSoupTurn(soup);
                   turn != 0) {
            target = &entry.fillsClosed;
            outward = turn > 0;
        }
        const AccumMark mark = AccumMark::of(*target);
        emitSoup(*target, soup, m_port.bakeOrigin(), outward, fill, float(a), false);
        if (open)
            mirrorSince(*target, mark);
        // The smooth silhouettes it leaves out are the scene effect's, at
        // the view's edge width.
        if (suppressSmooth && m_port.effectsEnabled() && !blend)
            stampOutlineWidthSince(*target, mark, outlineWidthStamp(0.0));
    }
    // Lines fade by a rule of their own, apart from the fill's alpha, so a mesh without a visible
    // fill can still draw its lines.
    const double e = v3d_detail::hiddenLineEdgeFade(opacity);
    if (edge.alphaF() * e <= 0)
        return;
    Viewport3DHlEdgeSource source;
    // The caller's source is copied, not changed, since the colour, width and scale set below
    // belong to this placement.
    if (reuse) {
        source.art = reuse->art;
        source.world = reuse->world;
        source.diagonalScale = reuse->diagonalScale;
        source.normalScale = reuse->normalScale;
        // The edges fade by the diagonal of the placed box, which a rotation
        // changes: measure it on the placed triangles, as an own art would.
        if (source.art && source.art->diagonal > 0) {
            bool any = false;
            glm::dvec3 lo(0.0), hi(0.0);
            for (const glm::dvec3 &p : soup) {
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    continue;
                lo = any ? glm::min(lo, p) : p;
                hi = any ? glm::max(hi, p) : p;
                any = true;
            }
            // For an art with diagonal 5 and a placed box of 3 by 4 by 12 the length is 13 and the
            // scale 2.6, which emitHiddenLineEdgeQuads multiplies back to 13. The length is
            // rounded to float because the art's own diagonal was, so equal boxes give exactly 1.
            if (any)
                source.diagonalScale = double(float(glm::length(hi - lo))) / double(source.art->diagonal);
        }
    } else {
        // This art is extracted from triangles already in document space, so no placement is set
        // on the source.
        source.art = buildHlAssetArt(soup, hlLineArtOptions(creaseDeg, secondAngleDeg));
    }
    // The fills are in the entry by now; a mesh without lines just adds no source.
    if (!source.art || source.art->edges.empty())
        return;
    source.color = edge;
    source.widthPx = widthPx;
    source.alphaFactor = e;
    // Smooth edges are snapped for creases above 10 degrees, so the default crease does not ask
    // for it.
    source.snapSilhouettes = !suppressSmooth && creaseDeg > 10;
    // Smooth edges are left out only while the scene effects are on; without the effects they are
    // still drawn as quads.
    source.skipSmooth = suppressSmooth && m_port.effectsEnabled();
    entry.edgeSources.push_back(std::move(source));
}

// The smooth angle is passed on in radians and the other two in degrees, so a crease of 10 becomes
// about 0.1745. A negative second angle stands for a spacing of 20.
MeshLineArt::Options BakePipeline::hlLineArtOptions(double creaseDeg, double secondAngleDeg) const
{
    MeshLineArt::Options options;
    options.smoothAngleRad = creaseDeg * std::numbers::pi / 180.0;
    options.contourThresholdDeg = m_port.hiddenLineArt().contourThresholdDeg();
    options.bendLineSpacingDeg = secondAngleDeg < 0 ? 20.0 : secondAngleDeg;
    return options;
}

// Adds the angles that shape an art to the identity of its mesh. The start of the crease fade is
// among them, though hlLineArtOptions does not pass it on, because buildHlAssetArt bakes that fade
// into the edges. A new setting that alters the art has to join the key, or old art would be
// reused.
QString BakePipeline::hlArtKeyOf(const QString &identity, double creaseDeg, double secondAngleDeg) const
{
    const HiddenLineArt &hl = m_port.hiddenLineArt();
    // A rig asks for the same few angles for every part it places: their
    // text is written once, not four numbers again for each part.
    struct Angles
    {
        std::array<double, 4> degrees{};
        QString text;
    };
    // Each thread keeps its own four texts, so no lock is needed.
    thread_local std::array<Angles, 4> written;
    thread_local size_t nextWritten = 0;
    const std::array<double, 4> degrees{creaseDeg, secondAngleDeg, hl.contourThresholdDeg(), hl.creaseFadeStartDeg()};
    // The test for empty text keeps unused slots, whose angles are all zero, from matching a
    // request for zeros.
    const auto same = [&degrees](const Angles &a) {
        // Bit for bit, so that a key is only ever shared by the same angles.
        return !a.text.isEmpty() && std::memcmp(a.degrees.data(), degrees.data(), sizeof degrees) == 0;
    };
    auto it = std::find_if(written.begin(), written.end(), same);
    if (it == written.end()) {
        const auto number = [](double v) { return QString::number(v, 'g', 6); };
        // The slots are refilled in turn, so a fifth set of angles overwrites the first. For a
        // crease of 10 and a second angle of -1 the text begins with |10|-1| and goes on with the
        // two settings.
        it = written.begin() + ptrdiff_t(nextWritten++ % written.size());
        it->degrees = degrees;
        it->text = QLatin1Char('|') + number(degrees[0]) + QLatin1Char('|') + number(degrees[1]) + QLatin1Char('|')
            + number(degrees[2]) + QLatin1Char('|') + number(degrees[3]);
    }
    return identity + it->text;
}

// Looks the art up by its key and calls build on a miss. An art that could not be built is not
// stored, so the next request tries again. The soupRef is kept with a new art and holds its data
// alive; on a hit it is not used.
std::shared_ptr<const Viewport3DHlAssetArt>
BakePipeline::sharedHlArt(const QString &key, std::shared_ptr<const void> soupRef,
                          const std::function<std::shared_ptr<Viewport3DHlAssetArt>()> &build)
{
    auto &arts = m_bakeCache->hlAssetArt;
    auto it = arts.find(key);
    if (it == arts.end()) {
        std::shared_ptr<Viewport3DHlAssetArt> art = build();
        if (!art)
            return {};
        art->soupRef = std::move(soupRef);
        it = arts.emplace(key, std::move(art)).first;
    }
    // Set on a hit as well as on a new art, so an art found in the cache is marked as in use too.
    it->second->used = true;
    return it->second;
}

// Turns the topology of a soup into the edges worth drawing, with their width, fade and loose
// ends. What is decided here does not depend on the view or on a placement, which is what lets
// placements share the result.
std::shared_ptr<Viewport3DHlAssetArt> BakePipeline::buildHlAssetArt(const std::vector<glm::dvec3> &soup,
                                                                    const MeshLineArt::Options &options) const
{
    auto art = std::make_shared<Viewport3DHlAssetArt>();
    // Measured once here, so that placements of the art can use the sign instead of testing their
    // own triangles.
    art->closedTurn = closedSoupTurn(soup);
    auto topology = std::make_shared<MeshLineArt::Topology>(MeshLineArt::buildTopology(soup, options));
    art->diagonal = float(glm::length(topology->boundsMax - topology->boundsMin));
    const double s = m_port.hiddenLineArt().creaseFadeStartDeg();
    const double c = topology->contourThresholdDeg;
    for (const MeshLineArt::Edge &te : topology->edges) {
        Viewport3DHlAssetArt::Edge e;
        e.a = te.vertexA;
        e.b = te.vertexB;
        e.faceA = te.faceA;
        e.faceB = te.faceB;
        e.smooth = te.smooth;
        if (te.smooth) {
            // A smooth edge is drawn by the normals of its two faces. One at an open border, where
            // a face index is negative, or with an index past the normals cannot be judged and is
            // dropped.
            if (te.faceA < 0 || te.faceB < 0 || size_t(std::max(te.faceA, te.faceB)) >= topology->faceNormals.size())
                continue;
            const double d = glm::dot(topology->faceNormals[size_t(te.faceA)], topology->faceNormals[size_t(te.faceB)]);
            // Rounding can lift the product of two equal normals just above 1, where acos has no
            // value. Such faces lie flat to each other, so the edge is dropped.
            if (d > 1)
                continue;
            // Faces less than 0.1 degrees apart count as flat and give no edge. The test for -1
            // comes first, so acos is not called below its range, and an edge between opposite
            // faces is kept.
            if (d >= -1 && std::acos(d) * 180.0 / std::numbers::pi < 0.1)
                continue;
            e.widthFactor = 1.2f;
        } else if (te.kind == MeshLineArt::EdgeClass::Silhouette) {
            e.widthFactor = 1.2f;
        } else if (te.kind == MeshLineArt::EdgeClass::Crease) {
            const double dihedral = te.angleDeg;
            if (dihedral < s)
                continue;
            // Maps the angle between the start of the fade and the contour threshold to 0 to 1. If
            // the threshold is not above the start there is no range to fade over, and the crease
            // gets full strength.
            const double t = c > s ? (dihedral - s) / (c - s) : 1.0;
            if (t < 0)
                continue;
            // A smooth step between the two angles. With a start of 10 and a threshold of 30, a
            // crease of 20 degrees gives t = 0.5 and a fade of 0.5, and one of 15 degrees gives t
            // = 0.25 and about 0.156.
            const double fade = t > 1 ? 1.0 : t * t * (3 - 2 * t);
            if (fade < 0.002)
                continue;
            e.fade = float(fade);
        }
        art->edges.push_back(e);
    }
    art->edges.shrink_to_fit();
    // Ends are counted over the edges that were kept, so this has to follow the loop above:
    // dropping a faint crease may leave its neighbour with a loose end.
    std::vector<int> uses(topology->vertices.size(), 0);
    for (const auto &e : art->edges) {
        if (e.a < uses.size())
            ++uses[e.a];
        if (e.b < uses.size())
            ++uses[e.b];
    }
    for (auto &e : art->edges) {
        // An end used by a single edge is loose. In a chain from A over B to C the counts are 1, 2
        // and 1, so A and C are loose and B is not.
        e.aDangling = e.a < uses.size() && uses[e.a] < 2;
        e.bDangling = e.b < uses.size() && uses[e.b] < 2;
    }
    // The topology stays with the art, because the edges hold indices into its vertices and face
    // normals. It is moved last, as the code above still reads it.
    art->topology = std::move(topology);
    return art;
}

// Builds fills and edge quads once for many instances. The soup must be in the same frame as the
// art, since the edges take their positions from the art and the fills from the soup.
HlInstanceGeometry BakePipeline::buildHlInstanceGeometry(const std::vector<glm::dvec3> &frameSoup,
                                                         const std::shared_ptr<const Viewport3DHlAssetArt> &art,
                                                         bool fills, bool snapSilhouettes, bool skipSmooth) const
{
    // As a placement at the art's own frame bakes it, about no origin:
    // white, at width factor 1 and the art's own diagonal, each row giving
    // its colours, width and size.
    HlInstanceGeometry g;
    const QPointF none(0.0, 0.0);
    if (fills && frameSoup.size() >= 3) {
        const int turn = art->closedTurn;
        // A part that is closed as a whole goes to the closed list with the direction the art
        // measured. A turn of 0 means it is not, and its pieces are then sorted one by one.
        if (turn != 0) {
            emitSoup(g.fillsClosed, frameSoup, none, turn >= 0, QColor(Qt::white), 1.0f, false);
        } else {
            // The closed pieces of a part open elsewhere hide their own back
            // faces as a closed part does; wound as they come, so that lit
            // or not they shade as before.
            const SoupSplit split = splitOutwardClosedPieces(frameSoup);
            emitSoup(g.fillsClosed, split.outwardClosed, none, true, QColor(Qt::white), 1.0f, false);
            emitSoup(g.fillsOpaque, split.rest, none, true, QColor(Qt::white), 1.0f, false);
        }
    }
    Viewport3DHlEdgeSource source;
    source.art = art;
    source.color = QColor(Qt::white);
    source.snapSilhouettes = snapSilhouettes;
    source.skipSmooth = skipSmooth;
    // The zero origin is passed explicitly, because a null one would make the edges relative to
    // the bake origin while the fills are not.
    emitHiddenLineEdgeQuads(source, g.quads, &none);
    return g;
}

// Writes a quad for each edge of the source that is to be drawn, appending to what the accumulator
// holds. A null origin stands for the bake origin. A source without art, edges or topology, or
// with no opacity, adds nothing.
void BakePipeline::emitHiddenLineEdgeQuads(const Viewport3DHlEdgeSource &source, EdgeQuadAccum &out,
                                           const QPointF *origin) const
{
    const QPointF &about = origin ? *origin : m_port.bakeOrigin();
    if (!source.art || source.art->edges.empty() || !source.art->topology)
        return;
    const double a = source.color.alphaF() * source.alphaFactor;
    if (a <= 0)
        return;
    const auto &art = *source.art;
    const auto &verts = art.topology->vertices;
    const auto &normals = art.topology->faceNormals;
    // Called once per edge source into one accumulator: no exact reserve,
    // which would copy it for every source.
    const float diag = float(art.diagonal * source.diagonalScale);
    const glm::dmat3 nm(source.world);
    const float r = float(source.color.redF()), g = float(source.color.greenF()), b = float(source.color.blueF());
    const double endpointFade = m_port.hiddenLineArt().endpointFade();
    for (const auto &e : art.edges) {
        if (e.smooth && source.skipSmooth)
            continue;
        // An edge that names a vertex outside the topology is skipped, as its position cannot be
        // read.
        if (e.a >= verts.size() || e.b >= verts.size())
            continue;
        const QVector3D p = bakedPoint(glm::dvec3(source.world * glm::dvec4(verts[e.a], 1.0)), about);
        const QVector3D q = bakedPoint(glm::dvec3(source.world * glm::dvec4(verts[e.b], 1.0)), about);
        QVector3D n1, n2;
        if (e.smooth) {
            auto faceNormal = [&](int32_t f) {
                // A missing face gives a zero normal instead of a read outside the list.
                if (f < 0 || size_t(f) >= normals.size())
                    return QVector3D();
                // The linear part of the placement carries the normals directly. That is right for
                // turns, mirrorings and even scaling; a placement that stretched the axes
                // differently would lean them off their faces.
                glm::dvec3 n = nm * normals[size_t(f)];
                const double len = glm::length(n);
                if (len > 1e-12)
                    n /= len;
                // The factor is applied after the length has been set to 1, so a negative one
                // reverses the normal for a mirrored placement.
                return bakedDir(n * source.normalScale);
            };
            n1 = faceNormal(e.faceA);
            n2 = faceNormal(e.faceB);
        }
        // The two ends have alphas of their own, so an edge with one loose end fades along its
        // length towards that end.
        const float alphaP = float(e.fade * a * (e.aDangling ? endpointFade : 1.0));
        const float alphaQ = float(e.fade * a * (e.bDangling ? endpointFade : 1.0));
        const float width = float(e.widthFactor * source.widthPx);
        // The flag is 0 for an edge that is not smooth, 1 for a smooth one and 2 for a smooth one
        // whose silhouette is snapped.
        const float flag = !e.smooth ? 0.0f : source.snapSilhouettes ? 2.0f : 1.0f;
        // Two vertices stand at p and two at q, each naming the other end as its partner. As the
        // direction is reversed at q, side -1 there lies opposite side -1 at p, so the four run
        // around the quad and its triangles share the diagonal from k0 to k0 + 2.
        const uint32_t k0 = out.addV(p, q, n1, n2, -1, width, flag, diag, r, g, b, alphaP);
        out.addV(p, q, n1, n2, 1, width, flag, diag, r, g, b, alphaP);
        out.addV(q, p, n1, n2, -1, width, flag, diag, r, g, b, alphaQ);
        out.addV(q, p, n1, n2, 1, width, flag, diag, r, g, b, alphaQ);
        out.idx.insert(out.idx.end(), {k0, k0 + 1, k0 + 2, k0, k0 + 2, k0 + 3});
    }
}

} // namespace VRO
