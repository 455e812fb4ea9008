// The MVR round-trip self-test: as the built Tarnwick runs it, and in this
// process with an exporter that loses a fixture's DMX address on the way.
#include "HeadlessRun.h"

#include "devtools/MvrCommands.h"
#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrArchiveWriter.h"
#include "exchange/mvr/MvrExporter.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace headlesstest;

TEST(MvrRoundtrip, EveryCheckPassesAndTheRunRepeatsItself)
{
    QStringList outputs;
    for (int run = 0; run < 2; ++run) {
        const RunResult result = tarnwick({"--mvr-roundtrip-test"});
        ASSERT_EQ(result.code, 0) << result.out.toStdString() << result.err.toStdString();
        const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), "mvr-roundtrip-test: PASS");
        EXPECT_EQ(lines.filter(QRegularExpression("^ok   ")).size(), 131) << result.out.toStdString();
        EXPECT_TRUE(lines.filter(QRegularExpression("^FAIL")).isEmpty()) << result.out.toStdString();
        // The import reports go to standard error.
        EXPECT_TRUE(result.err.contains("doc1: format MVR")) << result.err.toStdString();
        // All but the copy's identifier, which comes from its new object id.
        QStringList stable = lines;
        stable.replaceInStrings(QRegularExpression("doc-id uuid \\(.*\\)$"), "doc-id uuid");
        outputs << stable.join('\n');
    }
    // Fixed identifiers, models and archives: the same lines every run.
    EXPECT_EQ(outputs.at(0), outputs.at(1));
}

namespace {

// The real export, then the first fixture's address taken out of the file.
VRO::MvrExportResult exportWithoutAddress(VRO::Document *document, VRO::GeneralSceneDescription *space,
                                          VRO::DocumentAssetStore *assets, const QString &path,
                                          const VRO::MvrExportOptions &options)
{
    VRO::MvrExportResult result = VRO::MvrExporter::exportToMvr(document, space, assets, path, options);
    VRO::MvrArchiveReader reader;
    QString error;
    bool unsupported = false;
    if (!result.ok || !reader.open(contents(path), &error, &unsupported))
        return result;
    VRO::MvrArchiveWriter writer;
    for (const QString &name : reader.entryNames()) {
        QByteArray bytes;
        if (name != QLatin1String("GeneralSceneDescription.xml") && reader.read(name, bytes))
            writer.add(name, bytes, false);
    }
    writer.sceneXml = reader.sceneXml().replace("<Address break=\"0\">613</Address>", "");
    if (!writer.writeTo(path, &error)) {
        result.ok = false;
        result.error = error;
    }
    return result;
}

} // namespace

TEST(MvrRoundtrip, AnExporterThatDropsAnAddressFails)
{
    VRO::registerDocumentTypes();
    StdStreamCapture out(stdout);
    const int code = VRO::runMvrRoundtripTest(exportWithoutAddress);
    const QString text = QString::fromUtf8(out.take());
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(text.contains("\nFAIL export #1: F1 address 2.101 written as absolute 613\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nFAIL doc2: Spot 1 bag 'address' equals doc1 ('101' vs '0')\n")) << text.toStdString();
    // Exactly the checks the lost address touches, and the count of them.
    EXPECT_EQ(text.count(QRegularExpression("(^|\n)FAIL ")), 3) << text.toStdString();
    EXPECT_TRUE(text.contains("\nmvr-roundtrip-test: FAIL (3 check(s))\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nok   export #1: F2 GDTFMode is the first mode (got 'Basic')\n"));
}
