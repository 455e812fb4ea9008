// The entity records of the DXF export JSON, built from document objects.
// Every builder reads the object and returns the record; none changes it.
#pragma once

#include "scene/data/paperwork/DataTagFields.h"

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>

#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace VRO {

class ArcObject;
class DataTagInstance;
class EllipseObject;
class HatchObject;
class PolylineObject;
class RectangleObject;
class SceneObject2D;
class TextObject;

namespace dxfexport {

using Loop = std::vector<glm::dvec3>;

constexpr double kTwoPi = 6.283185307179586;

// World point of a local point, in drawing units with Y mirrored.
QPointF localToDrawing(const SceneObject2D &object, const glm::dvec3 &local, double unitScale);
// The layer an object goes on, as DXF may name it.
QString resolveLayer(const SceneObject2D &object);
// `name` with the characters DXF forbids in layer names made "_".
QString dxfLayerName(QString name);
void appendCommonAppearance(QJsonObject &record, const SceneObject2D &object, const QString &layer,
                            bool explicitColor, int argb);
Loop footprintLoop(const SceneObject2D &object);
// "a" for a fill opacity, when one is written.
std::optional<int> fillAlpha(double opacity);
// Stroke width in scene units to hundredths of a millimetre.
int lineweight(double strokeWidth);

QJsonObject serializeLine(const SceneObject2D &line, double unitScale, const QString &layer);
QJsonObject serializeCircle(const SceneObject2D &circle, double radius, double unitScale, const QString &layer);
QJsonObject serializePoint(const SceneObject2D &point, double unitScale, const QString &layer);
QJsonObject serializeArc(const ArcObject &arc, double unitScale, const QString &layer);
QJsonObject serializeEllipse(const EllipseObject &ellipse, double unitScale, const QString &layer);
QJsonObject serializeRectangle(const RectangleObject &rectangle, double unitScale, const QString &layer);
QJsonObject serializePolyline(const PolylineObject &polyline, double unitScale, const QString &layer);
QJsonObject serializeSplineOutline(const SceneObject2D &object, double unitScale, const QString &layer);
QJsonObject serializeFill(const SceneObject2D &object, std::vector<Loop> loops, double unitScale, const QString &layer);
QJsonObject serializeHatch(const HatchObject &hatch, double unitScale, const QString &layer);
// One "TEXT" per line of the text, each on its line's baseline; nothing when
// a data tag's text resolves to blank.
std::vector<QJsonObject> serializeText(const TextObject &text, double unitScale, const QString &layer);

// The field resolution of a tag's texts; the inputs refer to the two
// containers, which the caller keeps alive.
DataTagFields::ResolveInputs tagResolveInputs(const DataTagInstance &tag, QHash<QString, QString> &overrides,
                                              QSet<QString> &hidden);

Loop rectangleLoop(const RectangleObject &rectangle);

} // namespace dxfexport
} // namespace VRO
