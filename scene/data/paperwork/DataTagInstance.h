#pragma once

#include "scene/data/document/CompositeObject.h"
#include "scene/data/drawing/LeaderAttributes.h"
#include "scene/data/drawing/LeaderHost.h"
#include "scene/data/paperwork/FieldResolver.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace VRO {

class Asset;

// How a tag stands by its target: 0 at a chosen point with a leader, 1 at
// the style's offset without one.
enum class TagPlacement : int { WithLeader = 0, Offset = 1 };

// A placed data tag: the fields of a tag style filled from the object it labels, with a leader.
class DataTagInstance : public CompositeObject, public LeaderHost
{
    Q_OBJECT

public:
    DataTagInstance();

    QString typeName() const override;
    // One row: "Text Upright".
    QList<EditableAttribute> editableAttributes() const override;
    // A removed target leaves the tag detached where it stands.
    void onReferencedObjectRemoved(DocumentObject *removed) override;

    // Where the tag is anchored on its target, in the tag's space.
    struct AnchorFrame
    {
        QPointF point;
        double angle = 0.0;
    };

    Asset *style() const;
    DocumentObject *target() const;
    std::optional<AnchorFrame> anchorFrame() const;
    QPointF objectPointWorld() const;
    // The anchor plus the offset turned with the anchor and scaled by the
    // tag's "Scale" x (0 counts as 1); the tag's own place without anchor.
    QPointF worldForOffset(const glm::dvec3 &offset) const;
    void setOffsetToWorld(const QPointF &world);
    // A null target clears it and a null viewport keeps the link; the point
    // is in the target's own space.
    void retarget(DocumentObject *target, const QPointF &worldPoint, Viewport *viewport);
    // Moves the tag onto its offset and angle when either is off by more
    // than the tolerance; whether it moved.
    bool reanchor(double tolerance);
    // The tag's current place becomes its offset from the anchor.
    void foldPlacementIntoOffset();
    // No target at all (never set, or removed), or a target seen through a
    // viewport that no longer shows it; an unresolved stored id is not.
    bool isDetached() const;
    // The attachment through the tag's viewport.
    void recompute() override;
    bool isReanchoring() const { return m_reanchoring; }

    // The style's revision moved on since the children were built.
    bool isStale() const;
    // The tag's document and the field host of its target.
    FieldContext fieldContext() const;
    // Keyed as tag texts key their fields; an empty key does nothing, an
    // empty value is an override to the empty text.
    void setFieldOverride(const QString &key, const QString &value);
    void clearFieldOverride(const QString &key);
    void setFieldHidden(const QString &key, bool hidden);

    // Children are copies of the style's; both need an open transaction.
    void clearChildren(Document *document);
    void buildFromStyle(Document *document);
    // Brings the children up to date with the style inside the caller's
    // transaction, keeping their ids while they match the style's children
    // one to one in type (groups are always rebuilt); false, changing
    // nothing, without a document, transaction or style.
    bool syncToStyle(Document *document);

    LeaderAttributes &leader() { return m_leader; }
    const LeaderAttributes &leader() const { return m_leader; }
    AttributeLink &styleLink() { return m_styleLink; }
    AttributeLink &targetLink() { return m_targetObject; }
    AttributeLink &viewportLink() { return m_viewport; }
    const AttributeLink &viewportLink() const { return m_viewport; }
    void setSourceObjectId(const QString &id) { m_sourceObjectId.setValue(id); }
    const QString &sourceObjectId() const { return m_sourceObjectId.value(); }
    const glm::dvec3 &attachLocal() const { return m_attachLocal.value(); }
    void setAttachLocal(const glm::dvec3 &point) { m_attachLocal.setValue(point); }
    bool attachmentValid() const { return m_attachmentValid.value(); }
    void setAttachmentValid(bool valid) { m_attachmentValid.setValue(valid); }
    int placement() const { return m_placement.value(); }
    void setPlacement(int placement) { m_placement.setValue(placement); }
    const glm::dvec3 &tagOffset() const { return m_tagOffset.value(); }
    void setTagOffset(const glm::dvec3 &offset) { m_tagOffset.setValue(offset); }
    bool textUpright() const { return m_textUpright.value(); }
    void setTextUpright(bool upright) { m_textUpright.setValue(upright); }
    int builtStyleRevision() const { return m_builtStyleRevision.value(); }
    // Key to override text; empty keys skipped, a later duplicate wins.
    QHash<QString, QString> overrideMap() const;
    // The non-empty hidden field keys.
    QSet<QString> hiddenSet() const;

    // A tag placed with a leader draws one; an offset tag does not.
    bool leaderActive() const override;
    LeaderSpec leaderSpec() const override;
    void setLeaderBend(double shoulder, const QPointF &bend) override;
    // The point is in the target's own space. With attach, another given
    // object becomes the target (the viewport link kept when none is given);
    // otherwise the anchor moves on the current target. False when there is
    // no scene object to anchor on and nothing was retargeted.
    bool moveLeaderObjectEnd(const QPointF &worldPoint, DocumentObject *target, Viewport *viewport,
                             bool attach) override;

protected:
    // Registered ahead of the tag's own attributes.
    LeaderAttributes m_leader{this, QStringLiteral("Leader")};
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

private:
    bool m_reanchoring = false;
};

} // namespace VRO
