#pragma once

#include "scene/data/document/SceneGroup.h"

namespace VRO {

// A group whose children the object generates itself.
class CompositeObject : public SceneGroup
{
    Q_OBJECT

public:
    explicit CompositeObject(QObject *parent = nullptr);
    ~CompositeObject() override;

    QString typeName() const override;

    // Appends the child and points its "ParentGroup" here; its placement is
    // kept and from now on counts as relative to this object.
    void addChild(SceneObject *child);
};

} // namespace VRO
