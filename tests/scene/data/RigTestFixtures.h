/*
 * Builds equipment, trusses and pipes for tests and reads values back from them. A builder finds
 * or creates the object type, applies the catalogue schema, fills in the dimensions and finally
 * wraps the equipment into a rig member. The schema must come before the dimensions, because the
 * setters only write attributes that already exist.
 */
#pragma once

// Truss and pipe members built the way the rig tools build them: an equipment
// object with its catalogue schema, wrapped into a member.
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SchemaCatalog.h"
#include "scene/data/organisation/EquipmentSchemaCatalog.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"

#include <QString>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <limits>

namespace VRO::testing {

// Does nothing when the key is missing or holds another kind of attribute, so a mistyped key
// leaves the schema's value in place without any error.
inline void setSchemaValue(DocumentObject *object, const QString &key, double value)
{
    if (auto *attribute = dynamic_cast<AttributeFloat *>(object->attributeByName(key)))
        attribute->setValue(value);
}

inline void setSchemaText(DocumentObject *object, const QString &key, const QString &value)
{
    if (auto *attribute = dynamic_cast<AttributeString *>(object->attributeByName(key)))
        attribute->setValue(value);
}

// Returns -1.0 when there is no float attribute under the key, which cannot be mistaken for a real
// length or diameter.
inline double schemaValue(const DocumentObject *object, const QString &key)
{
    const auto *attribute = dynamic_cast<const AttributeFloat *>(object->attributeByName(key));
    return attribute ? attribute->value() : -1.0;
}

// Reuses the first type with this name, so two trusses in one document share a single "Box Truss"
// type. Only when the scan finds none is a new one added.
inline ObjectType *objectTypeNamed(Document *document, const QString &name)
{
    for (const auto &object : document->objects()) {
        if (auto *type = qobject_cast<ObjectType *>(object.get()); type && type->name() == name)
            return type;
    }
    return qobject_cast<ObjectType *>(document->addObjectType(name));
}

// An equipment object of the given type (none for an empty name) carrying
// the schema of the catalogue entry.
inline EquipmentObject *makeEquipment(Document *document, const QString &typeName, const QString &schemaName)
{
    auto *equipment = document->addObject<EquipmentObject>();
    if (!typeName.isEmpty())
        equipment->objectTypeLink().setLink(objectTypeNamed(document, typeName));
    if (!schemaName.isEmpty())
        equipment->applySchema(equipmentSeedCatalog().resolvedSchema(schemaName));
    return equipment;
}

// The member gets its position and rotation when it is wrapped, after the equipment has its final
// size. The defaults give a 3000 by 3000 section with chords of 500, so a test names only what it
// varies.
inline RigMemberObject *makeTruss(Document *document, const QString &shape, double length,
                                  const glm::dvec3 &position = {0, 0, 0}, double rotation = 0.0,
                                  double width = 3000, double height = 3000, double chord = 500)
{
    EquipmentObject *equipment = makeEquipment(document, QStringLiteral("Box Truss"), QStringLiteral("Straight Truss"));
    setSchemaText(equipment, QStringLiteral("crossSectionShape"), shape);
    setSchemaValue(equipment, QStringLiteral("length"), length);
    setSchemaValue(equipment, QStringLiteral("width"), width);
    setSchemaValue(equipment, QStringLiteral("height"), height);
    setSchemaValue(equipment, QStringLiteral("chordDiameter"), chord);
    return RigMemberObject::wrapGeneric(document, equipment, position, rotation);
}

// The same order as for a truss, but the round section needs just a length and a diameter.
inline RigMemberObject *makePipe(Document *document, double length, double diameter,
                                 const glm::dvec3 &position = {0, 0, 0}, double rotation = 0.0)
{
    EquipmentObject *equipment =
        makeEquipment(document, QStringLiteral("Scaffold Pipe"), QStringLiteral("Lighting Position (Pipe)"));
    setSchemaValue(equipment, QStringLiteral("length"), length);
    setSchemaValue(equipment, QStringLiteral("diameter"), diameter);
    return RigMemberObject::wrapGeneric(document, equipment, position, rotation);
}

// The highest point, in the world, of the triangles a group's meshes draw
// (a fixture hung on a chord); minus infinity when they hold none.
inline double drawnTop(const SceneGroup &group)
{
    // Starting below every finite number lets the first vertex win even when the whole mesh lies
    // under z = 0.
    double top = -std::numeric_limits<double>::infinity();
    for (SceneObject *part : group.descendantSceneObjects()) {
        const auto *mesh = qobject_cast<SceneObject3D *>(part);
        if (!mesh)
            continue;
        const glm::dmat4 world = mesh->worldMatrix();
        // Vertices are shifted by the pivot before the world matrix applies, and w = 1 lets its
        // translation count. With no rotation or scale, a vertex at z 150, a pivot at z 100 and a
        // world height of 4000 give 4050.
        for (const glm::dvec3 &v : mesh->meshVertices())
            top = std::max(top, (world * glm::dvec4(v - mesh->pivotOffset(), 1.0)).z);
    }
    return top;
}

} // namespace VRO::testing
