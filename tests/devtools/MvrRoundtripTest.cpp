// The MVR round-trip self-test: as the built Tarnwick runs it, and in this
// process with an exporter that loses a fixture's DMX address on the way.
#include "HeadlessRun.h"

#include "devtools/MvrCommands.h"
#include "exchange/mvr/MvrArchiveReader.h"
#include "exchange/mvr/MvrArchiveWriter.h"
#include "exchange/mvr/MvrExporter.h"
#include "exchange/mvr/MvrMat.h"
#include "exchange/mvr/MvrUuid.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "support/LogCapture.h"
#include "support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

using namespace headlesstest;

// Two separate processes are compared, so identifiers or an order that change from run to run
// would show up as a difference.
TEST(MvrRoundtrip, EveryCheckPassesAndTheRunRepeatsItself)
{
    QStringList outputs;
    for (int run = 0; run < 2; ++run) {
        const RunResult result = tarnwick({"--mvr-roundtrip-test"});
        ASSERT_EQ(result.code, 0) << result.out.toStdString() << result.err.toStdString();
        const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), "mvr-roundtrip-test: PASS");
        // The exact number catches a check that is silently no longer reached, which the PASS line
        // alone would not show. It has to be raised or lowered whenever the self-test gains or
        // loses a check.
        EXPECT_EQ(lines.filter(QRegularExpression("^ok   ")).size(), 131) << result.out.toStdString();
        EXPECT_TRUE(lines.filter(QRegularExpression("^FAIL")).isEmpty()) << result.out.toStdString();
        // The import reports go to standard error.
        EXPECT_TRUE(result.err.contains("doc1: format MVR")) << result.err.toStdString();
        // All but the copy's identifier, which comes from its new object id.
        QStringList stable = lines;
        // Only the part in parentheses is cut away, so the check itself still takes part in the
        // comparison.
        stable.replaceInStrings(QRegularExpression("doc-id uuid \\(.*\\)$"), "doc-id uuid");
        outputs << stable.join('\n');
    }
    // Fixed identifiers, models and archives: the same lines every run.
    EXPECT_EQ(outputs.at(0), outputs.at(1));
}

namespace {

// The real export, its archive then rewritten by the case's edit.
VRO::MvrExportResult exportEdited(VRO::Document *document, VRO::GeneralSceneDescription *space,
                                  VRO::DocumentAssetStore *assets, const QString &path,
                                  const VRO::MvrExportOptions &options,
                                  const std::function<void(VRO::MvrArchiveWriter &)> &edit)
{
    // The real exporter writes the file first, and the edited archive then takes its place at the
    // same path. The returned result keeps what the real export reported, so its figures do not
    // include the edit.
    VRO::MvrExportResult result = VRO::MvrExporter::exportToMvr(document, space, assets, path, options);
    VRO::MvrArchiveReader reader;
    QString error;
    bool unsupported = false;
    // A failed export or an archive that cannot be read is returned as it is, without the edit.
    if (!result.ok || !reader.open(contents(path), &error, &unsupported))
        return result;
    VRO::MvrArchiveWriter writer;
    // The entries are copied over without the scene description, because the writer takes that
    // from its sceneXml member.
    for (const QString &name : reader.entryNames()) {
        QByteArray bytes;
        if (name != QLatin1String("GeneralSceneDescription.xml") && reader.read(name, bytes))
            writer.add(name, bytes, false);
    }
    // Set before the edit runs, since most edits change this text.
    writer.sceneXml = reader.sceneXml();
    edit(writer);
    if (!writer.writeTo(path, &error)) {
        result.ok = false;
        result.error = error;
    }
    return result;
}

// The first fixture's address taken out of the file.
VRO::MvrExportResult exportWithoutAddress(VRO::Document *document, VRO::GeneralSceneDescription *space,
                                          VRO::DocumentAssetStore *assets, const QString &path,
                                          const VRO::MvrExportOptions &options)
{
    return exportEdited(document, space, assets, path, options, [](VRO::MvrArchiveWriter &writer) {
        // The address 2.101 is written as one absolute number: (2 - 1) * 512 + 101 = 613. The text
        // must match the exporter's output to the letter; otherwise nothing is replaced, the
        // self-test passes and the expected exit code of 1 is missed.
        writer.sceneXml.replace("<Address break=\"0\">613</Address>", "");
    });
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
    // Once the element is gone, the imported fixture has the address 0 where the first document
    // had 101.
    EXPECT_TRUE(text.contains("\nFAIL doc2: Spot 1 bag 'address' equals doc1 ('101' vs '0')\n")) << text.toStdString();
    // Exactly the checks the lost address touches, and the count of them.
    EXPECT_EQ(text.count(QRegularExpression("(^|\n)FAIL ")), 3) << text.toStdString();
    EXPECT_TRUE(text.contains("\nmvr-roundtrip-test: FAIL (3 check(s))\n")) << text.toStdString();
    // A check after the lost address still passes, so a failed check does not end the run.
    EXPECT_TRUE(text.contains("\nok   export #1: F2 GDTFMode is the first mode (got 'Basic')\n"));
}

namespace {

// One exporter that misbehaves, with the line it must provoke and how far the self-test gets with
// it.
struct BrokenExport
{
    const char *name;
    VRO::MvrExportFunction exporter;
    const char *failedLine; // a FAIL line the run must print
    bool summary;           // whether the run gets to its summary line
};

// A second fixture type entry added to the archive; bytes of its own, since
// the writer stores one copy of equal files.
VRO::MvrExportResult exportWithSecondGdtf(VRO::Document *document, VRO::GeneralSceneDescription *space,
                                          VRO::DocumentAssetStore *assets, const QString &path,
                                          const VRO::MvrExportOptions &options)
{
    return exportEdited(document, space, assets, path, options, [](VRO::MvrArchiveWriter &writer) {
        // The extension is in capitals, and the expected count of 2 shows that such entries are
        // found regardless of case.
        writer.add(QStringLiteral("Spare.GDTF"), QByteArrayLiteral("spare"), false);
    });
}

} // namespace

TEST(MvrRoundtrip, BrokenExportsFailTheirChecksAndReachTheLog)
{
    VRO::registerDocumentTypes();
    // The first exporter writes no file at all and only reports an error, whose text must appear
    // behind the failed check. The second one succeeds with an archive that has one entry too
    // many.
    const std::vector<BrokenExport> cases = {
        {"export fails",
         [](VRO::Document *, VRO::GeneralSceneDescription *, VRO::DocumentAssetStore *, const QString &,
            const VRO::MvrExportOptions &) {
             VRO::MvrExportResult result;
             result.ok = false;
             result.error = QStringLiteral("disk full");
             return result;
         },
         "FAIL export #1 succeeded disk full", false},
        {"two gdtf entries", exportWithSecondGdtf, "FAIL export #1: one .gdtf entry for the one fixture type (2)", true},
    };
    for (const BrokenExport &c : cases) {
        SCOPED_TRACE(c.name);
        // Both captures are made anew for each case and before the run, so neither holds lines
        // from the previous case.
        LogCapture log;
        StdStreamCapture out(stdout);
        const int code = VRO::runMvrRoundtripTest(c.exporter);
        const QByteArray bytes = out.take();
        const QStringList logged = log.linesStartingWith(QStringLiteral("mvr-roundtrip-test: "));
        EXPECT_EQ(code, 1);
        const QString text = QString::fromUtf8(bytes);
        const QStringList lines = outputLines(bytes);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.contains(QString::fromLatin1(c.failedLine))) << text.toStdString();
        if (c.summary) {
            EXPECT_TRUE(lines.last().startsWith("mvr-roundtrip-test: FAIL (")) << text.toStdString();
        } else {
            // An early end: the failed check is the last thing printed.
            EXPECT_EQ(lines.last().toStdString(), c.failedLine);
        }
        // Every failed line once in the log, and nothing else there.
        const QStringList failed = lines.filter(QRegularExpression("^FAIL "));
        // Built from the printed lines in their order. A line that is missing in the log, logged
        // twice or logged out of order makes the joined texts differ.
        QStringList expectedLog;
        for (const QString &line : failed)
            expectedLog << QStringLiteral("mvr-roundtrip-test: ") + line;
        EXPECT_EQ(logged.join('\n').toStdString(), expectedLog.join('\n').toStdString());
    }
}

namespace {

// The export with the first fixture's written matrix entry `entry` moved by
// `delta`.
VRO::MvrExportFunction exportWithF1Moved(int entry, double delta)
{
    // The values are captured by copy because the returned function is called after this one has
    // ended.
    return [entry, delta](VRO::Document *document, VRO::GeneralSceneDescription *space,
                          VRO::DocumentAssetStore *assets, const QString &path, const VRO::MvrExportOptions &options) {
        return exportEdited(document, space, assets, path, options, [entry, delta](VRO::MvrArchiveWriter &writer) {
            // Derived identifiers depend only on their two strings, so this gives the one the
            // self-test uses for its first fixture.
            const QString f1 = VRO::MvrUuid::derived(QStringLiteral("mvr-roundtrip-test"), QStringLiteral("fixture-1"));
            QString xml = QString::fromUtf8(writer.sceneXml);
            const qsizetype at = xml.indexOf(f1, 0, Qt::CaseInsensitive);
            // Takes the first matrix after the fixture's identifier. Each search starts from the
            // previous hit and passes on -1 when there is none, so one test of the last position
            // covers all three.
            const qsizetype open = at < 0 ? -1 : xml.indexOf(QLatin1String("<Matrix>"), at);
            const qsizetype close = open < 0 ? -1 : xml.indexOf(QLatin1String("</Matrix>"), open);
            VRO::MvrMatrix matrix;
            // 8 is the length of "<Matrix>", so the part between open + 8 and close is the bare
            // matrix text. If it is not found or does not parse, the scene stays unchanged, and
            // the cases that expect a failure will notice.
            if (close < 0 || !VRO::MvrMat::parse(QStringView(xml).mid(open + 8, close - open - 8), matrix))
                return;
            matrix.m[std::size_t(entry)] += delta;
            xml.replace(open + 8, close - open - 8, VRO::MvrMat::format(matrix));
            writer.sceneXml = xml.toUtf8();
        });
    };
}

} // namespace

TEST(MvrRoundtrip, PlacementsCompareWithinTheirFixedLimits)
{
    VRO::registerDocumentTypes();
    // Entries 0 to 8 are the axes and entry 9 is the origin's x in millimetres. The source has
    // 1500 there, so adding 0.0011 gives 1500.0011, while 0.0005 must still pass. For the axis,
    // 0.866025403784 + 0.000002 gives 0.866027403784, a change far smaller than the one allowed
    // for an origin.
    const struct
    {
        const char *name;
        int entry;
        double delta;
        const char *difference; // a pattern of the difference text, none when near
    } cases[] = {
        {"an origin within the limit", 9, 0.0005, nullptr},
        {"an origin past the limit", 9, 0.0011,
         R"(axis delta [0-9.e-]+, origin delta 0\.0011 mm: \{.*\{1500\.0011,2500,6000\} vs \{)"},
        {"an axis entry past the limit", 0, 2e-6,
         R"(axis delta 2e-06, origin delta [0-9.e-]+ mm: \{0\.866027403784,)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StdStreamCapture out(stdout);
        const int code = VRO::runMvrRoundtripTest(exportWithF1Moved(c.entry, c.delta));
        const QStringList lines = outputLines(out.take());
        // Matches passed and failed placement checks alike, so an empty list means that the
        // check's wording has changed and not that all is well.
        const QRegularExpression placed(QStringLiteral("^(ok  |FAIL) export #1: .* world matrix matches the source"));
        const QStringList placement = lines.filter(placed);
        ASSERT_FALSE(placement.isEmpty()) << lines.join('\n').toStdString();
        const QStringList failed = placement.filter(QRegularExpression(QStringLiteral("^FAIL ")));
        // Within the limit the whole run has to pass, not just the placement checks.
        if (!c.difference) {
            EXPECT_EQ(code, 0) << lines.join('\n').toStdString();
            EXPECT_TRUE(failed.isEmpty()) << failed.join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(code, 1);
        // Only one placement may fail, since a single fixture was moved. Failures of other checks
        // are not counted here.
        ASSERT_EQ(failed.size(), 1) << placement.join('\n').toStdString();
        EXPECT_TRUE(failed[0].contains(QRegularExpression(QString::fromLatin1(c.difference))))
            << failed[0].toStdString();
    }
}
