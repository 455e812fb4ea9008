// Drawings brought in through File > Import > DWG / DXF and by scripts, with
// the real drawing reader beside the program: the review shows what the
// reader found, and a reader that cannot read fails the import with its own
// words.
#include "ImportTestSupport.h"

#include "app/StatusOverlay.h"
#include "exchange/import/ImportReviewDialog.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFormLayout>
#include <QLabel>

#include <cmath>
#include <limits>

using namespace VRO;
using namespace VRO::importtest;

namespace {

// VRO_TEST_DATA_DIR has to be a string literal from the build, because the compiler joins it to
// "/dwg" here.
const QString kDwgDir = QStringLiteral(VRO_TEST_DATA_DIR "/dwg");

// The review's rows before its options, as "label value".
QStringList reviewRows(QDialog *review)
{
    QStringList rows;
    auto *form = review->findChild<QFormLayout *>();
    // A review without a form gives an empty list, so the caller's comparison fails and prints the
    // rows it expected.
    if (!form)
        return rows;
    for (int i = 0; i < form->rowCount(); ++i) {
        QLayoutItem *label = form->itemAt(i, QFormLayout::LabelRole);
        QLayoutItem *field = form->itemAt(i, QFormLayout::FieldRole);
        auto *labelText = label ? qobject_cast<QLabel *>(label->widget()) : nullptr;
        auto *fieldText = field ? qobject_cast<QLabel *>(field->widget()) : nullptr;
        // Either item can be missing and either widget can be something other than a label. Such a
        // row is left out, which keeps the option rows with their edit widgets out of the result.
        if (labelText && fieldText)
            rows << labelText->text() + QLatin1Char(' ') + fieldText->text();
    }
    return rows;
}

// Searches all descendants of the window by the visible text, so the ampersand of the shortcut and
// the single ellipsis character must match exactly. Gives null when the menu entry has another
// text.
QAction *importDrawingAction(MainWindow &window)
{
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text() == QStringLiteral("&DWG / DXF\u2026"))
            return action;
    return nullptr;
}

// Points the reader at a helper folder without the DWG library while alive.
struct NoDwgHelper
{
    // The folder member is constructed before this body runs, so its path exists when the variable
    // is set. On the way out the variable is unset first and the folder is removed after that.
    NoDwgHelper() { qputenv("VRO_DWG_HELPER", empty.path().toLocal8Bit()); }
    ~NoDwgHelper() { qunsetenv("VRO_DWG_HELPER"); }
    QTemporaryDir empty;
};

} // namespace

// Each sample gets its own window, so the undo stack, the log and the boxes of one drawing can't
// leak into the checks of the next.
TEST(MainWindowDwgImport, DwgSampleShowsItsReleaseUnitsAndCountsInTheReview)
{
    struct Row
    {
        const char *file;
        QStringList rows;
    };
    const QString dot = QStringLiteral("  \u00B7  ");
    const Row samples[] = {
        {"sample_AC1015.dwg",
         {"File: sample_AC1015.dwg", "Format: AutoCAD DWG / DXF 2000", "DWG version: 2000",
          "Drawing units: Inches (in)", "Contents: 21 Layers" + dot + "23 Blocks" + dot + "144 Entities"}},
        {"sample_AC1032.dwg",
         {"File: sample_AC1032.dwg", "Format: AutoCAD DWG / DXF 2018", "DWG version: 2018",
          "Drawing units: Inches (in)", "Contents: 19 Layers" + dot + "23 Blocks" + dot + "145 Entities"}},
    };
    for (const Row &sample : samples) {
        SCOPED_TRACE(sample.file);
        ShownWindow shown;
        Document *document = shown.window.document();
        // The growth of the undo stack is the sign that the import is done, so its size is taken
        // before the action runs. The wait below needs a larger number, and the last step's name
        // is checked after it.
        const qsizetype undoBefore = document->undoStackNames().size();
        QAction *action = importDrawingAction(shown.window);
        ASSERT_TRUE(action);
        QStringList seen;
        // Capture has to start before the action is triggered, or the first of the three blocks
        // could be missed.
        LogCapture importLog("vro.import");
        DialogScript answers({kDwgDir + QLatin1Char('/') + QString::fromLatin1(sample.file)}, true);
        // The rows are copied while the review is at hand and compared after the import. The
        // callback holds a reference to `seen`, which is declared before the script and so
        // outlives it.
        answers.seeReview = [&](QDialog *review) { seen = reviewRows(review); };
        action->trigger();
        ASSERT_TRUE(waitFor([&] { return document->undoStackNames().size() > undoBefore; }, 60000))
            << answers.titles.join(QLatin1Char('|')).toStdString() << answers.boxTexts.join('|').toStdString();
        EXPECT_EQ(answers.reviews, 1);
        // Joining the rows into one string makes a failure print both lists whole, and a missing,
        // extra or reordered row fails as well as a wrong value.
        EXPECT_EQ(seen.join(QLatin1Char('\n')).toStdString(), sample.rows.join(QLatin1Char('\n')).toStdString());
        EXPECT_EQ(document->undoStackNames().last(), QStringLiteral("Import DWG"));
        // The sample names a picture it does not ship: that is said, and nothing else.
        EXPECT_EQ(answers.boxTexts.join('|').count(QStringLiteral("Not read: .\\image.JPG (")), 1)
            << answers.boxTexts.join('|').toStdString();
        EXPECT_EQ(answers.boxTexts.size(), 1) << answers.boxTexts.join('|').toStdString();
        // The interactive import leaves its three blocks, in order.
        EXPECT_EQ(importLog.linesStartingWith(QStringLiteral("[import] ")),
                  QStringList({QStringLiteral("[import] source ") + QString(41, QChar(0x2500)),
                               QStringLiteral("[import] parsed ") + QString(41, QChar(0x2500)),
                               QStringLiteral("[import] created ") + QString(40, QChar(0x2500))}));
    }
}

// The helper folder is set up before the window and taken down after it, so the variable holds for
// the whole import.
TEST(MainWindowDwgImport, WithoutTheDwgHelperTheReadersErrorIsTheImportsAndNoReviewShows)
{
    NoDwgHelper noHelper;
    ShownWindow shown;
    Document *document = shown.window.document();
    const QStringList undoBefore = document->undoStackNames();
    const size_t objectsBefore = document->objects().size();
    DialogScript answers({kDwgDir + QStringLiteral("/sample_AC1018.dwg")}, true);
    importDrawingAction(shown.window)->trigger();
    // A failed import adds no undo step to wait for, so here the message box is the sign that it
    // has ended.
    ASSERT_TRUE(waitFor([&] { return !answers.boxTexts.isEmpty(); }, 60000));
    EXPECT_EQ(answers.titles.last(), QStringLiteral("Import Failed"));
    EXPECT_EQ(answers.boxTexts, QStringList{QStringLiteral("The DWG reader that comes with Tarnwick is missing from its "
                                                           "folder. Reinstall Tarnwick, or save the drawing as DXF "
                                                           "and import that.")});
    EXPECT_EQ(answers.reviews, 0);
    EXPECT_EQ(document->undoStackNames(), undoBefore);
    EXPECT_EQ(document->objects().size(), objectsBefore);
}

TEST(MainWindowDwgImport, ScriptUnitScaleThatIsNotAPositiveNumberFailsWithNoStep)
{
    QTemporaryDir dir;
    // The drawing is one LINE on layer 0 from (0, 0) to (1, 0), written as pairs of group code and
    // value. It has no HEADER section, so it states no units itself.
    const QString drawing = writeFile(dir, "plan.dxf",
                                      "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDSEC\n0\nEOF\n");
    ShownWindow shown;
    Document *document = shown.window.document();
    StatusOverlay *overlay = shown.window.windowChrome().overlay();
    const QString refused = QStringLiteral("The unit scale of the import is not a positive number.");
    struct Row
    {
        const char *name;
        QVariant scale;
        bool imports;
    };
    // All rows share one window, so the state to compare with is read again for each. The accepted
    // scale comes last: the refused rows run on a drawing with nothing imported, and the final row
    // shows that the same file and window do import.
    const Row rows[] = {
        {"zero", 0.0, false},
        {"negative", -254.0, false},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), false},
        {"infinite", std::numeric_limits<double>::infinity(), false},
        {"text", QStringLiteral("inches"), false},
        {"inches", 254.0, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QStringList undoBefore = document->undoStackNames();
        const size_t objectsBefore = document->objects().size();
        ModalAnswer anyDialog;
        LogCapture importLog("vro.import");
        shown.window.scriptImportFileConfigured(drawing, false, {{QStringLiteral("unitScale"), row.scale}});
        // The checks follow the call directly, without a wait, so a scripted import has to be
        // finished, or refused, by the time the call returns.
        if (row.imports) {
            ASSERT_EQ(document->undoStackNames().size(), undoBefore.size() + 1);
            EXPECT_EQ(document->undoStackNames().last(), QStringLiteral("Import DWG"));
            EXPECT_GT(document->objects().size(), objectsBefore);
        } else {
            // A refusal must show in the overlay and leave no trace: the same undo names, the same
            // number of objects and no transaction left open.
            EXPECT_EQ(overlay->shownTextValue(), refused);
            EXPECT_EQ(overlay->shownStateValue(), StatusOverlay::Error);
            EXPECT_EQ(document->undoStackNames(), undoBefore);
            EXPECT_EQ(document->objects().size(), objectsBefore);
            EXPECT_FALSE(document->hasActiveTransaction());
        }
        EXPECT_FALSE(anyDialog.seen);
        // A script's import without a review writes no import blocks.
        EXPECT_EQ(importLog.lines(), QStringList());
    }
}
