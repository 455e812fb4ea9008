#pragma once

#include "scene/data/CompositeObject.h"
#include "scene/data/LeaderHost.h"

namespace VRO {

// A placed data tag: the fields of a tag style filled from the object it labels, with a leader.
class DataTagInstance : public CompositeObject, public LeaderHost
{
    Q_OBJECT

public:
    DataTagInstance();

    QString typeName() const override;
    // The leader attributes are not kept yet: the leader stays inactive and
    // refuses edits.
    bool leaderActive() const override;
    LeaderSpec leaderSpec() const override;
    void setLeaderBend(double shoulder, const QPointF &bend) override;
    bool moveLeaderObjectEnd(const QPointF &worldPoint, DocumentObject *target, Viewport *viewport,
                             bool attach) override;

protected:
    AttributeLink m_styleLink;
    AttributeLink m_targetObject;
    AttributeLink m_viewport;
    AttributeString m_sourceObjectId;
    AttributeString m_sourceInstanceId;
    AttributeString m_featureId;
    AttributeVector m_attachLocal;
    AttributeBool m_attachmentValid;
    AttributeInt m_placement;
    AttributeVector m_tagOffset;
    AttributeBool m_textUpright;
    AttributeStringList m_overrideKeys;
    AttributeStringList m_overrideValues;
    AttributeStringList m_hiddenFields;
    AttributeInt m_builtStyleRevision;
};

} // namespace VRO
