#include "exchange/svg/SvgParser.h"

#include <QRegularExpression>
#include <QTransform>
#include <QXmlStreamReader>

#include <cmath>

namespace VRO {

namespace {

QList<double> numbers(QStringView text)
{
    static const QRegularExpression re(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    QList<double> out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const double v = it.next().captured(0).toDouble();
        out << (std::isfinite(v) ? v : 0.0);
    }
    return out;
}

double attrNumber(const QXmlStreamAttributes &a, const char *name, double fallback = 0)
{
    const QList<double> n = numbers(a.value(QLatin1String(name)));
    return n.isEmpty() ? fallback : n.first();
}

QTransform parseTransform(QStringView text)
{
    QTransform result;
    static const QRegularExpression re(QStringLiteral("(matrix|translate|scale|rotate)\\s*\\(([^)]*)\\)"));
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString kind = m.captured(1);
        const QList<double> v = numbers(m.captured(2));
        QTransform t;
        if (kind == QLatin1String("matrix") && v.size() >= 6)
            t = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
        else if (kind == QLatin1String("translate") && !v.isEmpty())
            t.translate(v[0], v.size() > 1 ? v[1] : 0);
        else if (kind == QLatin1String("scale") && !v.isEmpty())
            t.scale(v[0], v.size() > 1 ? v[1] : v[0]);
        else if (kind == QLatin1String("rotate") && !v.isEmpty())
            t.rotate(v[0]);
        result = t * result;
    }
    return result;
}

QColor parseColour(QStringView text)
{
    if (text.isEmpty() || text == QLatin1String("none"))
        return {};
    return QColor::fromString(text.trimmed());
}

struct Style
{
    QTransform transform;
    double strokeWidth = 1.0;
    QColor stroke;
    QColor fill = Qt::black;
};

void applyStyle(const QXmlStreamAttributes &a, Style &s)
{
    if (a.hasAttribute(QLatin1String("transform")))
        s.transform = parseTransform(a.value(QLatin1String("transform"))) * s.transform;
    if (a.hasAttribute(QLatin1String("stroke-width")))
        s.strokeWidth = attrNumber(a, "stroke-width", s.strokeWidth);
    if (a.hasAttribute(QLatin1String("stroke")))
        s.stroke = parseColour(a.value(QLatin1String("stroke")));
    if (a.hasAttribute(QLatin1String("fill")))
        s.fill = parseColour(a.value(QLatin1String("fill")));
    const QStringView style = a.value(QLatin1String("style"));
    for (QStringView decl : style.split(QLatin1Char(';'))) {
        const qsizetype colon = decl.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QStringView key = decl.left(colon).trimmed();
        const QStringView value = decl.mid(colon + 1).trimmed();
        if (key == QLatin1String("stroke-width")) {
            const QList<double> n = numbers(value);
            if (!n.isEmpty())
                s.strokeWidth = n.first();
        } else if (key == QLatin1String("stroke")) {
            s.stroke = parseColour(value);
        } else if (key == QLatin1String("fill")) {
            s.fill = parseColour(value);
        }
    }
}

// Path data to outlines; arcs are taken as straight lines to their ends.
QList<QPair<QList<QPointF>, bool>> parsePath(QStringView d)
{
    QList<QPair<QList<QPointF>, bool>> out;
    QList<QPointF> current;
    QPointF pos;
    QPointF start;
    auto finish = [&](bool closed) {
        if (current.size() >= 2)
            out.append({current, closed});
        current.clear();
    };
    static const QRegularExpression tokenRe(
        QStringLiteral("([MmLlHhVvCcSsQqTtAaZz])|([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)"));
    QList<QChar> commands;
    QList<QList<double>> args;
    auto it = tokenRe.globalMatch(d);
    while (it.hasNext()) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty()) {
            commands << m.captured(1).at(0);
            args << QList<double>();
        } else if (!args.isEmpty()) {
            const double v = m.captured(2).toDouble();
            args.last() << (std::isfinite(v) ? v : 0.0);
        }
    }
    auto add = [&](QPointF p) {
        if (current.size() < SvgParser::kMaxPointsPerShape)
            current << p;
        pos = p;
    };
    for (int c = 0; c < commands.size(); ++c) {
        const QChar cmd = commands[c];
        const bool rel = cmd.isLower();
        const QList<double> &v = args[c];
        switch (cmd.toUpper().unicode()) {
        case 'M':
            finish(false);
            for (int i = 0; i + 1 < v.size(); i += 2) {
                const QPointF b = rel ? pos : QPointF();
                add(b + QPointF(v[i], v[i + 1]));
                if (i == 0)
                    start = pos;
            }
            break;
        case 'L':
        case 'T':
            for (int i = 0; i + 1 < v.size(); i += 2)
                add((rel ? pos : QPointF()) + QPointF(v[i], v[i + 1]));
            break;
        case 'H':
            for (double x : v)
                add(QPointF(rel ? pos.x() + x : x, pos.y()));
            break;
        case 'V':
            for (double y : v)
                add(QPointF(pos.x(), rel ? pos.y() + y : y));
            break;
        case 'C':
            for (int i = 0; i + 5 < v.size(); i += 6) {
                const QPointF b = rel ? pos : QPointF();
                const QPointF p0 = pos, p1 = b + QPointF(v[i], v[i + 1]), p2 = b + QPointF(v[i + 2], v[i + 3]),
                              p3 = b + QPointF(v[i + 4], v[i + 5]);
                for (int k = 1; k <= 8; ++k) {
                    const double t = k / 8.0, u = 1 - t;
                    add(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
                }
            }
            break;
        case 'S':
        case 'Q':
            for (int i = 0; i + 3 < v.size(); i += 4) {
                const QPointF b = rel ? pos : QPointF();
                const QPointF p0 = pos, p1 = b + QPointF(v[i], v[i + 1]), p2 = b + QPointF(v[i + 2], v[i + 3]);
                for (int k = 1; k <= 8; ++k) {
                    const double t = k / 8.0, u = 1 - t;
                    add(u * u * p0 + 2 * u * t * p1 + t * t * p2);
                }
            }
            break;
        case 'A':
            for (int i = 0; i + 6 < v.size(); i += 7)
                add((rel ? pos : QPointF()) + QPointF(v[i + 5], v[i + 6]));
            break;
        case 'Z':
            finish(true);
            pos = start;
            break;
        default:
            break;
        }
    }
    finish(false);
    return out;
}

QList<QPointF> ellipse(double cx, double cy, double rx, double ry)
{
    QList<QPointF> pts;
    for (int k = 0; k < 32; ++k) {
        const double a = k * 2 * M_PI / 32;
        pts << QPointF(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    return pts;
}

} // namespace

SvgParseResult SvgParser::parse(const QByteArray &svg)
{
    SvgParseResult result;
    QXmlStreamReader reader(svg);
    QList<Style> stack;
    stack << Style();
    bool sawSvg = false;
    auto emitShape = [&](QList<QPointF> pts, bool closed, const Style &s) {
        if (pts.size() < 2 || result.shapes.size() >= kMaxShapes)
            return;
        SvgShape shape;
        for (QPointF &p : pts)
            p = s.transform.map(p);
        shape.points = std::move(pts);
        shape.closed = closed;
        shape.strokeWidth = s.strokeWidth;
        shape.stroke = s.stroke;
        shape.fill = s.fill;
        result.shapes << shape;
    };
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            result.error = QStringLiteral("document type declarations are not allowed");
            return result;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (stack.size() > 1)
                stack.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (stack.size() > kMaxDepth) {
            result.error = QStringLiteral("elements nested too deeply");
            return result;
        }
        Style s = stack.back();
        const QXmlStreamAttributes a = reader.attributes();
        applyStyle(a, s);
        stack << s;
        const QStringView el = reader.name();
        if (el == QLatin1String("svg")) {
            sawSvg = true;
        } else if (el == QLatin1String("line")) {
            emitShape({QPointF(attrNumber(a, "x1"), attrNumber(a, "y1")), QPointF(attrNumber(a, "x2"), attrNumber(a, "y2"))},
                      false, s);
        } else if (el == QLatin1String("rect")) {
            const double x = attrNumber(a, "x"), y = attrNumber(a, "y"), w = attrNumber(a, "width"),
                         h = attrNumber(a, "height");
            if (w > 0 && h > 0)
                emitShape({QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)}, true, s);
        } else if (el == QLatin1String("circle")) {
            const double r = attrNumber(a, "r");
            if (r > 0)
                emitShape(ellipse(attrNumber(a, "cx"), attrNumber(a, "cy"), r, r), true, s);
        } else if (el == QLatin1String("ellipse")) {
            const double rx = attrNumber(a, "rx"), ry = attrNumber(a, "ry");
            if (rx > 0 && ry > 0)
                emitShape(ellipse(attrNumber(a, "cx"), attrNumber(a, "cy"), rx, ry), true, s);
        } else if (el == QLatin1String("polyline") || el == QLatin1String("polygon")) {
            const QList<double> v = numbers(a.value(QLatin1String("points")));
            QList<QPointF> pts;
            for (int i = 0; i + 1 < v.size() && pts.size() < kMaxPointsPerShape; i += 2)
                pts << QPointF(v[i], v[i + 1]);
            emitShape(pts, el == QLatin1String("polygon"), s);
        } else if (el == QLatin1String("path")) {
            for (const auto &outline : parsePath(a.value(QLatin1String("d"))))
                emitShape(outline.first, outline.second, s);
        }
    }
    if (reader.hasError()) {
        result.error = reader.errorString();
        return result;
    }
    if (!sawSvg) {
        result.error = QStringLiteral("no svg element");
        return result;
    }
    result.success = true;
    return result;
}

} // namespace VRO
