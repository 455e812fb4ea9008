// Selection in 3D: clicks, boxes and double-clicks change the source
// canvas's selection and edit levels under its own rules; the view keeps no
// selection of its own, only the mask its outline is drawn from.
#include "view3d/SelectionPresenter.h"

#include "render2d/PathTessellator.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/CompositeObject.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/SphereObject.h"
#include "view3d/MeshModelList.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/PickService.h"
#include "view3d/Viewport3DInternal.h"
#include "view3d/Viewport3DPick.h"


#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace VRO {

namespace {

// A plane as a unit normal and an offset: of(p) is the signed distance of p, positive on the side
// n points to and zero on the plane. It is a true distance only while n has length 1, so whoever
// fills n must divide by its length first.
struct Plane
{
    glm::dvec3 n{0.0};
    double offset = 0.0;
    double of(const glm::dvec3 &p) const { return glm::dot(n, p) + offset; }
};

} // namespace

SelectionPresenter::SelectionPresenter(SelectionHost &host, const PickSource &source, const PickService &pick)
    : m_host(host)
    , m_source(source)
    , m_pick(pick)
{
}

// Asks the host for the bake origin on each call, so the ray follows a bake whose origin has
// moved. Callers drop the click when this returns false, as origin and dir are then not to be
// used.
bool SelectionPresenter::rayFromBaked(double ox, double oy, double oz, double dx, double dy, double dz,
                                      glm::dvec3 &origin, glm::dvec3 &dir) const
{
    return v3d_detail::rayFromBaked(m_host.bakeOrigin(), ox, oy, oz, dx, dy, dz, origin, dir);
}

// The pick service turns the ray or the hit into one target, the modifiers decide how that target
// changes a copy of the canvas's selection, and the copy is then set back whole through the host.
void SelectionPresenter::pickSelect(bool hit, const QVector3D &scenePos, double ox, double oy, double oz, double dx,
                                    double dy, double dz, double wpp, int modifiers, const QString &meshObjectId)
{
    if (!m_host.sourceSelects())
        return;
    const bool add = m_host.selectAdds(modifiers);
    // Adding wins when the modifiers held mean both, so at most one of the two flags is true.
    const bool remove = !add && m_host.selectRemoves(modifiers);
    glm::dvec3 origin, dir;
    if (!rayFromBaked(ox, oy, oz, dx, dy, dz, origin, dir))
        return;
    DocumentObject *target = m_pick.object(hit, scenePos, origin, dir, wpp, meshObjectId);
    QList<DocumentObject *> selection;
    // A miss is reported to the canvas with the id that blocked it, if any. Only a plain click
    // then clears the selection; with a modifier held, a click beside the target must not lose
    // what was gathered so far.
    if (!target) {
        m_host.reportBlocked(m_pick.blockedId());
        if (!add && !remove)
            m_host.select({});
        m_host.selectionActed();
        return;
    }
    selection = m_host.selection();
    if (add) {
        // Adding works as a toggle: removeOne() returns false only if the target was not selected.
        // From [A, B], a click on B leaves [A], and a click on C gives [A, B, C].
        if (!selection.removeOne(target))
            selection.append(target);
    } else if (remove) {
        selection.removeAll(target);
    } else {
        selection = {target};
    }
    m_host.select(selection);
    m_host.selectionActed();
}

// Turns the four corner rays into a volume of five planes, tests the pick index's boxes against
// it, and maps the records that pass to selection targets. Malformed rays return before the
// selection is touched.
void SelectionPresenter::marqueeSelect(const QVariantList &cornerRays, bool crossing, int modifiers)
{
    Document *document = m_source.document();
    if (!document || !m_source.renderer() || !m_host.sourceSelects())
        return;
    if (cornerRays.size() != 4)
        return;
    const bool add = m_host.selectAdds(modifiers);
    const bool remove = !add && m_host.selectRemoves(modifiers);
    const QPointF bakeOrigin = m_host.bakeOrigin();
    std::array<glm::dvec3, 4> N, D, F;
    for (int i = 0; i < 4; ++i) {
        const QVariantList ray = cornerRays[i].toList();
        if (ray.size() != 6)
            return;
        std::array<double, 6> r{};
        for (int k = 0; k < 6; ++k) {
            bool ok = false;
            r[k] = ray[k].toDouble(&ok);
            if (!ok || !std::isfinite(r[k]))
                return;
        }
        // Baked space has height in y and document y in z, so the last two components swap, and
        // the bake origin shifts only document x and y. With the origin at (100, 50), a baked
        // start of (1, 2, 3) becomes (101, 53, 2).
        N[i] = glm::dvec3(r[0] + bakeOrigin.x(), r[2] + bakeOrigin.y(), r[1]);
        D[i] = glm::dvec3(r[3], r[5], r[4]);
        if (glm::length(D[i]) < 1e-12)
            return;
        // One direction length along the ray, used only as a second point to span the planes; it
        // does not limit how far the box reaches.
        F[i] = N[i] + D[i];
    }
    // The mean of the eight points lies within the volume and later tells which side of each plane
    // is the inside. The mean start and the summed direction serve the fifth plane.
    glm::dvec3 centre(0.0), nearMean(0.0), sumDir(0.0);
    for (int i = 0; i < 4; ++i) {
        centre += N[i] + F[i];
        nearMean += N[i];
        sumDir += D[i];
    }
    centre /= 8.0;
    nearMean /= 4.0;
    std::array<Plane, 5> planes;
    bool valid = true;
    for (int k = 0; k < 4; ++k) {
        // Each side plane goes through ray k and a point on the next corner's ray, with corner 3
        // wrapping to corner 0. Taking the next ray's F and not its N keeps the product usable
        // when all rays start at one point, as in a perspective view.
        glm::dvec3 n = glm::cross(F[k] - N[k], F[(k + 1) % 4] - N[k]);
        const double len = glm::length(n);
        // Two neighbouring rays that coincide, as for a box with no width, span no plane. The code
        // goes on with nothing qualified instead of returning, so a plain empty box still clears
        // the selection.
        if (len < 1e-12) {
            valid = false;
            break;
        }
        planes[k].n = n / len;
        planes[k].offset = -glm::dot(planes[k].n, N[k]);
        // Flips the plane when the centre is on its negative side, so inside is positive whichever
        // way round the corners were given.
        if (planes[k].of(centre) < 0.0) {
            planes[k].n = -planes[k].n;
            planes[k].offset = -planes[k].offset;
        }
    }
    if (valid) {
        const double len = glm::length(sumDir);
        if (len < 1e-12) {
            valid = false;
        } else {
            // The fifth plane passes through the mean ray start and faces along the view, which
            // keeps out boxes behind the start. There is no far plane, so depth is unlimited.
            planes[4].n = sumDir / len;
            planes[4].offset = -glm::dot(planes[4].n, nearMean);
        }
    }

    std::vector<const Renderable2D *> qualified;
    const bool editing = m_source.editContextOpen();
    // A null scope has two meanings here: outside an edit context it is not consulted, while
    // inside one it lets nothing qualify.
    const QSet<UniqueId> *scope = editing ? m_source.editScope() : nullptr;
    // The box test first, on the index alone; the record's own state and
    // the canvas's rules only for what the box holds.
    const auto consider = [&](const PickService::IndexEntry &e) {
        if (e.chrome)
            return;
        std::array<glm::dvec3, 8> corners;
        // The bits of c choose low or high on each axis: c = 5 is binary 101 and gives x1, y0, zt.
        for (int c = 0; c < 8; ++c)
            corners[c] = glm::dvec3(c & 1 ? e.x1 : e.x0, c & 2 ? e.y1 : e.y0, c & 4 ? e.zt : e.zb);
        bool qualifies = true;
        for (const Plane &plane : planes) {
            int inside = 0;
            for (const glm::dvec3 &c : corners)
                inside += plane.of(c) >= -1e-6 ? 1 : 0;
            // A crossing box rejects an entry only if all eight corners are outside one plane; an
            // enclosing box rejects it as soon as one corner is. An entry with three corners
            // inside a plane thus passes the first test and fails the second. The small tolerance
            // counts corners lying on a plane as inside.
            if (crossing ? inside == 0 : inside != 8) {
                qualifies = false;
                break;
            }
        }
        if (!qualifies)
            return;
        const Renderable2D *rec = m_pick.indexRecord(e);
        if (!rec || !rec->isShown() || rec->isChrome || rec->pickExcluded)
            return;
        if (editing && (!scope || !scope->contains(rec->id)))
            return;
        if (m_source.bandUnselectable(rec->id))
            return;
        qualified.push_back(rec);
    };
    if (valid)
        for (const PickService::IndexEntry &e : m_pick.index(true))
            consider(e);
    // The table is walked for speed; the hits keep the draw order.
    std::sort(qualified.begin(), qualified.end(), Renderable2DRankLess());
    QList<DocumentObject *> hits;
    QSet<const DocumentObject *> collected;
    for (const Renderable2D *rec : qualified) {
        DocumentObject *object = document->objectById(rec->id);
        if (!object)
            continue;
        DocumentObject *target = m_source.selectionTarget(object);
        // Several records can lead to one target, for instance members of one group. The set keeps
        // each target once, at the place of its first record in draw order.
        if (target && !collected.contains(target)) {
            collected.insert(target);
            hits.append(target);
        }
    }

    QList<DocumentObject *> selection = m_host.selection();
    // Unlike a click, an adding box does not toggle: with [A] selected, a box over A and B gives
    // [A, B].
    if (add) {
        for (DocumentObject *object : std::as_const(hits))
            if (!selection.contains(object))
                selection.append(object);
    } else if (remove) {
        selection.removeIf([&](DocumentObject *object) { return collected.contains(object); });
    } else {
        selection = hits;
    }
    m_host.select(selection);
    m_host.selectionActed();
}

// Works on the leaf under the ray, not on the selection target, since the target may be the very
// container to be entered. Text opens its editor before containers are considered; true means the
// double-click was used.
bool SelectionPresenter::objectDoubleClick(bool hit, const QVector3D &scenePos, double ox, double oy, double oz,
                                           double dx, double dy, double dz, double wpp, const QString &meshObjectId)
{
    if (!m_host.inSelectMode())
        return false;
    glm::dvec3 origin, dir;
    if (!rayFromBaked(ox, oy, oz, dx, dy, dz, origin, dir))
        return false;
    DocumentObject *leaf = m_pick.leaf(hit, scenePos, origin, dir, wpp, meshObjectId);
    if (auto *text = qobject_cast<TextObject *>(leaf)) {
        m_host.editText(text);
        return true;
    }
    return leaf && m_host.enterContainer(leaf);
}

void SelectionPresenter::popContainerLevel()
{
    m_host.popEditContext();
}

bool SelectionPresenter::containerEditActive() const
{
    return m_source.editContextOpen();
}

QString SelectionPresenter::containerEditBreadcrumb() const
{
    return m_host.breadcrumb();
}

// Only stores the pointers, without taking ownership or drawing anything. rebuildMask() does
// nothing until both are set.
void SelectionPresenter::setMaskGeometries(SceneGeometry3D *fill, SceneGeometry3D *line)
{
    m_maskFill = fill;
    m_maskLine = line;
}

// Rebuilds the whole mask from the canvas's current selection: first the selected ids with group
// members added, then a shape for each shown record, then the triangles of objects that carry
// their own mesh. Triangles gather in one buffer and line segments in another, and both are loaded
// at the end.
void SelectionPresenter::rebuildMask()
{
    Document *document = m_source.document();
    Scene2DRenderer *renderer = m_source.renderer();
    if (!renderer || !m_host.sourceShowsSelection() || !m_maskFill || !m_maskLine)
        return;
    // A hidden view draws the mask when it is shown again. Not by a rebuild
    // then: one that ended hidden, a large drawing's made over turns, would
    // be made again in one go. The records are unchanged, so the pick's
    // index stays.
    if (!m_host.shown()) {
        m_maskPending = true;
        return;
    }
    m_maskPending = false;
    // Kept so that maskChanged() is emitted only when the selection turns from empty to non-empty
    // or back. Going from one selected object to another reloads the geometries without the
    // signal.
    const bool hadSelection = m_hasSelection;
    const QList<DocumentObject *> selected = m_host.selection();
    m_hasSelection = !selected.isEmpty();
    if (!m_hasSelection) {
        m_maskFill->clearMeshData();
        m_maskLine->clearMeshData();
        if (hadSelection)
            Q_EMIT maskChanged();
        return;
    }
    using namespace v3d_detail;
    const QPointF origin = m_host.bakeOrigin();
    const QColor white(255, 255, 255);
    const glm::dvec3 upBaked(0.0, 0.0, 1.0);
    Accum fill, line;
    // A group's members carry the records: the ids the highlight covers.
    QList<UniqueId> ids;
    QSet<UniqueId> seen;
    // A group and its child can both be selected; the set stops the child from being drawn twice.
    const auto note = [&](const DocumentObject *object) {
        if (object && !seen.contains(object->id())) {
            seen.insert(object->id());
            ids.append(object->id());
        }
    };
    for (DocumentObject *object : selected) {
        note(object);
        if (auto *group = qobject_cast<SceneGroup *>(object))
            for (const SceneObject *child : group->descendantSceneObjects())
                note(child);
    }
    for (const UniqueId &id : std::as_const(ids)) {
        Renderable2D *rec = renderer->records.value(id, nullptr);
        if (!rec || !rec->isShown())
            continue;
        // The caps below read the record's fill triangles, so a solid fill marked dirty gets its
        // mesh ensured first.
        if (rec->geometryDirty && rec->fillKind == Renderable2D::FillSolid)
            renderer->ensureMesh(*rec);
        const SceneObject *object =
            document ? v3d_detail::recordSceneObject(*document, document->objectById(id), *rec) : nullptr;
        if (object) {
            // Objects shown by a 3D model or mesh get no flat footprint in the mask: an instance
            // with a model asset, a child of a computed object with mesh vertices, and a member of
            // a composite that owns a 3D renderable.
            const auto *instance = qobject_cast<const AssetInstance *>(object);
            if (instance && !instance->model3DAssetId().isEmpty())
                continue;
            const DocumentObject *parent = object->parentGroupLink().linkedObject();
            if (const auto *computed = qobject_cast<const ComputedGeometryObject *>(parent);
                computed && computed->threeD() && !computed->threeD()->meshVertices().empty())
                continue;
            if (const auto *group = qobject_cast<const SceneGroup *>(parent);
                group && (qobject_cast<const CompositeObject *>(group) || instance)
                && m_pick.groupOwnsRenderable3D(group, 0))
                continue;
        }
        double zb = 0.0, zt = 0.0;
        v3d_detail::recordHeights(object, zb, zt);
        // The extrusion height. Zero means a flat shape, which needs neither walls nor a second
        // cap.
        const double e = zt - zb;
        TiltedXf xf;
        bool tilted = false;
        if (object) {
            const glm::dvec3 r = object->worldTransform().rotation;
            // Only a turn about x or y takes the shape out of the horizontal plane and needs the
            // tilted transform. If that transform is not valid, the shape is drawn upright.
            if (r.x != 0.0 || r.y != 0.0) {
                xf = TiltedXf::from(object);
                tilted = xf.valid;
            }
        }
        const QRectF b = rec->worldBounds.normalized();
        if (qobject_cast<const SphereObject *>(object)) {
            const double radius = std::max(b.width(), b.height()) / 2.0;
            if (radius > 1e-9) {
                // The sphere rests on zb: bounds of 4 by 4 with zb at 1 give radius 2 and a centre
                // at height 3.
                const glm::dvec3 c(b.center().x(), b.center().y(), zb + radius);
                const uint32_t first = fill.vertexCount();
                for (int k = 0; k <= 12; ++k) {
                    const double polar = k * std::numbers::pi / 12.0;
                    // Each of the 13 rings has 19 vertices, the last at the same place as the
                    // first, so the index step from ring to ring is 19, not 18.
                    for (int l = 0; l <= 18; ++l) {
                        const double azimuth = l * 2.0 * std::numbers::pi / 18.0;
                        const glm::dvec3 n(std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth),
                                           std::cos(polar));
                        const double s = 0.55 + 0.45 * std::max(0.0, 0.37 * n.x + 0.76 * n.z + 0.53 * n.y);
                        addDocV(fill, c + radius * n, origin, n, float(s), float(s), float(s), 1.0f);
                    }
                }
                for (uint32_t k = 0; k < 12; ++k)
                    for (uint32_t l = 0; l < 18; ++l) {
                        // For k = 1 and l = 2, i is first + 21, and the cell's triangles are 21,
                        // 22, 40 and 22, 41, 40 counted from first.
                        const uint32_t i = first + k * 19 + l;
                        fill.idx.insert(fill.idx.end(), {i, i + 1, i + 19, i + 1, i + 20, i + 19});
                    }
            }
            continue;
        }
        const QList<QPolygonF> outlines = rec->worldPath.toSubpathPolygons();
        const bool textured = rec->fillKind == Renderable2D::FillTexture || rec->fillKind == 2;
        const auto quad = [&] {
            std::array<QPointF, 4> q;
            if (rec->hasTextureQuad)
                q = {rec->textureQuad[0], rec->textureQuad[1], rec->textureQuad[2], rec->textureQuad[3]};
            else
                q = {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()};
            // The corners run top-left, top-right, bottom-left, bottom-right, not around the edge,
            // so the two triangles share the diagonal between the second and third.
            const uint32_t first = fill.vertexCount();
            for (const QPointF &p : q)
                addDocV(fill, tilted ? xf.docPoint(p, 0.0) : glm::dvec3(p.x(), p.y(), zb), origin,
                        tilted ? xf.n : upBaked, 1, 1, 1, 1);
            fill.idx.insert(fill.idx.end(), {first, first + 1, first + 2, first + 1, first + 3, first + 2});
        };
        const auto walls = [&] {
            for (const QPolygonF &poly : outlines) {
                if (tilted)
                    addWallsTilted(fill, poly, origin, xf, e, white, 1.0);
                else
                    addWalls(fill, poly, origin, zb, zt, white, 1.0);
            }
        };
        if (rec->fillKind == Renderable2D::FillSolid && !rec->fineFill().indices.isEmpty()) {
            // Tilted caps take heights along the object's own axis, e and 0, where upright ones
            // take the document heights zt and zb.
            if (tilted) {
                addCapTilted(fill, rec->fineFill(), origin, xf, e, white, 1.0, 1.0, 1.0);
                if (e != 0.0)
                    addCapTilted(fill, rec->fineFill(), origin, xf, 0.0, white, 1.0, 1.0, -1.0);
            } else {
                addCap(fill, rec->fineFill(), origin, zt, white, 1.0, 1.0, 1.0f);
                if (e != 0.0)
                    addCap(fill, rec->fineFill(), origin, zb, white, 1.0, 1.0, -1.0f);
            }
            if (e != 0.0)
                walls();
        } else if (e != 0.0) {
            // An extruded shape without fill triangles is masked by its walls alone; the quad
            // stands in only for a textured record that has no outline.
            if (!outlines.isEmpty())
                walls();
            else if (textured)
                quad();
        } else if (textured) {
            quad();
        } else {
            for (const QPolygonF &poly : outlines) {
                if (poly.size() < 2)
                    continue;
                // Draws the segments between neighbouring points and adds none from last to first:
                // four points give three segments, each with two vertices of its own.
                for (qsizetype i = 0; i + 1 < poly.size(); ++i) {
                    const auto at = [&](const QPointF &p) {
                        return tilted ? xf.docPoint(p, 0.0) : glm::dvec3(p.x(), p.y(), zb);
                    };
                    line.idx.push_back(addDocV(line, at(poly[i]), origin, upBaked, 1, 1, 1, 1));
                    line.idx.push_back(addDocV(line, at(poly[i + 1]), origin, upBaked, 1, 1, 1, 1));
                }
            }
        }
    }
    for (const UniqueId &id : std::as_const(ids)) {
        const auto *mesh = qobject_cast<const SceneObject3D *>(document ? document->objectById(id) : nullptr);
        // Objects whose mesh comes from an asset are passed over, as are those with too few
        // vertices for one triangle.
        if (!mesh || !mesh->meshAssetId().isEmpty() || mesh->meshVertices().size() <= 2)
            continue;
        const glm::dmat4 w = mesh->worldMatrix();
        const glm::dvec3 pivot = mesh->pivotOffset();
        const auto &v = mesh->meshVertices();
        // Every three vertices form a triangle, and a remainder is dropped: seven vertices give
        // two triangles. The pivot is subtracted before the world matrix applies, so rotation and
        // scale act about it.
        for (size_t i = 0; i + 2 < v.size(); i += 3)
            for (size_t k = 0; k < 3; ++k)
                fill.idx.push_back(
                    addDocV(fill, glm::dvec3(w * glm::dvec4(v[i + k] - pivot, 1.0)), origin, upBaked, 1, 1, 1, 1));
    }
    v3d_detail::loadAccum(m_maskFill, fill, false);
    v3d_detail::loadAccum(m_maskLine, line, true);
    // Emitted after both geometries are loaded, so a listener that reads them finds the new mask.
    if (hadSelection != m_hasSelection)
        Q_EMIT maskChanged();
}

} // namespace VRO
