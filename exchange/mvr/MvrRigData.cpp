/*
 * Writes rig objects, their typed values and the hangs between objects as a small XML document,
 * and reads them back under fixed limits. read first checks the scene's provider and fetches the
 * archive entry, then hands the bytes to fromXml. There a single unusable value, object or hang is
 * dropped and counted, while a wrong root, a document type declaration or malformed XML discards
 * everything. The type names and kind names are shared by both directions, so a change on one side
 * needs the other.
 */
#include "exchange/mvr/MvrRigData.h"

#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrKeys.h"
#include "exchange/mvr/MvrScene.h"
#include "exchange/mvr/MvrUuid.h"

#include <QSet>

#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Checked before parsing starts; a larger document counts as one rejection and gives empty data.
constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;

// Indexed by MvrRigObject::Kind when writing and turned back into a Kind by position when reading,
// so the order must follow the enum.
const char *const kKindNames[] = {"truss", "hoist", "deck"};

// Seventeen significant digits bring any double back bit for bit; 0.1 is written as
// 0.10000000000000001.
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

QString point(const glm::dvec3 &p)
{
    return QStringLiteral("%1,%2,%3").arg(number(p.x), number(p.y), number(p.z));
}

bool sane(double value)
{
    return std::isfinite(value) && std::abs(value) <= MvrRigData::kMaxMagnitude;
}

// On failure out may already hold the first coordinates, so the caller has to drop the whole
// point.
bool readPoint(QStringView text, glm::dvec3 &out)
{
    const QList<QStringView> parts = text.split(QLatin1Char(','));
    if (parts.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        out[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok || !sane(out[i]))
            return false;
    }
    return true;
}

// An unknown type matches no branch and leaves ok false. out may be set even when the result is
// false, so it counts only on success. Numbers may have blanks around them, but a bool must be
// exactly "true" or "false".
bool readValue(QStringView type, const QString &text, QVariant &out)
{
    bool ok = false;
    if (type == QLatin1String("float")) {
        const double v = text.trimmed().toDouble(&ok);
        ok = ok && sane(v);
        out = v;
    } else if (type == QLatin1String("int")) {
        const qlonglong v = text.trimmed().toLongLong(&ok);
        // Converted to double before abs, because the smallest 64-bit integer has no positive
        // counterpart and would overflow.
        ok = ok && std::abs(double(v)) <= MvrRigData::kMaxMagnitude;
        out = v;
    } else if (type == QLatin1String("bool")) {
        ok = text == QLatin1String("true") || text == QLatin1String("false");
        out = text == QLatin1String("true");
    } else if (type == QLatin1String("text")) {
        ok = text.size() <= MvrRigData::kMaxTextLength;
        out = text;
    }
    return ok;
}

// Gives the names readValue understands, or null for a type that cannot be stored. The width is
// not kept: an Int is written as "int" and comes back as a LongLong.
const char *typeName(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return "float";
    case QMetaType::Int:
    case QMetaType::LongLong:
        return "int";
    case QMetaType::Bool:
        return "bool";
    case QMetaType::QString:
        return "text";
    default:
        return nullptr;
    }
}

QString valueText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return number(value.toDouble());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

} // namespace

QByteArray MvrRigData::toXml() const
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("QuilletRig"));
    xml.writeAttribute(QStringLiteral("ver"), QStringLiteral("1"));
    // Sorted, so one drawing always writes the same file.
    QStringList uuids = objects.keys();
    uuids.sort();
    for (const QString &uuid : std::as_const(uuids)) {
        const MvrRigObject &o = objects[uuid];
        // Must come before the kind is used as an index into kKindNames.
        if (o.kind < MvrRigObject::Truss || o.kind > MvrRigObject::Deck)
            continue;
        xml.writeStartElement(QStringLiteral("Object"));
        xml.writeAttribute(QStringLiteral("uuid"), uuid);
        xml.writeAttribute(QStringLiteral("kind"), QString::fromLatin1(kKindNames[o.kind]));
        for (const MvrRigObject::Value &v : o.values) {
            const char *type = typeName(v.value);
            // Decided before the element is opened, so a skipped value leaves no empty Value
            // behind.
            if (!type || v.key.isEmpty())
                continue;
            xml.writeStartElement(QStringLiteral("Value"));
            xml.writeAttribute(QStringLiteral("key"), v.key);
            xml.writeAttribute(QStringLiteral("type"), QString::fromLatin1(type));
            xml.writeCharacters(valueText(v.value));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    for (const MvrRigHang &h : hangs) {
        xml.writeEmptyElement(QStringLiteral("Hang"));
        xml.writeAttribute(QStringLiteral("object"), h.object);
        xml.writeAttribute(QStringLiteral("host"), h.host);
        xml.writeAttribute(QStringLiteral("from"), point(h.from));
        xml.writeAttribute(QStringLiteral("to"), point(h.to));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

MvrRigData MvrRigData::fromXml(const QByteArray &bytes, int *rejected)
{
    MvrRigData data;
    int bad = 0;
    // Every return goes through here, so rejected gets the count on the failure paths too.
    const auto give = [&](MvrRigData result) {
        if (rejected)
            *rejected = bad;
        return result;
    };
    if (bytes.size() > kMaxBytes) {
        bad = 1;
        return give({});
    }
    QXmlStreamReader xml(bytes);
    bool root = false;
    // Steps token by token because readNextStartElement would pass over a document type
    // declaration unseen. Refusing it here keeps entity definitions out before any content is
    // read.
    while (!xml.atEnd() && !root) {
        xml.readNext();
        if (xml.isDTD()) {
            bad = 1;
            return give({});
        }
        root = xml.isStartElement();
    }
    if (!root || xml.name() != QLatin1String("QuilletRig")
        || xml.attributes().value(QLatin1String("ver")) != QLatin1String("1")) {
        bad = 1;
        return give({});
    }
    while (xml.readNextStartElement()) {
        // A copy, since the reader replaces its attributes as it moves on, and kindText is a view
        // into this one.
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("Object")) {
            const QString uuid = MvrUuid::normalize(attributes.value(QLatin1String("uuid")).toString());
            const QStringView kindText = attributes.value(QLatin1String("kind"));
            const auto kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                           [&](const char *k) { return kindText == QLatin1String(k); });
            MvrRigObject object;
            // An unknown kind yields a position one past the last name; usable is false in that
            // case, so the object is never stored.
            object.kind = MvrRigObject::Kind(kind - std::begin(kKindNames));
            // The first object with a given UUID wins, and a later duplicate is counted as
            // rejected.
            bool usable = !uuid.isEmpty() && kind != std::end(kKindNames) && !data.objects.contains(uuid)
                       && data.objects.size() < kMaxObjects;
            QSet<QString> keys;
            // The children are read even for an unusable object: this brings the reader to its end
            // tag, and bad values inside it are still counted.
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("Value")) {
                    xml.skipCurrentElement();
                    continue;
                }
                const QString key = xml.attributes().value(QLatin1String("key")).toString();
                const QString type = xml.attributes().value(QLatin1String("type")).toString();
                // Reads through the end tag of Value, so the loop can go on whether or not the
                // value is accepted. The key and type have to be fetched before this.
                const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
                QVariant value;
                // A bad or repeated value costs only itself; the object keeps the values already
                // taken.
                if (key.isEmpty() || key.size() > kMaxKeyLength || keys.contains(key)
                    || object.values.size() >= kMaxValues || !readValue(type, text, value)) {
                    ++bad;
                    continue;
                }
                keys.insert(key);
                object.values.append({key, value});
            }
            if (usable)
                data.objects.insert(uuid, object);
            else
                ++bad;
        } else if (xml.name() == QLatin1String("Hang")) {
            MvrRigHang hang;
            hang.object = MvrUuid::normalize(attributes.value(QLatin1String("object")).toString());
            hang.host = MvrUuid::normalize(attributes.value(QLatin1String("host")).toString());
            // An object cannot hang from itself. The two UUIDs are not looked up among the
            // objects, so a hang may name one that has no entry here.
            const bool usable = !hang.object.isEmpty() && !hang.host.isEmpty() && hang.object != hang.host
                             && readPoint(attributes.value(QLatin1String("from")), hang.from)
                             && readPoint(attributes.value(QLatin1String("to")), hang.to)
                             && data.hangs.size() < kMaxHangs;
            xml.skipCurrentElement();
            if (usable)
                data.hangs.append(hang);
            else
                ++bad;
        } else {
            // Unknown elements are skipped without being counted.
            xml.skipCurrentElement();
        }
    }
    // The loop above ends the same way at the root's end tag and at a parse error, so only this
    // check tells them apart. Three pieces already rejected stay three; none becomes one.
    if (xml.hasError()) {
        // A cut or broken document: nothing of it is trusted.
        bad = std::max(bad, 1);
        return give({});
    }
    return give(std::move(data));
}

MvrRigData MvrRigData::read(const MvrArchiveReader &archive, const MvrScene &scene, int *rejected)
{
    // Set first, so the early returns below report zero: another provider, an absent entry or a
    // failed read gives empty data, not a rejection.
    if (rejected)
        *rejected = 0;
    if (scene.provider.compare(QLatin1String(MvrKeys::kProvider), Qt::CaseInsensitive) != 0)
        return {};
    const QString name = QString::fromLatin1(kEntryName);
    QByteArray bytes;
    if (!archive.entryNames().contains(name) || !archive.read(name, bytes))
        return {};
    return fromXml(bytes, rejected);
}

} // namespace VRO
