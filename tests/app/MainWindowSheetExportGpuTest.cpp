/*
 * Drives sheet export on a real window by three routes: exportSheets of the window's file exports,
 * the PNG entry in the File menu, and the static exportSheetPdf. The fixture gives each test a
 * shown window with a new document and a temporary directory for output. The first two tests go
 * through withExportDialog, which runs their checks while the modal dialog is open and then
 * rejects it. Written files are judged by their content: pdfMediaBox reads the page size and
 * QImageReader decodes the images.
 */
#include "app/MainWindow.h"
#include "app/FileExports.h"
#include "app/FramelessTitleBar.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "ops/SheetOps.h"
#include "paperwork/export/ExportDialog.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/PaperProperties.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using VRO::ExportDialog;
using VRO::MainWindow;
using VRO::PaperProperties;

namespace {

// The page size of a written PDF in points, from its media box.
QSizeF pdfMediaBox(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Matches a box that starts at 0 0, so "/MediaBox [0 0 595 842]" yields 595 x 842. The first
    // box in the file is the one reported.
    const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)\\s*\\]"));
    // Latin-1 turns each byte into one character, so binary streams in the PDF cannot upset the
    // decoding of the plain text around them.
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(file.readAll()));
    // A default QSizeF is -1 x -1, so a missing file or box fails the size comparisons of the
    // callers.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// Runs `inspect` on the export dialog the next menu command opens, then
// closes it; a dialog that never shows fails the case instead of hanging.
void withExportDialog(const std::function<void(ExportDialog *)> &inspect, const std::function<void()> &open)
{
    bool seen = false;
    // Queued before open(), because open() blocks in the dialog's own event loop. The timer fires
    // inside that loop; started afterwards, it would have to wait for the dialog to close.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<ExportDialog *>(QApplication::activeModalWidget());
        if (dialog) {
            seen = true;
            // A failed ASSERT inside inspect returns from that lambda alone, so reject() still
            // runs and open() can return.
            inspect(dialog);
            dialog->reject();
        }
    });
    open();
    EXPECT_TRUE(seen) << "no export dialog";
}

// A window with a new untitled document.
class MainWindowSheetExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The document pointer is read after this call so that it names the new document.
        window.onNewDocument();
        doc = window.document();
        ASSERT_NE(doc, nullptr);
    }

    // Members are destroyed in reverse order, so the window goes before the directory that holds
    // its exported files.
    QTemporaryDir dir;
    MainWindow window;
    VRO::Document *doc = nullptr;
};

} // namespace

TEST_F(MainWindowSheetExport, MenuCommandsOpenTheDialogOnTheDocumentsSheets)
{
    const QList<PaperProperties *> before = PaperProperties::all(doc);
    // The later checks count on this: with one sheet to begin with, the combo holds two and
    // "Second" sits at index 1.
    ASSERT_EQ(before.size(), 1);
    PaperProperties *second = VRO::Ops::addSheet(doc, QStringLiteral("Second"));
    // Size and orientation are set outright because the PDF check below expects exactly A4
    // portrait.
    second->setPaperSize(0);
    second->setOrientation(0);
    VRO::Canvas2DView *paper = window.viewFrames().paperCanvas();
    ASSERT_NE(paper, nullptr);

    struct Case
    {
        int format;
        const char *file;
    };
    const Case cases[] = {{ExportDialog::Pdf, "menu.pdf"}, {ExportDialog::Png, "menu.png"}, {ExportDialog::Jpeg, "menu.jpg"}};
    for (const Case &c : cases) {
        const QString out = dir.filePath(QString::fromLatin1(c.file));
        // PNG starts from a modified document, PDF and JPEG from an unmodified one, so both a set
        // and a clear flag have to survive an export. It also clears what adding the sheet may
        // have left.
        doc->setModified(c.format == ExportDialog::Png);
        withExportDialog(
            [&](ExportDialog *d) {
                // The format values double as combo indexes, so the order of the combo entries has
                // to match them.
                EXPECT_EQ(d->formatCombo()->currentIndex(), c.format);
                ASSERT_EQ(d->sheetCombo()->count(), 2);
                EXPECT_EQ(d->sheetCombo()->itemText(1), QStringLiteral("Second"));
                // Picking a sheet shows it on the canvas and in the sheet bar.
                d->sheetCombo()->setCurrentIndex(1);
                // Checked without waiting: the canvas has to switch during setCurrentIndex, before
                // the export reads it.
                EXPECT_EQ(paper->paperProperties, second);
                VRO::SheetControlsWidget *bar = window.sidePanels().documentControls()
                                                    ? window.sidePanels().documentControls()->sheetControls()
                                                    : nullptr;
                ASSERT_NE(bar, nullptr);
                EXPECT_EQ(bar->activeSheet(), second);
                d->outputEdit()->setText(out);
                QString error;
                EXPECT_TRUE(d->performExport(&error)) << error.toStdString();
                // Back to the first sheet, so that picking "Second" in the next case is a real
                // change of sheet again.
                d->sheetCombo()->setCurrentIndex(0);
            },
            [&] { window.windowParts().fileExports->exportSheets(c.format); });
        ASSERT_TRUE(QFile::exists(out)) << c.file;
        EXPECT_EQ(doc->isModified(), c.format == ExportDialog::Png) << "the export leaves the modified flag";
        if (c.format == ExportDialog::Pdf) {
            // A4 portrait: 595 x 842 points.
            const QSizeF page = pdfMediaBox(out);
            EXPECT_NEAR(page.width(), 595.3, 1.0);
            EXPECT_NEAR(page.height(), 841.9, 1.0);
        } else {
            QImageReader reader(out);
            // The reader names the format "jpeg" although the file ends in .jpg.
            EXPECT_EQ(reader.format(), c.format == ExportDialog::Png ? QByteArray("png") : QByteArray("jpeg"));
            EXPECT_FALSE(reader.read().isNull());
        }
    }
}

// File > Export > PNG from the plan writes a sheet, not the plan: the dialog
// says which, and says when that sheet comes out blank.
TEST_F(MainWindowSheetExport, TheImageExportSaysWhichSheetItWritesAndWhenItIsBlank)
{
    QAction *png = nullptr;
    // Walks File, Export and the format entry by their exact texts, ampersands and ellipsis
    // included. A renamed entry leaves png null and the ASSERT below stops the test.
    for (QAction *menu : window.windowChrome().titleBar()->windowMenuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("&File"))
            for (QAction *item : menu->menu()->actions())
                if (item->menu() && item->text() == QStringLiteral("&Export"))
                    for (QAction *format : item->menu()->actions())
                        if (format->text() == QStringLiteral("PN&G Image\u2026"))
                            png = format;
    ASSERT_NE(png, nullptr);
    // The design view has to be showing, since the note under test tells the user that the sheet
    // is written instead of it.
    ASSERT_FALSE(window.isPaperworkMode());
    PaperProperties *first = PaperProperties::all(doc).value(0);
    ASSERT_NE(first, nullptr);
    PaperProperties *drawn = VRO::Ops::addSheet(doc, QStringLiteral("Drawn On"));
    VRO::GeneralSceneDescription *space = window.sheetContainerFor(drawn);
    ASSERT_NE(space, nullptr);
    // One member in the sheet's container is what sets this sheet apart from the blank first one.
    space->addMember(VRO::Ops::drawRectangle(doc, QPointF(0, 0), QPointF(500, 500)));

    struct Case
    {
        PaperProperties *sheet;
        bool blank;
    };
    const Case cases[] = {{first, true}, {drawn, false}};
    withExportDialog(
        [&](ExportDialog *d) {
            for (const Case &c : cases) {
                SCOPED_TRACE(c.sheet->label().toStdString());
                // The index comes from the document's sheet list, so the combo has to keep the
                // same order.
                d->sheetCombo()->setCurrentIndex(int(PaperProperties::all(doc).indexOf(c.sheet)));
                ASSERT_NE(d->sheetNote(), nullptr);
                const QString note = d->sheetNote()->text();
                // isVisibleTo asks whether the note would show with the dialog, whatever the
                // dialog's own state on screen.
                EXPECT_TRUE(d->sheetNote()->isVisibleTo(d));
                EXPECT_TRUE(note.contains(c.sheet->label())) << note.toStdString();
                EXPECT_TRUE(note.contains(QStringLiteral("not the design view"))) << note.toStdString();
                // Works both ways: the word must appear for the first sheet and be absent for the
                // drawn one.
                EXPECT_EQ(note.contains(QStringLiteral("blank")), c.blank) << note.toStdString();
                // Expected for both sheets, because a drawn rectangle is content but no viewport.
                EXPECT_EQ(note.contains(QStringLiteral("no viewport")), true) << note.toStdString();
            }
        },
        [&] { png->trigger(); });
}

TEST_F(MainWindowSheetExport, ScriptedPdfExportShowsEachSheetFirst)
{
    PaperProperties *first = PaperProperties::all(doc).value(0);
    PaperProperties *second = VRO::Ops::addSheet(doc, QStringLiteral("Tall"));
    second->setPaperSize(8);
    second->setCustomSize(200, 900);
    // The static export has no window to ask, so it is handed this callback to bring the sheet
    // onto the canvas.
    const std::function<void(PaperProperties *)> show = [this](PaperProperties *sheet) {
        window.showPaperSheet(sheet, false);
    };
    struct Case
    {
        PaperProperties *sheet;
        QSizeF mm;
    };
    // The added sheet goes first, so the second case has to switch the canvas back to the original
    // one.
    const Case cases[] = {{second, {200, 900}}, {first, {first->widthMm(), first->heightMm()}}};
    for (const Case &c : cases) {
        const QString out = dir.filePath(c.sheet->label() + QStringLiteral(".pdf"));
        EXPECT_EQ(ExportDialog::exportSheetPdf(window.viewFrames().paperCanvas(), c.sheet, show, out, 72, Qt::white,
                                               QStringLiteral("Untitled")),
                  QString());
        EXPECT_EQ(window.viewFrames().paperCanvas()->paperProperties, c.sheet);
        const QSizeF page = pdfMediaBox(out);
        // Millimetres to points: 200 / 25.4 * 72 is about 566.9 wide and 900 / 25.4 * 72 about
        // 2551.2 high, each within one point.
        EXPECT_NEAR(page.width(), c.mm.width() / 25.4 * 72, 1.0);
        EXPECT_NEAR(page.height(), c.mm.height() / 25.4 * 72, 1.0);
    }

    // The title blocks rebuilt for print leave the history whole.
    ASSERT_TRUE(doc->canUndo());
    // Undoing everything must take away the added sheet, and redoing everything must bring it
    // back. Entries lost or cut off by the exports would show in the two counts.
    while (doc->canUndo())
        doc->undo();
    EXPECT_EQ(PaperProperties::all(doc).size(), 1);
    while (doc->canRedo())
        doc->redo();
    EXPECT_EQ(PaperProperties::all(doc).size(), 2);
}
