#pragma once

#include "widgets/theme/ThemedDialog.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

namespace VRO {

class Canvas2DView;
class PaperProperties;

// Writes one sheet of the document as PDF, PNG or JPEG, drawn by the paper
// canvas's own renderer with every title block in print mode. The canvas is
// handed over as the paper panel's view (the panel itself lives in the main
// window's layer); it may be null, which every export reports.
class ExportDialog : public ThemedDialog
{
    Q_OBJECT

public:
    enum Format { Pdf = 0, Png = 1, Jpeg = 2 };
    enum Background { White = 0, Black = 1, Transparent = 2 };

    // The resolutions a PDF may be written at.
    static constexpr int kMinDpi = 72;
    static constexpr int kMaxDpi = 2400;
    // The longest side of the raster a PDF page holds, whatever the dpi.
    static constexpr int kMaxRasterSide = 8192;
    // The most a PDF page's raster holds at once: a larger page is made and
    // written in bands of rows, so its memory is given back band by band.
    static constexpr qint64 kMaxPageBandBytes = qint64(16) << 20;
    // Any background outside the list draws white, so it is kept as White.
    static constexpr int backgroundIndexToStore(int index)
    {
        return index >= White && index <= Transparent ? index : White;
    }

    ExportDialog(Canvas2DView *paperCanvas, QList<PaperProperties *> sheets, PaperProperties *initialSheet,
                 std::function<void(PaperProperties *)> activateSheet, const QString &documentPath, Format format,
                 QWidget *parent = nullptr);

    // Writes one sheet as a one-page PDF with no dialog; empty on success,
    // else the error. The shared road of the dialog and scripted export.
    static QString exportSheetPdf(Canvas2DView *paperCanvas, PaperProperties *sheet,
                                  const std::function<void(PaperProperties *)> &activateSheet,
                                  const QString &outputPath, int dpi, const QColor &background,
                                  const QString &documentFileName);

    // Draws the sheet the view shows onto a page of the sheet's paper size.
    // Nothing is left at the path unless the whole file was written.
    static bool renderSheetPdfToFile(Canvas2DView *view, PaperProperties *sheet, const QString &outputPath, int dpi,
                                     const QColor &background, QString *error = nullptr);

    // The controls, for the window and for tests.
    QComboBox *formatCombo() const { return m_format; }
    QComboBox *sheetCombo() const { return m_sheet; }
    QComboBox *backgroundCombo() const { return m_background; }
    QLineEdit *outputEdit() const { return m_output; }
    QSpinBox *dpiSpin() const { return m_dpi; }
    QSpinBox *widthSpin() const { return m_width; }
    QSpinBox *heightSpin() const { return m_height; }
    QCheckBox *keepAspectCheck() const { return m_keepAspect; }
    QSpinBox *jpegQualitySpin() const { return m_quality; }
    QLabel *jpegQualityLabel() const { return m_qualityLabel; }
    QStackedWidget *optionPages() const { return m_pages; }
    // Says what the file will hold: the chosen sheet, and when it is blank.
    QLabel *sheetNote() const { return m_sheetNote; }

    // Applies a preset file to the controls; false with a message on failure.
    bool loadPresetFile(const QString &path, QString *error = nullptr);
    // Writes the controls as a preset file; false with a message on failure.
    bool savePresetFile(const QString &path, QString *error = nullptr) const;

    bool performExport(QString *error = nullptr);
    QString suggestedDefaultPath() const;
    PaperProperties *selectedSheet() const;
    double sheetAspectRatio() const;
    QString formatExtension() const;

public slots:
    void onBrowseOutput();
    void onSavePreset();
    void onLoadPreset();
    void onExport();
    void onSheetSelectionChanged(int index);

protected:
    // Modal warning over the dialog; tests record it instead.
    virtual void warn(const QString &title, const QString &text);
    // Hands the written file to the desktop's default application.
    virtual void openExportedFile(const QString &path);

private:
    void buildUi();
    void loadLastUsedSettings();
    void saveLastUsedSettings();
    void onFormatChanged(int index);
    void onWidthChanged(int width);
    void onHeightChanged(int height);
    void updateSheetNote();
    bool exportPdf(const QString &path, QString *error);
    bool exportImage(const QString &path, QString *error);

    Canvas2DView *m_canvas = nullptr;
    QList<PaperProperties *> m_sheets;
    std::function<void(PaperProperties *)> m_activate;
    QString m_documentPath;
    bool m_outputChosen = false;
    bool m_sizeSync = false;

    QComboBox *m_format = nullptr;
    QComboBox *m_sheet = nullptr;
    QLabel *m_sheetNote = nullptr;
    QLineEdit *m_output = nullptr;
    QComboBox *m_background = nullptr;
    QStackedWidget *m_pages = nullptr;
    QSpinBox *m_dpi = nullptr;
    QSpinBox *m_width = nullptr;
    QSpinBox *m_height = nullptr;
    QCheckBox *m_keepAspect = nullptr;
    QLabel *m_qualityLabel = nullptr;
    QSpinBox *m_quality = nullptr;
};

} // namespace VRO
