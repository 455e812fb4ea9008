/*
 * Turns the frame statistics of a canvas's renderer into label and value rows, totals first and
 * then one row per draw category.
 */
#include "devtools/GpuDrawCallPanel.h"

#include "canvas/Canvas2DView.h"

namespace VRO {

GpuDrawCallPanel::GpuDrawCallPanel(QWidget *parent)
    : RenderInspectorPanel(tr("GPU Draw Calls"), parent)
{
}

QList<QPair<QString, QString>> GpuDrawCallPanel::rows(const Canvas2DView &canvas) const
{
    const Scene2DRenderer::FrameStats &stats = canvas.renderer.frameStats;
    // CPU time is kept in nanoseconds and shown in microseconds with one decimal: 1500 becomes
    // "1.5".
    QList<QPair<QString, QString>> rows{
        {tr("Draw calls"), QString::number(stats.drawCalls)},
        {tr("Renderables"), QString::number(stats.renderables)},
        {tr("Visible tiles"), QString::number(stats.visibleTileCount)},
        {tr("Buffer uploads"), QString::number(stats.bufferUploads)},
        {tr("Upload bytes"), QString::number(stats.uploadBytes)},
        {tr("CPU total (\u00B5s)"), QString::number(double(stats.cpuTotalNs) / 1000.0, 'f', 1)},
    };
    // A category that drew nothing still gets its row, so the number and order of rows stay the
    // same from frame to frame.
    for (int i = 0; i < Scene2DRenderer::DrawCategoryCount; ++i) {
        const Scene2DRenderer::CategoryStats &category = stats.categories[i];
        rows.append({QString::fromLatin1(Scene2DRenderer::drawCategoryName(Scene2DRenderer::DrawCategory(i))),
                     tr("%1 calls, %2 triangles").arg(category.drawCalls).arg(category.triangles)});
    }
    return rows;
}

} // namespace VRO
