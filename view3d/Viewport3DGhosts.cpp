// The align/distribute and duplicate-array ghosts of the plan, drawn in 3D
// at the heights the objects would end up at, and the 3D form of quick
// duplicate.
#include "view3d/Viewport3D.h"

#include "ops/TransformOps.h"
#include "render2d/PathTessellator.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "tools/AlignDistributePreview.h"
#include "tools/DuplicateArrayPreview.h"
#include "tools/GhostPreview.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3DInternal.h"

#include <QCursor>
#include <QQuickItem>
#include <QQuickView>

#include <algorithm>

namespace VRO {

using namespace v3d_detail;

namespace {

constexpr double kGhostOpacity = 0.3;

void addGhostRecord(Accum &fill, Accum &line, const Renderable2D &record, const QTransform &transform, double z,
                    const QPointF &origin)
{
    for (const GhostPreviewInk &ink : ghostPreviewInk(record)) {
        const QPainterPath path = transform.map(ink.path);
        if (ink.isFill) {
            const SolidFillMesh mesh = PathTessellator::tessellateFillSolid(path);
            if (!mesh.indices.isEmpty())
                addCap(fill, mesh, origin, z, ink.color, 1.0, kGhostOpacity * ink.opacity * ink.color.alphaF(), 1.0f);
            continue;
        }
        const float r = float(ink.color.redF()), g = float(ink.color.greenF()), b = float(ink.color.blueF());
        const float a = float(ink.color.alphaF() * kGhostOpacity);
        for (const QPolygonF &polygon : path.toSubpathPolygons()) {
            for (qsizetype i = 1; i < polygon.size(); ++i) {
                const QPointF &p = polygon[i - 1], &q = polygon[i];
                line.idx.push_back(line.addV(float(p.x() - origin.x()), float(z), float(p.y() - origin.y()), 0, 1, 0,
                                             r, g, b, a));
                line.idx.push_back(line.addV(float(q.x() - origin.x()), float(z), float(q.y() - origin.y()), 0, 1, 0,
                                             r, g, b, a));
            }
        }
    }
}

double ownerZ(const GhostPreviewRecord &record)
{
    return record.object ? record.object->worldTransform().location.z : 0.0;
}

} // namespace

void Viewport3D::connectGhostPreviews()
{
    connect(&AlignDistributePreview::instance(), &AlignDistributePreview::changed, this,
            &Viewport3D::updateGhostPreviews);
    connect(&DuplicateArrayPreview::instance(), &DuplicateArrayPreview::changed, this,
            &Viewport3D::updateGhostPreviews);
    // A rebuild may have bound the scene for the first time or moved what
    // the ghosts and the route are drawn from.
    connect(this, &Viewport3D::rebuilt, this, &Viewport3D::updateGhostPreviews);
    connect(this, &Viewport3D::rebuilt, this, &Viewport3D::rebuildNumberingPreview);
}

SceneGeometry3D *Viewport3D::overlayGeometry(const QString &name) const
{
    QQuickItem *root = m_quickView ? m_quickView->rootObject() : nullptr;
    if (!root)
        return nullptr;
    if (m_overlayRoot != root) {
        m_overlayRoot = root;
        m_overlayGeometries.clear();
    }
    QPointer<SceneGeometry3D> &known = m_overlayGeometries[name];
    if (!known)
        known = root->findChild<SceneGeometry3D *>(name);
    return known;
}

void Viewport3D::updateGhostPreviews()
{
    SceneGeometry3D *fillGeometry = overlayGeometry(QStringLiteral("geomAlignPreviewFill"));
    SceneGeometry3D *lineGeometry = overlayGeometry(QStringLiteral("geomAlignPreview"));
    Scene2DRenderer *renderer = m_sourceObject ? m_sourceRenderer : nullptr;
    if (!fillGeometry || !lineGeometry || !renderer)
        return;
    const AlignDistributePreview &align = AlignDistributePreview::instance();
    const DuplicateArrayPreview &array = DuplicateArrayPreview::instance();
    const bool alignActive = m_document && align.document == m_document && !align.targets.isEmpty();
    const bool arrayActive = m_document && array.document == m_document && !array.ghosts.isEmpty();
    Accum fill, line;
    if (arrayActive) {
        for (const DuplicateArrayPreview::Ghost &ghost : array.ghosts)
            for (const GhostPreviewRecord &record :
                 resolveGhostPreviewRecords(*renderer, m_document->objectById(ghost.sourceId)))
                if (record.renderable)
                    addGhostRecord(fill, line, *record.renderable, ghost.transform,
                                   ownerZ(record) + ghost.elevationDelta, bakeOrigin);
    }
    if (alignActive) {
        for (auto it = align.targets.cbegin(); it != align.targets.cend(); ++it) {
            auto *object = qobject_cast<SceneObject *>(m_document->objectById(it.key()));
            if (!object)
                continue;
            const glm::dvec3 &from = object->location();
            const glm::dvec3 &to = it.value();
            const QTransform shift = QTransform::fromTranslate(to.x - from.x, to.y - from.y);
            for (const GhostPreviewRecord &record : resolveGhostPreviewRecords(*renderer, object))
                if (record.renderable)
                    addGhostRecord(fill, line, *record.renderable, shift, (to.z - from.z) + ownerZ(record),
                                   bakeOrigin);
        }
    }
    loadAccum(fillGeometry, fill, false);
    loadAccum(lineGeometry, line, true);
}

void Viewport3D::startQuickDuplicate3D()
{
    Document *document = m_document;
    if (!document || !m_sourceObject || !m_sourceEdit.selectedObjects)
        return;
    QList<DocumentObject *> candidates;
    for (DocumentObject *selected : m_sourceEdit.selectedObjects()) {
        DocumentObject *target = m_sourcePick.selectionTarget ? m_sourcePick.selectionTarget(selected) : selected;
        auto *object = qobject_cast<SceneObject *>(target);
        if (!object || object->isOnLockedDesignLayer() || candidates.contains(object))
            continue;
        candidates.append(object);
    }
    if (candidates.isEmpty()) {
        showReadout(tr("Select an object first, then Q to duplicate"), mapFromGlobal(QCursor::pos()));
        return;
    }
    // Another edit still open takes no copies into its step.
    if (document->hasActiveTransaction())
        return;
    double offset = 500.0;
    for (DocumentObject *candidate : std::as_const(candidates)) {
        const QRectF bounds = static_cast<SceneObject *>(candidate)->worldBounds();
        offset = std::max(offset, 0.15 * std::max(bounds.width(), bounds.height()));
    }
    document->openTransaction(QStringLiteral("Duplicate"));
    const QList<SceneObject *> copies = Ops::duplicate(document, candidates, {offset, offset, 0.0});
    if (copies.isEmpty()) {
        // Nothing was copied: whatever the attempt made goes with its step.
        document->rollbackTransaction();
        return;
    }
    document->commitTransaction();
    if (m_selectOnSource)
        m_selectOnSource(QList<DocumentObject *>(copies.cbegin(), copies.cend()));
    scheduleStructuralRebuild();
}

} // namespace VRO
