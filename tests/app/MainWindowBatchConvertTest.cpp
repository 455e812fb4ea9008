// The Debug menu's batch conversion with plotsweep beside the program (this
// suite has a folder of its own with a copy of it): the printed report in
// the results window, the window kept responsive while the tool reads, and
// Cancel ending the tool.
#include "ImportTestSupport.h"

#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

using namespace VRO;
using namespace VRO::importtest;

namespace {

// The macro has to be a string literal, since it is joined to "/dwg" at compile time.
const QString kSamples = QStringLiteral(VRO_TEST_DATA_DIR "/dwg");

// Borrowed pointers into the results window, null where a widget was not found. Tests assert all
// three before use and must not touch them once the window has been deleted.
struct BatchWindow {
    QDialog *results = nullptr;
    QPlainTextEdit *text = nullptr;
    QDialogButtonBox *buttons = nullptr;

    // The state is read from the buttons: Cancel alone means the tool is still running, and Close
    // takes its place when it ends.
    bool running() const { return buttons && buttons->standardButtons() == QDialogButtonBox::Cancel; }
};

BatchWindow startBatch(MainWindow &window, const QString &input, const QString &output)
{
    {
        // The script is in place before the command asks for its folders, input first and output
        // second. The block ends it before the results window is looked up.
        DialogScript script({input, output});
        window.onBatchConvertDwg();
    }
    BatchWindow b;
    // The command returns while the tool may still be reading, so callers wait on the text or on
    // running().
    b.results = window.findChild<QDialog *>(QStringLiteral("batchConvertResults"));
    if (b.results) {
        b.text = b.results->findChild<QPlainTextEdit *>();
        b.buttons = b.results->findChild<QDialogButtonBox *>();
    }
    return b;
}

TEST(MainWindowBatchConvert, SamplesFolderShowsThePrintedReport)
{
    QTemporaryDir output;
    ShownWindow shown;
    const BatchWindow b = startBatch(shown.window, kSamples, output.path());
    ASSERT_TRUE(b.results && b.text && b.buttons);
    // The window answers while the tool reads: progress lines arrive one by one.
    EXPECT_TRUE(test::waitUntil([&] { return b.text->toPlainText().contains("Processing: sample_AC1014.dwg"); }, 60000));
    ASSERT_TRUE(test::waitUntil([&] { return !b.running(); }, 180000)) << "plotsweep did not end";
    EXPECT_EQ(shown.window.statusBar()->currentMessage(), QStringLiteral("Batch conversion complete."));
    const QString printed = b.text->toPlainText();
    QFile report(output.filePath("conversion_report.md"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    // The progress lines come first, so the report file is compared with the end of the printed
    // text only.
    EXPECT_TRUE(printed.endsWith(QString::fromUtf8(report.readAll()))) << printed.toStdString();
    // The count is tied to the samples folder: adding a drawing there changes the 7.
    EXPECT_TRUE(printed.contains("**Converted:** 7  |  **Failed:** 0")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("| sample_AC1032.dwg | 2018 | "));
    EXPECT_EQ(b.buttons->standardButtons(), QDialogButtonBox::Close);
    b.buttons->button(QDialogButtonBox::Close)->click();
    // Looked up by name again, because the pointers in b are no longer valid once the closed
    // window is deleted.
    EXPECT_TRUE(test::waitUntil([&] { return !shown.window.findChild<QDialog *>("batchConvertResults"); }));
}

TEST(MainWindowBatchConvert, CancelEndsTheToolAndKeepsWhatItPrinted)
{
    QTemporaryDir input, output;
    // Enough drawings that the tool is still reading when Cancel comes.
    for (int copy = 0; copy < 6; ++copy)
        for (const char *release : {"AC1015", "AC1018", "AC1032"})
            ASSERT_TRUE(QFile::copy(kSamples + QStringLiteral("/sample_%1.dwg").arg(release),
                                    input.filePath(QStringLiteral("%1_%2.dwg").arg(copy).arg(release))));
    ShownWindow shown;
    const BatchWindow b = startBatch(shown.window, input.path(), output.path());
    ASSERT_TRUE(b.results && b.text && b.buttons);
    // Six copies of three releases make 18 drawings. Waiting for the second name, 0_AC1018.dwg,
    // means that 0_AC1015.dwg already has its result line, which must survive the cancel.
    ASSERT_TRUE(test::waitUntil([&] { return b.text->toPlainText().contains("Processing: 0_AC1018.dwg"); }, 60000))
        << b.text->toPlainText().toStdString();
    // Had the tool already ended, there would be no Cancel button to click on the next line.
    ASSERT_TRUE(b.running());
    b.buttons->button(QDialogButtonBox::Cancel)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !b.running(); }, 10000));
    EXPECT_EQ(shown.window.statusBar()->currentMessage(), QStringLiteral("Batch conversion failed: cancelled."));
    EXPECT_TRUE(b.text->toPlainText().startsWith("Processing: 0_AC1015.dwg ... OK")) << b.text->toPlainText().toStdString();
    EXPECT_FALSE(b.text->toPlainText().contains("# DWG Batch Conversion Report"));
    EXPECT_FALSE(QFile::exists(output.filePath("conversion_report.md"))) << "the tool ended before its report";
    EXPECT_TRUE(b.results->isVisible()) << "the results window stays";
    b.results->close();
}

// Closing the results window must act like Cancel. Twelve copies named 00.dwg to 11.dwg keep the
// tool busy, and the close comes once 01.dwg is being read.
TEST(MainWindowBatchConvert, ClosingTheResultsWhileReadingEndsTheTool)
{
    QTemporaryDir input, output;
    for (int copy = 0; copy < 12; ++copy)
        ASSERT_TRUE(QFile::copy(kSamples + "/sample_AC1032.dwg", input.filePath(QStringLiteral("%1.dwg").arg(copy, 2, 10, QChar('0')))));
    ShownWindow shown;
    const BatchWindow b = startBatch(shown.window, input.path(), output.path());
    ASSERT_TRUE(b.results && b.text && b.buttons);
    ASSERT_TRUE(test::waitUntil([&] { return b.text->toPlainText().contains("Processing: 01.dwg"); }, 60000));
    ASSERT_TRUE(b.running());
    b.results->close();
    // Waits on a lookup by name, since b.results may be deleted at any moment after the close.
    ASSERT_TRUE(test::waitUntil([&] { return !shown.window.findChild<QDialog *>("batchConvertResults"); }));
    // The message comes once the tool has been ended and waited for.
    EXPECT_EQ(shown.window.statusBar()->currentMessage(), QStringLiteral("Batch conversion failed: cancelled."));
    EXPECT_FALSE(QFile::exists(output.filePath("conversion_report.md")));
}

} // namespace
