// Name look-ups of containers whose index is shared by layout, including
// first look-ups and layout publishing from several threads at once.
#include "scene/data/document/AttributeContainer.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

using namespace VRO;

namespace {

// Registers its three members in a fixed order, so Width, Height and Title hold positions 0, 1 and
// 2. The tests compare look-up results by address, which tells one object's member from the same
// member of another object.
class Shape : public AttributeContainer
{
public:
    Shape()
    {
        addAttribute(&width, QStringLiteral("Width"));
        addAttribute(&height, QStringLiteral("Height"));
        addAttribute(&title, QStringLiteral("Title"));
    }
    AttributeFloat width;
    AttributeFloat height;
    AttributeString title;
};

// The same names in another order, so a shared index must not be reused.
class Swapped : public AttributeContainer
{
public:
    Swapped()
    {
        // Title is at position 0 and Width at 2, the reverse of Shape, while Height stays at 1.
        // Positions borrowed from Shape would therefore answer "Width" with the title, so only
        // Width and Title can reveal such a mix-up.
        addAttribute(&title, QStringLiteral("Title"));
        addAttribute(&height, QStringLiteral("Height"));
        addAttribute(&width, QStringLiteral("Width"));
    }
    AttributeFloat width;
    AttributeFloat height;
    AttributeString title;
};

// Names built at run time, one layout per `tag`.
class Tagged : public AttributeContainer
{
public:
    // The vector gets its full size before the loop takes element addresses and is not resized
    // later, since a reallocation would leave the registered pointers dangling. Tag 3 yields the
    // names T3_0 to T3_5.
    explicit Tagged(int tag)
        : values(6)
    {
        for (size_t i = 0; i < values.size(); ++i)
            addAttribute(&values[i], QStringLiteral("T%1_%2").arg(tag).arg(i));
    }
    std::vector<AttributeInt> values;
};

// Serves as thread count, latch count and, in ObjectsFilledOnManyThreads, as the stride that
// divides the objects among the threads.
constexpr int kThreads = 8;

// Calls work(t) once for each t from 0 to 7, each on its own thread, and returns after all have
// finished. Callers may thus capture their locals by reference and read the results straight
// afterwards.
template <typename Work>
void runThreads(const Work &work)
{
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&start, &work, t] {
            // No thread passes until all eight have arrived. Without this the first thread could
            // finish its look-ups before the last one starts, and the contended first look-up
            // would rarely happen.
            start.arrive_and_wait();
            work(t);
        });
    // The threads hold references to the latch and to the work, so they must be joined before
    // either goes out of scope.
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace

TEST(AttributeNameIndex, SameNamesInAnotherOrderKeepTheirOwnPositions)
{
    Shape shape;
    Swapped swapped;
    // The two classes are asked in turn, Shape, Swapped, then Shape again, so an index taken for
    // one would show up as a wrong address in the other.
    EXPECT_EQ(shape.attributeByName(QStringLiteral("Width")), &shape.width);
    EXPECT_EQ(swapped.attributeByName(QStringLiteral("Width")), &swapped.width);
    EXPECT_EQ(swapped.attributeByName(QStringLiteral("Title")), &swapped.title);
    EXPECT_EQ(shape.attributeByName(QStringLiteral("Title")), &shape.title);
}

TEST(AttributeNameIndex, AttributesAddedAfterALookUpAreFoundAndWin)
{
    Shape grown;
    Shape plain;
    // Both objects are looked up before anything is added, so the additions below meet an index
    // that is already in use by two objects.
    EXPECT_EQ(grown.attributeByName(QStringLiteral("Height")), &grown.height);
    EXPECT_EQ(plain.attributeByName(QStringLiteral("Height")), &plain.height);

    AttributeInt extra;
    AttributeFloat secondHeight;
    grown.addAttribute(&extra, QStringLiteral("Extra"));
    grown.addAttribute(&secondHeight, QStringLiteral("Height"));
    EXPECT_EQ(grown.attributeByName(QStringLiteral("Extra")), &extra);
    // Height is now registered at positions 1 and 4, and the later one must win even though the
    // earlier one was found by the look-up above.
    EXPECT_EQ(grown.attributeByName(QStringLiteral("Height")), &secondHeight);
    EXPECT_EQ(grown.attributeByName(QStringLiteral("Width")), &grown.width);

    // The other object of the same class sees none of it.
    EXPECT_EQ(plain.attributeByName(QStringLiteral("Extra")), nullptr);
    EXPECT_EQ(plain.attributeByName(QStringLiteral("Height")), &plain.height);
    // Built after the other object grew, so it would expose additions that had leaked into what
    // new objects of the class start from.
    Shape fresh;
    EXPECT_EQ(fresh.attributeByName(QStringLiteral("Extra")), nullptr);
    EXPECT_EQ(fresh.attributeByName(QStringLiteral("Height")), &fresh.height);
}

TEST(AttributeNameIndex, ManyAttributesAddedOneLookUpAtATime)
{
    Shape shape;
    std::vector<std::unique_ptr<AttributeInt>> added;
    // Each round asks for a missing name, adds it and asks again. A look-up thus happens at each
    // size from 3 to 53 attributes, and a remembered miss or a stale index would fail at the round
    // shown by the message.
    for (int i = 0; i < 50; ++i) {
        const QString name = QStringLiteral("Dyn%1").arg(i);
        ASSERT_EQ(shape.attributeByName(name), nullptr) << i;
        // The container is given the bare address, so each attribute lives on the heap where
        // growth of the vector cannot move it.
        added.push_back(std::make_unique<AttributeInt>());
        shape.addAttribute(added.back().get(), name);
        ASSERT_EQ(shape.attributeByName(name), added.back().get()) << i;
    }
    // Asks again once all are added, since an attribute found right after its own addition could
    // still be lost by a later one.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(shape.attributeByName(QStringLiteral("Dyn%1").arg(i)), added[size_t(i)].get()) << i;
    EXPECT_EQ(shape.attributeByName(QStringLiteral("Title")), &shape.title);
    // Shape's own 3 plus the 50 added make 53, and the first added one follows the members at
    // position 3.
    EXPECT_EQ(shape.attributes().size(), 53u);
    EXPECT_EQ(shape.attributes()[3], added.front().get());

    AttributeString secondTitle;
    // Repeats the name of a constructor-registered member after 50 additions: the later one still
    // wins, and Dyn49, until now the last, must stay reachable.
    shape.addAttribute(&secondTitle, QStringLiteral("Title"));
    EXPECT_EQ(shape.attributeByName(QStringLiteral("Title")), &secondTitle);
    EXPECT_EQ(shape.attributeByName(QStringLiteral("Dyn49")), added.back().get());

    // Another object of the class still finds only its own attributes.
    Shape other;
    EXPECT_EQ(other.attributeByName(QStringLiteral("Title")), &other.title);
    EXPECT_EQ(other.attributeByName(QStringLiteral("Dyn0")), nullptr);
}

TEST(AttributeNameIndex, CopyLooksUpTheSameAttributes)
{
    Shape shape;
    EXPECT_EQ(shape.attributeByName(QStringLiteral("Title")), &shape.title);
    // The copy is a plain container without members of its own, so its look-ups must lead to the
    // attributes inside the original shape.
    const AttributeContainer copy(shape);
    EXPECT_EQ(copy.attributeByName(QStringLiteral("Title")), &shape.title);
    AttributeContainer assigned;
    assigned = shape;
    EXPECT_EQ(assigned.attributeByName(QStringLiteral("Width")), &shape.width);
    EXPECT_EQ(assigned.attributes(), shape.attributes());
}

TEST(AttributeNameIndex, FirstLookUpsOfOneObjectFromManyThreads)
{
    for (int round = 0; round < 20; ++round) {
        // A new object each round puts its first look-up inside the threads. Reusing one object
        // would test that moment once instead of twenty times.
        Shape shape;
        std::atomic<int> wrong{0};
        runThreads([&](int) {
            // A thread adds at most one to the counter, however many of its three look-ups fail.
            // The last one asks for an absent name, so the miss path runs concurrently too.
            if (shape.attributeByName(QStringLiteral("Height")) != &shape.height
                || shape.attributeByName(QStringLiteral("Title")) != &shape.title
                || shape.attributeByName(QStringLiteral("None")) != nullptr)
                ++wrong;
        });
        EXPECT_EQ(wrong.load(), 0) << round;
    }
}

TEST(AttributeNameIndex, LayoutsBuiltAndLookedUpOnManyThreads)
{
    std::atomic<int> wrong{0};
    runThreads([&](int t) {
        // With 40 tags and 200 steps, each thread goes through each layout five times. All threads
        // take the tags in the same order, so several are likely to need a new layout at the same
        // moment.
        for (int i = 0; i < 200; ++i) {
            // Shared layouts are found while others are being published.
            Tagged tagged(i % 40);
            Shape shape;
            Swapped swapped;
            // Offsets the slot by thread, so threads on the same tag ask for different names: at i
            // = 10, thread 0 asks for slot 4 and thread 7 for slot 5.
            const int slot = (i + t) % 6;
            // The second look-up uses the next tag's name, with 39 wrapping to 0. It must miss,
            // which catches an object that was handed the layout of another tag.
            if (tagged.attributeByName(QStringLiteral("T%1_%2").arg(i % 40).arg(slot))
                    != &tagged.values[size_t(slot)]
                || tagged.attributeByName(QStringLiteral("T%1_%2").arg((i + 1) % 40).arg(slot)) != nullptr
                || shape.attributeByName(QStringLiteral("Width")) != &shape.width
                || swapped.attributeByName(QStringLiteral("Width")) != &swapped.width)
                ++wrong;
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

// As a load does: objects created on one thread, filled on several.
TEST(AttributeNameIndex, ObjectsFilledOnManyThreads)
{
    registerDocumentTypes();
    const QString types[] = {QStringLiteral("LineObject"), QStringLiteral("RectangleObject"),
                             QStringLiteral("CircleObject"), QStringLiteral("TextObject")};
    std::vector<std::unique_ptr<DocumentObject>> objects;
    // Creates 100 objects of each of the four types in turn, all before any thread starts, so the
    // threads only fill them.
    for (int i = 0; i < 400; ++i) {
        objects.emplace_back(DocumentObjectFactory::create(types[i % 4]));
        ASSERT_TRUE(objects.back());
    }
    std::atomic<int> wrong{0};
    runThreads([&](int t) {
        // Thread 3 takes objects 3, 11, 19 and so on up to 395, which gives each thread 50 of its
        // own. No object is touched by two threads, so whatever the threads share is common to the
        // types.
        for (size_t i = size_t(t); i < objects.size(); i += kThreads) {
            DocumentObject *object = objects[i].get();
            const QString label = QStringLiteral("L%1").arg(i);
            // "Nope" is no attribute of these types. Setting it must create nothing, which the
            // look-up further down confirms.
            object->attributesFromVariantMap({{QStringLiteral("Label"), label}, {QStringLiteral("Nope"), 1}});
            object->attributeModifiedTimesFromMap({{QStringLiteral("SortKey"), 7}});
            // Since a later duplicate would win, this holds only while each attribute of the
            // object has a name of its own.
            for (Attribute *attribute : object->attributes())
                if (object->attributeByName(attribute->name()) != attribute)
                    ++wrong;
            if (object->label() != label || object->attributeByName(QStringLiteral("Nope"))
                || object->attributeByName(QStringLiteral("SortKey"))->modifiedTime() != 7u)
                ++wrong;
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

TEST(AttributeNameIndex, LinkAttributesAreFoundByLayoutAndKind)
{
    // One class whose last attribute is, per object, a link or a string of
    // the same name (as schemas can make it), before and after the shared
    // index exists, and with attributes added behind the index.
    class Holder : public AttributeContainer
    {
    public:
        // Both variants register the same four names in the same order and differ only in the kind
        // of the last. An index matched by names alone would report Extra wrongly for one of them.
        explicit Holder(bool lastIsLink)
        {
            addAttribute(&width, QStringLiteral("Width"));
            addAttribute(&parent, QStringLiteral("Parent"));
            addAttribute(&title, QStringLiteral("Title"));
            addAttribute(&members, QStringLiteral("Members"));
            if (lastIsLink)
                addAttribute(&extraLink, QStringLiteral("Extra"));
            else
                addAttribute(&extraText, QStringLiteral("Extra"));
        }
        AttributeFloat width;
        AttributeLink parent;
        AttributeString title;
        AttributeLinkList members;
        AttributeLink extraLink;
        AttributeString extraText;
        // Left out of the constructor on purpose, so that a test can register it once the index
        // exists.
        AttributeLink late;
    };
    // Gathers names in the order they are visited, so the comparisons below check the order of the
    // links as well as which ones are found.
    auto links = [](const AttributeContainer &c) {
        std::vector<QString> names;
        c.forEachLinkAttribute([&names](Attribute *a) { names.push_back(a->name()); });
        return names;
    };
    const std::vector<QString> withExtra{QStringLiteral("Parent"), QStringLiteral("Members"), QStringLiteral("Extra")};
    const std::vector<QString> withoutExtra{QStringLiteral("Parent"), QStringLiteral("Members")};
    // Runs both ways round, so that the link variant comes first in one pass and the string
    // variant in the other.
    for (bool firstIsLink : {true, false}) {
        SCOPED_TRACE(firstIsLink);
        Holder first(firstIsLink);
        Holder second(!firstIsLink);
        EXPECT_EQ(links(first), firstIsLink ? withExtra : withoutExtra);
        EXPECT_EQ(links(second), firstIsLink ? withoutExtra : withExtra);
        // Added after the index was built: found by the scan of the rest.
        second.addAttribute(&second.late, QStringLiteral("Late"));
        // The second holder has the opposite kind from the first, so its list before the addition
        // is the other one; Late then comes at the end.
        std::vector<QString> expected = firstIsLink ? withoutExtra : withExtra;
        expected.push_back(QStringLiteral("Late"));
        EXPECT_EQ(links(second), expected);
        EXPECT_EQ(second.attributeByName(QStringLiteral("Late")), &second.late);
    }
}

TEST(AttributeNameIndex, AsciiNamesFoundInAnyOrderWithOneCursor)
{
    // A duplicate name (the later wins), an attribute added after the first
    // look-up, and names asked in sorted, reversed and scattered order.
    Shape shape;
    AttributeFloat again;
    // This second Height is registered before the first look-up and Late after it, so one object
    // covers a duplicate inside the index and an attribute behind it.
    shape.addAttribute(&again, QStringLiteral("Height"));
    (void)shape.attributeByName(QStringLiteral("Width"));
    AttributeInt late;
    shape.addAttribute(&late, QStringLiteral("Late"));
    struct Ask
    {
        const char *name;
        const Attribute *expected;
    };
    // The last entries are near misses: "height" differs only in case and "Widt" is the start of
    // Width, so neither a case-blind nor a prefix match would pass.
    const Ask asks[] = {{"Height", &again}, {"Late", &late}, {"Title", &shape.title}, {"Width", &shape.width},
                        {"Absent", nullptr}, {"", nullptr}, {"height", nullptr}, {"Widt", nullptr}};
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}, {3, 0, 6, 2, 4, 1, 7, 5}};
    for (const std::vector<int> &order : orders) {
        // One cursor is carried through all eight look-ups of an order, hits and misses alike. It
        // may change how a name is searched for but not the answer, even when names run backwards.
        int cursor = 0;
        for (int i : order) {
            SCOPED_TRACE(asks[i].name);
            EXPECT_EQ(shape.attributeByName(QLatin1StringView(asks[i].name), &cursor), asks[i].expected);
            EXPECT_EQ(shape.attributeByName(QString::fromLatin1(asks[i].name)), asks[i].expected);
        }
    }
}

// The map is built in name order from the index: it must hold what inserting
// every attribute in registration order gives, later equal names winning,
// whether the index is shared, trailed by unindexed attributes or grown.
TEST(AttributeNameIndex, MapsMatchRegistrationOrderAtEveryStage)
{
    // Inserting under a key already in the map replaces its value, so walking in registration
    // order leaves the last of equal names. This is the reference the real map is checked against.
    const auto naiveMap = [](const AttributeContainer &container) {
        QVariantMap map;
        for (const Attribute *attribute : container.attributes())
            map.insert(attribute->name(), attribute->toVariant());
        return map;
    };
    Shape shape;
    shape.width.fromVariant(4.0);
    shape.height.fromVariant(2.0);
    shape.title.fromVariant(QStringLiteral("t"));
    ASSERT_NE(shape.attributeByName(QStringLiteral("Width")), nullptr); // index taken now
    EXPECT_EQ(shape.attributesToVariantMap(), naiveMap(shape));

    std::vector<std::unique_ptr<AttributeInt>> added;
    // Keeps ownership in the vector outside the container and sets the value before registering
    // the attribute.
    const auto add = [&](const QString &name, int value) {
        added.push_back(std::make_unique<AttributeInt>());
        added.back()->fromVariant(value);
        shape.addAttribute(added.back().get(), name);
    };
    add(QStringLiteral("Height"), 7); // unindexed, and wins over the indexed one
    add(QStringLiteral("Area"), 8);
    QVariantMap map = shape.attributesToVariantMap();
    EXPECT_EQ(map, naiveMap(shape));
    EXPECT_EQ(map.value(QStringLiteral("Height")), QVariant(7));

    // Past the unindexed allowance the object keeps its own, growing index.
    for (int i = 30; i > 0; --i)
        add(QStringLiteral("Dyn%1").arg(i, 2, 10, QLatin1Char('0')), i);
    ASSERT_NE(shape.attributeByName(QStringLiteral("Dyn05")), nullptr);
    // A second Area after the index has grown: 9 must replace 8. B then needs a place between Area
    // and Dyn01 in the map.
    add(QStringLiteral("Area"), 9);
    add(QStringLiteral("B"), 10);
    map = shape.attributesToVariantMap();
    EXPECT_EQ(map, naiveMap(shape));
    EXPECT_EQ(map.value(QStringLiteral("Area")), QVariant(9));
    // The container lists 37 attributes by now, but the second Height and the second Area add no
    // key, which leaves 35.
    EXPECT_EQ(map.size(), 3 + 1 + 30 + 1); // Width, Height, Title, Area, Dyn01..30, B
}

// Members are found through their class's shared layout, from each object's
// own address: every object of every type lists its own attributes, in
// registration order, and a run-time schema's follow them in its order.
TEST(AttributeNameIndex, EachObjectListsItsOwnAttributesInOrder)
{
    registerDocumentTypes();
    const QStringList types = DocumentObjectFactory::registeredTypes();
    // Without this a nearly empty registry would let the loop below pass while checking next to
    // nothing.
    ASSERT_GT(types.size(), 20);
    for (const QString &type : types) {
        SCOPED_TRACE(type.toStdString());
        std::vector<std::unique_ptr<DocumentObject>> objects;
        for (int i = 0; i < 3; ++i)
            objects.emplace_back(DocumentObjectFactory::create(type));
        if (!objects.front())
            continue; // a type made only through its owner
        const AttributeList first = objects.front()->attributes();
        ASSERT_FALSE(first.empty());
        for (const auto &object : objects) {
            const AttributeList list = object->attributes();
            ASSERT_EQ(list.size(), first.size());
            std::vector<Attribute *> seen;
            for (size_t i = 0; i < list.size(); ++i) {
                Attribute *attribute = list[i];
                // The attribute must point back to this very object, which fails if a position was
                // resolved from another object's address.
                ASSERT_EQ(attribute->container(), static_cast<AttributeContainer *>(object.get())) << i;
                ASSERT_EQ(attribute->name(), first[i]->name()) << i;
                ASSERT_EQ(*(list.begin() + std::ptrdiff_t(i)), attribute);
                seen.push_back(attribute);
            }
            // Sorts a separate vector of addresses so that repeats become neighbours; the list
            // itself keeps its registration order.
            std::sort(seen.begin(), seen.end());
            ASSERT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "an attribute listed twice";
            ASSERT_EQ(list.toVector(), std::vector<Attribute *>(list.begin(), list.end()));
            // Objects of one type agree in names and count but not in addresses, so the first
            // attributes must differ.
            if (object != objects.front())
                ASSERT_NE(list[0], first[0]);
        }
    }

    // A schema on one object of a type: its attributes come after the
    // members, in order, and the type's other objects are left as they were.
    std::unique_ptr<DocumentObject> plain(DocumentObjectFactory::create(QStringLiteral("RectangleObject")));
    std::unique_ptr<DocumentObject> schemed(DocumentObjectFactory::create(QStringLiteral("RectangleObject")));
    ASSERT_TRUE(plain && schemed);
    // Counted on the object without a schema, which makes it the boundary between members and
    // schema attributes in the other one.
    const size_t members = plain->attributes().size();
    std::vector<AttributeDefinition> definitions(3);
    definitions[0].key = QStringLiteral("Gel");
    definitions[1].key = QStringLiteral("Weight");
    definitions[1].type = AttributeType::Float;
    definitions[2].key = QStringLiteral("Circuit");
    schemed->applySchema(definitions);
    const AttributeList list = schemed->attributes();
    // At least three attributes must have been appended. The assertion also stops the test before
    // the tail is read from list.size() - 3.
    ASSERT_GT(list.size(), members + 2);
    EXPECT_EQ(plain->attributes().size(), members);
    const std::vector<QString> tail{list[list.size() - 3]->name(), list[list.size() - 2]->name(), list.back()->name()};
    EXPECT_EQ(tail, (std::vector<QString>{QStringLiteral("Gel"), QStringLiteral("Weight"), QStringLiteral("Circuit")}));
    for (size_t i = 0; i < list.size(); ++i) {
        ASSERT_EQ(list[i]->container(), static_cast<AttributeContainer *>(schemed.get())) << i;
        ASSERT_EQ(schemed->attributeByName(list[i]->name()), list[i]) << i;
    }
    for (size_t i = 0; i < members; ++i)
        EXPECT_EQ(list[i]->name(), plain->attributes()[i]->name());
    // A fractional value that returns unchanged through the map shows that the Float type of the
    // definition was applied.
    schemed->attributeByName(QStringLiteral("Weight"))->fromVariant(12.5);
    EXPECT_EQ(schemed->attributesToVariantMap().value(QStringLiteral("Weight")), QVariant(12.5));
}

// Attributes kept by address and members registered after one of them stay
// in registration order; a container far from its attributes keeps them too.
TEST(AttributeNameIndex, HeldAttributesKeepTheirPlaceAmongMembers)
{
    class Mixed : public AttributeContainer
    {
    public:
        Mixed()
        {
            addAttribute(&first, QStringLiteral("First"));
            // Registered between two members although it lives on the heap, so its address says
            // nothing about its place; the order has to come from the registration.
            addHeldAttribute(held.get(), QStringLiteral("Held"));
            addAttribute(&last, QStringLiteral("Last"));
            addAttribute(far, QStringLiteral("Far"));
        }
        AttributeInt first;
        std::unique_ptr<AttributeInt> held = std::make_unique<AttributeInt>();
        AttributeString last;
        // Well past any object's size from it.
        using Block = std::array<AttributeInt, 200000>;
        std::unique_ptr<Block> farBlock = std::make_unique<Block>();
        // Members are initialised in declaration order, so farBlock must stay above this line. The
        // last of 200000 elements lies at least 199999 attribute sizes beyond the start of the
        // block.
        AttributeInt *far = &farBlock->back();
    };
    for (int round = 0; round < 3; ++round) {
        auto mixed = std::make_unique<Mixed>();
        const std::vector<Attribute *> expected{&mixed->first, mixed->held.get(), &mixed->last, mixed->far};
        EXPECT_EQ(mixed->attributes().toVector(), expected);
        for (Attribute *attribute : expected) {
            EXPECT_EQ(attribute->container(), mixed.get());
            EXPECT_EQ(mixed->attributeByName(attribute->name()), attribute);
        }
        // The copy sits at another address than the original. Positions applied to the copy's own
        // address would point at nothing useful, so it must still lead to the attributes inside
        // the original.
        const AttributeContainer copy(*mixed);
        EXPECT_EQ(copy.attributes().toVector(), expected);
    }
}
