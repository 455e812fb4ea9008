/*
 * Registers a layer's settings and issues increasing sort keys for objects placed on it. The first
 * key request scans the document for the highest key in use, and the cached result then serves as
 * the starting point for later requests.
 */
#include "scene/data/DesignLayer.h"

#include "scene/data/Document.h"
#include "scene/data/SceneObject.h"
#include "scene/data/SortKey.h"

namespace VRO {

DesignLayer::DesignLayer()
{
    addAttribute(&m_name, QStringLiteral("Name"));
    addAttribute(&m_description, QStringLiteral("Description"));
    addAttribute(&m_visibility, QStringLiteral("Visibility"));
    addAttribute(&m_locked, QStringLiteral("Locked"));
    addAttribute(&m_stackOrder, QStringLiteral("StackOrder"));
    addAttribute(&m_designLayerScale, QStringLiteral("DesignLayerScale"));
    addAttribute(&m_type, QStringLiteral("Type"));
    m_visibility.setValue(1.0);
    m_designLayerScale.setValue(1.0);
}

QString DesignLayer::typeName() const
{
    return QStringLiteral("DesignLayer");
}

QString DesignLayer::mintSortKey(const Document *document)
{
    if (!m_keyCacheFilled && document) {
        // The scan only raises the remembered key, never lowers it.
        for (const auto &object : document->objects()) {
            const auto *scene = qobject_cast<const SceneObject *>(object.get());
            // Membership is decided by the object's layer link, so keys on other layers do not
            // count.
            if (!scene || scene->designLayerLink().linkedObject() != this)
                continue;
            const QString &key = scene->sortKey();
            if (key > m_highestKey)
                m_highestKey = key;
        }
    }
    m_keyCacheFilled = true;
    // The new key is remembered before it is returned, so two calls in a row give different keys
    // even if no object has yet received the first.
    m_highestKey = SortKey::after(m_highestKey);
    return m_highestKey;
}

} // namespace VRO
