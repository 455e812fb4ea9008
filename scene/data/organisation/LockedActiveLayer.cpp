#include "scene/data/organisation/LockedActiveLayer.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/DesignLayer.h"

#include <QCoreApplication>

namespace VRO {

QString lockedActiveLayerRefusal(const Document &document)
{
    const DocumentObject *container = document.activeContainer();
    if (container && !container->usesDesignOrganization())
        return {};
    const auto *layer = qobject_cast<const DesignLayer *>(document.activeDesignLayer());
    if (!layer || !layer->isLocked())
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
        if (QString refusal = lockedLayerRefusal(scene ? scene->designLayerLink().linkedObject() : nullptr);
            !refusal.isEmpty())
            return refusal;
    }
    return {};
}

QString lockedLayerRefusal(const DocumentObject *layer)
{
    const auto *design = qobject_cast<const DesignLayer *>(layer);
    if (!design || !design->isLocked())
        return {};
    return QCoreApplication::translate("VRO::DesignLayer",
                                       "The design layer \u201c%1\u201d is locked, so nothing can be placed on it. "
                                       "Unlock it and try again.")
        .arg(design->name());
}

} // namespace VRO
