// Drawings written by ezdxf, compared with what ezdxf reads back from the
// same files: layers, blocks, per-kind counts and coordinates.
#include "DxfImportRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

using namespace VRO::test;

namespace {

// A value in VRO_DXF_ORACLE_DIR replaces the folder built into the test; an unset and an empty
// variable both fall back to the built-in one.
QString oracleFolder()
{
    const QByteArray fromEnv = qgetenv("VRO_DXF_ORACLE_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(VRO_TEST_DATA_DIR "/dxf/oracle") : QString::fromLocal8Bit(fromEnv);
}

// A parse error is recorded but does not stop the caller: the function then returns an empty
// object, so later lookups yield undefined values and report failures of their own.
QJsonObject readJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

void expectNumber(const QJsonValue &ours, const QJsonValue &theirs, const QString &what)
{
    ASSERT_TRUE(ours.isDouble()) << what.toStdString();
    const double a = ours.toDouble(), b = theirs.toDouble();
    EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::fabs(b))) << what.toStdString();
}

// The expected value decides how the comparison goes. Arrays must have equal length, but objects
// are walked by the expected keys only, so extra keys on our side pass unnoticed. An expected key
// that we lack arrives as an undefined value and fails in whichever branch it reaches. Numbers at
// any depth get the tolerance of expectNumber, other scalars must be equal.
void expectValue(const QJsonValue &ours, const QJsonValue &theirs, const QString &what)
{
    if (theirs.isArray()) {
        ASSERT_TRUE(ours.isArray()) << what.toStdString();
        const QJsonArray a = ours.toArray(), b = theirs.toArray();
        ASSERT_EQ(a.size(), b.size()) << what.toStdString();
        for (qsizetype i = 0; i < a.size(); ++i)
            expectValue(a[i], b[i], what + "[" + QString::number(i) + "]");
    } else if (theirs.isObject()) {
        ASSERT_TRUE(ours.isObject()) << what.toStdString();
        const QJsonObject b = theirs.toObject();
        for (auto it = b.begin(); it != b.end(); ++it)
            expectValue(ours.toObject()[it.key()], it.value(), what + "." + it.key());
    } else if (theirs.isDouble()) {
        expectNumber(ours, theirs, what);
    } else {
        EXPECT_EQ(ours, theirs) << what.toStdString();
    }
}

// An explicit rgb takes precedence over the index. Without it, index 256 must be written as "L", 0
// as "K" and 7 as "W". Any other index is only required to give a colour object; its components
// are not compared, so a wrong palette entry is not noticed here.
void expectColour(const QJsonValue &ours, const QJsonObject &theirs, const QString &what)
{
    const int index = theirs["index"].toInt();
    if (theirs.contains("rgb")) {
        const QJsonArray rgb = theirs["rgb"].toArray();
        ASSERT_TRUE(ours.isObject()) << what.toStdString();
        EXPECT_EQ(ours["r"].toInt(), rgb[0].toInt()) << what.toStdString();
        EXPECT_EQ(ours["g"].toInt(), rgb[1].toInt()) << what.toStdString();
        EXPECT_EQ(ours["b"].toInt(), rgb[2].toInt()) << what.toStdString();
    } else if (index == 256) {
        EXPECT_EQ(ours.toString(), "L") << what.toStdString();
    } else if (index == 0) {
        EXPECT_EQ(ours.toString(), "K") << what.toStdString();
    } else if (index == 7) {
        EXPECT_EQ(ours.toString(), "W") << what.toStdString();
    } else {
        EXPECT_TRUE(ours.isObject()) << what.toStdString();
    }
    // The string forms "L", "K" and "W" have no place for an alpha, so it is compared only when
    // our colour is an object.
    if (theirs.contains("alpha") && ours.isObject()) {
        EXPECT_EQ(ours["a"].toInt(), theirs["alpha"].toInt()) << what.toStdString();
    }
}

// Entities are paired by position, so order matters, and the size check has to come first to keep
// the indexes valid. The fatal assertion leaves only this function; the caller goes on with its
// next list. As in expectValue, only keys present on the expected side are compared.
void expectEntities(const QJsonArray &ours, const QJsonArray &theirs, const QString &where)
{
    ASSERT_EQ(ours.size(), theirs.size()) << where.toStdString();
    for (qsizetype i = 0; i < ours.size(); ++i) {
        const QJsonObject a = ours[i].toObject(), b = theirs[i].toObject();
        const QString what = where + " #" + QString::number(i) + " " + b["type"].toString();
        for (auto it = b.begin(); it != b.end(); ++it) {
            if (it.key() == "color")
                expectColour(a["color"], it.value().toObject(), what);
            else if (it.key() == "lineweight")
                expectValue(a["lw"], it.value().toInt() < 0 ? QJsonValue("L") : it.value(), what + " lw");
            else
                expectValue(a[it.key()], it.value(), what + " " + it.key());
        }
    }
}

// Turns warning texts back into numbers: "Skipped 12 3DFACE entities (not yet supported)" gives
// 3DFACE = 12. Warnings of any other wording are passed over, and a second warning for the same
// kind would replace the first count rather than add to it.
QMap<QString, int> skippedCounts(const QJsonArray &warnings)
{
    QMap<QString, int> out;
    const QRegularExpression re("^Skipped (\\d+) (\\S+) entit(y|ies) \\(not yet supported\\)$");
    for (const QJsonValue &w : warnings) {
        const QRegularExpressionMatch m = re.match(w.toString());
        if (m.hasMatch())
            out[m.captured(2)] = m.captured(1).toInt();
    }
    return out;
}

// Our document for `dxf` against what ezdxf read from the same bytes.
void expectAsEzdxfReadsIt(const QByteArray &dxf, const QJsonObject &theirs, const QString &path)
{
    // The view borrows the bytes of `dxf`, which must stay alive and unchanged until the import
    // returns.
    const ImportResult r =
        importDxfBytes(std::string_view(dxf.constData(), size_t(dxf.size())), true, path.toStdString());
    ASSERT_EQ(r.readCode, 0);
    const QJsonObject ours = readJson(QByteArray::fromStdString(r.document));

    EXPECT_EQ(ours["dwgVersion"], theirs["dwgVersion"]);
    // toInt() makes a missing value 0, so an absent unit and an explicit 0 compare as equal.
    EXPECT_EQ(ours["insunits"].toInt(), theirs["insunits"].toInt());

    const QJsonArray layers = ours["layers"].toArray(), theirLayers = theirs["layers"].toArray();
    ASSERT_EQ(layers.size(), theirLayers.size());
    for (qsizetype i = 0; i < layers.size(); ++i) {
        const QJsonObject a = layers[i].toObject(), b = theirLayers[i].toObject();
        const std::string what = b["name"].toString().toStdString();
        EXPECT_EQ(a["name"], b["name"]);
        EXPECT_EQ(a["visible"], b["visible"]) << what;
        EXPECT_EQ(a["locked"], b["locked"]) << what;
        EXPECT_EQ(a["_dbg"]["color_index"].toInt(), b["index"].toInt()) << what;
        if (b.contains("rgb")) {
            EXPECT_EQ(a["color"]["r"].toInt(), b["rgb"][0].toInt()) << what;
            EXPECT_EQ(a["color"]["g"].toInt(), b["rgb"][1].toInt()) << what;
            EXPECT_EQ(a["color"]["b"].toInt(), b["rgb"][2].toInt()) << what;
        }
        // Layers follow the same rule as entities: a negative expected weight must appear as "L".
        expectValue(a["lw"], b["lineweight"].toInt() < 0 ? QJsonValue("L") : b["lineweight"], "layer lw");
        EXPECT_EQ(a["alpha"], b["alpha"]) << what;
    }

    const QJsonArray assets = ours["assets"].toArray(), theirAssets = theirs["assets"].toArray();
    ASSERT_EQ(assets.size(), theirAssets.size());
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const QJsonObject a = assets[i].toObject(), b = theirAssets[i].toObject();
        EXPECT_EQ(a["name"], b["name"]);
        // A base coordinate may be left out of our document when it is 0. The substitute is needed
        // because expectNumber rejects an undefined value.
        expectNumber(a.contains("baseX") ? a["baseX"] : QJsonValue(0), b["baseX"], "baseX");
        expectNumber(a.contains("baseY") ? a["baseY"] : QJsonValue(0), b["baseY"], "baseY");
        expectEntities(a["entities"].toArray(), b["entities"].toArray(), "asset " + b["name"].toString());
    }

    expectEntities(ours["entities"].toArray(), theirs["entities"].toArray(), "model space");

    // Layouts are looked up by name, so their order may differ between the two documents, unlike
    // layers, assets and entities.
    QMap<QString, QJsonArray> layouts;
    for (const QJsonValue &l : ours["layouts"].toArray())
        layouts[l["name"].toString()] = l["entities"].toArray();
    int withEntities = 0;
    for (const QJsonValue &l : theirs["layouts"].toArray()) {
        const QJsonArray entities = l["entities"].toArray();
        // An expected layout without entities is neither looked up nor counted, so our document
        // must not list it.
        if (entities.isEmpty())
            continue;
        ++withEntities;
        ASSERT_TRUE(layouts.contains(l["name"].toString())) << l["name"].toString().toStdString();
        expectEntities(layouts[l["name"].toString()], entities, "layout " + l["name"].toString());
    }
    // Every non-empty expected layout has been found by name at this point, so equal counts also
    // prove that ours holds no additional one. With three expected layouts, one of them empty,
    // ours must have exactly two.
    EXPECT_EQ(layouts.size(), withEntities);

    QMap<QString, int> theirSkipped;
    const QJsonObject skipped = theirs["skipped"].toObject();
    for (auto it = skipped.begin(); it != skipped.end(); ++it)
        theirSkipped[it.key()] = it.value().toInt();
    // Whole maps are compared, so a kind skipped on one side only fails just like a differing
    // count.
    EXPECT_EQ(skippedCounts(ours["warnings"].toArray()), theirSkipped);

    // Grid inserts and underlays whose PDF is missing, as ezdxf names them.
    const QJsonArray ourWarnings = ours["warnings"].toArray();
    // This check goes one way: each expected warning must be present word for word, but ours may
    // hold others.
    for (const QJsonValue &w : theirs["warnings"].toArray())
        EXPECT_TRUE(ourWarnings.contains(w)) << w.toString().toStdString();
}

} // namespace

TEST(DxfOracle, EveryReleaseReadsAsEzdxfReadsIt)
{
    const QDir dir(oracleFolder());
    const QStringList files = dir.entryList({"oracle_*.dxf"}, QDir::Files, QDir::Name);
    // The fixed number makes a wrong or incomplete folder fail; with an empty list the loop below
    // would pass without checking anything.
    ASSERT_EQ(files.size(), 7) << dir.path().toStdString();
    for (const QString &name : files) {
        // Many messages in the shared comparison name only a layer or a field; the trace adds the
        // drawing to each of them.
        SCOPED_TRACE(name.toStdString());
        QFile dxf(dir.filePath(name)), expected(dir.filePath(name + ".expected.json"));
        ASSERT_TRUE(dxf.open(QIODevice::ReadOnly));
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
        expectAsEzdxfReadsIt(dxf.readAll(), readJson(expected.readAll()), dir.filePath(name));
    }
}

// A drawing from a commercial CAD program, with dimensions, texts, shapes,
// attributes and 95 blocks.
TEST(DxfOracle, RealReleaseTwelveDrawing)
{
    const QString base = QStringLiteral(VRO_TEST_DATA_DIR "/dxf/real/sample_AC1009_ascii.dxf");
    QFile dxf(base + ".qz"), expected(base + ".expected.json.qz");
    ASSERT_TRUE(dxf.open(QIODevice::ReadOnly));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    const QByteArray bytes = qUncompress(dxf.readAll());
    // qUncompress returns an empty array for damaged data, so the exact size confirms that the
    // drawing was unpacked whole before it is compared.
    ASSERT_EQ(bytes.size(), 596016);
    expectAsEzdxfReadsIt(bytes, readJson(qUncompress(expected.readAll())), base);
}
