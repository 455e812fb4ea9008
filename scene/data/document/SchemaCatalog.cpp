/*
 * Looks up object types by name, gathers their inherited attribute definitions and moves the whole
 * catalogue to and from JSON files. The types vector is the only state: entries refer to their
 * parents by name, so inheritance is worked out at each resolvedSchema() call and follows later
 * edits. Saving goes through toJson() and loading through fromJson(), which must agree on the key
 * names.
 */
#include "scene/data/document/SchemaCatalog.h"

#include "platform/files/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace VRO {

namespace {

// Bounds the parent walk so cyclic catalogues still resolve.
constexpr int kMaxChainLength = 64;

} // namespace

// Scans in order, and null means no such name. The pointer leads into the types vector, so adding
// or removing entries can leave it dangling.
SchemaTypeEntry *SchemaCatalog::find(const QString &name)
{
    for (SchemaTypeEntry &entry : types) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

const SchemaTypeEntry *SchemaCatalog::find(const QString &name) const
{
    for (const SchemaTypeEntry &entry : types) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// Walks from the type up to its root, then copies the definitions in reverse, so ancestors come
// first. If C inherits from B and B from A, the chain is C, B, A and the result is A's, B's, then
// C's definitions. An attribute defined at two levels appears twice. An unknown name gives an
// empty list, and an unknown parent simply ends the walk.
std::vector<AttributeDefinition> SchemaCatalog::resolvedSchema(const QString &name) const
{
    std::vector<const SchemaTypeEntry *> chain;
    const SchemaTypeEntry *entry = find(name);
    while (entry && int(chain.size()) < kMaxChainLength) {
        chain.push_back(entry);
        entry = entry->parent.isEmpty() ? nullptr : find(entry->parent);
    }

    // Counted first so that the result is allocated once.
    std::size_t total = 0;
    for (const SchemaTypeEntry *e : chain)
        total += e->schema.size();
    std::vector<AttributeDefinition> out;
    out.reserve(total);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        out.insert(out.end(), (*it)->schema.begin(), (*it)->schema.end());
    return out;
}

QString SchemaCatalog::toJson() const
{
    QJsonArray typeArray;
    for (const SchemaTypeEntry &entry : types) {
        QJsonObject object;
        object.insert(QStringLiteral("name"), entry.name);
        // Empty texts are left out; fromJson() reads a missing key as an empty string, so nothing
        // is lost on the way back.
        if (!entry.parent.isEmpty())
            object.insert(QStringLiteral("parent"), entry.parent);
        if (!entry.description.isEmpty())
            object.insert(QStringLiteral("description"), entry.description);
        if (!entry.behaviour.isEmpty())
            object.insert(QStringLiteral("behaviour"), entry.behaviour);
        object.insert(QStringLiteral("schema"),
                      QJsonArray::fromVariantList(AttributeDefinition::toVariantList(entry.schema)));
        typeArray.append(object);
    }
    QJsonObject root;
    // Written for readers of the file; fromJson() does not look at it.
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("types"), typeArray);
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

SchemaCatalog SchemaCatalog::fromJson(const QString &json)
{
    // Text that does not parse yields an empty object and so an empty catalogue, without any
    // error. Values of the wrong type likewise turn into empty strings or lists, and entries
    // without a name are kept.
    const QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
    SchemaCatalog catalog;
    const QJsonArray typeArray = root.value(QStringLiteral("types")).toArray();
    catalog.types.reserve(typeArray.size());
    for (const QJsonValue &value : typeArray) {
        const QJsonObject object = value.toObject();
        SchemaTypeEntry entry;
        entry.name = object.value(QStringLiteral("name")).toString();
        entry.parent = object.value(QStringLiteral("parent")).toString();
        entry.description = object.value(QStringLiteral("description")).toString();
        entry.behaviour = object.value(QStringLiteral("behaviour")).toString();
        entry.schema = AttributeDefinition::fromVariantList(
            object.value(QStringLiteral("schema")).toArray().toVariantList());
        catalog.types.push_back(std::move(entry));
    }
    return catalog;
}

// Returns false on failure and, where error is given, puts the reason there; on the paths handled
// here, success leaves it untouched.
bool SchemaCatalog::saveToFile(const QString &path, QString *error) const
{
    const QByteArray bytes = toJson().toUtf8();
    const QFileInfo target(path);
    // A file is replaced only once its new text is whole on disk: a failed
    // write (a full disk) keeps the catalogue it had. Devices and pipes
    // cannot be replaced and are written as they are.
    if (!target.exists() || target.isFile()) {
        // QSaveFile writes to a temporary file beside the target, and returning before the commit
        // discards it.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < bytes.size()) {
            if (error)
                *error = file.errorString();
            return false;
        }
        return Files::commitWhole(file, error);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A full disk may only show when the buffer is flushed.
    if (file.write(bytes) < bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Only a failure to open sets the error. A file that opens but holds no valid JSON gives an empty
// catalogue with the error untouched, just as an empty file does.
SchemaCatalog SchemaCatalog::loadFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return SchemaCatalog();
    }
    return fromJson(QString::fromUtf8(file.readAll()));
}

} // namespace VRO
