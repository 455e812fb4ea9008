/*
 * Reads SVG path data one command at a time and turns it into point lists, one for each sub-path,
 * replacing curves and arcs by short straight pieces. The main loop tracks the current point, the
 * start of the sub-path and the last control points, and its small helpers share that state. A
 * command's numbers are read in full before any point is added, so on a bad number the sub-paths
 * built so far are returned without a half-finished command.
 */
#include "exchange/svg/SvgParser.h"
#include "exchange/svg/SvgValues.h"

#include <cmath>

namespace VRO {

namespace {

constexpr int kCurveSegments = 16;
// The most points one command adds: a curve's 16, or an arc's 16, and the
// start point of a new sub-path.
constexpr qsizetype kMostPointsPerCommand = 17;

// Appends points for t above 0 only, as p0 is already the last point of the list. From (0,0) to
// (16,0) with control (8,16), t = 0.5 gives (8,8). The last step has t exactly 1 and so lands on
// p1.
void flattenQuad(QList<QPointF> &points, const QPointF &p0, const QPointF &c, const QPointF &p1, int segments)
{
    for (int i = 1; i <= segments; ++i) {
        const double t = double(i) / segments, u = 1 - t;
        points.append(u * u * p0 + 2 * u * t * c + t * t * p1);
    }
}

void flattenCubic(QList<QPointF> &points, const QPointF &p0, const QPointF &c1, const QPointF &c2, const QPointF &p1,
                  int segments)
{
    for (int i = 1; i <= segments; ++i) {
        const double t = double(i) / segments, u = 1 - t;
        points.append(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p1);
    }
}

// Relative comparison to about 12 digits. It would demand exact equality if one value were 0, so
// that case uses a fixed tolerance instead.
bool fuzzyEqual(double a, double b)
{
    if (a == 0 || b == 0)
        return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

bool isCommandLetter(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'm': case 'l': case 'h': case 'v': case 'c': case 's': case 'q': case 't': case 'a': case 'z':
        return true;
    default:
        return false;
    }
}

// Takes a single digit, because SVG lets flags be written without separators: in "0110 10" the
// flags are 0 and 1, and the end point is 10, 10. Reading a whole number would swallow all four
// digits. Any other character counts as 0 and is left in place.
int readFlag(svg::PathScanner &s)
{
    s.skipSeparators();
    const QChar c = s.peek();
    if (c == u'0' || c == u'1') {
        s.advance();
        return c == u'1' ? 1 : 0;
    }
    return 0;
}

// Appends the points of the arc from p to e (endpoint form, as SVG writes it).
void appendArc(QList<QPointF> &points, const QPointF &p, const QPointF &e, double rx, double ry, double phiDegrees,
               int largeArc, int sweep)
{
    // A zero radius means a straight line in SVG, and it would also divide by zero below. Equal
    // end points leave no arc to draw, so only the end is added.
    if (rx == 0 || ry == 0 || (fuzzyEqual(p.x(), e.x()) && fuzzyEqual(p.y(), e.y()))) {
        points.append(e);
        return;
    }
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double phi = phiDegrees * M_PI / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (p.x() - e.x()) / 2, dy = (p.y() - e.y()) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = cosPhi * dy - sinPhi * dx;
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Radii too small to span the two points are scaled up evenly until they just do. From (0,0)
    // to (10,0) with both radii 2, lambda is 25 / 4 = 6.25, the factor 2.5 and the new radii 5,
    // with the centre halfway at (5,0).
    if (lambda > 1) {
        const double grow = std::sqrt(lambda);
        rx *= grow;
        ry *= grow;
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can push num slightly below 0 when the radii only just fit, and the square root
    // would then be NaN.
    double k = den == 0 ? 0.0 : std::sqrt(std::max(0.0, num) / den);
    // Two ellipses pass through both points; this sign picks the centre that matches the flags.
    // For (10,0) to (0,10) with radius 10, large 0 and sweep 1 keep k = 1 and the centre (0,0),
    // while sweep 0 gives (10,10).
    if ((largeArc != 0) == (sweep != 0))
        k = -k;
    const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (p.x() + e.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (p.y() + e.y()) / 2;
    const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
    const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
    const double uLen = std::hypot(ux, uy), vLen = std::hypot(vx, vy);
    double theta1 = 0;
    if (uLen != 0) {
        theta1 = std::acos(std::clamp(ux / uLen, -1.0, 1.0));
        if (uy < 0)
            theta1 = -theta1;
    }
    double delta = 0;
    int n = 2;
    if (uLen * vLen != 0) {
        const double a = std::acos(std::clamp((ux * vx + uy * vy) / (uLen * vLen), -1.0, 1.0));
        // acos gives the angle without direction, so the sign of the cross product and the sweep
        // flag decide which way round to go. The result is positive when sweep is set and negative
        // when it is not.
        if (ux * vy - uy * vx < 0)
            delta = (sweep && a > 0) ? 2 * M_PI - a : -a;
        else
            delta = (!sweep && a > 0) ? a - 2 * M_PI : a;
        // Non-finite input gives no sweep rather than a count from NaN.
        const double steps = std::ceil(std::abs(delta) / (M_PI / 2) * 4);
        // Four pieces per quarter turn: a quarter gives 4, a half 8. The cap of 16 is applied
        // before the conversion to int and is what kMostPointsPerCommand relies on.
        n = std::isfinite(steps) ? std::max(2, int(std::min(steps, 16.0))) : 2;
    }
    for (int j = 1; j <= n; ++j) {
        const double theta = double(j) / n * delta + theta1;
        points.append(QPointF(cx + rx * cosPhi * std::cos(theta) - ry * sinPhi * std::sin(theta),
                              cy + rx * sinPhi * std::cos(theta) + ry * cosPhi * std::sin(theta)));
    }
}

} // namespace

QList<QList<QPointF>> SvgParser::parsePathData(const QString &d, QList<bool> &closed, qsizetype pointBudget,
                                               bool *truncated)
{
    closed.clear();
    if (truncated)
        *truncated = false;
    QList<QList<QPointF>> result;
    svg::PathScanner s(d);
    bool open = false;
    QPointF current, start, cubicCtrl, quadCtrl;
    QChar previous;
    qsizetype total = 0;

    auto beginSubPath = [&](const QPointF &p) {
        result.append(QList<QPointF>{p});
        closed.append(false);
        open = true;
        start = p;
    };
    auto lineTo = [&](const QPointF &p) {
        current = p;
        if (open)
            result.last().append(p);
        else
            beginSubPath(p);
    };
    // Curves and arcs need a start point in the list. After a 'z', current is the start of the
    // closed sub-path, so a curve that follows begins its new sub-path there. Must run before
    // result.last() is used, as result may still be empty.
    auto ensureOpen = [&] {
        if (!open)
            beginSubPath(current);
    };
    auto readPoint = [&](bool &ok, const QPointF &base) {
        const double x = s.readNumber(ok);
        const double y = s.readNumber(ok);
        return QPointF(x, y) + base;
    };

    for (;;) {
        if (s.atEnd() || !s.skipSeparators())
            break;
        // Reserves room for the largest command before reading the next one, so total never passes
        // pointBudget. Reading may therefore stop up to 16 points short of it.
        if (total + kMostPointsPerCommand > pointBudget) {
            if (truncated)
                *truncated = true;
            break;
        }
        // Numbers without a letter repeat the previous command. At the very start there is none,
        // so data that begins with a number ends the loop.
        QChar command = previous;
        if (isCommandLetter(s.peek())) {
            command = s.peek();
            s.advance();
        }
        if (command.isNull())
            break;
        const bool relative = command.isLower();
        const QPointF base = relative ? current : QPointF();
        bool ok = false;
        const qsizetype before = result.isEmpty() ? 0 : result.last().size();
        const qsizetype pathsBefore = result.size();
        switch (command.toLower().unicode()) {
        case 'm': {
            QPointF p = readPoint(ok, QPointF());
            if (!ok)
                return result;
            if (relative && !result.isEmpty())
                p += current;
            current = p;
            beginSubPath(p);
            total += 1;
            // Further pairs after a move are lines: "m 10 10 5 0" starts at (10,10) and draws to
            // (15,10).
            previous = relative ? QChar(u'l') : QChar(u'L');
            continue;
        }
        case 'l': {
            const QPointF p = readPoint(ok, base);
            if (!ok)
                return result;
            lineTo(p);
            break;
        }
        case 'h': {
            const double x = s.readNumber(ok);
            if (!ok)
                return result;
            lineTo(QPointF(relative ? current.x() + x : x, current.y()));
            break;
        }
        case 'v': {
            const double y = s.readNumber(ok);
            if (!ok)
                return result;
            lineTo(QPointF(current.x(), relative ? current.y() + y : y));
            break;
        }
        case 'c':
        case 's': {
            QPointF c1;
            const bool smooth = command.toLower() == u's';
            if (!smooth)
                c1 = readPoint(ok, base);
            const QPointF c2 = readPoint(ok, base);
            const QPointF e = readPoint(ok, base);
            if (!ok)
                return result;
            if (smooth) {
                const char16_t p = previous.unicode();
                // The first control point mirrors the previous one about the current point:
                // control (8,4) and current (10,0) give (12,-4). After any command other than a
                // cubic there is nothing to mirror, so the current point serves.
                c1 = (p == 'C' || p == 'c' || p == 'S' || p == 's') ? 2 * current - cubicCtrl : current;
            }
            cubicCtrl = c2;
            ensureOpen();
            flattenCubic(result.last(), current, c1, c2, e, kCurveSegments);
            current = e;
            break;
        }
        case 'q':
        case 't': {
            const bool smooth = command.toLower() == u't';
            QPointF c;
            if (!smooth)
                c = readPoint(ok, base);
            const QPointF e = readPoint(ok, base);
            if (!ok)
                return result;
            if (smooth) {
                const char16_t p = previous.unicode();
                c = (p == 'Q' || p == 'q' || p == 'T' || p == 't') ? 2 * current - quadCtrl : current;
            }
            quadCtrl = c;
            ensureOpen();
            flattenQuad(result.last(), current, c, e, kCurveSegments);
            current = e;
            break;
        }
        case 'a': {
            const double rx = s.readNumber(ok);
            const double ry = s.readNumber(ok);
            const double phi = s.readNumber(ok);
            const int largeArc = readFlag(s);
            const int sweep = readFlag(s);
            const QPointF e = readPoint(ok, base);
            if (!ok)
                return result;
            ensureOpen();
            appendArc(result.last(), current, e, rx, ry, phi, largeArc, sweep);
            // Uses the end point as written and not the computed last arc point, so rounding does
            // not carry over into later commands.
            current = e;
            break;
        }
        case 'z': {
            if (open)
                closed.last() = true;
            open = false;
            current = start;
            previous = command;
            if (!s.skipSeparators())
                return result;
            // A close takes no numbers, so it cannot be repeated by leaving out the letter;
            // anything but a new command ends the reading.
            if (!isCommandLetter(s.peek()))
                return result;
            continue;
        }
        default:
            return result;
        }
        // Counts what the command added. If it opened a sub-path, all points of that one are new,
        // as with a curve after 'z': 1 start point and 16 more make 17.
        total += result.size() > pathsBefore ? result.last().size() : result.last().size() - before;
        previous = command;
    }
    return result;
}

} // namespace VRO
