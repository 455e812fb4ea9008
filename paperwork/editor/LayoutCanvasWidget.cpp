#include "paperwork/editor/LayoutCanvasWidget.h"

#include "paperwork/editor/LayoutEditorDialog.h"
#include "ui/theme/ThemeManager.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace VRO {

namespace {
constexpr double kMarginPx = 16.0;
}

LayoutCanvasWidget::LayoutCanvasWidget(LayoutEditorDialog *owner, QWidget *parent)
    : QWidget(parent)
    , editor(owner)
{
    setObjectName(QStringLiteral("vro-layout-canvas"));
    setMinimumSize(320, 240);
}

double LayoutCanvasWidget::scale() const
{
    const QRectF sheet = editor->sheetRect();
    if (!(sheet.width() > 0.0) || !(sheet.height() > 0.0))
        return 1.0;
    return std::max(1e-6, std::min((width() - 2 * kMarginPx) / sheet.width(), (height() - 2 * kMarginPx) / sheet.height()));
}

QPointF LayoutCanvasWidget::origin() const
{
    const QRectF sheet = editor->sheetRect();
    const double s = scale();
    return QPointF((width() - sheet.width() * s) / 2.0, (height() - sheet.height() * s) / 2.0);
}

QPointF LayoutCanvasWidget::toWidget(const QPointF &mm) const
{
    return origin() + mm * scale();
}

QPointF LayoutCanvasWidget::toSheet(const QPointF &pixel) const
{
    return (pixel - origin()) / scale();
}

int LayoutCanvasWidget::rowAt(const QPointF &pixel) const
{
    const QPointF at = toSheet(pixel);
    const QList<tbl::PlacedSlot> &placements = editor->lastResult().placements;
    for (int i = int(placements.size()) - 1; i >= 0; --i)
        if (placements.at(i).placed && placements.at(i).rect.contains(at))
            return i;
    return -1;
}

void LayoutCanvasWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    painter.fillRect(rect(), palette.base);
    const auto toPixels = [this](const QRectF &mm) { return QRectF(toWidget(mm.topLeft()), toWidget(mm.bottomRight())); };
    painter.setPen(QPen(palette.border, 1.0));
    painter.setBrush(Qt::white);
    painter.drawRect(toPixels(editor->sheetRect()));
    painter.setPen(QPen(palette.textSecondary, 1.0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(toPixels(editor->zoneRect()));
    const QList<tbl::PlacedSlot> &placements = editor->lastResult().placements;
    const int selected = editor->currentRow();
    for (int i = 0; i < placements.size(); ++i) {
        const tbl::PlacedSlot &placed = placements.at(i);
        if (!placed.placed)
            continue;
        const QRectF box = toPixels(placed.rect);
        QColor fill = palette.accent;
        fill.setAlpha(i == selected ? 90 : 40);
        painter.setBrush(fill);
        painter.setPen(QPen(palette.accent, i == selected ? 2.0 : 1.0));
        painter.drawRect(box);
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, placed.id);
    }
}

void LayoutCanvasWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        editor->selectRow(rowAt(event->position()));
    QWidget::mousePressEvent(event);
}

void LayoutCanvasWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rowAt(event->position()) >= 0)
        editor->onPickPart();
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace VRO
