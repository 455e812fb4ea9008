// The object row fuzz target's seeds, replayed: each seed, every truncation
// of it and every byte of it overwritten fills its object as its decoded map
// would.
#include "tests/storage/fuzz/ObjectRowFuzzBody.h"

#include <gtest/gtest.h>

#include <QCborMap>
#include <QDir>
#include <QFile>

namespace {

TEST(ObjectRowCorpus, SeedsAndTheirDamageFillAsTheirDecodedMaps)
{
    const QDir corpus(QStringLiteral(VRO_TEST_DATA_DIR "/storage/object_row_corpus"));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files, (QStringList{"empty.bin", "json_row.bin", "line.bin", "lists.bin", "mixed_kinds.bin",
                                  "not_a_map.bin", "scene.bin"}));
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        QFile in(corpus.filePath(file));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray seed = in.readAll();
        ASSERT_FALSE(seed.isEmpty());
        auto check = [](const QByteArray &bytes) {
            return VRO::fuzz::readObjectRow(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        };
        EXPECT_TRUE(check(seed));
        // Every type the first byte can pick, for the seed as it is.
        for (int type = 0; type < 256; ++type) {
            QByteArray retyped = seed;
            retyped[0] = char(type);
            EXPECT_TRUE(check(retyped)) << type;
        }
        for (qsizetype n = 1; n < seed.size(); ++n)
            EXPECT_TRUE(check(seed.left(n))) << "cut at " << n;
        for (qsizetype pos = 1; pos < seed.size(); ++pos) {
            for (int value : {0x00, 0x1b, 0x3b, 0x5f, 0x7f, 0x9f, 0xbf, 0xf9, 0xfb, 0xff}) {
                QByteArray bytes = seed;
                bytes[pos] = char(value);
                EXPECT_TRUE(check(bytes)) << "byte " << pos << " = " << value;
            }
        }
    }
}

// Rows of one type store one schema text: the objects read from them hold
// one copy of it and one parse, and each its own values.
TEST(ObjectRowCorpus, RowsStoringOneSchemaShareItsTextAndParse)
{
    VRO::registerDocumentTypes();
    const QString type = QStringLiteral("SceneGroup");
    ASSERT_TRUE(VRO::DocumentObjectFactory::registeredTypes().contains(type));
    const QString schema = QStringLiteral(R"([{"key":"Watts","type":"float"},{"key":"Lamp","type":"text"}])");
    auto row = [&](double watts) {
        QCborMap map;
        map.insert(QStringLiteral("InstanceSchema"), schema);
        map.insert(QStringLiteral("Watts"), watts);
        // Each row's text read on its own, as rows of a file are.
        return map.toCborValue().toCbor();
    };
    const auto a = VRO::objectFromRow(type, VRO::UniqueId(), row(575.0));
    const auto b = VRO::objectFromRow(type, VRO::UniqueId(), row(1200.0));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->schema().size(), 2u);
    EXPECT_EQ(&a->schema(), &b->schema());
    const VRO::Attribute *textA = a->attributeByName(QStringLiteral("InstanceSchema"));
    const VRO::Attribute *textB = b->attributeByName(QStringLiteral("InstanceSchema"));
    ASSERT_TRUE(textA && textB);
    const QString storedA = textA->toVariant().toString(), storedB = textB->toVariant().toString();
    EXPECT_EQ(storedA, schema);
    EXPECT_EQ(storedA.constData(), storedB.constData());
    ASSERT_TRUE(a->attributeByName(QStringLiteral("Watts")) && b->attributeByName(QStringLiteral("Watts")));
    EXPECT_EQ(a->attributeByName(QStringLiteral("Watts"))->toVariant(), QVariant(575.0));
    EXPECT_EQ(b->attributeByName(QStringLiteral("Watts"))->toVariant(), QVariant(1200.0));
}

} // namespace
