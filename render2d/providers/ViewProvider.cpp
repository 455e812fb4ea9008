/*
 * Supplies the shared base of the providers: it ties a provider to its object's change signal and
 * passes each change on to two virtual updates, which are empty here. While the renderer
 * suppresses bulk rendering, changes are dropped, not queued.
 */
#include "render2d/providers/ViewProvider.h"

#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/GroupViewProvider.h"
#include "scene/data/document/DocumentObject.h"

namespace VRO {

DocumentAssetStore *ViewProvider::s_constructionAssetStore = nullptr;

ViewProvider::ViewProvider(DocumentObject *object, QObject *parent, bool followChanges)
    : QObject(parent)
    , m_object(object)
{
    // Copied so that the id can still be read once the object is deleted and m_object has turned
    // null.
    if (object)
        m_objectId = object->id();
    if (followChanges)
        followObjectChanges();
}

void ViewProvider::followObjectChanges()
{
    // A second connection would run both updates twice for each change.
    if (m_followsChanges || !m_object)
        return;
    m_followsChanges = true;
    connect(m_object.data(), &DocumentObject::objectChanged, this, &ViewProvider::onObjectChanged);
}

ViewProvider::~ViewProvider()
{
    // A group must never reach a provider that is gone.
    if (m_parentGroup)
        m_parentGroup->abandonChild(this);
}

bool ViewProvider::bulkSuppressed() const
{
    // A provider without a renderer counts as not suppressed.
    return m_renderer && m_renderer->bulkRenderSuppressed;
}

void ViewProvider::onObjectChanged()
{
    if (bulkSuppressed())
        return;
    update2DRepresentation();
    update3DRepresentation();
}

void ViewProvider::setVisibilityOverride(double) {}
void ViewProvider::setZBias(double) {}
void ViewProvider::setSelectionHighlightSuppressed(bool) {}
void ViewProvider::refreshVisibilityFilter() {}
void ViewProvider::update2DRepresentation() {}
void ViewProvider::update3DRepresentation() {}
void ViewProvider::setSelected(bool) {}
void ViewProvider::setHighlighted(bool) {}

} // namespace VRO
