// The render, crop editing, camera and visible-object index side of a sheet viewport.
#include "scene/data/paperwork/Viewport.h"

#include "scene/data/geometry/BulgeArc.h"
#include "scene/data/geometry/PlanFrame.h"
#include "scene/data/geometry/SplineFit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPolygonF>

#include <glm/geometric.hpp>

#include <cmath>

namespace VRO {

namespace {

// The cached decodings hold the text they came from, shared: an attribute
// still holding that buffer is unchanged, and no comparison is needed.
bool sameBuffer(const QString &text, const QString &decodedFrom)
{
    return text.constData() == decodedFrom.constData() && text.size() == decodedFrom.size();
}

constexpr double kMaxRenderSide = 4096.0;
constexpr double kUnitsPerInch = 254.0;
// A stored crop with more points than this is not a crop anyone drew.
constexpr qsizetype kMaxCropPoints = 100000;

bool finitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// [x, y] pairs; false when any entry is not a pair of finite numbers.
bool readPoints(const QJsonValue &value, QList<QPointF> &out)
{
    const QJsonArray array = value.toArray();
    if (array.size() > kMaxCropPoints)
        return false;
    for (const QJsonValue &entry : array) {
        const QJsonArray pair = entry.toArray();
        if (pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
            return false;
        const QPointF p(pair.at(0).toDouble(), pair.at(1).toDouble());
        if (!finitePoint(p))
            return false;
        out.append(p);
    }
    return true;
}

QPointF readPoint(const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    if (array.size() == 2 && array.at(0).isDouble() && array.at(1).isDouble()) {
        const QPointF p(array.at(0).toDouble(), array.at(1).toDouble());
        if (finitePoint(p))
            return p;
    }
    return QPointF();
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

// Field of view of a "3d" viewport's camera over the crop's height; an
// orthographic camera shows the height the perspective one shows at the
// target distance.
constexpr double kFieldOfViewDeg = 45.0;
constexpr double kPi = 3.14159265358979323846;

bool allFinite(const QList<QPointF> &points)
{
    for (const QPointF &p : points)
        if (!finitePoint(p))
            return false;
    return true;
}

double polygonArea(const QList<QPointF> &points)
{
    double twice = 0.0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF &a = points.at(i);
        const QPointF &b = points.at((i + 1) % points.size());
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2.0;
}

} // namespace

Viewport::CropPath Viewport::cropPath() const
{
    CropPath rectangle;
    rectangle.kind = 0;
    rectangle.width = m_width.value();
    rectangle.height = m_height.value();
    const QString &text = m_cropShape.value();
    if (text.isEmpty())
        return rectangle;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return rectangle;
    const QJsonObject o = doc.object();
    CropPath crop;
    if (o.contains(QStringLiteral("fitPoints"))) {
        crop.kind = 2;
        if (!readPoints(o.value(QStringLiteral("fitPoints")), crop.fitPoints) || crop.fitPoints.isEmpty())
            return rectangle;
        crop.beginTangent = readPoint(o.value(QStringLiteral("beginTangent")));
        crop.endTangent = readPoint(o.value(QStringLiteral("endTangent")));
        return crop;
    }
    const QJsonValue points = o.contains(QStringLiteral("pts")) ? o.value(QStringLiteral("pts"))
                                                                 : o.value(QStringLiteral("points"));
    if (!readPoints(points, crop.points) || crop.points.size() < 3)
        return rectangle;
    crop.kind = 1;
    const QJsonArray bulges = o.value(QStringLiteral("bulges")).toArray();
    for (qsizetype i = 0; i < bulges.size() && i < crop.points.size(); ++i) {
        const double b = bulges.at(i).toDouble(0.0);
        crop.bulges.append(std::isfinite(b) ? b : 0.0);
    }
    return crop;
}

Viewport::CropPath Viewport::cropEditPath() const
{
    return m_cropEditActive ? m_cropEditBuffer : cropPath();
}

QPainterPath Viewport::cropOutline(const CropPath &crop)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (crop.kind == 0) {
        path.addRect(QRectF(-crop.width / 2.0, -crop.height / 2.0, crop.width, crop.height));
        return path;
    }
    if (crop.kind == 2) {
        const std::vector<QPointF> raw = toVector(crop.fitPoints);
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
    appendBulgeSegment(path, crop.points.at(n - 1), crop.points.first(),
                       std::size_t(n) <= bulges.size() ? bulges[std::size_t(n - 1)] : 0.0);
    path.closeSubpath();
    return path;
}

QRectF Viewport::cropLocalBoundingRect() const
{
    const CropPath crop = cropEditPath();
    if (crop.kind == 0)
        return QRectF(-crop.width / 2.0, -crop.height / 2.0, crop.width, crop.height);
    return cropOutline(crop).boundingRect();
}

QSize Viewport::capturePixelSize(double dpi) const
{
    const double d = dpi > 0.0 ? dpi : m_dpi.value();
    const QRectF box = cropLocalBoundingRect();
    auto side = [d](double extent) {
        const double px = std::ceil(std::abs(extent) * d / kUnitsPerInch);
        // Saturates instead of overflowing; such sizes are refused anyway.
        return px >= 1.0 ? (px < 1e9 ? int(px) : 1000000000) : 1;
    };
    return QSize(side(box.width()), side(box.height()));
}

bool Viewport::isDpiRenderable(double dpi) const
{
    const double d = dpi > 0.0 ? dpi : m_dpi.value();
    if (!std::isfinite(d) || !(d > 0.0))
        return false;
    const QSize size = capturePixelSize(d);
    return size.width() <= kMaxRenderSide && size.height() <= kMaxRenderSide;
}

void Viewport::noteRenderedDpi(double dpi)
{
    const double d = dpi > 0.0 ? dpi : m_dpi.value();
    if (isDpiRenderable(d))
        lastRenderedDpi = d;
}

void Viewport::resetDpi()
{
    m_dpi.setValue(lastRenderedDpi);
}

QRectF Viewport::sourceWorldRect() const
{
    const double s = m_sourceScale.value() > 0.0 ? m_sourceScale.value() : 1.0;
    const QRectF crop = cropLocalBoundingRect();
    const glm::dvec3 &c = m_sourceCenter.value();
    const QSizeF size(crop.width() * s, crop.height() * s);
    return QRectF(c.x - size.width() / 2.0, c.y - size.height() / 2.0, size.width(), size.height());
}

QPointF Viewport::sourceToPaperWorld(const QPointF &source) const
{
    const double s = m_sourceScale.value() > 0.0 ? m_sourceScale.value() : 1.0;
    const glm::dvec3 &c = m_sourceCenter.value();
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
    return decodedScopeSnapshot();
}

const Viewport::ScopeSnapshot &Viewport::decodedScopeSnapshot() const
{
    const QString &text = m_completedScopeSnapshot.value();
    if (m_decodedValid && sameBuffer(text, m_decodedFrom))
        return m_decoded;
    m_decodedFrom = text;
    m_decodedValid = true;
    m_decoded = ScopeSnapshot();
    m_decodedCandidates.clear();
    ScopeSnapshot &snapshot = m_decoded;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return snapshot;
    const QJsonObject o = doc.object();
    snapshot.version = o.value(QStringLiteral("version")).toInt();
    snapshot.sourceKind = o.value(QStringLiteral("sourceKind")).toString();
    snapshot.projection = o.value(QStringLiteral("projection")).toString();
    snapshot.cameraRevision = qint64(o.value(QStringLiteral("cameraRevision")).toDouble());
    snapshot.cropRevision = qint64(o.value(QStringLiteral("cropRevision")).toDouble());
    for (const QJsonValue &value : o.value(QStringLiteral("records")).toArray()) {
        const QJsonObject r = value.toObject();
        ScopeRecord record;
        record.objectId = UniqueId::fromString(r.value(QStringLiteral("objectId")).toString());
        if (record.objectId.isNull())
            continue;
        record.sourceContainerId = UniqueId::fromString(r.value(QStringLiteral("sourceContainerId")).toString());
        record.ownerId = UniqueId::fromString(r.value(QStringLiteral("ownerId")).toString());
        record.instanceId = UniqueId::fromString(r.value(QStringLiteral("instanceId")).toString());
        record.featureId = r.value(QStringLiteral("featureId")).toString();
        record.metadata = r.value(QStringLiteral("metadata")).toString();
        QList<QPointF> footprint;
        if (readPoints(r.value(QStringLiteral("footprint")), footprint))
            record.footprint = footprint;
        snapshot.records.append(record);
        for (const UniqueId &id : {record.objectId, record.ownerId, record.instanceId})
            if (!id.isNull())
                m_decodedCandidates.insert(id);
    }
    return snapshot;
}

void Viewport::setScopeSnapshot(const ScopeSnapshot &snapshot)
{
    QJsonArray records;
    QJsonArray ids;
    for (const ScopeRecord &r : snapshot.records) {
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
    const QJsonObject o{
        {QStringLiteral("version"), snapshot.version},
        {QStringLiteral("sourceKind"), snapshot.sourceKind.isEmpty() ? m_sourceKind.value() : snapshot.sourceKind},
        {QStringLiteral("projection"), snapshot.projection.isEmpty() ? m_projection.value() : snapshot.projection},
        {QStringLiteral("cameraRevision"), double(snapshot.cameraRevision)},
        {QStringLiteral("cropRevision"), double(snapshot.cropRevision)},
        {QStringLiteral("records"), records}};
    m_completedScopeSnapshot.fromVariant(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    writingVisibleIds = true;
    m_visibleObjectIds.fromVariant(QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
    writingVisibleIds = false;
    visibleIndexBuilt = true;
    visibleIndexStale = false;
    Q_EMIT visibleObjectIndexChanged();
}

void Viewport::setVisibleObjectIds(const QList<UniqueId> &ids)
{
    QJsonArray array;
    for (const UniqueId &id : ids)
        array.append(id.toString());
    writingVisibleIds = true;
    m_visibleObjectIds.setValue(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    writingVisibleIds = false;
    visibleIndexBuilt = true;
    visibleIndexStale = false;
    Q_EMIT visibleObjectIndexChanged();
}

QList<UniqueId> Viewport::visibleObjectIdList() const
{
    QList<UniqueId> ids;
    const QJsonDocument doc = QJsonDocument::fromJson(m_visibleObjectIds.value().toUtf8());
    for (const QJsonValue &value : doc.array()) {
        const UniqueId id = UniqueId::fromString(value.toString());
        if (!id.isNull())
            ids.append(id);
    }
    return ids;
}

const QSet<UniqueId> &Viewport::decodedVisibleIds() const
{
    const QString &text = m_visibleObjectIds.value();
    if (m_visibleIdsValid && sameBuffer(text, m_visibleIdsFrom))
        return m_visibleIds;
    m_visibleIdsFrom = text;
    m_visibleIdsValid = true;
    const QList<UniqueId> ids = visibleObjectIdList();
    m_visibleIds = QSet<UniqueId>(ids.cbegin(), ids.cend());
    return m_visibleIds;
}

QRectF Viewport::scopeFootprintAabb(qsizetype index) const
{
    const QList<ScopeRecord> &records = decodedScopeSnapshot().records;
    if (index < 0 || index >= records.size() || records[index].footprint.isEmpty())
        return {};
    return QPolygonF(records[index].footprint).boundingRect();
}

QList<qsizetype> Viewport::scopeSpatialCandidates(const QRectF &area) const
{
    const QRectF a = area.normalized();
    QList<qsizetype> hits;
    const QList<ScopeRecord> &records = decodedScopeSnapshot().records;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].footprint.isEmpty())
            continue;
        const QRectF box = QPolygonF(records[i].footprint).boundingRect();
        if (box.left() <= a.right() && a.left() <= box.right() && box.top() <= a.bottom() && a.top() <= box.bottom())
            hits.append(i);
    }
    return hits;
}

bool Viewport::scopeContains(const UniqueId &id) const
{
    return !id.isNull() && hasCompletedScopeSnapshot() && decodedVisibleIds().contains(id);
}

Viewport::CameraRay Viewport::paperToCameraRay(const QPointF &sheetPoint) const
{
    CameraRay ray;
    const QRectF box = cropLocalBoundingRect().normalized();
    const double distance = m_cameraDistance.value();
    const double yaw = m_cameraYaw.value() * kPi / 180.0;
    const double pitch = m_cameraPitch.value() * kPi / 180.0;
    const glm::dvec3 target = m_cameraTarget.value();
    if (!(box.width() > 0.0) || !(box.height() > 0.0) || !(distance > 0.0) || !std::isfinite(distance)
        || !std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(target.x) || !std::isfinite(target.y)
        || !std::isfinite(target.z))
        return ray;
    const QPointF local = worldToLocal(sheetPoint);
    if (!finitePoint(local))
        return ray;
    // -1..1 across the crop box; the sheet's y runs down, the camera's up.
    const double u = (local.x() - box.center().x()) / (box.width() / 2.0);
    const double v = -(local.y() - box.center().y()) / (box.height() / 2.0);
    const glm::dvec3 back(std::cos(pitch) * std::sin(yaw), std::cos(pitch) * std::cos(yaw), -std::sin(pitch));
    const glm::dvec3 forward = -back;
    glm::dvec3 right = glm::cross(forward, glm::dvec3(0.0, 0.0, 1.0));
    if (glm::length(right) < 1e-12)
        right = glm::dvec3(1.0, 0.0, 0.0); // looking straight up or down
    right = glm::normalize(right);
    const glm::dvec3 up = glm::normalize(glm::cross(right, forward));
    const double tanHalf = std::tan(kFieldOfViewDeg * kPi / 360.0);
    const double aspect = box.width() / box.height();
    const glm::dvec3 eye = target + back * distance;
    glm::dvec3 origin;
    glm::dvec3 direction;
    if (m_projection.value().compare(QLatin1String("perspective"), Qt::CaseInsensitive) == 0) {
        origin = eye;
        direction = glm::normalize(forward + right * (u * tanHalf * aspect) + up * (v * tanHalf));
    } else {
        const double halfHeight = distance * tanHalf;
        origin = eye + right * (u * halfHeight * aspect) + up * (v * halfHeight);
        direction = forward;
    }
    for (int i = 0; i < 3; ++i) {
        ray.origin[i] = origin[i];
        ray.direction[i] = direction[i];
    }
    ray.valid = std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z);
    return ray;
}

QPolygonF Viewport::cropPolygonLocal() const
{
    const CropPath crop = cropEditPath();
    if (crop.kind == 0)
        return {};
    return cropOutline(crop).toFillPolygon();
}

bool Viewport::validateCropPath(const CropPath &path, QString *reason)
{
    auto refuse = [reason](const QString &text) {
        if (reason)
            *reason = text;
        return false;
    };
    switch (path.kind) {
    case 0:
        if (!(path.width > 0.0) || !(path.height > 0.0) || !std::isfinite(path.width) || !std::isfinite(path.height))
            return refuse(QObject::tr("The crop rectangle must have a positive width and height"));
        return true;
    case 1:
        if (path.points.size() < 3 || path.points.size() > kMaxCropPoints)
            return refuse(QObject::tr("A crop outline needs at least three points"));
        if (!allFinite(path.points))
            return refuse(QObject::tr("The crop outline has an invalid point"));
        if (!(polygonArea(path.points) > 0.0))
            return refuse(QObject::tr("The crop outline encloses no area"));
        return true;
    case 2:
        if (path.fitPoints.size() < 3 || path.fitPoints.size() > kMaxCropPoints)
            return refuse(QObject::tr("A crop outline needs at least three points"));
        if (!allFinite(path.fitPoints) || !finitePoint(path.beginTangent) || !finitePoint(path.endTangent))
            return refuse(QObject::tr("The crop outline has an invalid point"));
        if (!(polygonArea(path.fitPoints) > 0.0))
            return refuse(QObject::tr("The crop outline encloses no area"));
        return true;
    default:
        return refuse(QObject::tr("Unknown crop shape"));
    }
}

void Viewport::beginCropEdit()
{
    if (m_cropEditActive)
        return;
    m_cropEditBuffer = cropPath();
    m_cropEditActive = true;
    Q_EMIT cropEditChanged();
}

bool Viewport::updateCropEdit(const CropPath &path, QString *reason)
{
    if (!m_cropEditActive)
        return false;
    QString why;
    if (!validateCropPath(path, &why)) {
        if (reason)
            *reason = why;
        Q_EMIT cropEditRejected(why);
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
    const CropPath edited = m_cropEditBuffer;
    m_cropEditActive = false;
    m_cropEditBuffer = CropPath();
    bool ok = true;
    if (commit)
        ok = setCropPath(edited, error);
    Q_EMIT cropEditChanged();
    return ok;
}

bool Viewport::setCropPath(const CropPath &path, QString *error)
{
    if (!validateCropPath(path, error))
        return false;
    QString text;
    bool changed = false;
    if (path.kind == 0) {
        changed = path.width != m_width.value() || path.height != m_height.value();
        m_width.setValue(path.width);
        m_height.setValue(path.height);
    } else if (path.kind == 1) {
        QJsonObject o;
        o.insert(QStringLiteral("points"), pointsJson(path.points));
        QJsonArray bulges;
        for (double b : path.bulges)
            bulges.append(std::isfinite(b) ? b : 0.0);
        o.insert(QStringLiteral("bulges"), bulges);
        text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    } else {
        QJsonObject o;
        o.insert(QStringLiteral("fitPoints"), pointsJson(path.fitPoints));
        o.insert(QStringLiteral("beginTangent"), QJsonArray{path.beginTangent.x(), path.beginTangent.y()});
        o.insert(QStringLiteral("endTangent"), QJsonArray{path.endTangent.x(), path.endTangent.y()});
        text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    if (text != m_cropShape.value()) {
        m_cropShape.setValue(text);
        changed = true;
    }
    if (changed)
        m_cropRevision.setValue(m_cropRevision.value() + 1);
    return true;
}

QSet<UniqueId> Viewport::scopeCandidateIds() const
{
    decodedScopeSnapshot();
    return m_decodedCandidates;
}

} // namespace VRO
