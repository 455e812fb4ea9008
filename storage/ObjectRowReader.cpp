#include "storage/ObjectRowReader.h"

#include "scene/data/document/AttributeCbor.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/SharedSchemas.h"

#include <QCborStreamReader>
#include <QCborValue>
#include <QJsonDocument>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>
#include <vector>

namespace VRO {
namespace {

QVariantMap decodeMap(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    if (data.front() == '{')
        return QJsonDocument::fromJson(data).toVariant().toMap();
    // Converting a value that failed to parse crashes Qt 6.4, so a row cut
    // short or garbled must be rejected before toVariant().
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(data, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return {};
    return value.toVariant().toMap();
}

void renameKey(QVariantMap &map, const QString &from, const QString &to)
{
    auto it = map.find(from);
    if (it == map.end())
        return;
    if (!map.contains(to))
        map.insert(to, it.value());
    map.remove(from);
}

// Older files used other attribute names for a few classes.
void upgradeKeys(const QString &typeName, QVariantMap &map)
{
    if (typeName == QLatin1String("Viewport")) {
        renameKey(map, QStringLiteral("ClassVisibility"), QStringLiteral("ObjectTypeVisibility"));
    } else if (typeName == QLatin1String("DataTag")) {
        renameKey(map, QStringLiteral("PropertyName"), QStringLiteral("AttributeName"));
        const QString textHeight = QStringLiteral("TextHeight");
        auto it = map.find(textHeight);
        if (it != map.end()) {
            const QString fontSize = QStringLiteral("FontSize");
            const double height = it.value().toDouble();
            if (!map.contains(fontSize) && height > 0)
                map.insert(fontSize, height / 254.0);
            map.remove(textHeight);
        }
    } else if (typeName == QLatin1String("Annotation")) {
        const QString key = QStringLiteral("LeaderObjectEnd");
        if (!map.contains(key))
            map.insert(key, map.value(QStringLiteral("Shape")).toInt() == 3);
    }
}

// Names longer than this are no attribute's: such rows take the general path.
constexpr qsizetype kMaxDirectKey = 256;

using Key = QVarLengthArray<char, 64>;

// The text string under the reader as UTF-8 bytes; false on damage.
bool readKey(QCborStreamReader &reader, Key &key)
{
    key.clear();
    if (!reader.isString())
        return false;
    for (;;) {
        const qsizetype chunk = reader.currentStringChunkSize();
        if (chunk < 0 || key.size() + chunk > kMaxDirectKey)
            return false;
        const qsizetype at = key.size();
        key.resize(at + chunk);
        const auto result = reader.readStringChunk(key.data() + at, chunk);
        if (result.status == QCborStreamReader::EndOfString) {
            key.resize(at);
            return true;
        }
        if (result.status != QCborStreamReader::Ok)
            return false;
        key.resize(at + result.data);
    }
}

bool isAscii(const Key &key)
{
    return std::all_of(key.cbegin(), key.cend(), [](char c) { return uchar(c) < 0x80; });
}

// Rows of one type list the same keys in the same order: per layout, the
// keys of the first row and the positions they name, so a later row's key
// is matched with one compare instead of a look-up. Each thread keeps its
// own; a layout is never freed, so its address stays its key.
class LayoutKeys
{
public:
    // The keys known for `layout`, or null when none can be kept.
    std::vector<std::pair<QByteArray, int>> *keysOf(const void *layout)
    {
        if (!layout)
            return nullptr;
        if (m_last < m_layouts.size() && m_layouts[m_last].first == layout)
            return &m_layouts[m_last].second;
        for (size_t i = 0; i < m_layouts.size(); ++i) {
            if (m_layouts[i].first == layout) {
                m_last = i;
                return &m_layouts[i].second;
            }
        }
        if (m_layouts.size() >= kMaxLayouts)
            return nullptr;
        m_last = m_layouts.size();
        return &m_layouts.emplace_back(layout, std::vector<std::pair<QByteArray, int>>()).second;
    }

    static constexpr size_t kMaxKeys = 512;

private:
    static constexpr size_t kMaxLayouts = 128;
    std::vector<std::pair<const void *, std::vector<std::pair<QByteArray, int>>>> m_layouts;
    size_t m_last = 0;
};

thread_local LayoutKeys t_layoutKeys;

// Fills the object straight from a binary row, with neither a decoded tree
// nor a map of the whole row, each attribute reading its own item. False for
// rows the general path must take: text rows, renamed keys, instance
// schemas, unusual keys and values, and damage (which that path turns into
// an empty row); `touched` tells whether the object was changed first.
bool fillDirectly(const QString &typeName, const QByteArray &data, DocumentObject &object, bool &touched)
{
    if (data.isEmpty() || data.front() == '{')
        return false;
    if (typeName == QLatin1String("Viewport") || typeName == QLatin1String("DataTag")
        || typeName == QLatin1String("Annotation"))
        return false;
    QCborStreamReader reader(data);
    if (!reader.isMap() || !reader.enterContainer())
        return false;
    const AttributeList attributes = object.attributes();
    std::vector<std::pair<QByteArray, int>> *known = t_layoutKeys.keysOf(object.sharedLayout());
    // A decoded map keeps the last of equal keys whole: a row naming an
    // attribute twice is left to that path.
    QVarLengthArray<bool, 256> seen(qsizetype(attributes.size()));
    std::fill(seen.begin(), seen.end(), false);
    QVariantMap ptimes;
    Key key;
    int cursor = 0;
    size_t at = 0; // among the row's attribute keys
    while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
        if (!readKey(reader, key) || !isAscii(key))
            return false;
        const QByteArrayView bytes(key.constData(), key.size());
        int position = -1;
        if (known && at < known->size() && (*known)[at].first == bytes) {
            position = (*known)[at].second;
        } else {
            const QLatin1StringView name(key.constData(), key.size());
            if (name == QLatin1StringView("InstanceSchema"))
                return false;
            bool ok = true;
            if (name == QLatin1StringView("@ptimes")) {
                const QVariant times = readCborVariant(reader, ok);
                if (!ok)
                    return false;
                ptimes = times.toMap();
                continue;
            }
            position = object.attributePosition(name, &cursor);
            if (known && at == known->size() && at < LayoutKeys::kMaxKeys)
                known->emplace_back(bytes.toByteArray(), position);
        }
        ++at;
        if (position < 0) {
            bool ok = true;
            readCborVariant(reader, ok);
            if (!ok)
                return false;
            continue;
        }
        touched = true;
        if (seen[position])
            return false;
        seen[position] = true;
        if (!attributes[size_t(position)]->readCbor(reader))
            return false;
    }
    if (reader.lastError() != QCborError::NoError || !reader.leaveContainer())
        return false;
    if (!ptimes.isEmpty())
        object.attributeModifiedTimesFromMap(ptimes);
    return true;
}

// The general path: the whole row decoded to a map first.
void fillFromMap(const QString &typeName, const QByteArray &data, DocumentObject &object)
{
    QVariantMap props = decodeMap(data);
    QVariantMap ptimes;
    auto it = props.find(QStringLiteral("@ptimes"));
    if (it != props.end()) {
        ptimes = it.value().toMap();
        props.erase(it);
    }
    upgradeKeys(typeName, props);
    // Objects of one type store one schema text: the object keeps the copy
    // held with its parse, not a text of its own.
    std::shared_ptr<const std::vector<AttributeDefinition>> schema;
    it = props.find(QStringLiteral("InstanceSchema"));
    if (it != props.end() && it.value().typeId() == QMetaType::QString && !it.value().toString().isEmpty()) {
        QString text;
        schema = SharedSchemas::fromJson(it.value().toString(), &text);
        it.value() = text;
    }
    object.materializeDynamicAttributes(props);
    object.attributesFromVariantMap(props);
    if (!ptimes.isEmpty())
        object.attributeModifiedTimesFromMap(ptimes);
}

} // namespace

std::unique_ptr<DocumentObject> objectFromRow(const QString &typeName, const UniqueId &id, const QByteArray &data)
{
    std::unique_ptr<DocumentObject> object(DocumentObjectFactory::createQuietly(typeName));
    if (!object)
        return nullptr;
    object->setId(id);
    bool touched = false;
    if (fillDirectly(typeName, data, *object, touched))
        return object;
    if (touched) {
        // The general path starts from a new object, as the direct one did.
        object.reset(DocumentObjectFactory::createQuietly(typeName));
        if (!object)
            return nullptr;
        object->setId(id);
    }
    fillFromMap(typeName, data, *object);
    return object;
}

} // namespace VRO
