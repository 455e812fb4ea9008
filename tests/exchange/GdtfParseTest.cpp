/*
 * Runs GDTF archives through the importer and checks the fixture that comes back: its fields,
 * modes, geometry parts, meshes and thumbnails, or its error. The input is either a prepared
 * fixture archive or XML built in place, which small helpers wrap into a description and, where
 * needed, into a ZIP. GdtfImporter::parse takes the whole archive, while parseDescriptionXml takes
 * the XML alone and so skips unpacking. Both return a GdtfFixture whose `ok` has to be checked
 * before its lists are indexed. The attribute scan and the archive's unpack budget are also tested
 * directly, below the importer.
 */
#include "ExchangeTestSupport.h"

#include "exchange/gdtf/GdtfArchive.h"
#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/gdtf/GdtfInternal.h"
#include "mesh/model/AssimpConverter.h"

#include <gtest/gtest.h>

#include <QDirIterator>

#include <functional>

using namespace vro_test;
using VRO::GdtfImporter;
using VRO::AssimpConverter;

namespace {

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// The archive holds the description and nothing else, so a result depends on the XML alone, with
// no model or thumbnail entries to read.
QByteArray wrapDescription(const QByteArray &xml)
{
    return makeZip({{"description.xml", xml, true}});
}

// `fixtureAttrs` replaces the default Name and does not add to it, which is how a nameless fixture
// type is made. The DataVersion of 1.1 matters too: a case below expects it back as the revision
// when no Revision is given.
QByteArray minimalDescription(const QByteArray &inner, const QByteArray &fixtureAttrs = "Name=\"N\"")
{
    return "<?xml version=\"1.0\"?><GDTF DataVersion=\"1.1\"><FixtureType " + fixtureAttrs + ">" + inner
           + "</FixtureType></GDTF>";
}

} // namespace

TEST(GdtfParseTest, TestDescriptionsValidateAgainstTheSchema)
{
    ASSERT_FALSE(gdtfFixtures().isEmpty());
    QDirIterator it(gdtfFixtures(), {QStringLiteral("desc_*.xml")}, QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"),
                      {QStringLiteral("--noout"), QStringLiteral("--schema"),
                       QStringLiteral(VRO_TEST_DATA_DIR "/exchange/gdtf.xsd"), path});
        // waitForFinished also returns false when the program could not be started, so this test
        // needs xmllint on the machine. The exit code means something only once the process has
        // finished.
        ASSERT_TRUE(xmllint.waitForFinished(60000));
        EXPECT_EQ(xmllint.exitCode(), 0) << path.toStdString() << xmllint.readAllStandardError().toStdString();
        ++files;
    }
    // Without a lower bound, a folder with no matching files would pass with the loop never
    // entered.
    EXPECT_GE(files, 4);
}

TEST(GdtfParseTest, MovingHeadReadsEveryField)
{
    const QByteArray glb = gdtfFixture("box.glb");
    const GdtfImporter::GdtfFixture f = GdtfImporter::parse(gdtfFixture("head.gdtf"), nullptr, true);
    ASSERT_TRUE(f.ok) << f.error.toStdString();
    EXPECT_EQ(f.manufacturer, "Maker");
    EXPECT_EQ(f.name, "Spot");
    EXPECT_EQ(f.longName, "Spot Long");
    EXPECT_EQ(f.shortName, "S");
    EXPECT_EQ(f.revision, "first");
    EXPECT_EQ(f.fixtureTypeId, "00000000-0000-0000-0000-000000000001");
    EXPECT_DOUBLE_EQ(f.weightKg, 12.5);
    EXPECT_DOUBLE_EQ(f.powerW, 500);
    EXPECT_DOUBLE_EQ(f.beamAngleDeg, 30);
    EXPECT_DOUBLE_EQ(f.luminousFlux, 10000);
    EXPECT_DOUBLE_EQ(f.colorTemperature, 6500);
    ASSERT_EQ(f.modes.size(), 2);
    // A footprint belongs to one mode; maxFootprint below gives the larger of the two, 5.
    EXPECT_EQ(f.modes[0].footprint, 3);
    EXPECT_EQ(f.modes[1].footprint, 5);
    EXPECT_EQ(f.modes[1].geometry, "Base");
    EXPECT_EQ(f.maxFootprint(), 5);
    EXPECT_EQ(f.modeNames(), QStringList({"Basic", "Extended"}));
    EXPECT_EQ(f.panGeometry, "Yoke");
    EXPECT_EQ(f.tiltGeometry, "Head");
    EXPECT_DOUBLE_EQ(f.panFrom, -270);
    EXPECT_DOUBLE_EQ(f.panTo, 270);
    EXPECT_DOUBLE_EQ(f.tiltFrom, -135);
    EXPECT_DOUBLE_EQ(f.tiltTo, 135);
    ASSERT_EQ(f.parts.size(), 4);
    // `parent` is an index into the same `parts` list, with -1 for the root. The four parts form
    // one chain, each hanging from the part before it.
    const int parents[4] = {-1, 0, 1, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.parts[i].parent, parents[i]) << i;
    EXPECT_TRUE(f.parts[1].isAxis);
    // `local` is a 4 × 4 matrix stored row by row with the translation in the last column: indices
    // 3, 7 and 11 are x, y and z. This part sits 0.25 below its parent, and the ones at 0, 5 and
    // 10 show it is not scaled.
    EXPECT_DOUBLE_EQ(f.parts[1].local[11], -0.25);
    EXPECT_DOUBLE_EQ(f.parts[1].local[0], 1);
    EXPECT_DOUBLE_EQ(f.parts[1].local[5], 1);
    EXPECT_DOUBLE_EQ(f.parts[1].local[10], 1);
    EXPECT_EQ(f.parts[0].modelFile, "base");
    EXPECT_EQ(f.parts[0].meshBytes, glb);
    EXPECT_EQ(f.parts[0].meshFormat, "glb");
    EXPECT_FALSE(f.parts[0].meshConverted);
    // One file read once: both parts share the same buffer.
    EXPECT_EQ(f.parts[1].meshBytes.constData(), f.parts[0].meshBytes.constData());
    EXPECT_EQ(f.parts[2].primitiveType, "Cylinder");
    // A part drawn as a primitive carries its type and dimensions instead of mesh bytes.
    EXPECT_TRUE(f.parts[2].meshBytes.isEmpty());
    EXPECT_DOUBLE_EQ(f.parts[2].height, 0.2);
    EXPECT_TRUE(f.thumbnailSvg.startsWith("<svg"));
    EXPECT_TRUE(f.thumbnailPng.startsWith("\x89PNG"));
    EXPECT_EQ(f.primaryModelFile, "base");
    EXPECT_EQ(f.primaryGlb, glb);
    EXPECT_TRUE(f.hasRenderableMesh());
}

TEST(GdtfParseTest, MeshSources)
{
    const QByteArray glb = gdtfFixture("box.glb");
    {   // 3DS only, not converted.
        const auto f = GdtfImporter::parse(gdtfFixture("head_3ds.gdtf"), nullptr, false);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.parts[0].meshFormat, "3ds");
        EXPECT_EQ(f.parts[0].meshBytes, gdtfFixture("box.3ds"));
        EXPECT_FALSE(f.parts[0].meshConverted);
        // An unconverted 3DS model stays with its part as raw bytes but does not count as
        // renderable; the converted case below does.
        EXPECT_TRUE(f.primaryGlb.isEmpty());
        EXPECT_FALSE(f.hasRenderableMesh());
    }
    {   // 3DS converted.
        const auto f = GdtfImporter::parse(gdtfFixture("head_3ds.gdtf"), nullptr, true);
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.parts[0].meshFormat, "glb");
        EXPECT_TRUE(f.parts[0].meshConverted);
        // "glTF" are the four bytes a binary glTF file starts with, so this checks the content and
        // not just the format label.
        EXPECT_TRUE(f.parts[0].meshBytes.startsWith("glTF"));
        EXPECT_TRUE(f.hasRenderableMesh());
    }
    {   // Supplied GLB stands in for the missing one; the 3DS is not read.
        // Supplied meshes are keyed by the model's file name without an extension, the same form
        // `modelFile` has.
        const QHash<QString, QByteArray> supplied{{QStringLiteral("base"), glb}};
        const auto f = GdtfImporter::parse(gdtfFixture("head_3ds.gdtf"), &supplied, false);
        EXPECT_EQ(f.parts[0].meshBytes, glb);
        EXPECT_EQ(f.parts[0].meshFormat, "glb");
        // A supplied mesh is marked as converted even though conversion is switched off in this
        // call.
        EXPECT_TRUE(f.parts[0].meshConverted);
    }
    {   // Minimal archive: SVG thumbnail only.
        const auto f = GdtfImporter::parse(gdtfFixture("minimal.gdtf"), nullptr, true);
        ASSERT_TRUE(f.ok);
        EXPECT_FALSE(f.thumbnailSvg.isEmpty());
        EXPECT_TRUE(f.thumbnailPng.isEmpty());
        EXPECT_TRUE(f.primaryGlb.isEmpty());
        EXPECT_FALSE(f.hasRenderableMesh());
        EXPECT_EQ(f.longName, "Mini");
    }
    {   // No Thumbnail attribute: any .svg in any letter case.
        const auto f = GdtfImporter::parse(gdtfFixture("prim.gdtf"), nullptr, true);
        ASSERT_TRUE(f.ok);
        EXPECT_TRUE(f.thumbnailSvg.startsWith("<svg"));
        EXPECT_EQ(f.longName, "Prim");
        EXPECT_FALSE(f.hasRenderableMesh());
    }
}

// Damaged and hostile archives and descriptions.
// A fixture's 3DS models convert side by side: each part holds what
// converting its own model alone gives, whether it converted or failed.
TEST(GdtfParseTest, EachThreeDsModelConvertsAsItWouldAlone)
{
    const QByteArray gdtf = gdtfFixture("many_3ds.gdtf");
    // The unconverted parse gives each part's source bytes, and the converted one gives the
    // results to compare. Equal part counts let both lists be walked with one index.
    const auto raw = GdtfImporter::parse(gdtf, nullptr, false);
    const auto converted = GdtfImporter::parse(gdtf, nullptr, true);
    ASSERT_TRUE(raw.ok);
    ASSERT_TRUE(converted.ok);
    ASSERT_EQ(converted.parts.size(), raw.parts.size());
    int glbs = 0, failures = 0;
    // Maps a model file to the buffer seen with its first part. That part finds no entry, falls
    // back to its own pointer and matches trivially; a later part with the same model must then
    // point to the same buffer.
    QHash<QString, const char *> buffers;
    for (qsizetype i = 0; i < raw.parts.size(); ++i) {
        const GdtfImporter::GeoPart &in = raw.parts[i];
        const GdtfImporter::GeoPart &out = converted.parts[i];
        SCOPED_TRACE(out.name.toStdString());
        ASSERT_FALSE(in.meshBytes.isEmpty());
        // Models that are GLB already pass through unchanged and count neither as conversions nor
        // as failures.
        if (in.meshFormat == QLatin1String("glb")) {
            EXPECT_EQ(out.meshBytes, in.meshBytes);
            EXPECT_FALSE(out.meshConverted);
            continue;
        }
        ASSERT_EQ(in.meshFormat, "3ds");
        const QByteArray alone = AssimpConverter::toGlb(in.meshBytes, QStringLiteral("3ds"), 1.0);
        // An empty result is how the converter reports failure. The part then keeps its 3DS bytes,
        // format and unconverted flag, so one bad model costs the others nothing.
        if (alone.isEmpty()) {
            ++failures;
            EXPECT_EQ(out.meshBytes, in.meshBytes);
            EXPECT_EQ(out.meshFormat, "3ds");
            EXPECT_FALSE(out.meshConverted);
        } else {
            ++glbs;
            EXPECT_EQ(out.meshBytes, alone);
            EXPECT_EQ(out.meshFormat, "glb");
            EXPECT_TRUE(out.meshConverted);
        }
        // One model, one conversion: its parts share the buffer.
        const char *buffer = buffers.value(out.modelFile, out.meshBytes.constData());
        EXPECT_EQ(out.meshBytes.constData(), buffer);
        buffers.insert(out.modelFile, buffer);
    }
    // Four models converted (one of them placed twice), one failed.
    EXPECT_EQ(glbs, 5);
    EXPECT_EQ(failures, 1);
}

TEST(GdtfParseTest, DamagedAndHostileInput)
{
    const QString notZip = QStringLiteral("Not a valid GDTF (ZIP) archive.");
    const QString noDesc = QStringLiteral("GDTF archive has no readable description.xml.");
    const QString noName = QStringLiteral("description.xml has no FixtureType Name.");
    QByteArray corrupt = gdtfFixture("head.gdtf");
    // Damage the description's data: its CRC-32 no longer matches.
    corrupt[60] = char(corrupt[60] ^ 0x5A);
    // All 200 levels are closed again, so the XML is well formed and the nesting depth is the
    // reason for the refusal.
    QByteArray deep;
    for (int i = 0; i < 200; ++i)
        deep += "<Geometry Name=\"g" + QByteArray::number(i) + "\">";
    for (int i = 0; i < 200; ++i)
        deep += "</Geometry>";
    // These siblings all sit on one level, so this row tests the number of geometries apart from
    // their depth.
    QByteArray many;
    for (int i = 0; i < 20001; ++i)
        many += "<Geometry Name=\"g\"/>";
    // The attribute names are numbered because XML forbids the same name twice in a tag; with
    // repeats, the reader would fail for that reason and not for the count.
    QByteArray wide = "<Model Name=\"m\"";
    for (int i = 0; i < 200000; ++i)
        wide += " a" + QByteArray::number(i) + "=\"\"";
    wide += "/>";
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString error; // exact, or a prefix when it ends with ": "
    };
    const QString parseError = QStringLiteral("description.xml parse error: ");
    const std::vector<Case> cases = {
        {"empty bytes", QByteArray(), notZip},
        {"random bytes", QByteArray(5000, '\x42'), notZip},
        {"ZIP64 archive", readFile(pythonFixtures(QStringLiteral("make_zip_fixtures.py")) + "/zip64.zip"), notZip},
        {"description in another case", gdtfFixture("wrongcase.gdtf"), noDesc},
        {"description in a folder", gdtfFixture("infolder.gdtf"), noDesc},
        {"empty description", makeZip({{"description.xml", QByteArray(), false}}), noDesc},
        {"damaged description", corrupt, noDesc},
        {"truncated XML", wrapDescription("<?xml version=\"1.0\"?><GDTF><FixtureType Name=\"x\"><Geometries>"),
         parseError},
        {"internal entity", wrapDescription("<?xml version=\"1.0\"?><!DOCTYPE GDTF [<!ENTITY a \"BOOM\">]>"
                                            "<GDTF><FixtureType Name=\"&a;\"/></GDTF>"),
         parseError},
        {"entity expansion bomb",
         wrapDescription("<?xml version=\"1.0\"?><!DOCTYPE GDTF [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><GDTF><FixtureType Name=\"&c;\"/></GDTF>"),
         parseError},
        {"external entity", wrapDescription("<?xml version=\"1.0\"?><!DOCTYPE GDTF [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                            "<GDTF><FixtureType Name=\"n\">&x;</FixtureType></GDTF>"),
         parseError},
        {"geometry nesting", wrapDescription(minimalDescription("<Geometries>" + deep + "</Geometries>")), parseError},
        {"geometry count", wrapDescription(minimalDescription("<Geometries>" + many + "</Geometries>")), parseError},
        {"200 000 attributes", wrapDescription(minimalDescription("<Models>" + wide + "</Models>")), parseError},
        {"no FixtureType", wrapDescription("<?xml version=\"1.0\"?><GDTF/>"), noName},
        {"no names", wrapDescription(minimalDescription("", "Manufacturer=\"M\"")), noName},
    };
    for (const Case &c : cases) {
        const GdtfImporter::GdtfFixture f = GdtfImporter::parse(c.bytes, nullptr, true);
        EXPECT_FALSE(f.ok) << c.what;
        // Parse errors end in a reason that depends on the input, so only the prefix is fixed. The
        // size check then demands that some reason follows it.
        if (c.error.endsWith(QLatin1String(": "))) {
            EXPECT_TRUE(f.error.startsWith(c.error)) << c.what << ": " << f.error.toStdString();
            EXPECT_GT(f.error.size(), c.error.size()) << c.what;
        } else {
            EXPECT_EQ(f.error, c.error) << c.what;
        }
        // "BOOM" is the value of the entity in one of the rows; finding it in the name would mean
        // the entity had been expanded.
        EXPECT_FALSE(f.name.contains(QLatin1String("BOOM"))) << c.what;
        // A refused archive must not hand back a thumbnail or a mesh along with its error.
        EXPECT_TRUE(f.thumbnailSvg.isEmpty() && f.primaryGlb.isEmpty()) << c.what;
    }
}

// The attribute count is taken from the bytes before the XML reader sees
// them, so what is no start tag must not count.
TEST(GdtfParseTest, AttributeScanCountsStartTagsOnly)
{
    // 2000 attributes in a single tag, twice the limit of 1000 passed below.
    QByteArray wide = "<a";
    for (int i = 0; i < 2000; ++i)
        wide += " b" + QByteArray::number(i) + "='1'";
    wide += ">";
    const struct
    {
        const char *what;
        QByteArray xml;
        // The count expected for the fullest single tag, not the sum over tags: "<a x='1'
        // y=\"2\"/><b z='3'/>" gives 2, not 3. In the unterminated row the quote never closes, so
        // y and z belong to the value of x and the count stays 1. Above the limit the scan stops
        // at the first attribute too many, hence 1001 and not 2000.
        int most;
    } cases[] = {
        {"empty", "", 0},
        {"a lone bracket", "<", 0},
        {"two attributes", "<a x='1' y=\"2\"/><b z='3'/>", 2},
        {"quoted = and >", "<a x='1>=2' y=\"a=b\"/>", 2},
        {"text between tags", "<a>x=1 y=2</a>", 0},
        {"comment", "<!-- <a x='1' y='2'> --><b/>", 0},
        {"unclosed comment", "<!-- <a x='1'", 0},
        {"CDATA", "<a><![CDATA[<b x='1' y='2'>]]></a>", 0},
        {"declaration and instruction", "<?xml version=\"1.0\"?><!DOCTYPE a><a/>", 0},
        {"unterminated value", "<a x='1 y=2 z=3", 1},
        {"stops above the limit", wide, 1001},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VRO::gdtf_detail::mostAttributesInOneTag(c.xml, 1000), c.most) << c.what;
}

TEST(GdtfParseTest, DescriptionDetails)
{
    struct Case
    {
        const char *what;
        QByteArray inner;
        // Checks may use ASSERT macros, which return from the lambda alone, so the cases after it
        // still run.
        std::function<void(const GdtfImporter::GdtfFixture &)> check;
    };
    const std::vector<Case> cases = {
        {"eleven numbers keep the identity",
         "<Geometries><Geometry Name=\"g\" Position=\"{1,0,0,5}{0,1,0,6}{0,0,1}\"/></Geometries>",
         [](const auto &f) {
             // A position needs at least its first twelve numbers. With 4 + 4 + 3 = 11 the whole
             // matrix is dropped, so even the 5 that was given as x does not get through.
             EXPECT_DOUBLE_EQ(f.parts[0].local[3], 0);
             EXPECT_DOUBLE_EQ(f.parts[0].local[0], 1);
         }},
        {"rotation block transposed, fourth group unused",
         "<Geometries><Geometry Name=\"g\" Position=\"{0,-1,0,1}{1,0,0,2}{0,0,1,3}{9,9,9,9}\"/></Geometries>",
         [](const auto &f) {
             const auto &m = f.parts[0].local;
             EXPECT_DOUBLE_EQ(m[0], 0);
             // The file's first group starts 0, -1 and its second starts 1, 0. After transposing
             // the 3 × 3 block, the 1 is at index 1 and the -1 at index 4. The translation is not
             // transposed: 1, 2 and 3 stay at the ends of their rows.
             EXPECT_DOUBLE_EQ(m[1], 1);
             EXPECT_DOUBLE_EQ(m[4], -1);
             EXPECT_DOUBLE_EQ(m[3], 1);
             EXPECT_DOUBLE_EQ(m[7], 2);
             EXPECT_DOUBLE_EQ(m[11], 3);
         }},
        {"pan span of exactly 2 is no range",
         "<DMXModes><DMXMode Name=\"m\"><DMXChannels><DMXChannel Offset=\"None\" Geometry=\"Y\"><LogicalChannel "
         "Attribute=\"Pan\"><ChannelFunction Attribute=\"Pan\" PhysicalFrom=\"0\" PhysicalTo=\"2\"/></LogicalChannel>"
         "</DMXChannel></DMXChannels></DMXMode></DMXModes>",
         [](const auto &f) {
             // The span must be more than 2 to count as a range; 0 to 2 is not, so both ends stay
             // equal. The channel still names the pan geometry.
             EXPECT_EQ(f.panFrom, f.panTo);
             EXPECT_EQ(f.panGeometry, "Y");
             ASSERT_EQ(f.modes.size(), 1);
             // An Offset of "None" takes no address, yet the mode itself is kept.
             EXPECT_EQ(f.modes[0].footprint, 0);
         }},
        {"unparsable numbers read as 0, weights keep the last positive",
         "<PhysicalDescriptions><Properties><Weight Value=\"3\"/><Weight Value=\"abc\"/><Weight Value=\"-1\"/>"
         "</Properties></PhysicalDescriptions><Models><Model Name=\"M\" Length=\"x\" Width=\"0.5\"/></Models>"
         "<Geometries><Geometry Name=\"g\" Model=\"M\"/><Geometry Name=\"h\" Model=\"Missing\"/></Geometries>",
         [](const auto &f) {
             // "abc" reads as 0 and -1 is negative, so neither replaces the 3 read before them.
             EXPECT_DOUBLE_EQ(f.weightKg, 3);
             EXPECT_DOUBLE_EQ(f.parts[0].length, 0);
             EXPECT_DOUBLE_EQ(f.parts[0].width, 0.5);
             // A reference to a model that is not defined costs the part its model file, not its
             // place in the list.
             EXPECT_TRUE(f.parts[1].modelFile.isEmpty());
         }},
        {"revision: last non-empty text, else the data version",
         "<Revisions><Revision Text=\"a\"/><Revision Text=\"b\"/><Revision Text=\"\"/></Revisions>",
         [](const auto &f) { EXPECT_EQ(f.revision, "b"); }},
        {"no revisions", "", [](const auto &f) { EXPECT_EQ(f.revision, "1.1"); }},
        {"no modes", "", [](const auto &f) {
             EXPECT_EQ(f.maxFootprint(), 0);
             EXPECT_TRUE(f.modeNames().isEmpty());
         }},
        {"unlisted geometries pass children to the nearest listed one",
         "<Geometries><Geometry Name=\"a\"><FilterBeam Name=\"f\" Position=\"{1,0,0,9}{0,1,0,9}{0,0,1,9}{0,0,0,1}\">"
         "<Axis Name=\"b\"/></FilterBeam></Geometry></Geometries>",
         [](const auto &f) {
             ASSERT_EQ(f.parts.size(), 2);
             // The FilterBeam gets no entry in `parts`, so the axis inside it hangs from "a" at
             // index 0.
             EXPECT_EQ(f.parts[1].parent, 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = GdtfImporter::parseDescriptionXml(minimalDescription(c.inner));
        // The checks index into lists such as `parts`, so a failed parse has to stop here before
        // they run.
        ASSERT_TRUE(f.ok) << f.error.toStdString();
        c.check(f);
    }
}

TEST(GdtfParseTest, CopiesShareBuffersUntilChanged)
{
    const auto f = GdtfImporter::parse(gdtfFixture("head.gdtf"), nullptr, true);
    ASSERT_TRUE(f.ok);
    GdtfImporter::GdtfFixture copy = f;
    // Reaching `copy.parts[0]` through a non-const object may detach the list, but the copied
    // elements still share their byte buffers, and constData does not detach them.
    EXPECT_EQ(copy.parts[0].meshBytes.constData(), f.parts[0].meshBytes.constData());
    // Writing through the non-const operator[] gives the copy a buffer of its own first. The
    // original therefore still begins with the 'g' of "glTF".
    copy.parts[0].meshBytes[0] = 'X';
    EXPECT_EQ(f.parts[0].meshBytes.at(0), 'g');
}

// One read unpacks at most its budget in total, whatever each entry may hold.
TEST(GdtfParseTest, ArchiveBudgetBoundsTheTotalUnpacked)
{
    const QByteArray zip = makeZip({{"a", QByteArray(1000, 'a'), true},
                                    {"b", QByteArray(1000, 'b'), true},
                                    {"c", QByteArray(1000, 'c'), false},
                                    {"small", QByteArray(400, 's'), true}});
    // "a" and "b" use 2000 of the 2500 bytes. "c" needs 1000 and is refused, although it is stored
    // and not deflated. The refusal costs nothing, so 500 remain and "small" with its 400 still
    // fits.
    VRO::GdtfArchive archive(zip, 2500);
    ASSERT_TRUE(archive.ok());
    EXPECT_EQ(archive.extract(archive.find("a")).size(), 1000);
    EXPECT_EQ(archive.extract(archive.find("b")).size(), 1000);
    EXPECT_TRUE(archive.extract(archive.find("c")).isEmpty());
    EXPECT_EQ(archive.budgetLeft(), 500u);
    EXPECT_EQ(archive.extract(archive.find("small")).size(), 400);
    // A null entry gives empty bytes, so a caller may pass on a null pointer without testing it.
    EXPECT_TRUE(archive.extract(nullptr).isEmpty());
    EXPECT_EQ(VRO::GdtfArchive(zip).budgetLeft(), VRO::GdtfArchive::kDefaultBudget);
}

// A cell's channels given once count once per geometry reference, from that
// reference's offset: 16 RGB cells patch 48 channels, and a master dimmer
// on another DMX break makes a mode that needs two addresses.
TEST(GdtfParseTest, ReferencedCellsCountOncePerReferenceAtTheirBreakOffsets)
{
    const GdtfImporter::GdtfFixture f = GdtfImporter::parse(gdtfFixture("pixelbar.gdtf"), nullptr, true);
    ASSERT_TRUE(f.ok) << f.error.toStdString();
    ASSERT_EQ(f.modes.size(), 2);
    EXPECT_EQ(f.modes[0].name, "RGB");
    EXPECT_EQ(f.modes[0].footprint, 48);
    // Each pair is a DMX break and the highest channel used in it.
    EXPECT_EQ(f.modes[0].breakFootprints, (QList<QPair<int, int>>{{1, 48}}));
    EXPECT_EQ(f.modes[1].footprint, 48);
    EXPECT_EQ(f.modes[1].breakFootprints, (QList<QPair<int, int>>{{1, 48}, {2, 1}}));
    // Breaks are not added up: the second mode counts 48, not 49, because its master dimmer is
    // addressed separately on break 2.
    EXPECT_EQ(f.maxFootprint(), 48);
    const QStringList notes = f.breakNotes();
    // Only the mode that spans two breaks gets a note; the single-break "RGB" mode adds none.
    ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
    EXPECT_TRUE(notes[0].contains(QStringLiteral("\"RGB + Master\" spans 2 DMX breaks (break 1: 48 channels, "
                                                 "break 2: 1 channel)")))
        << notes[0].toStdString();
}

// Offsets, breaks and references as damaged or hostile files give them: the
// footprint stays what the channels that can be patched make, and never
// overflows.
TEST(GdtfParseTest, FootprintsOfDamagedBreaksAndReferences)
{
    // Each reference points to the geometry "Cell"; the name tells several of them apart, and
    // `breaks` holds the Break elements that give its start offsets.
    const auto cell = [](const QByteArray &breaks, const QByteArray &name = "C") {
        return "<GeometryReference Name=\"" + name + "\" Geometry=\"Cell\">" + breaks + "</GeometryReference>";
    };
    // "Cell" stands beside "Bar" and not inside it, so it belongs to a mode rooted at "Bar" only
    // through references. Its "Lens" serves the case of a channel on a part inside the referenced
    // geometry.
    const auto geometries = [](const QByteArray &references) {
        return "<Geometries><Geometry Name=\"Bar\">" + references
               + "</Geometry><Geometry Name=\"Cell\"><Beam Name=\"Lens\"/></Geometry></Geometries>";
    };
    const auto modeOf = [](const QByteArray &channels, const QByteArray &root = "Bar") {
        return "<DMXModes><DMXMode Name=\"m\" Geometry=\"" + root + "\"><DMXChannels>" + channels
               + "</DMXChannels></DMXMode></DMXModes>";
    };
    const auto ch = [](const QByteArray &offset, const QByteArray &geometry, const QByteArray &dmxBreak = "1") {
        return "<DMXChannel DMXBreak=\"" + dmxBreak + "\" Offset=\"" + offset + "\" Geometry=\"" + geometry + "\"/>";
    };
    using Breaks = QList<QPair<int, int>>;
    struct Case
    {
        const char *what;
        QByteArray inner;
        // The expected footprint is that of the first listed break, not the largest or the sum: 1
        // for {1, 1} and {3, 10}. A value of -1 marks input from which no mode may result.
        int footprint;
        Breaks breaks;
    };
    // A channel lands on reference offset + channel offset - 1. Two cells at 1 and 3 with channels
    // 1 and 2 reach 3 + 2 - 1 = 4; on break 3, 9 + 2 - 1 = 10. Where a reference offers no usable
    // offset for the channel's break, it patches from 1. In the row with huge offsets the sums
    // would be 2147483647 + 1048576 - 1, beyond an int, and 2097151; neither may show, which
    // leaves the channel's own 1048576.
    const Case cases[] = {
        {"two cells, coarse and fine",
         geometries(cell("<Break DMXOffset=\"1\"/>", "A") + cell("<Break DMXOffset=\"3\"/>", "B"))
             + modeOf(ch("1,2", "Cell")),
         4, {{1, 4}}},
        {"a channel on a part inside the referenced geometry",
         geometries(cell("<Break DMXOffset=\"5\"/>")) + modeOf(ch("2", "Lens")), 6, {{1, 6}}},
        {"modes listed before the geometries", modeOf(ch("3", "Cell")) + geometries(cell("<Break DMXOffset=\"10\"/>")),
         12, {{1, 12}}},
        {"a reference without breaks patches from 1", geometries(cell("")) + modeOf(ch("3", "Cell")), 3, {{1, 3}}},
        {"a reference of another break only", geometries(cell("<Break DMXBreak=\"2\" DMXOffset=\"7\"/>"))
                                                   + modeOf(ch("1", "Cell")),
         1, {{1, 1}}},
        {"overwrite takes each reference's last break",
         geometries(cell("<Break DMXBreak=\"1\" DMXOffset=\"1\"/><Break DMXBreak=\"3\" DMXOffset=\"9\"/>"))
             + modeOf(ch("1", "Cell") + ch("2", "Cell", "Overwrite")),
         1, {{1, 1}, {3, 10}}},
        {"unreferenced overwrite is break 1", geometries("") + modeOf(ch("4", "Bar", "Overwrite")), 4, {{1, 4}}},
        {"channels on break 2 only", geometries("") + modeOf(ch("6", "Bar", "2")), 6, {{2, 6}}},
        {"virtual channels only", geometries(cell("<Break DMXOffset=\"30\"/>")) + modeOf(ch("None", "Cell")), 0, {}},
        {"the mode's own root is never repeated",
         "<Geometries><Geometry Name=\"Bar\"><GeometryReference Name=\"Self\" Geometry=\"Bar\">"
         "<Break DMXOffset=\"40\"/></GeometryReference></Geometry></Geometries>"
             + modeOf(ch("2", "Bar")),
         2, {{1, 2}}},
        {"references under another mode's root do not count",
         "<Geometries><Geometry Name=\"Bar\"/><Geometry Name=\"Other\">" + cell("<Break DMXOffset=\"20\"/>")
             + "</Geometry><Geometry Name=\"Cell\"/></Geometries>" + modeOf(ch("3", "Cell")),
         3, {{1, 3}}},
        {"a channel naming no geometry", geometries(cell("<Break DMXOffset=\"5\"/>")) + modeOf(ch("2", "Missing")), 2,
         {{1, 2}}},
        {"damaged offsets and breaks are skipped",
         geometries(cell("<Break DMXOffset=\"-4\"/><Break DMXOffset=\"x\"/><Break DMXBreak=\"0\" DMXOffset=\"9\"/>"))
             + modeOf(ch(" 2 , abc,-7,", "Cell") + ch("1", "Bar", "nonsense")),
         2, {{1, 2}}},
        {"offsets beyond any universe are refused, not wrapped",
         geometries(cell("<Break DMXOffset=\"2147483647\"/>", "A") + cell("<Break DMXOffset=\"1048576\"/>", "B"))
             + modeOf(ch("99999999999", "Bar") + ch("1048576", "Cell")),
         1048576, {{1, 1048576}}},
        {"breaks beyond a byte are damaged",
         geometries(cell("<Break DMXBreak=\"300\" DMXOffset=\"9\"/>")) + modeOf(ch("2", "Cell", "256")), 2, {{1, 2}}},
        {"a Break outside any reference is no offset",
         "<Geometries><Geometry Name=\"Bar\"><Break DMXOffset=\"50\"/></Geometry></Geometries>"
             + modeOf(ch("1", "Bar")),
         1, {{1, 1}}},
        {"a channel outside any mode", "<DMXModes><DMXChannel Offset=\"9\" Geometry=\"Bar\"/></DMXModes>", -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const GdtfImporter::GdtfFixture f = GdtfImporter::parseDescriptionXml(minimalDescription(c.inner));
        ASSERT_TRUE(f.ok) << f.error.toStdString();
        // There is no modes[0] to look at in this case, so the row ends here.
        if (c.footprint < 0) {
            EXPECT_TRUE(f.modes.isEmpty());
            continue;
        }
        ASSERT_EQ(f.modes.size(), 1);
        EXPECT_EQ(f.modes[0].footprint, c.footprint);
        EXPECT_EQ(f.modes[0].breakFootprints, c.breaks);
        // A note appears only when the mode spans more than one break; no breaks at all, as with
        // virtual channels, gives none.
        EXPECT_EQ(f.breakNotes().size(), c.breaks.size() > 1 ? 1 : 0);
    }
}
