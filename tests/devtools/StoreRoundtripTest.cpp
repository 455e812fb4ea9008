// The store round trip: the built Tarnwick on saved documents and on files
// that are no documents, and the comparison on reloads with planted faults.
#include "HeadlessRun.h"

#include "devtools/StoreRoundtrip.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "storage/DocumentStore.h"
#include "support/DistinctValues.h"
#include "support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>

using namespace headlesstest;
using namespace VRO;

namespace {

// With `everyType`, one object of every registered type, each holding
// values other than its defaults and links to a layer; else no object.
void saveDocument(const QString &path, bool everyType)
{
    // Registration comes first because the objects are made by type, and the document that is
    // filled next relies on those types being known.
    registerDocumentTypes();
    Document doc;
    if (everyType)
        addEveryType(doc);
    DocumentStore store;
    // The store is created at the path before anything is saved into it. A failed assertion ends
    // only this helper, not the calling test, and is still recorded as a failure of that test.
    ASSERT_TRUE(store.create(path));
    ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
}

// Lists the round trip's working files still present in a folder. The tests expect an empty list
// after successful and failed runs alike.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("vro-roundtrip-*")}, QDir::Files | QDir::Hidden);
}

// Keeps two folders apart: one for the input documents and one that serves as TMPDIR. The search
// for leftovers therefore sees only what a round trip put there, never the inputs.
class StoreRoundtrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(tmp.isValid());
        // This sets the variable for the test process itself, which the runs with planted faults
        // need. Runs of the built program are given it explicitly.
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        registerDocumentTypes();
    }
    void TearDown() override { qunsetenv("TMPDIR"); }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // The round trip in this process, its lines and its exit code.
    std::pair<int, QStringList> runWithFault(const QString &input, const std::function<void(Document &)> &fault)
    {
        // The capture lives only in this function, so each run returns its own lines and output is
        // restored before the assertions that follow.
        StdStreamCapture capture(stdout);
        const int code = storeroundtrip::run(input, fault);
        return {code, outputLines(capture.take())};
    }

    QTemporaryDir dir;
    QTemporaryDir tmp;
};

// The value a freshly made object of the same type holds: the attribute as
// a store that dropped it would give it back.
QVariant freshValue(const DocumentObject &object, const Attribute &attribute)
{
    // The fresh object is owned here and destroyed on return, so its value is handed back as a
    // variant and not as a reference into it. The attribute is found by name, since the two
    // objects share only their type.
    std::unique_ptr<DocumentObject> fresh(DocumentObjectFactory::create(object.typeName()));
    return fresh->attributeByName(attribute.name())->toVariant();
}

// The attribute stays in place and only its value goes back to the default. The comparison then
// meets a changed value under a known key, with the object count untouched.
void dropAttribute(DocumentObject &object, Attribute &attribute)
{
    attribute.fromVariant(freshValue(object, attribute));
}

// Takes the first match in attribute order and returns null for an object without a float
// attribute, so callers test the result before using it.
AttributeFloat *firstFloat(DocumentObject &object)
{
    for (Attribute *a : object.attributes())
        if (auto *f = dynamic_cast<AttributeFloat *>(a))
            return f;
    return nullptr;
}

} // namespace

// Each input goes through the built program, which has to answer with one line, the right exit
// code and an untouched input file.
TEST_F(StoreRoundtrip, TheProgramAnswersEachKindOfInput)
{
    saveDocument(path("types.VRO"), true);
    saveDocument(path("empty.VRO"), false);
    {
        QFile text(path("notes.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("this is no document\n");
        // Opening for writing is enough to create this file; it stays at zero bytes.
        QFile empty(path("empty-file.VRO"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        // Half a document: the header and the first pages only.
        QFile cut(path("cut.VRO"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        // The first 8192 bytes keep the start of a valid document but not the rest. The enclosing
        // block matters: its end closes the files, so their contents are on disk before the
        // program reads them.
        cut.write(contents(path("types.VRO")).left(8192));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.VRO")));
    // The filled document holds one object more than there are registered types, so 48 types give
    // 49 objects. The lower bound catches a registry that has shrunk, which the formula alone
    // would follow without complaint.
    const qsizetype typeCount = DocumentObjectFactory::registeredTypes().size() + 1;
    ASSERT_GE(typeCount, 49);
    struct Case
    {
        const char *name;
        QString input;
        int code;
        QString firstLine; // the whole output for exit 0, its start otherwise
    };
    const std::vector<Case> cases = {
        {"every object type", path("types.VRO"), 0,
         QStringLiteral("store-roundtrip: OK \u2014 %1 objects identical across CBOR save/load").arg(typeCount)},
        {"no objects", path("empty.VRO"), 0,
         QStringLiteral("store-roundtrip: OK \u2014 0 objects identical across CBOR save/load")},
        {"a text file", path("notes.txt"), 1, QStringLiteral("store-roundtrip: cannot load %1 (").arg(path("notes.txt"))},
        {"an empty file", path("empty-file.VRO"), 1,
         QStringLiteral("store-roundtrip: cannot load %1 (").arg(path("empty-file.VRO"))},
        {"a cut-off document", path("cut.VRO"), 1, QStringLiteral("store-roundtrip: cannot load %1 (").arg(path("cut.VRO"))},
        {"a folder", path("folder.VRO"), 1, QStringLiteral("store-roundtrip: cannot load %1 (").arg(path("folder.VRO"))},
        {"a missing path", path("missing.VRO"), 1,
         QStringLiteral("store-roundtrip: cannot load %1 (").arg(path("missing.VRO"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the run so that the bytes can be compared afterwards.
        const QByteArray before = contents(c.input);
        const RunResult run = tarnwick({QStringLiteral("--store-roundtrip"), c.input},
                                       {{QStringLiteral("TMPDIR"), tmp.path()}});
        EXPECT_EQ(run.code, c.code) << run.out.toStdString() << run.err.toStdString();
        if (c.code == 0) {
            // A success is compared in full, while a failed load is compared only up to the
            // opening bracket, because the reason after it depends on the kind of input.
            EXPECT_EQ(run.out, c.firstLine + QLatin1Char('\n'));
        } else {
            EXPECT_TRUE(run.out.startsWith(c.firstLine)) << run.out.toStdString();
        }
        EXPECT_EQ(run.out.count(QLatin1Char('\n')), 1) << run.out.toStdString();
        EXPECT_EQ(contents(c.input), before) << "the input is never written";
        EXPECT_EQ(leftovers(tmp.path()), QStringList());
    }
    // Trying to load a path that does not exist must not create a file there.
    EXPECT_FALSE(QFile::exists(path("missing.VRO")));
}

// The callback changes the reloaded document before it is compared with the saved one. Differences
// give exit code 5, apart from the 1 that stands for an input that cannot be loaded.
TEST_F(StoreRoundtrip, PlantedFaultsAreReportedWithExitFive)
{
    saveDocument(path("types.VRO"), true);
    const QString input = path("types.VRO");
    const int objectCount = int(DocumentObjectFactory::registeredTypes().size()) + 1;

    // A store that drops one attribute of one object.
    {
        SCOPED_TRACE("one dropped attribute");
        QString droppedId, droppedKey;
        // Picks the first object whose first float differs from its default. Resetting a value
        // that already equals the default would change nothing, and the run would rightly report
        // no difference.
        const auto [code, lines] = runWithFault(input, [&](Document &doc) {
            for (const auto &object : doc.objects())
                if (AttributeFloat *f = firstFloat(*object); f && QVariant(f->value()) != freshValue(*object, *f)) {
                    droppedId = object->id().toString();
                    droppedKey = f->name();
                    dropAttribute(*object, *f);
                    return;
                }
        });
        // Shows that the callback ran and found a value to drop; with an empty id the checks below
        // would have nothing to look for.
        ASSERT_FALSE(droppedId.isEmpty());
        EXPECT_EQ(code, 5);
        // One line for the object, one for its key and one for the total: a single dropped
        // attribute must not show up anywhere else.
        ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("store-roundtrip: PROP MISMATCH id %1 type ").arg(droppedId)));
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("    key '%1': ").arg(droppedKey))) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(QLatin1String("  ->  ")));
        EXPECT_EQ(lines[2], QStringLiteral("store-roundtrip: FAIL \u2014 1/%1 objects differ").arg(objectCount));
    }
    // A value off in its last bit is a difference: there is no tolerance.
    {
        SCOPED_TRACE("last bit");
        const auto [code, lines] = runWithFault(input, [&](Document &doc) {
            for (const auto &object : doc.objects())
                if (AttributeFloat *f = firstFloat(*object)) {
                    // Moves the value to the next representable number towards 1e300, the smallest
                    // step upwards there is. For a double 1.0 that is about 1.0000000000000002,
                    // which any rounding in the comparison would hide.
                    f->fromVariant(std::nextafter(f->value(), 1e300));
                    return;
                }
        });
        EXPECT_EQ(code, 5);
        EXPECT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    }
    // Twelve changed objects: ten reported in detail, all twelve counted.
    {
        SCOPED_TRACE("twelve differences");
        const auto [code, lines] = runWithFault(input, [&](Document &doc) {
            int changed = 0;
            for (const auto &object : doc.objects())
                if (AttributeFloat *f = firstFloat(*object); f && changed < 12) {
                    // One float is changed in each of the first twelve objects that have one.
                    // Later objects are still visited, but the counter keeps them as they are.
                    f->fromVariant(f->value() + 1.0);
                    ++changed;
                }
            ASSERT_EQ(changed, 12);
        });
        EXPECT_EQ(code, 5);
        EXPECT_EQ(lines.filter(QStringLiteral("PROP MISMATCH")).size(), 10);
        // Each reported object has exactly one changed key, so ten detailed objects give ten key
        // lines.
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^    key '"))).size(), 10);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), QStringLiteral("store-roundtrip: FAIL \u2014 12/%1 objects differ").arg(objectCount));
    }
    // A reload that lost an object, and one that gained an object.
    {
        SCOPED_TRACE("object count");
        const auto [code, lines] = runWithFault(input, [](Document &doc) {
            std::unique_ptr<DocumentObject> extra(DocumentObjectFactory::create(QStringLiteral("DesignLayer")));
            doc.addObject(std::move(extra));
        });
        EXPECT_EQ(code, 5);
        // The count is the only thing reported here: with 49 objects the line reads 49 -> 50, and
        // no line for a single object and no total follows it.
        EXPECT_EQ(lines, QStringList{QStringLiteral("store-roundtrip: MISMATCH object count %1 -> %2")
                                         .arg(objectCount)
                                         .arg(objectCount + 1)});
    }
    EXPECT_EQ(leftovers(tmp.path()), QStringList());
}

// Both documents hold one layer, so the counts agree and only the identifiers can tell the objects
// apart. The comparison has to match objects by id, not by position or type.
TEST(StoreRoundtripCompare, AnObjectUnderANewIdentifierIsMissing)
{
    registerDocumentTypes();
    Document before;
    before.addObject(std::unique_ptr<DocumentObject>(DocumentObjectFactory::create(QStringLiteral("DesignLayer"))));
    const storeroundtrip::Snapshot snapshot = storeroundtrip::takeSnapshot(before);
    Document after;
    DocumentObject *stranger =
        after.addObject(std::unique_ptr<DocumentObject>(DocumentObjectFactory::create(QStringLiteral("DesignLayer"))));
    QStringList lines;
    EXPECT_EQ(storeroundtrip::countDifferences(snapshot, after, [&](const QString &l) { lines << l; }), 1);
    // The id in the line belongs to the object of the compared document, which the snapshot does
    // not know.
    EXPECT_EQ(lines, QStringList{QStringLiteral("store-roundtrip: MISSING id %1").arg(stranger->id().toString())});
    // The same snapshot against the document it was taken from is the counter-check: nothing
    // differs, so the result above comes from the new identifier alone.
    EXPECT_EQ(storeroundtrip::countDifferences(snapshot, before, [&](const QString &l) { lines << l; }), 0);
}
