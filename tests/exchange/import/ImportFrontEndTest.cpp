// Importer registry, option defaults, the review dialog, the import log and
// the remembered folders.
#include "exchange/import/ImportLog.h"
#include "exchange/import/ImportReviewDialog.h"
#include "exchange/import/ImportSources.h"
#include "exchange/import/ImporterRegistry.h"
#include "exchange/import/LastDirectoryManager.h"
#include "exchange/importscheme/ImportScheme.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/LineObject.h"
#include "storage/DocumentAssetStore.h"
#include "support/LogCapture.h"
#include "support/MarkupProbe.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

using namespace VRO;

// --- registry

struct RegistryRow
{
    // Looked up exactly as written here, mixed case included, so the table itself proves the
    // case-insensitive match.
    const char *extension;
    const char *title;
    const char *lastDir;
    // Compared with scanOnGuiThread(): true for PDF, SVG and the 3D models, false for the drawing,
    // GDTF and MVR importers.
    bool guiScan;
    // Compared with requiresAssetStore(). It is not the same set as guiScan: SVG scans on the GUI
    // thread but needs no store.
    bool needsStore;
};

// Walks a table of suffixes and checks what the registry hands back for each. A suffix added to
// the registry needs a row here, since nothing derives the rows from importableExtensions().
TEST(ImporterRegistry, EachSuffixGetsItsImporterWhateverItsCase)
{
    const RegistryRow rows[] = {
        {"dwg", "Import DWG / DXF", "ImportDwg", false, false},
        {"DXF", "Import DWG / DXF", "ImportDwg", false, false},
        {"Dxf", "Import DWG / DXF", "ImportDwg", false, false},
        {"pdf", "Import PDF", "ImportPdf", true, true},
        {"SVG", "Import SVG", "ImportSvg", true, false},
        {"gdtf", "Import GDTF Fixture", "ImportGdtf", false, false},
        {"mvr", "Import MVR", "ImportMvr", false, false},
        {"glb", "Import 3D Model", "ImportModel3d", true, true},
        {"gltf", "Import 3D Model", "ImportModel3d", true, true},
        {"OBJ", "Import 3D Model", "ImportModel3d", true, true},
        {"stl", "Import 3D Model", "ImportModel3d", true, true},
        {"fbx", "Import 3D Model", "ImportModel3d", true, true},
        {"dae", "Import 3D Model", "ImportModel3d", true, true},
        {"ply", "Import 3D Model", "ImportModel3d", true, true},
        {"3DS", "Import 3D Model", "ImportModel3d", true, true},
    };
    for (const RegistryRow &row : rows) {
        SCOPED_TRACE(row.extension);
        // The second argument is the compress default. It has no bearing on the properties checked
        // here; DrawingImporterTakesTheCompressDefault tests its effect.
        const std::unique_ptr<Importer> importer = importerForExtension(QString::fromLatin1(row.extension), false);
        // A missing importer ends the whole test, not just this row, because the lines below
        // dereference it.
        ASSERT_TRUE(importer);
        EXPECT_EQ(importer->title(), QString::fromLatin1(row.title));
        EXPECT_EQ(importer->lastDirKey(), QString::fromLatin1(row.lastDir));
        EXPECT_EQ(importer->scanOnGuiThread(), row.guiScan);
        EXPECT_EQ(importer->requiresAssetStore(), row.needsStore);
        // Only checked for being non-empty; the SVG filter's exact text is pinned through the log
        // in SourceBlockNamesFileImporterAndStore.
        EXPECT_FALSE(importer->fileFilter().isEmpty());
    }
}

TEST(ImporterRegistry, UnknownSuffixesGetNone)
{
    // The near misses matter most: "dwgx" shows that a prefix is not enough, and " dwg" and "svg "
    // show that blanks are not trimmed before the lookup.
    for (const char *extension : {"", "gz", "txt", "vro", "png", "dwgx", " dwg", "svg "}) {
        SCOPED_TRACE(extension);
        EXPECT_FALSE(importerForExtension(QString::fromLatin1(extension), true));
    }
    // Only the last suffix of a name counts.
    EXPECT_FALSE(importerForExtension(QFileInfo(QStringLiteral("plan.tar.gz")).suffix(), true));
}

// MVR has an importer, as the table above shows, yet is left out of this list, so the list is
// narrower than what importerForExtension accepts.
TEST(ImporterRegistry, DropListHoldsThirteenSuffixesWithoutMvr)
{
    // Lists compare element by element, so the order is part of the check as well as the content.
    const QStringList expected{"dwg", "dxf", "pdf", "svg", "gdtf", "glb", "gltf", "obj", "stl", "fbx", "dae", "ply", "3ds"};
    EXPECT_EQ(importableExtensions(), expected);
    // Guards against a listed suffix that the registry cannot serve.
    for (const QString &extension : importableExtensions())
        EXPECT_TRUE(importerForExtension(extension, false)) << extension.toStdString();
}

TEST(ImporterRegistry, DrawingImporterTakesTheCompressDefault)
{
    // Both values are tried, since an importer that ignored the argument would still pass with one
    // of them.
    for (bool compress : {false, true}) {
        const std::unique_ptr<Importer> importer = importerForExtension(QStringLiteral("dxf"), compress);
        // The concrete type is needed for options(). The pointer is borrowed: importer keeps
        // ownership and must stay alive while dwg is used.
        auto *dwg = dynamic_cast<DwgImportSource *>(importer.get());
        ASSERT_TRUE(dwg);
        // Nothing scanned names no units, so they are asked as well.
        const QList<ImportOption> options = dwg->options(ImportReport{});
        // Asserted before indexing, as options[0] and options[1] would be out of range on a
        // shorter list.
        ASSERT_EQ(options.size(), 2);
        EXPECT_EQ(options[0].key, QStringLiteral("unitScale"));
        EXPECT_EQ(options[1].key, QStringLiteral("compress"));
        EXPECT_EQ(options[1].defaultOn, compress);
    }
}

// --- option defaults of a run without review

TEST(ImportParams, DefaultsThenOverridesByKey)
{
    ImportOption toggle;
    toggle.key = "flip";
    toggle.kind = ImportOption::Toggle;
    toggle.defaultOn = true;
    // kind is left at its default, which is handled as a choice: the result is taken from
    // choiceValues, not from defaultOn.
    ImportOption units;
    units.key = "unitScale";
    units.choiceValues = {1.0, 10.0, 25.4};
    // Past the end on purpose. With three values the index clamps to 2, which gives 25.4.
    units.defaultIndex = 7;
    ImportOption negative;
    negative.key = "layer";
    negative.choiceValues = {"a", "b"};
    // Below the range on purpose: it clamps to 0, which gives "a".
    negative.defaultIndex = -3;
    // A choice without values has nothing to clamp to, so its key must be absent from the result
    // rather than present with an invalid value.
    ImportOption empty;
    empty.key = "nothing";
    ImportOption hidden = toggle;
    hidden.key = "hidden";
    // Visibility does not filter defaults: "hidden" still appears in each expected map, with its
    // own defaultOn of false.
    hidden.visible = false;
    hidden.defaultOn = false;

    struct Row
    {
        const char *name;
        // Laid over the defaults by key. A value need not be among the option's choices: 0.001 is
        // accepted for unitScale although the choices are 1.0, 10.0 and 25.4.
        QMap<QString, QVariant> overrides;
        ImportParams expected;
    };
    const Row rows[] = {
        {"defaults clamp the index and skip options without values",
         {},
         {{"flip", true}, {"unitScale", 25.4}, {"layer", "a"}, {"hidden", false}}},
        {"a given value replaces the default",
         {{"unitScale", 0.001}},
         {{"flip", true}, {"unitScale", 0.001}, {"layer", "a"}, {"hidden", false}}},
        {"an unknown key passes through",
         {{"extra", "kept"}, {"flip", false}},
         {{"flip", false}, {"unitScale", 25.4}, {"layer", "a"}, {"hidden", false}, {"extra", "kept"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Whole maps are compared, so a surplus key fails just as a missing or wrong one does.
        // That is how the absence of "nothing" is checked.
        EXPECT_EQ(defaultImportParams({toggle, units, negative, empty, hidden}, row.overrides), row.expected);
    }
}

// --- review dialog

TEST(ImportReviewDialog, ContentsLineNamesCountsAndSkips)
{
    struct Row
    {
        // Each entry is the plural name, the count, the number skipped and, optionally, the
        // singular name.
        QList<ImportCategory> categories;
        QString expected;
    };
    // The singular is used only for a count of 1 and only when given: {"Trusses", 1, 0, "Truss"}
    // reads "1 Truss", while {"Pages", 1, 0} stays "1 Pages". A skip count of 0 or -1 adds no
    // bracket, and no categories at all give an empty line.
    const Row rows[] = {
        {{}, QString()},
        {{{"Shapes", 120, 0}}, QStringLiteral("120 Shapes")},
        {{{"Shapes", 120, 0}, {"Gradients", 3, 2}}, QStringLiteral("120 Shapes  \u00B7  3 Gradients (2 skipped)")},
        {{{"Layers", 4, -1}}, QStringLiteral("4 Layers")},
        {{{"Trusses", 1, 0, "Truss"}, {"Fixtures", 2, 0, "Fixture"}}, QStringLiteral("1 Truss  \u00B7  2 Fixtures")},
        {{{"Shapes", 1, 1, "Shape"}}, QStringLiteral("1 Shape (1 skipped)")},
        {{{"Pages", 1, 0}}, QStringLiteral("1 Pages")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ImportReviewDialog::contentsText(row.categories), row.expected);
}

namespace {

// Gathers the text of every label at any depth below the dialog. Callers test only whether a text
// is contained, so they don't depend on the order of the labels.
QStringList labelTexts(const QWidget &dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

} // namespace

TEST(ImportReviewDialog, RowsFollowTheReport)
{
    // An empty report leaves out the rows it has no data for, while the file name and the warnings
    // box remain.
    ImportReport bare;
    ImportReviewDialog plain(QStringLiteral("/some/folder/plan.svg"), bare, {});
    const QStringList plainTexts = labelTexts(plain);
    EXPECT_TRUE(plainTexts.contains(QStringLiteral("plan.svg")));
    // Labels are matched by their whole text, so this rules out a label holding the bare path, not
    // one that has the path inside a longer text.
    EXPECT_FALSE(plainTexts.contains(QStringLiteral("/some/folder/plan.svg")));
    EXPECT_FALSE(plainTexts.contains(QStringLiteral("Format:")));
    EXPECT_FALSE(plainTexts.contains(QStringLiteral("Contents:")));
    // The box is there even without warnings and says so, rather than being empty or missing.
    EXPECT_EQ(plain.findChild<QPlainTextEdit *>()->toPlainText(), QStringLiteral("No warnings."));
    EXPECT_TRUE(plain.selectedParams().isEmpty());
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("Import"));

    // The opposite case, with each part of the report filled. The dialog adds the colon to a
    // detail's name, so "DWG version" is looked for as "DWG version:".
    ImportReport full;
    full.format = "SVG Image";
    full.details = {{"DWG version", "2018"}};
    full.categories = {{"Shapes", 2, 0}};
    full.warnings = {"first", "second"};
    ImportReviewDialog rich(QStringLiteral("plan.svg"), full, {});
    const QStringList richTexts = labelTexts(rich);
    for (const char *text : {"Format:", "SVG Image", "DWG version:", "2018", "Contents:", "2 Shapes"})
        EXPECT_TRUE(richTexts.contains(QString::fromUtf8(text))) << text;
    // One warning per line, in the order of the report.
    EXPECT_EQ(rich.findChild<QPlainTextEdit *>()->toPlainText(), QStringLiteral("first\nsecond"));
}

// Fourteen mode names make a long row: it wraps, and the dialog stays a size
// that fits a screen.
TEST(ImportReviewDialog, LongRowsWrapInsteadOfWideningTheDialog)
{
    ImportReport report;
    report.format = "GDTF Fixture";
    QStringList modes;
    for (int i = 1; i <= 14; ++i)
        modes << QStringLiteral("Extended Mode %1 (%2 channels, 16 bit)").arg(i).arg(10 + i);
    // All fourteen names are joined into a single value, so the dialog has one very long row
    // rather than fourteen short ones.
    report.details = {{"Modes", modes.join(QStringLiteral(", "))}};
    for (int i = 0; i < 12; ++i)
        report.categories.append({QStringLiteral("Geometry Kind %1").arg(i), 3 + i, 0});
    ImportReviewDialog dialog(QStringLiteral("fixture.gdtf"), report, {});
    // Gives the dialog its preferred size without showing it, so that width() below reports a
    // laid-out size.
    dialog.adjustSize();
    EXPECT_LE(dialog.sizeHint().width(), 800);
    EXPECT_LE(dialog.width(), 800);
    // The row is found by the start of its text, which is the first mode's name because the names
    // were joined in order.
    QLabel *row = nullptr;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("Extended Mode 1 ")))
            row = label;
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->wordWrap());
    EXPECT_EQ(row->text(), modes.join(QStringLiteral(", "))) << "every mode is still listed";
}

// A file's name and what its scan read are shown as they stand: markup in
// them is neither rendered nor allowed to load the files it names.
TEST(ImportReviewDialog, TextFromTheFileIsShownAsItStands)
{
    // The folder is deleted when dir goes out of scope, so it is declared ahead of the dialog and
    // outlives it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString loads = test::tallImageMarkup(dir);
    // An empty result would make the check pointless, as there would be no markup to refuse, so
    // the test stops there.
    ASSERT_FALSE(loads.isEmpty());
    // Read as rich text this would be a tall label of many short lines, which makes a rendered
    // version easy to tell by its size hint. It holds no slash, so it can also serve as a file
    // name below.
    const QString breaks = QStringLiteral("a<br><br><br><br><br><br><br><br>b");
    // Rendered, this would be a bold "5 < 6". Shown as it stands, it keeps both the tags and the
    // entity.
    const QString escaped = QStringLiteral("<b>5 &lt; 6</b>");
    ImportReport report;
    report.format = breaks;
    report.details = {{"Manufacturer", loads}, {"Fixture", escaped}};
    report.categories = {{breaks, 1, 0}};
    // The test creates no file of this name; the dialog only needs the path to take the name from.
    ImportReviewDialog dialog(dir.filePath(breaks + QStringLiteral(".gdtf")), report, {});
    dialog.adjustSize();
    // One entry for each place where text from the file ends up: file name, format, two details
    // and the contents line.
    const QStringList expected = {breaks + QStringLiteral(".gdtf"), breaks, loads, escaped,
                                  QStringLiteral("1 ") + breaks};
    // Collected before the loop below creates its comparison labels under the same parents, so
    // none of those can slip in.
    QList<QLabel *> marked;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text().contains(QLatin1Char('<')))
            marked << label;
    QStringList shown;
    for (QLabel *label : marked) {
        SCOPED_TRACE(label->text().toStdString());
        shown << label->text();
        // Laid out exactly as the same characters typed in: no image, no
        // line breaks or bold taken from markup.
        QLabel asTyped(label->parentWidget());
        // Set explicitly because a QLabel otherwise guesses the format from the text and would
        // render this markup as well, making both sides equal for the wrong reason.
        asTyped.setTextFormat(Qt::PlainText);
        // Wrapping and maximum width both influence the size hint, so they are copied and the text
        // format is left as the thing under test.
        asTyped.setWordWrap(label->wordWrap());
        asTyped.setMaximumWidth(label->maximumWidth());
        asTyped.setText(label->text());
        EXPECT_EQ(label->sizeHint(), asTyped.sizeHint());
    }
    // Sorting both sides makes the comparison independent of label order, while a missing, altered
    // or doubled label still fails.
    std::sort(shown.begin(), shown.end());
    QStringList sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(shown, sortedExpected);
}

TEST(ImportReviewDialog, OptionEditorsAndChosenValues)
{
    // Three labels but only two values: the combo offers just the two entries that have a value,
    // so "m" cannot be chosen.
    ImportOption three;
    three.key = "units";
    three.label = "Units";
    three.visible = true;
    three.choiceLabels = {"mm", "cm", "m"};
    three.choiceValues = {1.0, 10.0};
    three.defaultIndex = 1;
    // Here the dialog differs from defaultImportParams. An index past the end falls back to the
    // first entry, giving 1.0, and is not clamped to the last one, which would give 10.0.
    ImportOption outOfRange = three;
    outOfRange.key = "scale";
    outOfRange.defaultIndex = 5;
    // A label without a value gives an empty combo. Its key is still reported, with an invalid
    // value, whereas defaultImportParams leaves such a key out.
    ImportOption noValues;
    noValues.key = "empty";
    noValues.visible = true;
    noValues.choiceLabels = {"x"};
    ImportOption toggle;
    toggle.key = "flip";
    toggle.label = "Flip";
    toggle.kind = ImportOption::Toggle;
    toggle.defaultOn = true;
    toggle.visible = true;
    // An invisible option gets no editor and no entry in selectedParams(), again unlike
    // defaultImportParams, which keeps it.
    ImportOption hidden = toggle;
    hidden.key = "secret";
    hidden.visible = false;
    // Reuses the key of the first option with another kind and value, for the duplicate-key check
    // at the end.
    ImportOption sameKeyLater = toggle;
    sameKeyLater.key = "units";
    sameKeyLater.defaultOn = false;

    ImportReviewDialog dialog(QStringLiteral("a.dxf"), ImportReport{},
                              {three, outOfRange, noValues, toggle, hidden});
    // Children come back in the order they were added, so combos[0], [1] and [2] stand for
    // "units", "scale" and "empty".
    const QList<QComboBox *> combos = dialog.findChildren<QComboBox *>();
    ASSERT_EQ(combos.size(), 3);
    EXPECT_EQ(combos[0]->count(), 2);
    EXPECT_EQ(combos[0]->currentIndex(), 1);
    EXPECT_EQ(combos[1]->currentIndex(), 0);
    EXPECT_EQ(combos[2]->count(), 0);
    ASSERT_EQ(dialog.findChildren<QCheckBox *>().size(), 1);

    ImportParams params = dialog.selectedParams();
    EXPECT_EQ(params.value("units"), QVariant(10.0));
    EXPECT_EQ(params.value("scale"), QVariant(1.0));
    // contains() is checked next to isValid() because value() also returns an invalid QVariant for
    // a key that isn't there.
    EXPECT_TRUE(params.contains("empty"));
    EXPECT_FALSE(params.value("empty").isValid());
    EXPECT_EQ(params.value("flip"), QVariant(true));
    EXPECT_FALSE(params.contains("secret"));

    // selectedParams() reads the editors at the time of the call, so changing them and asking
    // again must give the new values.
    combos[0]->setCurrentIndex(0);
    dialog.findChild<QCheckBox *>()->setChecked(false);
    params = dialog.selectedParams();
    EXPECT_EQ(params.value("units"), QVariant(1.0));
    EXPECT_EQ(params.value("flip"), QVariant(false));

    // Both options write to "units" and the later one wins: the combo's 10.0 is replaced by the
    // toggle's false.
    ImportReviewDialog twice(QStringLiteral("a.dxf"), ImportReport{}, {three, sameKeyLater});
    EXPECT_EQ(twice.selectedParams().value("units"), QVariant(false));
}

TEST(ImportReviewDialog, FrameRowOrderTooltipsAndButtons)
{
    ImportReport report;
    report.format = "AutoCAD DWG / DXF 2018";
    // "Drawing units" is the name of a detail and also the label of an option below. Both rows
    // must appear; neither replaces the other.
    report.details = {{"DWG version", "2018"}, {"Drawing units", "Unknown"}};
    report.categories = {{"Layers", 3, 0}};
    ImportOption units;
    units.key = "unitScale";
    units.label = "Drawing units";
    units.visible = true;
    units.choiceLabels = {"mm"};
    units.choiceValues = {10.0};
    units.toolTip = "scene units per drawing unit";
    ImportOption compress;
    compress.key = "compress";
    compress.label = "Compress";
    compress.kind = ImportOption::Toggle;
    compress.visible = true;
    compress.toolTip = "fold wipeouts";

    ImportReviewDialog dialog(QStringLiteral("/a/b/plan.dwg"), report, {units, compress});
    EXPECT_EQ(dialog.minimumWidth(), 460);
    auto *outer = qobject_cast<QVBoxLayout *>(dialog.layout());
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->spacing(), 10);
    EXPECT_EQ(outer->contentsMargins(), QMargins(16, 16, 16, 16));
    // The rows are read through the form layout rather than with findChildren, because only the
    // layout ties a label to its field and fixes the order.
    auto *form = dialog.findChild<QFormLayout *>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->rowWrapPolicy(), QFormLayout::WrapLongRows);
    EXPECT_EQ(form->labelAlignment(), Qt::AlignRight | Qt::AlignVCenter);
    // Rows in order: file, format, details, contents, then the options.
    QStringList rows;
    for (int i = 0; i < form->rowCount(); ++i) {
        QLayoutItem *label = form->itemAt(i, QFormLayout::LabelRole);
        QLayoutItem *field = form->itemAt(i, QFormLayout::FieldRole);
        // A row may lack a label item or a plain label widget. It then counts as empty text, which
        // is what the checkbox row expects.
        auto *labelText = label ? qobject_cast<QLabel *>(label->widget()) : nullptr;
        QWidget *fieldWidget = field ? field->widget() : nullptr;
        // The class name stands in for editors that have no text of their own, so the units row
        // reads "Drawing units:|QComboBox".
        QString fieldText = fieldWidget ? QString::fromUtf8(fieldWidget->metaObject()->className()) : QString();
        if (auto *text = qobject_cast<QLabel *>(fieldWidget))
            fieldText = text->text();
        else if (auto *check = qobject_cast<QCheckBox *>(fieldWidget))
            fieldText = QStringLiteral("[check] ") + check->text();
        rows << (labelText ? labelText->text() : QString()) + QLatin1Char('|') + fieldText;
    }
    EXPECT_EQ(rows, QStringList({"File:|plan.dwg", "Format:|AutoCAD DWG / DXF 2018", "DWG version:|2018",
                                 "Drawing units:|Unknown", "Contents:|3 Layers", "Drawing units:|QComboBox",
                                 "|[check] Compress"}));
    EXPECT_EQ(dialog.findChild<QComboBox *>()->toolTip(), QStringLiteral("scene units per drawing unit"));
    EXPECT_EQ(dialog.findChild<QCheckBox *>()->toolTip(), QStringLiteral("fold wipeouts"));
    // defaultOn was not set for this option, so the box starts unchecked.
    EXPECT_FALSE(dialog.findChild<QCheckBox *>()->isChecked());
    auto *warnings = dialog.findChild<QPlainTextEdit *>();
    EXPECT_TRUE(warnings->isReadOnly());
    // Equal minimum and maximum pin the height, so a long list of warnings cannot stretch the
    // dialog.
    EXPECT_EQ(warnings->minimumHeight(), 100);
    EXPECT_EQ(warnings->maximumHeight(), 100);

    // "Import" accepts, Cancel rejects.
    struct Press
    {
        const char *name;
        // Finds the button to press, or returns null when it is missing, which the loop asserts
        // before clicking. Cancel is looked up as a standard button, Import by its text together
        // with the accept role.
        std::function<QAbstractButton *(QDialogButtonBox *)> button;
        int result;
    };
    const Press presses[] = {
        {"Import",
         [](QDialogButtonBox *box) {
             for (QAbstractButton *b : box->buttons())
                 if (b->text() == QStringLiteral("Import") && box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                     return b;
             return static_cast<QAbstractButton *>(nullptr);
         },
         QDialog::Accepted},
        {"Cancel", [](QDialogButtonBox *box) { return static_cast<QAbstractButton *>(box->button(QDialogButtonBox::Cancel)); },
         QDialog::Rejected},
    };
    for (const Press &press : presses) {
        SCOPED_TRACE(press.name);
        // A new dialog for each press, since a click finishes the dialog and sets its result.
        ImportReviewDialog review(QStringLiteral("plan.dwg"), report, {});
        // A new QDialog already has the result Rejected, so without this the Cancel row would pass
        // even if the button did nothing.
        review.setResult(-1);
        auto *box = review.findChild<QDialogButtonBox *>();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->buttons().size(), 2);
        QAbstractButton *button = press.button(box);
        ASSERT_TRUE(button);
        button->click();
        EXPECT_EQ(review.result(), press.result);
    }
}

// --- import log


TEST(ImportLog, CategoryWritesFromInformationUp)
{
    const QLoggingCategory &category = lcImport();
    // Repeated calls must return the same object, so that filter rules and captures act on the one
    // category.
    EXPECT_EQ(&category, &lcImport());
    EXPECT_STREQ(category.categoryName(), "vro.import");
    // Debug is off by default while information and everything above it is on; the blocks tested
    // below rely on that.
    EXPECT_FALSE(category.isDebugEnabled());
    EXPECT_TRUE(category.isInfoEnabled());
    EXPECT_TRUE(category.isWarningEnabled());
    EXPECT_TRUE(category.isCriticalEnabled());
}

TEST(ImportLog, ParsedAndCreatedBlocks)
{
    // The rule is shortened as the word grows, so the headers line up: 16 characters plus 41 for
    // "parsed" and 17 plus 40 for "created", 57 in both cases.
    const QString parsedHeader = QStringLiteral("[import] parsed ") + QString(41, QChar(0x2500));
    const QString createdHeader = QStringLiteral("[import] created ") + QString(40, QChar(0x2500));
    EXPECT_EQ(parsedHeader.size(), 57);

    ImportReport nothing;
    // This flag is looked at before the failure wording: the report isn't ok and carries an error,
    // yet the line reads "nothing to import" and not "FAILED".
    nothing.nothingToImport = true;
    nothing.error = "empty drawing";
    ImportReport failed;
    failed.error = "bad";
    ImportReport bare;
    bare.ok = true;
    // Copies bare to take over ok = true, without which the report would be written as failed.
    ImportReport rich = bare;
    rich.format = "SVG Image";
    rich.details = {{"Version", "1.1"}};
    // One category without skips and one with, since the bracketed count is written only when
    // something was skipped.
    rich.categories = {{"Shapes", 5, 0}, {"Gradients", 3, 3}};
    rich.warnings = {"w1"};
    struct Row
    {
        ImportReport report;
        QStringList lines;
    };
    const Row rows[] = {
        {nothing, {parsedHeader, "  result  : nothing to import - empty drawing"}},
        {failed, {parsedHeader, "  result  : FAILED - bad"}},
        {bare, {parsedHeader, "  result  : ok"}},
        {rich,
         {parsedHeader, "  result  : ok", "  format  : SVG Image", "  info    : Version = 1.1",
          "  content : Shapes = 5", "  content : Gradients = 3 ( 3 skipped )", "  warning : w1"}},
    };
    for (const Row &row : rows) {
        // Made anew for each row, so lines() holds nothing from the row before.
        LogCapture capture("vro.import");
        ImportLog::report(QStringLiteral("x.svg"), row.report);
        EXPECT_EQ(capture.lines(), row.lines);
    }

    ImportOutcome failedOutcome;
    failedOutcome.error = "gone";
    // Notes belong to a successful run; after a failure only the result line follows the header.
    failedOutcome.notes = {"ignored"};
    {
        LogCapture capture("vro.import");
        ImportLog::outcome(QStringLiteral("x.svg"), failedOutcome);
        EXPECT_EQ(capture.lines(), QStringList({createdHeader, "  result  : FAILED - gone"}));
    }
    ImportOutcome done;
    done.ok = true;
    // A null entry is counted but gets no line of its own, hence "objects : 1" with nothing listed
    // beneath it.
    done.createdObjects = {nullptr};
    done.assets = {{"id1", "model"}};
    done.notes = {"n"};
    {
        LogCapture capture("vro.import");
        ImportLog::outcome(QStringLiteral("x.svg"), done);
        EXPECT_EQ(capture.lines(),
                  QStringList({createdHeader, "  objects : 1", "  assets  : 1", "    - id1 ( model )", "  note    : n"}));
    }

    // Objects with and without a label; the unlabelled line ends in a blank.
    registerDocumentTypes();
    // The document owns the objects. plain, named and the list in built only borrow them, so it
    // has to live through both outcome() calls that use built.
    Document document;
    DocumentObject *plain = document.addObject(std::make_unique<LineObject>());
    plain->setLabel(QString());
    DocumentObject *named = document.addObject(std::make_unique<LineObject>());
    named->setLabel(QStringLiteral("Batten 1"));
    ImportOutcome built;
    built.ok = true;
    // The null sits between two real objects to show that it is skipped without ending the list:
    // three are counted, two are listed.
    built.createdObjects = {plain, nullptr, named};
    {
        LogCapture capture("vro.import");
        ImportLog::outcome(QStringLiteral("x.dxf"), built);
        EXPECT_EQ(capture.lines(), QStringList({createdHeader, "  objects : 3",
                                              "    - LineObject " + plain->id().toString() + " ",
                                              "    - LineObject " + named->id().toString() + " \"Batten 1\"",
                                              "  assets  : 0"}));
    }

    // Silenced by a rule, nothing at all is written.
    QLoggingCategory::setFilterRules(QStringLiteral("vro.import.info=false"));
    {
        LogCapture capture("vro.import");
        ImportLog::report(QStringLiteral("x.svg"), rich);
        ImportLog::outcome(QStringLiteral("x.dxf"), built);
        // The context has no store, placement or file behind it, which is enough here because
        // nothing may be written.
        ImportLog::source(QStringLiteral("x.svg"), SvgImportSource(), ImportContext());
        EXPECT_EQ(capture.lines(), QStringList());
    }
    // Filter rules apply to the whole process, so they are cleared again; otherwise later tests
    // that capture this category would see no lines.
    QLoggingCategory::setFilterRules(QString());
}

TEST(ImportLog, SourceBlockNamesFileImporterAndStore)
{
    QTemporaryDir dir;
    // The upper-case suffix tells two lines apart: the name line keeps "plan.SVG" as it is, the
    // format line gives "svg".
    const QString path = dir.filePath("plan.SVG");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(16384, 'x'));
    // Closed before the log looks at the file, so that all 16384 bytes have reached the disk and
    // the size line is right.
    file.close();
    SvgImportSource importer;
    ImportContext context;
    context.placement = QPointF(120.5, -3.25);
    LogCapture capture("vro.import");
    ImportLog::source(path, importer, context);
    // The lines are checked by index below, so their number has to be certain first.
    ASSERT_EQ(capture.lines().size(), 9);
    EXPECT_EQ(capture.lines()[0], QStringLiteral("[import] source ") + QString(41, QChar(0x2500)));
    EXPECT_EQ(capture.lines()[3], QStringLiteral("  dir     : ") + QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(capture.lines()[2], QStringLiteral("  name    : plan.SVG"));
    EXPECT_EQ(capture.lines()[4], QStringLiteral("  type    : Import SVG"));
    EXPECT_EQ(capture.lines()[5], QStringLiteral("  format  : svg ( SVG Image (*.svg) )"));
    EXPECT_EQ(capture.lines()[1], QStringLiteral("  file    : ") + QDir::toNativeSeparators(path));
    // Built with the system locale like the log line, since the number format differs from one
    // machine to another. The raw byte count after it doesn't depend on the locale.
    EXPECT_EQ(capture.lines()[6], QStringLiteral("  size    : ")
                                    + QLocale::system().formattedDataSize(16384, 2, QLocale::DataSizeIecFormat)
                                    + QStringLiteral(" ( 16384 bytes )"));
    EXPECT_EQ(capture.lines()[7], QStringLiteral("  store   : none  requiresStore: no"));
    EXPECT_EQ(capture.lines()[8], QStringLiteral("  placeAt : 120.5 , -3.25"));
}

// Runs store present or absent against store needed or not. The two halves of the store line are
// independent, and a missing store that is needed is only reported here, not refused.
TEST(ImportLog, SourceStoreAndPlacementForms)
{
    DocumentAssetStore store;
    struct Row
    {
        const char *name;
        bool withStore;
        bool pdf; // the PDF importer needs a store
        // The values cover the number format as well: six significant digits, with an exponent for
        // large and tiny values, so 1234567 reads 1.23457e+06 and 1e-9 reads 1e-09.
        QPointF placement;
        QString storeLine;
        QString placeLine;
    };
    const Row rows[] = {
        {"no store, not needed", false, false, QPointF(0, 0), "  store   : none  requiresStore: no", "  placeAt : 0 , 0"},
        {"store, not needed", true, false, QPointF(1234567, -0.5), "  store   : present  requiresStore: no",
         "  placeAt : 1.23457e+06 , -0.5"},
        {"no store, needed", false, true, QPointF(-3.25, 1e-9), "  store   : none  requiresStore: yes",
         "  placeAt : -3.25 , 1e-09"},
        {"store, needed", true, true, QPointF(10, 20), "  store   : present  requiresStore: yes", "  placeAt : 10 , 20"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ImportContext context;
        // Borrowed by the context; store is declared outside the loop and outlives each use.
        context.assetStore = row.withStore ? &store : nullptr;
        context.placement = row.placement;
        std::unique_ptr<Importer> importer = importerForExtension(row.pdf ? "pdf" : "svg", false);
        ASSERT_TRUE(importer);
        LogCapture capture("vro.import");
        // A file that does not exist still gets its block, with size 0.
        ImportLog::source(QStringLiteral("/nowhere/gone.") + (row.pdf ? "pdf" : "svg"), *importer, context);
        ASSERT_EQ(capture.lines().size(), 9);
        // Only the end is compared, because the readable size in front of it depends on the
        // locale.
        EXPECT_TRUE(capture.lines()[6].endsWith(QStringLiteral("( 0 bytes )"))) << capture.lines()[6].toStdString();
        EXPECT_EQ(capture.lines()[7], row.storeLine);
        EXPECT_EQ(capture.lines()[8], row.placeLine);
    }
}

// --- remembered folders

namespace {

// Puts exactly these bytes in the file, creating its folder if needed. The file is flushed and
// closed when the helper returns, so a manager made afterwards reads the full content. A failed
// ASSERT here leaves only the helper; the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST(LastDirectoryManager, DamagedFilesGiveAnEmptyMap)
{
    // The tests in this group all work on this one path, so each sets the state it needs first and
    // clears it away at the end.
    const QString path = LastDirectoryManager::filePath();
    struct Row
    {
        const char *name;
        QByteArray bytes;
        const char *key;
        // An empty string means no folder is remembered, which is also the answer for a key the
        // file doesn't hold.
        const char *expected;
    };
    // Whatever is wrong with the file, asking for a folder must give an empty string instead of
    // failing. The binary row passes its length because the literal starts with a zero byte, at
    // which the plain constructor would stop and leave an empty array.
    const Row rows[] = {
        {"valid", R"({"ImportSvg": "/a/b"})", "ImportSvg", "/a/b"},
        {"number and empty string", R"({"ImportSvg": 5, "OpenProject": ""})", "ImportSvg", ""},
        {"array", R"(["/a"])", "ImportSvg", ""},
        {"empty file", "", "ImportSvg", ""},
        {"truncated", R"({"ImportSvg": "/a)", "ImportSvg", ""},
        {"binary", QByteArray("\x00\xff\xfe{\"", 5), "ImportSvg", ""},
        {"nested object", R"({"ImportSvg": {"x": "/a"}})", "ImportSvg", ""},
        {"case differs", R"({"importsvg": "/a"})", "ImportSvg", ""},
        {"deep nesting", QByteArray(100000, '['), "ImportSvg", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(path, row.bytes);
        // A new manager for each row, so no folder from an earlier file can be carried over.
        LastDirectoryManager manager;
        EXPECT_EQ(manager.dir(QString::fromLatin1(row.key)), QString::fromUtf8(row.expected));
    }
    QFile::remove(path);
}

TEST(LastDirectoryManager, SetDirSavesAtOnceAndIgnoresEmptyFolders)
{
    const QString path = LastDirectoryManager::filePath();
    // Valid JSON but not an object: it gives no folders, and its bytes differ from anything setDir
    // would write, so the check below notices any save.
    writeFile(path, "[1]");
    LastDirectoryManager manager;
    EXPECT_TRUE(manager.dir("ImportSvg").isEmpty());
    // An empty folder is dropped before the save, which leaves even this unusable file as it was.
    manager.setDir("ImportSvg", QString());
    QFile untouched(path);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), QByteArray("[1]"));
    untouched.close();

    manager.setDir("ImportSvg", "/drawings");
    // Keys are case-sensitive, so this adds a second entry and doesn't overwrite the first.
    manager.setDir("importsvg", "/other");
    // A second manager sees only what is on disk. The first one still exists, so the entries must
    // have been saved by setDir and not on destruction.
    LastDirectoryManager reread;
    EXPECT_EQ(reread.dir("ImportSvg"), QStringLiteral("/drawings"));
    EXPECT_EQ(reread.dir("importsvg"), QStringLiteral("/other"));

    // The same value still rewrites the file.
    QFile::remove(path);
    // The manager already holds this value, so the file can only come back if setDir saves without
    // first comparing old and new.
    manager.setDir("ImportSvg", "/drawings");
    EXPECT_TRUE(QFileInfo::exists(path));
    QFile::remove(path);
}

TEST(LastDirectoryManager, FileIsAnIndentedObjectInKeyOrder)
{
    const QString path = LastDirectoryManager::filePath();
    QFile::remove(path);
    LastDirectoryManager manager;
    // Set in the reverse of the expected order, so the sorted output cannot come from the order of
    // insertion.
    manager.setDir(LastDirKey::kOpenProject, "/shows/b");
    manager.setDir(LastDirKey::kImportAny, "/drawings/a");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, indentation and final newline included. The file is opened without
    // text mode, so line ends aren't translated on the way in.
    EXPECT_EQ(file.readAll().toStdString(),
              "{\n    \"ImportAny\": \"/drawings/a\",\n    \"OpenProject\": \"/shows/b\"\n}\n");
    file.close();
    QFile::remove(path);
}

TEST(LastDirectoryManager, StartLineSaysWhetherTheFileExists)
{
    const QString path = LastDirectoryManager::filePath();
    const QString lead = QStringLiteral("LastDirectoryManager path: \"") + path + QStringLiteral("\" ");
    QFile::remove(path);
    struct Row
    {
        const char *name;
        bool exists;
        const char *tail;
    };
    // The order of the rows matters: "missing" relies on the removal above, and the file written
    // for "present" stays until the end of the test.
    for (const Row &row : {Row{"missing", false, "(not found)"}, Row{"present", true, "(exists)"}}) {
        SCOPED_TRACE(row.name);
        if (row.exists)
            writeFile(path, R"({"ImportDwg": "/plans"})");
        // Has to exist before the manager, which writes the line while it is constructed.
        // "default" is Qt's category for messages logged without one.
        LogCapture capture("default");
        LastDirectoryManager manager;
        // The whole capture is compared, so start-up must write this one line and no other.
        EXPECT_EQ(capture.lines(), QStringList{lead + QString::fromLatin1(row.tail)});
        EXPECT_EQ(manager.dir(LastDirKey::kImportDwg), row.exists ? QStringLiteral("/plans") : QString());
    }
    QFile::remove(path);
}

TEST(LastDirectoryManager, UnwritableFileKeepsTheFolderForTheRun)
{
    const QString path = LastDirectoryManager::filePath();
    // A leftover file has to go first, since mkpath cannot create a folder where a file of that
    // name stands.
    QFile::remove(path);
    // A folder where the file should be: the save cannot open it.
    ASSERT_TRUE(QDir().mkpath(path));
    LastDirectoryManager manager;
    manager.setDir(LastDirKey::kImportPdf, "/papers");
    // The value is kept in memory although the save failed, so the folder is remembered for as
    // long as this manager lives.
    EXPECT_EQ(manager.dir(LastDirKey::kImportPdf), QStringLiteral("/papers"));
    EXPECT_TRUE(QFileInfo(path).isDir());
    // Asserted because a folder left at this path would make every later save in this group fail.
    ASSERT_TRUE(QDir(path).removeRecursively());
}

namespace {

// Global because a Qt message handler is a plain function and can carry no state of its own.
int g_heardBelow = 0;
void countBelow(QtMsgType, const QMessageLogContext &, const QString &)
{
    ++g_heardBelow;
}

} // namespace

// The import log is read in tests through a capture of its category, often
// inside one of every line: nested captures each take their own lines, and
// the handler below them hears each line once.
TEST(ImportLog, NestedCapturesEachTakeTheirLinesAndTheHandlerBelowHearsEachOnce)
{
    g_heardBelow = 0;
    // Installed ahead of the captures so that it lies beneath them; the previous handler is kept
    // for restoring at the end.
    const QtMessageHandler before = qInstallMessageHandler(countBelow);
    {
        // Without a category it takes lines from all of them, "made" included, although the inner
        // capture takes that one too.
        LogCapture all;
        {
            LogCapture import("vro.import");
            qCInfo(lcImport) << "made";
            qInfo() << "elsewhere";
            // "elsewhere" goes to the default category, so the inner capture must leave it out.
            EXPECT_EQ(import.lines(), QStringList{QStringLiteral("made")});
        }
        qInfo() << "after";
        EXPECT_EQ(all.lines(), (QStringList{QStringLiteral("made"), QStringLiteral("elsewhere"), QStringLiteral("after")}));
    }
    // Logged after both captures are gone: it reaches the counter only if they put back the
    // handler they found.
    qInfo() << "gone";
    qInstallMessageHandler(before);
    // "made", "elsewhere", "after" and "gone" make four. A line passed down once by each capture
    // would push the count higher, a swallowed one would lower it.
    EXPECT_EQ(g_heardBelow, 4);
}
