// The bytes of the synthetic MVR scene's parts: identifiers that never
// change, a GLB a strict reader takes and the fixture type archive.
#include "devtools/MvrSyntheticScene.h"
#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipReader.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstring>

using namespace VRO;
using namespace VRO::mvrsynthetic;

namespace {

quint32 word(const QByteArray &bytes, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(bytes.at(at + i));
    return v;
}

} // namespace

TEST(MvrSyntheticScene, IdentifiersAreStableUpperCaseUuids)
{
    const QString one = uid("fixture-1");
    EXPECT_EQ(one, uid("fixture-1"));
    EXPECT_NE(one, uid("fixture-2"));
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$")
                    .match(one)
                    .hasMatch())
        << one.toStdString();
}

TEST(MvrSyntheticScene, WordsAreWrittenLeastSignificantByteFirst)
{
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
        ASSERT_GE(glb.size(), 28);
        EXPECT_EQ(word(glb, 0), 0x46546C67u);
        EXPECT_EQ(word(glb, 4), 2u);
        EXPECT_EQ(word(glb, 8), quint32(glb.size()));
        const quint32 jsonLength = word(glb, 12);
        EXPECT_EQ(jsonLength % 4, 0u);
        EXPECT_EQ(word(glb, 16), 0x4E4F534Au);
        const QByteArray json = glb.mid(20, jsonLength);
        ASSERT_EQ(qsizetype(28 + jsonLength + 36), glb.size());
        EXPECT_EQ(word(glb, 20 + jsonLength), 36u);
        EXPECT_EQ(word(glb, 24 + jsonLength), 0x004E4942u);

        // Padding is spaces only, and the JSON is compact.
        const QByteArray trimmed = json.trimmed();
        EXPECT_EQ(json.mid(trimmed.size()), QByteArray(json.size() - trimmed.size(), ' '));
        QJsonParseError error;
        const QJsonObject gltf = QJsonDocument::fromJson(json, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        EXPECT_EQ(trimmed, QJsonDocument(gltf).toJson(QJsonDocument::Compact));
        EXPECT_EQ(gltf["asset"].toObject()["version"].toString(), "2.0");
        EXPECT_FALSE(gltf.contains("extensionsUsed"));
        EXPECT_FALSE(gltf["buffers"].toArray().at(0).toObject().contains("uri"));
        const QJsonObject accessor = gltf["accessors"].toArray().at(0).toObject();
        EXPECT_EQ(accessor["count"].toInt(), 3);
        EXPECT_EQ(accessor["max"].toArray(), (QJsonArray{double(k.a), double(k.b), double(k.c)}));

        float vertices[9];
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
        EXPECT_EQ(entry.method, 0);
        EXPECT_EQ(entry.compressedSize, entry.uncompressedSize);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(zip.extract(entry, bytes));
        EXPECT_EQ(vro_zip::crc32(bytes.data(), bytes.size(), 0), entry.crc32);
        if (entry.name == "description.xml")
            description = QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    }
    EXPECT_TRUE(description.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"));
    EXPECT_TRUE(description.endsWith("</GDTF>\n"));

    const GdtfImporter::GdtfFixture fixture = GdtfImporter::parseDescriptionXml(description);
    ASSERT_EQ(fixture.modes.size(), 2);
    EXPECT_EQ(fixture.modes[0].name, "Basic");
    EXPECT_EQ(fixture.modes[0].footprint, 3);
    EXPECT_EQ(fixture.modes[1].name, "Extended 16-bit");
    EXPECT_EQ(fixture.modes[1].footprint, 5);
}
