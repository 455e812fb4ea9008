#include "scene/data/document/AttributeContainer.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Transaction.h"

#include "DocumentTestObjects.h"

#include <gtest/gtest.h>



using namespace VRO;

TEST(AttributeContainer, EmptyContainerIgnoresMaps)
{
    AttributeContainer c;
    EXPECT_TRUE(c.attributesToVariantMap().isEmpty());
    EXPECT_TRUE(c.attributeModifiedTimesToMap().isEmpty());
    c.attributesFromVariantMap({{QStringLiteral("X"), 1}});
    c.attributeModifiedTimesFromMap({{QStringLiteral("X"), 1}});
    EXPECT_TRUE(c.attributes().empty());
}

TEST(AttributeContainer, MapsRoundTripAndIgnoreUnknownNames)
{
    AttributeContainer c;
    AttributeInt n;
    AttributeString s;
    c.addAttribute(&n, QStringLiteral("N"));
    c.addAttribute(&s, QStringLiteral("S"));
    EXPECT_EQ(n.name(), QStringLiteral("N"));
    EXPECT_EQ(n.container(), &c);
    EXPECT_EQ(c.attributeByName(QStringLiteral("S")), &s);
    EXPECT_EQ(c.attributeByName(QStringLiteral("s")), nullptr);

    s.fromVariant(QStringLiteral("keep"));
    c.attributesFromVariantMap({{QStringLiteral("N"), QStringLiteral("x7")}, {QStringLiteral("Other"), 3}});
    EXPECT_EQ(n.value(), 0); // not a number
    EXPECT_EQ(s.value(), QStringLiteral("keep"));
    c.attributesFromVariantMap({{QStringLiteral("N"), 7}});
    EXPECT_EQ(c.attributesToVariantMap(), (QVariantMap{{QStringLiteral("N"), 7}, {QStringLiteral("S"), QStringLiteral("keep")}}));

    // Values set raw keep time 0 and stay out of the time map.
    EXPECT_TRUE(c.attributeModifiedTimesToMap().isEmpty());
    n.setModifiedTime(100);
    const QVariantMap times = c.attributeModifiedTimesToMap();
    EXPECT_EQ(times, (QVariantMap{{QStringLiteral("N"), QVariant::fromValue<quint32>(100)}}));
    n.setModifiedTime(0);
    c.attributeModifiedTimesFromMap({{QStringLiteral("N"), 55}, {QStringLiteral("Nope"), 1}});
    EXPECT_EQ(n.modifiedTime(), 55u);
}

TEST(AttributeContainer, DuplicateNameLaterWins)
{
    AttributeContainer c;
    AttributeInt first, second;
    first.fromVariant(1);
    second.fromVariant(2);
    c.addAttribute(&first, QStringLiteral("X"));
    c.addAttribute(&second, QStringLiteral("X"));
    EXPECT_EQ(c.attributes().size(), 2u);
    EXPECT_EQ(c.attributeByName(QStringLiteral("X")), &second);
    EXPECT_EQ(c.attributesToVariantMap().value(QStringLiteral("X")), QVariant(2));
    c.attributesFromVariantMap({{QStringLiteral("X"), 9}});
    EXPECT_EQ(first.value(), 1);
    EXPECT_EQ(second.value(), 9);
}

TEST(AttributeContainer, FromMapInDocumentRecordsAndSignalsNothing)
{
    Document doc;
    auto *obj = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    doc.openTransaction(QStringLiteral("Load"));
    SignalCounter changed(obj, &DocumentObject::objectChanged);
    obj->attributesFromVariantMap({{QStringLiteral("Number"), 4}, {QStringLiteral("Name"), QStringLiteral("n")}});
    EXPECT_EQ(obj->number.value(), 4);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(doc.activeTransaction()->isEmpty());
}
