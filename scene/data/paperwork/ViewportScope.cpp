// The render, crop editing, camera and visible-object index side of a sheet viewport.
#include "scene/data/paperwork/Viewport.h"

#include "scene/data/geometry/BulgeArc.h"
#include "scene/data/geometry/PlanFrame.h"
#include "scene/data/geometry/SplineFit.h"
#include "scene/data/paperwork/ViewportRenderLimit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QPolygonF>

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>

namespace VRO {

namespace {

// The cached decodings hold the text they came from, shared: an attribute
// still holding that buffer is unchanged, and no comparison is needed.
bool sameBuffer(const QString &text, const QString &decodedFrom)
{
    // Compares addresses, not characters. While the cache keeps its copy the buffer cannot be
    // freed and reused, and a write to another string sharing it detaches first. Equal text in a
    // different buffer counts as changed and costs one more decode.
    return text.constData() == decodedFrom.constData() && text.size() == decodedFrom.size();
}

// Sheet units to an inch, so a unit is a tenth of a millimetre: 254 units at 300 DPI make 300
// pixels.
constexpr double kUnitsPerInch = 254.0;
// A stored crop with more points than this is not a crop anyone drew; its
// crossing test is quadratic, so a hostile text must not reach it.
constexpr qsizetype kMaxCropPoints = 20000;
// The most points one snapshot footprint may hold.
constexpr qsizetype kMaxFootprintPoints = 100000;

bool finitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// A footprint's [x, y] pairs; an unreadable entry is the origin and keeps
// its place. A list no render could have written is left empty.
void readFootprint(const QJsonValue &value, QList<QPointF> &out)
{
    // A value that is not an array reads as an empty one, so a missing footprint leaves the list
    // empty.
    const QJsonArray array = value.toArray();
    if (array.size() > kMaxFootprintPoints)
        return;
    out.reserve(array.size());
    for (const QJsonValue &entry : array) {
        const QJsonArray pair = entry.toArray();
        // Dropping a bad entry would shift the ones after it, so it is replaced instead.
        out.append(pair.size() >= 2 ? QPointF(pair.at(0).toDouble(0.0), pair.at(1).toDouble(0.0)) : QPointF());
    }
}

QJsonArray pointsJson(const QList<QPointF> &points)
{
    QJsonArray array;
    for (const QPointF &p : points)
        array.append(QJsonArray{p.x(), p.y()});
    return array;
}

std::vector<QPointF> toVector(const QList<QPointF> &points)
{
    return std::vector<QPointF>(points.begin(), points.end());
}

// A "3d" viewport's camera: tan of half its 45 degree field of view, the
// view height an orthographic camera shows per unit of distance, and the
// distance of a camera without a usable one.
constexpr double kTanHalfFieldOfView = 0.414213562373095;
// Twice kTanHalfFieldOfView, rounded: an orthographic view is as tall as the perspective one is at
// the target's distance.
constexpr double kOrthoHeightPerDistance = 0.828;
constexpr double kFallbackCameraDistance = 100000.0;
constexpr double kPi = 3.14159265358979323846;

} // namespace

namespace {

// A point of a crop text: the first two entries of an array, non-numbers as
// 0; anything else is the origin.
QPointF pointValue(const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    if (array.size() < 2)
        return QPointF();
    const QPointF p(array.at(0).toDouble(0.0), array.at(1).toDouble(0.0));
    // One non-finite coordinate discards the pair; the other is not kept with a 0 beside it.
    return finitePoint(p) ? p : QPointF();
}

QJsonArray pointArray(const QPointF &p)
{
    return QJsonArray{p.x(), p.y()};
}

// Point arrays of a crop text; false for one no crop anyone drew could have.
bool readCropPoints(const QJsonValue &value, QList<QPointF> &out)
{
    const QJsonArray array = value.toArray();
    // The caller drops the whole crop on false. Cutting the list short would give a different
    // outline instead.
    if (array.size() > kMaxCropPoints)
        return false;
    out.reserve(array.size());
    for (const QJsonValue &entry : array)
        out.append(pointValue(entry));
    return true;
}

// Tries the layouts in order: a "pts" list, then the named kind, then the kind guessed from the
// keys. The guess is made when "kind" is absent, so a text naming its kind is never reclassified
// by a stray "points" key.
Viewport::CropPath decodeCropObject(const QJsonObject &o)
{
    Viewport::CropPath crop;
    // A missing or empty list passes and leaves no bulges, which draws straight edges. The count
    // is not tied to the number of points; cropOutline copes with a shorter list.
    auto readBulges = [&crop](const QJsonValue &value) {
        const QJsonArray bulges = value.toArray();
        if (bulges.size() > kMaxCropPoints)
            return false;
        for (const QJsonValue &b : bulges)
            crop.bulges.append(b.toDouble(0.0));
        return true;
    };
    const QJsonArray pts = o.value(QStringLiteral("pts")).toArray();
    // A filled "pts" wins even over a "kind" in the same text; an empty one falls through to the
    // layouts below.
    if (!pts.isEmpty()) {
        crop.kind = 1;
        // Earlier documents kept arcs beside a point list.
        if (!readCropPoints(pts, crop.points) || !readBulges(o.value(QStringLiteral("bulges"))))
            return Viewport::CropPath();
        return crop;
    }
    const QString kind = o.value(QStringLiteral("kind")).toString();
    if (kind.compare(QLatin1String("polyline"), Qt::CaseInsensitive) == 0)
        crop.kind = 1;
    else if (kind.compare(QLatin1String("spline"), Qt::CaseInsensitive) == 0)
        crop.kind = 2;
    else if (!o.contains(QStringLiteral("kind")) && o.contains(QStringLiteral("fitPoints")))
        crop.kind = 2; // written before texts named their kind
    else if (!o.contains(QStringLiteral("kind")) && o.contains(QStringLiteral("points")))
        crop.kind = 1;
    // An unrecognised kind name ends up here too, read by its width and height. A missing side
    // becomes 0, which validateCropPath refuses.
    if (crop.kind == 0) {
        crop.width = o.value(QStringLiteral("width")).toDouble(0.0);
        crop.height = o.value(QStringLiteral("height")).toDouble(0.0);
        return crop;
    }
    if (crop.kind == 1) {
        if (!readCropPoints(o.value(QStringLiteral("points")), crop.points)
            || !readBulges(o.value(QStringLiteral("bulges"))))
            return Viewport::CropPath();
        return crop;
    }
    if (!readCropPoints(o.value(QStringLiteral("fitPoints")), crop.fitPoints))
        return Viewport::CropPath();
    // A missing tangent reads as the zero vector, the same value encodeCropPath writes for one
    // that is zero.
    crop.beginTangent = pointValue(o.value(QStringLiteral("beginTangent")));
    crop.endTangent = pointValue(o.value(QStringLiteral("endTangent")));
    return crop;
}

double cross(const QPointF &u, const QPointF &v)
{
    // The sign tells on which side of u the vector v lies, and 0 means they are parallel. The size
    // is twice the area of the triangle they span.
    return u.x() * v.y() - u.y() * v.x();
}

// Used both for coordinate differences and for cross products, so changing it shifts the
// coincident point, edge contact and area tests together.
constexpr double kCropTolerance = 1e-7;

bool liesOn(const QPointF &p, const QPointF &s0, const QPointF &s1)
{
    const double e = kCropTolerance;
    // The box test limits the point to the segment's extent, the cross product to its line. On
    // (0,0)-(10,0), the point (11,0) has a zero cross product but falls outside the box.
    return p.x() >= std::min(s0.x(), s1.x()) - e && p.x() <= std::max(s0.x(), s1.x()) + e
           && p.y() >= std::min(s0.y(), s1.y()) - e && p.y() <= std::max(s0.y(), s1.y()) + e
           && std::abs(cross(s1 - s0, p - s0)) < e;
}

bool edgesTouch(const QPointF &a0, const QPointF &a1, const QPointF &b0, const QPointF &b1)
{
    const double e = kCropTolerance;
    // Each pair tells on which sides of one edge's line the other edge's ends lie. For (0,0)-(2,2)
    // against (0,2)-(2,0), d1 and d2 are 4 and -4, d3 and d4 are -4 and 4, so the edges cross.
    const double d1 = cross(a1 - a0, b0 - a0), d2 = cross(a1 - a0, b1 - a0);
    const double d3 = cross(b1 - b0, a0 - b0), d4 = cross(b1 - b0, a1 - b0);
    auto opposite = [e](double p, double q) { return (p > e && q < -e) || (p < -e && q > e); };
    if (opposite(d1, d2) && opposite(d3, d4))
        return true;
    // Edges that meet without passing through each other: an end resting on the other edge, or two
    // edges overlapping on one line. These count as touching as well.
    return (std::abs(d1) < e && liesOn(b0, a0, a1)) || (std::abs(d2) < e && liesOn(b1, a0, a1))
           || (std::abs(d3) < e && liesOn(a0, b0, b1)) || (std::abs(d4) < e && liesOn(a1, b0, b1));
}

} // namespace

// The order is what edit handle and edge indices refer to. Arcs and spline curves are not sampled,
// so the corners alone do not bound such a crop; cropLocalBoundingRect goes through cropOutline
// for that.
QList<QPointF> Viewport::cropCorners(const CropPath &crop)
{
    if (crop.kind == 1)
        return crop.points;
    if (crop.kind == 2)
        return crop.fitPoints;
    const double w = crop.width / 2.0, h = crop.height / 2.0;
    return {QPointF(-w, -h), QPointF(w, -h), QPointF(w, h), QPointF(-w, h)};
}

QString Viewport::encodeCropPath(const CropPath &path)
{
    // decodeCropObject goes by the keys and the kind and does not read the version.
    QJsonObject o{{QStringLiteral("version"), 2}, {QStringLiteral("closed"), true}};
    auto points = [](const QList<QPointF> &list) {
        QJsonArray array;
        for (const QPointF &p : list)
            array.append(pointArray(p));
        return array;
    };
    if (path.kind == 1) {
        o.insert(QStringLiteral("kind"), QStringLiteral("polyline"));
        o.insert(QStringLiteral("points"), points(path.points));
        QJsonArray bulges;
        // JSON has no NaN or infinity, so such a bulge is stored as 0, a straight segment.
        for (double b : path.bulges)
            bulges.append(std::isfinite(b) ? b : 0.0);
        o.insert(QStringLiteral("bulges"), bulges);
    } else if (path.kind == 2) {
        o.insert(QStringLiteral("kind"), QStringLiteral("spline"));
        o.insert(QStringLiteral("fitPoints"), points(path.fitPoints));
        o.insert(QStringLiteral("beginTangent"), pointArray(path.beginTangent));
        o.insert(QStringLiteral("endTangent"), pointArray(path.endTangent));
    } else {
        o.insert(QStringLiteral("kind"), QStringLiteral("rectangle"));
        o.insert(QStringLiteral("width"), path.width);
        o.insert(QStringLiteral("height"), path.height);
    }
    // QJsonObject keeps its keys sorted, so equal crops give equal text; setCropPath relies on
    // that to tell whether anything changed.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Unlike cropPath, which falls back to the frame, this gives a default CropPath for text that is
// not a JSON object, as it has no viewport to take a size from.
Viewport::CropPath Viewport::decodeCropPath(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isObject() ? decodeCropObject(doc.object()) : CropPath();
}

Viewport::CropPath Viewport::cropPath() const
{
    CropPath rectangle;
    rectangle.kind = 0;
    // The frame is built first because it answers both for an empty text and for one that cannot
    // be parsed.
    rectangle.width = m_width.value();
    rectangle.height = m_height.value();
    const QString &text = m_cropShape.value();
    if (text.isEmpty())
        return rectangle;
    // A damaged text keeps the frame rather than shrinking the viewport to
    // nothing.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Being a JSON object is the whole test here. An object with odd contents is decoded as it
    // stands, and isCropValid is what reports it.
    return doc.isObject() ? decodeCropObject(doc.object()) : rectangle;
}

bool Viewport::isCropValid(QString *error) const
{
    const QString &text = m_cropShape.value();
    // Without a stored crop the frame is in force, and its size is not checked here.
    if (text.isEmpty())
        return true;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // decodeCropObject ignores "holes", so they have to be caught on the raw JSON; after decoding,
    // the crop would pass as if it had none.
    if (doc.isObject() && !doc.object().value(QStringLiteral("holes")).toArray().isEmpty()) {
        if (error)
            *error = QObject::tr("Crop holes are not supported.");
        return false;
    }
    // A damaged text is reported, though the frame stays on the sheet.
    return validateCropPath(doc.isObject() ? cropPath() : CropPath(), error);
}

Viewport::CropPath Viewport::cropEditPath() const
{
    // The bounding box reads the crop through here, so the frame, pixel size and source rectangle
    // follow an edit before it is committed.
    return m_cropEditActive ? m_cropEditBuffer : cropPath();
}

QPainterPath Viewport::cropOutline(const CropPath &crop)
{
    QPainterPath path;
    // With the default odd-even rule, an area that arcs wind round twice would become a gap;
    // winding fill keeps it filled.
    path.setFillRule(Qt::WindingFill);
    if (crop.kind == 0) {
        path.addRect(QRectF(-crop.width / 2.0, -crop.height / 2.0, crop.width, crop.height));
        return path;
    }
    if (crop.kind == 2) {
        const std::vector<QPointF> raw = toVector(crop.fitPoints);
        // The builder below gets the raw points. This list supplies the start of the path and
        // tells whether more than one distinct point is left to close.
        const std::vector<QPointF> kept = splineDedupePoints(raw, true);
        if (kept.empty())
            return path;
        path.moveTo(kept.front());
        for (const SplineSpan &span : buildFitSplineBeziers(raw, true, crop.beginTangent, crop.endTangent))
            path.cubicTo(span.c1, span.c2, span.p1);
        if (kept.size() > 1)
            path.closeSubpath();
        return path;
    }
    const qsizetype n = crop.points.size();
    if (n == 0)
        return path;
    const std::vector<double> bulges(crop.bulges.begin(), crop.bulges.end());
    path.moveTo(crop.points.first());
    for (qsizetype i = 0; i + 1 < n; ++i)
        appendBulgeSegment(path, crop.points.at(i), crop.points.at(i + 1), bulgeAt(bulges, int(i)));
    // The closing edge, last point to first, has bulge n - 1 when the list reaches that far: four
    // points with three bulges close with a straight edge.
    appendBulgeSegment(path, crop.points.at(n - 1), crop.points.first(),
                       std::size_t(n) <= bulges.size() ? bulges[std::size_t(n - 1)] : 0.0);
    path.closeSubpath();
    return path;
}

QRectF Viewport::cropLocalBoundingRect() const
{
    // The usual case, a viewport without its own crop, is answered without parsing. During an edit
    // the buffer has to be looked at even if nothing is stored.
    if (!m_cropEditActive && m_cropShape.value().isEmpty())
        return QRectF(-m_width.value() / 2.0, -m_height.value() / 2.0, m_width.value(), m_height.value());
    const CropPath crop = cropEditPath();
    // The corners are enough for a rectangle, and a polyline of one point gives an empty box at
    // that point. QPolygonF also puts the corners of a negative size in order.
    if (crop.kind == 0 || (crop.kind == 1 && crop.points.size() < 2)) {
        const QList<QPointF> corners = cropCorners(crop);
        if (corners.isEmpty())
            return QRectF(0.0, 0.0, 0.0, 0.0);
        return QPolygonF(corners).boundingRect();
    }
    // Arcs and spline spans from the outline the viewport is drawn with, so
    // the frame, the render and the mappings agree.
    const QPainterPath outline = cropOutline(crop);
    if (outline.elementCount() < 2)
        return QRectF(0.0, 0.0, 0.0, 0.0);
    // boundingRect measures the curve itself; controlPointRect would take in the Bezier handles
    // and make the frame too large.
    return outline.boundingRect();
}

QSize Viewport::capturePixelSize(double dpi) const
{
    // Zero, a negative value or NaN asks for the viewport's own DPI.
    const double d = dpi > 0.0 ? dpi : m_dpi.value();
    const QRectF box = cropLocalBoundingRect();
    auto side = [d](double extent) {
        // A started pixel counts as a whole one: 2541 units at 100 DPI come to 1000.4 and give
        // 1001. An extent of zero or NaN gives 1, so a side is never empty.
        const double px = std::ceil(std::abs(extent) * d / kUnitsPerInch);
        // Saturates instead of overflowing; such sizes are refused anyway.
        return px >= 1.0 ? (px < 1e9 ? int(px) : 1000000000) : 1;
    };
    return QSize(side(box.width()), side(box.height()));
}

bool Viewport::isDpiRenderable(double dpi) const
{
    // Positive infinity would be caught below, but negative infinity would otherwise pass for a
    // request to use the viewport's own DPI.
    if (std::isinf(dpi))
        return false;
    const double d = dpi > 0.0 ? dpi : m_dpi.value();
    // Needed even after the fallback, since the stored DPI may itself be zero or not finite.
    if (!std::isfinite(d) || !(d > 0.0))
        return false;
    const QSize size = capturePixelSize(d);
    // At 150 DPI a side of 6935 units needs 4096 pixels and passes; 6936 units need 4097 and do
    // not.
    return size.width() <= kMaxViewportRenderSide && size.height() <= kMaxViewportRenderSide;
}

QString Viewport::dpiSafetyMessage(double dpi) const
{
    // Uses the size isDpiRenderable compares, so the numbers shown are the ones that went over the
    // limit.
    const QSize size = capturePixelSize(dpi);
    return QObject::tr("This viewport is too large to update automatically (%1 \u00d7 %2 px; the limit is %3 px per "
                       "side). Click Render to update it now \u2014 large renders can be slow. To get automatic updates "
                       "back, lower the DPI or make the viewport smaller.")
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxViewportRenderSide);
}

void Viewport::noteRenderedDpi(double dpi)
{
    const double d = dpi > 0.0 ? dpi : m_dpi.value();
    // A DPI over the limit is not remembered, even if the user had it rendered by hand, so
    // resetDpi has a value that met the limit when it was noted.
    if (isDpiRenderable(d))
        lastSafeDpi = d;
}

void Viewport::resetDpi()
{
    // That value was within the limit for the crop of that time; a viewport enlarged since may
    // exceed it again.
    m_dpi.setValue(lastSafeDpi);
}

QRectF Viewport::sourceWorldRect() const
{
    // The crop box as paperToSourceWorld maps it: the local origin shows the
    // source centre, so a crop moved off the origin shows source off it too.
    const double s = m_sourceScale.value() > 0.0 ? m_sourceScale.value() : 1.0;
    // With scale 100, centre x 5000 and a crop from -10 to 10, the rectangle starts at 5000 - 1000
    // = 4000 and is 2000 wide.
    const QRectF crop = cropLocalBoundingRect();
    const glm::dvec3 &c = m_sourceCenter.value();
    return QRectF(c.x + s * crop.x(), c.y + s * crop.y(), s * crop.width(), s * crop.height());
}

QPointF Viewport::sourceToPaperWorld(const QPointF &source) const
{
    // The scale is source units per sheet unit. Zero, a negative value or NaN counts as 1, which
    // also keeps the division below from being by zero. The other mappings use the same fallback
    // and must stay in step.
    const double s = m_sourceScale.value() > 0.0 ? m_sourceScale.value() : 1.0;
    const glm::dvec3 &c = m_sourceCenter.value();
    // With centre x 1000 and scale 50, source x 1500 is local x 10; paperToSourceWorld turns that
    // back with 10 * 50 + 1000.
    return PlanFrame(*this).map((source.x() - c.x) / s, (source.y() - c.y) / s);
}

QPointF Viewport::paperToSourceWorld(const QPointF &paperPoint) const
{
    const double s = m_sourceScale.value() > 0.0 ? m_sourceScale.value() : 1.0;
    const glm::dvec3 &c = m_sourceCenter.value();
    const QPointF local = worldToLocal(paperPoint);
    return {local.x() * s + c.x, local.y() * s + c.y};
}

Viewport::ScopeSnapshot Viewport::scopeSnapshot() const
{
    // Returns a copy, so the caller's snapshot outlives the next refill of the cache.
    return decodedScopeSnapshot();
}

Viewport::ScopeSnapshot Viewport::decodeScopeSnapshot(const QString &text)
{
    ScopeSnapshot snapshot;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return snapshot;
    const QJsonObject o = doc.object();
    const double version = o.value(QStringLiteral("version")).toDouble(1.0);
    // Converting a double outside the int range is undefined, so the range is checked before the
    // cast. A fraction such as 2.5, like a missing version, becomes 1.
    snapshot.version = version == std::trunc(version) && version >= double(std::numeric_limits<int>::min())
                               && version <= double(std::numeric_limits<int>::max())
                           ? int(version)
                           : 1;
    snapshot.sourceKind = o.value(QStringLiteral("sourceKind")).toString();
    snapshot.projection = o.value(QStringLiteral("projection")).toString();
    // Revisions travel as doubles in both directions and are therefore exact up to 2^53.
    snapshot.cameraRevision = qint64(o.value(QStringLiteral("cameraRevision")).toDouble());
    snapshot.cropRevision = qint64(o.value(QStringLiteral("cropRevision")).toDouble());
    for (const QJsonValue &value : o.value(QStringLiteral("records")).toArray()) {
        const QJsonObject r = value.toObject();
        ScopeRecord record;
        record.objectId = UniqueId::fromString(r.value(QStringLiteral("objectId")).toString());
        // A record without an object id is dropped, as setScopeSnapshot does when writing. The
        // other ids may be null, and decodedScopeSnapshot skips those itself.
        if (record.objectId.isNull())
            continue;
        record.sourceContainerId = UniqueId::fromString(r.value(QStringLiteral("sourceContainerId")).toString());
        record.ownerId = UniqueId::fromString(r.value(QStringLiteral("ownerId")).toString());
        record.instanceId = UniqueId::fromString(r.value(QStringLiteral("instanceId")).toString());
        record.featureId = r.value(QStringLiteral("featureId")).toString();
        record.metadata = r.value(QStringLiteral("metadata")).toString();
        readFootprint(r.value(QStringLiteral("footprint")), record.footprint);
        snapshot.records.append(std::move(record));
    }
    return snapshot;
}

// Decodes the attribute when its text has changed and otherwise hands out the cached result. The
// reference points into the cache, so a later call after a change overwrites what it refers to.
const Viewport::ScopeSnapshot &Viewport::decodedScopeSnapshot() const
{
    const QString &text = m_completedScopeSnapshot.value();
    // The flag covers the first call: an empty text can share its buffer with the still empty
    // m_decodedFrom and would look decoded already.
    if (m_decodedValid && sameBuffer(text, m_decodedFrom))
        return m_decoded;
    // This shares the attribute's buffer, which is what makes the address comparison work on the
    // next call.
    m_decodedFrom = text;
    m_decodedValid = true;
    m_decoded = decodeScopeSnapshot(text);
    // The candidates belong to one snapshot; left in place, ids from the previous one would still
    // be offered.
    m_decodedCandidates.clear();
    for (const ScopeRecord &record : std::as_const(m_decoded.records)) {
        // The source container is left out: it says where the object lives and is not itself a
        // candidate.
        for (const UniqueId &id : {record.objectId, record.ownerId, record.instanceId})
            if (!id.isNull())
                m_decodedCandidates.insert(id);
        // What a 3D capture drew for the record: snapping reaches those too.
        const QJsonArray renderables = QJsonDocument::fromJson(record.metadata.toUtf8())
                                           .object()
                                           .value(QStringLiteral("contributors"))
                                           .toObject()
                                           .value(QStringLiteral("renderables"))
                                           .toArray();
        for (const QJsonValue &renderable : renderables)
            if (const UniqueId id = UniqueId::fromString(renderable.toString()); !id.isNull())
                m_decodedCandidates.insert(id);
    }
    return m_decoded;
}

void Viewport::setScopeSnapshot(const ScopeSnapshot &snapshot)
{
    QJsonArray records;
    QJsonArray ids;
    for (const ScopeRecord &r : snapshot.records) {
        // Skipped for both lists, so the visible ids match the records stored, in the same order.
        if (r.objectId.isNull())
            continue;
        records.append(QJsonObject{{QStringLiteral("objectId"), r.objectId.toString()},
                                   {QStringLiteral("sourceContainerId"), r.sourceContainerId.toString()},
                                   {QStringLiteral("ownerId"), r.ownerId.toString()},
                                   {QStringLiteral("instanceId"), r.instanceId.toString()},
                                   {QStringLiteral("featureId"), r.featureId},
                                   {QStringLiteral("metadata"), r.metadata},
                                   {QStringLiteral("footprint"), pointsJson(r.footprint)}});
        ids.append(r.objectId.toString());
    }
    // A snapshot that leaves its source kind or projection empty takes the viewport's current one,
    // so the text records what was in force when it was stored.
    const QJsonObject o{
        {QStringLiteral("version"), snapshot.version},
        {QStringLiteral("sourceKind"), snapshot.sourceKind.isEmpty() ? m_sourceKind.value() : snapshot.sourceKind},
        {QStringLiteral("projection"), snapshot.projection.isEmpty() ? m_projection.value() : snapshot.projection},
        {QStringLiteral("cameraRevision"), double(snapshot.cameraRevision)},
        {QStringLiteral("cropRevision"), double(snapshot.cropRevision)},
        {QStringLiteral("records"), records}};
    m_completedScopeSnapshot.fromVariant(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    // The ids are derived from the records just stored, so this write is marked in the same way as
    // in setVisibleObjectIds.
    visibleIdsWriteGuard = true;
    m_visibleObjectIds.fromVariant(QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
    visibleIdsWriteGuard = false;
    // Set before the signal, so a listener that calls scopeContains is not turned away by the old
    // flags.
    visibleIndexReady = true;
    visibleIndexStale = false;
    // Sent even when the ids are the same, because footprints or metadata in the records may
    // differ.
    Q_EMIT visibleObjectIndexChanged();
}

void Viewport::setVisibleObjectIds(const QList<UniqueId> &ids)
{
    QJsonArray array;
    for (const UniqueId &id : ids)
        if (!id.isNull())
            array.append(id.toString());
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    // Has to be worked out before the write below replaces the old text.
    const bool changed = text != m_visibleObjectIds.value();
    // Derived from a render: neither an undo step nor an edit of the viewport.
    visibleIdsWriteGuard = true;
    m_visibleObjectIds.fromVariant(text);
    visibleIdsWriteGuard = false;
    // An unchanged list still refreshes the flags: the render has confirmed it, though there is
    // nothing to announce.
    visibleIndexReady = true;
    visibleIndexStale = false;
    if (changed)
        Q_EMIT visibleObjectIndexChanged();
}

QList<UniqueId> Viewport::visibleObjectIdList() const
{
    QList<UniqueId> ids;
    const QJsonDocument doc = QJsonDocument::fromJson(m_visibleObjectIds.value().toUtf8());
    // Text that is not a JSON array gives an empty list. Order and repeated ids are kept as
    // stored.
    for (const QJsonValue &value : doc.array()) {
        const UniqueId id = UniqueId::fromString(value.toString());
        if (!id.isNull())
            ids.append(id);
    }
    return ids;
}

bool Viewport::scopeContains(const UniqueId &id) const
{
    // A stored or stale scope says what an earlier render showed, not what
    // the viewport shows now.
    return !id.isNull() && visibleIndexReady && !visibleIndexStale && scopeRecordIndex(id) >= 0;
}

bool Viewport::isPerspectiveProjection(const QString &projection)
{
    // Whatever does not match counts as orthographic in paperToCameraRay.
    return projection.compare(QLatin1String("perspective"), Qt::CaseInsensitive) == 0;
}

Viewport::CameraRay Viewport::paperToCameraRay(const QPointF &sheetPoint) const
{
    // The camera the 3D capture projects its scope through: the target at
    // the local origin, 0.828 x distance of view height when orthographic.
    CameraRay ray;
    const QRectF box = cropLocalBoundingRect();
    const double w = box.width(), h = box.height();
    // Written as a negated comparison so that NaN is refused too; u and v below divide by these
    // sides.
    if (!(w > 1e-9) || !(h > 1e-9))
        return ray;
    const QPointF local = worldToLocal(sheetPoint);
    const double yaw = m_cameraYaw.value() * kPi / 180.0;
    const double pitch = m_cameraPitch.value() * kPi / 180.0;
    const double sy = std::sin(yaw), cy = std::cos(yaw), sp = std::sin(pitch), cp = std::cos(pitch);
    double distance = m_cameraDistance.value();
    // Also true for NaN, which a plain "less than" test would let through.
    if (!(distance > 1e-9))
        distance = kFallbackCameraDistance;
    const glm::dvec3 target = m_cameraTarget.value();
    // A negative pitch looks down, as the capture's projection has it; its
    // up vector is square to this forward one.
    const glm::dvec3 eye = target + distance * glm::dvec3(cp * sy, cp * cy, -sp);
    // Already of unit length, pointing from the eye to the target. At yaw 0 and pitch -90 the eye
    // is straight above the target, forward is (0, 0, -1) and up is (0, -1, 0).
    const glm::dvec3 forward(-cp * sy, -cp * cy, sp);
    const glm::dvec3 right(cy, -sy, 0.0);
    const glm::dvec3 up(sy * sp, cy * sp, cp);
    const double aspect = w / h;
    // Across a box centred on the local origin, u and v run from -1 to 1. v is negated because
    // local y grows against the camera's up: y = -h / 2 gives v = 1.
    const double u = 2.0 * local.x() / w;
    const double v = -2.0 * local.y() / h;
    glm::dvec3 origin = eye;
    glm::dvec3 direction = forward;
    if (isPerspectiveProjection(m_projection.value())) {
        // Perspective rays all start at the eye and fan out. With u = 0 and v = 1 the ray leans
        // 0.414 up per unit forward, which is 22.5 degrees.
        direction = forward + (aspect * kTanHalfFieldOfView * u) * right + (v * kTanHalfFieldOfView) * up;
    } else {
        // Orthographic rays are parallel, so the origin shifts instead. At distance 1000 the view
        // is 828 high, and v = 1 starts 414 above the eye.
        const double viewHeight = kOrthoHeightPerDistance * distance;
        origin = eye + (aspect * viewHeight * u / 2.0) * right + (v * viewHeight / 2.0) * up;
    }
    const double length = glm::length(direction);
    // A NaN angle or point gives a NaN length, refused here as well.
    if (!(length > 1e-12) || !std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
        return ray;
    direction /= length;
    for (int i = 0; i < 3; ++i) {
        ray.origin[i] = origin[i];
        ray.direction[i] = direction[i];
    }
    // Set last, so a ray from any of the early returns has not been marked valid here.
    ray.valid = true;
    return ray;
}

QPolygonF Viewport::cropPolygonLocal() const
{
    // Empty means the viewport has no crop of its own. The stored crop is used, not the edit
    // buffer, and arcs or splines are given by their points alone.
    if (m_cropShape.value().isEmpty())
        return {};
    return QPolygonF(cropCorners(cropPath()));
}

bool Viewport::validateCropPath(const CropPath &path, QString *reason)
{
    auto refuse = [reason](const QString &text) {
        if (reason)
            *reason = text;
        return false;
    };
    // Any kind other than 1 or 2 is judged as a rectangle, just as encodeCropPath writes it. The
    // negated comparisons refuse NaN.
    if (path.kind != 1 && path.kind != 2) {
        if (!(path.width > 0.0) || !(path.height > 0.0) || !std::isfinite(path.width) || !std::isfinite(path.height))
            return refuse(QObject::tr("Crop rectangle must have positive size."));
        return true;
    }
    // From here on the check concerns the straight edges between the points; bulges and the
    // spline's curve take no part.
    const QList<QPointF> &points = path.kind == 1 ? path.points : path.fitPoints;
    const qsizetype n = points.size();
    if (n < 3)
        return refuse(QObject::tr("Crop must be one closed path with at least three points."));
    // The edge test below is quadratic; no drawn crop comes near this.
    if (n > kMaxCropPoints)
        return refuse(QObject::tr("Crop has too many points."));
    if (path.kind == 2 && (!finitePoint(path.beginTangent) || !finitePoint(path.endTangent)))
        return refuse(QObject::tr("Crop contains a degenerate segment."));
    double twice = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF &p = points.at(i);
        const QPointF &q = points.at((i + 1) % n);
        // The last point is compared with the first as well, so a path must not repeat its
        // starting point to close itself.
        if (!finitePoint(p) || (std::abs(p.x() - q.x()) < kCropTolerance && std::abs(p.y() - q.y()) < kCropTolerance))
            return refuse(QObject::tr("Crop contains a degenerate segment."));
        // The shoelace sum, twice the signed area: a 10 by 10 square gives 200 or -200 depending
        // on its direction, hence the absolute value below.
        twice += p.x() * q.y() - p.y() * q.x();
    }
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF &a0 = points.at(i);
        const QPointF &a1 = points.at((i + 1) % n);
        // Starts at i + 2 because neighbouring edges share a vertex and would always touch. A
        // triangle therefore has no pair to test, and a quadrilateral has two.
        for (qsizetype k = i + 2; k < n; ++k) {
            if (i == 0 && k == n - 1)
                continue; // the closing edge shares the first vertex
            if (edgesTouch(a0, a1, points.at(k), points.at((k + 1) % n)))
                return refuse(QObject::tr("Crop path self-intersects."));
        }
    }
    // After the crossing test: a bow tie's lobes cancel to no area, and it
    // is refused for what it is.
    if (!(std::abs(twice) >= kCropTolerance))
        return refuse(QObject::tr("Crop has no non-zero winding area."));
    return true;
}

void Viewport::beginCropEdit()
{
    // A second call must not reload the buffer, or it would throw away the edit in progress.
    if (m_cropEditActive)
        return;
    m_cropEditBuffer = cropPath();
    m_cropEditActive = true;
}

bool Viewport::updateCropEdit(const CropPath &path, QString *reason)
{
    if (!m_cropEditActive)
        return false;
    // A refused path leaves the buffer at its last valid state, so the edit can go on from there.
    if (!validateCropPath(path, reason)) {
        // Only a caller that asked for the reason has it announced.
        if (reason && !reason->isEmpty())
            Q_EMIT cropEditRejected(*reason);
        return false;
    }
    m_cropEditBuffer = path;
    Q_EMIT cropEditChanged();
    return true;
}

bool Viewport::finishCropEdit(bool commit, QString *error)
{
    if (!m_cropEditActive)
        return false;
    // Copied out first, since the buffer is cleared before the crop is stored.
    const CropPath edited = m_cropEditBuffer;
    m_cropEditActive = false;
    m_cropEditBuffer = CropPath();
    // The edit is already over for listeners: they read the stored crop, which setCropPath may
    // replace just after this.
    Q_EMIT cropEditChanged();
    // Cancelling succeeds without storing anything. If storing fails, the edit has still ended and
    // its buffer is gone.
    return !commit || setCropPath(edited, error);
}

bool Viewport::setCropPath(const CropPath &path, QString *error)
{
    if (!validateCropPath(path, error))
        return false;
    const QString text = encodeCropPath(path);
    const QString &stored = m_cropShape.value();
    // The frame rectangle is the crop a viewport without one already has.
    const bool frame = stored.isEmpty() && path.kind != 1 && path.kind != 2 && path.width == m_width.value()
                       && path.height == m_height.value();
    // Nothing to store counts as success and leaves the revision alone, so the revision rises only
    // with an actual change of text.
    if (text == stored || frame)
        return true;
    m_cropShape.setValue(text);
    m_cropRevision.setValue(m_cropRevision.value() + 1);
    return true;
}

QList<SceneObject2D::EditHandle> Viewport::editHandles() const
{
    QList<EditHandle> handles;
    if (!m_cropEditActive)
        return handles;
    const QList<QPointF> points = cropCorners(m_cropEditBuffer);
    // The index is the point's place in cropCorners, which the vertex methods take back. The last
    // field uses the same limit of three points as removeEditVertex.
    for (qsizetype i = 0; i < points.size(); ++i)
        handles.append(EditHandle{int(i), points.at(i), points.size() > 3});
    return handles;
}

QList<QLineF> Viewport::editEdgesLocal() const
{
    QList<QLineF> edges;
    const QList<EditHandle> handles = editHandles();
    // Edge i runs from point i to the next, and the last one wraps round to the first;
    // moveEditEdge and insertEditVertex count edges the same way. Without handles the loop, and
    // with it the modulo, does not run.
    for (qsizetype i = 0; i < handles.size(); ++i)
        edges.append(QLineF(handles.at(i).position, handles.at((i + 1) % handles.size()).position));
    return edges;
}

bool Viewport::applyGripEdit(const QList<QPointF> &points)
{
    CropPath candidate = m_cropEditBuffer;
    if (candidate.kind == 2) {
        candidate.fitPoints = points;
    } else {
        // A dragged rectangle need not stay one, so any grip edit makes it a polyline of four
        // points.
        candidate.kind = 1;
        candidate.points = points;
        // Bulges go by edge index, and points may have been added or removed, so the edges become
        // straight. A spline keeps its tangents.
        candidate.bulges.clear();
    }
    candidate.width = 0.0;
    candidate.height = 0.0;
    QString why;
    // The grip methods have no reason to hand back, so a refusal is announced through the signal
    // here; the buffer keeps its previous shape.
    if (!validateCropPath(candidate, &why)) {
        if (!why.isEmpty())
            Q_EMIT cropEditRejected(why);
        return false;
    }
    m_cropEditBuffer = candidate;
    Q_EMIT cropEditChanged();
    return true;
}

bool Viewport::moveEditVertex(int index, const QPointF &local)
{
    // Outside an edit the list is empty, so the range check below refuses every index without a
    // separate test.
    QList<QPointF> points = m_cropEditActive ? cropCorners(m_cropEditBuffer) : QList<QPointF>();
    if (index < 0 || index >= points.size())
        return false;
    points[index] = local;
    return applyGripEdit(points);
}

bool Viewport::moveEditEdge(int index, const QPointF &start, const QPointF &end)
{
    QList<QPointF> points = m_cropEditActive ? cropCorners(m_cropEditBuffer) : QList<QPointF>();
    if (index < 0 || index >= points.size())
        return false;
    points[index] = start;
    // Edge 3 of a four-point crop moves points 3 and 0.
    points[(index + 1) % points.size()] = end;
    return applyGripEdit(points);
}

bool Viewport::insertEditVertex(int index, const QPointF &local)
{
    QList<QPointF> points = m_cropEditActive ? cropCorners(m_cropEditBuffer) : QList<QPointF>();
    if (index < 0 || index >= points.size())
        return false;
    // The new point goes between the ends of edge index. For the last edge that is the end of the
    // list, which splits the closing edge.
    points.insert(index + 1, local);
    return applyGripEdit(points);
}

bool Viewport::removeEditVertex(int index)
{
    QList<QPointF> points = m_cropEditActive ? cropCorners(m_cropEditBuffer) : QList<QPointF>();
    // Stops at three points quietly; passed on, the removal would be refused by validateCropPath
    // and announced as a rejection.
    if (index < 0 || index >= points.size() || points.size() <= 3)
        return false;
    points.removeAt(index);
    return applyGripEdit(points);
}

QSet<UniqueId> Viewport::scopeCandidateIds() const
{
    // Called for its effect on the cache: it refills m_decodedCandidates if the stored text has
    // changed.
    decodedScopeSnapshot();
    return m_decodedCandidates;
}

} // namespace VRO
