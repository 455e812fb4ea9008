// Crop editing and the 3D camera of a sheet viewport.
#include "scene/data/Viewport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <glm/geometric.hpp>

#include <cmath>

namespace VRO {

namespace {

// Field of view of a "3d" viewport's camera over the crop's height; an
// orthographic camera shows the height the perspective one shows at the
// target distance.
constexpr double kFieldOfViewDeg = 45.0;
constexpr double kPi = 3.14159265358979323846;
constexpr qsizetype kMaxCropPoints = 100000;

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

bool allFinite(const QList<QPointF> &points)
{
    for (const QPointF &p : points)
        if (!finite(p))
            return false;
    return true;
}

// Shoelace sum over the closed ring: the modulo joins the last point to the first, and the
// absolute value makes either winding count. Corners (0,0), (4,0), (4,3) sum to 12, giving 6.
// Lobes of opposite winding cancel, so an even figure of eight measures 0.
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

QJsonArray pointsJson(const QList<QPointF> &points)
{
    QJsonArray array;
    for (const QPointF &p : points)
        array.append(QJsonArray{p.x(), p.y()});
    return array;
}

} // namespace

QPointF Viewport::paperToSourceWorld(const QPointF &sheetPoint) const
{
    // A scale of zero, below zero or NaN falls back to 1. With scale 50 and centre (1000, 200),
    // local (2, 3) maps to (1100, 350); y keeps its sign here, unlike in the camera ray.
    const double s = m_sourceScale.value() > 0.0 ? m_sourceScale.value() : 1.0;
    const glm::dvec3 &c = m_sourceCenter.value();
    const QPointF local = worldToLocal(sheetPoint);
    return {local.x() * s + c.x, local.y() * s + c.y};
}

Viewport::CameraRay Viewport::paperToCameraRay(const QPointF &sheetPoint) const
{
    CameraRay ray;
    const QRectF box = cropLocalBoundingRect().normalized();
    const double distance = m_cameraDistance.value();
    const double yaw = m_cameraYaw.value() * kPi / 180.0;
    const double pitch = m_cameraPitch.value() * kPi / 180.0;
    const glm::dvec3 target = m_cameraTarget.value();
    // The negated comparisons also turn away NaN, which a plain <= 0 test would let through. A
    // flat crop box would mean dividing by zero below.
    if (!(box.width() > 0.0) || !(box.height() > 0.0) || !(distance > 0.0) || !std::isfinite(distance)
        || !std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(target.x) || !std::isfinite(target.y)
        || !std::isfinite(target.z))
        return ray;
    const QPointF local = worldToLocal(sheetPoint);
    if (!finite(local))
        return ray;
    // -1..1 across the crop box; the sheet's y runs down, the camera's up.
    const double u = (local.x() - box.center().x()) / (box.width() / 2.0);
    // In a box 100 high centred at y = 50, local y = 25 gives v = 0.5, in the upper half. Points
    // outside the box go beyond -1..1 and are not clamped.
    const double v = -(local.y() - box.center().y()) / (box.height() / 2.0);
    // Unit vector from the target to the eye, with z up. Yaw 0 and pitch 0 give (0, 1, 0), so the
    // camera looks along -y; a pitch slightly below zero lifts the eye above the target.
    const glm::dvec3 back(std::cos(pitch) * std::sin(yaw), std::cos(pitch) * std::cos(yaw), -std::sin(pitch));
    const glm::dvec3 forward = -back;
    glm::dvec3 right = glm::cross(forward, glm::dvec3(0.0, 0.0, 1.0));
    // At a pitch of 90 degrees forward is parallel to z and the cross product all but vanishes;
    // normalising it would give NaN or a direction made of rounding noise.
    if (glm::length(right) < 1e-12)
        right = glm::dvec3(1.0, 0.0, 0.0); // looking straight up or down
    right = glm::normalize(right);
    const glm::dvec3 up = glm::normalize(glm::cross(right, forward));
    // Degrees times pi / 360 is half the angle in radians: 22.5 degrees, tangent about 0.414. At
    // distance 10 the orthographic half height is thus about 4.14.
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
    // A rectangle has no outline of its own here and yields an empty polygon.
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
        // Measures the straight-sided polygon of the corners; bulges do not count, so three points
        // in line are refused whatever their bulges.
        if (!(polygonArea(path.points) > 0.0))
            return refuse(QObject::tr("The crop outline encloses no area"));
        return true;
    case 2:
        if (path.fitPoints.size() < 3 || path.fitPoints.size() > kMaxCropPoints)
            return refuse(QObject::tr("A crop outline needs at least three points"));
        if (!allFinite(path.fitPoints) || !finite(path.beginTangent) || !finite(path.endTangent))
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
    // A second begin must not reload the buffer, or the changes made so far would be lost.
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
    // Kept locally because the signal needs the text even when the caller passes no `reason`.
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
    // The edit is closed before the attributes are written, so whatever reacts to those writes
    // finds no edit open. It stays closed even if setCropPath refuses the path.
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
    // Checked before any write, so a refused path leaves the attributes and the revision as they
    // were.
    if (!validateCropPath(path, error))
        return false;
    // Stays empty for a rectangle, which clears a stored outline below.
    QString text;
    bool changed = false;
    if (path.kind == 0) {
        // Compared before the writes, after which the values would no longer differ.
        changed = path.width != m_width.value() || path.height != m_height.value();
        m_width.setValue(path.width);
        m_height.setValue(path.height);
    } else if (path.kind == 1) {
        QJsonObject o;
        o.insert(QStringLiteral("points"), pointsJson(path.points));
        QJsonArray bulges;
        // JSON has no NaN or infinity, so such a bulge is stored as 0.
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
    // One step per call, however many attributes changed: turning an outline into a rectangle of
    // another width changes both width and shape, yet takes revision 7 to 8.
    if (changed)
        m_cropRevision.setValue(m_cropRevision.value() + 1);
    return true;
}

} // namespace VRO
