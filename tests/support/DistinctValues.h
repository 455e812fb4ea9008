#pragma once

// Object contents that tell a dropped or changed value from a kept one.

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <memory>

namespace VRO {

// Gives every plain attribute a value other than its default, and points
// links at `target`, so a value the file drops shows up as a difference.
inline void setDistinctValues(DocumentObject &object, int seed, DocumentObject *target)
{
    for (Attribute *attribute : object.attributes()) {
        const double d = seed + 0.25;
        if (auto *a = dynamic_cast<AttributeInt *>(attribute))
            a->fromVariant(seed + 3);
        else if (auto *a = dynamic_cast<AttributeFloat *>(attribute))
            a->fromVariant(d);
        else if (auto *a = dynamic_cast<AttributeBool *>(attribute))
            a->fromVariant(!a->value());
        else if (auto *a = dynamic_cast<AttributeFloatList *>(attribute))
            a->setValue({d, -1.5});
        else if (auto *a = dynamic_cast<AttributeIntList *>(attribute))
            a->setValue({seed, 2});
        else if (auto *a = dynamic_cast<AttributeStringList *>(attribute))
            a->setValue({QStringLiteral("s%1").arg(seed), QString()});
        else if (auto *a = dynamic_cast<AttributeVector *>(attribute))
            a->setValue({d, 2.0, -3.0});
        else if (auto *a = dynamic_cast<AttributeVectorList *>(attribute))
            a->setValue({{d, 0, 0}, {0, 1, 2}});
        else if (auto *a = dynamic_cast<AttributePlacement *>(attribute))
            a->setPlacement({d, 5, 6}, glm::normalize(glm::dquat(1, 0, 0, 1)));
        else if (auto *a = dynamic_cast<AttributeLink *>(attribute))
            a->fromVariant(target->id().toString());
        else if (auto *a = dynamic_cast<AttributeLinkList *>(attribute))
            a->fromVariant(QVariantList{target->id().toString()});
        else if (auto *a = dynamic_cast<AttributeString *>(attribute)) {
            // Texts that hold JSON or schemas keep theirs.
            if (a->value().isEmpty() && attribute->name() != QLatin1String("InstanceSchema"))
                a->fromVariant(QStringLiteral("text %1").arg(seed));
        }
        attribute->setModifiedTime(1700000000u + quint32(seed));
    }
}

// A design layer, then one object of every registered type with distinct
// values, its links pointing at that layer.
inline void addEveryType(Document &doc)
{
    std::unique_ptr<DocumentObject> layer(DocumentObjectFactory::create(QStringLiteral("DesignLayer")));
    ASSERT_TRUE(layer);
    DocumentObject *target = doc.addObject(std::move(layer));
    int seed = 0;
    for (const QString &type : DocumentObjectFactory::registeredTypes()) {
        std::unique_ptr<DocumentObject> object(DocumentObjectFactory::create(type));
        ASSERT_TRUE(object) << type.toStdString();
        setDistinctValues(*object, ++seed, target);
        doc.addObject(std::move(object));
    }
}

} // namespace VRO
