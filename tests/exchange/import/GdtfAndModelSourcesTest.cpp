// The GDTF fixture and 3D model import sources: what their scans show, the
// library key a fixture type is filed under, where fixtures and models land,
// and the unit choice a model is offered.
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "ImportTestSupport.h"
#include "PdfTestFiles.h"

#include "exchange/import/ImportSources.h"
#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipWriter.h"
#include "mesh/model/AssimpConverter.h"
#include "mesh/model/Model3DImporter.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentStore.h"
#include "storage/ImageAsset.h"
#include "support/DocumentState.h"
#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>

using namespace VRO;
using VRO::test::SavedDocument;
using VRO::test::writeFile;

namespace {

// A stored (uncompressed) archive of the given entries.
QByteArray storedZip(const QList<QPair<std::string, QByteArray>> &entries)
{
    // Each entry is added with method 0, which in ZIP means stored, so the packed size and the
    // plain size passed to add() are the same number and the checksum is taken over the bytes as
    // they stand.
    vro_zip::Writer writer;
    for (const auto &[name, data] : entries) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.constData());
        writer.add(name, 0, bytes, std::uint64_t(data.size()), vro_zip::crc32(data.constData(), std::uint64_t(data.size())),
                   std::uint32_t(data.size()));
    }
    std::vector<std::uint8_t> out;
    writer.finish(out);
    // The bytes are copied into the QByteArray, because the vector they come from ends with this
    // function.
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

// The values go into the XML attributes as they are, with no escaping, so a row must not contain a
// double quote, an ampersand or a less-than sign unless it wants broken XML.
struct TypeText
{
    QByteArray manufacturer;
    QByteArray name;
    QByteArray longName;
    QByteArray typeId;
    QByteArray revision; // empty: no revision element
    QList<QByteArray> modes;
};

// Builds the smallest archive these tests need: a single description.xml entry. An empty field is
// still written as an empty attribute, so "no long name" here means LongName="" and not a missing
// attribute.
QByteArray gdtfArchive(const TypeText &t)
{
    QByteArray xml = "<GDTF DataVersion=\"\"><FixtureType Manufacturer=\"" + t.manufacturer + "\" Name=\"" + t.name
                     + "\" LongName=\"" + t.longName + "\" FixtureTypeID=\"" + t.typeId + "\">";
    // The revision is the exception to the empty attributes: without a text the whole element is
    // left out, and the scan then has no Revision row to show.
    if (!t.revision.isEmpty())
        xml += "<Revisions><Revision Text=\"" + t.revision + "\"/></Revisions>";
    xml += "<DMXModes>";
    // With no modes the loop adds nothing and DMXModes stays an empty element, the case in which
    // the scan counts 0 modes.
    for (const QByteArray &mode : t.modes)
        xml += "<DMXMode Name=\"" + mode + "\"/>";
    xml += "</DMXModes></FixtureType></GDTF>";
    return storedZip({{"description.xml", xml}});
}

// Works out the expected key of a type without a usable type id, independently of the importer:
// "gdtf-" followed by the lowercase hex MD5 of the text. Callers pass manufacturer and long name
// joined by a bar, such as "Acme|Spot 700".
QString md5Key(const QByteArray &text)
{
    return QStringLiteral("gdtf-") + QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}


// Runs scan and apply on one and the same source object, with no import parameters. A source that
// has scanned nothing refuses to apply, as later tests show, so the two calls must not be split
// over two objects.
ImportOutcome importGdtf(const QString &path, const ImportContext &context, ImportReport *reportOut = nullptr)
{
    GdtfImportSource source;
    const ImportReport report = source.scan(path, context);
    if (reportOut)
        *reportOut = report;
    // EXPECT and not ASSERT, since a gtest ASSERT can only be used in a function returning void. A
    // failed scan is therefore recorded and apply still runs; callers check the outcome's own ok.
    EXPECT_TRUE(report.ok) << report.error.toStdString();
    return source.apply(report, {}, context);
}

// Matches the exact type name, so a derived type with a name of its own is not counted under its
// base.
int countOf(const Document &document, const char *typeName)
{
    int n = 0;
    for (const auto &object : document.objects())
        n += object->typeName() == QLatin1String(typeName) ? 1 : 0;
    return n;
}

} // namespace

TEST(GdtfImportSource, ScanShowsTheFixtureTypeRowsItHas)
{
    QTemporaryDir dir;
    using Details = QList<QPair<QString, QString>>;
    struct Row
    {
        const char *name;
        TypeText type;
        Details details;
        int modes;
    };
    // The expected details are compared as a list, so their order counts as well as their content.
    // An empty manufacturer, revision or mode list must leave its row out rather than show a blank
    // one: "bare" ends with the Fixture row alone.
    const Row rows[] = {
        {"everything",
         {"Acme", "Spot", "Spot 700", "id-1", "Second", {"Basic", "Extended"}},
         {{"Manufacturer", "Acme"}, {"Fixture", "Spot 700"}, {"Revision", "Second"}, {"Modes", "Basic, Extended"}},
         2},
        {"no long name: the name", {"Acme", "Spot", "", "id-2", "", {"Basic"}}, {{"Manufacturer", "Acme"}, {"Fixture", "Spot"}, {"Modes", "Basic"}}, 1},
        {"bare", {"", "Par", "", "", "", {}}, {{"Fixture", "Par"}}, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The file name is the same for every row, which is why the report's name is "fixture"
        // whatever type the archive describes.
        const QString path = writeFile(dir, "fixture.gdtf", gdtfArchive(row.type));
        GdtfImportSource source;
        // The context is empty on purpose: a GDTF scan has to work with neither a document nor a
        // store.
        const ImportReport report = source.scan(path, ImportContext{});
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        EXPECT_EQ(report.name, QStringLiteral("fixture"));
        EXPECT_EQ(report.folder, QFileInfo(path).absolutePath());
        EXPECT_EQ(report.format, QStringLiteral("GDTF Fixture"));
        EXPECT_EQ(report.details, row.details);
        // The category is there even when the type has no modes; the "bare" row expects it with a
        // count of 0.
        ASSERT_EQ(report.categories.size(), 1);
        EXPECT_EQ(report.categories[0].label, QStringLiteral("DMX Modes"));
        EXPECT_EQ(report.categories[0].count, row.modes);
        EXPECT_EQ(report.categories[0].skipped, 0);
    }
}

TEST(GdtfImportSource, DamagedAndMissingFilesFailTheScanWithTheirText)
{
    QTemporaryDir dir;
    struct Row
    {
        const char *file;
        QByteArray bytes; // empty: not written
        const char *error; // null: the parser's own text, not empty
    };
    // The rows fail at successive depths. A missing file comes first, then bytes that are no ZIP,
    // then an archive cut at 40 bytes, inside its first entry: a local header takes 30 bytes and
    // "description.xml" 15 more, 45 in all. Then come a whole archive without description.xml, and
    // one whose XML carries a DOCTYPE with an entity, which has to be refused too.
    const Row rows[] = {
        {"gone.gdtf", "", "Could not open gone.gdtf"},
        {"text.gdtf", "<GDTF/>", nullptr},
        {"cut.gdtf", gdtfArchive({"A", "B", "C", "D", "", {}}).left(40), nullptr},
        {"nodescription.gdtf", storedZip({{"other.xml", "<GDTF/>"}}), nullptr},
        {"dtd.gdtf", storedZip({{"description.xml", "<!DOCTYPE GDTF [<!ENTITY a \"a\">]><GDTF/>"}}), nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        const QString name = QString::fromLatin1(row.file);
        // Empty bytes stand for a file that is never created, so the path points into the
        // directory but nothing is there to open.
        const QString path = row.bytes.isEmpty() ? dir.filePath(name) : writeFile(dir, name, row.bytes);
        GdtfImportSource source;
        const ImportReport report = source.scan(path, ImportContext{});
        EXPECT_FALSE(report.ok);
        if (row.error) {
            EXPECT_EQ(report.error, QString::fromLatin1(row.error));
        } else {
            EXPECT_FALSE(report.error.isEmpty());
        }
        // A failed scan and an empty one are different answers. The flag for "nothing to import"
        // must stay off here, or the cause would be hidden behind it.
        EXPECT_FALSE(report.nothingToImport);
    }
}

TEST(GdtfImportSource, SavedDocumentFilesTheTypeUnderItsLibraryKey)
{
    struct Row
    {
        const char *name;
        TypeText type;
        QString key;
        QString summary;
    };
    // A type id wins once trimmed: "  \tid-7 \n" becomes gdtf-id-7. One that is only blanks counts
    // as none, and the key falls back to the hash. The hash takes the manufacturer untrimmed, so "
    // Acme " and "Acme" are filed under different keys.
    const Row rows[] = {
        {"type id trimmed", {"Acme", "Spot", "Spot 700", "  \tid-7 \n", "", {"Basic"}}, "gdtf-id-7",
         "Added Spot 700 to this document's library"},
        {"blank type id", {"Acme", "Spot", "Spot 700", "   ", "", {}}, md5Key("Acme|Spot 700"),
         "Added Spot 700 to this document's library"},
        {"no type id, manufacturer as read", {" Acme ", "Spot", "Spot 700", "", "", {}}, md5Key(" Acme |Spot 700"),
         "Added Spot 700 to this document's library"},
        // The reader gives a type without a long name its name as long name.
        {"no long name", {"Acme", "Spot", "", "", "", {}}, md5Key("Acme|Spot"), "Added Spot to this document's library"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh document per row keeps the object counts below independent of the rows before.
        SavedDocument saved(QPointF(100, 200));
        QTemporaryDir files;
        const QString path = writeFile(files, "type.gdtf", gdtfArchive(row.type));
        const size_t objectsBefore = saved.document.objects().size();
        const ImportOutcome first = importGdtf(path, saved.context);
        ASSERT_TRUE(first.ok) << first.error.toStdString();
        // The resource is looked up by the key the row spells out, not by one asked from the
        // importer, so a change in how keys are made shows up here. Such a change would also leave
        // types already filed in documents unfound.
        Asset *resource = GdtfLibraryImporter::findDocumentResource(&saved.document, row.key);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(first.revealItemId, resource->id().toString());
        EXPECT_EQ(first.revealSource, QStringLiteral("document"));
        EXPECT_TRUE(first.refreshLibrary);
        // With a saved document the import ends in the library: it creates no object, has nothing
        // to frame, and instead names the new item for the library panel to reveal.
        EXPECT_FALSE(first.frameResult);
        EXPECT_TRUE(first.createdObjects.isEmpty());
        EXPECT_EQ(countOf(saved.document, "LightingDevice"), 0);
        // The note must be the single one, hence the comparison with a whole list. It quotes the
        // resource's own name, while the summary is checked against the text in the row.
        EXPECT_EQ(first.notes, QStringList({QStringLiteral("Added \"%1\" to this document's Library. Drag or "
                                                           "double-click it to place the fixture.")
                                                .arg(resource->name())}));
        EXPECT_EQ(first.summary, row.summary);

        // A second import of the same file finds the same resource and adds nothing.
        const size_t objectsAfterFirst = saved.document.objects().size();
        // Without this check the comparison after the second import would also pass if neither
        // import had added anything.
        EXPECT_GT(objectsAfterFirst, objectsBefore);
        const ImportOutcome second = importGdtf(path, saved.context);
        ASSERT_TRUE(second.ok) << second.error.toStdString();
        EXPECT_EQ(second.revealItemId, first.revealItemId);
        EXPECT_EQ(saved.document.objects().size(), objectsAfterFirst);
    }
}

TEST(GdtfImportSource, FileImportAndSceneImportShareOneResource)
{
    // The blanks around the type id matter: both ways in have to trim it to the same gdtf-wash-3,
    // or the document would end up with two resources for one type.
    const TypeText type{"Acme", "Wash", "Wash 300", " wash-3 ", "", {"Std"}};
    const QByteArray archive = gdtfArchive(type);
    QTemporaryDir files;
    const QString path = writeFile(files, "wash.gdtf", archive);

    // A scene import made the resource first: the file import reveals it.
    {
        SavedDocument saved(QPointF(100, 200));
        // These are the steps taken without GdtfImportSource: parse the bytes, derive the key,
        // then make sure of a resource under that key.
        const GdtfImporter::GdtfFixture parsed = GdtfImporter::parse(archive, nullptr, true);
        ASSERT_TRUE(parsed.ok);
        const QString key = GdtfLibraryImporter::libraryId(parsed);
        EXPECT_EQ(key, QStringLiteral("gdtf-wash-3"));
        Asset *made = GdtfLibraryImporter::ensureDocumentResource(&saved.document, archive, key,
                                                                 saved.context.assetStore, nullptr);
        ASSERT_NE(made, nullptr);
        // Counted after the resource was made, so the file import that follows must add no object
        // of any type, not just no second resource.
        const size_t objects = saved.document.objects().size();
        const ImportOutcome outcome = importGdtf(path, saved.context);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_EQ(outcome.revealItemId, made->id().toString());
        EXPECT_EQ(saved.document.objects().size(), objects);
    }
    // The file import first: the scene import's lookup finds it.
    {
        SavedDocument saved(QPointF(100, 200));
        const ImportOutcome outcome = importGdtf(path, saved.context);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        const GdtfImporter::GdtfFixture parsed = GdtfImporter::parse(archive, nullptr, true);
        // Here the key comes from libraryId and not from a literal, because the question is
        // whether this lookup agrees with what the file import stored.
        Asset *found = GdtfLibraryImporter::findDocumentResource(&saved.document, GdtfLibraryImporter::libraryId(parsed));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->id().toString(), outcome.revealItemId);
    }
}

TEST(GdtfImportSource, UnsavedDocumentPlacesOneFixtureInOneStep)
{
    registerDocumentTypes();
    QTemporaryDir files;
    const QString path = writeFile(files, "spot.gdtf", gdtfArchive({"Acme", "Spot", "Spot 700", "id-1", "", {"A", "B"}}));
    Document document;
    ImportContext context;
    // Only the document and the placement are set. With no asset store in the context, apply
    // places a fixture instead of filling the library.
    context.document = &document;
    context.placement = QPointF(1500, -300);
    // Taken before the import so that the later comparison shows exactly one added step. A single
    // undo has to take back the fixture together with whatever was made for it.
    const QStringList undoBefore = document.undoStackNames();
    const ImportOutcome outcome = importGdtf(path, context);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    ASSERT_EQ(outcome.createdObjects.size(), 1);
    auto *device = dynamic_cast<LightingDevice *>(outcome.createdObjects[0]);
    ASSERT_NE(device, nullptr);
    EXPECT_DOUBLE_EQ(device->location().x, 1500);
    EXPECT_DOUBLE_EQ(device->location().y, -300);
    EXPECT_EQ(countOf(document, "LightingDevice"), 1);
    EXPECT_TRUE(outcome.refreshLibrary);
    // The opposite of the saved case: there is a new object on the drawing, so the view should
    // frame it.
    EXPECT_TRUE(outcome.frameResult);
    EXPECT_TRUE(outcome.notes.isEmpty());
    EXPECT_EQ(outcome.summary, QStringLiteral("Imported GDTF fixture Spot 700"));
    EXPECT_EQ(document.undoStackNames(), undoBefore + QStringList{QStringLiteral("Import GDTF Fixture")});

    // Nothing scanned: nothing to build, and the document is as it was.
    const size_t before = document.objects().size();
    // A new source holds no scan result, and the empty report brings none along, so apply has
    // nothing to build from.
    GdtfImportSource unscanned;
    const ImportOutcome failed = unscanned.apply(ImportReport(), {}, context);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, QStringLiteral("Could not build the fixture."));
    EXPECT_EQ(document.objects().size(), before);

    // A saved document with nothing scanned: the library refuses.
    SavedDocument saved(QPointF(100, 200));
    // The same empty call gives another error text here, which shows that the choice between
    // placing and filing is made by the context, not by the report.
    const ImportOutcome refused = GdtfImportSource().apply(ImportReport(), {}, saved.context);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, QStringLiteral("Could not add the fixture to the library."));
}

// A mode whose channels need two DMX addresses says so before the import
// and after it; its Channel Footprint is the first break's.
TEST(GdtfImportSource, AModeSpanningTwoBreaksIsNamedInTheScanAndTheOutcome)
{
    registerDocumentTypes();
    QTemporaryDir files;
    // The first channel takes offsets 1 and 2 on break 1, the second takes offset 5 on break 2. A
    // break's size is its highest offset, not its number of channels, so one channel at offset 5
    // counts as 5.
    const QByteArray channels = "<DMXChannel DMXBreak=\"1\" Offset=\"1,2\" Geometry=\"Bar\"/>"
                                "<DMXChannel DMXBreak=\"2\" Offset=\"5\" Geometry=\"Bar\"/>";
    const QByteArray xml = "<GDTF DataVersion=\"1.2\"><FixtureType Name=\"Split\" LongName=\"Split Bar\">"
                           "<Geometries><Geometry Name=\"Bar\"/></Geometries><DMXModes>"
                           "<DMXMode Name=\"Two\" Geometry=\"Bar\"><DMXChannels>" + channels
                           + "</DMXChannels></DMXMode></DMXModes></FixtureType></GDTF>";
    const QString path = writeFile(files, "split.gdtf", storedZip({{"description.xml", xml}}));
    Document document;
    ImportContext context;
    // No store is given, so the fixture is placed and its attributes can be read from
    // createdObjects.
    context.document = &document;
    ImportReport report;
    const ImportOutcome outcome = importGdtf(path, context, &report);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    // The expected counts follow from the offsets above: 2 for break 1 and 5 for break 2. The
    // scan's detail row and the outcome's note must both carry this text word for word.
    const QString note = QStringLiteral("DMX mode \"Two\" spans 2 DMX breaks (break 1: 2 channels, break 2: 5 "
                                        "channels). Its Channel Footprint counts the first break, patched at the "
                                        "fixture's address; each further break needs an address of its own.");
    EXPECT_TRUE(report.details.contains({QStringLiteral("DMX Breaks"), note}));
    EXPECT_TRUE(outcome.notes.contains(note)) << outcome.notes.join('\n').toStdString();
    ASSERT_EQ(outcome.createdObjects.size(), 1);
    const Attribute *footprint = outcome.createdObjects[0]->attributeByName(QStringLiteral("footprint"));
    ASSERT_NE(footprint, nullptr);
    // 2 and not 7: the footprint is the extent of break 1 alone, since break 2 is patched at an
    // address of its own.
    EXPECT_EQ(footprint->toVariant().toInt(), 2);
}

// An imported type is the designer's in every drawing, not only in the one
// it came into: kept in the user library under its library key, once however
// often it is imported, into a saved drawing or an unsaved one.
TEST(GdtfImportSource, AnImportedTypeIsKeptInTheUserLibraryOnce)
{
    const QByteArray archive = gdtfArchive({"Acme", "Spot", "Spot 700", " id-7 ", "", {"Basic"}});
    QTemporaryDir files;
    const QString path = writeFile(files, "spot.gdtf", archive);
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved drawing" : "unsaved drawing");
        // Made in both passes, even for the unsaved drawing, because its temporary directory also
        // holds the user library's database. Each pass thus starts with an empty library.
        SavedDocument drawing;
        Document unsaved;
        ImportContext context = drawing.context;
        if (!saved) {
            // Resetting the whole context drops the saved drawing's asset store and document
            // together, so nothing of the saved case reaches the second pass.
            context = ImportContext();
            context.document = &unsaved;
        }
        UserLibraryStore library;
        ASSERT_TRUE(library.open(drawing.dir.filePath(QStringLiteral("lib.db"))));
        context.userLibrary = &library;
        // The second round must report the same note and still find one row: importing again under
        // the same key may not add an entry.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first import" : "imported again");
            const ImportOutcome outcome = importGdtf(path, context);
            ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
            EXPECT_TRUE(outcome.refreshLibrary);
            EXPECT_TRUE(outcome.notes.contains(QStringLiteral("Also kept in your User Library, for every drawing.")))
                << outcome.notes.join(QLatin1Char('\n')).toStdString();
            const QList<UserLibraryEntry> rows = library.entries();
            ASSERT_EQ(rows.size(), 1);
            // The id is the trimmed library key, the same one the document's own resource is found
            // by.
            EXPECT_EQ(rows[0].id, QStringLiteral("gdtf-id-7"));
            EXPECT_EQ(rows[0].name, QStringLiteral("Spot 700"));
            EXPECT_EQ(rows[0].type, QStringLiteral("Lighting Device"));
            EXPECT_EQ(library.modelFormat(rows[0].id), QStringLiteral("gdtf"));
            // The archive is kept byte for byte as it was in the file, not rebuilt from the parsed
            // type.
            EXPECT_EQ(library.modelBlob(rows[0].id), archive);
        }
    }
    // Without an open user library the import is what it was.
    SavedDocument drawing;
    // The store is handed over without ever being opened. The import has to pass it by quietly,
    // not fail.
    UserLibraryStore closed;
    drawing.context.userLibrary = &closed;
    const ImportOutcome outcome = importGdtf(path, drawing.context);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    // The one note left is that of the document's own library; the sentence about the user library
    // must not appear when nothing was kept there.
    EXPECT_EQ(outcome.notes.size(), 1);
}

TEST(Model3DImportSource, ClosestUnitChoiceOnALogScale)
{
    struct Row
    {
        double scale;
        int index;
    };
    // Usable scales go to the nearest unit by ratio: 0.3 is nearest to feet at 0.3048, and 1000 to
    // metres, the largest on offer. Zero, a negative number and either infinity give index 0,
    // while NaN gives 2, metres. None of these may lead to an index outside the list.
    const Row rows[] = {
        {0.001, 0},
        {0.025, 3},
        {0.0254, 3},
        {0.01, 1},
        {0.3, 4},
        {1.0, 2},
        {1000.0, 2},
        {0.0, 0},
        {-5.0, 0},
        {1e-12, 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.scale);
        EXPECT_EQ(closestUnitChoice(row.scale), row.index);
    }
    // Equal distances: the first entry wins, whichever order they come in.
    const QList<Model3DUnitChoice> halfAndDouble = {{"half", 0.5}, {"double", 2.0}};
    const QList<Model3DUnitChoice> doubleAndHalf = {{"double", 2.0}, {"half", 0.5}};
    // This pair also tells a log scale from a linear one. From 1.0, both 0.5 and 2.0 are a factor
    // of two away, a tie. Linearly 0.5 would be nearer, and the second call, where it stands at
    // index 1, would return 1 instead of 0.
    EXPECT_EQ(closestUnitChoice(1.0, halfAndDouble, 0), 0);
    EXPECT_EQ(closestUnitChoice(1.0, doubleAndHalf, 1), 0);
    // Two exact matches are a tie as well. The third argument is 1 here and the answer still 0, so
    // it does not decide between equals.
    EXPECT_EQ(closestUnitChoice(1.0, {{"a", 1.0}, {"b", 1.0}}, 1), 0);

    // The order is part of the contract: the default index of the units option, and the indexes
    // expected throughout these tests, count positions in this list.
    const QList<Model3DUnitChoice> &choices = model3dUnitChoices();
    ASSERT_EQ(choices.size(), 5);
    EXPECT_EQ(choices[0], Model3DUnitChoice("Millimeters (mm)", 0.001));
    EXPECT_EQ(choices[1], Model3DUnitChoice("Centimeters (cm)", 0.01));
    EXPECT_EQ(choices[2], Model3DUnitChoice("Meters (m)", 1.0));
    EXPECT_EQ(choices[3], Model3DUnitChoice("Inches (in)", 0.0254));
    EXPECT_EQ(choices[4], Model3DUnitChoice("Feet (ft)", 0.3048));
    // Both calls must return the same object, so that a reference to the list, or to an entry in
    // it, does not depend on which call it came from.
    EXPECT_EQ(&choices, &model3dUnitChoices());
}

TEST(Model3DImportSource, ScanShowsFormatSizeAndTheGuessedUnit)
{
    SavedDocument saved(QPointF(100, 200));
    struct Row
    {
        const char *file;
        QByteArray bytes;
        QString format;
        QString size;
        QString units;
        int preselected;
    };
    const QByteArray triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    // The size is rounded up to whole kilobytes: 1 byte and 1024 bytes both show 1 KB, 1025 bytes
    // show 2 KB. The STL and PLY rows hold nothing but blanks and still scan, because the scan
    // does not read the geometry. The extension's case does not matter, as tri.OBJ shows.
    const Row rows[] = {
        {"one.obj", "v", "OBJ model", "1 KB", "Meters (m) (assumed for OBJ)", 2},
        {"tri.OBJ", triangle, "OBJ model", "1 KB", "Meters (m) (assumed for OBJ)", 2},
        {"part.stl", QByteArray(1025, ' '), "STL model", "2 KB", "Millimeters (mm) (assumed for STL)", 0},
        {"exact.ply", QByteArray(1024, ' '), "PLY model", "1 KB", "Meters (m) (assumed for PLY)", 2},
        {"scene.gltf", "{\"asset\":{\"version\":\"2.0\"}}", "GLTF model", "1 KB", "Meters (m) (glTF spec)", 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        const QString path = writeFile(saved.dir, QString::fromLatin1(row.file), row.bytes);
        Model3DImportSource source;
        const ImportReport report = source.scan(path, saved.context);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        EXPECT_EQ(report.name, QFileInfo(path).completeBaseName());
        EXPECT_EQ(report.format, row.format);
        using Details = QList<QPair<QString, QString>>;
        // The whole list is compared, so a further row for the format would fail here; the format
        // has its own field in the report.
        EXPECT_EQ(report.details, Details({{"Size", row.size}, {"Units", row.units}})) << "one row names the format";
        EXPECT_TRUE(report.categories.isEmpty());
        const QList<ImportOption> options = source.options(report);
        ASSERT_EQ(options.size(), 1);
        const ImportOption &units = options[0];
        EXPECT_EQ(units.key, QStringLiteral("unitScale"));
        EXPECT_EQ(units.label, QStringLiteral("Model units"));
        EXPECT_EQ(units.kind, int(ImportOption::Choice));
        EXPECT_TRUE(units.visible);
        // The values are metres per unit in the order of model3dUnitChoices(). Apply receives the
        // chosen value and not its index, under the key unitScale.
        EXPECT_EQ(units.choiceValues, QVariantList({0.001, 0.01, 1.0, 0.0254, 0.3048}));
        EXPECT_EQ(units.choiceLabels.size(), 5);
        // The unit preselected has to agree with the one named in the Units row, or the dialog
        // would say one thing and import another.
        EXPECT_EQ(units.defaultIndex, row.preselected);
        EXPECT_TRUE(units.toolTip.startsWith(QStringLiteral("The length unit the model file was authored in (detected: ")));
        EXPECT_TRUE(units.toolTip.endsWith(QStringLiteral("). The import scales geometry to real-world size from this.")));
    }
}

TEST(Model3DImportSource, ScanFailuresNameTheirCause)
{
    SavedDocument saved(QPointF(100, 200));
    const QString empty = writeFile(saved.dir, "empty.glb", "");
    const QString model = writeFile(saved.dir, "model.obj", "v 0 0 0\n");
    struct Row
    {
        const char *name;
        QString path;
        bool store;
        const char *error;
    };
    // The first row uses a good file, so the missing store is the only thing that can fail it. The
    // other two have the store and fail on the file.
    const Row rows[] = {
        {"no store", model, false, "No asset store \u2014 a model can only be imported into a saved document."},
        {"missing", saved.dir.filePath("gone.fbx"), true, "Could not open gone.fbx"},
        {"empty", empty, true, "empty.glb is empty"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A copy, so that taking the store away for one row does not take it from the rows after
        // it.
        ImportContext context = saved.context;
        if (!row.store)
            context.assetStore = nullptr;
        Model3DImportSource source;
        const ImportReport report = source.scan(row.path, context);
        EXPECT_FALSE(report.ok);
        // Read as UTF-8 because the first message contains a dash outside Latin-1; fromLatin1
        // would turn it into several wrong characters.
        EXPECT_EQ(report.error, QString::fromUtf8(row.error));
    }
}

namespace {

// A binary FBX header fragment: the property name, a little filler, then a
// double property holding value.
QByteArray binaryFbx(double value)
{
    // QByteArrayLiteral takes its length from the literal and so keeps the zero bytes inside.
    // Built from a plain char pointer, the array would end at the first of them.
    QByteArray bytes = QByteArrayLiteral("Kaydara FBX Binary  \0\x1a\0");
    // The 6 is the length of the type name "double" that follows it, stored in four bytes with the
    // lowest first. It has to be changed along with the name.
    bytes += QByteArrayLiteral("P\0\0\0UnitScaleFactorS\x06\0\0\0double");
    // The tag for a double; the eight bytes of the value come straight after it.
    bytes += 'D';
    char raw[8];
    std::memcpy(raw, &value, 8); // the test machines are little-endian
    bytes += QByteArray(raw, 8);
    // Filler behind the value, so that it does not end exactly at the end of the data.
    bytes += QByteArray(16, '\0');
    return bytes;
}

// A GLB whose largest extent is extent file units, along X.
QByteArray glbOfExtent(double extent)
{
    // The triangle is 1 unit high, so X is the largest side for any extent above 1. Ten
    // significant digits are enough to write 50.5 and 5001 exactly.
    const QByteArray obj = "v 0 0 0\nv " + QByteArray::number(extent, 'g', 10) + " 0 0\nv 0 1 0\nf 1 2 3\n";
    // A factor of 1.0 keeps the file's units as they are, so the extent passed in is the one the
    // guess gets to see.
    return AssimpConverter::toGlb(obj, QStringLiteral("obj"), 1.0);
}

} // namespace

TEST(Model3DImporter, UnitGuessFollowsFormatHeaderAndSize)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        const char *format;
        double metres;
        const char *source;
    };
    // An FBX header gives centimetres per unit, so 2.54 becomes 0.0254 metres and 100 becomes 1.0;
    // 0 and 200000 are not believed and fall back to the assumed metre. For GLB the size decides:
    // up to 50 units are taken as metres, 50.5 to 5000 as centimetres, 5001 as millimetres. One
    // that cannot be read keeps the glTF metre. Formats are given in both cases on purpose.
    const Row rows[] = {
        {"fbx header 2.54", binaryFbx(2.54), "FBX", 0.0254, "FBX header"},
        {"fbx header 0", binaryFbx(0.0), "fbx", 1.0, "assumed for FBX"},
        {"fbx header 200000", binaryFbx(200000.0), "fbx", 1.0, "assumed for FBX"},
        {"fbx text", "; FBX 7.4.0\nP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",100", "fbx", 1.0, "FBX header"},
        {"fbx text, no number", "P: \"UnitScaleFactor\", \"double\"", "fbx", 1.0, "assumed for FBX"},
        {"fbx without the property", "Kaydara FBX Binary", "fbx", 1.0, "assumed for FBX"},
        {"fbx property at the very end", "UnitScaleFactor", "fbx", 1.0, "assumed for FBX"},
        {"glb extent 50", glbOfExtent(50), "glb", 1.0, "glTF spec"},
        {"glb extent 50.5", glbOfExtent(50.5), "glb", 0.01, "estimated from model size"},
        {"glb extent 5000", glbOfExtent(5000), "glb", 0.01, "estimated from model size"},
        {"glb extent 5001", glbOfExtent(5001), "glb", 0.001, "estimated from model size"},
        {"glb unreadable", "glTF\x02\0\0\0garbage", "glb", 1.0, "glTF spec"},
        {"gltf json", "{\"asset\":{\"version\":\"2.0\"}}", "gltf", 1.0, "glTF spec"},
        {"obj", "v 0 0 0\n", "obj", 1.0, "assumed for OBJ"},
        {"stl", "solid x", "STL", 0.001, "assumed for STL"},
        {"3ds", "MM", "3ds", 0.001, "assumed for 3DS"},
        {"ply", "ply", "ply", 1.0, "assumed for PLY"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Catches a glbOfExtent whose conversion failed and gave no bytes. Without this the row
        // for extent 50 could pass on the fallback for unreadable data, which has the same result.
        ASSERT_FALSE(row.bytes.isEmpty());
        const Model3DImporter::UnitGuess guess = Model3DImporter::detectUnits(row.bytes, QString::fromLatin1(row.format));
        EXPECT_DOUBLE_EQ(guess.metresPerUnit, row.metres);
        EXPECT_EQ(guess.source, QString::fromLatin1(row.source));
    }
}

TEST(Model3DImportSource, ChosenUnitScalesThePlacedModel)
{
    // 2 units tall, centred on the origin in plan, its base 1 unit below it.
    const QByteArray obj = "v -1 -1 -1\nv 1 -1 -1\nv 0 1 1\nf 1 2 3\n";
    struct Row
    {
        const char *name;
        QVariant unitScale; // invalid: not given, the detected unit holds
        double height;      // the model is lifted by to stand on the floor, scene units
    };
    // The base lies 1 file unit below the origin, so the lift equals one file unit in scene units,
    // at 10000 to the metre: 0.001 gives 10, 0.0254 gives 254 and 0.3048 gives 3048. The detected
    // unit of an OBJ is the metre, hence 10000.
    const Row rows[] = {
        {"detected", {}, 10000},
        {"millimetres", 0.001, 10},
        {"inches", 0.0254, 254},
        {"feet", 0.3048, 3048},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SavedDocument saved(QPointF(100, 200));
        const QString path = writeFile(saved.dir, "box.obj", obj);
        Model3DImportSource source;
        const ImportReport report = source.scan(path, saved.context);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        ImportParams params;
        // An absent parameter and one of value 0 are not the same thing. The key is left out
        // altogether here, which is what makes apply fall back on the unit found by the scan.
        if (row.unitScale.isValid())
            params.insert(QStringLiteral("unitScale"), row.unitScale);
        const ImportOutcome outcome = source.apply(report, params, saved.context);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        ASSERT_EQ(outcome.createdObjects.size(), 1);
        auto *model = dynamic_cast<SceneObject3D *>(outcome.createdObjects[0]);
        ASSERT_NE(model, nullptr);
        EXPECT_NEAR(model->location().x, 100, 1e-3);
        EXPECT_NEAR(model->location().y, 200, 1e-3);
        // The tolerance grows with the height, 10 at 10000 and 0.01 at 10, since a fixed one would
        // be too strict for the large row or meaningless for the small one.
        EXPECT_NEAR(model->location().z, row.height, 1e-3 * row.height);
        // The unit sits in the converted vertices, not in the object's scale.
        EXPECT_EQ(model->scale(), glm::dvec3(1, 1, 1));
    }
}

// A damaged model fails the import with its reason, and nothing is placed
// or stored.
TEST(Model3DImportSource, DamagedModelsFailWithTheirReasonAndPlaceNothing)
{
    QByteArray header = "glTF";
    // The count of 8 is needed because the bytes include zeros, at which an array built without a
    // size would stop.
    header += QByteArray("\x02\0\0\0\xff\xff\xff\x7f", 8); // a length far past the end
    // D is the byte that marks a double in the fragment built by binaryFbx, so the header search
    // meets 200 possible markers behind the name and no sensible value.
    const QByteArray longFbxProperty = "UnitScaleFactor" + QByteArray(200, 'D');
    struct Row
    {
        const char *file;
        QByteArray bytes;
        const char *error; // its start
    };
    // The expected texts are beginnings: the file's base name, the format in capitals, then the
    // reason. The OBJ rows parse as text but describe no usable mesh, one with faces on vertices
    // that do not exist, the other with coordinates that are not finite numbers.
    const Row rows[] = {
        {"header.glb", header, "Could not import header (GLB): the binary glTF header is cut short."},
        {"noise.glb", QByteArray(4096, '\xab'), "Could not import noise (GLB): it could not be read"},
        {"json.gltf", "{\"buffers\":[{\"uri\":\"../../etc/passwd\",\"byteLength\":4}]}",
         "Could not import json (GLTF): it could not be read"},
        {"cut.fbx", "Kaydara FBX Binary  \0", "Could not import cut (FBX): it could not be read"},
        {"long.fbx", longFbxProperty, "Could not import long (FBX): it could not be read"},
        {"faces.obj", "f 1 2 3\nf 9 9 9\n", "Could not import faces (OBJ): it could not be read"},
        {"nan.obj", "v nan inf -inf\nv 1 1 1\nv 0 1 0\nf 1 2 3\n", "Could not import nan (OBJ): it could not be read"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        // A new document and store for each row, since the checks at the end expect the store to
        // hold nothing at all.
        SavedDocument saved(QPointF(100, 200));
        const QString path = writeFile(saved.dir, QString::fromLatin1(row.file), row.bytes);
        Model3DImportSource source;
        const ImportReport report = source.scan(path, saved.context);
        // The scan has to succeed on all of these, as it does not read the geometry. The damage is
        // only found in apply, and that is the failure under test.
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        const size_t objectsBefore = saved.document.objects().size();
        // Uses the options' own defaults, which is the import a user gets by changing nothing in
        // the dialog.
        const ImportOutcome outcome = source.apply(report, defaultImportParams(source.options(report)), saved.context);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.error.startsWith(QLatin1String(row.error))) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.createdObjects.isEmpty());
        EXPECT_EQ(saved.document.objects().size(), objectsBefore);
        EXPECT_TRUE(outcome.assets.isEmpty());
        // Looks at the store itself as well as the outcome, because a converted model stored
        // before the failure would otherwise stay behind without any object using it.
        EXPECT_TRUE(saved.store.assetStore().allAssets().isEmpty());
    }
}

TEST(GdtfImportSource, TypeImportedBeforeTheFirstSaveIsCompletedNotRepeated)
{
    struct Row
    {
        const char *name;
        TypeText type;
        int unsavedImports;
    };
    // The rows cover both kinds of key, the type id and the hash. The last one imports twice
    // before saving, which has to give two fixtures but one library item.
    const Row rows[] = {
        {"with a type id", {"Acme", "Spot", "Spot 700", "id-9", "", {"Std"}}, 1},
        {"without a type id", {"Acme", "Wash", "Wash 300", "", "", {}}, 1},
        {"imported twice before saving", {"Acme", "Beam", "Beam 5", "id-5", "", {"Std"}}, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SavedDocument saved(QPointF(100, 200));
        QTemporaryDir files;
        const QByteArray archive = gdtfArchive(row.type);
        const QString path = writeFile(files, "type.gdtf", archive);
        const QString key = GdtfLibraryImporter::libraryId(GdtfImporter::parse(archive, nullptr, true));

        // No store yet: the fixture is placed, its item keeps no archive and
        // says so when placed.
        ImportContext unsaved = saved.context;
        // Only the store is taken away. The document stays the same one, so what is imported now
        // is still there when the real context is used further down.
        unsaved.assetStore = nullptr;
        QList<Asset *> symbols;
        for (int i = 0; i < row.unsavedImports; ++i) {
            const ImportOutcome placed = importGdtf(path, unsaved);
            ASSERT_TRUE(placed.ok) << placed.error.toStdString();
            ASSERT_EQ(placed.createdObjects.size(), 1);
            Asset *symbol = GdtfLibraryImporter::findUnstoredResource(&saved.document, key);
            ASSERT_NE(symbol, nullptr);
            symbols << symbol;
        }
        // Compares the first and last item found. With two imports this shows that the second
        // reused the item of the first; with one import it is trivially true.
        EXPECT_EQ(symbols.first(), symbols.last());
        EXPECT_EQ(countOf(saved.document, "LightingDevice"), row.unsavedImports);
        Asset *item = symbols.first();
        EXPECT_TRUE(GdtfLibraryImporter::isUnstoredResource(item));
        // The two lookups do not overlap: an item without its archive is found by
        // findUnstoredResource and not by findDocumentResource, until the archive is filled in.
        EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(&saved.document, key), nullptr);
        // With no archive in the item there is nothing to build a fixture from, so placing returns
        // null even though a store is given.
        EXPECT_EQ(GdtfLibraryImporter::placeFixtureFromResource(&saved.document, item, {0, 0, 0},
                                                                 saved.context.assetStore, nullptr, nullptr, -1),
                  nullptr);
        // The number of assets to hold on to. Neither the failed attempts nor the completing
        // import may add a second item beside the one already there.
        const int assets = countOf(saved.document, "Asset");
        // Damaged bytes under its key fill nothing; without a store the item
        // itself comes back, not another one.
        for (const QByteArray &damaged : {QByteArray("PK\x03\x04 cut short"), archive.left(archive.size() / 2)})
            EXPECT_EQ(GdtfLibraryImporter::ensureDocumentResource(&saved.document, damaged, key,
                                                                   saved.context.assetStore, nullptr),
                      nullptr);
        EXPECT_TRUE(GdtfLibraryImporter::isUnstoredResource(item));
        EXPECT_EQ(GdtfLibraryImporter::ensureDocumentResource(&saved.document, archive, key, nullptr, nullptr), item);
        EXPECT_EQ(countOf(saved.document, "Asset"), assets);

        // Saved: the same import keeps the archive in that item.
        const ImportOutcome filed = importGdtf(path, saved.context);
        ASSERT_TRUE(filed.ok) << filed.error.toStdString();
        // The item keeps its identity when it is completed; the import reveals the one made before
        // the save and not a replacement.
        EXPECT_EQ(filed.revealItemId, item->id().toString());
        EXPECT_EQ(countOf(saved.document, "Asset"), assets);
        EXPECT_FALSE(GdtfLibraryImporter::isUnstoredResource(item));
        EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(&saved.document, key), item);
        EXPECT_EQ(GdtfLibraryImporter::findUnstoredResource(&saved.document, key), nullptr);
        // The same call that returned null above now gives a device, the difference being the
        // archive in the item.
        LightingDevice *device = GdtfLibraryImporter::placeFixtureFromResource(
            &saved.document, item, {500, 0, 0}, saved.context.assetStore, nullptr, nullptr, -1);
        ASSERT_NE(device, nullptr);
        // Exactly one more than the unsaved imports placed. The import into the saved document
        // filed the type without placing a fixture, so the extra one comes from the call just
        // above.
        EXPECT_EQ(countOf(saved.document, "LightingDevice"), row.unsavedImports + 1);
    }
}

TEST(GdtfImportSource, OnlyALightingTypeWithAKeyAndNoArchiveIsUnstored)
{
    registerDocumentTypes();
    Document document;
    struct Row
    {
        const char *name;
        const char *equipmentType;
        const char *origin;
        const char *archiveId;
        bool unstored;
    };
    // Three things must hold together: the equipment type is Lighting Device, the origin is a JSON
    // object whose itemId is a string, and the archive id is empty. Each later row breaks one of
    // them. A number as itemId, an array or cut-off JSON all count as no key, with no error
    // raised.
    const Row rows[] = {
        {"fixture type without its archive", "Lighting Device", R"({"itemId":"gdtf-x","kind":"userlib"})", "", true},
        {"archive kept", "Lighting Device", R"({"itemId":"gdtf-x","kind":"userlib"})", "a1", false},
        {"no key", "Lighting Device", "", "", false},
        {"damaged origin", "Lighting Device", R"({"itemId":)", "", false},
        {"key of another kind", "Lighting Device", R"({"itemId":7})", "", false},
        {"origin not an object", "Lighting Device", R"(["gdtf-x"])", "", false},
        {"a plain symbol", "", R"({"itemId":"gdtf-x"})", "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto *asset = document.addObject<Asset>();
        // The explicit pairs all come out as two char pointers. They must share one type, or the
        // braced list could not be looped over.
        for (const auto &[name, value] : {std::pair{"EquipmentType", row.equipmentType},
                                          std::pair{"OriginRef", row.origin},
                                          std::pair{"GdtfArchiveId", row.archiveId}}) {
            auto *text = dynamic_cast<AttributeString *>(asset->attributeByName(QString::fromLatin1(name)));
            // Stops the test if an attribute is renamed or changes its kind. Otherwise the value
            // would go unset and several false rows would pass for the wrong reason.
            ASSERT_NE(text, nullptr) << name;
            text->setValue(QString::fromUtf8(value));
        }
        EXPECT_EQ(GdtfLibraryImporter::isUnstoredResource(asset), row.unstored);
    }
    EXPECT_FALSE(GdtfLibraryImporter::isUnstoredResource(nullptr));
}

// An untitled document keeps the archive in its own store: the import places
// the fixture from it in one step, and the first save writes the type into
// the file, whatever became of the imported file after its scan.
TEST(GdtfImportSource, UntitledDocumentKeepsTheArchiveForItsFirstSave)
{
    registerDocumentTypes();
    const QByteArray archive = gdtfArchive({"Acme", "Spot", "Spot 700", "id-3", "", {"A", "B"}});
    struct Row
    {
        const char *name;
        // Run between scan and apply to change the file on disk. The callbacks return void because
        // they use ASSERT macros.
        std::function<void(const QString &path)> afterScan;
    };
    const Row rows[] = {
        {"file left as it was", [](const QString &) {}},
        {"file removed after the scan", [](const QString &path) { ASSERT_TRUE(QFile::remove(path)); }},
        {"file cut short after the scan",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             ASSERT_EQ(file.write("PK\x03\x04"), 4);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir files;
        const QString path = writeFile(files, "spot.gdtf", archive);
        // Never created or opened on a file at this point, yet its asset store can already take
        // the archive. It has to outlive the imports, since the context only points to that store.
        DocumentStore untitled;
        Document document;
        ImportContext context;
        context.document = &document;
        // Set instead of assetStore, and this is what selects the mixed behaviour: the fixture is
        // placed as in an unsaved drawing, but its type is complete from the start.
        context.unsavedAssetStore = &untitled.assetStore();
        context.placement = QPointF(1500, -300);

        GdtfImportSource source;
        const ImportReport report = source.scan(path, context);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        // All rows expect the same result from here on, so apply has to work from the bytes the
        // scan read and must not go back to the file.
        row.afterScan(path);
        const QStringList undoBefore = document.undoStackNames();
        const ImportOutcome outcome = source.apply(report, {}, context);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        ASSERT_EQ(outcome.createdObjects.size(), 1);
        auto *device = dynamic_cast<LightingDevice *>(outcome.createdObjects[0]);
        ASSERT_NE(device, nullptr);
        EXPECT_DOUBLE_EQ(device->location().x, 1500);
        EXPECT_DOUBLE_EQ(device->location().y, -300);
        EXPECT_EQ(outcome.summary, QStringLiteral("Imported GDTF fixture Spot 700"));
        // One step for the fixture, its library item and the stored archive together.
        EXPECT_EQ(document.undoStackNames(), undoBefore + QStringList{QStringLiteral("Import GDTF Fixture")});
        const QString key = GdtfLibraryImporter::libraryId(GdtfImporter::parse(archive, nullptr, true));
        Asset *type = GdtfLibraryImporter::findDocumentResource(&document, key);
        ASSERT_NE(type, nullptr);
        EXPECT_FALSE(GdtfLibraryImporter::isUnstoredResource(type));
        EXPECT_EQ(GdtfLibraryImporter::findUnstoredResource(&document, key), nullptr);
        // The item holds only an id; the bytes live in the store under it. Both are checked,
        // because an id with nothing behind it would be lost at the save.
        const QString archiveId = type->attributeByName(QStringLiteral("GdtfArchiveId"))->toVariant().toString();
        ASSERT_TRUE(untitled.assetStore().hasAsset(archiveId));

        // A second import of the type places another fixture of the same item.
        const ImportOutcome again = importGdtf(writeFile(files, "again.gdtf", archive), context);
        ASSERT_TRUE(again.ok) << again.error.toStdString();
        EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(&document, key), type);
        EXPECT_EQ(countOf(document, "LightingDevice"), 2);
        // Counts the stored archives by their mime type. Two fixtures of one type must share one
        // archive, so the second import may not store its copy.
        int archives = 0;
        for (const AssetMetadata &meta : untitled.assetStore().allAssets())
            archives += meta.mimeType == QLatin1String("application/gdtf") ? 1 : 0;
        EXPECT_EQ(archives, 1);

        const QString saved = files.filePath("show.VRO");
        // The file has to be created before the document can be saved into it; with && a failed
        // create skips the save and leaves its own error to be printed.
        ASSERT_TRUE(untitled.create(saved) && untitled.save(&document)) << untitled.lastError().toStdString();
        // Closed before a second store opens the same file, so what is read back comes from the
        // file and not from this store's memory.
        untitled.close();

        DocumentStore reopened;
        Document back;
        ASSERT_TRUE(reopened.open(saved)) << reopened.lastError().toStdString();
        ASSERT_TRUE(reopened.load(&back, false, true)) << reopened.lastError().toStdString();
        EXPECT_EQ(countOf(back, "LightingDevice"), 2);
        Asset *kept = GdtfLibraryImporter::findDocumentResource(&back, key);
        ASSERT_NE(kept, nullptr);
        // Builds the type again from the reopened store, which works only if the archive itself
        // went into the file and not just the item that names it.
        const GdtfLibraryImporter::FixturePtr resolved =
            GdtfLibraryImporter::resourceFixture(kept, &reopened.assetStore(), true);
        ASSERT_NE(resolved, nullptr);
        EXPECT_EQ(resolved->longName, QStringLiteral("Spot 700"));
        const auto bytes = reopened.assetStore().asset<ImageAsset>(
            kept->attributeByName(QStringLiteral("GdtfArchiveId"))->toVariant().toString());
        ASSERT_NE(bytes, nullptr);
        // Compared with the bytes from before the first import, so the archive has to come through
        // import, save and load unchanged.
        EXPECT_EQ(bytes->data, archive);
    }
}

// A build that gives up leaves neither the document nor its store changed.
TEST(GdtfImportSource, UntitledDocumentFailedImportLeavesItsStoreAsItWas)
{
    registerDocumentTypes();
    DocumentStore untitled;
    Document document;
    ImportContext context;
    context.document = &document;
    context.unsavedAssetStore = &untitled.assetStore();
    // An asset that has nothing to do with the import. With an empty store the test could not tell
    // a store left alone from one that was cleared.
    const QString kept = untitled.assetStore().importRawData("picture", QStringLiteral("image/png"), "kept");
    const std::string before = VRO::test::documentState(document);
    // Nothing was scanned, so the build gives up after the import has been started with a document
    // and an untitled store at hand.
    const ImportOutcome failed = GdtfImportSource().apply(ImportReport(), {}, context);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, QStringLiteral("Could not build the fixture."));
    EXPECT_EQ(VRO::test::documentState(document), before);
    ASSERT_EQ(untitled.assetStore().allAssets().size(), 1);
    EXPECT_TRUE(untitled.assetStore().hasAsset(kept));
    // The document never had a step, so even an empty one left by the failed import would show.
    EXPECT_TRUE(document.undoStackNames().isEmpty());
}

// An import that places objects onto the active design layer refuses a locked
// one, where they could be neither edited nor deleted: it fails with a reason
// naming the layer and leaves the document, its history and its store as they
// were. A GDTF import into a saved drawing only fills its Library, and goes on.
// A PDF's pages go on the layer of the file's name: that one being locked
// refuses it, the active one does not.
TEST(ImportSources, ThoseThatPlaceRefuseALockedActiveLayerAndChangeNothing)
{
    registerDocumentTypes();
    const QByteArray gdtf = gdtfArchive({"Acme", "Spot", "Spot 700", "id-9", "", {"A"}});
    const QByteArray obj = "v -1 -1 -1\nv 1 -1 -1\nv 0 1 1\nf 1 2 3\n";
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                           "<rect x='10' y='10' width='50' height='20' fill='red'/></svg>";
    const QByteArray pdf = test::makePdf({{QStringLiteral("0 0 595 842")}});
    // Saved keeps the context's own store, Untitled replaces it by the store of an unsaved
    // document, and None leaves both out. The GDTF source chooses between placing and filing by
    // this.
    enum Store { Saved, Untitled, None };
    struct Row
    {
        const char *name;
        // A factory, so that each row gets a new source of its own kind and the loop can treat
        // them all through the Importer interface.
        std::function<std::unique_ptr<Importer>()> source;
        const char *file;
        QByteArray bytes;
        Store store;
        bool refused;
    };
    // Venue is the name of the locked layer made below. Venue.pdf therefore aims at a locked layer
    // and is refused, while plan.pdf gets a layer named plan and goes through, although the active
    // layer is locked in that row too.
    const Row rows[] = {
        {"GDTF into a drawing never saved", [] { return std::make_unique<GdtfImportSource>(); }, "spot.gdtf", gdtf,
         Untitled, true},
        {"GDTF without a store", [] { return std::make_unique<GdtfImportSource>(); }, "spot.gdtf", gdtf, None, true},
        {"GDTF into a saved drawing's Library", [] { return std::make_unique<GdtfImportSource>(); }, "spot.gdtf",
         gdtf, Saved, false},
        {"3D model", [] { return std::make_unique<Model3DImportSource>(); }, "box.obj", obj, Saved, true},
        {"SVG", [] { return std::make_unique<SvgImportSource>(); }, "logo.svg", svg, None, true},
        {"PDF onto the locked layer of its name", [] { return std::make_unique<PdfImportSource>(); }, "Venue.pdf",
         pdf, Saved, true},
        {"PDF onto a layer of its own", [] { return std::make_unique<PdfImportSource>(); }, "plan.pdf", pdf, Saved,
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SavedDocument saved(QPointF(100, 200));
        DocumentStore untitled;
        if (row.store != Saved)
            saved.context.assetStore = nullptr;
        if (row.store == Untitled)
            saved.context.unsavedAssetStore = &untitled.assetStore();
        Document &document = saved.document;
        // The layer is added and locked in a step of its own, before anything is recorded.
        // Refusals of sources that place onto the active layer must name Venue, so the test relies
        // on the layer just added being the active one.
        document.openTransaction(QStringLiteral("Setup"));
        auto *venue = static_cast<DesignLayer *>(document.addDesignLayer(QStringLiteral("Venue")));
        venue->setLocked(true);
        document.commitTransaction();

        const QString path = writeFile(saved.dir, row.file, row.bytes);
        const std::unique_ptr<Importer> source = row.source();
        const ImportReport report = source->scan(path, saved.context);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        // Recorded after the scan and right before apply, so the comparisons below cover what
        // apply does and nothing else.
        const std::string state = test::documentState(document);
        const QStringList steps = document.undoStackNames();
        // Both stores are added up, so an asset left behind in either one changes the total,
        // whichever store the row uses.
        const qsizetype stored = saved.store.assetStore().allAssets().size() + untitled.assetStore().allAssets().size();
        const ImportOutcome outcome = source->apply(report, {}, saved.context);
        // An import that goes through is meant to change the document, so the checks for an
        // unchanged state are skipped for it.
        if (!row.refused) {
            EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
            continue;
        }
        EXPECT_FALSE(outcome.ok);
        // The quotation marks are part of the check: the layer's name has to stand in curly
        // quotes, and the word "locked" must give the reason.
        EXPECT_TRUE(outcome.error.contains(QStringLiteral("\u201cVenue\u201d"))
                    && outcome.error.contains(QStringLiteral("locked")))
            << outcome.error.toStdString();
        EXPECT_TRUE(outcome.createdObjects.isEmpty());
        EXPECT_EQ(test::documentState(document), state);
        // A refused import may not even leave an empty step, which the user would have to undo
        // without seeing any effect.
        EXPECT_EQ(document.undoStackNames(), steps);
        EXPECT_EQ(saved.store.assetStore().allAssets().size() + untitled.assetStore().allAssets().size(), stored);
    }
}
