#include "app/ImportFinish.h"

#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "canvas/ContentFraming.h"
#include "exchange/importscheme/ImportScheme.h"
#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneObject.h"

#include <QStatusBar>

#include <algorithm>

namespace VRO {

void tagSourceFile(const QList<DocumentObject *> &objects, const QString &path)
{
    for (DocumentObject *object : objects) {
        if (!dynamic_cast<SceneObject *>(object))
            continue;
        // By name: a class may register a "SourceFile" of its own, and the
        // last one registered under the name is the one saved.
        if (auto *attribute = dynamic_cast<AttributeString *>(object->attributeByName(QStringLiteral("SourceFile"))))
            attribute->setValue(path);
    }
}

void showCreatedObjects(const QList<Canvas2DView *> &canvases, const ImportOutcome &outcome)
{
    if (outcome.createdObjects.isEmpty())
        return;
    // An import lands in its own space (a drawing in the model, whatever the
    // sheet shown): a sheet framing model coordinates shows empty paper.
    Canvas2DView *canvas = nullptr;
    for (Canvas2DView *candidate : canvases) {
        const GeneralSceneDescription *space = candidate ? candidate->contentContainer : nullptr;
        if (space && std::any_of(outcome.createdObjects.cbegin(), outcome.createdObjects.cend(),
                                 [space](DocumentObject *o) { return space->containsMember(o); })) {
            canvas = candidate;
            break;
        }
    }
    if (!canvas)
        return;
    // What the file switched off (a layer that is off or frozen, a hidden
    // object or group) stays out of sight: selecting it would show it in the
    // selection colour, and framing it would frame empty paper.
    QList<DocumentObject *> shown;
    shown.reserve(outcome.createdObjects.size());
    bool anyShown = false;
    for (DocumentObject *object : outcome.createdObjects) {
        const auto *scene = dynamic_cast<const SceneObject *>(object);
        if (!scene) {
            shown.append(object);
        } else if (scene->isEffectivelyVisible() && composedCategoryOpacity(scene) > 0.0) {
            shown.append(object);
            anyShown = true;
        }
    }
    canvas->setSelectedObjects(shown);
    if (!outcome.frameResult || !anyShown)
        return;
    if (outcome.frameRect.width() > 0 && outcome.frameRect.height() > 0) {
        canvas->frameWorldRect(outcome.frameRect, 0.06);
        return;
    }
    // An import that names no frame of its own is framed as View All frames
    // a drawing, so that a lone fixture or model is seen whole among its
    // surroundings.
    int tops = 0;
    for (const DocumentObject *object : shown)
        if (const auto *scene = dynamic_cast<const SceneObject *>(object); scene && !scene->placementParent())
            ++tops;
    if (const std::optional<QRectF> made = ContentFraming::selectionRect(canvas->renderer, shown))
        canvas->frameShownContent(*made, 0.06, tops <= 1);
}

void refreshLibraryAfterImport(LibraryPanel *library, const ImportOutcome &outcome)
{
    if (!outcome.refreshLibrary || !library)
        return;
    library->refreshAssets();
    library->refreshUserLibrary();
    if (!outcome.revealItemId.isEmpty())
        library->revealItem(outcome.revealSource, outcome.revealItemId);
}

void showOutcomeStatus(QStatusBar *bar, const ImportOutcome &outcome)
{
    if (!outcome.summary.isEmpty())
        bar->showMessage(outcome.summary, 5000);
    else if (!outcome.headline.isEmpty())
        bar->showMessage(outcome.headline, 5000);
}

} // namespace VRO
