#pragma once

// The appearance half of the SVG importer: stroke and fill from a shape's
// paint, and its gradient, filter and clip references as fill attributes.

#include "exchange/svg/SvgImporter.h"

namespace VRO {

class SceneObject2D;

namespace svg {

// The axis-aligned bounds of the points (all zeros for none).
QRectF aabb(const QList<QPointF> &points);
bool isFinite(const QPointF &p);

// `penScale` is the scene units of pen width per user unit of the shape.
void applyAppearance(SceneObject2D &object, const SvgPaint &paint, double penScale, bool closed);
int packArgb(const QColor &colour, double opacity);
// The definition named id with its href chain (at most 8 steps) folded in.
SvgGradientDef resolveGradientDef(const QString &id, const QHash<QString, SvgGradientDef> &gradients, int depth);
// The JSON text of the gradient over box (the shape's own user units); empty
// when a coordinate is not finite.
QString buildGradientJson(const SvgGradientDef &def, const QRectF &box);

// stopsLeft and pointsLeft: what the build may still copy into its shapes;
// a definition that does not fit is left out and counted like an unknown one.
// madeOnce: the text of definitions that do not depend on the shape's box,
// by id, kept across the build's shapes.
void applyFillStage(SceneObject2D &object, const SvgPrimitive &primitive, const SvgParseResult &parsed,
                    SvgBuildResult &counts, qsizetype &stopsLeft, QHash<QString, QString> &madeOnce);
void applyFilterStage(SceneObject2D &object, const SvgPrimitive &primitive, const SvgParseResult &parsed,
                      SvgBuildResult &counts);
// factor: unit scale times scale, as the importer maps points.
void applyClipStage(SceneObject2D &object, const SvgPrimitive &primitive, const SvgParseResult &parsed,
                    double factor, SvgBuildResult &counts, qsizetype &pointsLeft);

} // namespace svg
} // namespace VRO
