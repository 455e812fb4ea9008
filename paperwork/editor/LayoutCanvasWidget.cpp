#include "paperwork/editor/LayoutCanvasWidget.h"

#include "paperwork/editor/LayoutEditorDialog.h"
#include "paperwork/editor/PartTrayWidget.h"
#include "ui/theme/ThemeManager.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace VRO {

namespace {

constexpr double kMarginPx = 20.0;
constexpr double kSnapPx = 7.0;
constexpr double kDragStartPx = 3.0;
constexpr QSizeF kUnknownPartSize{40.0, 20.0};

double round6(double value)
{
    return std::round(value * 1000000.0) / 1000000.0;
}

double round2(double value)
{
    return std::round(value * 2.0) / 2.0;
}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// Left, centre and right (or top, middle and bottom) of a rectangle.
std::array<double, 3> spanOf(const QRectF &r, bool horizontal)
{
    return horizontal ? std::array<double, 3>{r.left(), r.center().x(), r.right()}
                      : std::array<double, 3>{r.top(), r.center().y(), r.bottom()};
}

} // namespace

LayoutCanvasWidget::LayoutCanvasWidget(LayoutEditorDialog *owner, QWidget *parent)
    : QWidget(parent)
    , editor(owner)
{
    setObjectName(QStringLiteral("vro-layout-canvas"));
    setMinimumSize(420, 300);
    setAttribute(Qt::WA_MouseTracking);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
}

void LayoutCanvasWidget::updateMapping()
{
    const QRectF sheet = editor->sheetRect();
    if (sheet.width() <= 0.0 || sheet.height() <= 0.0) {
        scale = 1.0;
        offset = QPointF();
        return;
    }
    const double aw = std::max(1.0, width() - 2 * kMarginPx);
    const double ah = std::max(1.0, height() - 2 * kMarginPx);
    scale = std::min(aw / sheet.width(), ah / sheet.height());
    offset = QPointF((aw - sheet.width() * scale) / 2.0 + kMarginPx, (ah - sheet.height() * scale) / 2.0 + kMarginPx);
}

QPointF LayoutCanvasWidget::toWidget(const QPointF &mm) const
{
    return (mm - editor->sheetRect().topLeft()) * scale + offset;
}

QPointF LayoutCanvasWidget::toSheet(const QPointF &pixel) const
{
    return (pixel - offset) / scale + editor->sheetRect().topLeft();
}

bool LayoutCanvasWidget::drawable(int slot) const
{
    const tbl::Result &result = editor->lastResult();
    return slot >= 0 && slot < result.placements.size() && result.placements.at(slot).placed
           && slot < editor->workingSlots().size();
}

int LayoutCanvasWidget::hitSlot(const QPointF &pixel) const
{
    const QList<tbl::PlacedSlot> &placements = editor->lastResult().placements;
    for (int i = int(placements.size()) - 1; i >= 0; --i) {
        if (!placements.at(i).placed)
            continue;
        const QRectF box(toWidget(placements.at(i).rect.topLeft()), toWidget(placements.at(i).rect.bottomRight()));
        if (box.adjusted(-2, -2, 2, 2).contains(pixel))
            return i;
    }
    return -1;
}

QPointF LayoutCanvasWidget::snapRect(const QRectF &rect, bool snapX, bool snapY, const QList<bool> &skip,
                                     const tbl::Result &result, bool *snappedX, bool *snappedY)
{
    QList<QRectF> candidates{editor->zoneRect()};
    for (int i = 0; i < result.placements.size(); ++i)
        if (result.placements.at(i).placed && !(i < skip.size() && skip.at(i)))
            candidates << result.placements.at(i).rect;
    const double tolerance = scale <= 1e-9 ? kSnapPx * 1e9 : kSnapPx / scale;
    const auto best = [&](bool horizontal) {
        double delta = tolerance + 1.0;
        const auto own = spanOf(rect, horizontal);
        for (const QRectF &candidate : std::as_const(candidates))
            for (double mine : own)
                for (double theirs : spanOf(candidate, horizontal))
                    if (std::abs(theirs - mine) < std::abs(delta))
                        delta = theirs - mine;
        return delta;
    };
    const double dx = snapX ? best(true) : 0.0;
    const double dy = snapY ? best(false) : 0.0;
    const bool xSnapped = snapX && std::abs(dx) <= tolerance;
    const bool ySnapped = snapY && std::abs(dy) <= tolerance;
    if (snappedX)
        *snappedX = xSnapped;
    if (snappedY)
        *snappedY = ySnapped;
    const QPointF shift(xSnapped ? dx : 0.0, ySnapped ? dy : 0.0);

    guides.clear();
    const QRectF moved = rect.translated(shift);
    for (const QRectF &candidate : std::as_const(candidates)) {
        if (xSnapped)
            for (double mine : spanOf(moved, true))
                for (double theirs : spanOf(candidate, true))
                    if (std::abs(mine - theirs) < 1e-6)
                        guides << QLineF(theirs, std::min(moved.top(), candidate.top()), theirs,
                                         std::max(moved.bottom(), candidate.bottom()));
        if (ySnapped)
            for (double mine : spanOf(moved, false))
                for (double theirs : spanOf(candidate, false))
                    if (std::abs(mine - theirs) < 1e-6)
                        guides << QLineF(std::min(moved.left(), candidate.left()), theirs,
                                         std::max(moved.right(), candidate.right()), theirs);
    }
    return shift;
}

void LayoutCanvasWidget::anchorToZone(tbl::SlotRule &rule, const QRectF &rect, const tbl::PartMetrics &metrics) const
{
    const QRectF zone = editor->zoneRect();
    if (rule.mode != 0 || zone.width() <= 0.0 || zone.height() <= 0.0)
        return;
    const auto onThird = [](double f) {
        return std::abs(f) <= 1e-9 || std::abs(f - 0.5) <= 1e-9 || std::abs(f - 1.0) <= 1e-9;
    };
    const auto third = [](double c) { return c < 1.0 / 3.0 ? 0.0 : (c > 2.0 / 3.0 ? 1.0 : 0.5); };
    if (onThird(rule.fx)) {
        rule.fx = third((rect.left() + rect.width() / 2.0 - zone.left()) / zone.width());
        rule.offX = round6(rect.left() - (zone.left() + zone.width() * rule.fx - metrics.originX));
    }
    if (onThird(rule.fy)) {
        rule.fy = third((rect.top() + rect.height() / 2.0 - zone.top()) / zone.height());
        rule.offY = round6(rect.top() - (zone.top() + zone.height() * rule.fy - metrics.originY));
    }
}

// --- painting

void LayoutCanvasWidget::paintEvent(QPaintEvent *)
{
    updateMapping();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    painter.fillRect(rect(), palette.background);
    const QRectF sheet = editor->sheetRect();
    if (sheet.width() <= 0.0)
        return;
    const auto toPixels = [this](const QRectF &mm) { return QRectF(toWidget(mm.topLeft()), toWidget(mm.bottomRight())); };
    painter.setPen(QPen(palette.border, 1.0));
    painter.setBrush(palette.surface);
    painter.drawRect(toPixels(sheet));
    painter.setPen(QPen(withAlpha(palette.textSecondary, 150), 1.0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    const QRectF zone = toPixels(editor->zoneRect());
    painter.drawRect(zone);

    const int selected = editor->currentRow();
    const QList<tbl::PlacedSlot> &placements = editor->lastResult().placements;
    if (drawable(selected)) {
        QStringList referenced;
        for (const tbl::Ref &ref : refsOf(editor->workingSlots().at(selected)))
            if (ref.kind == 1 && !referenced.contains(ref.slot))
                referenced << ref.slot;
        painter.setPen(QPen(withAlpha(palette.accent, 120), 1.0, Qt::DashLine));
        painter.setBrush(withAlpha(palette.accent, 18));
        for (const tbl::PlacedSlot &placed : placements)
            if (placed.placed && referenced.contains(placed.id))
                painter.drawRect(toPixels(placed.rect));
    }
    for (int k = 0; k < placements.size(); ++k)
        if (drawable(k))
            drawSlot(painter, k, k == selected);
    if (dropActive) {
        painter.setPen(QPen(palette.accent, 1.5, Qt::DashLine));
        painter.setBrush(withAlpha(palette.accent, 35));
        painter.drawRect(toPixels(dropRect));
    }
    if (!guides.isEmpty()) {
        painter.setPen(QPen(palette.accent, 1.0));
        for (const QLineF &guide : std::as_const(guides)) {
            QLineF line(toWidget(guide.p1()), toWidget(guide.p2()));
            if (line.length() > 0.0) {
                const QPointF step = (line.p2() - line.p1()) / line.length() * 8.0;
                line = QLineF(line.p1() - step, line.p2() + step);
            }
            painter.drawLine(line);
        }
    }
    if (placements.isEmpty()) {
        painter.setPen(palette.textSecondary);
        painter.drawText(zone, Qt::AlignCenter | Qt::TextWordWrap,
                         LayoutEditorDialog::tr("Drag a part from the Parts tray onto the sheet"));
    }
}

void LayoutCanvasWidget::drawSlot(QPainter &painter, int k, bool selected)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    const tbl::Slot &slot = editor->workingSlots().at(k);
    const tbl::PlacedSlot &placed = editor->lastResult().placements.at(k);
    const QRectF r(toWidget(placed.rect.topLeft()), toWidget(placed.rect.bottomRight()));
    const LayoutEditorDialog::PartInfo info = editor->partInfo(slot.part);
    if (info.exists && !info.previewEntries.isEmpty() && info.bounds.width() > 0.0 && info.bounds.height() > 0.0) {
        QTransform map;
        map.translate(r.left(), r.top());
        map.scale(r.width() / info.bounds.width(), r.height() / info.bounds.height());
        map.translate(-info.bounds.left(), -info.bounds.top());
        painter.save();
        painter.setClipRect(r.adjusted(-1, -1, 1, 1));
        for (const AssetPreviewEntry &entry : info.previewEntries) {
            const QPainterPath path = map.map(entry.path);
            if (entry.filled) {
                QColor fill = entry.fillColor;
                fill.setAlpha(fill.alpha() * 3 / 5);
                painter.fillPath(path, fill);
            }
            QPen pen(entry.strokeColor.isValid() ? entry.strokeColor : palette.text, 1.0);
            pen.setCosmetic(true);
            painter.strokePath(path, pen);
        }
        painter.restore();
    }
    if (selected) {
        painter.setPen(QPen(palette.accent, 2.0));
        painter.setBrush(withAlpha(palette.accent, 22));
    } else {
        painter.setPen(QPen(withAlpha(palette.textSecondary, 110), 1.0));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawRect(r);

    QFont small = font();
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1.0));
    painter.setFont(small);
    QString label = info.exists ? info.name : LayoutEditorDialog::tr("(no part)");
    if (slot.rule.mode == 2) {
        if (slot.rule.fillH)
            label += QStringLiteral("  \u2194");
        if (slot.rule.fillV)
            label += QStringLiteral("  \u2195");
    }
    const QFontMetricsF metrics(small);
    const double badgeWidth = std::max(metrics.horizontalAdvance(slot.id) + 8.0, 16.0);
    const bool inside = r.width() > badgeWidth + 8.0 && r.height() > 18.0;
    const QRectF badge(inside ? QPointF(r.left() + 3, r.top() + 3) : QPointF(r.left(), r.top() - 16),
                       QSizeF(badgeWidth, 14));
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? palette.accent : withAlpha(palette.textSecondary, 160));
    painter.drawRoundedRect(badge, 3, 3);
    painter.setPen(selected ? palette.textOnAccent : palette.surface);
    painter.drawText(badge, Qt::AlignCenter, slot.id);
    const double available = inside ? r.width() - badgeWidth - 10.0 : 160.0;
    if (!inside || available > 30.0) {
        painter.setPen(selected ? palette.text : palette.textSecondary);
        painter.drawText(QRectF(badge.right() + 4, badge.top() - 1, available, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(label, Qt::ElideRight, available));
    }
}

// --- moving slots

void LayoutCanvasWidget::mousePressEvent(QMouseEvent *event)
{
    updateMapping();
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressPos = event->position();
    slotsBefore = editor->workingSlots();
    resultBefore = editor->lastResult();
    const int s = hitSlot(pressPos);
    if (s != editor->currentRow())
        editor->selectRow(s);
    if (s >= 0) {
        activeSlot = s;
        mode = Pressed;
        startRect = editor->lastResult().placements.at(s).rect;
    }
    update();
}

void LayoutCanvasWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (mode == Idle) {
        const int s = hitSlot(event->position());
        if (s >= 0)
            setCursor(Qt::SizeAllCursor);
        else
            unsetCursor();
        return;
    }
    if (mode == Pressed) {
        if (QLineF(pressPos, event->position()).length() < kDragStartPx)
            return;
        if (activeSlot < 0 || activeSlot >= slotsBefore.size())
            return;
        mode = MovingSlot;
        excluded = QList<bool>(slotsBefore.size(), false);
        excluded[activeSlot] = true;
        // Slots anchored to the moving one move with it: they are no targets.
        for (int i = activeSlot + 1; i < slotsBefore.size(); ++i)
            for (const tbl::Ref &ref : refsOf(slotsBefore.at(i))) {
                if (ref.kind != 1)
                    continue;
                for (int j = 0; j < i; ++j)
                    if (excluded.at(j) && slotsBefore.at(j).id == ref.slot)
                        excluded[i] = true;
            }
        editor->setHint(LayoutEditorDialog::tr("Moving slot %1 \u2014 snaps to sheet and slot edges and centres. "
                                               "Shift: one axis only \u00b7 Alt: no snapping \u00b7 Esc: cancel")
                            .arg(slotsBefore.at(activeSlot).id));
    }
    moveActiveSlot(event->position(), event->modifiers());
}

void LayoutCanvasWidget::moveActiveSlot(const QPointF &pixel, Qt::KeyboardModifiers modifiers)
{
    if (activeSlot < 0 || activeSlot >= slotsBefore.size())
        return;
    double dx = (pixel.x() - pressPos.x()) / scale;
    double dy = (pixel.y() - pressPos.y()) / scale;
    const tbl::SlotRule &rule = slotsBefore.at(activeSlot).rule;
    bool moveX = !(rule.mode == 2 && rule.fillH);
    bool moveY = !(rule.mode == 2 && rule.fillV);
    if (modifiers & Qt::ShiftModifier) {
        const bool alongX = std::abs(dx) >= std::abs(dy);
        moveX = moveX && alongX;
        moveY = moveY && !alongX;
    }
    if (!moveX)
        dx = 0.0;
    if (!moveY)
        dy = 0.0;
    guides.clear();
    double offX = 0.0;
    double offY = 0.0;
    if (modifiers & Qt::AltModifier) {
        offX = round2(dx + rule.offX);
        offY = round2(dy + rule.offY);
    } else {
        bool snappedX = false;
        bool snappedY = false;
        const QPointF shift =
            snapRect(startRect.translated(dx, dy), moveX, moveY, excluded, resultBefore, &snappedX, &snappedY);
        offX = dx + shift.x() + rule.offX;
        offY = dy + shift.y() + rule.offY;
        if (!snappedX)
            offX = round2(offX);
        if (!snappedY)
            offY = round2(offY);
    }
    QList<tbl::Slot> live = slotsBefore;
    live[activeSlot].rule.offX = round6(offX);
    live[activeSlot].rule.offY = round6(offY);
    editor->setSlotsLive(live);
}

void LayoutCanvasWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (mode == MovingSlot && activeSlot >= 0 && activeSlot < editor->workingSlots().size()
        && activeSlot < slotsBefore.size()) {
        QList<tbl::Slot> live = editor->workingSlots();
        const tbl::SlotRule &was = slotsBefore.at(activeSlot).rule;
        tbl::SlotRule &rule = live[activeSlot].rule;
        if (rule.offX != was.offX || rule.offY != was.offY) {
            if (drawable(activeSlot) && activeSlot < editor->slotMetrics().size())
                anchorToZone(rule, editor->lastResult().placements.at(activeSlot).rect,
                             editor->slotMetrics().at(activeSlot));
            editor->setSlotsLive(live);
            editor->pushSlotsEdit(slotsBefore, LayoutEditorDialog::tr("Move Slot"), -1, QString());
        }
    }
    reset();
}

void LayoutCanvasWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    updateMapping();
    if (event->button() == Qt::LeftButton && hitSlot(event->position()) >= 0) {
        reset();
        editor->onPickPart();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void LayoutCanvasWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && mode != Idle) {
        editor->setSlotsLive(slotsBefore);
        reset();
        event->accept();
        return;
    }
    const int row = editor->currentRow();
    if (row < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const double step = event->modifiers() & Qt::ShiftModifier ? 10.0
                        : event->modifiers() & Qt::AltModifier  ? 0.1
                                                                : 1.0;
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        editor->onRemoveSlot();
        event->accept();
        return;
    case Qt::Key_Left:
        delta = QPointF(-step, 0);
        break;
    case Qt::Key_Right:
        delta = QPointF(step, 0);
        break;
    case Qt::Key_Up:
        delta = QPointF(0, -step);
        break;
    case Qt::Key_Down:
        delta = QPointF(0, step);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const tbl::SlotRule &rule = editor->workingSlots().at(row).rule;
    if (rule.mode == 2 && ((delta.x() != 0.0 && rule.fillH) || (delta.y() != 0.0 && rule.fillV)))
        return;
    const QList<tbl::Slot> before = editor->workingSlots();
    QList<tbl::Slot> nudged = before;
    nudged[row].rule.offX = round6(nudged[row].rule.offX + delta.x());
    nudged[row].rule.offY = round6(nudged[row].rule.offY + delta.y());
    editor->setSlotsLive(nudged);
    editor->pushSlotsEdit(before, LayoutEditorDialog::tr("Nudge Slot"), 2, nudged.at(row).id);
}

void LayoutCanvasWidget::contextMenuEvent(QContextMenuEvent *event)
{
    updateMapping();
    const int s = hitSlot(event->pos());
    if (s < 0)
        return;
    editor->selectRow(s < editor->workingSlots().size() ? s : -1);
    QMenu menu(this);
    menu.addAction(LayoutEditorDialog::tr("Choose Part\u2026"), editor, &LayoutEditorDialog::onPickPart);
    menu.addSeparator();
    menu.addAction(LayoutEditorDialog::tr("Remove Slot"), editor, &LayoutEditorDialog::onRemoveSlot);
    menu.exec(event->globalPos());
}

void LayoutCanvasWidget::reset()
{
    mode = Idle;
    activeSlot = -1;
    guides.clear();
    editor->resetHint();
    update();
}

// --- dropping parts

void LayoutCanvasWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasFormat(PartTrayWidget::k_mimeType)) {
        event->ignore();
        return;
    }
    dropPartId = QString::fromUtf8(event->mimeData()->data(PartTrayWidget::k_mimeType));
    const QSizeF size = editor->partInfo(dropPartId).size;
    dropSize = size.width() > 0.0 && size.height() > 0.0 ? size : kUnknownPartSize;
    dropActive = true;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    updateDrop(event->position(), event->modifiers());
}

void LayoutCanvasWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!dropActive) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    updateDrop(event->position(), event->modifiers());
}

void LayoutCanvasWidget::dragLeaveEvent(QDragLeaveEvent *)
{
    dropActive = false;
    guides.clear();
    update();
}

void LayoutCanvasWidget::dropEvent(QDropEvent *event)
{
    if (!dropActive) {
        event->ignore();
        return;
    }
    updateDrop(event->position(), event->modifiers());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    dropActive = false;
    guides.clear();
    editor->addSlotForPart(dropPartId, dropRect);
    setFocus(Qt::OtherFocusReason);
    update();
}

void LayoutCanvasWidget::updateDrop(const QPointF &pixel, Qt::KeyboardModifiers modifiers)
{
    updateMapping();
    const QPointF centre = toSheet(pixel);
    QRectF rect(centre.x() - dropSize.width() / 2.0, centre.y() - dropSize.height() / 2.0, dropSize.width(),
                dropSize.height());
    guides.clear();
    if (!(modifiers & Qt::AltModifier))
        rect.translate(snapRect(rect, true, true, {}, editor->lastResult()));
    dropRect = rect;
    update();
}

} // namespace VRO
