/*
 * Turns mouse, key and typed input into points through a small state machine. A press goes from
 * Idle to Pressed; a release or a long enough drag then places the anchor and goes on to Placing.
 * Each further point goes through onPointPlaced() and then continueFrom(), which starts the next
 * span there unless the state is Idle by then. The field `current` is the moving end of the rubber
 * band; while a value is being typed it follows the text and not the cursor. finishDrawing() and
 * cancel() both lead back to Idle, but only cancel() tells the subclass through
 * onDrawingCancelled().
 */
#include "tools/DrawingTool.h"

#include "ops/defaults/ToolDefaults.h"
#include "scene/data/document/SceneUnits.h"
#include "tools/EventPixel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <numbers>


namespace VRO {

namespace {

bool finitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

DrawingTool::DrawingTool(QObject *parent)
    : Tool(parent)
{
}

void DrawingTool::onPointPlaced(const QPointF &, Document *) {}

QList<DrawingTool::TypedField> DrawingTool::typedFields() const
{
    return {TypedField{QStringLiteral("L"), true, QString()},
            TypedField{QStringLiteral("\u2220"), false, QStringLiteral("\u00b0")}};
}

// A field without a typed value keeps what `reference` gives, seen from the anchor, so a typed
// length alone extends toward the cursor. Length 1000 with bearing 90 has sine 1 and cosine 0,
// which gives a point 1000 to the right of the anchor.
QPointF DrawingTool::typedEnd(const QPointF &reference) const
{
    const QPointF v = reference - anchor;
    double length = std::hypot(v.x(), v.y());
    // A reference on the anchor has no direction; 0 is used, so a length typed there goes toward
    // the top.
    double bearing = length > 1e-12 ? bearingDegFromVector(v.x(), v.y()) : 0.0;
    double typed = 0.0;
    if (typedFieldValue(0, typed, true))
        length = typed;
    if (typedFieldValue(1, typed, false))
        bearing = typed;
    const double rad = bearing * std::numbers::pi / 180.0;
    return anchor + length * QPointF(std::sin(rad), -std::cos(rad));
}

QString DrawingTool::creationReadoutText() const
{
    if (state != Placing)
        return {};
    const QLineF line = previewLine();
    if (line.p1() == line.p2())
        return {};
    const double d = line.length();
    // Negated so that a NaN length also gives no text.
    if (!(d >= 1e-9))
        return {};
    return formatLength(d) + QStringLiteral("  \u2220 ") + formatBearing(bearingDegFromVector(line.dx(), line.dy()));
}

QString DrawingTool::placeHintLabel() const
{
    return state == Placing ? QCoreApplication::translate("QObject", "Next point")
                            : QCoreApplication::translate("QObject", "Place point");
}

void DrawingTool::deactivate()
{
    clearTypedValue();
    cancel();
    Tool::deactivate();
}

bool DrawingTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    const InputMap &inputs = drawingInputs();
    if (inputs.matches(CancelAction, event)) {
        cancel();
        return true;
    }
    if (!inputs.matches(PlacePointAction, event))
        return false;
    switch (state) {
    case Idle:
        // Said on the press, before anything is made.
        if (placesOnActiveLayer() && refusesNewObjects(doc))
            return true;
        clearTypedValue();
        // No point is placed yet; the anchor is only remembered until a release or a drag confirms
        // it.
        anchor = world;
        current = world;
        pressPos = eventPixel(event);
        dragPlacing = false;
        pressTimer.start();
        state = Pressed;
        emit previewChanged();
        return true;
    case Placing: {
        // While typing, `current` holds the typed end, so the click accepts that and not the
        // cursor. It is read before clearTypedValue() drops the text. A point that is not finite
        // places nothing and leaves the text to be corrected.
        const QPointF point = typing() ? current : world;
        if (!finitePoint(point))
            return true;
        clearTypedValue();
        onPointPlaced(point, doc);
        continueFrom(point);
        return true;
    }
    default:
        return false;
    }
}

bool DrawingTool::mouseDoubleClickEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    // Qt sends the second press of a fast pair as a double click in place of a press; without
    // this, fast clicking would lose points.
    return mousePressEvent(event, world, doc);
}

bool DrawingTool::moveAnnouncesPreview(const QPointF &world) const
{
    switch (state) {
    case Idle:
        return world != current;
    case Pressed:
        return true;
    default:
        return !typing();
    }
}

bool DrawingTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    // Asked before the move is handled, because the switch below changes both `current` and
    // `state`, which the answer depends on.
    const bool announce = moveAnnouncesPreview(world);
    bool consumed = true;
    switch (state) {
    case Idle:
        current = world;
        consumed = false;
        break;
    case Pressed: {
        current = world;
        const QPoint at = eventPixel(event);
        const double dx = double(at.x()) - double(pressPos.x());
        const double dy = double(at.y()) - double(pressPos.y());
        // Measured in view pixels, so the zoom has no influence: 4 across and 5 down is about 6.4
        // and starts a drag, 3 and 5 is about 5.8 and does not.
        if (std::hypot(dx, dy) > kDragThresholdPx) {
            onPointPlaced(anchor, doc);
            // The subclass may have finished the drawing inside onPointPlaced(); setting Placing
            // then would bring it back to life.
            if (state != Idle)
                state = Placing;
            dragPlacing = state == Placing;
        }
        break;
    }
    default:
        if (!typing())
            current = world;
        break;
    }
    if (announce)
        emit previewChanged();
    return consumed;
}

bool DrawingTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (!drawingInputs().matches(PlacePointAction, event))
        return false;
    if (state == Pressed) {
        // Places the press point and not the release point, so a small shift of the hand during a
        // click has no effect.
        onPointPlaced(anchor, doc);
        if (state != Idle) {
            state = Placing;
            emit previewChanged();
        }
        return true;
    }
    if (state != Placing || !dragPlacing)
        return false;
    dragPlacing = false;
    if (typing())
        return true;
    current = world;
    // A drag shorter than 200 ms places no end point; the drawing stays in Placing and goes on by
    // clicks or typing.
    if (pressTimer.isValid() && pressTimer.elapsed() >= kDragPlaceMs) {
        onPointPlaced(world, doc);
        continueFrom(world);
    }
    return true;
}

bool DrawingTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    if (drawingInputs().matches(CancelAction, event)) {
        if (state == Idle)
            return false;
        cancel();
        return true;
    }
    if (state != Placing)
        return false;
    const bool wasTyping = typing();
    if (!handleTypedValueKey(event, doc))
        return false;
    // The cursor is frozen at the first typed character. `current` is overwritten with the typed
    // end below, so measuring from it would make each key build on the result of the last.
    if (!wasTyping && typing())
        typedCursor = current;
    if (state == Placing && typing())
        current = typedEnd(typedCursor);
    emit previewChanged();
    return true;
}

QList<InputHint> DrawingTool::inputHints(Qt::KeyboardModifiers) const
{
    const InputMap &inputs = drawingInputs();
    QList<InputHint> hints;
    InputHint place = inputs.hint(PlacePointAction, false, placeHintLabel());
    if (state == Placing && place.chords.size() > 1)
        place.chords = {place.chords.first()};
    hints.append(place);
    if (state != Idle)
        inputs.append(hints, CancelAction, false);
    if (state == Placing)
        appendTypedEntryHints(hints);
    return hints;
}

QLineF DrawingTool::previewLine() const
{
    return state == Idle ? QLineF() : QLineF(anchor, current);
}

QString DrawingTool::previewText() const
{
    if (state == Placing && typing())
        return typedEchoText();
    return creationReadoutText();
}

QPointF DrawingTool::previewTextPos() const
{
    return readoutPos(current);
}

void DrawingTool::cancelGesture(Document *)
{
    cancel();
}

void DrawingTool::commitTypedValue(Document *doc)
{
    if (state != Placing) {
        clearTypedValue();
        return;
    }
    // Worked out before the text is cleared, since it is made from the typed fields.
    const QPointF end = typedEnd(typedCursor);
    // Typed values can be finite yet give no point (a huge radius); the
    // value stays for the user to correct.
    if (!finitePoint(end))
        return;
    clearTypedValue();
    // If the button is still held from a drag, its release must not place one more point.
    dragPlacing = false;
    current = end;
    onPointPlaced(end, doc);
    continueFrom(end);
}

int DrawingTool::typedValueMaxFields() const
{
    return std::max(1, int(typedFields().size()));
}

bool DrawingTool::typedValueAllowsChar(QChar c) const
{
    // Feet and inches marks and the separator of "5' 6\"".
    return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\'');
}

void DrawingTool::finishDrawing()
{
    clearTypedValue();
    dragPlacing = false;
    state = Idle;
    emit previewChanged();
}

// Typed text is cleared even in Idle, but the subclass and the preview are told only when a
// drawing was under way.
void DrawingTool::cancel()
{
    clearTypedValue();
    if (state == Idle)
        return;
    returnToIdle();
}

void DrawingTool::applyDefaults(SceneObject2D *object, bool applyClosed)
{
    if (object)
        applyToolDefaults(object, applyClosed);
}

// Shows one line for each field reached so far, with "_" where nothing is typed: "1000," gives the
// length line and a bearing line still to fill. Parts beyond the last field are ignored.
QString DrawingTool::typedEchoText() const
{
    const QList<TypedField> fields = typedFields();
    if (fields.isEmpty())
        return {};
    // Empty parts are kept so that each value stays at its field's index; ",45" is a bearing
    // without a length.
    const QStringList parts = typedText.split(QLatin1Char(','), Qt::KeepEmptyParts);
    const qsizetype n = std::min(fields.size(), std::max<qsizetype>(parts.size(), 1));
    const QString unitSuffix = SceneUnits::unitSuffix(SceneUnits::instance()->unit());
    QStringList lines;
    for (qsizetype i = 0; i < n; ++i) {
        const TypedField &field = fields.at(i);
        const QString part = i < parts.size() ? parts.at(i).trimmed() : QString();
        QString line = i == 0 ? QStringLiteral("\u2192 ") : QStringLiteral("  ");
        line += field.label + QLatin1Char(' ') + (part.isEmpty() ? QStringLiteral("_") : part);
        const QString suffix = !field.suffix.isEmpty() ? field.suffix : (field.isLength ? unitSuffix : QString());
        if (!suffix.isEmpty())
            line += QLatin1Char(' ') + suffix;
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QList<DrawingTool::TypedField> DrawingTool::boxTypedFields()
{
    return {TypedField{QStringLiteral("W"), true, QString()}, TypedField{QStringLiteral("H"), true, QString()}};
}

// The signs of dx and dy choose the quadrant, and 0 counts as positive. With a reference to the
// left of and below the corner, typed sizes 1000 and 500 give the offset (-1000, 500).
QPointF DrawingTool::typedBoxEnd(const QPointF &corner, const QPointF &reference) const
{
    const double dx = reference.x() - corner.x();
    const double dy = reference.y() - corner.y();
    double w = std::abs(dx);
    double h = std::abs(dy);
    typedFieldValue(0, w, true);
    typedFieldValue(1, h, true);
    return corner + QPointF(dx < 0.0 ? -w : w, dy < 0.0 ? -h : h);
}

const InputMap &DrawingTool::drawingInputs()
{
    // Built once, on the first call, so the action names keep the language in force at that
    // moment.
    static const InputMap inputs = [] {
        InputMap map;
        map.add(PlacePointAction, QCoreApplication::translate("QObject", "Place point"),
                {InputChord::mouseAny(Qt::LeftButton, InputTrigger::Click),
                 InputChord::mouseAny(Qt::LeftButton, InputTrigger::Drag)});
        map.add(CancelAction, QCoreApplication::translate("QObject", "Cancel"),
                {InputChord::mouseAny(Qt::RightButton, InputTrigger::Click), InputChord::keyAny(Qt::Key_Escape)});
        return map;
    }();
    return inputs;
}

QString DrawingTool::formatLength(double su)
{
    const SceneUnits::Unit unit = SceneUnits::instance()->unit();
    const int decimals = unit == SceneUnits::Millimetres || unit == SceneUnits::FeetInches ? 0 : 2;
    return SceneUnits::format(su, unit, decimals);
}

// The arguments are swapped against the usual atan2(y, x) to measure clockwise from the top: (1,
// 0) gives 90, and (0, 1), which points down, gives 180. A zero vector has no bearing; typedEnd()
// and creationReadoutText() handle that case before they call.
double DrawingTool::bearingDegFromVector(double dx, double dy)
{
    double deg = std::atan2(dx, -dy) * 180.0 / std::numbers::pi;
    if (deg < 0.0)
        deg += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which has to become 0.
    if (deg >= 360.0)
        deg -= 360.0;
    return deg;
}

QString DrawingTool::formatBearing(double degrees)
{
    // Rounding comes before the test, because it can itself reach 360.
    double rounded = std::round(degrees * 10.0) / 10.0;
    if (rounded >= 360.0)
        rounded = 0.0;
    return QString::number(rounded, 'f', 1) + QStringLiteral("\u00b0");
}

void DrawingTool::continueFrom(const QPointF &point)
{
    // onPointPlaced() may have ended the drawing, and Idle must then stand.
    if (state == Idle)
        return;
    state = Placing;
    anchor = point;
    emit previewChanged();
}

void DrawingTool::returnToIdle()
{
    state = Idle;
    dragPlacing = false;
    // The state is already Idle here, so a cancel() called from the subclass's handler returns
    // early and does not loop.
    onDrawingCancelled();
    emit previewChanged();
}

EquipmentPlacementTool::EquipmentPlacementTool(const QString &displayName, QObject *parent)
    : DrawingTool(parent)
    , m_displayName(displayName)
{
    setText(displayName);
}

} // namespace VRO
