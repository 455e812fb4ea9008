/*
 * Provides a document per test and helpers that add objects to it, give them a schema and write or
 * read their attributes by key. The document owns each object, so the returned pointers hold until
 * the object is removed or the test ends. A schema must be applied before values are set, because
 * the attributes come from it.
 */
#pragma once

// Fixtures for the DMX patch suites: placed objects that carry the lighting
// device's catalogue schema, so that patch values live in the same dynamic
// attributes as on a real device.
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/EquipmentSchemaCatalog.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <ostream>

// Stands in the global namespace, where QString lives, because GoogleTest finds PrintTo by
// argument-dependent lookup.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace VRO::dmxtest {

class PatchFixture : public SceneObject
{
public:
    QString typeName() const override { return QStringLiteral("DmxPatchFixture"); }
};

// A plain object with no schema at all.
class BareObject : public DocumentObject
{
public:
    QString typeName() const override { return QStringLiteral("DmxBareObject"); }
};

// ASSERT_NE requires a void function and leaves just this helper, so the calling test goes on
// after a missing attribute.
inline void setInt(DocumentObject *object, const char *name, int value)
{
    auto *attribute = dynamic_cast<AttributeInt *>(object->attributeByName(QString::fromLatin1(name)));
    ASSERT_NE(attribute, nullptr) << name;
    attribute->setValue(value);
}

inline int intOf(const DocumentObject *object, const char *name)
{
    auto *attribute = dynamic_cast<AttributeInt *>(object->attributeByName(QString::fromLatin1(name)));
    // Stands for an attribute that is missing or not an integer, so that a comparison fails with a
    // visible value instead of dereferencing null.
    return attribute ? attribute->value() : -999999;
}

inline QString textOf(const DocumentObject *object, const char *name)
{
    auto *attribute = dynamic_cast<AttributeString *>(object->attributeByName(QString::fromLatin1(name)));
    return attribute ? attribute->value() : QStringLiteral("<missing>");
}

inline void setText(DocumentObject *object, const char *name, const QString &value)
{
    auto *attribute = dynamic_cast<AttributeString *>(object->attributeByName(QString::fromLatin1(name)));
    ASSERT_NE(attribute, nullptr) << name;
    attribute->setValue(value);
}

// Shape, category and default value stay as a new definition has them.
inline AttributeDefinition fieldDefinition(const char *key, AttributeType type)
{
    AttributeDefinition d;
    d.key = QString::fromLatin1(key);
    d.type = type;
    return d;
}

class DmxFixtureTest : public ::testing::Test
{
protected:
    // A lighting-device-like fixture in the document, patched as given
    // (footprint written as is, 0 included).
    PatchFixture *fixture(const QString &label, int universe = 0, int address = 0, int footprint = 1)
    {
        auto *f = static_cast<PatchFixture *>(doc.addObject(std::make_unique<PatchFixture>()));
        f->applySchema(equipmentSeedCatalog().resolvedSchema(QStringLiteral("Lighting Device")));
        f->setLabel(label);
        setInt(f, "universe", universe);
        setInt(f, "address", address);
        setInt(f, "footprint", footprint);
        return f;
    }

    // Leaves the fixture at universe 0 and address 0, thus unpatched.
    PatchFixture *fixtureAt(const QString &label, double x, double y, double z = 0.0)
    {
        PatchFixture *f = fixture(label);
        f->setLocation(glm::dvec3(x, y, z));
        return f;
    }

    // A placed object whose schema is only the given definitions.
    PatchFixture *withFields(const QString &label, std::vector<AttributeDefinition> definitions)
    {
        auto *f = static_cast<PatchFixture *>(doc.addObject(std::make_unique<PatchFixture>()));
        f->applySchema(definitions);
        f->setLabel(label);
        return f;
    }

    // Adds an object without a label or a schema, for cases that test the lack of them.
    template <typename T>
    T *add()
    {
        return static_cast<T *>(doc.addObject(std::make_unique<T>()));
    }

    static QStringList labels(const QList<DocumentObject *> &objects)
    {
        QStringList out;
        for (const DocumentObject *o : objects)
            out << (o ? o->label() : QStringLiteral("<null>"));
        return out;
    }

    // GoogleTest builds a new instance of the class for each test, so no objects carry over.
    Document doc;
};

} // namespace VRO::dmxtest
