/*
 * Registers the style link, the target and source references, the placement and the per-tag
 * overrides of a placed tag. The leader interface is implemented only with neutral answers:
 * reading gives an inactive leader with a default spec, and editing changes nothing.
 */
#include "scene/data/DataTagInstance.h"

namespace VRO {

DataTagInstance::DataTagInstance()
{
    addAttribute(&m_styleLink, QStringLiteral("StyleLink"));
    addAttribute(&m_targetObject, QStringLiteral("TargetObject"));
    addAttribute(&m_viewport, QStringLiteral("Viewport"));
    addAttribute(&m_sourceObjectId, QStringLiteral("SourceObjectId"));
    addAttribute(&m_sourceInstanceId, QStringLiteral("SourceInstanceId"));
    addAttribute(&m_featureId, QStringLiteral("FeatureId"));
    addAttribute(&m_attachLocal, QStringLiteral("AttachLocal"));
    addAttribute(&m_attachmentValid, QStringLiteral("AttachmentValid"));
    addAttribute(&m_placement, QStringLiteral("Placement"));
    addAttribute(&m_tagOffset, QStringLiteral("TagOffset"));
    addAttribute(&m_textUpright, QStringLiteral("TextUpright"));
    addAttribute(&m_overrideKeys, QStringLiteral("OverrideKeys"));
    addAttribute(&m_overrideValues, QStringLiteral("OverrideValues"));
    addAttribute(&m_hiddenFields, QStringLiteral("HiddenFields"));
    addAttribute(&m_builtStyleRevision, QStringLiteral("BuiltStyleRevision"));
    // DataTag starts with the same label, so the two kinds are told apart by typeName, not by
    // label.
    m_label.setValue(QStringLiteral("Data Tag"));
    // Members not set here keep the default of their attribute type.
    m_attachmentValid.setValue(true);
    m_textUpright.setValue(true);
}

QString DataTagInstance::typeName() const
{
    return QStringLiteral("DataTagInstance");
}

bool DataTagInstance::leaderActive() const
{
    return false;
}

LeaderSpec DataTagInstance::leaderSpec() const
{
    return LeaderSpec();
}

// There is no result to report, so a caller cannot tell from this call that the bend was dropped.
void DataTagInstance::setLeaderBend(double shoulder, const QPointF &bend)
{
    Q_UNUSED(shoulder);
    Q_UNUSED(bend);
}

bool DataTagInstance::moveLeaderObjectEnd(const QPointF &worldPoint, DocumentObject *target, Viewport *viewport, bool attach)
{
    Q_UNUSED(worldPoint);
    Q_UNUSED(target);
    Q_UNUSED(viewport);
    Q_UNUSED(attach);
    // False tells the caller that the leader end did not move; the arguments are not looked at.
    return false;
}

} // namespace VRO
