/*
 * Builds the plan glyph of a piece of equipment in its local coordinates, for use when neither a
 * symbol nor a projection is drawn. A stage outline with at least three points is used as it
 * stands; otherwise the type name picks a drawing routine that appends its shape, scaled to the
 * footprint, to one shared path. A type without a routine gets a crossed box.
 */
#include "render2d/providers/EquipmentViewProvider.h"

#include "scene/data/rig/EquipmentObject.h"

namespace VRO {

namespace {

void addBoxWithDiagonals(QPainterPath &path, const QRectF &f)
{
    path.addRect(f);
    path.moveTo(f.x(), f.y());
    path.lineTo(f.x() + f.width(), f.y() + f.height());
    path.moveTo(f.x() + f.width(), f.y());
    path.lineTo(f.x(), f.y() + f.height());
}

// A rectangle with zig-zag lacing whose pitch is the truss width.
void addStraightTruss(QPainterPath &path, const QRectF &f)
{
    const double x = f.x(), y = f.y(), w = f.width(), h = f.height();
    path.addRect(f);
    // Lacing needs a real width and a length greater than it; the negated test also turns away NaN
    // sizes.
    if (!(h > 1e-6 && w > h))
        return;
    path.moveTo(x, y);
    int k = 1;
    // Each point is worked out from k, so rounding does not add up, and the small slack keeps a
    // last point that falls on the end. A 1000 by 300 truss gets points at 300, 600 and 900, on
    // the far, near and far side, and the last 100 stays unlaced.
    for (double e = x + h; e <= x + w + 1e-6; e = x + h * ++k)
        path.lineTo(e, (k % 2 == 1) ? y + h : y);
}

void addLightingDevice(QPainterPath &path, const QRectF &f)
{
    const double y = f.y(), w = f.width(), h = f.height();
    // The shape is centred on local x = 0 and f.x() is not read, so it fits a footprint centred
    // there. A width of 100 gives a circle 84 across.
    const double r = 0.42 * w;
    path.addEllipse(QRectF(-r, y, 2.0 * r, 2.0 * r));
    path.moveTo(-0.85 * r, y + 1.55 * r);
    path.lineTo(-0.5 * w, y + h);
    path.lineTo(0.5 * w, y + h);
    path.lineTo(0.85 * r, y + 1.55 * r);
    path.moveTo(0.0, y + h - 0.12 * h);
    path.lineTo(0.0, y + h);
}

void addHoist(QPainterPath &path, const QRectF &f)
{
    const double x = f.x(), y = f.y(), w = f.width(), h = f.height();
    path.addRoundedRect(QRectF(x, y, w, 0.45 * h), 0.18 * w, 0.18 * w);
    path.moveTo(x, y + 0.225 * h);
    path.lineTo(x + w, y + 0.225 * h);
    const double a = 0.16 * w;
    const QRectF hook(-a, y + h - 2.0 * a, 2.0 * a, 2.0 * a);
    const double m = y + 0.45 * h;
    // Four equal waves fill the gap between body and hook. For 100 by 200 the body ends at 90 and
    // the hook starts at 168, so each wave is 19.5 long and the last ends on the hook.
    const double s = (hook.top() - m) / 4.0;
    const double v = 0.12 * w;
    path.moveTo(0.0, m);
    for (int i = 0; i < 4; ++i) {
        path.lineTo(i % 2 == 0 ? v : -v, m + (i + 0.5) * s);
        path.lineTo(0.0, m + (i + 1) * s);
    }
    path.arcMoveTo(hook, 60.0);
    // The arc sweeps 240 degrees from 60 to 300, which leaves the hook open on its positive x
    // side.
    path.arcTo(hook, 60.0, 240.0);
}

} // namespace

EquipmentViewProvider::EquipmentViewProvider(EquipmentObject *equipment, Scene2DRenderer *renderer, QObject *parent)
    : AssetInstanceViewProvider(equipment, renderer, parent)
{
    // The base built once with its own glyph; this build uses the equipment's.
    // A symbol or an assembly's projection draws no glyph, and a truss's is
    // the costliest build of a rig's open: those are not built twice.
    if (!symbolChildrenBuilt() && !assemblyBuilt())
        update2DRepresentation();
}

QPainterPath EquipmentViewProvider::buildFallbackGlyph(const AssetInstance *instance) const
{
    return buildGeneratedGlyph(qobject_cast<const EquipmentObject *>(instance));
}

QPainterPath EquipmentViewProvider::buildGeneratedGlyph(const EquipmentObject *equipment)
{
    QPainterPath path;
    if (!equipment)
        return path;
    // The outline is tried before the type name, so it wins for types that have a routine too.
    const QList<QPointF> outline = equipment->stageOutlineLocal(64);
    if (outline.size() >= 3) {
        path.moveTo(outline.first());
        for (qsizetype i = 1; i < outline.size(); ++i)
            path.lineTo(outline[i]);
        path.closeSubpath();
        return path;
    }
    const QRectF f = equipment->localFootprint();
    const QString type = equipment->equipmentTypeName();
    if (type == QLatin1String("Straight Truss"))
        addStraightTruss(path, f);
    else if (type == QLatin1String("Lighting Device"))
        addLightingDevice(path, f);
    else if (type == QLatin1String("Hoist"))
        addHoist(path, f);
    else
        addBoxWithDiagonals(path, f);
    return path;
}

} // namespace VRO
