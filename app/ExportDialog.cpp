/*
 * Renders a sheet to an image through the canvas and paints that image over a one-page PDF, so the
 * page holds pixels rather than vector drawing. Each failure returns early with its own text.
 */
#include "app/ExportDialog.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/PaperProperties.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace VRO {

QString ExportDialog::exportSheetPdf(Canvas2DView *paperCanvas, PaperProperties *sheet,
                                     const std::function<void(PaperProperties *)> &showSheet, const QString &path,
                                     int dpi, const QColor &background, const QString &documentName)
{
    if (!paperCanvas)
        return QCoreApplication::translate("ExportDialog", "no paper canvas available");
    if (!sheet)
        return QCoreApplication::translate("ExportDialog", "no sheet to export");
    const double widthMm = sheet->widthMm();
    const double heightMm = sheet->heightMm();
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(widthMm > 0.0) || !(heightMm > 0.0))
        return QCoreApplication::translate("ExportDialog", "the sheet has no paper size");
    if (dpi <= 0)
        return QCoreApplication::translate("ExportDialog", "invalid resolution");
    // Must precede the rendering, which is not told the sheet and draws what the canvas shows.
    if (showSheet)
        showSheet(sheet);

    // Pixels along the longer side: 297 mm at 300 dpi is 297 / 25.4 * 300, rounded to 3508.
    const int longest = int(std::lround(std::max(widthMm, heightMm) / 25.4 * dpi));
    QImage page = paperCanvas->renderPagePreview(std::max(1, longest));
    if (page.isNull())
        return QCoreApplication::translate("ExportDialog", "couldn't render the sheet");

    QPdfWriter writer(path);
    writer.setResolution(dpi);
    writer.setTitle(documentName.isEmpty() ? sheet->label() : documentName + QStringLiteral(" - ") + sheet->label());
    writer.setPageSize(QPageSize(QSizeF(widthMm, heightMm), QPageSize::Millimeter));
    // With no margins, the writer's width and height below span the whole page.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return QCoreApplication::translate("ExportDialog", "couldn't write %1").arg(path);
    const QRect target(0, 0, writer.width(), writer.height());
    // Painted first, so it shows through wherever the image is transparent.
    painter.fillRect(target, background);
    painter.drawImage(target, page);
    painter.end();
    return QString();
}

} // namespace VRO
