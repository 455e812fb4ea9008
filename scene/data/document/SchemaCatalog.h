#pragma once

#include "scene/data/document/AttributeDefinition.h"

#include <QString>

#include <vector>

namespace VRO {

// One object type of a schema catalogue: its own definitions and the name of
// the type it inherits from.
struct SchemaTypeEntry
{
    QString name;
    QString parent;
    QString description;
    QString behaviour;
    std::vector<AttributeDefinition> schema;
};

// Named object-type schemas; a type's full schema is its ancestors'
// definitions followed by its own. Lookups take the first entry of a name.
class SchemaCatalog
{
public:
    SchemaTypeEntry *find(const QString &name);
    const SchemaTypeEntry *find(const QString &name) const;

    std::vector<AttributeDefinition> resolvedSchema(const QString &name) const;

    QString toJson() const;
    static SchemaCatalog fromJson(const QString &json);

    bool saveToFile(const QString &path, QString *error) const;
    static SchemaCatalog loadFromFile(const QString &path, QString *error);

    std::vector<SchemaTypeEntry> types;
};

} // namespace VRO
