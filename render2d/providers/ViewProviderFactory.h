#pragma once

#include <QString>

namespace VRO {

class DocumentAssetStore;
class DocumentObject;
class Scene2DRenderer;
class ViewProvider;

// The provider of an object, chosen by its type name, constructed with the
// renderer and no Qt parent while the store is offered to the first build;
// null for a type without a provider. Group-like types pick their class by
// the object's class. A 3D object whose plan an enclosing composite draws
// gets none.
ViewProvider *makeViewProvider(DocumentObject *object, Scene2DRenderer *renderer, DocumentAssetStore *store);
bool hasViewProviderFactory(const QString &typeName);

} // namespace VRO
