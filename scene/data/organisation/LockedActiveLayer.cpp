/*
 * Produces the translated message that explains why a locked design layer blocks placement; an
 * empty string means there is no objection. One check starts from the document's active layer, the
 * other from objects already made, which it passes one by one to the overload for a single layer.
 * Both rest on the same helper, which reduces a null pointer, another kind of object and an
 * unlocked layer to null.
 */
#include "scene/data/organisation/LockedActiveLayer.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/DesignLayer.h"

#include <QCoreApplication>

namespace VRO {

namespace {

// `object` when it is a locked design layer, else null.
const DesignLayer *lockedDesignLayer(const DocumentObject *object)
{
    const auto *layer = qobject_cast<const DesignLayer *>(object);
    return layer && layer->isLocked() ? layer : nullptr;
}

} // namespace

QString lockedActiveLayerRefusal(const Document &document)
{
    const DocumentObject *container = document.activeContainer();
    // Without an active container the layer check still runs; only a container that does not use
    // design organisation skips it.
    if (container && !container->usesDesignOrganization())
        return {};
    const DesignLayer *layer = lockedDesignLayer(document.activeDesignLayer());
    if (!layer)
        return {};
    return QCoreApplication::translate("VRO::DesignLayer",
                                       "The active design layer \u201c%1\u201d is locked, so nothing can be placed on "
                                       "it. Unlock it, or make another layer active, and try again.")
        .arg(layer->name());
}

QString lockedLayerRefusal(const QList<DocumentObject *> &objects)
{
    for (const DocumentObject *object : objects) {
        const auto *scene = qobject_cast<const SceneObject *>(object);
        // An object that is no SceneObject passes null, which gives an empty text, so the loop
        // ends at the first locked layer.
        if (QString refusal = lockedLayerRefusal(scene ? scene->designLayerLink().linkedObject() : nullptr);
            !refusal.isEmpty())
            return refusal;
    }
    return {};
}

QString lockedLayerRefusal(const DocumentObject *layer)
{
    const DesignLayer *design = lockedDesignLayer(layer);
    if (!design)
        return {};
    return QCoreApplication::translate("VRO::DesignLayer",
                                       "The design layer \u201c%1\u201d is locked, so nothing can be placed on it. "
                                       "Unlock it and try again.")
        .arg(design->name());
}

} // namespace VRO
