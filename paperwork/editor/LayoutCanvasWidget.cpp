/*
 * Draws the sheet, its layout zone and the placed slots, and turns mouse, keyboard and
 * drag-and-drop input into changes of slot rules. Slots and layout results are read from the
 * editor; the widget itself holds the view mapping and the state of the current gesture. A left
 * press copies the slots and the layout, the move handlers derive new slots from that copy and
 * show them through setSlotsLive, and the release either pushes one edit or puts the copy back.
 * reset() then returns to Idle. Scale and offset are stored values, so updateMapping has to run
 * before points are converted.
 */
#include "paperwork/editor/LayoutCanvasWidget.h"

#include "paperwork/editor/AnchorPresets.h"
#include "paperwork/editor/LayoutEditorDialog.h"
#include "paperwork/editor/PartTrayWidget.h"
#include "widgets/theme/ThemeManager.h"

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

// Distances in pixels are measured on screen, so gestures feel alike at any zoom; code that
// compares them with sheet coordinates divides by scale first. At scale 2, kSnapPx reaches 3.5 mm
// and kTargetPx 5.25 mm.
constexpr double kMarginPx = 20.0;
constexpr double kSnapPx = 7.0;
constexpr double kDragStartPx = 3.0;
constexpr QSizeF kUnknownPartSize{40.0, 20.0};
constexpr double kHandlePx = 7.0;
constexpr double kTargetPx = 1.5 * 7.0;

// Rounds to the nearest half: 12.3 becomes 12.5 and 12.2 becomes 12. Dragged offsets that did not
// snap to an edge go through this.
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
    // Without tracking, move events arrive only while a button is held, and the hover handling in
    // mouseMoveEvent would not work.
    setAttribute(Qt::WA_MouseTracking);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
}

// Fits the sheet inside the margins with one scale for both axes and centres it. A 640 x 440
// widget leaves 600 x 400, so a 200 x 200 mm sheet gets scale min(3, 2) = 2 and offset (120, 20).
void LayoutCanvasWidget::updateMapping()
{
    const QRectF sheet = editor->sheetRect();
    // An empty sheet would divide by zero below; the neutral mapping keeps toSheet usable.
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

QRectF LayoutCanvasWidget::toWidget(const QRectF &mm) const
{
    return QRectF(toWidget(mm.topLeft()), toWidget(mm.bottomRight()));
}

// Inverse of toWidget. With scale 2, offset 20 and the sheet at 0, 10 mm maps to pixel 40, and
// pixel 40 gives (40 - 20) / 2 = 10 mm.
QPointF LayoutCanvasWidget::toSheet(const QPointF &pixel) const
{
    return (pixel - offset) / scale + editor->sheetRect().topLeft();
}

// True when the index has both a placement and a working slot, since callers go on to index both
// lists. An index of -1, meaning no selection, gives false.
bool LayoutCanvasWidget::drawable(int slot) const
{
    const tbl::Result &result = editor->lastResult();
    return slot >= 0 && slot < result.placements.size() && result.placements.at(slot).placed
           && slot < editor->workingSlots().size();
}

// Walks from the last slot down because paintEvent draws in ascending order, so the slot on top
// wins. Only placements are consulted; the index may lie beyond workingSlots.
int LayoutCanvasWidget::hitSlot(const QPointF &pixel) const
{
    const QList<tbl::PlacedSlot> &placements = editor->lastResult().placements;
    for (int i = int(placements.size()) - 1; i >= 0; --i) {
        if (!placements.at(i).placed)
            continue;
        const QRectF box = toWidget(placements.at(i).rect);
        if (box.adjusted(-2, -2, 2, 2).contains(pixel))
            return i;
    }
    return -1;
}

// Finds the shift that lines up an edge or centre of the rectangle with one of the zone or of a
// placed slot, separately across and down. The caller has to apply the returned shift; the guides
// are replaced as a side effect. Slots flagged in skip are left out, and an empty skip list
// excludes nothing.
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
    // Guides are matched against the shifted rectangle, so one shift can show several lines: boxes
    // of equal width that meet on the left also meet at the centre and right.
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
    anchorToZoneThirds(rule, rect, editor->zoneRect(), metrics);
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
    painter.setPen(QPen(palette.border, 1.0));
    painter.setBrush(palette.base);
    painter.drawRect(toWidget(sheet));
    painter.setPen(QPen(withAlpha(palette.textSecondary, 150), 1.0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    const QRectF zone = toWidget(editor->zoneRect());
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
                painter.drawRect(toWidget(placed.rect));
    }
    // An unsnapped fill hides the dragged slot, and the dashed preview further down takes its
    // place. Once snapped, the live layout shows the result and the slot is drawn again.
    for (int k = 0; k < placements.size(); ++k)
        if (drawable(k) && !(mode == Filling && !fillSnapped && k == activeSlot))
            drawSlot(painter, k, k == selected, mode == Idle && k == hoverSlot);
    if (mode == MovingAnchor && anchorTargetIndex >= 0 && anchorTargetIndex < anchorTargets.size()) {
        const QRectF target = anchorTargets.at(anchorTargetIndex).rect;
        painter.setPen(QPen(withAlpha(palette.accent, 150), 1.0, Qt::DashLine));
        painter.setBrush(withAlpha(palette.accent, 14));
        painter.drawRect(toWidget(target));
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(palette.accent, 170));
        for (const AnchorPreset &preset : kAnchors)
            painter.drawEllipse(toWidget(QPointF(target.left() + preset.fx * target.width(),
                                                 target.top() + preset.fy * target.height())),
                                2.0, 2.0);
    }
    drawAnchor(painter);
    if (mode == Filling && !fillSnapped) {
        painter.setPen(QPen(palette.accent, 1.0, Qt::DashLine));
        painter.setBrush(withAlpha(palette.accent, 25));
        painter.drawRect(toWidget(fillPreview));
    }
    if (dropActive) {
        painter.setPen(QPen(palette.accent, 1.5, Qt::DashLine));
        painter.setBrush(withAlpha(palette.accent, 35));
        painter.drawRect(toWidget(dropRect));
    }
    if (!guides.isEmpty()) {
        painter.setPen(QPen(palette.accent, 1.0));
        for (const QLineF &guide : std::as_const(guides)) {
            QLineF line(toWidget(guide.p1()), toWidget(guide.p2()));
            // Guides are kept in sheet coordinates and lengthened by 8 pixels at both ends after
            // mapping. A zero-length line has no direction and would divide by zero.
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

void LayoutCanvasWidget::drawSlot(QPainter &painter, int k, bool selected, bool hovered)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    const tbl::Slot &slot = editor->workingSlots().at(k);
    const tbl::PlacedSlot &placed = editor->lastResult().placements.at(k);
    const QRectF r = toWidget(placed.rect);
    const LayoutEditorDialog::PartInfo info = editor->partInfo(slot.part);
    if (info.exists && !info.previewEntries.isEmpty() && info.bounds.width() > 0.0 && info.bounds.height() > 0.0) {
        QTransform map;
        // QTransform applies the last call to points first: the bounds' corner goes to the origin,
        // is scaled, then moved to the box's corner. Bounds 20 wide in a 60 pixel box scale by 3.
        // Each axis has its own factor, so the preview stretches with the box.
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
    } else if (hovered) {
        painter.setPen(QPen(withAlpha(palette.accent, 150), 1.0));
        painter.setBrush(withAlpha(palette.accent, 12));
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
    // A box too small for its badge gets the badge above its top edge, with up to 160 pixels for
    // the label. A 30 x 20 box with a 16 pixel badge passes both tests, but only 30 - 16 - 10 = 4
    // pixels remain, so the label is dropped.
    const bool inside = r.width() > badgeWidth + 8.0 && r.height() > 18.0;
    const QRectF badge(inside ? QPointF(r.left() + 3, r.top() + 3) : QPointF(r.left(), r.top() - 16),
                       QSizeF(badgeWidth, 14));
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? palette.accent : withAlpha(palette.textSecondary, 160));
    painter.drawRoundedRect(badge, 3, 3);
    painter.setPen(selected ? palette.textOnAccent : palette.base);
    painter.drawText(badge, Qt::AlignCenter, slot.id);
    const double available = inside ? r.width() - badgeWidth - 10.0 : 160.0;
    if (!inside || available > 30.0) {
        painter.setPen(selected ? palette.text : palette.textSecondary);
        painter.drawText(QRectF(badge.right() + 4, badge.top() - 1, available, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(label, Qt::ElideRight, available));
    }
    if (!selected)
        return;
    painter.setPen(QPen(palette.accent, 1.5));
    for (Handle h : handlesFor(k)) {
        painter.setBrush(h == hoverHandle ? palette.accent : palette.base);
        painter.drawRect(QRectF(handlePoint(k, h) - QPointF(4, 4), QSizeF(8, 8)));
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
    // These copies are the baseline of the whole gesture. Move handlers start from them and not
    // from the last live state, so rounding and snapping do not build up, and Escape can put them
    // back.
    slotsBefore = editor->workingSlots();
    resultBefore = editor->lastResult();
    const int selected = editor->currentRow();
    // The anchor and the handles are tested before the slots because they can lie over slot boxes,
    // where hitSlot would claim the press. mouseMoveEvent uses the same order to choose the
    // cursor.
    if (drawable(selected) && editor->workingSlots().at(selected).rule.mode != 2 && hitAnchor(pressPos)) {
        beginAnchorDrag(selected);
        return;
    }
    if (const Handle h = hitHandle(pressPos); h != None) {
        beginResize(selected, h);
        return;
    }
    const int s = hitSlot(pressPos);
    if (s != editor->currentRow())
        editor->selectRow(s);
    if (s >= 0) {
        // The slot is only armed here. mouseMoveEvent starts the move once the pointer has
        // travelled 3 pixels, so a plain click selects without editing.
        activeSlot = s;
        mode = Pressed;
        startRect = editor->lastResult().placements.at(s).rect;
    }
    update();
}

void LayoutCanvasWidget::leaveEvent(QEvent *event)
{
    if (hoverSlot != -1 || hoverHandle != None || hoverAnchor) {
        hoverSlot = -1;
        hoverHandle = None;
        hoverAnchor = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void LayoutCanvasWidget::mouseMoveEvent(QMouseEvent *event)
{
    // A resize repaints later; the pointer must already map with the new size.
    updateMapping();
    if (mode == Idle) {
        const QPointF at = event->position();
        const bool anchor = hitAnchor(at);
        const Handle h = anchor ? None : hitHandle(at);
        const int slot = anchor || h != None ? editor->currentRow() : hitSlot(at);
        if (h != hoverHandle || slot != hoverSlot || anchor != hoverAnchor) {
            hoverHandle = h;
            hoverSlot = slot;
            hoverAnchor = anchor;
            update();
        }
        if (anchor)
            setCursor(Qt::PointingHandCursor);
        else if (h == Left || h == Right)
            setCursor(Qt::SizeHorCursor);
        else if (h == Top || h == Bottom)
            setCursor(Qt::SizeVerCursor);
        else if (slot >= 0)
            setCursor(Qt::SizeAllCursor);
        else
            unsetCursor();
        return;
    }
    if (mode == Filling) {
        updateFill(event->position());
        return;
    }
    if (mode == MovingAnchor) {
        updateAnchor(event->position(), event->modifiers());
        return;
    }
    if (mode == Pressed) {
        if (QLineF(pressPos, event->position()).length() < kDragStartPx)
            return;
        if (activeSlot < 0 || activeSlot >= slotsBefore.size())
            return;
        mode = MovingSlot;
        // Built once per move and handed to snapRect as its skip list. The moving slot is in it,
        // or it would snap to its own old place in resultBefore.
        excluded = QList<bool>(slotsBefore.size(), false);
        excluded[activeSlot] = true;
        // Slots anchored to the moving one move with it: they are no targets.
        for (int i = activeSlot + 1; i < slotsBefore.size(); ++i)
            for (const tbl::Ref &ref : refsOf(slotsBefore.at(i))) {
                if (ref.kind != 1)
                    continue;
                // One ascending pass covers chains: if B refers to the moving A and C refers to B,
                // B is already marked when C is checked.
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

// Turns the pointer's distance from the press into new offsets and shows them live. Mode, anchor
// and fractions stay untouched during the drag; mouseReleaseEvent picks new thirds once, at the
// drop.
void LayoutCanvasWidget::moveActiveSlot(const QPointF &pixel, Qt::KeyboardModifiers modifiers)
{
    if (activeSlot < 0 || activeSlot >= slotsBefore.size())
        return;
    double dx = (pixel.x() - pressPos.x()) / scale;
    double dy = (pixel.y() - pressPos.y()) / scale;
    const tbl::SlotRule &rule = slotsBefore.at(activeSlot).rule;
    // A filled axis is bound to its two edges, so a drag along it is ignored.
    bool moveX = !(rule.mode == 2 && rule.fillH);
    bool moveY = !(rule.mode == 2 && rule.fillV);
    if (modifiers & Qt::ShiftModifier) {
        // Shift keeps the longer of the two drags, and equal ones count as horizontal: a drag of
        // (8, 3) becomes (8, 0).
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
        // A snapped axis keeps its exact value, as rounding would pull it off the edge. Offset 10
        // plus a total shift of 3.3 becomes 13.5 when unsnapped, but stays 13.3 when the shift
        // comes from a snap.
        if (!snappedX)
            offX = round2(offX);
        if (!snappedY)
            offY = round2(offY);
    }
    QList<tbl::Slot> live = slotsBefore;
    live[activeSlot].rule.offX = roundMicro(offX);
    live[activeSlot].rule.offY = roundMicro(offY);
    editor->setSlotsLive(live);
}

// Closes the gesture with one edit or puts the old slots back. pushSlotsEdit receives only the
// slots from before, so the new ones must already be live when it is called.
void LayoutCanvasWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (mode == Filling) {
        if (fillSnapped)
            editor->pushSlotsEdit(slotsBefore, LayoutEditorDialog::tr("Fill Slot"), -1, QString());
        else
            editor->setSlotsLive(slotsBefore);
    } else if (mode == MovingAnchor && activeSlot >= 0 && activeSlot < slotsBefore.size()
               && activeSlot < editor->workingSlots().size()) {
        const tbl::SlotRule &was = slotsBefore.at(activeSlot).rule;
        const tbl::SlotRule &now = editor->workingSlots().at(activeSlot).rule;
        // Offsets are left out of the comparison. updateAnchor recomputes them to hold the part
        // still, so with the same mode, reference and fractions the anchor has not really moved
        // and no edit is pushed.
        if (now.mode == was.mode && now.anchorRef == was.anchorRef && now.fx == was.fx && now.fy == was.fy)
            editor->setSlotsLive(slotsBefore);
        else
            editor->pushSlotsEdit(slotsBefore, LayoutEditorDialog::tr("Move Anchor"), -1, QString());
    }
    if (mode == MovingSlot && activeSlot >= 0 && activeSlot < editor->workingSlots().size()
        && activeSlot < slotsBefore.size()) {
        QList<tbl::Slot> live = editor->workingSlots();
        const tbl::SlotRule &was = slotsBefore.at(activeSlot).rule;
        tbl::SlotRule &rule = live[activeSlot].rule;
        if (rule.offX != was.offX || rule.offY != was.offY) {
            // The drop position comes from the last live layout. A zone-anchored rule may switch
            // to another third here, with offsets that leave the part where it was dropped; slot
            // anchors and fills pass through unchanged.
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
    // Escape during a gesture restores the slots from the press. With no gesture running it ends
    // up in the base class, so a parent widget can still act on it.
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
    // Steps are in sheet mm: 10 with Shift, 0.1 with Alt, otherwise 1. Shift wins when both are
    // held.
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
    // Accepted before the fill check, so an arrow key that cannot move a filled axis is swallowed
    // and does not reach the parent.
    event->accept();
    const tbl::SlotRule &rule = editor->workingSlots().at(row).rule;
    if (rule.mode == 2 && ((delta.x() != 0.0 && rule.fillH) || (delta.y() != 0.0 && rule.fillV)))
        return;
    const QList<tbl::Slot> before = editor->workingSlots();
    QList<tbl::Slot> nudged = before;
    // Rounding stops small steps from gathering binary noise: three steps of 0.1 from 0 give 0.3,
    // not 0.30000000000000004. Unlike a drag, a nudge leaves the fractions as they are.
    nudged[row].rule.offX = roundMicro(nudged[row].rule.offX + delta.x());
    nudged[row].rule.offY = roundMicro(nudged[row].rule.offY + delta.y());
    editor->setSlotsLive(nudged);
    editor->pushSlotsEdit(before, LayoutEditorDialog::tr("Nudge Slot"), 2, nudged.at(row).id);
}

void LayoutCanvasWidget::contextMenuEvent(QContextMenuEvent *event)
{
    updateMapping();
    const int s = hitSlot(event->pos());
    if (s < 0)
        return;
    // The part and remove actions carry no slot index, so the slot has to be selected before the
    // menu opens.
    editor->selectRow(s < editor->workingSlots().size() ? s : -1);
    QMenu menu(this);
    menu.addAction(LayoutEditorDialog::tr("Choose Part\u2026"), editor, &LayoutEditorDialog::onPickPart);
    if (s < editor->workingSlots().size() && editor->workingSlots().at(s).rule.mode == 2)
        menu.addAction(LayoutEditorDialog::tr("Stop Filling"), this, [this, s] { stopFilling(s); });
    menu.addSeparator();
    menu.addAction(LayoutEditorDialog::tr("Remove Slot"), editor, &LayoutEditorDialog::onRemoveSlot);
    menu.exec(event->globalPos());
}

// Drops the gesture's targets and guides and returns to Idle. It does not touch the slots, so a
// change in progress has to be committed or restored first.
void LayoutCanvasWidget::reset()
{
    mode = Idle;
    activeSlot = -1;
    anchorTargetIndex = -1;
    anchorTargets.clear();
    fillSnapped = false;
    guides.clear();
    editor->resetHint();
    update();
}

// --- dropping parts

void LayoutCanvasWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags carrying the tray's own format are taken; its bytes are the part id in UTF-8.
    // dropActive then tells the move and drop handlers that the drag was accepted.
    if (!event->mimeData()->hasFormat(PartTrayWidget::k_mimeType)) {
        event->ignore();
        return;
    }
    dropPartId = QString::fromUtf8(event->mimeData()->data(PartTrayWidget::k_mimeType));
    const tbl::PartMetrics part = editor->partInfo(dropPartId).metrics;
    const QSizeF size(part.naturalWidth, part.naturalHeight);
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
    // Recomputed for the release point, so the rectangle matches the final pointer position and
    // the Alt state at the drop.
    updateDrop(event->position(), event->modifiers());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    dropActive = false;
    guides.clear();
    editor->addSlotForPart(dropPartId, dropRect);
    setFocus(Qt::OtherFocusReason);
    update();
}

// Centres the part under the pointer and snaps it unless Alt is held. A 40 x 20 part at (100, 50)
// starts at left 80, top 40. No existing slot is moving, so the skip list is empty and the current
// layout supplies the snap targets.
void LayoutCanvasWidget::updateDrop(const QPointF &pixel, Qt::KeyboardModifiers modifiers)
{
    updateMapping();
    const QPointF centre = toSheet(pixel);
    QRectF rect(centre.x() - dropSize.width() / 2.0, centre.y() - dropSize.height() / 2.0, dropSize.width(),
                dropSize.height());
    // With Alt held snapRect is not called, so guides from the previous move must be cleared here.
    guides.clear();
    if (!(modifiers & Qt::AltModifier))
        rect.translate(snapRect(rect, true, true, {}, editor->lastResult()));
    dropRect = rect;
    update();
}

// --- fills and anchors

QList<LayoutCanvasWidget::Handle> LayoutCanvasWidget::handlesFor(int k) const
{
    // An axis gets handles if the part can stretch along it or the rule already fills it; the
    // second case keeps an existing fill adjustable on a part that does not stretch. Unplaced or
    // out-of-range indexes give an empty list, which hitHandle relies on when no row is selected.
    QList<Handle> handles;
    const tbl::Result &result = editor->lastResult();
    if (k < 0 || k >= result.placements.size() || !result.placements.at(k).placed)
        return handles;
    const QList<tbl::PartMetrics> &metrics = editor->slotMetrics();
    const bool hasRule = k < editor->workingSlots().size();
    const tbl::SlotRule rule = hasRule ? editor->workingSlots().at(k).rule : tbl::SlotRule();
    if ((k < metrics.size() && metrics.at(k).stretchH) || (hasRule && rule.mode == 2 && rule.fillH))
        handles << Left << Right;
    if ((k < metrics.size() && metrics.at(k).stretchV) || (hasRule && rule.mode == 2 && rule.fillV))
        handles << Top << Bottom;
    return handles;
}

QPointF LayoutCanvasWidget::handlePoint(int k, Handle h) const
{
    // Indexes without a check: callers take h from handlesFor(k), which returns nothing for a slot
    // without a placement.
    const QRectF placed = editor->lastResult().placements.at(k).rect;
    const QRectF r = toWidget(placed);
    switch (h) {
    case Left:
        return QPointF(r.left(), r.center().y());
    case Right:
        return QPointF(r.right(), r.center().y());
    case Top:
        return QPointF(r.center().x(), r.top());
    case Bottom:
        return QPointF(r.center().x(), r.bottom());
    case None:
        break;
    }
    return r.center();
}

LayoutCanvasWidget::Handle LayoutCanvasWidget::hitHandle(const QPointF &pixel) const
{
    const int k = editor->currentRow();
    for (Handle h : handlesFor(k)) {
        const QPointF at = handlePoint(k, h);
        if (std::abs(at.x() - pixel.x()) <= kHandlePx && std::abs(at.y() - pixel.y()) <= kHandlePx)
            return h;
    }
    return None;
}

// Gives the point, in sheet mm, that the slot's rule is pinned to; fills have none. With a base 60
// wide at left 100, fx 0.5 gives 100 + 30 = 130. A null pointer is accepted when only the answer
// matters.
bool LayoutCanvasWidget::anchorPointMm(int k, QPointF *point) const
{
    if (!drawable(k))
        return false;
    const tbl::SlotRule &rule = editor->workingSlots().at(k).rule;
    if (rule.mode == 2)
        return false;
    QRectF base = editor->zoneRect();
    // Ids need not be unique: a reference means the first slot of the id, as
    // the layout resolves it.
    if (rule.anchorRef.kind == 1)
        for (const tbl::PlacedSlot &placed : editor->lastResult().placements)
            if (placed.id == rule.anchorRef.slot) {
                // If the first match is not placed, the search still stops and the zone stays as
                // the base.
                if (placed.placed)
                    base = placed.rect;
                break;
            }
    if (point)
        *point = QPointF(base.left() + rule.fx * base.width(), base.top() + rule.fy * base.height());
    return true;
}

bool LayoutCanvasWidget::hitAnchor(const QPointF &pixel) const
{
    QPointF point;
    return anchorPointMm(editor->currentRow(), &point) && QLineF(toWidget(point), pixel).length() <= kHandlePx;
}

void LayoutCanvasWidget::drawAnchor(QPainter &painter)
{
    const int k = editor->currentRow();
    QPointF anchor;
    if (k < 0 || k >= editor->slotMetrics().size() || !anchorPointMm(k, &anchor))
        return;
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    const tbl::PartMetrics &m = editor->slotMetrics().at(k);
    const QPointF p = toWidget(anchor);
    // q is the part's own origin inside its box. The offsets are measured from the anchor to this
    // point, so the dotted line shows offX and offY.
    const QPointF q = toWidget(editor->lastResult().placements.at(k).rect.topLeft() + QPointF(m.originX, m.originY));
    painter.setPen(QPen(withAlpha(palette.accent, 170), 1.0, Qt::DotLine));
    painter.drawLine(p, q);
    painter.setPen(QPen(palette.accent, 1.5));
    const bool strong = mode == MovingAnchor || hoverAnchor;
    painter.setBrush(strong ? palette.accent : palette.base);
    const double radius = strong ? 5.0 : 4.0;
    painter.drawEllipse(p, radius, radius);
    painter.drawLine(q - QPointF(4, 0), q + QPointF(4, 0));
    painter.drawLine(q - QPointF(0, 4), q + QPointF(0, 4));
}

// Lists the lines a fill of slot k may attach to: three for the zone, then three for each placed
// slot before k. Later slots are left out, so a fill made here refers only upwards. Positions come
// from resultBefore and do not shift while the live layout changes.
QList<LayoutCanvasWidget::EdgeTarget> LayoutCanvasWidget::edgeTargets(int k, bool horizontal) const
{
    QList<EdgeTarget> targets;
    const auto addEdges = [&targets, horizontal](const tbl::Ref &ref, const QRectF &rect) {
        const double near = horizontal ? rect.left() : rect.top();
        const double extent = horizontal ? rect.width() : rect.height();
        // Edges 0, 1 and 2 are near, centre and far: left 100 with width 60 gives 100, 130 and
        // 160.
        for (int edge = 0; edge < 3; ++edge)
            targets << EdgeTarget{ref, edge, near + edge * 0.5 * extent};
    };
    addEdges(tbl::Ref(), editor->zoneRect());
    for (int i = 0; i < k && i < resultBefore.placements.size() && i < editor->workingSlots().size(); ++i)
        if (resultBefore.placements.at(i).placed)
            addEdges(tbl::Ref{1, editor->workingSlots().at(i).id}, resultBefore.placements.at(i).rect);
    return targets;
}

// Starts a fill from a handle by fixing the end that stays put. No rule changes yet, and because
// fillSnapped is false, a release without a snap restores the old slots.
void LayoutCanvasWidget::beginResize(int k, Handle h)
{
    if (k < 0 || k >= slotsBefore.size() || !drawable(k))
        return;
    activeSlot = k;
    handle = h;
    mode = Filling;
    fillSnapped = false;
    startRect = editor->lastResult().placements.at(k).rect;
    const bool horizontal = h == Left || h == Right;
    fillTargets = edgeTargets(k, horizontal);
    const double opposite = h == Left ? startRect.right()
                            : h == Right ? startRect.left()
                            : h == Top   ? startRect.bottom()
                                         : startRect.top();
    // Picks the allowed target closest to the side opposite the handle. On equal distances the
    // earlier one stays, so a zone edge wins over a slot edge at the same position.
    const auto nearest = [&](const std::function<bool(const EdgeTarget &)> &allowed) {
        int best = -1;
        for (int i = 0; i < fillTargets.size(); ++i)
            if (allowed(fillTargets.at(i))
                && (best < 0 || std::abs(fillTargets.at(i).pos - opposite) < std::abs(fillTargets.at(best).pos - opposite)))
                best = i;
        return best;
    };
    fillFrom = EdgeTarget();
    int from = -1;
    const tbl::SlotRule &rule = slotsBefore.at(k).rule;
    // An axis that is already filled keeps one of its two recorded edges as the fixed end, the one
    // nearer the opposite side, so dragging one end does not re-attach the other.
    if (rule.mode == 2 && (horizontal ? rule.fillH : rule.fillV)) {
        const tbl::Ref start = horizontal ? rule.hStart : rule.vStart;
        const tbl::Ref end = horizontal ? rule.hEnd : rule.vEnd;
        const int startEdge = horizontal ? rule.hStartE : rule.vStartE;
        const int endEdge = horizontal ? rule.hEndE : rule.vEndE;
        from = nearest([&](const EdgeTarget &t) {
            return (t.ref == start && t.edge == startEdge) || (t.ref == end && t.edge == endEdge);
        });
    }
    // New fills, and fills whose recorded edges are not among the targets, start from the nearest
    // line of all. The zone's edges are always listed, so one is found.
    if (from < 0)
        from = nearest([](const EdgeTarget &) { return true; });
    if (from >= 0)
        fillFrom = fillTargets.at(from);
    editor->setHint(LayoutEditorDialog::tr("Drag onto a sheet or slot edge to fill from %1 to it \u00b7 Esc: cancel")
                        .arg(describeEdge(fillFrom.ref, fillFrom.edge, horizontal)));
    update();
}

void LayoutCanvasWidget::updateFill(const QPointF &pixel)
{
    if (activeSlot < 0 || activeSlot >= slotsBefore.size())
        return;
    const bool horizontal = handle == Left || handle == Right;
    const QPointF mm = toSheet(pixel);
    const double p = horizontal ? mm.x() : mm.y();
    double tolerance = scale <= 1e-9 ? kTargetPx * 1e9 : kTargetPx / scale;
    int best = -1;
    for (int i = 0; i < fillTargets.size(); ++i) {
        const EdgeTarget &target = fillTargets.at(i);
        // A target level with the fixed end would give a fill of no extent.
        if (std::abs(target.pos - fillFrom.pos) < 0.01)
            continue;
        const double d = std::abs(target.pos - p);
        // The tolerance shrinks with each hit, which leaves the nearest target. Equal distances
        // pass as well, so here the later target wins: a slot edge lying on a zone edge is
        // preferred.
        if (d <= tolerance) {
            best = i;
            tolerance = d;
        }
    }
    guides.clear();
    fillSnapped = best >= 0;
    if (fillSnapped) {
        const EdgeTarget &to = fillTargets.at(best);
        QList<tbl::Slot> filled = slotsBefore;
        tbl::SlotRule &rule = filled[activeSlot].rule;
        // Turning an anchored rule into a fill clears leftover flags, so only the dragged axis is
        // filled. A rule that already fills keeps its other axis.
        if (rule.mode != 2)
            rule.fillH = rule.fillV = false;
        rule.mode = 2;
        if (horizontal) {
            rule.fillH = true;
            // The start is the fixed end whichever handle is dragged, so with the left handle it
            // can lie to the right of the end.
            rule.hStart = fillFrom.ref;
            rule.hStartE = fillFrom.edge;
            rule.hEnd = to.ref;
            rule.hEndE = to.edge;
            rule.offX = 0.0;
        } else {
            rule.fillV = true;
            rule.vStart = fillFrom.ref;
            rule.vStartE = fillFrom.edge;
            rule.vEnd = to.ref;
            rule.vEndE = to.edge;
            rule.offY = 0.0;
        }
        editor->setSlotsLive(filled);
        const QRectF zone = editor->zoneRect();
        guides << (horizontal ? QLineF(to.pos, zone.top(), to.pos, zone.bottom())
                              : QLineF(zone.left(), to.pos, zone.right(), to.pos));
        editor->setHint(LayoutEditorDialog::tr("Fill from %1 to %2")
                            .arg(describeEdge(fillFrom.ref, fillFrom.edge, horizontal),
                                 describeEdge(to.ref, to.edge, horizontal)));
    } else {
        // Away from targets the old slots go back live, which undoes an earlier snap of the same
        // drag, and a preview runs from the fixed end to the pointer. Fixed end 20 and pointer 75
        // span 20 to 75; min and max cover a pointer on the other side.
        editor->setSlotsLive(slotsBefore);
        const double low = std::min(p, fillFrom.pos);
        const double high = std::max(p, fillFrom.pos);
        fillPreview = horizontal ? QRectF(low, startRect.top(), high - low, startRect.height())
                                 : QRectF(startRect.left(), low, startRect.width(), high - low);
        editor->setHint(LayoutEditorDialog::tr("Release on a sheet or slot edge to fill to it \u00b7 Esc: cancel"));
    }
    update();
}

// Expects a drawable k, which mousePressEvent has checked; the placement is read here without a
// test.
void LayoutCanvasWidget::beginAnchorDrag(int k)
{
    activeSlot = k;
    mode = MovingAnchor;
    startRect = editor->lastResult().placements.at(k).rect;
    // The zone must stay at index 0, because updateAnchor falls back to it. As in edgeTargets,
    // only slots before k follow.
    anchorTargets = {AnchorTarget{tbl::Ref(), editor->zoneRect()}};
    for (int i = 0; i < k && i < resultBefore.placements.size() && i < editor->workingSlots().size(); ++i)
        if (resultBefore.placements.at(i).placed)
            anchorTargets << AnchorTarget{tbl::Ref{1, editor->workingSlots().at(i).id},
                                          resultBefore.placements.at(i).rect};
    anchorTargetIndex = -1;
    editor->setHint(LayoutEditorDialog::tr("Drag the anchor onto the sheet or a slot above this one to attach to it. "
                                           "Alt: no snapping \u00b7 Esc: cancel"));
    update();
}

// Re-pins the rule to the point under the pointer while the part stays at startRect. It first
// looks for the nearest preset point on any target; failing that, it takes the target beneath the
// pointer and sets each axis on its own. Alt skips all snapping.
void LayoutCanvasWidget::updateAnchor(const QPointF &pixel, Qt::KeyboardModifiers modifiers)
{
    if (anchorTargets.isEmpty() || activeSlot < 0 || activeSlot >= slotsBefore.size()
        || activeSlot >= editor->slotMetrics().size())
        return;
    const QPointF p = toSheet(pixel);
    const double tolerance = scale <= 1e-9 ? kTargetPx * 1e9 : kTargetPx / scale;
    const bool free = modifiers & Qt::AltModifier;
    int target = -1;
    double fx = 0.0;
    double fy = 0.0;
    bool snappedX = false;
    bool snappedY = false;
    if (!free) {
        double bestDistance = tolerance;
        for (int t = 0; t < anchorTargets.size(); ++t)
            for (const AnchorPreset &preset : kAnchors) {
                const QRectF &r = anchorTargets.at(t).rect;
                const double d = QLineF(p, QPointF(r.left() + preset.fx * r.width(), r.top() + preset.fy * r.height())).length();
                // The first hit may lie exactly at the tolerance; later ones must be closer by
                // more than 1e-9. On a tie the earlier target stays, so the zone beats a slot.
                if (d < bestDistance - 1e-9 || (target < 0 && d <= bestDistance)) {
                    target = t;
                    fx = preset.fx;
                    fy = preset.fy;
                    bestDistance = d;
                }
            }
        snappedX = snappedY = target >= 0;
    }
    if (target < 0) {
        target = 0;
        // Searched from the end, like hitSlot, so the topmost slot wins. Index 0 is not tested
        // because the zone is the default, even for a pointer outside it.
        for (int t = int(anchorTargets.size()) - 1; t >= 1; --t)
            if (anchorTargets.at(t).rect.contains(p)) {
                target = t;
                break;
            }
        const QRectF &r = anchorTargets.at(target).rect;
        // Gives the fraction for one axis. With low 100, extent 200 and tolerance 5.25, a pointer
        // at 104 snaps to 0, while 153.2 gives 0.266 and rounds to 0.27. Positions beyond the
        // target clamp to 0 or 1, and a zero extent returns 0 to avoid the division.
        const auto fraction = [&](double low, double extent, double at, bool &snapped) {
            snapped = false;
            if (extent <= 0.0)
                return 0.0;
            if (!free) {
                for (double f : {0.0, 0.5, 1.0})
                    if (std::abs(low + f * extent - at) <= tolerance) {
                        snapped = true;
                        return f;
                    }
            }
            const double f = (at - low) / extent;
            return f > 1.0 ? 1.0 : (f > 0.0 ? std::round(f * 100.0) / 100.0 : 0.0);
        };
        fx = fraction(r.left(), r.width(), p.x(), snappedX);
        fy = fraction(r.top(), r.height(), p.y(), snappedY);
    }
    anchorTargetIndex = target;
    const AnchorTarget &chosen = anchorTargets.at(target);
    const tbl::PartMetrics &m = editor->slotMetrics().at(activeSlot);
    QList<tbl::Slot> moved = slotsBefore;
    tbl::SlotRule &rule = moved[activeSlot].rule;
    rule.anchorRef = chosen.ref;
    // Mode 1 anchors to a slot and mode 0 to the zone, so it has to change together with
    // anchorRef.
    rule.mode = chosen.ref.kind == 1 ? 1 : 0;
    rule.fx = fx;
    rule.fy = fy;
    // Solves for the offset that keeps the part still. Part left 50, originX 0 and a target 60
    // wide at left 100 with fx 0.5 give 50 - 130 = -80.
    rule.offX = roundMicro(startRect.left() - (chosen.rect.left() + fx * chosen.rect.width() - m.originX));
    rule.offY = roundMicro(startRect.top() - (chosen.rect.top() + fy * chosen.rect.height() - m.originY));
    editor->setSlotsLive(moved);
    guides.clear();
    const QRectF &r = chosen.rect;
    if (snappedX)
        guides << QLineF(r.left() + fx * r.width(), r.top(), r.left() + fx * r.width(), r.bottom());
    if (snappedY)
        guides << QLineF(r.left(), r.top() + fy * r.height(), r.right(), r.top() + fy * r.height());
    editor->setHint(editor->ruleSummary(activeSlot) + LayoutEditorDialog::tr("  Alt: no snapping \u00b7 Esc: cancel"));
    update();
}

void LayoutCanvasWidget::stopFilling(int s)
{
    if (s < 0 || s >= editor->workingSlots().size())
        return;
    const QList<tbl::Slot> before = editor->workingSlots();
    QList<tbl::Slot> anchored = before;
    tbl::SlotRule &rule = anchored[s].rule;
    rule.fillH = rule.fillV = false;
    // Mode must be 0 before anchorToZone runs, as it returns at once for any other mode.
    rule.mode = 0;
    rule.anchorRef = tbl::Ref();
    // The rectangle the fill last produced supplies the position for the new anchor. An unplaced
    // slot has none, so it keeps its old fractions and offsets.
    if (drawable(s) && s < editor->slotMetrics().size())
        anchorToZone(rule, editor->lastResult().placements.at(s).rect, editor->slotMetrics().at(s));
    editor->setSlotsLive(anchored);
    editor->pushSlotsEdit(before, LayoutEditorDialog::tr("Stop Filling"), -1, QString());
}

} // namespace VRO
