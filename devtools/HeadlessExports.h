#pragma once

// Drawing and document exports that run without a window. Each returns the
// process exit code: 0 done, 1 input unreadable, 2 nothing to draw, 3 output
// not produced or not written, 4 the DXF export step failed. One result line
// per call on standard output.

#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

class QImage;
class QJsonObject;

namespace VRO {

class Canvas2DView;
class Document;
class GeneralSceneDescription;
class Scene2DRenderer;
class SceneObject;

// "--export-png": a DWG or DXF drawing through the CPU rasteriser.
int runHeadlessPngExport(const QString &input, const QString &output, const QSize &size,
                         std::optional<double> scale);
// "--export-png --quick": the same drawing through the Qt Quick canvas.
int runHeadlessPngExportQuick(const QString &input, const QString &output, const QSize &size,
                              std::optional<double> scale);
// "--export-png-2d": a saved document's model space as the canvas shows it.
int runHeadlessPngExport2DFromVro(const QString &input, const QString &output, const QSize &size, bool withGrid,
                                  bool white, bool rhi, double padding);
// "--proj-depth-debug": the renderer's projection debug scene.
int runHeadlessProjectionDepthDebug(const QString &output, const QSize &size, bool white, const QRectF &crop);
// "--export-dxf": a drawing read by plotsift and written again by plotcast.
int runHeadlessDxfExport(const QString &input, const QString &output, std::optional<double> scale);
// "--scene-manifest": what the import of a drawing built, as JSON.
int runHeadlessSceneManifest(const QString &input, const QString &output, std::optional<double> scale);

namespace headless {

// The world rectangle with the image's aspect that holds the renderer's
// content plus `margin` (a fraction of its width and height) on each side,
// centred on it; the null rectangle when there is no content.
QRectF framedWorldRect(const Scene2DRenderer &renderer, const QSize &size, double margin);
QRectF framedWorldRect(const QRectF &contentBounds, const QSize &size, double margin);

// At most six significant digits, the shorter of fixed and exponent form.
QString scaleText(double scale);

// One UTF-8 line on standard output, flushed at once.
void emitLine(const QString &text);

// The first space that is not a sheet's, made the active container; without
// one a new space "Model" that takes every object it accepts.
GeneralSceneDescription *ensureModelSpace(Document &document);

// Written whole or not at all, onto a plain file or a new name only
// (files::writeOutputFile); the earlier file stays otherwise.
bool savePng(const QImage &image, const QString &path);
// Indented, keys sorted, the same way.
bool saveJson(const QString &path, const QJsonObject &root);

// The canvas's plan as the GPU draws it, framed on its content with
// `padding` on each side, written to `output` with the "export-png-2d" result
// line; detaches the canvas from its document. 0 written, 2 nothing to draw,
// 3 not grabbed or not written.
int renderCanvasToPng(Canvas2DView &view, const QString &input, const QString &output, const QSize &size,
                      int objectCount, bool withGrid, bool white, double padding);

// One object of the scene manifest: its type always, its layer and
// visibility only with an object type, its bounds only when it has extent.
QJsonObject manifestObject(const SceneObject &object);

} // namespace headless

} // namespace VRO
