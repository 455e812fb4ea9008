/*
 * Checks the document's object classes mainly by looping over the type names registered with
 * DocumentObjectFactory and creating a fresh object for each. The loops compare the Qt meta-object
 * chain, interface casts, membership rules and stored attributes with tables written out here, so
 * a new class usually needs an entry in them. SetUp() registers the types first, because the loops
 * take their names from the factory. The remaining tests build single objects directly and check
 * footprint closure, leaders and dimension values with fixed numbers.
 */
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/Annotation.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/drawing/LeaderHost.h"
#include "scene/data/drawing/LeaderObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigConnectable.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SoftGoodsObject.h"
#include "scene/data/rig/SphereObject.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QMetaMethod>
#include <QSet>

#include <cmath>
#include <limits>
#include <memory>

using namespace VRO;

namespace {

using ObjectPtr = std::unique_ptr<DocumentObject>;

// The caller owns the result. It is null if the factory returns null, which is why the loops
// assert on it before use.
ObjectPtr create(const QString &typeName)
{
    return ObjectPtr(DocumentObjectFactory::create(typeName));
}

// The direct base of every class of the tree, by meta-object class name.
const QHash<QString, QString> &directBases()
{
    // Built once, on first use. QObject has no entry as a key, so looking it up gives an empty
    // string, which marks the end of a chain.
    static const QHash<QString, QString> bases = [] {
        QHash<QString, QString> b;
        const QString doc = "VRO::DocumentObject", scene = "VRO::SceneObject", twoD = "VRO::SceneObject2D",
                      composite = "VRO::CompositeObject", pair = "VRO::ComputedGeometryObject";
        b.insert(doc, "QObject");
        b.insert(scene, doc);
        b.insert(twoD, scene);
        b.insert("VRO::SceneGroup", scene);
        b.insert(composite, "VRO::SceneGroup");
        for (const char *c : {"ArcObject", "EllipseObject", "RectangleObject", "LineObject", "PolylineObject",
                              "SplineObject", "PointObject", "ConstructionLineObject", "HatchObject", "PdfObject",
                              "Viewport", "CircleObject", "TextObject", "AssetInstance"})
            b.insert(QStringLiteral("VRO::") + c, twoD);
        b.insert("VRO::SphereObject", "VRO::CircleObject");
        b.insert("VRO::DataTag", "VRO::TextObject");
        b.insert("VRO::EquipmentObject", "VRO::AssetInstance");
        b.insert("VRO::SceneObject3D", scene);
        b.insert("VRO::Actor", scene);
        for (const char *c : {"ScaleBar", "ScheduleTableObject", "TitleBlock", "TitleBlockInstance", "LeaderObject",
                              "StageObject", "Annotation", "DataTagInstance", "LightingDevice", "DimensionObject",
                              "ComputedGeometryObject"})
            b.insert(QStringLiteral("VRO::") + c, composite);
        b.insert("VRO::DimensionLinearObject", "VRO::DimensionObject");
        b.insert("VRO::DimensionAlignedObject", "VRO::DimensionLinearObject");
        b.insert("VRO::DimensionRadiusObject", "VRO::DimensionObject");
        for (const char *c : {"RigMemberObject", "HoistObject", "SoftGoodsObject"})
            b.insert(QStringLiteral("VRO::") + c, pair);
        for (const char *c : {"DesignLayer", "ObjectType", "Department", "Connection", "Asset", "ProceduralActor",
                              "GeneralSceneDescription", "PaperProperties", "ProjectInfo", "TitleBlockLayout",
                              "ScheduleObject"})
            b.insert(QStringLiteral("VRO::") + c, doc);
        return b;
    }();
    return bases;
}

// Classes whose meta-objects belong to this layer (the model bases are
// checked with their own suites).
bool isLeafLayerClass(const QString &className)
{
    // Names are matched exactly. ComputedGeometryObject and DimensionObject are bases too, but
    // they are absent from this set and so are checked with the leaf classes.
    static const QSet<QString> bases = {"QObject", "VRO::DocumentObject", "VRO::SceneObject", "VRO::SceneObject2D",
                                        "VRO::SceneGroup", "VRO::CompositeObject"};
    return !bases.contains(className);
}

QStringList ownSignals(const QMetaObject *meta)
{
    QStringList result;
    // Starting at methodOffset() skips inherited methods. Slots and invokable methods would be
    // listed too, so the caller checks the method type separately.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        result << QString::fromLatin1(meta->method(i).methodSignature());
    return result;
}

// Gives the attribute a value that differs from its default.
void perturb(Attribute *attribute, int seed)
{
    // The seed varies the value within a kind: an int becomes 10 for seed 1 and 17 for seed 2. The
    // fractions used are exact in binary, so they can be compared without a tolerance. A bool can
    // only be flipped, whatever the seed. No objects are made for the link ids, so a round trip
    // has to keep the id without a target to resolve.
    const QString kind = attribute->typeName();
    const double s = seed;
    if (kind == "AttributeInt")
        attribute->fromVariant(seed * 7 + 3);
    else if (kind == "AttributeFloat")
        attribute->fromVariant(s + 0.25);
    else if (kind == "AttributeBool")
        attribute->fromVariant(!attribute->toVariant().toBool());
    else if (kind == "AttributeString")
        attribute->fromVariant(QStringLiteral("s%1").arg(seed));
    else if (kind == "AttributeVector")
        attribute->fromVariant(QVariantList{s, s + 0.5, -s});
    else if (kind == "AttributeVectorList")
        attribute->fromVariant(QVariantList{QVariantList{1.0, 2.0, 3.0}, QVariantList{s, 0.0, -0.5}});
    else if (kind == "AttributeFloatList")
        attribute->fromVariant(QVariantList{0.5, s});
    else if (kind == "AttributeIntList")
        attribute->fromVariant(QVariantList{1, seed});
    else if (kind == "AttributeStringList")
        attribute->fromVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b%1").arg(seed)});
    else if (kind == "AttributeLink")
        attribute->fromVariant(UniqueId().toString());
    else if (kind == "AttributeLinkList")
        attribute->fromVariant(QVariantList{UniqueId().toString(), UniqueId().toString()});
    else {
        // An attribute kind not handled above would keep its default and weaken the round-trip
        // test, so it is reported as a failure.
        ADD_FAILURE() << "unexpected attribute kind " << kind.toStdString();
    }
}

class ObjectClassesTest : public ::testing::Test
{
protected:
    // Runs before each test, so registration has to bear being repeated within one process.
    void SetUp() override { registerDocumentTypes(); }
};

} // namespace

TEST_F(ObjectClassesTest, EveryClassHasItsPlaceInTheTreeAndCastsAtEachLevel)
{
    for (const QString &name : DocumentObjectFactory::registeredTypes()) {
        SCOPED_TRACE(name.toStdString());
        ObjectPtr object = create(name);
        ASSERT_TRUE(object);
        QString expected = QString::fromLatin1(object->metaObject()->className());
        // Walks from the object's own class up to QObject while the table predicts each next name.
        // For a sphere the names are SphereObject, CircleObject, SceneObject2D, SceneObject,
        // DocumentObject and QObject, after which the prediction is empty.
        for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
            ASSERT_EQ(QString::fromLatin1(meta->className()), expected);
            // qobject_cast to every level of the chain succeeds.
            EXPECT_EQ(meta->cast(object.get()), object.get());
            expected = directBases().value(expected);
        }
        // A name left over means the meta-object chain stopped while the table still expected a
        // base.
        EXPECT_TRUE(expected.isEmpty()) << "chain ended early before " << expected.toStdString();
    }

    // A sub-class never inherits its parent's type name, yet casts to it.
    SphereObject sphere;
    EXPECT_EQ(sphere.typeName(), "SphereObject");
    EXPECT_NE(qobject_cast<CircleObject *>(&sphere), nullptr);
    DataTag tag;
    EXPECT_EQ(tag.typeName(), "DataTag");
    EXPECT_NE(qobject_cast<TextObject *>(&tag), nullptr);
    DimensionAlignedObject aligned;
    EXPECT_EQ(aligned.typeName(), "DimensionAlignedObject");
    EXPECT_NE(qobject_cast<DimensionLinearObject *>(&aligned), nullptr);
    LineObject line;
    // The counterpart to the casts above: both classes derive from SceneObject2D, but a sibling
    // must not pass for a circle.
    EXPECT_EQ(qobject_cast<CircleObject *>(&line), nullptr);
}

TEST_F(ObjectClassesTest, MetaObjectsDeclareOnlyTheirSignals)
{
    // The lists are compared in order, so they follow the order in which the signals are declared.
    // A class without an entry gets an empty list and may therefore declare no methods of its own.
    const QHash<QString, QStringList> expectedSignals = {
        {"VRO::Viewport",
         {"cropEditChanged()", "cropEditRejected(QString)", "visibleObjectIndexChanged()",
          "visibleObjectIndexInvalidated()", "manualRenderRequested()"}},
        {"VRO::ScheduleTableObject", {"outOfDateChanged()"}},
    };
    // Shared bases turn up in many chains; remembering them means each class is checked once and
    // counted once for the total below.
    QSet<QString> seen;
    for (const QString &name : DocumentObjectFactory::registeredTypes()) {
        ObjectPtr object = create(name);
        ASSERT_TRUE(object);
        for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
            const QString className = QString::fromLatin1(meta->className());
            if (!isLeafLayerClass(className) || seen.contains(className))
                continue;
            seen.insert(className);
            SCOPED_TRACE(className.toStdString());
            EXPECT_EQ(ownSignals(meta), expectedSignals.value(className));
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
                EXPECT_EQ(meta->method(i).methodType(), QMetaMethod::Signal);
            // A count equal to its offset means that the class adds nothing of its own to what it
            // inherits. Constructors are not inherited in the meta-object, so their count is
            // compared with zero instead.
            EXPECT_EQ(meta->propertyCount(), meta->propertyOffset());
            EXPECT_EQ(meta->enumeratorCount(), meta->enumeratorOffset());
            EXPECT_EQ(meta->classInfoCount(), meta->classInfoOffset());
            EXPECT_EQ(meta->constructorCount(), 0);
        }
    }
    // The abstract dimension base is reached through the dimension kinds.
    EXPECT_TRUE(seen.contains("VRO::DimensionObject"));
    // This is the number of entries in directBases(), 52, less the five model bases that
    // isLeafLayerClass() leaves out. A class without its own Q_OBJECT would report its parent's
    // name and lower the count. Adding a class means changing both the table and this number.
    EXPECT_EQ(seen.size(), 47);
}

TEST_F(ObjectClassesTest, MixInsAnswerCastsByNameAndFollowingRules)
{
    // typeName -> expected followsHostRigidly for the rig-connectable classes.
    const QHash<QString, bool> rigging = {
        {"RigMemberObject", true}, {"LightingDevice", true}, {"HoistObject", false}, {"SoftGoodsObject", false}};
    // Rig points a fresh object offers: a member's come from its connection
    // faces, which a fresh one lacks; a device hangs by one point, a hoist
    // by its chain end and a soft-goods run by its two ends.
    const QHash<QString, size_t> freshPoints = {
        {"RigMemberObject", 0}, {"LightingDevice", 1}, {"HoistObject", 1}, {"SoftGoodsObject", 2}};
    const QSet<QString> leaderHosts = {"Annotation", "DataTagInstance"};

    for (const QString &name : DocumentObjectFactory::registeredTypes()) {
        SCOPED_TRACE(name.toStdString());
        ObjectPtr object = create(name);
        ASSERT_TRUE(object);
        const QString typeName = object->typeName();

        // The interface is asked for by its plain name, without the namespace. The pointer must be
        // that of the interface part within the object, which can lie at a different address from
        // the object itself. Comparing it with dynamic_cast checks this, and the static_cast from
        // void below relies on it.
        void *rig = object->qt_metacast("RigConnectable");
        EXPECT_EQ(rig != nullptr, rigging.contains(typeName));
        EXPECT_EQ(rig, static_cast<void *>(dynamic_cast<RigConnectable *>(object.get())));
        if (auto *connectable = static_cast<RigConnectable *>(rig)) {
            EXPECT_EQ(connectable->followsHostRigidly(), rigging.value(typeName));
            EXPECT_EQ(connectable->rigConnectionPoints().size(), freshPoints.value(typeName));
        }

        // The same two checks for the other interface: the name must be answered by exactly the
        // listed classes, and with the correctly adjusted pointer.
        void *leader = object->qt_metacast("LeaderHost");
        EXPECT_EQ(leader != nullptr, leaderHosts.contains(typeName));
        EXPECT_EQ(leader, static_cast<void *>(dynamic_cast<LeaderHost *>(object.get())));
    }

    // Through the object itself as well as through the interface.
    HoistObject hoist;
    SoftGoodsObject goods;
    RigMemberObject member;
    LightingDevice device;
    EXPECT_FALSE(hoist.followsHostRigidly());
    EXPECT_FALSE(goods.followsHostRigidly());
    EXPECT_TRUE(member.followsHostRigidly());
    EXPECT_TRUE(device.followsHostRigidly());
}

TEST_F(ObjectClassesTest, OnlySpacesTakeMembers)
{
    // One candidate serves the whole loop. Since each object must refuse it, no membership carries
    // over from one type to the next.
    LineObject candidate;
    for (const QString &name : DocumentObjectFactory::registeredTypes()) {
        ObjectPtr object = create(name);
        ASSERT_TRUE(object);
        // This type is exempt from the refusal checks below.
        if (object->typeName() == "GeneralSceneDescription")
            continue;
        SCOPED_TRACE(name.toStdString());
        // The snapshot proves that a refused add, and the removal of something that was never a
        // member, leave the attributes untouched. addMember() is called despite the refusal,
        // because it has to hold the rule itself and not rely on callers asking acceptsMember()
        // first.
        const QVariantMap before = object->attributesToVariantMap();
        EXPECT_FALSE(object->acceptsMember(&candidate));
        object->addMember(&candidate);
        EXPECT_FALSE(object->containsMember(&candidate));
        object->removeMember(&candidate);
        EXPECT_TRUE(object->usesDesignOrganization());
        EXPECT_EQ(object->attributesToVariantMap(), before);
    }
    LineObject line;
    EXPECT_TRUE(line.editableAttributes().isEmpty());
}

TEST_F(ObjectClassesTest, PersistentMapsRoundTripThroughTheFactory)
{
    for (const QString &name : DocumentObjectFactory::registeredTypes()) {
        SCOPED_TRACE(name.toStdString());
        ObjectPtr object = create(name);
        ASSERT_TRUE(object);
        // Taken before any change, as the reference for both the set of keys and the values that
        // must differ later.
        const QVariantMap defaults = object->attributesToPersistentMap();
        for (const char *key : {"Label", "SortKey", "ModifiedAt"})
            EXPECT_TRUE(defaults.contains(QString::fromLatin1(key))) << key;
        EXPECT_FALSE(defaults.contains("InstanceSchema"));

        // A new seed for each attribute gives two attributes of the same kind different values,
        // bools aside, so values swapped between keys would show up.
        int seed = 1;
        for (Attribute *attribute : object->attributes())
            perturb(attribute, seed++);
        const QVariantMap stored = object->attributesToPersistentMap();
        // Map keys come back sorted, so this compares the sets of keys. Changing values must
        // neither add nor drop a stored key, and the loop below looks up a default for each one.
        ASSERT_EQ(stored.keys(), defaults.keys());
        // If a value still equalled its default, a rebuilt object that ignored that key would pass
        // the round trip unnoticed.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            EXPECT_NE(it.value(), defaults.value(it.key())) << it.key().toStdString();

        ObjectPtr rebuilt = create(object->typeName());
        ASSERT_TRUE(rebuilt);
        // Dynamic attributes are set up from the map first, so that they exist when the next call
        // assigns the stored values.
        rebuilt->materializeDynamicAttributes(stored);
        rebuilt->attributesFromVariantMap(stored);
        // ModifiedAt is one of the stored keys, so loading must keep the stored value and not
        // stamp a new one.
        EXPECT_EQ(rebuilt->attributesToPersistentMap(), stored);
    }
}

TEST_F(ObjectClassesTest, FootprintClosureDefaults)
{
    // A line has no footprint of its own; its closure is its "IsClosed".
    LineObject line;
    EXPECT_TRUE(line.extrusionFootprintLocal(48).isEmpty());
    EXPECT_FALSE(line.extrusionFootprintClosed());
    line.appearance().isClosed.setValue(true);
    EXPECT_TRUE(line.extrusionFootprintClosed());
    RectangleObject rectangle;
    EXPECT_TRUE(rectangle.extrusionFootprintClosed());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Text counts as closed when both width and height are above zero. There is no minimum size,
    // as the 1e-9 square shows. The NaN rows matter because each ordered comparison with NaN is
    // false: a check for "not less than or equal to zero" would let them through, while "greater
    // than zero" rejects them.
    struct Case
    {
        double width, height;
        bool closed;
    } cases[] = {{10, 5, true}, {0, 5, false}, {10, -1, false}, {nan, 5, false}, {10, nan, false}, {1e-9, 1e-9, true}};
    TextObject text;
    for (const Case &c : cases) {
        text.setWidth(c.width);
        text.setHeight(c.height);
        EXPECT_EQ(text.extrusionFootprintClosed(), c.closed) << c.width << " x " << c.height;
    }
}

TEST_F(ObjectClassesTest, EmptyLeaderBehavesLikeAnEmptyComposite)
{
    LeaderObject leader;
    EXPECT_EQ(leader.typeName(), "LeaderObject");
    // With no children the bounds are a zero rectangle at the origin, so callers get a defined
    // value and not an error.
    EXPECT_EQ(leader.worldBounds(), QRectF(0, 0, 0, 0));
    EXPECT_TRUE(leader.keyVertices().isEmpty());

    // A new data tag is placed with a leader; with no target its object end
    // has nothing to move on.
    DataTagInstance instance;
    LeaderHost *tagHost = &instance;
    EXPECT_TRUE(tagHost->leaderActive());
    EXPECT_FALSE(tagHost->moveLeaderObjectEnd(QPointF(1, 2), nullptr, nullptr, false));
}

TEST_F(ObjectClassesTest, AnnotationLeaderFollowsShapeAndTarget)
{
    Annotation annotation;
    LeaderHost *host = &annotation;
    EXPECT_EQ(annotation.label(), "Annotation");
    EXPECT_EQ(annotation.leaderTarget(), glm::dvec3(-400, 500, 0));
    // The loop ends with shape 4, whose leader is inactive. The move further down is still
    // expected to succeed, so it does not depend on leaderActive().
    for (int shape : {0, 1, 2, 3, 4}) {
        annotation.setShape(shape);
        EXPECT_EQ(host->leaderActive(), shape == 2 || shape == 3) << shape;
    }

    annotation.setLocation({100, 200, 0});
    annotation.setRotation({0, 0, M_PI / 2});
    // The point is given outside the annotation's frame and stored inside it. Relative to the
    // location (100, 200) it is (0, 50), and turning that back by 90 degrees gives (50, 0). The
    // tolerance absorbs the rounding of the rotation; z is not rotated and must stay exactly 0.
    EXPECT_TRUE(host->moveLeaderObjectEnd(QPointF(100, 250), nullptr, nullptr, true));
    EXPECT_NEAR(annotation.leaderTarget().x, 50.0, 1e-9);
    EXPECT_NEAR(annotation.leaderTarget().y, 0.0, 1e-9);
    EXPECT_EQ(annotation.leaderTarget().z, 0.0);
}

TEST_F(ObjectClassesTest, DimensionsMeasureTheirPoints)
{
    DimensionLinearObject linear;
    EXPECT_EQ(linear.label(), "Linear Dimension");
    linear.setPoint1({0, 0, 0});
    linear.setPoint2({30, 40, 0});
    // The value is the distance along the dimension line's direction, not between the points,
    // which would be 50. At the initial angle it is the x difference, 30; after a quarter turn it
    // is the y difference, 40.
    EXPECT_DOUBLE_EQ(linear.measuredValue(), 30.0);
    linear.setDimLineAngle(M_PI / 2);
    EXPECT_NEAR(linear.measuredValue(), 40.0, 1e-12);

    DimensionAlignedObject aligned;
    EXPECT_EQ(aligned.label(), "Aligned Dimension");
    aligned.setPoint1({10, 10, 0});
    aligned.setPoint2({-20, -30, 0});
    aligned.setDimLineAngle(0.3); // stored, not used
    // The offset is (-30, -40), so the length is 50 and the direction is that of the offset
    // itself. Had the angle of 0.3 been used, the projection would be about 40.5.
    EXPECT_NEAR(aligned.measuredValue(), 50.0, 1e-12);
    EXPECT_NEAR(aligned.measureDirectionLocal(), std::atan2(-40.0, -30.0), 1e-15);

    DimensionRadiusObject radius;
    EXPECT_EQ(radius.label(), "Radius Dimension");
    radius.setArcPoint({-6, 8, 99});
    // Measured in the plane from the origin: 6 and 8 give 10. Had the z of 99 counted, the result
    // would be about 99.5.
    EXPECT_DOUBLE_EQ(radius.measuredValue(), 10.0);
    EXPECT_EQ(radius.attributeByName("TextPrefix")->toVariant().toString(), "R");

    // The child link named "Label" takes over the name; the own label text
    // is not stored.
    TextObject text;
    EXPECT_EQ(linear.labelObject(), nullptr);
    // The cast confirms that the lookup by this name finds the link and not the text attribute of
    // the same name.
    auto *labelLink = dynamic_cast<AttributeLink *>(linear.attributeByName("Label"));
    ASSERT_NE(labelLink, nullptr);
    labelLink->setLink(&text);
    EXPECT_EQ(linear.labelObject(), &text);
    EXPECT_EQ(linear.attributesToPersistentMap().value("Label").toString(), text.id().toString());
    LineObject notText;
    labelLink->setLink(&notText);
    // The link accepts an object of another type, but labelObject() returns null unless the target
    // is a TextObject, so callers have to handle null even when the link is set.
    EXPECT_EQ(linear.labelObject(), nullptr);
}
