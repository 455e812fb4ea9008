// The pens, brushes and texts the demonstration painters hand to the device:
// joins, caps, dashes and widths do not show reliably in pixels, so a
// recording engine keeps every call with the state it was made in.
#include "DemoFrames.h"
#include "widgets/help/DemoPieces.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <gtest/gtest.h>

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

using namespace VRO;

namespace {

// One primitive as the painter handed it over, with copies of the pen, brush and font in force at
// that moment, so later state changes do not alter it.
struct Call
{
    enum Kind { Path, Polygon, Polyline, Lines, Rects, Ellipse, Text } kind;
    QPen pen;
    QBrush brush;
    // Extent of the geometry as passed to the engine, without the pen's width. A horizontal or
    // vertical line leaves a rectangle of zero height or width, and a text call leaves it null
    // because its wording and font are kept instead.
    QRectF bounds;
    QString text;
    QFont font;
};

// Paint engine that draws nothing. The painter reports state changes through updateState() and
// then makes a draw call; the engine remembers the former and stamps it on the latter in add().
// Integer overloads of the draw calls are left to QPaintEngine, which converts them and lands in
// the floating-point ones here.
class RecordingEngine : public QPaintEngine
{
public:
    // AllFeatures claims support for everything, so QPainter passes primitives, pens and dash
    // styles on as they are instead of emulating them with simpler shapes, which would hide the
    // very state the tests compare.
    RecordingEngine() : QPaintEngine(AllFeatures) {}
    std::vector<Call> calls;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    // The painter flags just the groups that changed, so the others keep their last value. A
    // second line drawn with the same pen brings no DirtyPen and is still recorded with it, from
    // m_pen.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
        if (state.state() & DirtyFont)
            m_font = state.font();
    }
    void drawPath(const QPainterPath &path) override { add(Call::Path, path.boundingRect()); }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        // PolylineMode marks an open run of points; the other modes describe a closed shape and
        // share one kind. The rows for the freehand stroke rely on this to tell it from the
        // measured rectangle.
        add(mode == PolylineMode ? Call::Polyline : Call::Polygon, QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
    }
    void drawLines(const QLineF *lines, int count) override
    {
        // A batch is split into one Call per line, so that a test can match a single line by its
        // bounds however many the scene drew at once. normalized() makes the direction irrelevant:
        // a line from (148, 132) to (54, 68) has the same bounds as its reverse.
        for (int i = 0; i < count; ++i)
            add(Call::Lines, QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(Call::Rects, rects[i]);
    }
    void drawEllipse(const QRectF &r) override { add(Call::Ellipse, r); }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override
    {
        // add() comes first so that back() is this text's entry. The font is then taken from the
        // text item, which carries the one the string is laid out with.
        add(Call::Text, {});
        calls.back().text = item.text();
        calls.back().font = item.font();
    }

private:
    // The braces fill Call by position, so a field moved or inserted there has to be matched here.
    // The pen, brush and font are copied from the last reported state.
    void add(Call::Kind kind, const QRectF &bounds) { calls.push_back({kind, m_pen, m_brush, bounds, {}, m_font}); }
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
};

using RecordingDevice = test::EngineDevice<RecordingEngine, 200>;

const UiTheme::Palette &palette()
{
    return test::darkPalette();
}

// Draws one moment of a scene into a fresh device and returns what reached the engine. A negative
// chapter picks the scene's own painter, 0 and up an entry of its chapters, where at() throws past
// the end. An unknown key is reported as a failure and yields an empty list.
std::vector<Call> record(const char *key, int chapter, double t)
{
    const ToolDemoScene *scene = ToolDemoRegistry::instance().scene(QString::fromUtf8(key));
    // EXPECT, not ASSERT: an ASSERT returns without a value, which a function with a result cannot
    // do. The null check below does the early return.
    EXPECT_NE(scene, nullptr) << key;
    if (!scene)
        return {};
    const auto &draw = chapter < 0 ? scene->draw : scene->chapters.at(size_t(chapter)).draw;
    RecordingDevice device;
    {
        QPainter painter(&device);
        // The 200 by 200 square is also what metricsFor() gets in the tests and what fractions()
        // scales by; all of them have to change together.
        draw(painter, t, palette(), QRectF(0, 0, 200, 200));
    }
    return device.engine.calls;
}

// Turns corners given as parts of the square into its coordinates: (0.22, 0.72, 0.78, 0.92)
// becomes x 44 to 156 and y 144 to 184. The corners may come in any order.
QRectF fractions(double x0, double y0, double x1, double y1)
{
    return QRectF(QPointF(200 * x0, 200 * y0), QPointF(200 * x1, 200 * y1)).normalized();
}

// Compares edge by edge, so a shape that is shifted fails as well as one of the wrong size. Each
// edge may be off by less than 1.5 units, which is 0.0075 of the square's side.
bool near(const QRectF &a, const QRectF &b)
{
    const double e = 1.5;
    return std::abs(a.left() - b.left()) < e && std::abs(a.top() - b.top()) < e && std::abs(a.right() - b.right()) < e
           && std::abs(a.bottom() - b.bottom()) < e;
}

std::string describe(const std::vector<Call> &calls)
{
    std::string out;
    for (const Call &c : calls)
        out += "\n  kind " + std::to_string(int(c.kind)) + " pen " + c.pen.color().name().toStdString() + " w "
               + std::to_string(c.pen.widthF()) + " join " + std::to_string(int(c.pen.joinStyle())) + " cap "
               + std::to_string(int(c.pen.capStyle())) + " style " + std::to_string(int(c.pen.style())) + " bounds "
               + std::to_string(c.bounds.left()) + "," + std::to_string(c.bounds.top()) + " "
               + std::to_string(c.bounds.right()) + "," + std::to_string(c.bounds.bottom());
    return out;
}

} // namespace

// One stroke per row that the scene must make exactly so: its colour (alpha
// aside), width, join, cap, line style and whereabouts.
TEST(DemoStrokes, PensAreTheOnesEachSceneNames)
{
    const demo::Metrics m = demo::metricsFor(QRectF(0, 0, 200, 200));
    const QColor text = palette().text, accent = palette().highlight;
    const QColor windowBlue(70, 130, 255), crossGreen(70, 200, 90);
    // Stands for a join or cap that a row leaves open. No Qt join or cap style has the value -1,
    // so it cannot be mistaken for a real one.
    const int any = -1;
    // The same scene can appear at several moments with different pens. Line.svg has an accent
    // line of thinStroke at 0.3, while the line is being drawn, and a text-coloured one of stroke
    // at 0.6, once it is committed.
    const struct
    {
        const char *name;
        const char *key;
        int chapter;
        // Some moments sit just short of a change. The window rectangle is looked for at 0.7199,
        // and NothingBeforeItsTime wants it gone at 0.72, so the two rows together pin the
        // release.
        double t;
        Call::Kind kind;
        QColor colour;
        // Rows that use std::max(..., 1.0) expect a pen that stops shrinking at one unit: 0.8 *
        // thinStroke would fall below it once thinStroke is under 1.25.
        double width;
        int join;
        int cap;
        Qt::PenStyle style;
        // A QRectF is null only when width and height are both zero, so the flat pivot cross, x
        // 79.1 to 120.9 at y 104, is still checked. The badge rows work out their own half width:
        // Shift has five letters, 0.42 * 5 + 0.5 = 2.6, and Alt three, which gives 1.76.
        QRectF bounds; // null: anywhere
    } cases[] = {
        {"line rubber band", ":/icons/tools/design/Line.svg", -1, 0.3, Call::Lines, accent, m.thinStroke, any,
         Qt::RoundCap, Qt::SolidLine, {}},
        {"line committed", ":/icons/tools/design/Line.svg", -1, 0.6, Call::Lines, text, m.stroke, any, Qt::RoundCap,
         Qt::SolidLine, fractions(0.27, 0.34, 0.74, 0.66)},
        {"crosshair", ":/icons/tools/design/Line.svg", -1, 0.3, Call::Lines, accent, 1.4, any, Qt::RoundCap,
         Qt::SolidLine, {}},
        {"click ripple", ":/icons/tools/design/Line.svg", -1, 0.2, Call::Ellipse, accent, 1.6, any, Qt::SquareCap,
         Qt::SolidLine, {}},
        {"held cursor ring", ":/icons/tools/design/Freehand.svg", -1, 0.5, Call::Ellipse, accent, 1.3, any,
         Qt::RoundCap, Qt::SolidLine, {}},
        {"freehand committed", ":/icons/tools/design/Freehand.svg", -1, 0.9, Call::Polyline, text, m.stroke,
         Qt::RoundJoin, Qt::RoundCap, Qt::SolidLine, fractions(0.16, 0.28, 0.84, 0.72)},
        {"circle live", ":/icons/tools/design/Circle.svg", -1, 0.4, Call::Ellipse, accent, m.thinStroke, any, any,
         Qt::SolidLine, {}},
        {"circle committed", ":/icons/tools/design/Circle.svg", -1, 0.8, Call::Ellipse, text, m.stroke, any, any,
         Qt::SolidLine, {}},
        {"move guide", ":/icons/tools/drawing/MoveNudge.svg", 0, 0.3, Call::Lines, accent, 0.6 * m.thinStroke, any,
         Qt::RoundCap, Qt::SolidLine, {}},
        {"duplicate plus", ":/icons/tools/drawing/MoveNudge.svg", 1, 0.3, Call::Lines, QColor(Qt::white),
         std::max(0.9 * m.thinStroke, 1.0), any, Qt::RoundCap, Qt::SolidLine, {}},
        {"rotate arm", ":/icons/tools/drawing/Rotate.svg", 0, 0.5, Call::Lines, accent, 0.7 * m.thinStroke, any,
         Qt::RoundCap, Qt::SolidLine, {}},
        {"rotate arc", ":/icons/tools/drawing/Rotate.svg", 0, 0.5, Call::Path, accent, 0.6 * m.thinStroke, any,
         Qt::RoundCap, Qt::SolidLine, {}},
        {"scale origin cross", ":/icons/tools/drawing/Scale.svg", 0, 0.5, Call::Lines, accent, 0.9 * m.thinStroke, any,
         Qt::RoundCap, Qt::SolidLine, {}},
        {"space pivot cross", "help:transform-space", 1, 0.5, Call::Lines, accent, 0.9 * m.thinStroke, any,
         Qt::RoundCap, Qt::SolidLine, fractions(0.5 - 0.1045, 0.52, 0.5 + 0.1045, 0.52)},
        {"measured rectangle", ":/icons/tools/paperwork/LinearDimension.svg", -1, 0.5, Call::Polygon, text,
         0.8 * m.stroke, Qt::RoundJoin, any, Qt::SolidLine, fractions(0.22, 0.72, 0.78, 0.92)},
        {"extension line", ":/icons/tools/paperwork/LinearDimension.svg", -1, 0.8, Call::Lines, text, 0.6 * m.stroke,
         any, any, Qt::SolidLine, fractions(0.22, 0.34 - 0.1 * 0.38, 0.22, 0.72 - 0.024)},
        {"radius circle", ":/icons/tools/paperwork/RadiusDimension.svg", -1, 0.5, Call::Ellipse, text,
         0.7 * m.stroke, any, any, Qt::SolidLine, fractions(0.24, 0.38, 0.56, 0.70)},
        {"data tag leader", ":/icons/tools/drawing/DataTags.svg", -1, 0.4, Call::Lines, accent, m.thinStroke, any,
         Qt::RoundCap, Qt::SolidLine, {}},
        {"typed line", ":/icons/tools/drawing/Text.svg", -1, 0.6, Call::Lines, text, m.stroke, any, Qt::RoundCap,
         Qt::SolidLine, {}},
        {"caret", ":/icons/tools/drawing/Text.svg", -1, 0.37, Call::Lines, accent, m.thinStroke, any, Qt::RoundCap,
         Qt::SolidLine, {}},
        // Badges: (0.42 n + 0.5) arm wide on each side, 1.05 arm high, beside the cursor or the object.
        {"shift badge", ":/icons/tools/design/Select.svg", 3, 0.3, Call::Path, accent,
         std::max(0.8 * m.thinStroke, 1.0), any, any, Qt::SolidLine,
         QRectF(QPointF(155.875 - 2.6 * m.cursorSize, 60.25 - 1.05 * m.cursorSize),
                QPointF(155.875 + 2.6 * m.cursorSize, 60.25 + 1.05 * m.cursorSize))},
        {"alt badge", ":/icons/tools/drawing/MoveNudge.svg", 1, 0.3, Call::Path, accent,
         std::max(0.8 * m.thinStroke, 1.0), any, any, Qt::SolidLine,
         QRectF(QPointF(60 - 2.4 * m.cursorSize - 1.76 * m.cursorSize, 124 + 2.2 * m.cursorSize - 1.05 * m.cursorSize),
                QPointF(60 - 2.4 * m.cursorSize + 1.76 * m.cursorSize, 124 + 2.2 * m.cursorSize + 1.05 * m.cursorSize))},
        {"text box outline", ":/icons/tools/drawing/Text.svg", -1, 0.5, Call::Rects, text, m.stroke, Qt::RoundJoin,
         any, Qt::SolidLine, fractions(0.2, 0.28, 0.84, 0.66)},
        {"text rubber band", ":/icons/tools/drawing/Text.svg", -1, 0.339, Call::Rects, accent, m.thinStroke, any, any,
         Qt::DashLine, fractions(0.2, 0.28, 0.84, 0.66)},
        {"data tag object", ":/icons/tools/drawing/DataTags.svg", -1, 0.3, Call::Rects, text, m.stroke, Qt::RoundJoin,
         any, Qt::SolidLine, fractions(0.16, 0.46, 0.4, 0.74)},
        {"data tag", ":/icons/tools/drawing/DataTags.svg", -1, 0.8, Call::Rects, text, m.stroke, Qt::RoundJoin, any,
         Qt::SolidLine, fractions(0.58, 0.18, 0.88, 0.44)},
        {"title block sheet", ":/icons/tools/paperwork/TitleBlock.svg", -1, 0.3, Call::Rects, text, m.stroke,
         Qt::RoundJoin, any, Qt::SolidLine, fractions(0.06, 0.08, 0.94, 0.92)},
        {"title block preview", ":/icons/tools/paperwork/TitleBlock.svg", -1, 0.5599, Call::Rects, accent,
         m.thinStroke, Qt::RoundJoin, any, Qt::SolidLine, fractions(0.54, 0.72, 0.9, 0.88)},
        {"title block divider", ":/icons/tools/paperwork/TitleBlock.svg", -1, 0.7, Call::Lines, text, m.stroke, any,
         Qt::SquareCap, Qt::SolidLine, fractions(0.54 + 0.62 * 0.36, 0.72, 0.54 + 0.62 * 0.36, 0.88)},
        {"note outline", ":/icons/tools/paperwork/Annotation.svg", -1, 0.8, Call::Rects, text, m.stroke,
         Qt::RoundJoin, any, Qt::SolidLine, fractions(0.62, 0.16, 0.9, 0.4)},
        {"leader arrowhead", ":/icons/tools/paperwork/Annotation.svg", -1, 0.8, Call::Path, accent, m.thinStroke,
         Qt::RoundJoin, Qt::RoundCap, Qt::SolidLine, {}},
        {"select subjects", ":/icons/tools/design/Select.svg", 2, 0.2, Call::Rects, text, m.stroke, Qt::RoundJoin, any,
         Qt::SolidLine, fractions(0.18, 0.30, 0.40, 0.54)},
        {"window rectangle", ":/icons/tools/design/Select.svg", 0, 0.7199, Call::Rects, windowBlue, m.thinStroke, any,
         any, Qt::SolidLine, fractions(0.08, 0.16, 0.86, 0.78)},
        {"crossing rectangle", ":/icons/tools/design/Select.svg", 1, 0.7199, Call::Rects, crossGreen, m.thinStroke,
         any, any, Qt::DashLine, fractions(0.30, 0.40, 0.90, 0.66)},
        {"selection outline", ":/icons/tools/design/Select.svg", 0, 0.9, Call::Rects, accent, 1.3 * m.thinStroke,
         Qt::RoundJoin, any, Qt::SolidLine, fractions(0.18 - 0.022, 0.30 - 0.022, 0.40 + 0.022, 0.54 + 0.022)},
        {"point mark", ":/icons/tools/design/Point.svg", -1, 0.3, Call::Lines, text, m.stroke, any, Qt::RoundCap,
         Qt::SolidLine, {}},
        {"circle radius", ":/icons/tools/design/Circle.svg", -1, 0.4, Call::Lines, accent, m.thinStroke, any, any,
         Qt::DashLine, {}},
        {"arc chord guide", ":/icons/tools/design/Arc.svg", -1, 0.3, Call::Lines, accent, m.thinStroke, any, any,
         Qt::DashLine, {}},
        {"arc committed", ":/icons/tools/design/Arc.svg", -1, 0.8, Call::Path, text, m.stroke, any, Qt::RoundCap,
         Qt::SolidLine, {}},
        {"spline committed", ":/icons/tools/design/Spline.svg", -1, 0.8, Call::Path, text, m.stroke, Qt::RoundJoin,
         Qt::RoundCap, Qt::SolidLine, {}},
        {"freehand held", ":/icons/tools/design/Freehand.svg", -1, 0.5, Call::Polyline, accent, m.thinStroke,
         Qt::RoundJoin, Qt::RoundCap, Qt::SolidLine, {}},
        {"move ghost", ":/icons/tools/drawing/MoveNudge.svg", 0, 0.3, Call::Path, text, m.stroke, Qt::RoundJoin, any,
         Qt::DashLine, fractions(0.215, 0.545, 0.385, 0.695)},
        {"move source", ":/icons/tools/drawing/MoveNudge.svg", 1, 0.3, Call::Path, text, m.stroke, Qt::RoundJoin,
         Qt::RoundCap, Qt::SolidLine, fractions(0.215, 0.545, 0.385, 0.695)},
        {"vertex edit line", ":/icons/tools/drawing/VertexEdit.svg", -1, 0.5, Call::Path, text, m.stroke,
         Qt::RoundJoin, Qt::RoundCap, Qt::SolidLine, {}},
        {"linear committed", ":/icons/tools/paperwork/LinearDimension.svg", -1, 0.8, Call::Lines, text, m.stroke, any,
         Qt::RoundCap, Qt::SolidLine, fractions(0.22, 0.34, 0.78, 0.34)},
        {"linear preview", ":/icons/tools/paperwork/LinearDimension.svg", -1, 0.39, Call::Lines, accent, m.thinStroke,
         any, Qt::RoundCap, Qt::SolidLine, {}},
        {"radius leader", ":/icons/tools/paperwork/RadiusDimension.svg", -1, 0.5, Call::Lines, accent, m.thinStroke,
         any, Qt::RoundCap, Qt::SolidLine, {}},
        {"tape", ":/icons/tools/paperwork/TapeMeasure.svg", -1, 0.8, Call::Lines, accent, m.thinStroke, any,
         Qt::RoundCap, Qt::SolidLine, fractions(0.2, 0.4, 0.78, 0.66)},
    };
    for (const auto &c : cases) {
        const std::vector<Call> calls = record(c.key, c.chapter, c.t);
        bool found = false;
        // One call has to satisfy the whole row. Other calls, their number and their order play no
        // part, since a scene draws more than the stroke in question.
        for (const Call &call : calls) {
            const QPen &pen = call.pen;
            // rgb() gives a colour as if opaque, which is how a stroke that is fading still
            // matches. Widths must agree to 1e-6, tight enough to keep the 0.6 and 0.7 multiples
            // of thinStroke apart.
            if (call.kind == c.kind && pen.color().rgb() == c.colour.rgb() && std::abs(pen.widthF() - c.width) < 1e-6
                && (c.join == any || pen.joinStyle() == c.join) && (c.cap == any || pen.capStyle() == c.cap)
                && pen.style() == c.style && (c.bounds.isNull() || near(call.bounds, c.bounds)))
                found = true;
        }
        EXPECT_TRUE(found) << c.name << describe(calls);
    }
}

// What the value labels and key badges say, and at what size.
TEST(DemoStrokes, LabelsAndBadges)
{
    const demo::Metrics m = demo::metricsFor(QRectF(0, 0, 200, 200));
    // The badge letter size is 0.85 of the badge's half height, 1.05 * cursorSize, but at least 6.
    // The floor takes over when cursorSize drops below about 6.72, as 0.8925 * 6.72 is just under
    // 6.
    const double label = 0.9 * m.cursorSize, badge = std::max(0.85 * 1.05 * m.cursorSize, 6.0);
    const struct
    {
        const char *key;
        int chapter;
        double t;
        const char *text;
        double pointSize;
        bool bold;
        bool inAccent;
    } cases[] = {
        {":/icons/tools/paperwork/LinearDimension.svg", -1, 0.5, "1200", label, false, false},
        {":/icons/tools/paperwork/AlignedDimension.svg", -1, 0.8, "1500", label, false, false},
        {":/icons/tools/paperwork/RadiusDimension.svg", -1, 0.3, "R250", label, false, false},
        {":/icons/tools/paperwork/RadiusDimension.svg", -1, 0.8, "R250", label, false, false},
        {":/icons/tools/paperwork/TapeMeasure.svg", -1, 0.17, "0.00 m", label, false, true},
        {":/icons/tools/paperwork/TapeMeasure.svg", -1, 0.7, "3.40 m", label, false, true},
        {":/icons/tools/design/Select.svg", 3, 0.3, "Shift", badge, true, false},
        {":/icons/tools/design/Select.svg", 4, 0.3, "Ctrl", badge, true, false},
        {":/icons/tools/drawing/MoveNudge.svg", 1, 0.3, "Alt", badge, true, false},
        {":/icons/tools/drawing/Rotate.svg", 1, 0.3, "Alt", badge, true, false},
        {":/icons/tools/drawing/Scale.svg", 1, 0.3, "Alt", badge, true, false},
    };
    for (const auto &c : cases) {
        const std::vector<Call> calls = record(c.key, c.chapter, c.t);
        // The loop keeps overwriting, so the last text drawn is the one compared.
        std::optional<Call> shown;
        for (const Call &call : calls)
            if (call.kind == Call::Text)
                shown = call;
        // Has to be an ASSERT, because the lines below dereference the optional. It ends the whole
        // test, so later rows are not reached after a missing text.
        ASSERT_TRUE(shown.has_value()) << c.key << " at " << c.t;
        EXPECT_EQ(shown->text, QString::fromUtf8(c.text)) << c.key << " at " << c.t;
        EXPECT_NEAR(shown->font.pointSizeF(), c.pointSize, 0.01) << c.key;
        EXPECT_EQ(shown->font.weight() == QFont::Bold, c.bold) << c.key;
        EXPECT_EQ(shown->pen.color().rgb(), (c.inAccent ? palette().highlight : palette().text).rgb()) << c.key;
    }
    // No badge in the plain chapters, and none once it has faded out.
    for (const auto &[key, chapter, t] : {std::tuple{":/icons/tools/drawing/MoveNudge.svg", 0, 0.3},
                                         std::tuple{":/icons/tools/drawing/MoveNudge.svg", 1, 0.71},
                                         std::tuple{":/icons/tools/design/Select.svg", 3, 0.65},
                                         std::tuple{":/icons/tools/design/Select.svg", 2, 0.5}})
        for (const Call &call : record(key, chapter, t))
            EXPECT_NE(call.kind, Call::Text) << key << " #" << chapter << " at " << t;
}

// What a scene must not draw at a moment: an invisible outline is not drawn
// at all, and a shape before its time is absent, not transparent.
TEST(DemoStrokes, NothingBeforeItsTime)
{
    const QColor text = palette().text, accent = palette().highlight;
    const QColor windowBlue(70, 130, 255);
    // Rows carry no width, cap or bounds: a shape of this kind and colour is unwanted in whatever
    // form. Text.svg at 0.37 shows why the colour is needed, since its caret is a Lines call too,
    // in the accent colour.
    const struct
    {
        const char *name;
        const char *key;
        int chapter;
        // Several rows have a counterpart in the pen test that finds the same shape later: the
        // rotation arc is absent at 0.17 and present at 0.5, the title block divider absent at 0.4
        // and present at 0.7.
        double t;
        Call::Kind kind;
        QColor colour;
    } cases[] = {
        {"no highlight during the window drag", ":/icons/tools/design/Select.svg", 0, 0.5, Call::Rects, accent},
        {"no highlight before the click", ":/icons/tools/design/Select.svg", 2, 0.3, Call::Rects, accent},
        {"no window rectangle at the release", ":/icons/tools/design/Select.svg", 0, 0.72, Call::Rects, windowBlue},
        {"no highlight at the release", ":/icons/tools/design/Select.svg", 0, 0.72, Call::Rects, accent},
        {"no circle highlight after the ctrl-click", ":/icons/tools/design/Select.svg", 4, 0.6, Call::Ellipse, accent},
        {"no arrowhead on a zero-length leader", ":/icons/tools/paperwork/Annotation.svg", -1, 0.16, Call::Path,
         accent},
        {"no spline through one anchor", ":/icons/tools/design/Spline.svg", -1, 0.2, Call::Path, accent},
        {"no rotation arc before turning", ":/icons/tools/drawing/Rotate.svg", 0, 0.17, Call::Path, accent},
        {"no typed lines before typing", ":/icons/tools/drawing/Text.svg", -1, 0.37, Call::Lines, text},
        {"no cells while the block grows", ":/icons/tools/paperwork/TitleBlock.svg", -1, 0.4, Call::Lines, text},
        {"no label before the second click", ":/icons/tools/paperwork/LinearDimension.svg", -1, 0.3, Call::Text,
         text},
        {"no tape before the click", ":/icons/tools/paperwork/TapeMeasure.svg", -1, 0.15, Call::Path, accent},
    };
    for (const auto &c : cases)
        for (const Call &call : record(c.key, c.chapter, c.t)) {
            // The style is tested first because a NoPen pen still carries a colour, though it
            // draws nothing. Alpha is ignored, so a fully transparent outline counts as drawn and
            // fails the row.
            const bool byPen = call.pen.style() != Qt::NoPen && call.pen.color().rgb() == c.colour.rgb();
            const bool byBrush = call.brush.style() != Qt::NoBrush && call.brush.color().rgb() == c.colour.rgb();
            EXPECT_FALSE(call.kind == c.kind && (byPen || byBrush)) << c.name << describe({call});
        }
}
