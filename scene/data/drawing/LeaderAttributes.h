#pragma once

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/drawing/LeaderHost.h"

#include <QString>

namespace VRO {

class AttributeContainer;

// The eleven persistent leader attributes of a host, registered in the
// host's container under prefix + suffix ("LeaderShape", ...).
class LeaderAttributes
{
public:
    LeaderAttributes(AttributeContainer *container, const QString &prefix);
    LeaderAttributes(const LeaderAttributes &) = delete;
    LeaderAttributes &operator=(const LeaderAttributes &) = delete;

    LeaderSpec spec() const;
    void setSpec(const LeaderSpec &spec);

    AttributeInt shape;
    AttributeInt objectEnd;
    AttributeInt tagEnd;
    AttributeInt tagAttach;
    AttributeInt strokeColor;
    AttributeInt strokeStyle;
    AttributeFloat shoulder;
    AttributeFloat markerSize;
    AttributeFloat strokeWidth;
    AttributeVector bend;
    AttributeBool autoHide;
};

} // namespace VRO
