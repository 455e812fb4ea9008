/*
 * Builds the message shown when a viewport has no place clear of the title block, and adds a scale
 * that does fit if one is found.
 */
#include "paperwork/ui/ViewportFitNote.h"

#include "ops/SheetRoom.h"

#include <QCoreApplication>
#include <QList>
#include <QRectF>

namespace VRO {

namespace {

// Sheet units per millimetre: 2970 units read as 297 mm.
constexpr double kSuPerMm = 10.0;

QString millimetres(const QSizeF &su)
{
    return QStringLiteral("%1 × %2 mm")
        .arg(QString::number(su.width() / kSuPerMm, 'f', 0), QString::number(su.height() / kSuPerMm, 'f', 0));
}

QString tr(const char *text)
{
    return QCoreApplication::translate("VRO::ViewportFitNote", text);
}

} // namespace

QString viewportFitNote(const Document *document, const PaperProperties *sheet, const QSizeF &cropSize,
                        double scale)
{
    // Written as a negation so that a NaN scale is turned away too, along with zero and negative
    // ones.
    if (!sheet || !(scale > 0.0) || cropSize.isEmpty())
        return QString();
    // A crop of 100000 by 50000 at 1 : 50 takes 2000 by 1000 sheet units, shown as 200 × 100 mm.
    const QSizeF size = cropSize / scale;
    if (Ops::placeClearOfTitleBlock(document, sheet, size))
        return QString();
    const QList<QRectF> rooms = Ops::sheetRooms(document, sheet);
    const QSizeF room = rooms.isEmpty() ? QSizeF() : rooms.front().size();
    QString note = tr("At 1 : %1 the viewport is %2 and does not fit beside the title block (room %3): the title "
                      "block would cover part of it.")
                       .arg(QString::number(scale, 'f', 0), millimetres(size), millimetres(room));
    const double fitting = Ops::smallestFittingScale(document, sheet, cropSize, scale);
    if (fitting > 0.0)
        note += QLatin1Char(' ') + tr("1 : %1 fits.").arg(QString::number(fitting, 'f', 0));
    return note;
}

} // namespace VRO
