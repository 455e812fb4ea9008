/*
 * Exercises a catalogue of named types whose attribute definitions are inherited through parent
 * names. In-memory catalogues check lookup and chain resolution, JSON text checks what is written
 * and how leniently it is read, and temporary files check saving, loading and error reporting. The
 * file functions signal trouble through an optional error string that they set on failure and
 * leave alone on success, so the tests prepare that string before a call and inspect it
 * afterwards. The last test makes a save fail midway and expects the earlier file to survive.
 */
#include "scene/data/document/SchemaCatalog.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using VRO::AttributeDefinition;
using VRO::SchemaCatalog;
using VRO::SchemaTypeEntry;

namespace {

// The label is derived from the key, so "dmx" gets "DMX"; the round-trip test uses the difference
// to show that labels are stored separately.
AttributeDefinition def(const QString &key, VRO::AttributeType type = VRO::AttributeType::Text)
{
    AttributeDefinition d;
    d.key = key;
    d.label = key.toUpper();
    d.type = type;
    return d;
}

// An empty parent makes a root type. Definitions keep the order of the keys, which the resolved
// lists depend on.
SchemaTypeEntry entry(const QString &name, const QString &parent, std::initializer_list<const char *> keys)
{
    SchemaTypeEntry e;
    e.name = name;
    e.parent = parent;
    for (const char *k : keys)
        e.schema.push_back(def(QString::fromLatin1(k)));
    return e;
}

QStringList keysOf(const std::vector<AttributeDefinition> &defs)
{
    QStringList out;
    for (const auto &d : defs)
        out << d.key;
    return out;
}

} // namespace

// Leaf is listed before its ancestors on purpose: parents are looked up by name, so the order of
// entries does not matter except between duplicates. Leaf leads to Middle and then Base, and the
// result is written in reverse as Base's a1 a2, Middle's b1 a1 and Leaf's c1. A parent name that
// matches nothing ends the chain, so Orphan keeps its own key.
TEST(SchemaCatalog, ResolvesParentChainRootFirst)
{
    SchemaCatalog catalog;
    catalog.types.push_back(entry(QStringLiteral("Leaf"), QStringLiteral("Middle"), {"c1"}));
    catalog.types.push_back(entry(QStringLiteral("Base"), QString(), {"a1", "a2"}));
    catalog.types.push_back(entry(QStringLiteral("Middle"), QStringLiteral("Base"), {"b1", "a1"}));
    catalog.types.push_back(entry(QStringLiteral("Orphan"), QStringLiteral("Nowhere"), {"o1"}));
    catalog.types.push_back(entry(QStringLiteral("Base"), QString(), {"shadowed"}));

    struct Case
    {
        QString name;
        QStringList keys;
    };
    const Case cases[] = {
        {QStringLiteral("Leaf"), {"a1", "a2", "b1", "a1", "c1"}}, // repeats are kept, ancestor first
        {QStringLiteral("Base"), {"a1", "a2"}},                   // first entry of a name wins
        {QStringLiteral("Orphan"), {"o1"}},
        {QStringLiteral("Missing"), {}},
        {QStringLiteral("leaf"), {}}, // case-sensitive
    };
    for (const Case &c : cases)
        EXPECT_EQ(keysOf(catalog.resolvedSchema(c.name)), c.keys) << c.name.toStdString();

    // find returns the address of the stored entry, not a copy, and for the repeated name Base it
    // is index 1, not 4. The const overload must behave the same way.
    EXPECT_EQ(catalog.find(QStringLiteral("Base")), &catalog.types[1]);
    EXPECT_EQ(std::as_const(catalog).find(QStringLiteral("Middle")), &catalog.types[2]);
    EXPECT_EQ(catalog.find(QStringLiteral("Missing")), nullptr);
    EXPECT_TRUE(SchemaCatalog().resolvedSchema(QStringLiteral("Base")).empty());
}

// A cycle is cut by a limit on the chain length, not reported as an error, so a looping schema
// still resolves to a finite list. With one key per entry the number of keys equals the number of
// entries visited.
TEST(SchemaCatalog, CyclicParentsStopAfterSixtyFourEntries)
{
    SchemaCatalog self;
    self.types.push_back(entry(QStringLiteral("Loop"), QStringLiteral("Loop"), {"x"}));
    EXPECT_EQ(self.resolvedSchema(QStringLiteral("Loop")).size(), 64u);

    SchemaCatalog pair;
    pair.types.push_back(entry(QStringLiteral("A"), QStringLiteral("B"), {"a"}));
    pair.types.push_back(entry(QStringLiteral("B"), QStringLiteral("A"), {"b"}));
    const QStringList keys = keysOf(pair.resolvedSchema(QStringLiteral("A")));
    // Counting from 1, odd places in the chain are A and even places are B. Place 64 is therefore
    // B and comes out first, while A, the type asked for, comes out last.
    ASSERT_EQ(keys.size(), 64);
    // The chain is A, B, A, ... (64 entries) and is emitted root-most first.
    EXPECT_EQ(keys.first(), QStringLiteral("b"));
    EXPECT_EQ(keys.last(), QStringLiteral("a"));
    for (int i = 1; i < keys.size(); ++i)
        EXPECT_NE(keys[i], keys[i - 1]);
}

// Checks both directions: which keys toJson writes and that fromJson restores them. Writing the
// restored catalogue again must give identical text, which would expose a field lost or altered on
// the way, even one not compared singly.
TEST(SchemaCatalog, JsonRoundTripAndWrittenKeys)
{
    SchemaCatalog empty;
    // An empty catalogue still writes its version and an empty types array, so the key is present
    // rather than left out.
    const QJsonObject emptyRoot = QJsonDocument::fromJson(empty.toJson().toUtf8()).object();
    EXPECT_EQ(emptyRoot.value(QStringLiteral("version")).toInt(), 1);
    EXPECT_TRUE(emptyRoot.value(QStringLiteral("types")).isArray());
    EXPECT_TRUE(emptyRoot.value(QStringLiteral("types")).toArray().isEmpty());
    EXPECT_TRUE(SchemaCatalog::fromJson(empty.toJson()).types.empty());

    SchemaCatalog catalog;
    SchemaTypeEntry bare = entry(QStringLiteral("Bare"), QString(), {});
    SchemaTypeEntry full = entry(QStringLiteral("Full"), QStringLiteral("Bare"), {"dmx", "watts"});
    // Characters outside ASCII show that the text survives the conversion to UTF-8 and back.
    full.description = QStringLiteral("A fixture – with ünïcode");
    full.behaviour = QStringLiteral("hangs");
    full.schema[1].type = VRO::AttributeType::Float;
    full.schema[1].defaultValue = 575.0;
    // A category nests its children inside its own definition, so it counts as one of the three
    // schema entries and its child is reached through children.
    AttributeDefinition group = def(QStringLiteral("grp"));
    group.category = true;
    group.children.push_back(def(QStringLiteral("child"), VRO::AttributeType::Int));
    full.schema.push_back(group);
    catalog.types.push_back(bare);
    catalog.types.push_back(full);

    const QString json = catalog.toJson();
    EXPECT_TRUE(json.contains(QLatin1Char('\n'))); // indented
    const QJsonArray types = QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("types")).toArray();
    ASSERT_EQ(types.size(), 2);
    QStringList bareKeys = types[0].toObject().keys();
    bareKeys.sort();
    // Empty parent, description and behaviour are left out of the output, while schema is written
    // even when empty. The full entry has all three set, which brings its count to 5.
    EXPECT_EQ(bareKeys, QStringList({"name", "schema"}));
    EXPECT_EQ(types[1].toObject().keys().size(), 5);

    const SchemaCatalog back = SchemaCatalog::fromJson(json);
    ASSERT_EQ(back.types.size(), 2u);
    const SchemaTypeEntry &f = back.types[1];
    EXPECT_EQ(f.name, full.name);
    EXPECT_EQ(f.parent, full.parent);
    EXPECT_EQ(f.description, full.description);
    EXPECT_EQ(f.behaviour, full.behaviour);
    ASSERT_EQ(f.schema.size(), 3u);
    EXPECT_EQ(f.schema[0].label, QStringLiteral("DMX"));
    EXPECT_EQ(f.schema[1].type, VRO::AttributeType::Float);
    EXPECT_DOUBLE_EQ(f.schema[1].defaultValue.toDouble(), 575.0);
    ASSERT_EQ(f.schema[2].children.size(), 1u);
    EXPECT_EQ(f.schema[2].children[0].key, QStringLiteral("child"));
    EXPECT_EQ(f.schema[2].children[0].type, VRO::AttributeType::Int);
    EXPECT_TRUE(f.schema[2].category);
    EXPECT_EQ(back.toJson(), json);
}

// Bad input gives defaults instead of an error. A missing or wrong-typed types value means no
// entries at all.
TEST(SchemaCatalog, FromJsonToleratesMalformedInput)
{
    for (const char *text : {"", "not json", "[]", "{}", "{\"types\": 3}", "{\"version\": 1}"})
        EXPECT_TRUE(SchemaCatalog::fromJson(QString::fromLatin1(text)).types.empty()) << text;

    const SchemaCatalog odd = SchemaCatalog::fromJson(
        QStringLiteral(R"({"types": [42, {"name": "T", "parent": 7, "schema": "nope"}]})"));
    // An element that is not an object still produces a blank entry, so 42 becomes types[0] and T
    // stays at index 1. In T, the numeric parent reads as empty and the text schema as no
    // definitions.
    ASSERT_EQ(odd.types.size(), 2u);
    EXPECT_TRUE(odd.types[0].name.isEmpty());
    EXPECT_TRUE(odd.types[0].schema.empty());
    EXPECT_EQ(odd.types[1].name, QStringLiteral("T"));
    EXPECT_TRUE(odd.types[1].parent.isEmpty());
    EXPECT_TRUE(odd.types[1].schema.empty());
}

// A null error pointer must be accepted on success and on failure alike, so several calls are
// repeated with nullptr.
TEST(SchemaCatalog, FilesSaveLoadAndReportErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SchemaCatalog catalog;
    catalog.types.push_back(entry(QStringLiteral("Base"), QString(), {"a"}));
    catalog.types.push_back(entry(QStringLiteral("Leaf"), QStringLiteral("Base"), {"b"}));

    const QString path = dir.filePath(QStringLiteral("schema.json"));
    // The marker text shows that a successful call does not write to the string, not even to clear
    // it. Callers who reuse one string must clear it themselves, as is done below before the
    // failing calls.
    QString error = QStringLiteral("untouched");
    ASSERT_TRUE(catalog.saveToFile(path, &error));
    EXPECT_EQ(error, QStringLiteral("untouched"));
    // Saving again truncates rather than appending.
    ASSERT_TRUE(catalog.saveToFile(path, nullptr));
    const SchemaCatalog loaded = SchemaCatalog::loadFromFile(path, &error);
    EXPECT_EQ(error, QStringLiteral("untouched"));
    EXPECT_EQ(keysOf(loaded.resolvedSchema(QStringLiteral("Leaf"))), QStringList({"a", "b"}));

    error.clear();
    EXPECT_TRUE(SchemaCatalog::loadFromFile(dir.filePath(QStringLiteral("missing.json")), &error).types.empty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(SchemaCatalog::loadFromFile(dir.filePath(QStringLiteral("missing.json")), nullptr).types.empty());

    error.clear();
    // Saving does not create missing folders; the call fails and fills in the error.
    EXPECT_FALSE(catalog.saveToFile(dir.filePath(QStringLiteral("no/such/folder/schema.json")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(catalog.saveToFile(dir.filePath(QStringLiteral("no/such/folder/schema.json")), nullptr));

    // On Linux this device can be opened but refuses every write for lack of space, so it reaches
    // the failure after opening. The check skips systems that do not have it.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        error.clear();
        EXPECT_FALSE(catalog.saveToFile(QStringLiteral("/dev/full"), &error));
        EXPECT_FALSE(error.isEmpty());
    }

    QFile junk(dir.filePath(QStringLiteral("junk.json")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("{ broken");
    // Closing writes out the buffered bytes, so the load below sees the full content.
    junk.close();
    error.clear();
    EXPECT_TRUE(SchemaCatalog::loadFromFile(junk.fileName(), &error).types.empty());
    // The error string covers reading the file, not parsing it: broken JSON loads as an empty
    // catalogue with no message.
    EXPECT_TRUE(error.isEmpty());
}

// A save that fails part way (here the process's file-size limit stands in
// for a full disk) keeps the catalogue the file held: a large one fails while
// it is written, a small one only when its buffer is flushed at the end.
TEST(SchemaCatalog, AFailedSaveKeepsTheFilesCatalogue)
{
    struct Case
    {
        const char *name;
        int types;
    };
    const Case cases[] = {{"a large catalogue", 200}, {"a small catalogue", 6}};
    for (const Case &c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("schema.json"));
        // The small catalogue is the content that has to survive, and its size sets the limit for
        // the second save.
        SchemaCatalog small;
        small.types.push_back(entry(QStringLiteral("Base"), QString(), {"a"}));
        ASSERT_TRUE(small.saveToFile(path, nullptr));
        const qint64 smallSize = QFileInfo(path).size();

        SchemaCatalog next;
        for (int i = 0; i < c.types; ++i)
            next.types.push_back(entry(QStringLiteral("Type%1").arg(i), QString(), {"field"}));
        const qint64 nextSize = next.toJson().toUtf8().size();
        // The new content has to exceed the limit of twice the old size, or the save would succeed
        // and prove nothing. The bounds that follow keep the two cases on their separate failure
        // paths.
        ASSERT_GT(nextSize, 2 * smallSize) << c.name;
        if (c.types < 10)
            ASSERT_LT(nextSize, 4096) << c.name << " must fit a write buffer";
        else
            ASSERT_GT(nextSize, 4 * smallSize) << c.name;

        VRO::test::FileSizeLimit limit(rlim_t(2 * smallSize));
        // If the limit could not be set, the save would succeed and the later checks would
        // mislead, so the test stops here.
        ASSERT_TRUE(limit.active());
        QString error;
        const bool saved = next.saveToFile(path, &error);
        // The limit applies to the whole process, so the result is stored first and the limit
        // lifted before the checks, whose output may itself go to a file.
        limit.lift();

        EXPECT_FALSE(saved) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        QString loadError;
        const SchemaCatalog kept = SchemaCatalog::loadFromFile(path, &loadError);
        EXPECT_TRUE(loadError.isEmpty()) << c.name;
        ASSERT_EQ(kept.types.size(), 1u) << c.name;
        EXPECT_EQ(kept.types[0].name, QStringLiteral("Base")) << c.name;
        // Hidden files are listed too, so a temporary file left behind by the failed save would be
        // noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("schema.json")}))
            << c.name;
    }
}
