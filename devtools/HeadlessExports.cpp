/*
 * Runs the headless exports: a drawing or a saved document goes in, and a PNG, a DXF file or a
 * JSON manifest comes out, with a line on standard output and an exit code. Drawings are scanned
 * by a worker program and built into a new model space; saved documents are loaded from their
 * store. Pictures come by three routes: the renderer's rasterize, a Qt Quick scene, or the canvas
 * view's framebuffer, which shown plan projections require. Theme and grid are process-wide
 * settings, so guards put them back, and a view is unbound before its document goes.
 */
#include "devtools/HeadlessExports.h"

#include "canvas/Canvas2DView.h"
#include "canvas/quick/QuickCanvasItem.h"
#include "exchange/dwg/DwgExporter.h"
#include "exchange/dwg/DwgImporter.h"
#include "platform/files/OutputFile.h"
#include "render2d/CanvasCamera.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "settings/GridSettings.h"
#include "storage/DocumentStore.h"
#include "widgets/theme/PersistedThemeGuard.h"
#include "widgets/theme/ThemeManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSurfaceFormat>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace VRO {

namespace {

using headless::emitLine;
using headless::savePng;

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString workerPath(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

QColor paletteBackground()
{
    QColor colour = ThemeManager::instance().palette().background;
    colour.setAlpha(255);
    return colour;
}

// Switches the theme of the whole process and returns the matching opaque background for the
// picture. The run functions in this file take a PersistedThemeGuard before they get here, so that
// the user's stored choice is kept.
QColor selectTheme(bool white)
{
    ThemeManager::instance().setTheme(white ? "Light" : "Dark");
    return white ? QColor(255, 255, 255, 255) : paletteBackground();
}

// The drawing read by plotsift, built into a fresh model space of `document`
// (bound to `view` first when given, so its providers see every object as it
// is built). Null after the line "<command>: scan failed: <why>"; the out
// values are set only on success.
DocumentObject *importDrawing(Document &document, Canvas2DView *view, const QString &input,
                              std::optional<double> scaleOverride, const QString &command, double &scaleUsed,
                              int &entityCount)
{
    DwgImporter importer;
    const DwgScanResult scan = importer.scan(input, workerPath("plotsift"));
    if (!scan.ok) {
        emitLine(QStringLiteral("%1: scan failed: %2").arg(command, scan.error));
        return nullptr;
    }
    auto owned = std::make_unique<GeneralSceneDescription>();
    owned->setLabel(QStringLiteral("Model"));
    auto *space = static_cast<GeneralSceneDescription *>(document.addObject(std::move(owned)));
    document.setActiveContainer(space);
    if (view) {
        view->setDocument(&document);
        view->setContentContainer(space);
    }
    // A given scale wins over the one derived from the drawing's units. The value goes back to the
    // caller because the DXF export needs it again and the result lines print it.
    scaleUsed = scaleOverride ? *scaleOverride : DwgImporter::scaleForInsunits(scan.insunits);
    entityCount = scan.entityCount;
    importer.apply(scan, &document, scaleUsed, nullptr, false);
    return space;
}

// For the commands that produce no picture: without a view the import builds the document alone.
DocumentObject *importToModelGsd(Document &document, const QString &input, std::optional<double> scaleOverride,
                                 const QString &command, double &scaleUsed, int &entityCount)
{
    return importDrawing(document, nullptr, input, scaleOverride, command, scaleUsed, entityCount);
}

bool buildPngRenderScene(Document &document, Canvas2DView &view, const QString &input,
                         std::optional<double> scaleOverride, double &scaleUsed, int &entityCount)
{
    return importDrawing(document, &view, input, scaleOverride, QStringLiteral("export-png"), scaleUsed,
                         entityCount) != nullptr;
}

// Recognises the zero rectangle that framedWorldRect returns for content without area. A rectangle
// with one side above zero does not count as empty.
bool isEmptyRect(const QRectF &rect)
{
    return rect.width() == 0.0 && rect.height() == 0.0;
}

// The view's document binding ends on every path after a successful import.
struct ViewUnbinder
{
    Canvas2DView &view;
    ~ViewUnbinder() { view.setDocument(nullptr); }
};

// The requested size in RGB32 over the background, the grab scaled onto it.
QImage composite(const QImage &grab, const QSize &size, const QColor &background)
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(background);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(0, 0, size.width(), size.height()), grab, QRectF(0, 0, grab.width(), grab.height()));
    painter.end();
    return out;
}

// Sets the process-wide grid visibility for a scope. The old value is read in the initialiser,
// before the body changes it, and written back when the scope ends.
struct GridOverride
{
    explicit GridOverride(bool visible) : saved(GridSettings::instance().isVisible())
    {
        GridSettings::instance().setVisible(visible);
    }
    ~GridOverride() { GridSettings::instance().setVisible(saved); }
    bool saved;
};

// The capture through the Qt Quick canvas scene; a null image after its
// failure line.
struct QuickCapture
{
    QString prefix;           // "export-png" or "export-png-2d"
    QString itemMissingLine;  // the two handlers word it differently
    QString emptyGrabLine;
    std::optional<bool> grid; // set: the document export's grid switch
};

// Draws the view's renderer through Canvas.qml and returns the picture at exactly `size`. Once the
// frames are grabbed the view is unbound from its document, even if the grab is null, so the
// caller must have read what it needs from the view before. The earlier failures return with the
// view still bound and leave that to the caller's ViewUnbinder.
QImage captureQuick(Canvas2DView &view, const QRectF &rect, const QSize &size, const QColor &background,
                    const QuickCapture &how)
{
    QuickCanvasItem::registerQmlType();
    QQuickWidget widget;
    // The format with 4 samples must be in place before the widget is shown, since its rendering
    // surface is created from it.
    QSurfaceFormat format = widget.format();
    format.setSamples(4);
    widget.setFormat(format);
    widget.setResizeMode(QQuickWidget::SizeRootObjectToView);
    widget.setClearColor(background);
    widget.resize(size);
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.setSource(QUrl(QStringLiteral("qrc:/vro_quick/Canvas.qml")));
    if (widget.status() != QQuickWidget::Ready) {
        emitLine(QStringLiteral("%1: Canvas.qml failed to load (status=%2)").arg(how.prefix).arg(int(widget.status())));
        return {};
    }
    QuickCanvasItem *item = widget.rootObject()
                                ? widget.rootObject()->findChild<QuickCanvasItem *>(QStringLiteral("sceneCanvas"))
                                : nullptr;
    if (!item) {
        emitLine(how.itemMissingLine);
        return {};
    }
    // The item borrows the renderer that lives inside the view, so the view has to outlive the
    // widget; the widget is local here and goes first.
    item->setRenderer(&view.renderer);
    item->targetObject = &view;
    item->framed = true;
    item->markSceneDirty();
    widget.show();
    QCoreApplication::processEvents();

    CanvasCamera camera;
    camera.center = QPointF(0, 0);
    camera.zoom = 1.0;
    camera.rotation = 0.0;
    camera.viewportSize = QSizeF(size);
    camera.frameWorldRect(rect, 0.0);
    item->setCamera(camera);

    // The override lives until after the second grab, so that both frames see the same grid, and
    // the grid is rebuilt so that they show the changed setting. Without a value in how.grid the
    // current setting stays.
    std::optional<GridOverride> grid;
    if (how.grid) {
        grid.emplace(*how.grid);
        item->rebuildGrid();
    }
    item->markSceneDirty();
    item->requestFrame();
    QCoreApplication::processEvents();
    (void)widget.grabFramebuffer();
    // The first grab is thrown away and another frame requested, so the picture kept is drawn
    // after the events that the first one caused.
    QCoreApplication::processEvents();
    item->requestFrame();
    const QImage grab = widget.grabFramebuffer();
    grid.reset();
    view.setDocument(nullptr);
    if (grab.isNull()) {
        emitLine(how.emptyGrabLine);
        return {};
    }
    return composite(grab, size, background);
}

struct ProjectionStats
{
    int projected = 0;
    int depthTris = 0;
    int inkTris = 0;
};

// Whether the plan shows 3D symbols (trusses, fixtures, models): they are
// plan projections, which only the canvas view's own GPU path draws.
bool showsPlanProjections(const Scene2DRenderer &renderer)
{
    bool found = false;
    renderer.forEachRecord([](const Renderable2D *) {},
                           [&](const Renderable2D *r) { found = found || (r->hasProjectedContent() && r->isShown()); });
    return found;
}

// The triangle figures belong to the frame drawn last, so this is called after the grab. The
// values are listed in the order of the fields in ProjectionStats.
ProjectionStats projectionStats(const Scene2DRenderer &renderer)
{
    return {renderer.projRecordCount,
            renderer.frameStats.categories[Scene2DRenderer::ProjectionDepthPrepass].triangles,
            renderer.frameStats.categories[Scene2DRenderer::ProjectionInk].triangles};
}

// Frames `rect` exactly, draws twice and keeps the second picture: the first
// frame after a resize may still hold the old size.
QImage grabView(Canvas2DView &view, const QRectF &rect)
{
    view.frameWorldRect(rect, 0.0);
    view.update();
    QCoreApplication::processEvents();
    (void)view.grabFramebuffer();
    view.update();
    QCoreApplication::processEvents();
    return view.grabFramebuffer();
}

// The attribute comes before show(), or a window would open. The events that follow let the resize
// and the show take effect before a grab.
void showOffScreen(Canvas2DView &view, const QSize &size)
{
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(size);
    view.show();
    QCoreApplication::processEvents();
}

// Grabs the picture from the canvas view itself. `renderer` supplies the bounds and the statistics
// and must be the view's own, as both callers pass it. Returns 0 after the result line, 2 for an
// empty scene and 3 when the grab or the saving fails; in all cases the view has lost its document
// afterwards.
int renderRhiCanvasToPng(Canvas2DView &view, Scene2DRenderer &renderer, const QString &input, const QString &output,
                         const QSize &size, int objectCount, double scale, bool withGrid, bool white, double padding)
{
    ViewUnbinder unbind{view};
    const QRectF rect = headless::framedWorldRect(renderer, size, padding);
    if (isEmptyRect(rect)) {
        emitLine(QStringLiteral("export-png-2d: scene is empty (no renderable content)"));
        return 2;
    }
    const QColor background = selectTheme(white);
    // The view clears to its theme's canvas colour; "white" means white.
    view.backgroundColor = background;
    showOffScreen(view, size);
    QImage grab;
    ProjectionStats stats;
    {
        GridOverride grid(withGrid);
        grab = grabView(view, rect);
        stats = projectionStats(renderer);
    }
    view.setDocument(nullptr);
    if (grab.isNull()) {
        emitLine(QStringLiteral("export-png-2d: framebuffer grab returned an empty image"));
        return 3;
    }
    if (!savePng(composite(grab, size, background), output)) {
        emitLine(QStringLiteral("export-png-2d: failed to save %1").arg(output));
        return 3;
    }
    emitLine(QStringLiteral("export-png-2d: %1 -> %2 (%3 objects, scale=%4, rhi, %5 projected objects, %6 depth tris, "
                            "%7 ink tris)")
                 .arg(fileNameOf(input), output, QString::number(objectCount), headless::scaleText(scale),
                      QString::number(stats.projected), QString::number(stats.depthTris),
                      QString::number(stats.inkTris)));
    return 0;
}

QJsonArray pointJson(const QPointF &p)
{
    return QJsonArray{p.x(), p.y()};
}

} // namespace

// The keys depend on the object: "layer" and "visible" appear only with a linked ObjectType, and
// "bounds" is left out when width and height are both 0, though a vertical line keeps it. Bounds
// are written as left, top, right, bottom, so x 10, y 20, width 30, height 40 gives [10, 20, 40,
// 60]. "verts" is written even when empty.
QJsonObject headless::manifestObject(const SceneObject &object)
{
    QJsonObject entry;
    entry[QStringLiteral("type")] = object.typeName();
    if (const auto *type = qobject_cast<const ObjectType *>(object.objectTypeLink().linkedObject())) {
        entry[QStringLiteral("layer")] = type->displayPath();
        entry[QStringLiteral("visible")] = type->effectiveVisibility();
    }
    const QRectF bounds = object.worldBounds();
    if (bounds.width() != 0.0 || bounds.height() != 0.0)
        entry[QStringLiteral("bounds")] = QJsonArray{bounds.left(), bounds.top(), bounds.right(), bounds.bottom()};
    QJsonArray verts;
    for (const QPointF &p : object.keyVertices())
        verts.append(pointJson(p));
    entry[QStringLiteral("verts")] = verts;
    return entry;
}

namespace {

// Lists the ObjectTypes of the whole document, including those no object is linked to. The stable
// sort keeps types with the same path in document order, so the same document gives the same list.
QJsonArray manifestLayers(const Document &document)
{
    std::vector<std::pair<QString, const ObjectType *>> sorted;
    for (const auto &object : document.objects())
        if (const auto *type = qobject_cast<const ObjectType *>(object.get()))
            sorted.emplace_back(type->displayPath(), type);
    // Code unit order, case significant: "Walls" before "doors".
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0; });
    QJsonArray layers;
    for (const auto &[path, type] : sorted) {
        QJsonObject layer;
        layer[QStringLiteral("name")] = path;
        layer[QStringLiteral("visibility")] = type->visibility();
        layer[QStringLiteral("effectiveVisibility")] = type->effectiveVisibility();
        layers.append(layer);
    }
    return layers;
}

} // namespace

namespace headless {

// Adds the margin on each side and then widens the shorter direction around the centre until the
// rectangle has the image's aspect. Content of 100 x 50 at the origin with margin 0.05 becomes 110
// x 55 at (-5, -2.5); for a square image e is 27.5 and the result is 110 x 110 at (-5, -30). The
// negated comparisons send NaN, as well as a width or height of 0, to the zero rectangle that
// callers take as an empty scene.
QRectF framedWorldRect(const QRectF &b, const QSize &size, double margin)
{
    if (!(b.width() > 0.0) || !(b.height() > 0.0))
        return QRectF(0, 0, 0, 0);
    const double x = b.x() - margin * b.width();
    const double y = b.y() - margin * b.height();
    const double w = b.width() * (1.0 + 2.0 * margin);
    const double h = b.height() * (1.0 + 2.0 * margin);
    // An image without area has no aspect to take; the content is still
    // there, so the export fails at the empty picture, not as an empty scene.
    if (size.width() <= 0 || size.height() <= 0)
        return QRectF(x, y, w, h);
    const double aspect = double(size.width()) / double(size.height());
    if (w / h > aspect) {
        const double e = (w / aspect - h) * 0.5;
        return QRectF(x, y - e, w, h + 2.0 * e);
    }
    // Here the image is at least as wide in proportion as the content: for the same 110 x 55 and
    // an image of 3:1, d is 27.5 and the result is 165 wide from x -32.5.
    const double d = (aspect * h - w) * 0.5;
    return QRectF(x - d, y, w + 2.0 * d, h);
}

QRectF framedWorldRect(const Scene2DRenderer &renderer, const QSize &size, double margin)
{
    return framedWorldRect(renderer.framedContentBounds(), size, margin);
}

// Six significant digits without trailing zeros: 25.4 stays "25.4", 1.0 becomes "1" and 1234567
// becomes "1.23457e+06".
QString scaleText(double scale)
{
    return QString::number(scale, 'g', 6);
}

namespace {

void writeLine(std::FILE *stream, const QString &text)
{
    // The text is written as UTF-8 whatever the locale and flushed line by line, so that a reader
    // on a pipe gets it at once and it is not lost if the process ends abruptly.
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void emitLine(const QString &text)
{
    writeLine(stdout, text);
}

bool savePng(const QImage &image, const QString &path)
{
    // A null image is refused before the output file is touched.
    if (image.isNull())
        return false;
    return files::writeOutputFile(path, [&](QIODevice &device) { return image.save(&device, "PNG"); });
}

bool saveJson(const QString &path, const QJsonObject &root)
{
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Indented);
    return files::writeOutputFile(path, [&](QIODevice &device) { return device.write(text) == text.size(); });
}

// Returns the first space without a paper setup, or builds one and moves the document's objects
// into it. The space is owned by the document and is the active container either way.
GeneralSceneDescription *ensureModelSpace(Document &document)
{
    for (const auto &object : document.objects()) {
        auto *space = qobject_cast<GeneralSceneDescription *>(object.get());
        if (space && !space->paperSetupLink().linkedObject()) {
            document.setActiveContainer(space);
            return space;
        }
    }
    auto owned = std::make_unique<GeneralSceneDescription>();
    owned->setLabel(QStringLiteral("Model"));
    auto *space = static_cast<GeneralSceneDescription *>(document.addObject(std::move(owned)));
    // The other objects are collected first so that document.objects() is not being walked while
    // members are added. Those the space does not accept are left out.
    std::vector<DocumentObject *> others;
    for (const auto &object : document.objects())
        if (object.get() != space)
            others.push_back(object.get());
    for (DocumentObject *object : others)
        if (space->acceptsMember(object))
            space->addMember(object);
    document.setActiveContainer(space);
    return space;
}


// Entry for callers that already hold a bound view. The line it prints starts with "export-png-2d"
// and gives scale 1, and the view is unbound on return.
int renderCanvasToPng(Canvas2DView &view, const QString &input, const QString &output, const QSize &size,
                      int objectCount, bool withGrid, bool white, double padding)
{
    return renderRhiCanvasToPng(view, view.renderer, input, output, size, objectCount, 1.0, withGrid, white, padding);
}

} // namespace headless

namespace {

// A drawing imported into a bound view and framed for the PNG handlers.
struct DrawingPng
{
    double scale = 0.0;
    int entities = 0;
    QRectF rect;
    QColor background;
};

// The exit code when the run ends here (1 after the scan failure, 2 for an
// empty scene), else nothing and `out` filled.
std::optional<int> prepareDrawingPng(Document &document, Canvas2DView &view, const QString &input, const QSize &size,
                                     std::optional<double> scale, DrawingPng &out)
{
    if (!buildPngRenderScene(document, view, input, scale, out.scale, out.entities))
        return 1;
    // The bounds are taken after the import, when the renderer has the drawing's records. The
    // margin is fixed at 5 % for drawings, and the theme below is "Dark" in every case.
    out.rect = headless::framedWorldRect(view.renderer, size, 0.05);
    if (isEmptyRect(out.rect)) {
        emitLine(QStringLiteral("export-png: scene is empty (no renderable entities)"));
        return 2;
    }
    out.background = selectTheme(false);
    return std::nullopt;
}

// The texts are filled in one call, so a "%3" inside a file name is not taken for a marker.
QString drawingResultLine(const QString &command, const QString &input, const QString &output, const DrawingPng &png)
{
    return QStringLiteral("%1: %2 -> %3 (%4 entities, scale=%5)")
        .arg(command, fileNameOf(input), output, QString::number(png.entities), headless::scaleText(png.scale));
}

} // namespace

// Takes the picture from the renderer's rasterize, without showing a widget. Exit codes: 0
// written, 1 scan failed, 2 nothing to draw, 3 not saved.
int runHeadlessPngExport(const QString &input, const QString &output, const QSize &size, std::optional<double> scale)
{
    // The export selects "Dark" for this process only: the user's stored
    // theme choice is theirs, not the batch job's.
    PersistedThemeGuard themeGuard(true);
    Document document;
    Canvas2DView view;
    // Declared after the document and the view, so it is destroyed first and the view lets go of
    // the document while both still exist.
    ViewUnbinder unbind{view};
    DrawingPng png;
    if (const auto code = prepareDrawingPng(document, view, input, size, scale, png))
        return *code;
    if (!savePng(view.renderer.rasterize(png.rect, size, png.background, nullptr), output)) {
        emitLine(QStringLiteral("export-png: failed to save %1").arg(output));
        return 3;
    }
    emitLine(drawingResultLine(QStringLiteral("export-png"), input, output, png));
    return 0;
}

// The same steps and exit codes as runHeadlessPngExport, with the Qt Quick scene in place of
// rasterize; 3 also covers a failed capture, whose reason captureQuick has printed. No grid switch
// is passed, so the current grid setting applies.
int runHeadlessPngExportQuick(const QString &input, const QString &output, const QSize &size,
                              std::optional<double> scale)
{
    PersistedThemeGuard themeGuard(true);
    Document document;
    Canvas2DView view;
    ViewUnbinder unbind{view};
    DrawingPng png;
    if (const auto code = prepareDrawingPng(document, view, input, size, scale, png))
        return *code;
    const QImage image = captureQuick(view, png.rect, size, png.background,
                                      {QStringLiteral("export-png"),
                                       QStringLiteral("export-png: SceneCanvas item not found in Canvas.qml"),
                                       QStringLiteral("export-png: Quick framebuffer grab returned an empty image"),
                                       std::nullopt});
    if (image.isNull())
        return 3;
    if (!savePng(image, output)) {
        emitLine(QStringLiteral("export-png: failed to save %1").arg(output));
        return 3;
    }
    emitLine(drawingResultLine(QStringLiteral("export-png (quick)"), input, output, png));
    return 0;
}

// Exports a saved document's plan. `rhi` asks for the canvas view's own route, and shown plan
// projections force it too. Exit codes: 0 written, 1 not loaded, 2 nothing to draw, 3 no picture
// or not saved.
int runHeadlessPngExport2DFromVro(const QString &input, const QString &output, const QSize &size, bool withGrid,
                                  bool white, bool rhi, double padding)
{
    PersistedThemeGuard themeGuard(true);
    selectTheme(white);
    Document document;
    DocumentStore store;
    if (!store.open(input) || !store.load(&document, true, true)) {
        emitLine(QStringLiteral("export-png-2d: failed to load %1: %2").arg(input, store.lastError()));
        return 1;
    }
    GeneralSceneDescription *space = headless::ensureModelSpace(document);
    Canvas2DView view;
    view.setDocument(&document);
    view.setAssetStore(&store.assetStore());
    view.setContentContainer(space);
    // Pending events run before the renderer is asked for projections, as the answer picks the
    // route.
    QCoreApplication::processEvents();
    const int objectCount = int(document.objects().size());
    // The Qt Quick capture would leave the rig out and still succeed.
    if (rhi || showsPlanProjections(view.renderer))
        return renderRhiCanvasToPng(view, view.renderer, input, output, size, objectCount, 1.0, withGrid, white,
                                    padding);

    ViewUnbinder unbind{view};
    const QRectF rect = headless::framedWorldRect(view.renderer, size, padding);
    if (isEmptyRect(rect)) {
        emitLine(QStringLiteral("export-png-2d: scene is empty (no renderable content)"));
        return 2;
    }
    const QColor background = selectTheme(white);
    const QImage image = captureQuick(view, rect, size, background,
                                      {QStringLiteral("export-png-2d"),
                                       QStringLiteral("export-png-2d: SceneCanvas item not found"),
                                       QStringLiteral("export-png-2d: framebuffer grab returned an empty image"),
                                       withGrid});
    if (image.isNull())
        return 3;
    if (!savePng(image, output)) {
        emitLine(QStringLiteral("export-png-2d: failed to save %1").arg(output));
        return 3;
    }
    emitLine(QStringLiteral("export-png-2d: %1 -> %2 (%3 objects, scale=%4)")
                 .arg(fileNameOf(input), output, QString::number(objectCount), headless::scaleText(1.0)));
    return 0;
}

// Draws the renderer's debug scene, with no document bound and so nothing to unbind. A crop with
// positive width and height is framed as given; otherwise the scene's bounds with a 5 % margin are
// used, and only then can code 2 occur. Code 3 means no picture or one not saved.
int runHeadlessProjectionDepthDebug(const QString &output, const QSize &size, bool white, const QRectF &crop)
{
    PersistedThemeGuard themeGuard(true);
    const QColor background = selectTheme(white);
    Canvas2DView view;
    view.backgroundColor = background;
    showOffScreen(view, size);
    view.renderer.injectProjectionDebugScene();
    QRectF rect = crop;
    if (!(crop.width() > 0.0 && crop.height() > 0.0)) {
        rect = headless::framedWorldRect(view.renderer, size, 0.05);
        if (isEmptyRect(rect)) {
            emitLine(QStringLiteral("proj-depth-debug: debug scene produced no content"));
            return 2;
        }
    }
    const QImage grab = grabView(view, rect);
    if (grab.isNull()) {
        emitLine(QStringLiteral("proj-depth-debug: framebuffer grab returned an empty image"));
        return 3;
    }
    if (!savePng(composite(grab, size, background), output)) {
        emitLine(QStringLiteral("proj-depth-debug: failed to save %1").arg(output));
        return 3;
    }
    const ProjectionStats stats = projectionStats(view.renderer);
    // The variable is merely reported here; when it is unset the line shows 1.
    const QString depth = qEnvironmentVariableIsSet("VRO_PROJ_DEPTH") ? qEnvironmentVariable("VRO_PROJ_DEPTH")
                                                                       : QStringLiteral("1");
    // One multi-argument fill: a "%2" inside the path stays as it is.
    emitLine(QStringLiteral("proj-depth-debug: -> %1 (%2 projected objects, depth-prepass tris %3, ink tris %4, "
                            "depth=%5)")
                 .arg(output, QString::number(stats.projected), QString::number(stats.depthTris),
                      QString::number(stats.inkTris), depth));
    return 0;
}

// Reads a drawing and writes it out again as DXF. Exit codes: 0 written, 1 scan failed, 4 export
// failed, a code the picture exports do not use.
int runHeadlessDxfExport(const QString &input, const QString &output, std::optional<double> scale)
{
    Document document;
    double scaleUsed = 0.0;
    int entityCount = 0;
    DocumentObject *space =
        importToModelGsd(document, input, scale, QStringLiteral("export-dxf"), scaleUsed, entityCount);
    if (!space)
        return 1;
    // The import's scale turns scene units back into the drawing's own.
    DwgExporter exporter;
    const DxfExportResult result = exporter.exportToDxf(static_cast<GeneralSceneDescription *>(space), output,
                                                        scaleUsed, workerPath("plotcast"), nullptr);
    if (!result.ok) {
        emitLine(QStringLiteral("export-dxf: export failed: %1")
                     .arg(result.error.isEmpty() ? QStringLiteral("unknown error") : result.error));
        return 4;
    }
    emitLine(QStringLiteral("export-dxf: %1 -> %2 (%3 written, %4 skipped, scale=%5)")
                 .arg(fileNameOf(input), output, QString::number(result.written), QString::number(result.skipped),
                      headless::scaleText(scaleUsed)));
    return 0;
}

// Objects follow the order of the space's links, while the layers come from the whole document.
// "entityCount" is the scan's figure and "objectCount" the number of SceneObjects listed, so the
// two need not agree. Exit codes: 0 written, 1 scan failed, 3 not written.
int runHeadlessSceneManifest(const QString &input, const QString &output, std::optional<double> scale)
{
    Document document;
    double scaleUsed = 0.0;
    int entityCount = 0;
    auto *space = static_cast<GeneralSceneDescription *>(
        importToModelGsd(document, input, scale, QStringLiteral("scene-manifest"), scaleUsed, entityCount));
    if (!space)
        return 1;
    QJsonArray objects;
    for (DocumentObject *member : space->objectsLink().linkedObjects())
        if (const auto *object = qobject_cast<const SceneObject *>(member))
            objects.append(headless::manifestObject(*object));
    QJsonObject root;
    root[QStringLiteral("source")] = fileNameOf(input);
    root[QStringLiteral("scale")] = scaleUsed;
    root[QStringLiteral("entityCount")] = entityCount;
    root[QStringLiteral("objectCount")] = objects.size();
    root[QStringLiteral("layers")] = manifestLayers(document);
    root[QStringLiteral("objects")] = objects;
    if (!headless::saveJson(output, root)) {
        emitLine(QStringLiteral("scene-manifest: cannot write %1").arg(output));
        return 3;
    }
    emitLine(QStringLiteral("scene-manifest: %1 -> %2 (%3 objects, scale=%4)")
                 .arg(fileNameOf(input), output, QString::number(objects.size()), headless::scaleText(scaleUsed)));
    return 0;
}

} // namespace VRO
