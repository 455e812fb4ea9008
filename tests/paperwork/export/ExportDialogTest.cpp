/*
 * Drives the export dialog through its own widgets and checks the output path, image size,
 * remembered settings and presets it ends up with. A test adds sheets to a document, may seed
 * QSettings under "Export/", and then constructs the dialog, so anything meant to shape the
 * opening state has to be in place before construction. QSettings is shared state that outlives a
 * dialog, which is why it is cleared before each test and again inside loops whose rows depend on
 * the defaults. Warnings are read from a list as "title|text", and file dialogs are answered by a
 * callback while the slot that opened them is still running.
 */
#include "SheetExportSupport.h"

#include "support/FileDialogAnswer.h"
#include "support/ModalAnswer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::RecordingExportDialog;
using VRO::test::SheetDoc;

namespace {

// Answers the next file dialog with `answer`, or cancels it when that is
// empty; the dialog's title, empty when none showed.
QString answerFileDialog(const QString &answer, const std::function<void()> &open)
{
    QString title;
    // `open` blocks inside the modal dialog, so the answer is handed over beforehand and runs
    // while that dialog is up. The lambda writes to `title` by reference, which works because the
    // call returns after the dialog has closed.
    VRO::test::answerModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            // Read before either branch, so a cancelled dialog reports its title too.
            title = dialog->windowTitle();
            if (answer.isEmpty()) {
                dialog->reject();
                return;
            }
            VRO::test::typeFileDialogAnswer(dialog, answer);
            // QFileDialog redeclares accept() as protected while QDialog has it public, hence the
            // cast. The call is virtual, so QFileDialog's own handling of the typed name still
            // runs.
            static_cast<QDialog *>(dialog)->accept();
        },
        open);
    return title;
}

// GoogleTest builds a new fixture for each test, so neither sheets nor files carry over from one
// test to the next; QSettings would, and SetUp clears it.
class ExportDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VRO::test::clearExportSettings();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
        // usable folder.
        ASSERT_TRUE(dir.isValid());
    }

    // Add sheets to `t` before calling this. With `initial` null the dialog starts on the first
    // listed sheet: the file dialog test passes none for sheets A and B and gets Hall-A.png. The
    // dialog is given a raw pointer to the view of `t`, so it must be destroyed before the
    // fixture; a local unique_ptr in the test body is.
    std::unique_ptr<RecordingExportDialog> open(const QString &documentPath, ExportDialog::Format format,
                                                PaperProperties *initial = nullptr)
    {
        return std::make_unique<RecordingExportDialog>(t.view.get(), t.sheets, initial, t.activator(), documentPath,
                                                       format);
    }

    // WriteOnly truncates, so a loop can reuse one name without bytes of a longer earlier row
    // remaining. The QFile is closed on return, which puts the content on disk before the caller
    // loads it.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString file = dir.filePath(name);
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return file;
    }

    QTemporaryDir dir;
    SheetDoc t;
};

TEST_F(ExportDialogTest, SuggestedPathFollowsDocumentSheetAndFormat)
{
    // The sheet name is appended when there are several sheets and the name is not blank: one
    // sheet gives Hall.pdf, and "   " among two gives Hall.pdf as well. Characters unfit for a
    // file name become "_", so "Rig / Truss: A" turns into "Rig _ Truss_ A". Just the last suffix
    // of the document is dropped, so Hall.v2.tarn keeps "Hall.v2". Without a document path the
    // name is "export", in the remembered folder or else in the home folder.
    struct Case
    {
        QStringList sheetNames;
        // Index into sheetNames; -1 passes no initial sheet, as the row with an empty list needs.
        int selected;
        QString documentPath;
        QString lastDir; // remembered folder, empty for none
        ExportDialog::Format format;
        QString expected;
    };
    const QString home = QDir::homePath();
    const Case cases[] = {
        {{QStringLiteral("Only")}, 0, QStringLiteral("/shows/Hall.tarn"), {}, ExportDialog::Pdf,
         QStringLiteral("/shows/Hall.pdf")},
        {{QStringLiteral("A"), QStringLiteral("Rig / Truss: A")}, 1, QStringLiteral("/shows/Hall.v2.tarn"), {},
         ExportDialog::Png, QStringLiteral("/shows/Hall.v2-Rig _ Truss_ A.png")},
        {{QStringLiteral("A"), QStringLiteral("?")}, 1, QStringLiteral("/shows/Hall.tarn"), {}, ExportDialog::Jpeg,
         QStringLiteral("/shows/Hall-_.jpg")},
        {{QStringLiteral("A"), QStringLiteral("   ")}, 1, QStringLiteral("/shows/Hall.tarn"), {}, ExportDialog::Pdf,
         QStringLiteral("/shows/Hall.pdf")},
        {{QStringLiteral("Only")}, 0, QString(), {}, ExportDialog::Png, home + QStringLiteral("/export.png")},
        {{QStringLiteral("Only")}, 0, QString(), QStringLiteral("/exports"), ExportDialog::Jpeg,
         QStringLiteral("/exports/export.jpg")},
        {{}, -1, QString(), {}, ExportDialog::Pdf, home + QStringLiteral("/export.pdf")},
    };
    for (const Case &c : cases) {
        // A document per row, because the number of sheets decides whether the name gets a sheet
        // suffix.
        SheetDoc doc;
        for (const QString &name : c.sheetNames)
            doc.addSheet(name);
        // Drops the folder an earlier row may have stored, which would otherwise replace the home
        // folder in the last row.
        VRO::test::clearExportSettings();
        if (!c.lastDir.isEmpty())
            QSettings().setValue(QStringLiteral("Export/lastDir"), c.lastDir);
        PaperProperties *initial = c.selected >= 0 ? doc.sheets.at(c.selected) : nullptr;
        RecordingExportDialog d(doc.view.get(), doc.sheets, initial, doc.activator(), c.documentPath, c.format);
        EXPECT_EQ(d.outputEdit()->text(), c.expected) << c.expected.toStdString();
        // Combo indexes and Format values must stay in the same order; other tests pass the
        // enumerators straight to setCurrentIndex().
        EXPECT_EQ(d.formatCombo()->currentIndex(), int(c.format));
    }
}

TEST_F(ExportDialogTest, TypedOutputSurvivesSheetChangesButTakesTheFormatsExtension)
{
    PaperProperties *a = t.addSheet(QStringLiteral("A"));
    PaperProperties *b = t.addSheet(QStringLiteral("B"));
    auto d = open(QStringLiteral("/shows/Hall.tarn"), ExportDialog::Pdf, a);
    EXPECT_EQ(d->outputEdit()->text(), QStringLiteral("/shows/Hall-A.pdf"));
    EXPECT_EQ(t.view->paperProperties, nullptr) << "opening does not switch sheets by itself";

    d->sheetCombo()->setCurrentIndex(1);
    EXPECT_EQ(d->outputEdit()->text(), QStringLiteral("/shows/Hall-B.pdf"));
    EXPECT_EQ(t.view->paperProperties, b) << "the canvas shows the chosen sheet";

    d->outputEdit()->setFocus();
    d->outputEdit()->selectAll();
    // Real key events make QLineEdit emit textEdited, which setText() does not, so this is what a
    // user's typing looks like to the dialog.
    QTest::keyClicks(d->outputEdit(), QStringLiteral("/mine/plot.pdf"));
    d->sheetCombo()->setCurrentIndex(0);
    EXPECT_EQ(d->outputEdit()->text(), QStringLiteral("/mine/plot.pdf"));
    // A format change still replaces the extension of a typed path, while its folder and base name
    // stay.
    d->formatCombo()->setCurrentIndex(ExportDialog::Jpeg);
    EXPECT_EQ(d->outputEdit()->text(), QStringLiteral("/mine/plot.jpg"));
    // Page 0 holds the PDF options and page 1 serves both image formats, with the JPEG quality row
    // hidden for PNG.
    EXPECT_EQ(d->optionPages()->currentIndex(), 1);
    // isHidden() rather than isVisible(): nothing here shows the dialog, and a child of an unshown
    // window is never visible, whatever its own state.
    EXPECT_FALSE(d->jpegQualitySpin()->isHidden());
    d->formatCombo()->setCurrentIndex(ExportDialog::Png);
    EXPECT_EQ(d->outputEdit()->text(), QStringLiteral("/mine/plot.png"));
    EXPECT_TRUE(d->jpegQualitySpin()->isHidden());
    EXPECT_TRUE(d->jpegQualityLabel()->isHidden());
    d->formatCombo()->setCurrentIndex(ExportDialog::Pdf);
    EXPECT_EQ(d->optionPages()->currentIndex(), 0);
}

TEST_F(ExportDialogTest, AspectLockFollowsTheSheet)
{
    struct Case
    {
        int paperSize; // -1: no sheet listed
        int orientation;
        bool widthEdit;
        int value;
        // The edited side keeps its value and the other is derived, then clamped to 16..32768.
        // Height 20 on A4 portrait gives 20 * 210 / 297 = 14.1, raised to 16; width 32768 gives a
        // height of about 46343, cut to 32768. At the limits the ratio is therefore not kept.
        QSize expected;
    };
    const Case cases[] = {
        {0, 0, true, 2100, {2100, 2970}}, // A4 portrait
        {0, 0, false, 20, {16, 20}},      // never below 16
        {-1, 0, true, 1920, {1920, 1080}}, // 16:9 without a sheet
        {1, 1, false, 297, {420, 297}},   // A3 landscape
        {0, 0, true, 32768, {32768, 32768}}, // clamped to the maximum
    };
    for (const Case &c : cases) {
        SheetDoc doc;
        if (c.paperSize >= 0)
            doc.addSheet(QStringLiteral("S"), c.paperSize, c.orientation);
        RecordingExportDialog d(doc.view.get(), doc.sheets, nullptr, doc.activator(), QString(), ExportDialog::Png);
        // The previous row unticked this box, so the check also shows that dropping a dialog
        // without exporting does not store the change.
        ASSERT_TRUE(d.keepAspectCheck()->isChecked());
        (c.widthEdit ? d.widthSpin() : d.heightSpin())->setValue(c.value);
        EXPECT_EQ(QSize(d.widthSpin()->value(), d.heightSpin()->value()), c.expected) << c.value;

        // Unlocked, the other side stays.
        d.keepAspectCheck()->setChecked(false);
        const QSize before(d.widthSpin()->value(), d.heightSpin()->value());
        d.widthSpin()->setValue(100);
        EXPECT_EQ(d.heightSpin()->value(), before.height());
    }
}

TEST_F(ExportDialogTest, RememberedSettingsOpenThroughTheAspectLock)
{
    t.addSheet(QStringLiteral("A3"), 1, 1);
    // Changes made through one QSettings object are visible at once to others in the same process,
    // so no sync() is needed before the dialog opens.
    QSettings settings;
    settings.setValue(QStringLiteral("Export/imgWidth"), 1000);
    settings.setValue(QStringLiteral("Export/imgHeight"), 1000);
    settings.setValue(QStringLiteral("Export/imgKeepAspect"), false);
    settings.setValue(QStringLiteral("Export/format"), 2);
    settings.setValue(QStringLiteral("Export/pdfDpi"), 10);
    auto d = open(QString(), ExportDialog::Png);
    // Width 1000 first sets the height to 707, then height 1000 sets the width to 1000 * 420 / 297
    // = 1414. The sizes pass through the lock although the remembered lock is off, so the box must
    // take its remembered state after them.
    EXPECT_EQ(d->widthSpin()->value(), 1414);
    EXPECT_EQ(d->heightSpin()->value(), 1000);
    EXPECT_FALSE(d->keepAspectCheck()->isChecked());
    EXPECT_EQ(d->formatCombo()->currentIndex(), 1) << "the caller's format wins";
    EXPECT_EQ(d->dpiSpin()->value(), 72) << "clamped to the range";
}

TEST_F(ExportDialogTest, ImageSizeOpensAtTheSheetsAspectWhileLocked)
{
    struct Case
    {
        int paperSize; // -1: no sheet listed
        int orientation;
        int rememberedWidth, rememberedHeight; // 0: nothing remembered
        // Traced for 1920 x 1080 on A3 landscape: width 1920 makes the height 1358, then height
        // 1080 makes the width 1080 * 420 / 297 = 1527. Applying the two in the other order would
        // end at 1920 x 1358.
        QSize expected;
    };
    // The remembered width sets the height and the remembered height then the
    // width, so even a size equal to the defaults follows the sheet.
    const Case cases[] = {
        {1, 1, 0, 0, {1527, 1080}},       // A3 landscape, first export
        {0, 0, 0, 0, {764, 1080}},        // A4 portrait
        {-1, 0, 0, 0, {1920, 1080}},      // no sheet: 16:9
        {1, 1, 1920, 1080, {1527, 1080}}, // the defaults remembered
        {1, 1, 3000, 2000, {2828, 2000}},
    };
    for (const Case &c : cases) {
        VRO::test::clearExportSettings();
        if (c.rememberedWidth > 0) {
            QSettings settings;
            settings.setValue(QStringLiteral("Export/imgWidth"), c.rememberedWidth);
            settings.setValue(QStringLiteral("Export/imgHeight"), c.rememberedHeight);
        }
        SheetDoc doc;
        if (c.paperSize >= 0)
            doc.addSheet(QStringLiteral("S"), c.paperSize, c.orientation);
        RecordingExportDialog d(doc.view.get(), doc.sheets, nullptr, doc.activator(), QString(), ExportDialog::Png);
        ASSERT_TRUE(d.keepAspectCheck()->isChecked());
        EXPECT_EQ(QSize(d.widthSpin()->value(), d.heightSpin()->value()), c.expected)
            << c.paperSize << " " << c.rememberedWidth;
    }
}

TEST_F(ExportDialogTest, PresetsRoundTripAndApplyOnlyTheirKeys)
{
    t.addSheet(QStringLiteral("A3"));
    auto d = open(QString(), ExportDialog::Jpeg);
    d->backgroundCombo()->setCurrentIndex(1);
    d->dpiSpin()->setValue(600);
    // Unlocked before the sizes are set; with the lock on, height 700 would overwrite the width of
    // 800.
    d->keepAspectCheck()->setChecked(false);
    d->widthSpin()->setValue(800);
    d->heightSpin()->setValue(700);
    d->jpegQualitySpin()->setValue(42);
    const QString file = dir.filePath(QStringLiteral("p.json"));
    ASSERT_TRUE(d->savePresetFile(file));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(f.readAll()).object();
    // QJsonObject::keys() returns the names sorted, so the expected list has to be alphabetical.
    // It also pins that neither the sheet nor the output path goes into a preset.
    EXPECT_EQ(saved.keys(), (QStringList{"background", "format", "imgHeight", "imgKeepAspect", "imgWidth",
                                         "jpgQuality", "pdfDpi"}));

    // Opened as PDF so that the format and the option page have to change through the load.
    auto e = open(QString(), ExportDialog::Pdf);
    ASSERT_TRUE(e->loadPresetFile(file));
    EXPECT_EQ(e->formatCombo()->currentIndex(), 2);
    EXPECT_EQ(e->optionPages()->currentIndex(), 1);
    EXPECT_EQ(e->backgroundCombo()->currentIndex(), 1);
    EXPECT_EQ(e->dpiSpin()->value(), 600);
    EXPECT_EQ(QSize(e->widthSpin()->value(), e->heightSpin()->value()), QSize(800, 700));
    EXPECT_FALSE(e->keepAspectCheck()->isChecked());
    EXPECT_EQ(e->jpegQualitySpin()->value(), 42);

    // Absent keys leave their control alone, and numbers out of range are clamped. Width 5 becomes
    // 16 while the height stays 1080 with the lock ticked, so a preset's sizes are applied without
    // the lock adjusting the other side.
    struct Case
    {
        // A value of the wrong type is not skipped: the string "600" counts as 0 and is clamped to
        // 72 dpi, and "yes" unticks the lock. Fractions are cut off, so 75.9 gives 75.
        const char *json;
        // For format and background, -1 means no entry is selected, which is what QComboBox does
        // with an index outside its list, such as 7.
        int format, background, dpi, width, height, quality;
        bool keep;
    };
    // Starting each time from PNG, white, 300 dpi, 1527 x 1080 (A3 landscape
    // locked), 90 %.
    const Case cases[] = {
        {R"({"jpgQuality": 50})", 1, 0, 300, 1527, 1080, 50, true},
        {R"({"imgWidth": 5})", 1, 0, 300, 16, 1080, 90, true},
        {R"({"format": 7})", -1, 0, 300, 1527, 1080, 90, true},
        {R"({"format": -1, "background": 3})", -1, -1, 300, 1527, 1080, 90, true},
        {R"({"pdfDpi": "600", "imgKeepAspect": "yes"})", 1, 0, 72, 1527, 1080, 90, false},
        {R"({"imgHeight": 1e300, "imgWidth": -1e300})", 1, 0, 300, 16, 32768, 90, true},
        {R"({"jpgQuality": 75.9, "imgKeepAspect": true})", 1, 0, 300, 1527, 1080, 75, true},
        {R"({"unknown": {"deep": [1, 2, 3]}})", 1, 0, 300, 1527, 1080, 90, true},
    };
    for (const Case &c : cases) {
        VRO::test::clearExportSettings();
        auto g = open(QString(), ExportDialog::Png);
        // Odd values and unknown keys still count as a successful load; refusal is for content
        // that is not an acceptable JSON object.
        ASSERT_TRUE(g->loadPresetFile(write(QStringLiteral("case.json"), c.json))) << c.json;
        EXPECT_EQ(g->formatCombo()->currentIndex(), c.format) << c.json;
        EXPECT_EQ(g->backgroundCombo()->currentIndex(), c.background) << c.json;
        EXPECT_EQ(g->dpiSpin()->value(), c.dpi) << c.json;
        EXPECT_EQ(g->widthSpin()->value(), c.width) << c.json;
        EXPECT_EQ(g->heightSpin()->value(), c.height) << c.json;
        EXPECT_EQ(g->jpegQualitySpin()->value(), c.quality) << c.json;
        EXPECT_EQ(g->keepAspectCheck()->isChecked(), c.keep) << c.json;
    }

    // No format selected: the export fails with no text of its own.
    auto g = open(QString(), ExportDialog::Png);
    ASSERT_TRUE(g->loadPresetFile(write(QStringLiteral("f7.json"), R"({"format": 7})")));
    // A writable path, so the missing file at the end is down to the unselected format and not to
    // the destination.
    g->outputEdit()->setText(dir.filePath(QStringLiteral("x.png")));
    g->onExport();
    EXPECT_EQ(g->warnings, QStringList{QStringLiteral("Export Failed|Unknown error")});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.png"))));
}

TEST_F(ExportDialogTest, DamagedPresetsAreRefusedAndChangeNothing)
{
    t.addSheet(QStringLiteral("A3"));
    struct Case
    {
        const char *name;
        // A QByteArray and not a C string, because the "binary" row starts with a zero byte. Its
        // explicit length of 5 keeps that byte and what follows; otherwise the row would equal
        // "empty".
        QByteArray bytes;
        const char *errorStart;
    };
    // The array, null and number rows are well-formed JSON but not objects. The "huge" row is a
    // proper object of just over 200000 bytes, refused for its size with the same message.
    const Case cases[] = {
        {"empty", QByteArray(), "Preset is not valid JSON:\n"},
        {"array", "[1, 2]", "Preset is not valid JSON:\n"},
        {"null", "null", "Preset is not valid JSON:\n"},
        {"number", "42", "Preset is not valid JSON:\n"},
        {"truncated", R"({"format": 1, "jpgQu)", "Preset is not valid JSON:\n"},
        {"binary", QByteArray("\x00\xff\xfe{\x01", 5), "Preset is not valid JSON:\n"},
        {"trailing junk", R"({"format": 1} xyz)", "Preset is not valid JSON:\n"},
        {"deep nesting", QByteArray(100000, '['), "Preset is not valid JSON:\n"},
        {"huge", "{\"format\": 1, \"pad\": \"" + QByteArray(200000, 'a') + "\"}", "Preset is not valid JSON:\n"},
    };
    for (const Case &c : cases) {
        auto d = open(QString(), ExportDialog::Png);
        // Taken before the load, so the comparison holds whatever size the sheet's aspect gives.
        const QSize before(d->widthSpin()->value(), d->heightSpin()->value());
        QString error;
        EXPECT_FALSE(d->loadPresetFile(write(QStringLiteral("bad.json"), c.bytes), &error)) << c.name;
        // Only the start is compared, since the text after the line break varies with the damage.
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.errorStart))) << c.name << ": " << error.toStdString();
        EXPECT_EQ(d->formatCombo()->currentIndex(), 1) << c.name;
        EXPECT_EQ(QSize(d->widthSpin()->value(), d->heightSpin()->value()), before) << c.name;
        EXPECT_EQ(d->jpegQualitySpin()->value(), 90) << c.name;
    }

    auto d = open(QString(), ExportDialog::Png);
    const QString missing = dir.filePath(QStringLiteral("missing.json"));
    QString error;
    EXPECT_FALSE(d->loadPresetFile(missing, &error));
    EXPECT_EQ(error, QStringLiteral("Could not open preset file:\n") + missing);
    EXPECT_FALSE(d->loadPresetFile(dir.path(), &error)) << "a folder is no preset";

    // The folder "none" does not exist, and saving must fail without creating it.
    const QString unwritable = dir.filePath(QStringLiteral("none/p.json"));
    EXPECT_FALSE(d->savePresetFile(unwritable, &error));
    EXPECT_EQ(error, QStringLiteral("Could not open file for writing:\n") + unwritable);
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_F(ExportDialogTest, FileDialogsFeedTheOutputAndThePresets)
{
    t.addSheet(QStringLiteral("A"));
    t.addSheet(QStringLiteral("B"));
    auto d = open(QStringLiteral("/shows/Hall.tarn"), ExportDialog::Png);

    // Cancelling "Export As" changes nothing; an answer is the user's choice.
    EXPECT_EQ(answerFileDialog(QString(), [&] { d->onBrowseOutput(); }), QStringLiteral("Export As"));
    EXPECT_EQ(d->outputEdit()->text(), QStringLiteral("/shows/Hall-A.png"));
    const QString chosen = dir.filePath(QStringLiteral("chosen.png"));
    answerFileDialog(chosen, [&] { d->onBrowseOutput(); });
    EXPECT_EQ(d->outputEdit()->text(), chosen);
    // A path picked in the dialog is kept like a typed one: switching to sheet B no longer
    // suggests Hall-B.png.
    d->sheetCombo()->setCurrentIndex(1);
    EXPECT_EQ(d->outputEdit()->text(), chosen);

    // A preset saved through its dialog loads back through the other.
    d->jpegQualitySpin()->setValue(33);
    const QString preset = dir.filePath(QStringLiteral("mine.json"));
    EXPECT_EQ(answerFileDialog(preset, [&] { d->onSavePreset(); }), QStringLiteral("Save Export Preset"));
    ASSERT_TRUE(QFile::exists(preset));
    auto e = open(QString(), ExportDialog::Pdf);
    EXPECT_EQ(answerFileDialog(preset, [&] { e->onLoadPreset(); }), QStringLiteral("Load Export Preset"));
    EXPECT_EQ(e->jpegQualitySpin()->value(), 33);
    EXPECT_EQ(e->formatCombo()->currentIndex(), int(ExportDialog::Png));
    // Establishes an empty list, so the single warning expected below must come from the damaged
    // preset.
    EXPECT_TRUE(e->warnings.isEmpty());

    // A damaged one is reported under the dialog's title.
    const QString bad = write(QStringLiteral("bad.json"), "[]");
    answerFileDialog(bad, [&] { e->onLoadPreset(); });
    // Fatal on mismatch, because first() must not be called on an empty list.
    ASSERT_EQ(e->warnings.size(), 1);
    EXPECT_TRUE(e->warnings.first().startsWith(QStringLiteral("Load Preset Failed|Preset is not valid JSON:\n")));
}

} // namespace
