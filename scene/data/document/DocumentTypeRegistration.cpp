/*
 * Fills the object factory with a creator for each stored type name, so that code holding only a
 * name, such as undo, can make the matching object. registerDocumentTypes() works through two
 * helpers: add() hands the factory a creator, and addConstructible() does the same and also
 * registers the class with QMetaType. It has to run before the first
 * DocumentObjectFactory::create(), which returns null for a name the registry does not hold yet.
 */
#include "scene/data/document/DocumentTypeRegistration.h"

#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/Annotation.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LeaderObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PdfObject.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/ScaleBar.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/organisation/ProceduralActor.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "scene/data/paperwork/TitleBlock.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/SoftGoodsObject.h"
#include "scene/data/rig/SphereObject.h"
#include "scene/data/rig/StageObject.h"

namespace VRO {

namespace {

// T has to be default-constructible and convertible to a DocumentObject pointer; a class that
// fails either test does not compile here.
template <typename T>
void add(const char *typeName)
{
    // The lambda captures nothing, so the creator does not depend on typeName staying alive. Each
    // call makes a separate object with default constructor arguments, and the caller has to take
    // ownership of it.
    DocumentObjectFactory::registerType(QString::fromLatin1(typeName), [] { return new T(); });
}

// Sheet objects can also be made through QMetaType, by their qualified
// class name.
template <typename T>
void addConstructible(const char *typeName)
{
    add<T>(typeName);
    // The factory entry is keyed by the string and this one by the C++ type, so neither replaces
    // the other: create("Viewport") does not go through QMetaType.
    qRegisterMetaType<T>();
}

} // namespace

void registerDocumentTypes()
{
    // Undo records an object's typeName() and later passes it to create(), so the name a class
    // reports has to be registered here. For a class left out, create() gives null and
    // Document::applyEntry() skips the object. The order of the lines does not matter, as no name
    // occurs twice.
    add<Actor>("Actor");
    add<ObjectType>("ObjectType");
    add<Department>("Department");
    add<DesignLayer>("DesignLayer");
    add<ArcObject>("ArcObject");
    add<Asset>("Asset");
    add<CircleObject>("CircleObject");
    add<SphereObject>("SphereObject");
    add<Connection>("Connection");
    add<EllipseObject>("EllipseObject");
    add<LineObject>("LineObject");
    add<PolylineObject>("PolylineObject");
    add<SplineObject>("SplineObject");
    add<ProceduralActor>("ProceduralActor");
    add<RectangleObject>("RectangleObject");
    add<PdfObject>("PdfObject");
    add<SceneGroup>("SceneGroup");
    add<SceneObject3D>("SceneObject3D");
    add<ComputedGeometryObject>("ComputedGeometryObject");
    // Older documents store pairs under this name; they are saved back under
    // "ComputedGeometryObject".
    add<ComputedGeometryObject>("SceneObject2D3D");
    add<RigMemberObject>("RigMemberObject");
    add<StageObject>("StageObject");
    add<HoistObject>("HoistObject");
    add<SoftGoodsObject>("SoftGoodsObject");
    add<LeaderObject>("LeaderObject");
    add<TextObject>("TextObject");
    add<DimensionLinearObject>("DimensionLinearObject");
    add<DimensionAlignedObject>("DimensionAlignedObject");
    add<DimensionRadiusObject>("DimensionRadiusObject");
    add<PointObject>("PointObject");
    add<ConstructionLineObject>("ConstructionLineObject");
    add<HatchObject>("HatchObject");
    add<PaperProperties>("PaperProperties");
    add<ProjectInfo>("ProjectInfo");
    addConstructible<Viewport>("Viewport");
    add<GeneralSceneDescription>("GeneralSceneDescription");
    addConstructible<TitleBlock>("TitleBlock");
    addConstructible<TitleBlockInstance>("TitleBlockInstance");
    add<TitleBlockLayout>("TitleBlockLayout");
    add<DataTag>("DataTag");
    add<DataTagInstance>("DataTagInstance");
    add<Annotation>("Annotation");
    add<ScaleBar>("ScaleBar");
    add<EquipmentObject>("EquipmentObject");
    add<AssetInstance>("AssetInstance");
    add<LightingDevice>("LightingDevice");
    // The stored names here are not the class names: create("Schedule") makes a ScheduleObject,
    // while create("ScheduleObject") finds no entry and returns null.
    add<ScheduleObject>("Schedule");
    add<ScheduleTableObject>("ScheduleTable");
}

} // namespace VRO
