#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSize>

#include <memory>

namespace VRO {

class Canvas2DView;
class PrintTextureScope;
class ViewportViewProvider;

// While it lasts, the viewports of the sheet a canvas shows are drawn at a
// print's resolution where their renders are coarser, a piece at a time as
// the print's rows are made; each is put back as the screen had it when the
// pass ends. A viewport still waiting for its render is rendered first, and
// keeps that render. The pictures the hidden render host paints for the
// pieces (a text's glyphs at the print's resolution) go when the pass ends;
// kept until then, each serves every piece that reaches it.
class ViewportPrintPass
{
public:
    // `view` shows the sheet; `dpi` is the print's pixels an inch of paper.
    ViewportPrintPass(Canvas2DView &view, double dpi);
    ~ViewportPrintPass();
    ViewportPrintPass(const ViewportPrintPass &) = delete;
    ViewportPrintPass &operator=(const ViewportPrintPass &) = delete;

    // Renders now each viewport `view` shows whose render is still waiting,
    // as a capture of a sheet just made needs; the render is kept.
    static void renderWaiting(Canvas2DView &view);

    // Draws what rows `firstRow` to `firstRow + rowCount` of a print of the
    // sheet area `rect` at `size` pixels show of each viewport, before they
    // are rasterized.
    void prepareRows(const QRectF &rect, const QSize &size, int firstRow, int rowCount);

    // The most pixels a side of one viewport's print render.
    static constexpr int kMaxSide = 8192;
    // The most bytes a piece of one viewport's print render holds, unless
    // the rows asked for need more (a row of the source's captures at the
    // least).
    static constexpr qint64 kMaxPieceBytes = qint64(16) << 20;

private:
    QList<QPointer<ViewportViewProvider>> drawn;
    // The canvas that draws the pieces, and what it painted for them.
    QPointer<Canvas2DView> host;
    std::unique_ptr<PrintTextureScope> hostTexts;
};

} // namespace VRO
