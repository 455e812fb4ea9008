/*
 * Checks what a 2D scene object brings along by default: its attributes and their order, its
 * appearance, grip operations that do nothing, and the shifting of its origin. TestBox stands in
 * for a concrete shape; it overrides only its type name and world bounds, so the rest of the
 * behaviour seen here is that of SceneObject2D and its bases. Tests that concern recording look at
 * the document's active transaction or at whether it can undo. A last test covers the texts of
 * Symdef, without a document.
 */
#include "SceneObjectFixtures.h"

#include "scene/data/document/Symdef.h"
#include "scene/data/document/Transaction.h"
#include "scene/data/drawing/Appearance2D.h"

#include <QColor>

#include <cmath>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kPi = 3.14159265358979323846;

using SceneObject2DTest = SceneFixture;

} // namespace

TEST_F(SceneObject2DTest, NewObjectHasAppearanceAndOwnAttributesInOrder)
{
    TestBox box;
    // The order is part of the check: each name is compared with the attribute at its own
    // position.
    const char *names[] = {"SourceFile", "StrokeColor", "StrokeWidth", "StrokeStyle", "StrokeInherited",
                           "UseClassStrokeColor", "FillColor", "FillOpacity", "UseClassFillColor", "FillType",
                           "FillTextureId", "FillTextureFit", "FillGradient", "FillFilter", "FillClip", "IsClosed",
                           "StretchBehavior", "ExtrudeHeight"};
    // Right after the scene object's last attribute.
    const auto &attributes = box.attributes();
    // Fourteen inherited attributes come first, so the 18 names here take positions 14 to 31. An
    // attribute added to a base class shifts them all and fails this line. It is an ASSERT because
    // the loop below indexes up to the last position.
    ASSERT_EQ(attributes.size(), 14u + std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(attributes[14 + i]->name(), QString::fromLatin1(names[i]));

    const QVariantMap values = box.attributesToVariantMap();
    // Colours are stored as signed 32-bit ARGB: -16777216 is 0xFF000000, opaque black, and -1 is
    // 0xFFFFFFFF, opaque white.
    EXPECT_EQ(values.value(QStringLiteral("StrokeColor")).toInt(), -16777216);
    EXPECT_EQ(values.value(QStringLiteral("FillColor")).toInt(), -1);
    EXPECT_EQ(values.value(QStringLiteral("StrokeWidth")).toDouble(), 1.0);
    EXPECT_EQ(values.value(QStringLiteral("FillOpacity")).toDouble(), 1.0);
    EXPECT_EQ(values.value(QStringLiteral("FillType")).toInt(), 0);
    for (const char *text : {"FillTextureId", "FillGradient", "FillFilter", "FillClip"})
        EXPECT_TRUE(values.value(QString::fromLatin1(text)).toString().isEmpty()) << text;
    EXPECT_FALSE(values.value(QStringLiteral("IsClosed")).toBool());
    EXPECT_EQ(values.value(QStringLiteral("StretchBehavior")).toInt(), 0);
    EXPECT_EQ(values.value(QStringLiteral("ExtrudeHeight")).toDouble(), 0.0);
    EXPECT_EQ(QColor::fromRgba(QRgb(box.appearance().strokeColor.value())), QColor(Qt::black));
    EXPECT_EQ(SceneObject2D().typeName(), QStringLiteral("SceneObject2D"));
}

TEST_F(SceneObject2DTest, AppearanceBuiltInsideADocumentRecordsNothing)
{
    auto *box = add<TestBox>();
    // With a transaction open, any change recorded while the attributes are being registered would
    // show up in it.
    doc->openTransaction(QStringLiteral("extra"));
    {
        Appearance2D extra(box); // registers into an object already in the document
        EXPECT_EQ(extra.fillColor.value(), -1);
        EXPECT_TRUE(doc->activeTransaction()->isEmpty());
    }
    doc->abortTransaction();
}

TEST_F(SceneObject2DTest, DefaultGripOperationsAreInert)
{
    auto *box = add<TestBox>();
    // A height alone must not produce a footprint, which the extrusionFootprintLocal check below
    // confirms.
    box->setExtrudeHeight(500);
    EXPECT_TRUE(box->editHandles().isEmpty());
    EXPECT_TRUE(box->editEdgesLocal().isEmpty());
    EXPECT_TRUE(box->extrusionFootprintLocal(48).isEmpty());
    // Taken after the height was set, so the final comparison covers only the edit calls. For
    // normalizeAfterEdit, which returns nothing here to test, it is the only check.
    const QVariantMap before = box->attributesToVariantMap();
    EXPECT_FALSE(box->moveEditVertex(0, QPointF(1, 1)));
    EXPECT_FALSE(box->moveEditEdge(0, QPointF(1, 1), QPointF(2, 2)));
    EXPECT_FALSE(box->insertEditVertex(0, QPointF(1, 1)));
    EXPECT_FALSE(box->removeEditVertex(0));
    box->normalizeAfterEdit();
    EXPECT_EQ(box->attributesToVariantMap(), before);

    EXPECT_FALSE(box->extrusionFootprintClosed());
    box->appearance().isClosed.setValue(true);
    EXPECT_TRUE(box->extrusionFootprintClosed());
}

TEST_F(SceneObject2DTest, ShiftOriginCarriesTheOffsetIntoTheParentFrame)
{
    auto *box = add<TestBox>();
    box->setLocation({100, 200, 0});
    box->setRotation({0, 0, kPi / 2});
    box->setScale({2, 1, 1});

    // A shift this small counts as none: the location stays exactly equal, and the committed but
    // empty transaction leaves no undo step.
    inTransaction([&] { box->shiftOriginLocal(QPointF(1e-13, -1e-13)); });
    EXPECT_EQ(box->location(), glm::dvec3(100, 200, 0));
    EXPECT_FALSE(doc->canUndo()); // nothing was recorded

    box->shiftOriginLocal(QPointF(10, 0));
    // The offset is scaled, then turned, then added: (10, 0) becomes (20, 0), a quarter turn makes
    // it (0, 20), and 200 + 20 gives 220.
    expectVecNear(box->location(), {100, 220, 0});

    // A tilted object's origin moves in Z as well.
    box->setLocation({0, 0, 0});
    box->setRotation({kPi / 2, 0, 0});
    box->setScale({1, 1, 1});
    box->shiftOriginLocal(QPointF(0, 5));
    // A quarter turn about X carries local +Y to +Z, so the offset (0, 5) ends up entirely in Z.
    expectVecNear(box->location(), {0, 0, 5});
}

TEST(Symdef, HoldsThreeEmptyTexts)
{
    Symdef symdef;
    EXPECT_EQ(symdef.typeName(), QStringLiteral("Symdef"));
    const QVariantMap values = symdef.attributesToVariantMap();
    for (const char *key : {"DefName", "GeometryType", "GeometryParams"}) {
        // Needed before the emptiness check, since a missing key gives an invalid QVariant whose
        // text is empty too.
        ASSERT_TRUE(values.contains(QString::fromLatin1(key))) << key;
        EXPECT_TRUE(values.value(QString::fromLatin1(key)).toString().isEmpty()) << key;
    }
    // Three attributes come before Symdef's own, so DefName sits at index 3.
    EXPECT_EQ(symdef.attributes()[3]->name(), QStringLiteral("DefName"));
}
