#include "render2d/providers/GroupViewProvider.h"

#include "scene/data/document/SceneGroup.h"

namespace VRO {

GroupViewProvider::GroupViewProvider(SceneGroup *group, Scene2DRenderer *renderer, QObject *parent)
    : ViewProvider(group, parent)
{
    m_renderer = renderer;
}

GroupViewProvider::~GroupViewProvider()
{
    abandonChildren();
}

void GroupViewProvider::adoptChild(ViewProvider *child, bool update)
{
    if (!child || child->m_parentGroup == this)
        return;
    if (child->m_parentGroup)
        child->m_parentGroup->abandonChild(child);
    m_childIndex.insert(child, int(m_children.size()));
    m_children.append(child);
    child->m_parentGroup = this;
    if (update)
        child->update2DRepresentation();
}

void GroupViewProvider::abandonChild(ViewProvider *child)
{
    if (child && child->m_parentGroup == this)
        child->m_parentGroup = nullptr;
    const auto it = m_childIndex.constFind(child);
    if (it == m_childIndex.constEnd())
        return;
    const int i = it.value();
    const int last = int(m_children.size()) - 1;
    if (i != last) {
        // The last child fills the gap so that nothing shifts.
        ViewProvider *moved = m_children[last];
        m_children[i] = moved;
        m_childIndex[moved] = i;
    }
    m_children.removeLast();
    m_childIndex.remove(child);
}

void GroupViewProvider::abandonChildren()
{
    for (ViewProvider *child : std::as_const(m_children)) {
        if (child->m_parentGroup == this)
            child->m_parentGroup = nullptr;
    }
    m_children.clear();
    m_childIndex.clear();
}

void GroupViewProvider::releaseChildren() {}

void GroupViewProvider::setVisibilityOverride(double opacity)
{
    for (ViewProvider *child : std::as_const(m_children))
        child->setVisibilityOverride(opacity);
}

void GroupViewProvider::setSelectionHighlightSuppressed(bool suppressed)
{
    for (ViewProvider *child : std::as_const(m_children))
        child->setSelectionHighlightSuppressed(suppressed);
}

void GroupViewProvider::update2DRepresentation()
{
    for (ViewProvider *child : std::as_const(m_children))
        child->update2DRepresentation();
}

void GroupViewProvider::setSelected(bool selected)
{
    for (ViewProvider *child : std::as_const(m_children))
        child->setSelected(selected);
}

void GroupViewProvider::setHighlighted(bool highlighted)
{
    for (ViewProvider *child : std::as_const(m_children))
        child->setHighlighted(highlighted);
}

} // namespace VRO
