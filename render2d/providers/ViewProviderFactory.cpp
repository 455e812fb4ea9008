/*
 * Turns a document object into the provider that draws it. The object's type name picks a factory
 * from a table built once, and the factory then casts the object to the class it expects, so name
 * and class must both fit. Type names handled by the group factory share one function that tells
 * them apart by cast. The asset store reaches a provider twice: through a static during
 * construction and through a setter afterwards. Null is an ordinary result, so callers have to
 * expect it.
 */
#include "render2d/providers/ViewProviderFactory.h"

#include "render2d/providers/ActorViewProvider.h"
#include "render2d/providers/AnnotationViewProviders.h"
#include "render2d/providers/DataTagViewProvider.h"
#include "render2d/providers/EquipmentViewProvider.h"
#include "render2d/providers/PdfViewProvider.h"
#include "render2d/providers/PlanOwnership.h"
#include "render2d/providers/PrimitiveViewProviders.h"
#include "render2d/providers/RigViewProviders.h"
#include "render2d/providers/ScheduleTableViewProvider.h"
#include "render2d/providers/TitleBlockViewProviders.h"
#include "render2d/providers/SceneObject3DViewProvider.h"
#include "render2d/providers/TextViewProvider.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/drawing/Annotation.h"
#include "scene/data/drawing/DimensionObject.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PdfObject.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/ScaleBar.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "scene/data/rig/SoftGoodsObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TitleBlock.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/Viewport.h"

#include <QHash>

#include <functional>

namespace VRO {

namespace {

using Factory = std::function<ViewProvider *(DocumentObject *, Scene2DRenderer *)>;

// Covers providers whose constructor needs just the object and the renderer. The cast guards
// against a type name registered with the wrong class: such an object gets no provider instead of
// one working on a bad pointer.
template <typename Provider, typename Object>
Factory simple()
{
    return [](DocumentObject *object, Scene2DRenderer *renderer) -> ViewProvider * {
        auto *typed = qobject_cast<Object *>(object);
        return typed ? new Provider(typed, renderer) : nullptr;
    };
}

// Most specific class first.
ViewProvider *makeGroupProvider(DocumentObject *object, Scene2DRenderer *renderer)
{
    // The first cast that succeeds wins. A class tested below one of its own base classes would
    // never be reached, so a new derived class belongs above its base.
    if (auto *block = qobject_cast<TitleBlock *>(object))
        return new TitleBlockViewProvider(block, renderer);
    if (auto *instance = qobject_cast<TitleBlockInstance *>(object))
        return new TitleBlockInstanceViewProvider(instance, renderer);
    if (auto *tag = qobject_cast<DataTagInstance *>(object))
        return new DataTagInstanceViewProvider(tag, renderer);
    if (auto *table = qobject_cast<ScheduleTableObject *>(object))
        return new ScheduleTableViewProvider(table, renderer);
    if (auto *annotation = qobject_cast<Annotation *>(object))
        return new AnnotationViewProvider(annotation, renderer);
    if (auto *bar = qobject_cast<ScaleBar *>(object))
        return new ScaleBarViewProvider(bar, renderer);
    if (auto *dimension = qobject_cast<DimensionObject *>(object))
        return new DimensionViewProvider(dimension, renderer);
    if (auto *goods = qobject_cast<SoftGoodsObject *>(object))
        return new SoftGoodsViewProvider(goods, renderer);
    if (auto *hoist = qobject_cast<HoistObject *>(object))
        return new HoistViewProvider(hoist, renderer);
    if (auto *device = qobject_cast<LightingDevice *>(object))
        return new LightingDeviceViewProvider(device, renderer);
    // Kept last because it accepts whatever derives from SceneGroup and was not caught above. The
    // tag argument selects the constructor for a plain group.
    if (auto *group = qobject_cast<SceneGroup *>(object))
        return new GroupViewProvider(GroupViewProvider::PlainGroup{}, group, renderer);
    // Reached when a name is registered for this function but the object is of none of these
    // classes.
    return nullptr;
}

ViewProvider *make3DProvider(DocumentObject *object, Scene2DRenderer *renderer)
{
    auto *mesh = qobject_cast<SceneObject3D *>(object);
    // A mesh whose 2D picture belongs to a composite gets no provider of its own; otherwise it
    // would be drawn twice.
    if (!mesh || compositeOwns2DRep(mesh))
        return nullptr;
    const Document *document = mesh->document();
    // True only for a mesh that has no parent group and is created while a transaction is open. A
    // mesh without a document, or one already inside a group, gives false.
    const bool inTransaction =
        document && document->hasActiveTransaction() && !mesh->parentGroupLink().linkedObject();
    return new SceneObject3DViewProvider(mesh, renderer, nullptr, inTransaction);
}

const QHash<QString, Factory> &factories()
{
    // Built on the first call and kept from then on. Returning a reference matters:
    // makeViewProvider() compares an iterator from one call with the end from another, which is
    // valid only within the same table.
    static const QHash<QString, Factory> table = [] {
        QHash<QString, Factory> t;
        t.insert(QStringLiteral("Actor"), simple<ActorViewProvider, Actor>());
        t.insert(QStringLiteral("LineObject"), simple<LineViewProvider, LineObject>());
        t.insert(QStringLiteral("PolylineObject"), simple<PolylineViewProvider, PolylineObject>());
        t.insert(QStringLiteral("SplineObject"), simple<SplineViewProvider, SplineObject>());
        t.insert(QStringLiteral("ArcObject"), simple<ArcViewProvider, ArcObject>());
        t.insert(QStringLiteral("CircleObject"), simple<CircleViewProvider, CircleObject>());
        // Shares the circle's provider. The cast to CircleObject still decides, so a sphere is
        // drawn only if its class is CircleObject or derives from it.
        t.insert(QStringLiteral("SphereObject"), simple<CircleViewProvider, CircleObject>());
        t.insert(QStringLiteral("EllipseObject"), simple<EllipseViewProvider, EllipseObject>());
        t.insert(QStringLiteral("RectangleObject"), simple<RectangleViewProvider, RectangleObject>());
        t.insert(QStringLiteral("PdfObject"), simple<PdfViewProvider, PdfObject>());
        t.insert(QStringLiteral("PointObject"), simple<PointViewProvider, PointObject>());
        t.insert(QStringLiteral("ConstructionLineObject"),
                 simple<ConstructionLineViewProvider, ConstructionLineObject>());
        t.insert(QStringLiteral("HatchObject"), simple<HatchViewProvider, HatchObject>());
        t.insert(QStringLiteral("EquipmentObject"), simple<EquipmentViewProvider, EquipmentObject>());
        t.insert(QStringLiteral("DataTag"), simple<DataTagViewProvider, DataTag>());
        t.insert(QStringLiteral("TextObject"), simple<TextViewProvider, TextObject>());
        // Needs its own lambda because the constructor takes two more arguments. They are read
        // from the statics when a viewport is made, not when the table is built, so they have to
        // be set before makeViewProvider() is called.
        t.insert(QStringLiteral("Viewport"), [](DocumentObject *object, Scene2DRenderer *renderer) -> ViewProvider * {
            auto *viewport = qobject_cast<Viewport *>(object);
            return viewport ? new ViewportViewProvider(viewport, renderer,
                                                       ViewportViewProvider::s_constructionSourceCanvas,
                                                       ViewportViewProvider::s_constructionSource3D)
                            : nullptr;
        });
        t.insert(QStringLiteral("AssetInstance"), simple<AssetInstanceViewProvider, AssetInstance>());
        t.insert(QStringLiteral("SceneObject3D"), make3DProvider);
        // The keys are type names, which can differ from class names: "ScheduleTable" leads to the
        // cast to ScheduleTableObject. A name added here also needs a class that
        // makeGroupProvider() accepts, or its objects get no provider.
        for (const char *name : {"TitleBlock", "TitleBlockInstance", "DataTagInstance", "ScheduleTable", "Annotation",
                                 "DimensionLinearObject", "DimensionAlignedObject",
                                 "DimensionRadiusObject", "ScaleBar", "SoftGoodsObject", "HoistObject", "LightingDevice", "SceneGroup",
                                 "ComputedGeometryObject", "RigMemberObject", "StageObject", "LeaderObject"})
            t.insert(QLatin1String(name), makeGroupProvider);
        return t;
    }();
    return table;
}

} // namespace

// Tells only that the name is registered. makeViewProvider() can still return null for such an
// object, for example for a SceneObject3D that a composite draws.
bool hasViewProviderFactory(const QString &typeName)
{
    return factories().contains(typeName);
}

// Returns null for a null object, an unregistered type name or a factory that declines. The
// factories pass no QObject parent, so the new provider belongs to the caller.
ViewProvider *makeViewProvider(DocumentObject *object, Scene2DRenderer *renderer, DocumentAssetStore *store)
{
    if (!object)
        return nullptr;
    const auto it = factories().constFind(object->typeName());
    if (it == factories().constEnd())
        return nullptr;
    // Constructors have no parameter for the store, so one that needs it while building reads this
    // static. It is valid only during the factory call and is reset right after, so that a
    // provider made by other means does not pick up a stale store.
    ViewProvider::s_constructionAssetStore = store;
    ViewProvider *provider = (*it)(object, renderer);
    ViewProvider::s_constructionAssetStore = nullptr;
    // A null provider fails both casts and is simply returned. The two branches treat a null store
    // differently: a flat provider is left as constructed, while an actor provider has its setter
    // called even with null.
    if (auto *flat = qobject_cast<SceneObject2DViewProvider *>(provider); flat && store)
        flat->setAssetStore(store);
    else if (auto *actor = qobject_cast<ActorViewProvider *>(provider))
        actor->setAssetStore(store);
    return provider;
}

} // namespace VRO
