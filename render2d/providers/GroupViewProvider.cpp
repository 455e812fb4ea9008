/*
 * Passes calls made on a group on to the providers of its members and keeps the two-way link
 * between them: the group's child list and each child's pointer back to its group. Both sides
 * change together when a child is adopted or abandoned, and past a certain size a hash of
 * positions mirrors the list. The list holds plain pointers, so a child has to leave it before it
 * is deleted.
 */
#include "render2d/providers/GroupViewProvider.h"

#include "scene/data/document/SceneGroup.h"

namespace VRO {

GroupViewProvider::GroupViewProvider(SceneGroup *group, Scene2DRenderer *renderer, QObject *parent)
    : ViewProvider(group, parent)
{
    m_renderer = renderer;
}

GroupViewProvider::GroupViewProvider(PlainGroup, SceneGroup *group, Scene2DRenderer *renderer, QObject *parent)
    : ViewProvider(group, parent, false)
{
    m_renderer = renderer;
}

GroupViewProvider::~GroupViewProvider()
{
    // The children outlive the group, so their pointers back to it are cleared here.
    abandonChildren();
}

void GroupViewProvider::adoptChild(ViewProvider *child, bool update)
{
    // A child already in this group is left alone, and is not updated either, even when update is
    // true.
    if (!child || child->m_parentGroup == this)
        return;
    if (child->m_parentGroup)
        child->m_parentGroup->abandonChild(child);
    m_children.append(child);
    if (m_childIndex) {
        m_childIndex->insert(child, int(m_children.size()) - 1);
    } else if (m_children.size() > kIndexedFrom) {
        // The 17th child triggers the table, which is filled from the whole list. It then stays,
        // even if the group shrinks, until abandonChildren drops it.
        m_childIndex = std::make_unique<QHash<ViewProvider *, int>>();
        m_childIndex->reserve(m_children.size());
        for (qsizetype i = 0; i < m_children.size(); ++i)
            m_childIndex->insert(m_children[i], int(i));
    }
    child->m_parentGroup = this;
    followObjectChanges();
    if (update)
        child->update2DRepresentation();
}

void GroupViewProvider::abandonChild(ViewProvider *child)
{
    if (child && child->m_parentGroup == this)
        child->m_parentGroup = nullptr;
    const int i = childPosition(child);
    if (i < 0)
        return;
    const int last = int(m_children.size()) - 1;
    if (i != last) {
        // The last child fills the gap so that nothing shifts.
        ViewProvider *moved = m_children[last];
        // Order is not kept: taking B out of A, B, C, D leaves A, D, C. The moved child's index
        // entry has to follow, or later lookups would find the wrong slot. A loop that abandons
        // children while walking forward would skip the moved one.
        m_children[i] = moved;
        if (m_childIndex)
            (*m_childIndex)[moved] = i;
    }
    m_children.removeLast();
    if (m_childIndex)
        m_childIndex->remove(child);
}

int GroupViewProvider::childPosition(ViewProvider *child) const
{
    if (m_childIndex)
        return m_childIndex->value(child, -1);
    return int(m_children.indexOf(child));
}

void GroupViewProvider::abandonChildren()
{
    for (ViewProvider *child : std::as_const(m_children)) {
        if (child->m_parentGroup == this)
            child->m_parentGroup = nullptr;
    }
    m_children.clear();
    m_childIndex.reset();
}

void GroupViewProvider::releaseChildren() {}

void GroupViewProvider::setVisibilityOverride(double opacity)
{
    // The value is handed on but not stored, so a child adopted later does not receive it from the
    // group.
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
