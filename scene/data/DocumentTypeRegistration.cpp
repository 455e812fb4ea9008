/*
 * Tells DocumentObjectFactory how to create each concrete document type from its type name.
 * registerDocumentTypes makes one add call per name, and add hands the factory a function that
 * news an object of the matching class. The factory learns these names only while
 * registerDocumentTypes runs, so it has to be called before anything asks for an object by one of
 * them.
 */
#include "scene/data/DocumentTypeRegistration.h"

#include "scene/data/Actor.h"
#include "scene/data/Annotation.h"
#include "scene/data/ArcObject.h"
#include "scene/data/Asset.h"
#include "scene/data/AssetInstance.h"
#include "scene/data/CircleObject.h"
#include "scene/data/ComputedGeometryObject.h"
#include "scene/data/Connection.h"
#include "scene/data/ConstructionLineObject.h"
#include "scene/data/DataTag.h"
#include "scene/data/DataTagInstance.h"
#include "scene/data/Department.h"
#include "scene/data/DesignLayer.h"
#include "scene/data/DimensionAlignedObject.h"
#include "scene/data/DimensionLinearObject.h"
#include "scene/data/DimensionRadiusObject.h"
#include "scene/data/DocumentObjectFactory.h"
#include "scene/data/EllipseObject.h"
#include "scene/data/EquipmentObject.h"
#include "scene/data/GeneralSceneDescription.h"
#include "scene/data/HatchObject.h"
#include "scene/data/HoistObject.h"
#include "scene/data/LeaderObject.h"
#include "scene/data/LightingDevice.h"
#include "scene/data/LineObject.h"
#include "scene/data/ObjectType.h"
#include "scene/data/PaperProperties.h"
#include "scene/data/PdfObject.h"
#include "scene/data/PointObject.h"
#include "scene/data/PolylineObject.h"
#include "scene/data/ProceduralActor.h"
#include "scene/data/ProjectInfo.h"
#include "scene/data/RectangleObject.h"
#include "scene/data/RigMemberObject.h"
#include "scene/data/ScaleBar.h"
#include "scene/data/SceneGroup.h"
#include "scene/data/SceneObject3D.h"
#include "scene/data/ScheduleObject.h"
#include "scene/data/ScheduleTableObject.h"
#include "scene/data/SoftGoodsObject.h"
#include "scene/data/SphereObject.h"
#include "scene/data/SplineObject.h"
#include "scene/data/StageObject.h"
#include "scene/data/TextObject.h"
#include "scene/data/TitleBlock.h"
#include "scene/data/TitleBlockInstance.h"
#include "scene/data/TitleBlockLayout.h"
#include "scene/data/Viewport.h"

namespace VRO {

namespace {

// T must be a complete, concrete class with a default constructor, which is why the header of
// every registered class is included above. The lambda captures nothing and makes a fresh object
// on each call; nothing here keeps the pointer, so ownership goes to whoever receives it. The
// compiler does not compare typeName with what T::typeName() returns, so when a type is renamed
// both have to be changed by hand.
template <typename T>
void add(const char *typeName)
{
    DocumentObjectFactory::registerType(QString::fromLatin1(typeName), [] { return new T(); });
}

} // namespace

// A new type needs its include and one line here. The names are all different, so no entry depends
// on its place in the list. When a name that documents already use is changed, keep the old one as
// a second entry for the same class, as is done for "SceneObject2D3D".
void registerDocumentTypes()
{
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
    // Just the concrete kinds are listed, because DimensionObject itself has pure virtual methods
    // and new T() would not compile for it.
    add<DimensionLinearObject>("DimensionLinearObject");
    add<DimensionAlignedObject>("DimensionAlignedObject");
    add<DimensionRadiusObject>("DimensionRadiusObject");
    add<PointObject>("PointObject");
    add<ConstructionLineObject>("ConstructionLineObject");
    add<HatchObject>("HatchObject");
    add<PaperProperties>("PaperProperties");
    add<ProjectInfo>("ProjectInfo");
    add<Viewport>("Viewport");
    add<GeneralSceneDescription>("GeneralSceneDescription");
    add<TitleBlock>("TitleBlock");
    add<TitleBlockInstance>("TitleBlockInstance");
    add<TitleBlockLayout>("TitleBlockLayout");
    add<DataTag>("DataTag");
    add<DataTagInstance>("DataTagInstance");
    add<Annotation>("Annotation");
    add<ScaleBar>("ScaleBar");
    add<EquipmentObject>("EquipmentObject");
    add<AssetInstance>("AssetInstance");
    add<LightingDevice>("LightingDevice");
    // The names of these two leave out the "Object" ending of their classes: "Schedule" creates a
    // ScheduleObject, while "ScheduleObject" is not a name registered here.
    add<ScheduleObject>("Schedule");
    add<ScheduleTableObject>("ScheduleTable");
}

} // namespace VRO
