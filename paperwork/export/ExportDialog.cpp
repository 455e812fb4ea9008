/*
 * Writes one sheet to a PDF, PNG or JPEG file, either from the dialog or, through exportSheetPdf,
 * without it. In the dialog the controls hold the settings; performExport reads them, puts the
 * title blocks into print mode and hands over to exportPdf or exportImage. Both PDF routes end in
 * renderSheetPdfToFile. The drawing is taken from the canvas, so the chosen sheet has to be made
 * active there before an export starts. Output goes through QSaveFile and is committed last, so a
 * failed export does not leave half a file at the target path.
 */
#include "paperwork/export/ExportDialog.h"

#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"
#include "canvas/PrintTextureScope.h"
#include "canvas/ViewportPrintPass.h"
#include "platform/files/SaveFile.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/Viewport.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// The size boxes start at this value and roundedAtLeast16 gives nothing smaller.
constexpr int kMinPixels = 16;
// At 32768 by 32768 with four bytes a pixel an image needs 4 GiB, which is why exportImage checks
// that its buffer was really made.
constexpr int kMaxPixels = 32768;
// Stands in when a sheet has no positive width and height, so the size handlers never divide by
// zero.
constexpr double kDefaultAspect = 16.0 / 9.0;
// A preset is a handful of numbers; anything larger is not one.
constexpr qint64 kMaxPresetBytes = 64 * 1024;

// The error pointer may be null; the caller then learns of a failure from the return value alone.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Title blocks print their fields for the length of one export: a field
// without a value prints empty rather than its display name. Everything,
// the document's modified flag included, is as before when it ends.
class PrintModeExportScope
{
public:
    // The mode an instance had before the export. The pointer does not own the instance, which
    // must therefore stay alive until the scope ends.
    struct Saved
    {
        TitleBlockInstance *instance = nullptr;
        int renderMode = 0;
    };

    PrintModeExportScope(Document *document, const QString &fileName)
        : m_document(document)
        , m_fileName(fileName)
    {
        // Without a document nothing is recorded, and the destructor then has nothing to put back.
        if (!m_document)
            return;
        // Read before the first block is touched, because changing and regenerating blocks can
        // itself mark the document as modified.
        m_wasModified = m_document->isModified();
        QList<TitleBlockInstance *> instances;
        for (const auto &object : m_document->objects())
            if (auto *instance = qobject_cast<TitleBlockInstance *>(object.get()))
                instances.append(instance);
        // The instances were gathered first so that no block is regenerated while the document's
        // object list is being walked.
        for (TitleBlockInstance *instance : instances) {
            m_saved.append({instance, instance->renderMode()});
            instance->setRenderMode(1);
            instance->regenerate(m_document, m_fileName);
        }
    }

    // Restores the modes first and the modified flag last, or regenerating the blocks could leave
    // the document marked by a mere export. A document that had unsaved changes before keeps its
    // mark.
    ~PrintModeExportScope()
    {
        for (const Saved &saved : std::as_const(m_saved)) {
            saved.instance->setRenderMode(saved.renderMode);
            saved.instance->regenerate(m_document, m_fileName);
        }
        if (m_document)
            m_document->setModified(m_wasModified);
    }

    // A copy would restore the same blocks a second time when it ends.
    PrintModeExportScope(const PrintModeExportScope &) = delete;
    PrintModeExportScope &operator=(const PrintModeExportScope &) = delete;

private:
    Document *m_document = nullptr;
    QString m_fileName;
    QList<Saved> m_saved;
    bool m_wasModified = false;
};

// Characters that cannot stand in a file name on every desktop.
QString safeSheetName(const QString &name)
{
    // The label "A/1: Plan" becomes "A_1_ Plan". A blank label comes out empty, and
    // suggestedDefaultPath then adds no suffix.
    QString out = name;
    for (QChar &c : out)
        if (QStringLiteral("\"*/:<>?\\|").contains(c))
            c = QLatin1Char('_');
    return out.trimmed();
}

// Every value other than Png and Jpeg gives pdf, a combo box without a selection included.
QString extensionFor(int format)
{
    switch (format) {
    case ExportDialog::Png: return QStringLiteral("png");
    case ExportDialog::Jpeg: return QStringLiteral("jpg");
    default: return QStringLiteral("pdf");
    }
}

// The drawing comes from the sheet the canvas shows and the paper from the
// chosen one: they must be the same sheet, or the file holds one sheet's
// drawing under another's name and size.
bool canvasShows(const Canvas2DView *view, const PaperProperties *sheet, QString *error)
{
    // Compares the objects and not their labels, since two sheets can carry the same name.
    if (view->paperProperties == sheet)
        return true;
    setError(error, ExportDialog::tr("The paper canvas does not show the sheet \"%1\"").arg(sheet->label()));
    return false;
}

int roundedAtLeast16(double value)
{
    // For a sheet of 420 by 297 mm a width of 1920 gives 1920 / 1.4141 = 1357.7, so a height of
    // 1358. A result above the upper limit is cut by the spin box that receives it.
    return std::max(kMinPixels, static_cast<int>(std::lround(value)));
}

// Every pixel of a 32-bit page covers it fully.
bool opaque(const QImage &image)
{
    // An image of another depth is judged by its format alone: with an alpha channel it counts as
    // see-through, whatever its pixels hold.
    if (image.depth() != 32)
        return !image.hasAlphaChannel();
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The first pixel that is not fully covered settles the answer, so only an opaque
            // image is scanned to its end.
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

} // namespace

// The order of the steps counts. The widgets must exist before settings are loaded into them, and
// the given sheet and format are applied after the settings so that they win over the remembered
// ones. The suggested path comes after all of these because it is built from both.
ExportDialog::ExportDialog(Canvas2DView *paperCanvas, QList<PaperProperties *> sheets, PaperProperties *initialSheet,
                           std::function<void(PaperProperties *)> activateSheet, const QString &documentPath,
                           Format format, QWidget *parent)
    : ThemedDialog(parent)
    , m_canvas(paperCanvas)
    , m_sheets(std::move(sheets))
    , m_activate(std::move(activateSheet))
    , m_documentPath(documentPath)
{
    setWindowTitle(tr("Export"));
    setModal(true);
    buildUi();
    loadLastUsedSettings();
    // A sheet that is null or not in the list gives -1, and the combo box then keeps its first
    // entry.
    const int initialIndex = initialSheet ? int(m_sheets.indexOf(initialSheet)) : -1;
    if (initialIndex >= 0 && initialIndex != m_sheet->currentIndex())
        m_sheet->setCurrentIndex(initialIndex);
    if (m_format->currentIndex() != int(format))
        m_format->setCurrentIndex(int(format));
    m_output->setText(suggestedDefaultPath());
    m_outputChosen = false;
    // Typing emits textEdited but setText does not, so a path the dialog fills in by itself does
    // not count as the user's choice.
    connect(m_output, &QLineEdit::textEdited, this, [this] { m_outputChosen = true; });
    updateSheetNote();
}

void ExportDialog::updateSheetNote()
{
    PaperProperties *sheet = selectedSheet();
    if (!sheet) {
        m_sheetNote->clear();
        return;
    }
    const QString name = sheet->label().isEmpty() ? tr("(unnamed sheet)") : sheet->label();
    QString text = tr("Writes the sheet \u201c%1\u201d as laid out in Paperwork, not the design view.").arg(name);
    bool anything = false;
    bool viewport = false;
    // Both flags rise only for an object that is not null. A sheet without a scene description, or
    // with nothing but null links, therefore counts as empty.
    if (const GeneralSceneDescription *space = GeneralSceneDescription::findForSheet(sheet->document(), sheet))
        for (DocumentObject *object : space->objectsLink().linkedObjects()) {
            anything = anything || object;
            viewport = viewport || dynamic_cast<const Viewport *>(object);
        }
    if (!anything)
        text += QLatin1Char(' ')
                + tr("It has nothing on it and no viewport: the file will be blank. Place a viewport on the sheet in "
                     "Paperwork to export the plan.");
    else if (!viewport)
        text += QLatin1Char(' ') + tr("It has no viewport: the plan is not on it.");
    m_sheetNote->setText(text);
}

void ExportDialog::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setContentsMargins(12, 12, 12, 8);
    form->setSpacing(8);
    outer->addLayout(form);

    m_format = new QComboBox(this);
    // The order must match the Format enum, because the current index is compared with and set
    // from its values. The background list below depends on its enum in the same way.
    m_format->addItems({tr("PDF"), tr("PNG"), tr("JPEG")});
    form->addRow(tr("Format:"), m_format);

    m_sheet = new QComboBox(this);
    // A null sheet still gets an entry, so that an index in the combo box is also the position in
    // m_sheets.
    for (PaperProperties *sheet : std::as_const(m_sheets))
        m_sheet->addItem(sheet && !sheet->label().isEmpty() ? sheet->label() : tr("(unnamed sheet)"));
    form->addRow(tr("Sheet:"), m_sheet);
    // Opened from the plan, the export still writes a sheet: a user who
    // expects the plan is told what comes out instead.
    m_sheetNote = new QLabel(this);
    m_sheetNote->setObjectName(QStringLiteral("export-sheet-note"));
    m_sheetNote->setWordWrap(true);
    form->addRow(QString(), m_sheetNote);

    auto *outputRow = new QHBoxLayout;
    outputRow->setContentsMargins(0, 0, 0, 0);
    outputRow->setSpacing(4);
    m_output = new QLineEdit(this);
    auto *browse = new QPushButton(tr("Browse\u2026"), this);
    outputRow->addWidget(m_output, 1);
    outputRow->addWidget(browse);
    form->addRow(tr("Output:"), outputRow);

    m_background = new QComboBox(this);
    m_background->addItems({tr("White"), tr("Black"), tr("Transparent (PNG only)")});
    form->addRow(tr("Background:"), m_background);

    m_pages = new QStackedWidget(this);
    auto *pdfPage = new QWidget(m_pages);
    auto *pdfForm = new QFormLayout(pdfPage);
    pdfForm->setContentsMargins(0, 0, 0, 0);
    m_dpi = new QSpinBox(pdfPage);
    m_dpi->setRange(kMinDpi, kMaxDpi);
    m_dpi->setValue(300);
    m_dpi->setSuffix(tr(" dpi"));
    pdfForm->addRow(tr("Resolution:"), m_dpi);
    auto *imagePage = new QWidget(m_pages);
    auto *imageForm = new QFormLayout(imagePage);
    imageForm->setContentsMargins(0, 0, 0, 0);
    m_width = new QSpinBox(imagePage);
    m_width->setRange(kMinPixels, kMaxPixels);
    m_width->setValue(1920);
    m_width->setSuffix(tr(" px"));
    imageForm->addRow(tr("Width:"), m_width);
    m_height = new QSpinBox(imagePage);
    m_height->setRange(kMinPixels, kMaxPixels);
    m_height->setValue(1080);
    m_height->setSuffix(tr(" px"));
    imageForm->addRow(tr("Height:"), m_height);
    m_keepAspect = new QCheckBox(tr("Lock to sheet aspect"), imagePage);
    m_keepAspect->setChecked(true);
    imageForm->addRow(QString(), m_keepAspect);
    m_qualityLabel = new QLabel(tr("JPEG Quality:"), imagePage);
    m_quality = new QSpinBox(imagePage);
    m_quality->setRange(1, 100);
    m_quality->setValue(90);
    m_quality->setSuffix(tr(" %"));
    imageForm->addRow(m_qualityLabel, m_quality);
    // The PDF page must be added first: onFormatChanged shows page 0 for PDF and page 1 for both
    // image formats.
    m_pages->addWidget(pdfPage);
    m_pages->addWidget(imagePage);
    form->addRow(m_pages);

    auto *presetRow = new QHBoxLayout;
    presetRow->setContentsMargins(0, 0, 0, 0);
    presetRow->setSpacing(4);
    auto *savePreset = new QPushButton(tr("Save Preset\u2026"), this);
    auto *loadPreset = new QPushButton(tr("Load Preset\u2026"), this);
    presetRow->addWidget(savePreset);
    presetRow->addWidget(loadPreset);
    presetRow->addStretch();
    form->addRow(presetRow);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *exportButton = buttons->addButton(tr("Export"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    outer->addWidget(buttons);

    connect(exportButton, &QPushButton::clicked, this, &ExportDialog::onExport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The combo boxes are connected only after they have been filled, so adding the items does not
    // run the handlers on a half-built dialog.
    connect(m_format, &QComboBox::currentIndexChanged, this, &ExportDialog::onFormatChanged);
    connect(browse, &QPushButton::clicked, this, &ExportDialog::onBrowseOutput);
    connect(m_sheet, &QComboBox::currentIndexChanged, this, &ExportDialog::onSheetSelectionChanged);
    connect(m_width, &QSpinBox::valueChanged, this, &ExportDialog::onWidthChanged);
    connect(m_height, &QSpinBox::valueChanged, this, &ExportDialog::onHeightChanged);
    connect(savePreset, &QPushButton::clicked, this, &ExportDialog::onSavePreset);
    connect(loadPreset, &QPushButton::clicked, this, &ExportDialog::onLoadPreset);

    // The first format was selected before its signal was connected, so the matching page and the
    // hidden quality row are set by hand.
    m_pages->setCurrentIndex(0);
    m_qualityLabel->setVisible(false);
    m_quality->setVisible(false);
}

void ExportDialog::loadLastUsedSettings()
{
    QSettings settings;
    // The output line is still empty here, so onFormatChanged switches the pages and returns
    // before it comes to the path.
    m_format->setCurrentIndex(settings.value(QStringLiteral("Export/format"), 0).toInt());
    // The background passes through the same function on loading and on saving, so a change to
    // that function affects both directions.
    m_background->setCurrentIndex(backgroundIndexToStore(settings.value(QStringLiteral("Export/background"), 0).toInt()));
    m_dpi->setValue(settings.value(QStringLiteral("Export/pdfDpi"), 300).toInt());
    {
        // A spin box already at the remembered value says nothing, so the
        // lock is applied by hand: a first export of an A3 sheet would
        // otherwise open at 16:9 and come out letterboxed.
        const QSignalBlocker blockWidth(m_width);
        const QSignalBlocker blockHeight(m_height);
        m_width->setValue(settings.value(QStringLiteral("Export/imgWidth"), 1920).toInt());
        onWidthChanged(m_width->value());
        // Under the lock the height has the last word. With a first sheet of 420 by 297 mm, the
        // width 1920 first gives a height of 1358; the height 1080 then gives a width of 1527.
        m_height->setValue(settings.value(QStringLiteral("Export/imgHeight"), 1080).toInt());
        onHeightChanged(m_height->value());
    }
    m_keepAspect->setChecked(settings.value(QStringLiteral("Export/imgKeepAspect"), true).toBool());
    m_quality->setValue(settings.value(QStringLiteral("Export/jpgQuality"), 90).toInt());
}

// onExport calls this after a successful export, so a failed one does not change what the next
// dialog starts with.
void ExportDialog::saveLastUsedSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("Export/format"), m_format->currentIndex());
    settings.setValue(QStringLiteral("Export/background"), backgroundIndexToStore(m_background->currentIndex()));
    settings.setValue(QStringLiteral("Export/pdfDpi"), m_dpi->value());
    settings.setValue(QStringLiteral("Export/imgWidth"), m_width->value());
    settings.setValue(QStringLiteral("Export/imgHeight"), m_height->value());
    settings.setValue(QStringLiteral("Export/imgKeepAspect"), m_keepAspect->isChecked());
    settings.setValue(QStringLiteral("Export/jpgQuality"), m_quality->value());
    const QString output = m_output->text().trimmed();
    // suggestedDefaultPath falls back on this folder when the document has no path of its own.
    if (!output.isEmpty())
        settings.setValue(QStringLiteral("Export/lastDir"), QFileInfo(output).absolutePath());
}

// Null when nothing is selected and also when the chosen entry is itself null, so callers have to
// check.
PaperProperties *ExportDialog::selectedSheet() const
{
    const int index = m_sheet->currentIndex();
    return index >= 0 && index < m_sheets.size() ? m_sheets.at(index) : nullptr;
}

double ExportDialog::sheetAspectRatio() const
{
    const PaperProperties *sheet = selectedSheet();
    if (!sheet || sheet->widthMm() <= 0.0 || sheet->heightMm() <= 0.0)
        return kDefaultAspect;
    return sheet->widthMm() / sheet->heightMm();
}

QString ExportDialog::formatExtension() const
{
    return extensionFor(m_format->currentIndex());
}

// Builds the path from the document's folder and name. The sheet's name is added only when there
// are several to tell apart: a document house.v2.abc with the sheet "A/1" gives house.v2-A_1.pdf.
// Only the last extension of the document is dropped.
QString ExportDialog::suggestedDefaultPath() const
{
    QString folder;
    QString base;
    if (!m_documentPath.isEmpty()) {
        const QFileInfo info(m_documentPath);
        folder = info.absolutePath();
        base = info.completeBaseName();
    } else {
        folder = QSettings().value(QStringLiteral("Export/lastDir"), QDir::homePath()).toString();
        base = QStringLiteral("export");
    }
    if (m_sheets.size() > 1)
        if (const PaperProperties *sheet = selectedSheet()) {
            const QString suffix = safeSheetName(sheet->label());
            if (!suffix.isEmpty())
                base += QLatin1Char('-') + suffix;
        }
    return QDir(folder).filePath(base + QLatin1Char('.') + formatExtension());
}

void ExportDialog::onFormatChanged(int index)
{
    m_pages->setCurrentIndex(index == Pdf ? 0 : 1);
    m_qualityLabel->setVisible(index == Jpeg);
    m_quality->setVisible(index == Jpeg);
    const QString text = m_output->text().trimmed();
    if (text.isEmpty())
        return;
    // Replaces the last extension only: /out/plan.v2.pdf becomes /out/plan.v2.png. A relative path
    // is made absolute on the way.
    const QFileInfo info(text);
    const QSignalBlocker block(m_output);
    m_output->setText(QDir(info.absolutePath()).filePath(info.completeBaseName() + QLatin1Char('.') +
                                                        extensionFor(index)));
}

// The side the user edits stands and the other follows. Setting the height emits its own change
// signal, and m_sizeSync stops onHeightChanged from computing the width back from a rounded
// height.
void ExportDialog::onWidthChanged(int width)
{
    if (!m_keepAspect->isChecked() || m_sizeSync)
        return;
    m_sizeSync = true;
    m_height->setValue(roundedAtLeast16(width / sheetAspectRatio()));
    m_sizeSync = false;
}

// The same in the other direction: at 420 by 297 mm a height of 1000 gives a width of 1414.
void ExportDialog::onHeightChanged(int height)
{
    if (!m_keepAspect->isChecked() || m_sizeSync)
        return;
    m_sizeSync = true;
    m_width->setValue(roundedAtLeast16(height * sheetAspectRatio()));
    m_sizeSync = false;
}

void ExportDialog::onSheetSelectionChanged(int index)
{
    PaperProperties *sheet = index >= 0 && index < m_sheets.size() ? m_sheets.at(index) : nullptr;
    // Makes the canvas switch to the newly chosen sheet; without this canvasShows would refuse the
    // export.
    if (sheet && m_activate)
        m_activate(sheet);
    updateSheetNote();
    if (m_keepAspect->isChecked()) {
        // The width is kept and the height fits the new sheet. Going from 420 by 297 mm to 210 by
        // 297 mm at a width of 1920 moves the height from 1358 to 2715.
        m_sizeSync = true;
        m_height->setValue(roundedAtLeast16(m_width->value() / sheetAspectRatio()));
        m_sizeSync = false;
    }
    // A suggested path follows the sheet's name, while one the user typed or browsed to is left
    // alone.
    if (!m_outputChosen) {
        const QSignalBlocker block(m_output);
        m_output->setText(suggestedDefaultPath());
    }
}

void ExportDialog::onBrowseOutput()
{
    QString filter;
    switch (m_format->currentIndex()) {
    case Pdf: filter = tr("PDF Document (*.pdf)"); break;
    case Png: filter = tr("PNG Image (*.png)"); break;
    case Jpeg: filter = tr("JPEG Image (*.jpg)"); break;
    default: break;
    }
    const QString current = m_output->text().trimmed();
    const QString chosen =
        QFileDialog::getSaveFileName(this, tr("Export As"), current.isEmpty() ? suggestedDefaultPath() : current, filter);
    if (chosen.isEmpty())
        return;
    m_output->setText(chosen);
    // Set by hand, because setText does not emit the signal that marks a typed path as chosen.
    m_outputChosen = true;
}

bool ExportDialog::savePresetFile(const QString &path, QString *error) const
{
    QJsonObject preset;
    preset.insert(QStringLiteral("format"), m_format->currentIndex());
    // A preset holds the plain combo index, whereas the remembered settings pass it through
    // backgroundIndexToStore.
    preset.insert(QStringLiteral("background"), m_background->currentIndex());
    preset.insert(QStringLiteral("pdfDpi"), m_dpi->value());
    preset.insert(QStringLiteral("imgWidth"), m_width->value());
    preset.insert(QStringLiteral("imgHeight"), m_height->value());
    preset.insert(QStringLiteral("imgKeepAspect"), m_keepAspect->isChecked());
    preset.insert(QStringLiteral("jpgQuality"), m_quality->value());
    // The bytes go to a temporary file until the commit, so a return before it leaves an earlier
    // preset at this path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        setError(error, tr("Could not open file for writing:\n%1").arg(path));
        return false;
    }
    const QByteArray bytes = QJsonDocument(preset).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size() || !Files::commitWhole(file)) {
        setError(error, tr("Could not open file for writing:\n%1").arg(path));
        return false;
    }
    return true;
}

// The controls stay untouched until the file has been read and parsed. From then on each key is
// optional, and a missing one leaves its control at the current value.
bool ExportDialog::loadPresetFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, tr("Could not open preset file:\n%1").arg(path));
        return false;
    }
    // A preset is tiny; a huge file is refused before it is read whole.
    const QByteArray bytes = file.read(kMaxPresetBytes + 1);
    QJsonParseError parseError;
    // The read asks for 65537 bytes, one more than a preset may have. If that extra byte arrives
    // the file is too large, and it is not parsed at all.
    const QJsonDocument json = bytes.size() > kMaxPresetBytes ? QJsonDocument()
                                                               : QJsonDocument::fromJson(bytes, &parseError);
    if (bytes.size() > kMaxPresetBytes) {
        setError(error, tr("Preset is not valid JSON:\n%1").arg(tr("file too large")));
        return false;
    }
    if (parseError.error != QJsonParseError::NoError || !json.isObject()) {
        setError(error, tr("Preset is not valid JSON:\n%1").arg(parseError.errorString()));
        return false;
    }
    const QJsonObject preset = json.object();
    const auto number = [&preset](const char *key) {
        const QJsonValue value = preset.value(QLatin1String(key));
        // The clamp keeps a huge number inside the range of int, where the conversion is defined.
        // Anything but a number counts as 0, which the spin boxes raise to their minimum: a
        // quality given as text becomes 1.
        return value.isDouble() ? int(std::clamp(value.toDouble(), -1e9, 1e9)) : 0;
    };
    const auto has = [&preset](const char *key) { return preset.contains(QLatin1String(key)); };
    // With these signals blocked the aspect lock does not run, so both sizes are taken as the
    // preset has them. One with 2000 by 500 keeps that size until a size or the sheet is changed.
    const QSignalBlocker blockWidth(m_width);
    const QSignalBlocker blockHeight(m_height);
    const auto index = [this](QComboBox *combo, int value) {
        // An index outside the list clears the selection instead of choosing a wrong entry.
        // Without a background the exports use white; without a format performExport fails.
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
    };
    if (has("format"))
        index(m_format, number("format"));
    if (has("background"))
        index(m_background, number("background"));
    if (has("pdfDpi"))
        m_dpi->setValue(number("pdfDpi"));
    if (has("imgWidth"))
        m_width->setValue(number("imgWidth"));
    if (has("imgHeight"))
        m_height->setValue(number("imgHeight"));
    if (has("imgKeepAspect")) {
        const QJsonValue value = preset.value(QStringLiteral("imgKeepAspect"));
        // Any value that is not a JSON true switches the lock off.
        m_keepAspect->setChecked(value.isBool() && value.toBool());
    }
    if (has("jpgQuality"))
        m_quality->setValue(number("jpgQuality"));
    return true;
}

void ExportDialog::onSavePreset()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save Export Preset"),
                                                      QDir::home().filePath(QStringLiteral("export-preset.json")),
                                                      tr("Export Preset (*.json)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!savePresetFile(path, &error))
        warn(tr("Save Preset Failed"), error);
}

void ExportDialog::onLoadPreset()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Load Export Preset"), QDir::homePath(),
                                                      tr("Export Preset (*.json)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!loadPresetFile(path, &error))
        warn(tr("Load Preset Failed"), error);
}

// On failure the dialog stays open with its settings, so the user can correct them and try again;
// only a finished export is remembered, opened and closes the dialog.
void ExportDialog::onExport()
{
    if (m_output->text().trimmed().isEmpty()) {
        warn(tr("Output Required"), tr("Choose where to save the export."));
        m_output->setFocus();
        return;
    }
    QString error;
    if (!performExport(&error)) {
        warn(tr("Export Failed"), error.isEmpty() ? tr("Unknown error") : error);
        return;
    }
    saveLastUsedSettings();
    openExportedFile(m_output->text().trimmed());
    accept();
}

void ExportDialog::warn(const QString &title, const QString &text)
{
    VRO::PlainMessageBox::warning(this, title, text, QMessageBox::Ok);
}

void ExportDialog::openExportedFile(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Checks path, canvas and sheet before anything in the document is touched, so these failures
// leave the title blocks alone.
bool ExportDialog::performExport(QString *error)
{
    const QString path = m_output->text().trimmed();
    if (path.isEmpty()) {
        setError(error, tr("No output path"));
        return false;
    }
    if (!m_canvas) {
        setError(error, tr("No paper canvas"));
        return false;
    }
    PaperProperties *sheet = selectedSheet();
    if (!sheet) {
        setError(error, tr("No sheet selected"));
        return false;
    }
    // A document that has not been saved has no path, and its title blocks are then regenerated
    // with an empty file name.
    const QString fileName = m_documentPath.isEmpty() ? QString() : QFileInfo(m_documentPath).fileName();
    // Lives until the function returns, so the blocks are in print mode for the whole of the
    // export and go back on failure as well as on success.
    PrintModeExportScope scope(sheet->document(), fileName);
    switch (m_format->currentIndex()) {
    case Pdf: return exportPdf(path, error);
    case Png:
    case Jpeg: return exportImage(path, error);
    // Reached when no format is selected. No error text is set, so onExport shows its general
    // message.
    default: return false;
    }
}

bool ExportDialog::exportPdf(const QString &path, QString *error)
{
    // Only black is told apart: a PDF asked for with a transparent background gets a white page.
    const QColor background = m_background->currentIndex() == Black ? QColor(Qt::black) : QColor(Qt::white);
    return renderSheetPdfToFile(m_canvas, selectedSheet(), path, m_dpi->value(), background, error);
}

bool ExportDialog::exportImage(const QString &path, QString *error)
{
    const QRectF rect = m_canvas->paperSceneRect();
    // Written as "not greater than zero" so that a NaN size is refused too, which a test for "zero
    // or less" would let through.
    if (!(rect.width() > 0.0) || !(rect.height() > 0.0)) {
        setError(error, tr("Nothing to export"));
        return false;
    }
    if (!canvasShows(m_canvas, selectedSheet(), error))
        return false;
    const bool jpeg = m_format->currentIndex() == Jpeg;
    // JPEG has no alpha channel, so a transparent background falls back to white there.
    QColor colour(Qt::white);
    if (m_background->currentIndex() == Black)
        colour = Qt::black;
    else if (m_background->currentIndex() == Transparent && !jpeg)
        colour = Qt::transparent;

    const int w = m_width->value();
    const int h = m_height->value();
    QImage canvas(w, h, jpeg ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    // QImage reports a failed allocation by being null, and painting on it would draw nothing.
    if (canvas.isNull()) {
        setError(error, tr("Not enough memory for an image of %1 \u00d7 %2 pixels").arg(w).arg(h));
        return false;
    }
    canvas.fill(colour);
    {
        // The enclosing block ends the painter before the image is saved.
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // The sheet is fitted into the image and centred, and the rest keeps the background. A
        // sheet of 420 by 297 mm in 1920 by 1080 becomes 1527 by 1080 and starts 196 pixels from
        // the left.
        const QSizeF fitted = rect.size().scaled(QSizeF(w, h), Qt::KeepAspectRatio);
        const int tw = std::max(1, static_cast<int>(std::lround(fitted.width())));
        const int th = std::max(1, static_cast<int>(std::lround(fitted.height())));
        // Not mentioned again below: it works through its lifetime, so it has to be declared
        // before the sheet is rasterized and stay in the same block.
        const PrintTextureScope texts(m_canvas->renderer);
        // The counterpart in renderSheetPdfToFile divides millimetres into 25.4; the factor 254
        // with the scene width thus counts ten scene units to the millimetre.
        ViewportPrintPass viewports(*m_canvas, tw * 254.0 / rect.width());
        // The whole image is made in one go, so the rows run from 0 to its full height.
        viewports.prepareRows(rect, QSize(tw, th), 0, th);
        const QImage sheet = m_canvas->owners().paper.rasterizeForPrint(rect, QSize(tw, th), Qt::transparent);
        painter.drawImage(QPoint((w - tw) / 2, (h - th) / 2), sheet);
    }

    QSaveFile file(path);
    // Each step runs only if the one before succeeded, so an image that was not encoded in full is
    // never committed. The quality of -1 leaves PNG at its default.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         canvas.save(&file, jpeg ? "JPG" : "PNG", jpeg ? m_quality->value() : -1)
                         && Files::commitWhole(file);
    if (!written) {
        setError(error, tr("Could not write image: ") + path);
        return false;
    }
    return true;
}

// Makes all its checks before the output file is opened, so a refused export writes nothing to
// disk. The sheet gives the page size and the canvas the drawing.
bool ExportDialog::renderSheetPdfToFile(Canvas2DView *view, PaperProperties *sheet, const QString &outputPath,
                                        int dpi, const QColor &background, QString *error)
{
    if (!view) {
        setError(error, tr("No paper canvas"));
        return false;
    }
    const QRectF rect = view->paperSceneRect();
    if (!sheet || !(rect.width() > 0.0) || !(rect.height() > 0.0)) {
        setError(error, tr("Nothing to export"));
        return false;
    }
    if (!canvasShows(view, sheet, error))
        return false;
    // The dialog's spin box keeps to this range already, but exportSheetPdf passes on whatever its
    // caller gives.
    if (dpi < kMinDpi || dpi > kMaxDpi) {
        setError(error, tr("Resolution must be between %1 and %2 dpi").arg(kMinDpi).arg(kMaxDpi));
        return false;
    }

    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, tr("Could not open PDF writer for: ") + outputPath);
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Tarnwick"));
        writer.setResolution(dpi);
        // An exact match keeps the sheet's own measurements instead of snapping to a standard size
        // close to them.
        writer.setPageSize(QPageSize(QSizeF(sheet->widthMm(), sheet->heightMm()), QPageSize::Millimeter,
                                     QStringLiteral("Sheet"), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        QPainter painter(&writer);
        if (!painter.isActive()) {
            // Drops the temporary file, so nothing reaches the output path when the writer cannot
            // start.
            file.cancelWriting();
            setError(error, tr("Could not open PDF writer for: ") + outputPath);
            return false;
        }
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // With no margins this is the full page in dots: a sheet of 210 mm at 300 dpi is about
        // 2480 wide.
        const int w = writer.width();
        const int h = writer.height();
        // An invalid colour, such as a default-constructed one, gives a white page.
        painter.fillRect(QRect(0, 0, w, h), background.isValid() ? background : QColor(Qt::white));
        QSize raster(std::max(1, w), std::max(1, h));
        // Limits the raster and not the page. If the longer side is twice the limit, the raster
        // has half the page's dots each way, and a raster row covers two dot rows.
        if (std::max(raster.width(), raster.height()) > kMaxRasterSide) {
            raster = raster.scaled(kMaxRasterSide, kMaxRasterSide, Qt::KeepAspectRatio);
            raster = QSize(std::max(1, raster.width()), std::max(1, raster.height()));
        }
        // The page is made and handed to the writer in bands of rows, each
        // freed before the next is made. Each band but the last reaches a
        // row into the next, which paints over it, so no reader shows a
        // seam between them.
        const int bandRows = int(std::clamp<qint64>(kMaxPageBandBytes / (qint64(raster.width()) * 4), 1,
                                                    raster.height()));
        const double rowHeight = double(h) / raster.height();
        PrintTextureScope texts(view->renderer);
        // Taken from the raster and not from dpi, so the viewports get the resolution really drawn
        // once the raster has been reduced. 2480 dots across 210 mm give 299.96 dots an inch.
        ViewportPrintPass viewports(*view, raster.width() * 25.4 / sheet->widthMm());
        for (int first = 0; first < raster.height(); first += bandRows) {
            const int rows = std::min(bandRows, raster.height() - first);
            // With 1000 rows in bands of 400 the bands start at 0, 400 and 800 and make 401, 401
            // and 200 rows. The loop still advances by bandRows, so the extra row is made again as
            // the first of the next band.
            const int made = first + rows < raster.height() ? rows + 1 : rows;
            viewports.prepareRows(rect, raster, first, made);
            QImage band = view->owners().paper.rasterizeRowsForPrint(rect, raster, first, made, Qt::transparent);
            // The writer takes straight alpha and would copy a premultiplied
            // band to get it; an opaque band goes without alpha, so the
            // writer makes no mask beside it. Both conversions keep the
            // buffer.
            const bool covered = opaque(band);
            band.convertTo(covered ? QImage::Format_RGB32 : QImage::Format_ARGB32);
            // A see-through row painted twice would darken: such a band
            // stops at its own rows.
            const int drawn = covered ? made : rows;
            // Source and target cover the same number of rows, so a band is not stretched against
            // its neighbours, with or without the extra row.
            painter.drawImage(QRectF(0, first * rowHeight, w, drawn * rowHeight), band,
                              QRectF(0, 0, band.width(), drawn));
            // Reports the band's own rows only; the overlapping row is still needed, because the
            // next band makes it again.
            texts.rowsMade(rect, raster, first + rows);
        }
        // Ending the painter finishes the PDF, and the writer goes with the block. Both must be
        // done before the commit below, or the file would lack its end.
        painter.end();
    }
    if (!Files::commitWhole(file)) {
        setError(error, tr("Could not open PDF writer for: ") + outputPath);
        return false;
    }
    return true;
}

// Exports without a dialog and returns an empty string on success, otherwise the text of the
// error. The sheet is activated first, because the renderer refuses a canvas that shows another
// one, and the print mode covers the rendering that follows.
QString ExportDialog::exportSheetPdf(Canvas2DView *paperCanvas, PaperProperties *sheet,
                                     const std::function<void(PaperProperties *)> &activateSheet,
                                     const QString &outputPath, int dpi, const QColor &background,
                                     const QString &documentFileName)
{
    if (!paperCanvas)
        return tr("No paper canvas");
    if (!sheet)
        return tr("No sheet");
    if (activateSheet)
        activateSheet(sheet);
    PrintModeExportScope scope(sheet->document(), documentFileName);
    QString error;
    if (renderSheetPdfToFile(paperCanvas, sheet, outputPath, dpi, background, &error))
        return QString();
    // A failure must never return an empty string, which the caller would take for success.
    return error.isEmpty() ? tr("PDF export failed") : error;
}

} // namespace VRO
