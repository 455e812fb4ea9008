#pragma once

// Two documents for merge tests: objects made in `current` and mirrored into
// `incoming` under the same id, so each test states only what differs.

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"

#include <memory>

namespace VRO::test {

struct MergePair
{
    Document current;
    Document incoming;

    MergePair() { registerDocumentTypes(); }

    // A copy of `object` in `into` with the same id and values.
    static DocumentObject *copyInto(Document &into, const DocumentObject &object)
    {
        std::unique_ptr<DocumentObject> copy(DocumentObjectFactory::create(object.typeName()));
        const QVariantMap values = object.attributesToVariantMap();
        copy->materializeDynamicAttributes(values);
        copy->attributesFromVariantMap(values);
        copy->setId(object.id());
        DocumentObject *added = into.addObject(std::move(copy));
        for (Attribute *attribute : added->attributes())
            attribute->resolveLinks(&into);
        return added;
    }

    // Every object of `current` into `incoming`, links bound once all are there.
    void mirrorAll()
    {
        for (const auto &object : current.objects())
            copyInto(incoming, *object);
        for (const auto &object : incoming.objects())
            for (Attribute *attribute : object->attributes())
                attribute->resolveLinks(&incoming);
    }

    template <typename T>
    T *mirror(T *object)
    {
        return static_cast<T *>(copyInto(incoming, *object));
    }

    // Made in both documents; returns the current one.
    template <typename T>
    T *both(T **incomingCopy = nullptr)
    {
        current.openTransaction(QStringLiteral("setup"));
        T *made = current.addObject<T>();
        current.commitTransaction();
        T *copy = mirror(made);
        if (incomingCopy)
            *incomingCopy = copy;
        return made;
    }
};

} // namespace VRO::test
