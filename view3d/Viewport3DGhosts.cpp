// What redraws the plan's previews in 3D, and the 3D form of quick
// duplicate.
#include "view3d/Viewport3D.h"

#include "ops/TransformOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"

#include <QCursor>

#include <algorithm>

namespace VRO {

// The selection copied at once, diagonally off by 15 % of the largest plan
// extent (at least 500), in one "Duplicate" step.
void Viewport3D::startQuickDuplicate3D()
{
    Document *document = m_link.document();
    const SceneSourcePort *source = sourcePort();
    if (!document || !source || !source->offers().edits)
        return;
    QList<DocumentObject *> candidates;
    for (DocumentObject *selected : source->selectedObjects()) {
        DocumentObject *target = source->selectionTargetFor(selected);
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
    if (SceneSourcePort *now = sourcePort(); now && now->offers().select)
        now->setSelectedObjects(QList<DocumentObject *>(copies.cbegin(), copies.cend()));
    scheduleStructuralRebuild();
}

} // namespace VRO
