/*
 * Turns a list of title block slots into compact JSON text and back, and checks how the slots
 * refer to each other. The layout object stores only the text: setSlots writes it through
 * serializeSlots, and layoutSlots rebuilds the list through parseSlots. Parsing fills in defaults
 * and never rejects a slot, so bad references survive loading and show up only in validate. That
 * check relies on list order, since a slot may refer only to the sheet or to a slot before it.
 */
#include "scene/data/paperwork/TitleBlockLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace VRO {

namespace tbl {

namespace {

QJsonObject refToJson(const Ref &ref)
{
    QJsonObject out{{QStringLiteral("kind"), ref.kind}};
    // A slot name left over on a sheet reference is not written, so it reads back empty.
    if (ref.kind == 1)
        out.insert(QStringLiteral("slot"), ref.slot);
    return out;
}

// Integers only: a number with a fraction, or another type, is the default.
qint32 readInt(const QJsonObject &object, const char *key, qint32 fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    // The range test must come before the cast, because converting a double that does not fit in
    // qint32 is undefined. 2.0 reads as 2, while 2.5 and 3000000000 give the fallback.
    if (d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0)
        return fallback;
    return qint32(d);
}

double readNumber(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0.0;
}

bool readBool(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() && value.toBool();
}

QString readString(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

QJsonObject readObject(const QJsonObject &object, const char *key)
{
    // A missing key or a value of another type gives an empty object, so each field read from it
    // takes its default and a missing reference becomes the sheet.
    return object.value(QLatin1String(key)).toObject();
}

Ref refFromJson(const QJsonObject &object)
{
    return Ref{readInt(object, "kind", 0), readString(object, "slot")};
}

// The first slot carrying the id, or -1.
qsizetype indexOfSlot(const QList<Slot> &slotList, const QString &id)
{
    for (qsizetype i = 0; i < slotList.size(); ++i) {
        if (slotList[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

QList<Ref> referencesOf(const Slot &slot)
{
    QList<Ref> refs{slot.rule.anchorRef};
    // Spans of an axis that is not filled are left out, so a stale name there causes no warning.
    // Mode 2 with only fillH set gives anchorRef, hStart, hEnd.
    if (slot.rule.mode == 2) {
        if (slot.rule.fillH)
            refs << slot.rule.hStart << slot.rule.hEnd;
        if (slot.rule.fillV)
            refs << slot.rule.vStart << slot.rule.vEnd;
    }
    return refs;
}

QString serializeSlots(const QList<Slot> &slotList)
{
    QJsonArray array;
    for (const Slot &slot : slotList) {
        const SlotRule &r = slot.rule;
        QJsonObject rule{{QStringLiteral("mode"), r.mode},     {QStringLiteral("anchorRef"), refToJson(r.anchorRef)},
                         {QStringLiteral("fx"), r.fx},         {QStringLiteral("fy"), r.fy},
                         {QStringLiteral("offX"), r.offX},     {QStringLiteral("offY"), r.offY}};
        // Outside mode 2 the fill fields are dropped, so they come back from parseSlots as
        // defaults, not as they were set.
        if (r.mode == 2) {
            rule.insert(QStringLiteral("fillH"), r.fillH);
            rule.insert(QStringLiteral("fillV"), r.fillV);
            rule.insert(QStringLiteral("hStart"), refToJson(r.hStart));
            rule.insert(QStringLiteral("hStartE"), r.hStartE);
            rule.insert(QStringLiteral("hEnd"), refToJson(r.hEnd));
            rule.insert(QStringLiteral("hEndE"), r.hEndE);
            rule.insert(QStringLiteral("vStart"), refToJson(r.vStart));
            rule.insert(QStringLiteral("vStartE"), r.vStartE);
            rule.insert(QStringLiteral("vEnd"), refToJson(r.vEnd));
            rule.insert(QStringLiteral("vEndE"), r.vEndE);
        }
        array.append(QJsonObject{
            {QStringLiteral("id"), slot.id}, {QStringLiteral("part"), slot.part}, {QStringLiteral("rule"), rule}});
    }
    // QJsonObject keeps its keys sorted, so the text is canonical.
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<Slot> parseSlots(const QString &text)
{
    QList<Slot> slotList;
    if (text.trimmed().isEmpty())
        return slotList;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Malformed JSON gives a null document, which fails this test just as a top-level object does.
    if (!document.isArray())
        return slotList;
    const QJsonArray array = document.array();
    slotList.reserve(array.size());
    for (const QJsonValue &element : array) {
        // An element that is not an object still yields a slot, with an empty id and default rule,
        // so slot positions match the array's.
        const QJsonObject object = element.toObject();
        const QJsonObject rule = readObject(object, "rule");
        Slot slot;
        slot.id = readString(object, "id");
        slot.part = readString(object, "part");
        SlotRule &r = slot.rule;
        r.mode = readInt(rule, "mode", 0);
        r.anchorRef = refFromJson(readObject(rule, "anchorRef"));
        r.fx = readNumber(rule, "fx");
        r.fy = readNumber(rule, "fy");
        r.offX = readNumber(rule, "offX");
        r.offY = readNumber(rule, "offY");
        r.fillH = readBool(rule, "fillH");
        r.fillV = readBool(rule, "fillV");
        r.hStart = refFromJson(readObject(rule, "hStart"));
        r.hStartE = readInt(rule, "hStartE", 0);
        r.hEnd = refFromJson(readObject(rule, "hEnd"));
        // End edges default to 2 and start edges to 0, as in SlotRule; keep them equal, or rules
        // saved without these keys would change on reading.
        r.hEndE = readInt(rule, "hEndE", 2);
        r.vStart = refFromJson(readObject(rule, "vStart"));
        r.vStartE = readInt(rule, "vStartE", 0);
        r.vEnd = refFromJson(readObject(rule, "vEnd"));
        r.vEndE = readInt(rule, "vEndE", 2);
        slotList.append(slot);
    }
    return slotList;
}

QList<Warning> validateSlots(const QList<Slot> &slotList)
{
    QList<Warning> warnings;
    for (qsizetype i = 0; i < slotList.size(); ++i) {
        for (const Ref &ref : referencesOf(slotList[i])) {
            if (ref.kind == 0)
                continue;
            // An empty name counts as unknown even if some slot has an empty id. With duplicate
            // ids the first one is compared.
            const qsizetype j = ref.slot.isEmpty() ? -1 : indexOfSlot(slotList, ref.slot);
            Warning::Kind kind;
            if (j < 0)
                kind = Warning::UnknownReference;
            else if (j == i)
                kind = Warning::SelfReference;
            else if (j > i)
                kind = Warning::ForwardReference;
            else
                continue;
            warnings.append({slotList[i].id, kind, QStringLiteral("Slot %1 has an invalid reference.").arg(slotList[i].id)});
            // Ends only the loop over this slot's references; the following slots are still
            // checked.
            break;
        }
    }
    return warnings;
}

} // namespace tbl

TitleBlockLayout::TitleBlockLayout()
{
    addAttribute(&m_name, QStringLiteral("Name"));
    addAttribute(&m_slotsJson, QStringLiteral("SlotsJson"));
    addAttribute(&m_originRef, QStringLiteral("OriginRef"));
}

QString TitleBlockLayout::typeName() const
{
    return QStringLiteral("TitleBlockLayout");
}

QList<EditableAttribute> TitleBlockLayout::editableAttributes() const
{
    EditableAttribute row;
    row.label = QStringLiteral("Name");
    // The cast is needed because this method is const while the row takes a non-const pointer. The
    // row points into this layout, so it must not be used after the layout is gone.
    row.attribute = const_cast<AttributeString *>(&m_name);
    return {row};
}

QList<tbl::Slot> TitleBlockLayout::layoutSlots() const
{
    // The list is a separate copy: changes to it reach the layout only through setSlots.
    return tbl::parseSlots(m_slotsJson.value());
}

void TitleBlockLayout::setSlots(const QList<tbl::Slot> &slotList)
{
    m_slotsJson.setValue(tbl::serializeSlots(slotList));
}

QList<tbl::Warning> TitleBlockLayout::validate() const
{
    // Text that cannot be read gives no slots and therefore no warnings, so an empty result does
    // not prove that the text was readable.
    return tbl::validateSlots(layoutSlots());
}

} // namespace VRO
