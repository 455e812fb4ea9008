/*
 * Checks that registerDocumentTypes fills the factory with exactly the expected names and that
 * each name creates the right class. One table of expected registrations drives the name list and
 * the creation test, while the other tests try names that must fail and repeated registration. The
 * factory is reached through static calls, so its contents are shared by the tests in a process,
 * and the fixture registers again before each one.
 */
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QStringList>

#include <memory>

using namespace VRO;

namespace {

// The three names are kept apart because they can differ. Schedule creates the class
// VRO::ScheduleObject but reports Schedule, and SceneObject2D3D creates an object that reports
// ComputedGeometryObject.
struct Registration
{
    const char *name;       // registered type name
    const char *className;  // meta-object class name of what it creates
    const char *reported;   // typeName() of what it creates
};

// In registration order.
const Registration kRegistrations[] = {
    {"Actor", "VRO::Actor", "Actor"},
    {"ObjectType", "VRO::ObjectType", "ObjectType"},
    {"Department", "VRO::Department", "Department"},
    {"DesignLayer", "VRO::DesignLayer", "DesignLayer"},
    {"ArcObject", "VRO::ArcObject", "ArcObject"},
    {"Asset", "VRO::Asset", "Asset"},
    {"CircleObject", "VRO::CircleObject", "CircleObject"},
    {"SphereObject", "VRO::SphereObject", "SphereObject"},
    {"Connection", "VRO::Connection", "Connection"},
    {"EllipseObject", "VRO::EllipseObject", "EllipseObject"},
    {"LineObject", "VRO::LineObject", "LineObject"},
    {"PolylineObject", "VRO::PolylineObject", "PolylineObject"},
    {"SplineObject", "VRO::SplineObject", "SplineObject"},
    {"ProceduralActor", "VRO::ProceduralActor", "ProceduralActor"},
    {"RectangleObject", "VRO::RectangleObject", "RectangleObject"},
    {"PdfObject", "VRO::PdfObject", "PdfObject"},
    {"SceneGroup", "VRO::SceneGroup", "SceneGroup"},
    {"SceneObject3D", "VRO::SceneObject3D", "SceneObject3D"},
    {"ComputedGeometryObject", "VRO::ComputedGeometryObject", "ComputedGeometryObject"},
    {"SceneObject2D3D", "VRO::ComputedGeometryObject", "ComputedGeometryObject"},
    {"RigMemberObject", "VRO::RigMemberObject", "RigMemberObject"},
    {"StageObject", "VRO::StageObject", "StageObject"},
    {"HoistObject", "VRO::HoistObject", "HoistObject"},
    {"SoftGoodsObject", "VRO::SoftGoodsObject", "SoftGoodsObject"},
    {"LeaderObject", "VRO::LeaderObject", "LeaderObject"},
    {"TextObject", "VRO::TextObject", "TextObject"},
    {"DimensionLinearObject", "VRO::DimensionLinearObject", "DimensionLinearObject"},
    {"DimensionAlignedObject", "VRO::DimensionAlignedObject", "DimensionAlignedObject"},
    {"DimensionRadiusObject", "VRO::DimensionRadiusObject", "DimensionRadiusObject"},
    {"PointObject", "VRO::PointObject", "PointObject"},
    {"ConstructionLineObject", "VRO::ConstructionLineObject", "ConstructionLineObject"},
    {"HatchObject", "VRO::HatchObject", "HatchObject"},
    {"PaperProperties", "VRO::PaperProperties", "PaperProperties"},
    {"ProjectInfo", "VRO::ProjectInfo", "ProjectInfo"},
    {"Viewport", "VRO::Viewport", "Viewport"},
    {"GeneralSceneDescription", "VRO::GeneralSceneDescription", "GeneralSceneDescription"},
    {"TitleBlock", "VRO::TitleBlock", "TitleBlock"},
    {"TitleBlockInstance", "VRO::TitleBlockInstance", "TitleBlockInstance"},
    {"TitleBlockLayout", "VRO::TitleBlockLayout", "TitleBlockLayout"},
    {"DataTag", "VRO::DataTag", "DataTag"},
    {"DataTagInstance", "VRO::DataTagInstance", "DataTagInstance"},
    {"Annotation", "VRO::Annotation", "Annotation"},
    {"ScaleBar", "VRO::ScaleBar", "ScaleBar"},
    {"EquipmentObject", "VRO::EquipmentObject", "EquipmentObject"},
    {"AssetInstance", "VRO::AssetInstance", "AssetInstance"},
    {"LightingDevice", "VRO::LightingDevice", "LightingDevice"},
    {"Schedule", "VRO::ScheduleObject", "Schedule"},
    {"ScheduleTable", "VRO::ScheduleTableObject", "ScheduleTable"},
};

class DocumentTypeRegistrationTest : public ::testing::Test
{
protected:
    // Runs before every test, so from the second test in a process onwards it already registers
    // over existing entries.
    void SetUp() override { registerDocumentTypes(); }
};

} // namespace

TEST_F(DocumentTypeRegistrationTest, RegistersTheFortyEightNamesSorted)
{
    QStringList expected;
    for (const Registration &r : kRegistrations)
        expected << QString::fromLatin1(r.name);
    // Guards the table itself: adding a type means adding a row and raising this number, here and
    // in the repeat test below.
    ASSERT_EQ(expected.size(), 48);
    // The factory lists its names sorted while the table is in registration order, so the table
    // has to be sorted before the two can be compared.
    std::sort(expected.begin(), expected.end());

    const QStringList registered = DocumentObjectFactory::registeredTypes();
    // This is an exact match, so extra names fail as well. Calling registerTestTypes in the same
    // process would add three and break it.
    EXPECT_EQ(registered, expected);
    ASSERT_GE(registered.size(), 5);
    EXPECT_EQ(registered.mid(0, 5),
              QStringList({"Actor", "Annotation", "ArcObject", "Asset", "AssetInstance"}));
    // The names first differ at their twelfth character, where 2 sorts before 3.
    EXPECT_LT(registered.indexOf("SceneObject2D3D"), registered.indexOf("SceneObject3D"));
}

TEST_F(DocumentTypeRegistrationTest, EachNameCreatesAFreshObjectOfItsClass)
{
    for (const Registration &r : kRegistrations) {
        SCOPED_TRACE(r.name);
        // The factory returns a bare pointer and the caller owns the object.
        std::unique_ptr<DocumentObject> object(DocumentObjectFactory::create(QString::fromLatin1(r.name)));
        // A fatal check, because the lines below dereference the pointer; a failure ends the whole
        // test and not just this row.
        ASSERT_TRUE(object);
        // The meta-object gives the class name only if the class declares Q_OBJECT; without that
        // macro the name of a base class would appear here.
        EXPECT_STREQ(object->metaObject()->className(), r.className);
        EXPECT_EQ(object->typeName(), QString::fromLatin1(r.reported));
        EXPECT_FALSE(object->id().isNull());
        // A new object belongs to no document and has no parent, which leaves the unique_ptr as
        // its sole owner.
        EXPECT_EQ(object->document(), nullptr);
        EXPECT_EQ(object->parent(), nullptr);
        // What is saved is what the factory reads back.
        std::unique_ptr<DocumentObject> again(DocumentObjectFactory::create(object->typeName()));
        ASSERT_TRUE(again);
        EXPECT_STREQ(again->metaObject()->className(), r.className);
        // Ids are made per object and not per type, so two objects created from one name must
        // differ.
        EXPECT_NE(again->id(), object->id());
    }
}

TEST_F(DocumentTypeRegistrationTest, NamesWithoutCreatorAreRefused)
{
    // Classes that report a type name but cannot be created, the class names
    // of the two schedule classes, a wrong case and the empty name.
    for (const char *name : {"Scene", "Symdef", "SceneObject", "SceneObject2D", "CompositeObject",
                             "ScheduleObject", "ScheduleTableObject", "lineobject", "LINEOBJECT", ""}) {
        SCOPED_TRACE(name);
        // An unknown name yields null and no substitute object, so callers of create have to check
        // the result.
        EXPECT_EQ(DocumentObjectFactory::create(QString::fromLatin1(name)), nullptr);
    }
}

TEST_F(DocumentTypeRegistrationTest, RegisteringAgainChangesNothing)
{
    registerDocumentTypes();
    registerDocumentTypes();
    // With the call in SetUp this is at least the third registration. A registry that appended
    // instead of replacing or skipping would list more than 48 names.
    EXPECT_EQ(DocumentObjectFactory::registeredTypes().size(), 48);
    std::unique_ptr<DocumentObject> line(DocumentObjectFactory::create(QStringLiteral("LineObject")));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->typeName(), QStringLiteral("LineObject"));
}
