/*
 * Times the export of a generated sheet to PDF at several resolutions and to PNG or JPEG at
 * several sizes. Each benchmark starts the application, builds its sheet and, for images, sets up
 * one dialog, all before the timed loop, so only the export itself is measured. Every pass writes
 * to the same path in the sheet's temporary folder, and an export error is passed on to the
 * benchmark's state.
 */
#include "BenchApplication.h"

#include "tests/paperwork/export/SheetExportSupport.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QCheckBox>

#include <benchmark/benchmark.h>

using namespace VRO;

namespace {

// An A3 landscape sheet with a grid of rectangles and a few texts.
struct BusySheet
{
    // columns x rows rectangles over the 4200 x 2970 sheet.
    explicit BusySheet(int columns = 20, int rows = 10)
    {
        sheet = t.addSheet(QStringLiteral("Rig"));
        // Size of one grid cell. The default 20 x 10 grid gives 200 x 250, so a rectangle is 150 x
        // 180 and the last row ends at 100 + 9 * 250 + 180 = 2530, clear of the labels at 2700.
        const double w = 4000.0 / columns, h = 2500.0 / rows;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                t.addRectangle(sheet, QRectF(100 + x * w, 100 + y * h, w * 0.75, h * 0.72));
        for (int i = 0; i < 10; ++i)
            t.addText(sheet, QPointF(200 + i * 350, 2700), QStringLiteral("<p>Label %1</p>").arg(i));
        t.show(sheet);
    }

    // Declared before the document so that it is destroyed after it: the folder is still there
    // while the document and its view are torn down.
    QTemporaryDir dir;
    test::SheetDoc t;
    PaperProperties *sheet = nullptr;
};

void BM_SheetPdf(benchmark::State &state)
{
    ensureBenchApplication();
    BusySheet b;
    const QString out = b.dir.filePath(QStringLiteral("sheet.pdf"));
    for (auto _ : state) {
        const QString error = ExportDialog::exportSheetPdf(b.t.view.get(), b.sheet, {}, out, int(state.range(0)),
                                                           Qt::white, QString());
        if (!error.isEmpty())
            state.SkipWithError(qPrintable(error));
    }
    // Read once after the loop, so it is the size of the file the last pass wrote.
    state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_SheetPdf)->Arg(72)->Arg(300)->Arg(2400)->Unit(benchmark::kMillisecond);

void BM_SheetImage(benchmark::State &state)
{
    ensureBenchApplication();
    BusySheet b;
    const bool jpeg = state.range(1) != 0;
    // Declared after the sheet it points into, so the dialog is destroyed first.
    test::RecordingExportDialog d(b.t.view.get(), b.t.sheets, b.sheet, b.t.activator(), QString(),
                                  jpeg ? ExportDialog::Jpeg : ExportDialog::Png);
    // Only the width is set here; the height is left to the aspect lock.
    d.keepAspectCheck()->setChecked(true);
    d.widthSpin()->setValue(int(state.range(0)));
    d.outputEdit()->setText(b.dir.filePath(jpeg ? QStringLiteral("sheet.jpg") : QStringLiteral("sheet.png")));
    for (auto _ : state) {
        QString error;
        if (!d.performExport(&error))
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_SheetImage)->Args({1920, 0})->Args({1920, 1})->Args({6000, 0})->Unit(benchmark::kMillisecond);

// A sheet showing 10 000 objects: an A3 PDF at 300 dpi and a 3840 x 2160 PNG.
void BM_TenThousandObjectSheetPdf(benchmark::State &state)
{
    ensureBenchApplication();
    // 125 x 80 makes the 10 000 rectangles, each 24 x 22.5 in a cell of 32 x 31.25.
    BusySheet b(125, 80);
    const QString out = b.dir.filePath(QStringLiteral("sheet.pdf"));
    for (auto _ : state) {
        const QString error = ExportDialog::exportSheetPdf(b.t.view.get(), b.sheet, {}, out, 300, Qt::white, QString());
        if (!error.isEmpty())
            state.SkipWithError(qPrintable(error));
    }
    state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_TenThousandObjectSheetPdf)->Unit(benchmark::kMillisecond);

void BM_TenThousandObjectSheetPng(benchmark::State &state)
{
    ensureBenchApplication();
    BusySheet b(125, 80);
    test::RecordingExportDialog d(b.t.view.get(), b.t.sheets, b.sheet, b.t.activator(), QString(), ExportDialog::Png);
    // The lock is released before the sizes are set, because 3840 x 2160 is wider in proportion
    // than the 4200 x 2970 sheet and both values have to stand.
    d.keepAspectCheck()->setChecked(false);
    d.widthSpin()->setValue(3840);
    d.heightSpin()->setValue(2160);
    d.outputEdit()->setText(b.dir.filePath(QStringLiteral("sheet.png")));
    for (auto _ : state) {
        QString error;
        if (!d.performExport(&error))
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_TenThousandObjectSheetPng)->Unit(benchmark::kMillisecond);

} // namespace
