#include "scene/data/document/AttributeContainer.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Transaction.h"

#include "DocumentTestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <new>
#include <thread>
#include <vector>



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

// A rig has millions of attributes among a few hundred names: each name is
// held once, whatever string it was given in, and never as characters the
// caller still owns.
TEST(AttributeContainer, NamesAreHeldOnceAndNeverBorrowed)
{
    AttributeContainer first, second;
    AttributeInt a, b;
    const QString typed = QString::fromLatin1("Intensity") + QString::number(7);
    first.addAttribute(&a, typed);
    second.addAttribute(&b, QStringLiteral("Intensity7"));
    EXPECT_EQ(a.name(), QStringLiteral("Intensity7"));
    EXPECT_EQ(a.name().constData(), b.name().constData());

    // Characters borrowed for the call and changed after it, at the same
    // address each time, name what they said at the time.
    char16_t chars[] = u"Borrowed";
    const qsizetype length = qsizetype(std::size(chars)) - 1;
    struct Case
    {
        const char16_t *now;
        const char *expected;
    };
    const Case cases[] = {{u"Borrowed", "Borrowed"}, {u"Burrowed", "Burrowed"}, {u"Borrowed", "Borrowed"}};
    std::vector<std::unique_ptr<AttributeInt>> held;
    AttributeContainer c;
    for (const Case &each : cases) {
        std::copy(each.now, each.now + length, chars);
        held.push_back(std::make_unique<AttributeInt>());
        c.addAttribute(held.back().get(), QString::fromRawData(reinterpret_cast<const QChar *>(chars), length));
    }
    std::fill(std::begin(chars), std::end(chars), u'x');
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i]->name(), QString::fromLatin1(cases[i].expected)) << i;
    EXPECT_EQ(held[0]->name().constData(), held[2]->name().constData());
    EXPECT_EQ(c.attributeByName(QStringLiteral("Burrowed")), held[1].get());

    // Named on many threads at once, they still come to one string each.
    constexpr int kThreads = 8;
    std::vector<std::vector<std::unique_ptr<AttributeInt>>> named(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&named, t] {
            for (int i = 0; i < 2000; ++i) {
                named[size_t(t)].push_back(std::make_unique<AttributeInt>());
                named[size_t(t)].back()->setName(QStringLiteral("Cell%1").arg(i % 50));
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < 2000; ++i) {
            const QString &name = named[size_t(t)][size_t(i)]->name();
            ASSERT_EQ(name, QStringLiteral("Cell%1").arg(i % 50));
            ASSERT_EQ(name.constData(), named[0][size_t(i % 50)]->name().constData());
        }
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

// An attribute keeps the distance to its container in the word its name
// number shares; wherever it lies (just past its container, before it, far
// from it) and whatever it is moved to, it names the container it was given.
TEST(AttributeContainer, EachAttributeFindsItsContainerWhereverItLies)
{
    struct Block
    {
        AttributeInt before;
        AttributeContainer container;
        AttributeInt near;
        std::array<AttributeInt, 4000> farAway; // its last one well past the distance a word holds
    };
    auto block = std::make_unique<Block>();
    auto heldApart = std::make_unique<AttributeString>();
    AttributeContainer other;
    struct Placed
    {
        const char *name;
        Attribute *attribute;
    };
    const Placed placed[] = {{"Near", &block->near},
                             {"Before", &block->before},
                             {"FarAway", &block->farAway.back()},
                             {"FirstOfMany", &block->farAway.front()},
                             {"HeldApart", heldApart.get()}};
    for (const Placed &p : placed)
        block->container.addAttribute(p.attribute, QString::fromLatin1(p.name));
    for (const Placed &p : placed) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.attribute->container(), &block->container);
        EXPECT_EQ(p.attribute->name(), QString::fromLatin1(p.name));
        EXPECT_EQ(block->container.attributeByName(QString::fromLatin1(p.name)), p.attribute);
        // Moved to another container and back, then to none: the name stays.
        p.attribute->setContainer(&other);
        EXPECT_EQ(p.attribute->container(), &other);
        p.attribute->setContainer(&block->container);
        EXPECT_EQ(p.attribute->container(), &block->container);
        p.attribute->setContainer(nullptr);
        EXPECT_EQ(p.attribute->container(), nullptr);
        EXPECT_EQ(p.attribute->name(), QString::fromLatin1(p.name));
        p.attribute->setName(QString());
        EXPECT_TRUE(p.attribute->name().isEmpty());
    }
    // Every distance from just past the container to well beyond what the
    // word holds, across the step where an attribute turns far.
    for (size_t i = 0; i < block->farAway.size(); ++i) {
        block->farAway[i].setContainer(&block->container);
        ASSERT_EQ(block->farAway[i].container(), &block->container) << i;
        block->farAway[i].setContainer(&other);
        ASSERT_EQ(block->farAway[i].container(), &other) << i;
    }
    // A fresh attribute where a far one was names nothing until given.
    block->farAway.back().~AttributeInt();
    new (&block->farAway.back()) AttributeInt;
    EXPECT_EQ(block->farAway.back().container(), nullptr);
    EXPECT_TRUE(block->farAway.back().name().isEmpty());
}

// Past the numbers the shared word holds, a name is kept beside: each keeps
// reading back as given, before and after the limit, with its container.
TEST(AttributeContainer, NamesPastTheWordsNumbersReadBack)
{
    AttributeContainer container;
    std::vector<std::unique_ptr<AttributeInt>> kept;
    const auto keep = [&](const QString &name) {
        kept.push_back(std::make_unique<AttributeInt>());
        container.addAttribute(kept.back().get(), name);
    };
    keep(QStringLiteral("Early"));
    AttributeInt counter;
    for (int i = 0; i < (1 << 20) + 16; ++i)
        counter.setName(QStringLiteral("Generated%1").arg(i));
    EXPECT_EQ(counter.name(), QStringLiteral("Generated%1").arg((1 << 20) + 15));
    keep(QStringLiteral("Late"));
    keep(QStringLiteral("Generated5"));
    for (const auto &attribute : kept)
        EXPECT_EQ(attribute->container(), &container);
    EXPECT_EQ(kept[0]->name(), QStringLiteral("Early"));
    EXPECT_EQ(kept[1]->name(), QStringLiteral("Late"));
    EXPECT_EQ(kept[2]->name(), QStringLiteral("Generated5"));
    EXPECT_EQ(container.attributeByName(QStringLiteral("Late")), kept[1].get());
    counter.setName(QStringLiteral("Early")); // back to a number the word holds
    EXPECT_EQ(counter.name(), QStringLiteral("Early"));
}
