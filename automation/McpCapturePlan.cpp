/*
 * Turns the options of a screenshot request into a framing and supplies the numbers a 3D camera
 * needs. planCapture reads the image size, then the frame mode, a rectangle and the named objects,
 * and writes the caller's plan only once all of them hold. Millimetres with Y up become scene
 * units with Y down, ten to the millimetre. standardView, framedBox and framingDistance stand
 * apart from it: they keep no state beyond one constant table and work on their arguments alone.
 */
#include "automation/McpCapturePlan.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VRO::mcp {

namespace {

constexpr int kMinSide = 16;
constexpr int kMaxSide = 4096;

// Anything but a whole number gives the fallback, while whole numbers are clamped: 1280.5 yields
// the fallback, 10 yields 16 and 9000 yields 4096.
int side(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number)
        return fallback;
    // Clamped before the conversion, so no number is too large for it.
    return int(std::clamp(number, double(kMinSide), double(kMaxSide)));
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QRectF paddedRect(const QRectF &rect)
{
    const double m = 0.04 * std::max(rect.width(), rect.height());
    return QRectF(rect.x() - m, rect.y() - m, rect.width() + 2.0 * m, rect.height() + 2.0 * m);
}

bool standardView(const QString &name, double *yaw, double *pitch)
{
    struct Angles
    {
        double yaw;
        double pitch;
    };
    // Each view looks along a direction (x, y, z) of the viewport's Y-up
    // frame; built once, on first use.
    static const QHash<QString, Angles> views = [] {
        const auto angles = [](double x, double y, double z) {
            const double degrees = 180.0 / std::numbers::pi;
            // iso (1, 1, 1) gives yaw 45 and pitch about -35.26. top has no horizontal part, so
            // its yaw is 0 and its pitch of -90 is clamped to -89.99.
            const double pitch = -std::atan2(y, std::sqrt(x * x + z * z)) * degrees;
            return Angles{std::atan2(x, z) * degrees, std::clamp(pitch, -89.99, 89.99)};
        };
        return QHash<QString, Angles>{
            {QStringLiteral("top"), angles(0, 1, 0)},    {QStringLiteral("bottom"), angles(0, -1, 0)},
            {QStringLiteral("front"), angles(0, 0, 1)},  {QStringLiteral("back"), angles(0, 0, -1)},
            {QStringLiteral("right"), angles(1, 0, 0)},  {QStringLiteral("left"), angles(-1, 0, 0)},
            {QStringLiteral("iso"), angles(1, 1, 1)},
        };
    }();
    const auto found = views.constFind(name.toLower());
    if (found == views.constEnd())
        return false;
    if (yaw)
        *yaw = found->yaw;
    if (pitch)
        *pitch = found->pitch;
    return true;
}

double framingDistance(double radius)
{
    // A radius below 1 counts as 1, so even a single point is seen from a distance of 2.4.
    return 2.4 * std::max(radius, 1.0);
}

Framing3D framedBox(const QVector3D &a, const QVector3D &b)
{
    // Half the diagonal is the radius: corners (0, 0, 0) and (6, 8, 0) give target (3, 4, 0),
    // radius 5 and distance 12. The order of the corners does not matter.
    return Framing3D{(a + b) * 0.5f, framingDistance(0.5 * double((b - a).length()))};
}

bool planCapture(const QString &view, const QJsonObject &options, const Document *document, CapturePlan *plan,
                 QString *error)
{
    CapturePlan result;
    result.size = QSize(side(options.value(QStringLiteral("width")), 1280),
                        side(options.value(QStringLiteral("height")), 960));
    const QString frame = options.value(QStringLiteral("frame")).toString(QStringLiteral("scene"));
    // Any other name silently keeps the default, scene.
    if (frame == QLatin1String("selection") || frame == QLatin1String("view") || frame == QLatin1String("rect"))
        result.frame = frame;
    if (result.frame == QLatin1String("rect")) {
        const QJsonArray rect = options.value(QStringLiteral("rect")).toArray();
        if (rect.size() != 4)
            return fail(error, QStringLiteral("frame=rect needs rect=[xmin, ymin, xmax, ymax] in mm."));
        const double a = rect[0].toDouble(0.0), b = rect[1].toDouble(0.0);
        const double c = rect[2].toDouble(0.0), d = rect[3].toDouble(0.0);
        const double xmin = std::min(a, c), xmax = std::max(a, c);
        const double ymin = std::min(b, d), ymax = std::max(b, d);
        // The largest Y becomes the top edge, since the axis flips: [0, 0, 1000, 500] gives x 0, y
        // -5000, 10000 wide and 5000 high, and the padding of 400 makes it -400, -5400, 10800 by
        // 5800.
        const QRectF padded = paddedRect(QRectF(10.0 * xmin, -10.0 * ymax, 10.0 * (xmax - xmin), 10.0 * (ymax - ymin)));
        // Numbers beyond what a scene can hold frame nothing either.
        const bool finite = std::isfinite(padded.x()) && std::isfinite(padded.y()) && std::isfinite(padded.width())
                            && std::isfinite(padded.height());
        // A line passes, as padding gives its flat side a size; a single point has no larger side
        // to pad from and is refused.
        if (!finite || (padded.width() <= 0.0 && padded.height() <= 0.0))
            return fail(error, QStringLiteral("rect has no size."));
        result.explicitRect = padded;
        result.rectGiven = true;
    }
    if (options.contains(QStringLiteral("objects")) && document) {
        int found = 0;
        std::optional<QRectF> box;
        std::optional<double> zmin, zmax;
        for (const QJsonValue &entry : options.value(QStringLiteral("objects")).toArray()) {
            if (!entry.isString())
                continue;
            const UniqueId id = UniqueId::fromString(entry.toString());
            if (id.isNull())
                continue;
            const auto *object = qobject_cast<const SceneObject *>(document->objectById(id));
            if (!object)
                continue;
            ++found;
            const QRectF bounds = object->worldBounds();
            // Objects without area still count as found and widen the Z range, which is why the
            // two errors below differ.
            if (bounds.width() > 0.0 && bounds.height() > 0.0)
                box = box ? box->united(bounds) : bounds;
            const double z = object->worldTransform().location.z;
            zmin = zmin ? std::min(*zmin, z) : z;
            zmax = zmax ? std::max(*zmax, z) : z;
        }
        if (found == 0)
            return fail(error, QStringLiteral("None of the given object ids were found."));
        if (!box)
            return fail(error, QStringLiteral("The given objects have no area to frame."));
        result.objectsRect = *box;
        result.zmin = zmin.value_or(0.0);
        result.zmax = zmax.value_or(0.0);
        // Outside 3D, a rect read above keeps precedence over the objects' box.
        if (view == QLatin1String("3d"))
            result.objectBox = true;
        else if (!result.explicitRect)
            result.explicitRect = paddedRect(*box);
    }
    if (plan)
        *plan = result;
    return true;
}

} // namespace VRO::mcp
