/*
 * Keeps the canvas selection, a set of ids, in step with the providers' selected flags, the
 * renderer's highlight, the active tool and a shared selection model. Changes made on this canvas
 * go through setSelectedObjects(), which ends by publishing the ids; changes from the shared model
 * are taken in by syncSharedSelectionNow(), which does not publish. Both end in
 * onSelectionChanged(), which updates highlight, tool and listeners in that order. The preview
 * methods hand a running transform to the renderer and lift or drop the affected records around
 * it.
 */
#include "canvas/Canvas2DView.h"

#include "canvas/CanvasParts.h"
#include "canvas/SelectionModel.h"
#include "render2d/providers/CategoryVisibility.h"
#include "render2d/providers/ViewProvider.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagRegistry.h"
#include "tools/TransformTool.h"
#include "widgets/theme/ThemeManager.h"

#include <algorithm>

namespace VRO {

void Canvas2DView::setSelectedObjects(const QList<DocumentObject *> &objects)
{
    // The old flags are cleared while the set still holds the old ids; after clear() there would
    // be no way to find those providers.
    for (const UniqueId &id : std::as_const(selection))
        if (ViewProvider *p = viewProviders.value(id))
            p->setSelected(false);
    selection.clear();
    for (DocumentObject *object : objects) {
        if (!object)
            continue;
        // An object that has a provider is taken as it is. One without a provider has no flag to
        // set, so it joins the selection on the word of isSelectableHere().
        if (ViewProvider *p = viewProviders.value(object->id())) {
            selection.insert(object->id());
            p->setSelected(true);
        } else if (isSelectableHere(object)) {
            selection.insert(object->id());
        }
    }
    onSelectionChanged();
    update();
    // Published last, once this canvas and its listeners already agree on the new ids.
    parts->sharedSelection.publish(selection);
}

QList<DocumentObject *> Canvas2DView::selectedObjects() const
{
    return parts->selection.objects(document);
}

// Expects the selection set and the provider flags to be final. The tool gets its objects before
// the signals go out, so a slot that asks the tool sees the new selection. An empty selection is
// reported as an empty list and a null object.
void Canvas2DView::onSelectionChanged()
{
    pushSelectionHighlight();
    const QList<DocumentObject *> objects = selectedObjects();
    if (activeTool)
        activeTool->setSelection(objects);
    Q_EMIT selectionChanged(objects);
    Q_EMIT objectSelected(objects.isEmpty() ? nullptr : objects.first());
}

void Canvas2DView::pushSelectionHighlight()
{
    QColor colour = ThemeManager::instance().palette().accentSoft;
    colour.setAlpha(230);
    renderer.setSelectionHighlight(parts->selection.highlightIds(document, true), colour, 2.0);
}

// Works from the document's own bounds and leaves out anything that is not a SceneObject. Returns
// a zero rectangle at the origin when nothing has an extent.
QRectF Canvas2DView::selectionWorldRect() const
{
    QRectF rect(0.0, 0.0, 0.0, 0.0);
    for (DocumentObject *o : selectedObjects()) {
        auto *scene = qobject_cast<SceneObject *>(o);
        if (!scene)
            continue;
        const QRectF b = scene->worldBounds();
        // Written as negated comparisons so that NaN sizes are skipped too. A flat object, say 4
        // wide and 0 high, still counts.
        if (!(b.width() > 0.0) && !(b.height() > 0.0))
            continue;
        // A zero-sized rect stands for "nothing gathered yet", which works because bounds without
        // any extent were skipped above.
        rect = (rect.width() == 0.0 && rect.height() == 0.0) ? b : rect.united(b);
    }
    return rect;
}

// Measures what the renderer holds for the highlighted ids, unlike selectionWorldRect(), which
// asks the document objects. Ids without a render record are passed over.
QRectF Canvas2DView::selectionWorldBounds() const
{
    QRectF rect;
    bool any = false;
    for (const UniqueId &id : parts->selection.highlightIds(document, false)) {
        const Renderable2D *r = const_cast<Scene2DRenderer &>(renderer).renderable(id, false);
        if (!r)
            continue;
        const QRectF b = r->worldBounds.normalized();
        if (b.width() == 0.0 && b.height() == 0.0)
            continue;
        // Bounds spanning x 0 to 4 at y 2, joined with bounds at x 6 spanning y 0 to 5, give x 0
        // to 6 and y 0 to 5. The flag, not the size of rect, tells whether a first box was taken.
        if (!any) {
            rect = b;
            any = true;
        } else {
            // Union that keeps zero-width or zero-height bounds.
            rect = QRectF(QPointF(std::min(rect.left(), b.left()), std::min(rect.top(), b.top())),
                          QPointF(std::max(rect.right(), b.right()), std::max(rect.bottom(), b.bottom())));
        }
    }
    return rect;
}

void Canvas2DView::setSelectionModel(SelectionModel *model)
{
    parts->sharedSelection.setModel(model);
}

void Canvas2DView::onSharedSelectionChanged()
{
    parts->sharedSelection.requestSync();
}

// Rebuilds the selection from the shared ids, dropping those this document does not know or that
// cannot be selected here. Without a model or a document the selection ends up empty, and
// listeners are still told.
void Canvas2DView::syncSharedSelectionNow()
{
    for (const UniqueId &id : std::as_const(selection))
        if (ViewProvider *p = viewProviders.value(id))
            p->setSelected(false);
    selection.clear();
    if (const SelectionModel *shared = parts->sharedSelection.model(); shared && document) {
        for (const UniqueId &id : std::as_const(shared->selectedIds)) {
            DocumentObject *o = document->objectById(id);
            if (o && isSelectableHere(o))
                selection.insert(id);
        }
    }
    for (const UniqueId &id : std::as_const(selection))
        if (ViewProvider *p = viewProviders.value(id))
            p->setSelected(true);
    onSelectionChanged();
    update();
}

// Selects an object that a category filter may be hiding, by first making the object's own design
// layer, object type and department the active ones where needed.
void Canvas2DView::forceSelectFiltered(const UniqueId &id)
{
    if (id.isNull() || !document)
        return;
    auto *scene = qobject_cast<SceneObject *>(document->objectById(id));
    if (!scene)
        return;
    SceneObject *anchor = categoryVisibilityAnchor(scene);
    if (!anchor)
        return;
    CategoryFilterSettings *filters = CategoryFilterSettings::instance();
    auto activate = [&](CategoryFilterSettings::Category category, DocumentObject *value, DocumentObject *active,
                        auto setter) {
        // The active value is switched when the object has a value in this category, the filter is
        // not showing all, and another value is active. In AllVisible mode the user's active value
        // stays untouched.
        if (value && filters && filters->mode(category) != CategoryFilterSettings::AllVisible && active != value)
            (document->*setter)(value);
    };
    activate(CategoryFilterSettings::DesignLayers, anchor->designLayerLink().linkedObject(),
             document->activeDesignLayer(), &Document::setActiveDesignLayer);
    activate(CategoryFilterSettings::ObjectTypes, anchor->objectTypeLink().linkedObject(), document->activeObjectType(),
             &Document::setActiveObjectType);
    activate(CategoryFilterSettings::Departments, anchor->departmentLink().linkedObject(),
             document->activeDepartment(), &Document::setActiveDepartment);
    // The target is worked out from the object itself, not from its anchor, and after the
    // switches, so that it reflects the new active values.
    if (DocumentObject *target = selectionTargetFor(scene))
        setSelectedObjects({target});
    update();
}

void Canvas2DView::warnIfFilteredByObjectType(DocumentObject *object)
{
    auto *scene = qobject_cast<SceneObject *>(object);
    const QString text = scene ? categoryModeVisibilityWarning(scene) : QString();
    if (!text.isEmpty())
        Q_EMIT newObjectFilteredByObjectType(text);
}

void Canvas2DView::reportViewModeBlockedClick(const UniqueId &id)
{
    if (id.isNull() || !document)
        return;
    auto *scene = qobject_cast<SceneObject *>(document->objectById(id));
    const QString text = scene ? categoryGreyedReason(scene) : QString();
    if (!text.isEmpty())
        Q_EMIT selectionBlockedByViewMode(text);
}

QTransform Canvas2DView::activePreviewTransform() const
{
    if (auto *transform = qobject_cast<TransformTool *>(activeTool))
        return transform->liveTransform;
    return QTransform();
}

// QTransform multiplies row vectors and QMatrix4x4 column vectors, so the terms go in transposed:
// m21 lands in the first row, and dx and dy in the last column. A move by (5, 3) puts 5 and 3 at
// the ends of the first two rows. The perspective terms are not carried over.
void Canvas2DView::pushSelectionPreviewTransform()
{
    const QTransform t = activePreviewTransform();
    QMatrix4x4 m(float(t.m11()), float(t.m21()), 0.0f, float(t.dx()), float(t.m12()), float(t.m22()), 0.0f,
                 float(t.dy()), 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // A matrix built from sixteen values is treated as general; optimize() lets Qt recognise a
    // plain move or scale and use shorter arithmetic.
    m.optimize();
    renderer.previewTransform = m;
}

void Canvas2DView::onPreviewChanged()
{
    updateMoveReadout();
    // Pushed before the signal, so that listeners find the renderer already holding the current
    // matrix.
    pushSelectionPreviewTransform();
    Q_EMIT selectionPreviewChanged();
    update();
}

void Canvas2DView::onPreviewLiftBegan(const QList<UniqueId> &ids)
{
    // A sheet viewport's screen detail moves with its render.
    QList<UniqueId> records = ids;
    for (const UniqueId &id : ids)
        if (auto *viewport = qobject_cast<ViewportViewProvider *>(viewProviders.value(id)))
            if (viewport->screenDetail().isShown())
                records.append(viewport->screenDetail().recordId());
    renderer.liftSelection(records);
    // The selection part gets the ids as passed in, without the added screen detail records. The
    // highlight is pushed afterwards so that its ids are worked out with the lift in force.
    parts->selection.beginLift(ids);
    pushSelectionHighlight();
    update();
}

void Canvas2DView::onPreviewLiftEnded()
{
    renderer.dropSelection();
    parts->selection.endLift();
    pushSelectionHighlight();
    update();
}

void Canvas2DView::clipSelectionToTopShape() {}

void Canvas2DView::rebuildVertexIndicators() {}

// Replaces the selection with the detached tags. If there are none, the selection is cleared; if
// the document has no registry, it is left as it was.
void Canvas2DView::selectDetachedDataTags()
{
    DataTagRegistry *registry = DataTagRegistry::forDocument(document);
    if (!registry)
        return;
    QList<DocumentObject *> tags;
    for (DataTagInstance *tag : registry->detachedTags())
        tags.append(tag);
    setSelectedObjects(tags);
}

} // namespace VRO
