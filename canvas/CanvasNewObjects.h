#pragma once

#include "scene/data/document/Document.h"

#include <memory>

namespace VRO {

class SceneObject;

// New objects follow the organisation of the space they land in: a sheet
// assigns its own, model space the active layer, type and department.
void organiseNewObject(Document *document, SceneObject *object, DocumentObject *explicitLayer);

// A new T owned by the document, in its active container.
template <typename T>
T *createInActiveContainer(Document *document)
{
    auto made = std::make_unique<T>();
    made->setOwnerDocument(document);
    T *object = made.get();
    document->addToActiveContainer(object);
    document->addObject(std::move(made));
    return object;
}

} // namespace VRO
