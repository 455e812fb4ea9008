#pragma once

// What vro.inspect and vro.check share: which objects lie on which canvas,
// and public millimetres rounded the way every result reports them.
#include "scripting/Python.h"

#include <QPointF>

#include <vector>

namespace VRO {
class Document;
class GeneralSceneDescription;
class SceneObject;
} // namespace VRO

namespace VRO::Scripting::inspect {

// Two decimals, halves away from zero, never -0.0.
double round2(double value);
// A scene point as a rounded (x, y) mm tuple, plan Y up.
pybind11::tuple pub(const QPointF &scene);

struct CanvasFilter
{
    GeneralSceneDescription *sheet = nullptr; // null: the model space
    bool all = false;
};

// None is the model space, "*" every canvas, anything else what the canvas
// reader makes of it.
CanvasFilter canvasFilter(Document *document, pybind11::handle canvas);
bool isTopLevel(const SceneObject *object);
bool onCanvas(const Document *document, const SceneObject *object, const CanvasFilter &filter);
// Top-level scene objects of the canvas, in document order.
std::vector<SceneObject *> topLevel(Document *document, const CanvasFilter &filter);
// The placement point: the translation of the world transform.
QPointF worldPosition(const SceneObject *object);

} // namespace VRO::Scripting::inspect
