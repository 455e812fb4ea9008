#pragma once

#include "scene/data/document/DocumentObject.h"

#include <QList>
#include <QString>

namespace VRO {

namespace tbl {

// The sheet (kind 0) or the slot named `slot` (any other kind).
struct Ref
{
    qint32 kind = 0;
    QString slot;

    bool operator==(const Ref &) const = default;
};

// Where a slot's part goes: its origin pinned to a point of the sheet or of
// an earlier slot, or (mode 2) stretched between edges.
struct SlotRule
{
    qint32 mode = 0;
    Ref anchorRef;
    double fx = 0.0;
    double fy = 0.0;
    bool fillH = false;
    bool fillV = false;
    Ref hStart;
    qint32 hStartE = 0;
    Ref hEnd;
    qint32 hEndE = 2;
    Ref vStart;
    qint32 vStartE = 0;
    Ref vEnd;
    qint32 vEndE = 2;
    double offX = 0.0;
    double offY = 0.0;

    bool operator==(const SlotRule &) const = default;
};

struct Slot
{
    QString id;
    QString part;
    SlotRule rule;

    bool operator==(const Slot &) const = default;
};

struct Warning
{
    enum Kind : qint32 {
        ForwardReference = 0,
        SelfReference = 1,
        UnknownReference = 2,
        NoPart = 3,
        BelowMinimum = 4,
        CannotStretch = 5,
        EmptySpan = 6,
    };
    QString slotId;
    Kind kind = UnknownReference;
    QString message;
};

// The references a slot's placement uses, in checking order: the anchor,
// then the spans of a fill slot's filled axes.
QList<Ref> referencesOf(const Slot &slot);
// Canonical compact JSON: one slot list always gives the same text.
QString serializeSlots(const QList<Slot> &slotList);
// Lenient: unreadable text gives no slots, wrong values their defaults.
QList<Slot> parseSlots(const QString &text);
// At most one warning per slot, for its first invalid reference.
QList<Warning> validateSlots(const QList<Slot> &slotList);

} // namespace tbl

// The arrangement of slots that a sheet's title block follows; the slots are
// kept as JSON text and parsed afresh on every read.
class TitleBlockLayout : public DocumentObject
{
    Q_OBJECT

public:
    TitleBlockLayout();

    QString typeName() const override;
    QList<EditableAttribute> editableAttributes() const override;

    const QString &name() const { return m_name.value(); }
    void setName(const QString &name) { m_name.setValue(name); }
    const QString &slotsJson() const { return m_slotsJson.value(); }
    void setSlotsJson(const QString &json) { m_slotsJson.setValue(json); }

    QList<tbl::Slot> layoutSlots() const;
    // Inside the caller's transaction; an unchanged text records nothing.
    void setSlots(const QList<tbl::Slot> &slotList);
    QList<tbl::Warning> validate() const;

protected:
    AttributeString m_name;
    AttributeString m_slotsJson;
    AttributeString m_originRef;
};

} // namespace VRO
