// The window's exports on their own: a bare window and document behind a
// fake port without an overlay, so every message reaches the status line.
#include "ImportTestSupport.h"

#include "app/FileExports.h"
#include "exchange/import/MvrExportDialog.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "storage/DocumentStore.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>

using namespace VRO;
using namespace VRO::importtest;

namespace {

// Runs the exports through a port made of lambdas and checks the dialogs they open, the files they
// leave and the messages they report. Clearing `open` makes the port answer null for the document
// and its container, as if no drawing were active. Status messages are collected in `statuses` in
// the order they arrive, and modal windows are answered by helpers that must exist before the
// export is called.
struct Fixture
{
    QMainWindow window;
    Document document;
    DocumentStore store;
    // Created from `document`, so it has to stay declared after it.
    GeneralSceneDescription *container = document.addObject<GeneralSceneDescription>();
    bool open = true;
    QStringList statuses;
    // The lambdas look at the members when they are called, not when the fixture is built, so a
    // test may change `open` afterwards.
    FileExports exports{&window,
                        {[this] { return open ? &document : nullptr; },
                         [this] { return open ? container : nullptr; }, [this] { return &store; },
                         [] { return nullptr; }, [] { return nullptr; }, [] { return nullptr; },
                         [this](const QString &text, int) { statuses << text; }}};
};

} // namespace

TEST(FileExports, AnMvrExportSaysWhatItWroteOrWhyItWroteNothing)
{
    struct Row
    {
        const char *name;
        bool open;
        bool cancel;
        const char *file;
        // The titles of the dialogs and boxes shown, in order.
        QStringList titles;
        bool written;
        // The status line's message, or the last box's text when it begins so.
        const char *message;
    };
    // The rows cover four endings: refused before the options dialog, cancelled in it, written,
    // and failed while writing. The last one needs a second box, so it lists two titles.
    const Row rows[] = {
        {"no drawing", false, false, "show.mvr", {QStringLiteral("MVR Export")}, false, "No active drawing to export."},
        {"cancelled", true, true, "show.mvr", {QStringLiteral("Export MVR")}, false, nullptr},
        {"empty design", true, false, "show.mvr", {QStringLiteral("Export MVR")}, true,
         "Exported show.mvr. Nothing in the chosen scope can be carried by MVR, so the file holds no objects."},
        {"missing folder", true, false, "missing/folder/show.mvr",
         {QStringLiteral("Export MVR"), QStringLiteral("MVR Export Failed")}, false, "Couldn't write the MVR file"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        Fixture f;
        f.open = row.open;
        const QString path = dir.filePath(QString::fromUtf8(row.file));
        // Called for the modals that open during exportMvr(). The options dialog is filled in and
        // exported unless the row cancels; anything else, such as the failure box, is closed so
        // the export can return.
        ModalAnswer answer([&](QWidget *modal) {
            auto *dialog = qobject_cast<MvrExportDialog *>(modal);
            if (dialog && !row.cancel) {
                dialog->outputEdit->setText(path);
                dialog->onExport();
            } else {
                modal->close();
            }
        });
        f.exports.exportMvr();
        EXPECT_EQ(answer.titles, row.titles) << answer.texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(QFileInfo::exists(path), row.written);
        // A null message marks the cancelled row, where the status line has to stay silent.
        if (!row.message) {
            EXPECT_TRUE(f.statuses.isEmpty());
            continue;
        }
        const QString message = QString::fromUtf8(row.message);
        // A success is reported in the status line, a refusal in a box. The text may be in the
        // first box or, for the missing folder, in the second; value(1) gives an empty string when
        // there was just one box, so the lookup stays in range.
        if (row.written)
            EXPECT_EQ(f.statuses, QStringList{message});
        else
            EXPECT_TRUE(answer.text.startsWith(message) || answer.texts.value(1).startsWith(message))
                << answer.texts.join(QLatin1Char('|')).toStdString();
    }
}

TEST(FileExports, ABatchConversionWithoutItsProgramIsReportedAsFailed)
{
    QTemporaryDir input;
    QTemporaryDir output;
    Fixture f;
    {
        // The two answers are given in the order the folders are asked for, input first and output
        // second. The inner block ends the script before the results are looked at.
        DialogScript script({input.path(), output.path()});
        f.exports.batchConvertDwg();
    }
    // Found by object name under the window after batchConvertDwg() has returned. The outcome
    // arrives later, so the test waits for the buttons to change to Close alone.
    auto *results = f.window.findChild<QDialog *>(QStringLiteral("batchConvertResults"));
    ASSERT_TRUE(results);
    auto *buttons = results->findChild<QDialogButtonBox *>();
    ASSERT_TRUE(buttons);
    // No plotsweep beside this suite: the start fails, and says so.
    ASSERT_TRUE(test::waitUntil([&] { return buttons->standardButtons() == QDialogButtonBox::Close; }));
    EXPECT_EQ(f.statuses, (QStringList{QStringLiteral("Batch converting DWG files\u2026"),
                                       QStringLiteral("Batch conversion failed: plotsweep could not be started.")}));
    // A program that never started must leave nothing behind in the output folder.
    EXPECT_TRUE(QDir(output.path()).isEmpty());
}
