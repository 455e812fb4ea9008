/*
 * Keeps one renderer record in step with the paper on show and adapts it for print. watchPaper
 * only swaps the paper and its connection; the caller must call drawSheet afterwards, and again
 * when the paper changes. Both print calls borrow the same on-screen record, so they alter the
 * renderer's state while they run.
 */
#include "canvas/PaperSpace.h"

#include "render2d/Scene2DRenderer.h"
#include "scene/data/paperwork/PaperProperties.h"

#include <QObject>
#include <QPainterPath>

#include <utility>

namespace VRO {

namespace {

const QColor kPaperFill(248, 248, 248);
const QColor kPaperStroke(80, 80, 80);
constexpr double kPaperZ = -1e15;

} // namespace

PaperSpace::PaperSpace(Scene2DRenderer &records) : records(records)
{
}

PaperSpace::~PaperSpace()
{
    // The connection hangs on the paper and the context, not on this object, so it would outlive
    // it.
    QObject::disconnect(paperWatch);
}

bool PaperSpace::watchPaper(PaperProperties *paper, QObject *context, std::function<void()> changed)
{
    if (paper == shownPaper)
        return false;
    // The old paper is let go first, or its changes would go on calling the earlier callback.
    QObject::disconnect(paperWatch);
    paperWatch = {};
    shownPaper = paper;
    if (paper)
        paperWatch = QObject::connect(paper, &DocumentObject::objectChanged, context, std::move(changed));
    return true;
}

QRectF PaperSpace::sheetRect() const
{
    if (!shownPaper)
        return QRectF(0.0, 0.0, 0.0, 0.0);
    // Ten scene units to the millimetre: a sheet of 210 by 297 mm becomes 2100 by 2970.
    return QRectF(0.0, 0.0, shownPaper->widthMm() * 10.0, shownPaper->heightMm() * 10.0);
}

void PaperSpace::drawSheet()
{
    const QRectF sheet = sheetRect();
    if (!shownPaper || !onPaper || sheet.width() <= 0.0 || sheet.height() <= 0.0) {
        records.remove(record);
        return;
    }
    Renderable2D *r = records.renderable(record, true);
    QPainterPath path;
    path.addRect(sheet);
    r->setWorldPath(path);
    r->fillKind = Renderable2D::FillSolid;
    r->fillColor = kPaperFill;
    r->fillOpacity = 1.0;
    r->hasStroke = true;
    r->strokeColor = kPaperStroke;
    r->strokeWidthPx = 1.0;
    // Far below zero, so that the sheet lies under the drawing.
    r->z = kPaperZ;
    r->visible = true;
    r->snapExcluded = true;
    records.touch(record);
}

QImage PaperSpace::rasterizeForPrint(const QRectF &rect, const QSize &size, const QColor &background)
{
    return rasterizeRowsForPrint(rect, size, 0, size.height(), background);
}

QImage PaperSpace::rasterizeRowsForPrint(const QRectF &rect, const QSize &size, int firstRow, int rowCount,
                                         const QColor &background)
{
    // Looks the record up without making one; with no sheet drawn, the rows are rendered as they
    // are.
    Renderable2D *paper = records.renderable(record, false);
    if (!paper)
        return records.rasterizeRows(rect, size, firstRow, rowCount, background, nullptr);
    const QColor fill = paper->fillColor;
    const bool stroke = paper->hasStroke;
    // The record is changed in place for this one rendering, then put back, so the screen keeps
    // its grey sheet and edge. Each change is followed by a touch to tell the renderer.
    paper->fillColor = Qt::white;
    paper->hasStroke = false;
    records.touch(record);
    const QImage image = records.rasterizeRows(rect, size, firstRow, rowCount, background, nullptr);
    paper->fillColor = fill;
    paper->hasStroke = stroke;
    records.touch(record);
    return image;
}

} // namespace VRO
