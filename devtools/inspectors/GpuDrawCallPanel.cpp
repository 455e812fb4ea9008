/*
 * Shows what one frame of the bound 2D canvas cost: a table of draw categories ranked by CPU time,
 * a table of CPU stages and a text summary. A new frame, a change of canvas and the peak controls
 * all end in refresh(), which fills the widgets from one set of frame statistics. That set is
 * either the renderer's live one or a held copy of the frame with the highest CPU time. The held
 * copy counts only while peakValid is set, and toggling, resetting or rebinding clears it.
 */
#include "devtools/inspectors/GpuDrawCallPanel.h"

#include "canvas/Canvas2DView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <numeric>

namespace VRO {

namespace {

// Pairs a row label with the statistics field it shows, so that refresh() can read each stage in a
// loop with s.*stage.time.
struct CpuStage
{
    const char *name;
    qint64 Scene2DRenderer::FrameStats::*time;
};

// The order here is the row order of the stage table. Its row count, the labels and the figures
// all come from this array, so a new stage needs only an entry and a larger array size.
const std::array<CpuStage, 8> kCpuStages = {{
    {"Cull", &Scene2DRenderer::FrameStats::cullNs},
    {"Tile rebuild", &Scene2DRenderer::FrameStats::tileRebuildNs},
    {"Tessellate", &Scene2DRenderer::FrameStats::tessellateNs},
    {"Upload (buf/tex)", &Scene2DRenderer::FrameStats::uploadNs},
    {"Sort", &Scene2DRenderer::FrameStats::sortNs},
    {"Overlay", &Scene2DRenderer::FrameStats::overlayNs},
    {"Uniforms", &Scene2DRenderer::FrameStats::uniformNs},
    {"Record", &Scene2DRenderer::FrameStats::recordNs},
}};

const QString kDash = QStringLiteral("\u2014");

// Gives the number without a unit: 1234567 ns with 2 decimals is "1.23". The decimal point does
// not follow the system locale, unlike the counts that refresh() formats through QLocale.
QString ms(qint64 ns, int decimals)
{
    return QStringLiteral("%1").arg(double(ns) / 1e6, 0, 'f', decimals);
}

// Each cell of the row must already hold an item, as the pointers are used without a check. An
// inactive row takes the palette's disabled text colour, so it follows the theme.
void styleRow(QTableWidget *table, int row, bool bold, bool active)
{
    QFont font = table->font();
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    const QPalette &palette = table->palette();
    const QBrush brush = palette.brush(active ? QPalette::Current : QPalette::Disabled, QPalette::Text);
    for (int c = 0; c < table->columnCount(); ++c) {
        QTableWidgetItem *item = table->item(row, c);
        item->setFont(font);
        item->setForeground(brush);
    }
}

// The height that shows all rows without scrolling: a header of 24, a frame of 1 and 8 rows of 20
// give 24 + 2 + 160 = 186.
int tableHeight(const QTableWidget *table)
{
    int rows = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        rows += table->rowHeight(r);
    return table->horizontalHeader()->height() + 2 * table->frameWidth() + rows;
}

} // namespace

const QStringList &GpuDrawCallPanel::stageNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const CpuStage &stage : kCpuStages)
            out << QString::fromLatin1(stage.name);
        return out;
    }();
    return names;
}

GpuDrawCallPanel::GpuDrawCallPanel(QWidget *parent)
    : RenderInspectorPanel(tr("GPU Draw Call Inspector"), parent)
{
    // A negative GPU time stands for no measurement and is shown as n/a; 0 would be shown as a
    // real time.
    peakStats.gpuNs = -1;
    addSectionHeader(tr("GPU DRAW CALLS"));
    categoryTable = makeTable(Scene2DRenderer::DrawCategoryCount, 5,
                              {tr("Category"), tr("Calls"), tr("Tris"), tr("ms"), tr("%")}, 0);
    bodyLayout->addWidget(categoryTable, 1);
    addSectionHeader(tr("CPU PIPELINE"));
    stageTable = makeTable(int(kCpuStages.size()), 3, {tr("CPU stage"), tr("ms"), tr("%")}, 0);
    // Stage rows keep their place, so their names are set once here. Category rows are ranked anew
    // on each refresh, which therefore writes their names as well.
    for (int r = 0; r < int(kCpuStages.size()); ++r)
        stageTable->item(r, 0)->setText(stageNames().at(r));
    bodyLayout->addWidget(stageTable, 1);
    bodyLayout->addWidget(makeLiveCheck(
        tr("The GPU canvas only repaints on demand, so the table updates when you pan/zoom/edit.\nEnable this to "
           "drive continuous repaints and watch steady-state cost.")));
    auto *peakRow = new QHBoxLayout;
    peakRow->setContentsMargins(0, 0, 0, 0);
    holdPeakCheck = new QCheckBox(tr("Hold peak (worst-CPU frame)"), bodyWidget());
    holdPeakCheck->setToolTip(tr("Freeze the display on the highest-CPU frame seen since reset, so a one-frame\nhang "
                                 "(e.g. a tile rebuild during a fast zoom) doesn't just flash past."));
    resetPeakButton = new QPushButton(tr("Reset peak"), bodyWidget());
    resetPeakButton->setFocusPolicy(Qt::NoFocus);
    peakRow->addWidget(holdPeakCheck);
    peakRow->addWidget(resetPeakButton);
    peakRow->addStretch(1);
    bodyLayout->addLayout(peakRow);
    summaryLabel = makeSummaryLabel();
    bodyLayout->addWidget(summaryLabel);

    // Switching in either direction drops the old peak. After switching on, the live figures are
    // shown until the next frame arrives and becomes the first peak.
    connect(holdPeakCheck, &QCheckBox::toggled, this, [this] {
        peakValid = false;
        refresh();
    });
    connect(resetPeakButton, &QPushButton::clicked, this, &GpuDrawCallPanel::resetPeak);
    // Comes last because refresh() uses both tables, the check box and the summary label.
    refresh();
}

void GpuDrawCallPanel::resetPeak()
{
    peakValid = false;
    refresh();
}

// A peak taken from the previous canvas must not be shown as, or compared with, frames of the new
// one.
void GpuDrawCallPanel::bindingChanged()
{
    peakValid = false;
    refresh();
}

void GpuDrawCallPanel::frameArrived()
{
    Canvas2DView *view = canvas();
    if (view && holdPeakCheck->isChecked()) {
        const Scene2DRenderer::FrameStats &live = view->renderer.frameStats;
        // The first frame after a reset is taken whatever its cost, since peakStats may still hold
        // old figures. After that only a strictly slower frame replaces it, so the earlier of two
        // equal frames stays.
        if (!peakValid || live.cpuTotalNs > peakStats.cpuTotalNs) {
            peakStats = live;
            peakValid = true;
        }
    }
    refresh();
}

void GpuDrawCallPanel::refresh()
{
    Canvas2DView *view = canvas();
    // Only the summary changes without a canvas; the tables keep the rows they last showed.
    if (!view) {
        summaryLabel->setText(tr("No canvas bound."));
        return;
    }
    const bool showPeak = holdPeakCheck->isChecked() && peakValid;
    const Scene2DRenderer::FrameStats &s = showPeak ? peakStats : view->renderer.frameStats;
    const QLocale locale = QLocale::system();

    std::array<int, Scene2DRenderer::DrawCategoryCount> order{};
    std::iota(order.begin(), order.end(), 0);
    // Ranks category indices by CPU time, then by draw calls, then by index. The last rule gives
    // ties a fixed order, so idle categories do not swap rows between refreshes.
    std::stable_sort(order.begin(), order.end(), [&s](int a, int b) {
        const auto &ca = s.categories[a];
        const auto &cb = s.categories[b];
        if (ca.cpuNs != cb.cpuNs)
            return ca.cpuNs > cb.cpuNs;
        if (ca.drawCalls != cb.drawCalls)
            return ca.drawCalls > cb.drawCalls;
        return a < b;
    });
    // The categories' shares are taken of their own sum, not of the frame's CPU time: 300000 ns
    // out of 1200000 ns shows as 0.300 ms and 25.0%.
    qint64 recordTotal = 0;
    qint64 triangles = 0;
    for (const auto &category : s.categories) {
        recordTotal += category.cpuNs;
        triangles += category.triangles;
    }
    for (int r = 0; r < int(order.size()); ++r) {
        const int k = order[size_t(r)];
        const auto &category = s.categories[k];
        const bool calls = category.drawCalls > 0;
        categoryTable->item(r, 0)->setText(
            QString::fromLatin1(Scene2DRenderer::drawCategoryName(Scene2DRenderer::DrawCategory(k))));
        categoryTable->item(r, 1)->setText(locale.toString(category.drawCalls));
        categoryTable->item(r, 2)->setText(locale.toString(category.triangles));
        categoryTable->item(r, 3)->setText(calls ? ms(category.cpuNs, 3) : kDash);
        const double share = recordTotal > 0 ? double(category.cpuNs) * 100.0 / double(recordTotal) : 0.0;
        categoryTable->item(r, 4)->setText(calls ? QStringLiteral("%1%").arg(share, 0, 'f', 1) : kDash);
        // Only the top row can be bold, and only if it drew something; with no draw calls it is
        // greyed like the other idle rows.
        styleRow(categoryTable, r, r == 0 && calls, calls);
    }

    qint64 stageMax = 0;
    for (const CpuStage &stage : kCpuStages)
        stageMax = std::max(stageMax, s.*stage.time);
    for (int r = 0; r < int(kCpuStages.size()); ++r) {
        const qint64 t = s.*kCpuStages[size_t(r)].time;
        stageTable->item(r, 1)->setText(ms(t, 2));
        // Stage shares are taken of the whole frame's CPU time, so they need not add up to 100.
        // The test avoids a division by zero before a frame has been timed.
        const double share = s.cpuTotalNs > 0 ? double(t) * 100.0 / double(s.cpuTotalNs) : 0.0;
        stageTable->item(r, 2)->setText(t == 0 ? kDash : QStringLiteral("%1%").arg(share, 0, 'f', 1));
        // Stages that tie for the maximum are all bold. Requiring t > 0 keeps a frame with no
        // stage times from making each row bold.
        styleRow(stageTable, r, t > 0 && t == stageMax, t != 0);
    }

    QString rebuild = QStringLiteral("none");
    if (s.fullRebuild)
        rebuild = QStringLiteral("FULL %1 objs").arg(locale.toString(s.rebuiltObjects));
    else if (s.partialRebuild)
        rebuild = QStringLiteral("partial %1 objs").arg(locale.toString(s.rebuiltObjects));
    const QString gpu = s.gpuNs >= 0 ? QStringLiteral("%1 ms").arg(ms(s.gpuNs, 2)) : QStringLiteral("n/a");
    // The first arg call fills %1 to %9 in one pass, the second %10 to %13. Places are matched by
    // number and not by position, which is why %13 can stand in the first line while its value is
    // passed last.
    summaryLabel->setText(
        QStringLiteral("%1Total %2 calls \u00B7 %3 tris \u00B7 %4 ms record   |   drawn %5/%6 \u00B7 %13 sub-px "
                       "culled\nCPU %7 ms   GPU %8   |   rebuild: %9\ntessellated %10 \u00B7 builds deferred %11 "
                       "\u00B7 uploads deferred %12")
            .arg(showPeak ? QStringLiteral("[PEAK] ") : QString(), locale.toString(s.drawCalls),
                 locale.toString(triangles), ms(recordTotal, 2), locale.toString(s.drawnRecords),
                 locale.toString(s.renderables), ms(s.cpuTotalNs, 2), gpu, rebuild)
            .arg(locale.toString(s.tessellated), locale.toString(s.buildsDeferred), locale.toString(s.uploadsDeferred),
                 locale.toString(s.subPixelCulled)));
}

// Makes room for both tables at full height plus ten text lines for the headings, controls and
// summary, so the hint grows with the number of rows.
QSize GpuDrawCallPanel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(54 * metrics.averageCharWidth(),
                 tableHeight(categoryTable) + tableHeight(stageTable) + 10 * metrics.lineSpacing());
}

} // namespace VRO
