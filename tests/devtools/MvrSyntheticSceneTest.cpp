// The bytes of the synthetic MVR scene's parts: identifiers that never
// change, a GLB a strict reader takes and the fixture type archive.
#include "devtools/MvrSyntheticScene.h"
#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/mvr/MvrScene.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipReader.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QDir>

#include <cmath>
#include <cstring>
#include <functional>

using namespace VRO;
using namespace VRO::mvrsynthetic;

namespace {

// Builds the value from the highest byte down, so the byte at the given offset ends up lowest: 67
// 6C 54 46 gives 0x46546C67. The cast to quint8 matters because at() returns a char, which may be
// signed; a byte of 0x80 or more would otherwise be sign-extended and set all higher bits. The
// caller must make sure that four bytes exist from the offset on.
quint32 word(const QByteArray &bytes, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(bytes.at(at + i));
    return v;
}

// Built anew on each call, so a test may add entries to its own copy without affecting another.
// The keys are the names the parts are expected to have in the written archive, and the sizes are
// the same three the GLB test goes through.
QHash<QString, QByteArray> models()
{
    return {{"truss.glb", makeTriangleGlb(3, 0.3f, 0.3f)},
            {"chair.glb", makeTriangleGlb(0.45f, 0.9f, 0.45f)},
            {"riser.glb", makeTriangleGlb(2, 0.4f, 1)}};
}

// A placement unlike the identity, so that the fixture's matrix text differs.
MvrMatrix moved()
{
    MvrMatrix m;
    // The first nine numbers are the three axes, here a quarter turn about z that sends x to y and
    // y to minus x. The last three are the translation, so m[9] is 1250.5.
    m.m = {0, 1, 0, -1, 0, 0, 0, 0, 1, 1250.5, -300, 7000};
    return m;
}

struct Archive
{
    // Set only after the last entry has been extracted. When it is false, entries may be filled
    // already and bytes may hold just some of the parts.
    bool ok = false;
    // Keeps the archive's own order, which the hash of contents below loses, so that tests can
    // check which part comes first.
    std::vector<vro_zip::Entry> entries;
    QHash<QString, QByteArray> bytes;
};

Archive readArchive(const QString &path)
{
    Archive out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QByteArray data = file.readAll();
    vro_zip::Reader zip;
    // The buffer is declared before the reader and is therefore destroyed after it, on the early
    // returns too.
    if (!zip.open(reinterpret_cast<const std::uint8_t *>(data.constData()), std::uint64_t(data.size())))
        return out;
    out.entries = zip.entries;
    for (const vro_zip::Entry &entry : zip.entries) {
        std::vector<std::uint8_t> bytes;
        if (!zip.extract(entry, bytes))
            return out;
        out.bytes.insert(QString::fromStdString(entry.name),
                         QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
    }
    out.ok = true;
    return out;
}

// Searches depth first: an object is compared before its children, and the children before the
// next sibling. Case is ignored because the written XML carries a fixture's identifier in lower
// case while uid() gives upper case. The result points into the given list, so it is valid only
// while that list lives and is not changed; it is null when nothing matches.
const MvrObject *findObject(const std::vector<MvrObject> &list, const QString &uuid)
{
    for (const MvrObject &object : list) {
        if (object.uuid.compare(uuid, Qt::CaseInsensitive) == 0)
            return &object;
        if (const MvrObject *child = findObject(object.children, uuid))
            return child;
    }
    return nullptr;
}

// The tolerance covers rounding in the sines and cosines, which the tests compute on their own. It
// is still far above the spacing of doubles near 9000, about 2e-12, so translations compare well
// too. EXPECT rather than ASSERT lets one run report all elements that differ.
void expectMatrix(const MvrMatrix &actual, const std::array<double, 12> &expected)
{
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(actual.m[size_t(i)], expected[size_t(i)], 1e-9) << "element " << i;
}

} // namespace

TEST(MvrSyntheticScene, IdentifiersAreStableUpperCaseUuids)
{
    const QString one = uid("fixture-1");
    EXPECT_EQ(one, uid("fixture-1"));
    EXPECT_NE(one, uid("fixture-2"));
    // The 5 that opens the third group marks a name-based UUID, and 8, 9, A or B at the start of
    // the fourth marks the standard variant. A random UUID would carry a 4 there and could not
    // repeat for the same key.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$")
                    .match(one)
                    .hasMatch())
        << one.toStdString();
}

TEST(MvrSyntheticScene, WordsAreWrittenLeastSignificantByteFirst)
{
    // The leading x shows that the word is appended and leaves earlier bytes alone. The lowest
    // byte, 0x67, is the letter g, so the word reads glTF in the file.
    QByteArray out("x");
    appendU32(out, 0x46546C67u);
    EXPECT_EQ(out, QByteArray("xglTF"));
}

TEST(MvrSyntheticScene, TheTriangleGlbIsOneSelfContainedGltfFile)
{
    struct Case
    {
        float a, b, c;
    };
    for (const Case &k : {Case{3, 0.3f, 0.3f}, Case{0.45f, 0.9f, 0.45f}, Case{2, 0.4f, 1}}) {
        SCOPED_TRACE(k.a);
        const QByteArray glb = makeTriangleGlb(k.a, k.b, k.c);
        // 28 bytes are the 12-byte file header and two chunk headers of 8 bytes each. The check is
        // fatal because the reads at fixed offsets below rely on it.
        ASSERT_GE(glb.size(), 28);
        EXPECT_EQ(word(glb, 0), 0x46546C67u);
        EXPECT_EQ(word(glb, 4), 2u);
        EXPECT_EQ(word(glb, 8), quint32(glb.size()));
        const quint32 jsonLength = word(glb, 12);
        EXPECT_EQ(jsonLength % 4, 0u);
        EXPECT_EQ(word(glb, 16), 0x4E4F534Au);
        const QByteArray json = glb.mid(20, jsonLength);
        // 36 bytes are three vertices of three 4-byte floats. This has to be fatal and come before
        // the next reads: jsonLength is taken from the bytes themselves, and a wrong one would
        // send word() and the memcpy below past the end.
        ASSERT_EQ(qsizetype(28 + jsonLength + 36), glb.size());
        EXPECT_EQ(word(glb, 20 + jsonLength), 36u);
        EXPECT_EQ(word(glb, 24 + jsonLength), 0x004E4942u);

        // Padding is spaces only, and the JSON is compact.
        const QByteArray trimmed = json.trimmed();
        // trimmed() also strips tabs and line breaks, so the tail is compared with spaces
        // outright. White space in front of the JSON fails here as well, since the cut would then
        // fall inside the text.
        EXPECT_EQ(json.mid(trimmed.size()), QByteArray(json.size() - trimmed.size(), ' '));
        QJsonParseError error;
        const QJsonObject gltf = QJsonDocument::fromJson(json, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        // Parsing and writing again must give the same bytes. As QJsonObject keeps its keys
        // sorted, this holds for the key order too.
        EXPECT_EQ(trimmed, QJsonDocument(gltf).toJson(QJsonDocument::Compact));
        EXPECT_EQ(gltf["asset"].toObject()["version"].toString(), "2.0");
        EXPECT_FALSE(gltf.contains("extensionsUsed"));
        // Without a uri the first buffer refers to the binary chunk, which is what keeps the file
        // self-contained.
        EXPECT_FALSE(gltf["buffers"].toArray().at(0).toObject().contains("uri"));
        const QJsonObject accessor = gltf["accessors"].toArray().at(0).toObject();
        EXPECT_EQ(accessor["count"].toInt(), 3);
        // The corners are (0,0,0), (a,0,0) and (0,b,c), so the maximum is (a,b,c). The floats are
        // widened before comparing: 0.3f becomes about 0.300000012, and a JSON value rounded to
        // 0.3 would not match.
        EXPECT_EQ(accessor["max"].toArray(), (QJsonArray{double(k.a), double(k.b), double(k.c)}));

        float vertices[9];
        // Copied instead of cast, because the offset in the byte array need not be aligned for
        // floats. The values are then compared exactly, as they should pass through unchanged.
        std::memcpy(vertices, glb.constData() + 28 + jsonLength, sizeof vertices);
        const float expected[9] = {0, 0, 0, k.a, 0, 0, 0, k.b, k.c};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(vertices[i], expected[i]) << i;
    }
}

TEST(MvrSyntheticScene, TheFixtureArchiveHoldsTwoStoredEntriesAndTwoModes)
{
    const QByteArray gdtf = makeGdtf();
    ASSERT_FALSE(gdtf.isEmpty());
    vro_zip::Reader zip;
    ASSERT_TRUE(zip.open(reinterpret_cast<const std::uint8_t *>(gdtf.constData()), std::uint64_t(gdtf.size())));
    ASSERT_EQ(zip.entries.size(), 2u);
    EXPECT_EQ(zip.entries[0].name, "description.xml");
    EXPECT_EQ(zip.entries[1].name, "thumbnail.svg");
    QByteArray description;
    for (const vro_zip::Entry &entry : zip.entries) {
        SCOPED_TRACE(entry.name);
        // Method 0 means stored without compression, hence the equal sizes on the next line.
        EXPECT_EQ(entry.method, 0);
        EXPECT_EQ(entry.compressedSize, entry.uncompressedSize);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(zip.extract(entry, bytes));
        // The checksum is computed afresh from the extracted bytes and compared with the one the
        // archive records for the entry.
        EXPECT_EQ(vro_zip::crc32(bytes.data(), bytes.size(), 0), entry.crc32);
        if (entry.name == "description.xml")
            description = QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    }
    EXPECT_TRUE(description.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"));
    EXPECT_TRUE(description.endsWith("</GDTF>\n"));

    const GdtfImporter::GdtfFixture fixture = GdtfImporter::parseDescriptionXml(description);
    // Fatal, since both modes are read by index below.
    ASSERT_EQ(fixture.modes.size(), 2);
    EXPECT_EQ(fixture.modes[0].name, "Basic");
    EXPECT_EQ(fixture.modes[0].footprint, 3);
    EXPECT_EQ(fixture.modes[1].name, "Extended 16-bit");
    EXPECT_EQ(fixture.modes[1].footprint, 5);
}

TEST(MvrSyntheticScene, TheSceneHoldsItsKnownPlacementsAndMarkers)
{
    const MvrScene scene = buildSyntheticScene(moved());
    ASSERT_EQ(scene.layers.size(), 2u);
    EXPECT_EQ(scene.layers[0].name, "Rig");
    EXPECT_EQ(scene.layers[0].elevation, 0);
    EXPECT_EQ(scene.layers[1].name, "Set");
    EXPECT_EQ(scene.layers[1].elevation, 500);
    const std::vector<MvrObject> &rig = scene.layers[0].objects;
    // Fatal, because rig[0] and rig[2] are used further down and kinds has exactly five items to
    // compare with.
    ASSERT_EQ(rig.size(), 5u);
    const QList<MvrObject::Kind> kinds = {MvrObject::Fixture, MvrObject::Truss, MvrObject::SceneObject,
                                          MvrObject::FocusPoint, MvrObject::Support};
    for (size_t i = 0; i < rig.size(); ++i)
        EXPECT_EQ(rig[i].kind, kinds[qsizetype(i)]) << i;

    // Sine and cosine of 45 degrees, about 0.7071; the group and the second chair are turned by
    // this angle.
    const double h = std::sqrt(0.5);
    const double c15 = std::cos(15 * M_PI / 180), s15 = std::sin(15 * M_PI / 180);
    struct Case
    {
        const char *key;
        bool geometries;
        std::array<double, 12> matrix;
    };
    // Matrices are compared as each object holds them, with no parent's matrix multiplied in. The
    // first row expects the very placement handed to the builder.
    const Case cases[] = {
        {"fixture-1", false, moved().m},
        {"truss-1", true, {0, 1, 0, -1, 0, 0, 0, 0, 1, -1500, 0, 6000}},
        {"fixture-2", false, {c15, s15, 0, -s15, c15, 0, 0, 0, 1, 500, 0, -150}},
        {"sceneobject-chairs", true, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -3000, 0}},
        {"focus-ds", true, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -2000, 0}},
        {"support-1", true, {1, 0, 0, 0, 1, 0, 0, 0, 1, -1500, 2000, 9000}},
        {"group-set", false, {h, h, 0, -h, h, 0, 0, 0, 1, 3000, 1000, 0}},
        {"sceneobject-riser", true, {1, 0, 0, 0, 1, 0, 0, 0, 1, 200, 0, 0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.key);
        // A key not found under Rig is looked up under Set, so the table need not say which layer
        // holds it.
        const MvrObject *object = findObject(rig, uid(k.key));
        if (!object)
            object = findObject(scene.layers[1].objects, uid(k.key));
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->hasMatrix);
        EXPECT_EQ(object->hasGeometries, k.geometries);
        expectMatrix(object->matrix, k.matrix);
    }

    // The chairs are three instances of the one symbol definition.
    ASSERT_EQ(scene.symdefs.size(), 1u);
    const MvrObject &chairs = rig[2];
    ASSERT_EQ(chairs.geometries.size(), 3);
    for (const MvrGeometry &g : chairs.geometries) {
        EXPECT_EQ(g.kind, 1);
        EXPECT_EQ(g.symdef, scene.symdefs[0].uuid);
    }
    // The second chair is turned by 45 degrees and stands at x 1000; the third is unturned, scaled
    // by 1.5 and stands at x 2000.
    expectMatrix(chairs.geometries[1].matrix, {h, h, 0, -h, h, 0, 0, 0, 1, 1000, 0, 0});
    expectMatrix(chairs.geometries[2].matrix, {1.5, 0, 0, 0, 1.5, 0, 0, 0, 1.5, 2000, 0, 0});
    ASSERT_EQ(rig[0].addresses.size(), 1);
    EXPECT_EQ(rig[0].addresses[0].address, 613);
}

TEST(MvrSyntheticScene, TheWrittenDescriptionUsesTheOtherFormsTheReaderTakes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray gdtf = makeGdtf();
    ASSERT_FALSE(gdtf.isEmpty());
    const QString upper = uid("fixture-1");
    const QString focus = uid("focus-ds");
    MvrMatrix identity;
    for (const MvrMatrix &first : {identity, moved()}) {
        SCOPED_TRACE(first.m[9]);
        // The x translation tells the two files apart: 0 for the identity, 1250.5 for the moved
        // placement.
        const QString path = dir.filePath(QString("scene-%1.mvr").arg(first.m[9]));
        QString error;
        ASSERT_TRUE(writeSyntheticMvr(path, buildSyntheticScene(first), gdtf, models(), &error))
            << error.toStdString();
        const Archive archive = readArchive(path);
        ASSERT_TRUE(archive.ok);
        // The XML, the fixture type and three models. The models are looked up by name below,
        // because a hash gives them no fixed order.
        ASSERT_EQ(archive.entries.size(), 5u);
        EXPECT_EQ(archive.entries[0].name, "GeneralSceneDescription.xml");
        EXPECT_EQ(archive.entries[1].name, "VRO_Test_Spot.gdtf");
        EXPECT_EQ(archive.entries[1].method, 0);
        EXPECT_EQ(archive.bytes.value("VRO_Test_Spot.gdtf"), gdtf);
        const QHash<QString, QByteArray> table = models();
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            EXPECT_EQ(archive.bytes.value(it.key()), it.value()) << it.key().toStdString();

        const QByteArray xml = archive.bytes.value("GeneralSceneDescription.xml");
        // The scene holds the identifier in upper case, yet the file must have it in lower case
        // once and in upper case nowhere, so the reader is made to match across case.
        EXPECT_EQ(xml.count(QString("uuid=\"%1\"").arg(upper.toLower()).toUtf8()), 1);
        EXPECT_EQ(xml.count(upper.toUtf8()), 0);
        const QRegularExpressionMatch held = QRegularExpression("<Focus>([^<]*)</Focus>").match(QString::fromUtf8(xml));
        ASSERT_TRUE(held.hasMatch());
        // Fifteen byte pairs each followed by a space, then one more: the 16 bytes of a UUID.
        // Without the spaces they must equal the focus point's identifier without its hyphens.
        EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2} ){15}[0-9A-F]{2}$").match(held.captured(1)).hasMatch())
            << held.captured(1).toStdString();
        EXPECT_EQ(QString(held.captured(1)).remove(' '), QString(focus).remove('-'));
        // Universe 2, address 101, is the absolute address 1 * 512 + 101 = 613. The plain number
        // must be gone from the text, while the reader has to arrive at 613 again below.
        EXPECT_EQ(xml.count("<Address break=\"0\">2.101</Address>"), 1);
        EXPECT_EQ(xml.count(">613<"), 0);

        MvrScene back;
        QList<QString> warnings;
        // Reading the text back shows that the unusual spellings still give the scene's own
        // values.
        ASSERT_TRUE(MvrXmlReader::read(xml, back, warnings, &error)) << error.toStdString();
        ASSERT_FALSE(back.layers.empty());
        const MvrObject *fixture = findObject(back.layers[0].objects, upper);
        ASSERT_NE(fixture, nullptr);
        EXPECT_EQ(fixture->focus.compare(focus, Qt::CaseInsensitive), 0) << fixture->focus.toStdString();
        ASSERT_EQ(fixture->addresses.size(), 1);
        EXPECT_EQ(fixture->addresses[0].address, 613);
    }
}

TEST(MvrSyntheticScene, AWriteThatCannotKeepItsFormsFailsAndLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray gdtf = makeGdtf();
    struct Case
    {
        const char *name;
        // Makes one change to a scene or model table built fresh for the case, so no case sees
        // another's change.
        std::function<void(MvrScene &, QHash<QString, QByteArray> &)> spoil;
        QString error;
    };
    // The first two cases break the same rule from both sides: with 614 the expected address
    // element occurs no times, and with a second 613 it occurs twice. The last two use names that
    // cannot stay as given, one for its path and one because the fixture type already has it.
    const Case cases[] = {
        {"no address 613",
         [](MvrScene &scene, QHash<QString, QByteArray> &) { scene.layers[0].objects[0].addresses[0].address = 614; },
         "expected exactly one '<Address break=\"0\">613</Address>' in the written XML"},
        {"second fixture also at 613",
         [](MvrScene &scene, QHash<QString, QByteArray> &) {
             scene.layers[0].objects[1].children[0].addresses[0].address = 613;
         },
         "expected exactly one '<Address break=\"0\">613</Address>' in the written XML"},
        {"no focus",
         [](MvrScene &scene, QHash<QString, QByteArray> &) { scene.layers[0].objects[0].focus.clear(); },
         QString("expected exactly one '<Focus>%1</Focus>' in the written XML").arg(uid("focus-ds"))},
        {"model name with a folder climb",
         [](MvrScene &, QHash<QString, QByteArray> &m) { m.insert("../escape.glb", makeTriangleGlb(1, 1, 1)); },
         "glb name ../escape.glb was changed by the writer"},
        {"model name taken by the fixture type",
         [](MvrScene &, QHash<QString, QByteArray> &m) { m.insert("VRO_Test_Spot.gdtf", makeTriangleGlb(1, 1, 1)); },
         "glb name VRO_Test_Spot.gdtf was changed by the writer"},
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        MvrScene scene = buildSyntheticScene(MvrMatrix());
        QHash<QString, QByteArray> table = models();
        k.spoil(scene, table);
        // Each case gets its own path, so a file left behind is reported for the case that left
        // it.
        const QString path = dir.filePath(QString("failed-%1.mvr").arg(++n));
        QString error;
        EXPECT_FALSE(writeSyntheticMvr(path, scene, gdtf, table, &error));
        EXPECT_EQ(error, k.error);
        EXPECT_FALSE(QFile::exists(path));
    }
    // Also catches files left under other names than the requested ones, though hidden files are
    // not listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}
