/*
 * Cuts projected footprints down to convex outlines whose corners a print can tell apart.
 * printBounded takes a snapshot by value and, for each record, sends the footprint straight
 * through printOutline and the metadata text through boundedMetadata, which parses the JSON,
 * applies the same reduction to the footprints inside and writes the text anew. The functions
 * share no state; the pixel size, which printPixel can supply, comes in as a parameter.
 */
#include "scene/data/paperwork/ScopeOutline.h"

#include "scene/data/geometry/ConvexHull.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <vector>

namespace VRO::ScopeOutline {

namespace {

// A few corners cost nothing and keep a small object's outline exact.
constexpr qsizetype kFewCorners = 16;

QList<QPointF> pointsOf(const QJsonArray &array)
{
    QList<QPointF> points;
    points.reserve(array.size());
    for (const QJsonValue &entry : array) {
        const QJsonArray pair = entry.toArray();
        // A missing or non-numeric coordinate turns into NaN and the pair is dropped, so [3] adds
        // no point.
        const QPointF p(pair.at(0).toDouble(NAN), pair.at(1).toDouble(NAN));
        if (pair.size() >= 2 && std::isfinite(p.x()) && std::isfinite(p.y()))
            points.append(p);
    }
    return points;
}

// The contributors' footprints of a record's metadata bounded the same way;
// text that is no such object is kept as it is.
QString boundedMetadata(const QString &text, double pixel)
{
    QJsonParseError error{};
    QJsonObject metadata = QJsonDocument::fromJson(text.toUtf8(), &error).object();
    QJsonObject contributors = metadata.value(QStringLiteral("contributors")).toObject();
    QJsonArray geometry = contributors.value(QStringLiteral("geometry")).toArray();
    if (error.error != QJsonParseError::NoError || geometry.isEmpty())
        return text;
    for (qsizetype i = 0; i < geometry.size(); ++i) {
        QJsonObject part = geometry.at(i).toObject();
        const QJsonValue footprint = part.value(QStringLiteral("projectedFootprint"));
        if (!footprint.isArray())
            continue;
        const QList<QPointF> outline = printOutline(pointsOf(footprint.toArray()), pixel);
        part.insert(QStringLiteral("projectedFootprint"), footprintJson(outline));
        geometry.replace(i, part);
    }
    // The JSON values are copies, so the changed list is put back level by level; leaving out a
    // step would lose the new outlines.
    contributors.insert(QStringLiteral("geometry"), geometry);
    metadata.insert(QStringLiteral("contributors"), contributors);
    return QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact));
}

} // namespace

QJsonArray footprintJson(const QList<QPointF> &points)
{
    QJsonArray array;
    for (const QPointF &p : points)
        array.append(QJsonArray{p.x(), p.y()});
    return array;
}

double printPixel(const Viewport *viewport)
{
    const double dpi = viewport ? viewport->dpi() : 0.0;
    // 254 units make an inch, so 300 dpi gives about 0.85. No viewport, or a dpi that is not
    // finite and positive, gives 1.
    return std::isfinite(dpi) && dpi > 0.0 ? 254.0 / dpi : 1.0;
}

QList<QPointF> printOutline(const QList<QPointF> &points, double pixel)
{
    QList<QPointF> hull = convexHull(std::vector<QPointF>(points.cbegin(), points.cend()));
    if (hull.size() <= kFewCorners)
        return hull;
    QList<QPointF> kept{hull.first()};
    const auto apart = [pixel](const QPointF &a, const QPointF &b) {
        return std::hypot(a.x() - b.x(), a.y() - b.y()) >= pixel;
    };
    // Each corner is measured against the last one kept, not its neighbour, so short steps add up:
    // with pixel 1 and corners at 0, 0.6 and 1.2, the middle one goes and 1.2 stays.
    for (qsizetype i = 1; i < hull.size(); ++i)
        if (apart(hull[i], kept.last()))
            kept.append(hull[i]);
    // The outline closes on itself, so the last corner must keep its distance from the first as
    // well.
    if (kept.size() > 3 && !apart(kept.last(), kept.first()))
        kept.removeLast();
    return kept;
}

Viewport::ScopeSnapshot printBounded(Viewport::ScopeSnapshot snapshot, double pixel)
{
    for (Viewport::ScopeRecord &record : snapshot.records) {
        record.footprint = printOutline(record.footprint, pixel);
        record.metadata = boundedMetadata(record.metadata, pixel);
    }
    return snapshot;
}

} // namespace VRO::ScopeOutline
