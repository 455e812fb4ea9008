/*
 * Links a child both ways: the group's list gains an entry, and the child's parent link is set to
 * the group.
 */
#include "scene/data/document/CompositeObject.h"

namespace VRO {

CompositeObject::CompositeObject(QObject *parent)
    : SceneGroup(parent)
{
}

CompositeObject::~CompositeObject() = default;

QString CompositeObject::typeName() const
{
    return QStringLiteral("CompositeObject");
}

void CompositeObject::addChild(SceneObject *child)
{
    if (!child)
        return;
    m_children.addLink(child);
    child->parentGroupLink().setLink(this);
}

} // namespace VRO
