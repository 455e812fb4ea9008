/*
 * Checks an identifier type that wraps a UUID: default construction makes a fresh random value,
 * and null has to be asked for. Text, ordering, hashing and QVariant storage are each checked
 * against the same values, so that an id read back from its text equals the original everywhere.
 * The ids are random on each run, so expectations are relations between values, not fixed strings.
 */
#include "scene/data/document/UniqueId.h"

#include <gtest/gtest.h>

#include <set>

#include <QRegularExpression>
#include <QVariant>

#include <unordered_set>

using VRO::UniqueId;

TEST(UniqueId, DefaultIsRandomAndNeverNull)
{
    const UniqueId a, b;
    EXPECT_FALSE(a.isNull());
    EXPECT_FALSE(b.isNull());
    EXPECT_NE(a, b);
    // Random (version 4) UUIDs of the standard variant, all distinct.
    std::set<UniqueId> many;
    for (int i = 0; i < 10000; ++i) {
        const UniqueId id;
        ASSERT_EQ(id.toQUuid().version(), QUuid::Random);
        ASSERT_EQ(id.toQUuid().variant(), QUuid::DCE);
        many.insert(id);
    }
    // The set tells ids apart by their ordering, so a full count shows both that no value repeated
    // and that the order never treats two different ids as equal.
    EXPECT_EQ(many.size(), 10000u);
    EXPECT_TRUE(UniqueId::createNull().isNull());
    EXPECT_TRUE(UniqueId(QUuid()).isNull());
}

TEST(UniqueId, TextFormIsLowerCaseWithoutBraces)
{
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(form.match(UniqueId().toString()).hasMatch());
    EXPECT_EQ(UniqueId::createNull().toString(), QStringLiteral("00000000-0000-0000-0000-000000000000"));
}

TEST(UniqueId, ParsesAcceptedFormsAndRejectsOthers)
{
    const UniqueId id;
    const QString text = id.toString();
    struct Case { QString text; bool same; };
    const Case cases[] = {
        {text, true},
        {QLatin1Char('{') + text + QLatin1Char('}'), true},
        {text.toUpper(), true},
        {QString(), false},
        {QStringLiteral("not a uuid"), false},
        {text.left(30), false},
    };
    for (const Case &c : cases) {
        // Parsing reports failure only through a null result. The truncated case keeps 30 of the
        // 36 characters, so a partial id must not be padded or half accepted.
        const UniqueId parsed = UniqueId::fromString(c.text);
        if (c.same) {
            EXPECT_EQ(parsed, id) << c.text.toStdString();
        } else {
            EXPECT_TRUE(parsed.isNull()) << c.text.toStdString();
        }
    }
}

TEST(UniqueId, OrderMatchesTextOrderAndNullComesFirst)
{
    const UniqueId null = UniqueId::createNull();
    for (int i = 0; i < 200; ++i) {
        const UniqueId a, b;
        EXPECT_EQ(a < b, a.toString() < b.toString());
        EXPECT_TRUE(null < a);
        EXPECT_FALSE(a < a);
    }
}

TEST(UniqueId, HashesAgreeAndTravelInVariants)
{
    // Registration comes first because the lookups by type name below find only types the
    // meta-type system already knows.
    VRO::registerUniqueIdMetaTypes();
    const UniqueId id;
    const UniqueId copy = UniqueId::fromString(id.toString());
    EXPECT_EQ(std::hash<UniqueId>()(id), std::hash<UniqueId>()(copy));
    EXPECT_EQ(qHash(id, 0), std::hash<UniqueId>()(id));
    // The seed is mixed in by XOR, so seed 0 gives exactly the std::hash value.
    EXPECT_EQ(qHash(id, 77), std::hash<UniqueId>()(id) ^ 77u);
    EXPECT_LE(std::hash<UniqueId>()(id), size_t(0xffffffffu));

    // Three ids go in, but id and copy are equal and share one entry, leaving two.
    std::unordered_set<UniqueId> set{id, copy, UniqueId()};
    EXPECT_EQ(set.size(), 2u);

    const QVariant v = QVariant::fromValue(id);
    EXPECT_EQ(v.value<UniqueId>(), id);
    EXPECT_EQ(QMetaType::fromName("VRO::UniqueId"), QMetaType::fromType<UniqueId>());
    EXPECT_TRUE(QMetaType::fromName("QList<VRO::UniqueId>").isValid());

    // Variants holding ids compare as the ids do.
    EXPECT_TRUE(QMetaType::fromType<UniqueId>().isEqualityComparable());
    EXPECT_TRUE(QMetaType::fromType<UniqueId>().isOrdered());
    const UniqueId other;
    EXPECT_EQ(QVariant::fromValue(id), QVariant::fromValue(copy));
    EXPECT_NE(QVariant::fromValue(id), QVariant::fromValue(other));
    const auto order = QVariant::compare(QVariant::fromValue(id), QVariant::fromValue(other));
    EXPECT_EQ(order < 0, id < other);
}
