/*
 * Loads a saved document and renders its 3D view to one PNG, to the set of named views or to an
 * orbit of frames. The document is bound to a 2D canvas, which serves the off-screen 3D viewport
 * as its scene source. After a forced rebuild renderViews picks the camera angles, and
 * renderOneView poses the camera, grabs and saves. Names and "x,y,z" texts both become yaw and
 * pitch in angleOf, while an orbit computes its yaw itself. A failed picture does not stop a
 * series: the highest code is returned at the end.
 */
#include "devtools/Headless3DExport.h"

#include "canvas/Canvas2DView.h"
#include "devtools/HeadlessExports.h"
#include "mesh/model/BalsamCache.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "storage/DocumentStore.h"
#include "view3d/Viewport3D.h"
#include "widgets/theme/PersistedThemeGuard.h"
#include "widgets/theme/ThemeManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace VRO {

namespace {

using headless::emitLine;

// One ordered table: "all" walks it in this order, whatever a hash of it
// would iterate in.
constexpr std::array<std::pair<const char *, CubeDir>, 26> kNamedViews = {{
    {"top", {0, 1, 0}},
    {"bottom", {0, -1, 0}},
    {"front", {0, 0, 1}},
    {"back", {0, 0, -1}},
    {"right", {1, 0, 0}},
    {"left", {-1, 0, 0}},
    {"top-front", {0, 1, 1}},
    {"top-back", {0, 1, -1}},
    {"top-right", {1, 1, 0}},
    {"top-left", {-1, 1, 0}},
    {"bottom-front", {0, -1, 1}},
    {"bottom-back", {0, -1, -1}},
    {"bottom-right", {1, -1, 0}},
    {"bottom-left", {-1, -1, 0}},
    {"front-right", {1, 0, 1}},
    {"front-left", {-1, 0, 1}},
    {"back-right", {1, 0, -1}},
    {"back-left", {-1, 0, -1}},
    {"iso", {1, 1, 1}},
    {"top-front-left", {-1, 1, 1}},
    {"top-back-right", {1, 1, -1}},
    {"top-back-left", {-1, 1, -1}},
    {"bottom-front-right", {1, -1, 1}},
    {"bottom-front-left", {-1, -1, 1}},
    {"bottom-back-right", {1, -1, -1}},
    {"bottom-back-left", {-1, -1, -1}},
}};

// For lookup by name. The hash is filled from the table on first use, so a view is added in
// kNamedViews, whose stated size must grow with it.
const QHash<QString, CubeDir> &namedViews()
{
    static const QHash<QString, CubeDir> views = [] {
        QHash<QString, CubeDir> out;
        for (const auto &[name, dir] : kNamedViews)
            out.insert(QString::fromLatin1(name), dir);
        return out;
    }();
    return views;
}

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// Yaw turns from the front towards the right, and a camera above the target has a negative pitch.
// "iso" (1,1,1) gives yaw 45 and pitch -35.264, "right" (1,0,0) yaw 90 and pitch 0. Straight up
// (0,1,0) gives yaw 0 and pitch -90 before the clamp, which holds the result within CameraRig's
// limit. Length does not matter, so (2,2,2) equals (1,1,1).
ViewAngle angleOf(const CubeDir &d)
{
    const double yaw = std::atan2(double(d.x), double(d.z)) * kDegrees;
    const double pitch = -std::atan2(double(d.y), std::hypot(double(d.x), double(d.z))) * kDegrees;
    return {yaw, std::clamp(pitch, -CameraRig::kPitchLimit, CameraRig::kPitchLimit)};
}

struct Scene3D
{
    Viewport3D &viewport;
    QString documentName;
    QColor backdrop;
};

// The distance grows with the scene but does not fall below 2.4: a radius of 0.5 gives 2.4, a
// radius of 10 gives 24.
double cameraDistance(const Viewport3D &viewport)
{
    const double radius = viewport.sceneRadius();
    return radius < 1.0 ? 2.4 : 2.4 * radius;
}

int renderOneView(const Scene3D &scene, const ViewAngle &angle, const QSize &size, const QString &path,
                  const QString &label)
{
    Viewport3D &viewport = scene.viewport;
    Viewport3D::HeadlessPose pose;
    pose.yaw = angle.yaw;
    pose.pitch = angle.pitch;
    pose.dist = CameraRig::clampDistance(cameraDistance(viewport));
    pose.target = viewport.sceneCenter();
    QCoreApplication::processEvents();
    // In hidden-line mode the geometry is rebuilt before every view; other modes use what the
    // caller's rebuild left.
    if (viewport.hiddenLineMode())
        viewport.forceRebuildNow();
    const QImage grab = viewport.grabHeadless(size, &pose);
    if (grab.isNull()) {
        emitLine(QStringLiteral("export-png-3d: framebuffer grab returned an empty image"));
        return 3;
    }
    // RGB32 has no transparency, so the clear parts of the grab show the backdrop. Drawing into
    // the full rectangle brings the grab to the requested size even when its own pixel size
    // differs.
    QImage out(size, QImage::Format_RGB32);
    out.fill(scene.backdrop);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(0, 0, size.width(), size.height()), grab, QRectF(grab.rect()));
    painter.end();
    if (!headless::savePng(out, path)) {
        emitLine(QStringLiteral("export-png-3d: failed to save %1").arg(path));
        return 3;
    }
    emitLine(QStringLiteral("export-png-3d: %1 -> %2 (view=%3)").arg(scene.documentName, path, label));
    return 0;
}

int renderViews(const Scene3D &scene, const QString &output, const QSize &size, const QString &view,
                const Export3DOptions &options)
{
    // An orbit takes precedence over the view text. The step is 360 divided by the frame count, so
    // 8 frames run from 0 to 315 degrees and the last does not repeat the first. Index 7 is
    // written to "frame_0007.png" in the output folder.
    if (options.orbitFrames >= 1) {
        QDir().mkpath(output);
        int result = 0;
        for (int i = 0; i < options.orbitFrames; ++i) {
            const ViewAngle angle{i * 360.0 / options.orbitFrames, options.orbitPitch};
            const QString path = QStringLiteral("%1/frame_%2.png").arg(output, QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
            result = std::max(result, renderOneView(scene, angle, size, path, QStringLiteral("orbit_%1").arg(i)));
        }
        emitLine(QStringLiteral("export-png-3d: orbit %1 frames -> %2").arg(QString::number(options.orbitFrames), output));
        return result;
    }
    if (view == QLatin1String("all")) {
        // The output path serves as a pattern: "rig.png" becomes "rig_top.png" and so on in the
        // same folder, and a path without a suffix gets "png". completeBaseName drops the last
        // suffix alone, so "a.b.png" keeps "a.b".
        const QFileInfo info(output);
        const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
        const QString extension = info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix();
        int result = 0;
        for (const auto &[name, dir] : kNamedViews) {
            const QString label = QString::fromLatin1(name);
            result = std::max(result, renderOneView(scene, angleOf(dir), size,
                                                    QStringLiteral("%1_%2.%3").arg(base, label, extension), label));
        }
        return result;
    }
    const QString text = view.isEmpty() ? QStringLiteral("iso") : view;
    const std::optional<ViewAngle> angle = resolveViewAngle(text);
    if (!angle) {
        emitLine(QStringLiteral("export-png-3d: unknown view '%1'").arg(text));
        return 3;
    }
    return renderOneView(scene, *angle, size, output, text);
}

} // namespace

const QStringList &namedViewOrder()
{
    static const QStringList order = [] {
        QStringList out;
        for (const auto &entry : kNamedViews)
            out << QString::fromLatin1(entry.first);
        return out;
    }();
    return order;
}

std::optional<ViewAngle> resolveViewAngle(const QString &text)
{
    // Names come first and are case-sensitive; other text must split into three integers. Empty
    // parts are kept so that "1,,2,3" counts as four parts and is refused, not read as 1,2,3. A
    // number that does not fit an int fails in toInt, and 0,0,0 is refused because it points
    // nowhere.
    const auto named = namedViews().constFind(text);
    if (named != namedViews().constEnd())
        return angleOf(*named);
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 3)
        return std::nullopt;
    CubeDir dir;
    int *const fields[3] = {&dir.x, &dir.y, &dir.z};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        *fields[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (dir.x == 0 && dir.y == 0 && dir.z == 0)
        return std::nullopt;
    return angleOf(dir);
}

int runHeadlessPngExport3D(const QString &input, const QString &output, const QSize &size, const QString &view,
                           const Export3DOptions &options)
{
    // The stored theme choice stays the user's, also without "--white".
    PersistedThemeGuard themeGuard(true);
    ThemeManager::instance().setTheme(options.white ? "Light" : "Dark");
    QColor backdrop = options.white ? QColor(Qt::white) : ThemeManager::instance().palette().background;
    backdrop.setAlpha(255);

    Document document;
    DocumentStore store;
    if (!store.open(input) || !store.load(&document, true, true)) {
        emitLine(QStringLiteral("export-png-3d: failed to load %1: %2").arg(input, store.lastError()));
        return 1;
    }
    GeneralSceneDescription *space = headless::ensureModelSpace(document);
    // The viewport reads this canvas, so the canvas must outlive it. Locals are destroyed in
    // reverse order: the viewport first, then the unbinding of the canvas, then the canvas, the
    // store and the document.
    Canvas2DView canvas;
    canvas.setDocument(&document);
    canvas.setContentContainer(space);
    struct Unbind
    {
        Canvas2DView &canvas;
        ~Unbind() { canvas.setDocument(nullptr); }
    } unbind{canvas};

    Viewport3D viewport;
    viewport.setAttribute(Qt::WA_DontShowOnScreen);
    viewport.resize(size);
    viewport.setGridEnabled(false);
    viewport.setEffectsEnabled(false);
    // Capture mode clears to transparent: the backdrop below is what shows.
    viewport.setCaptureMode(true);
    BalsamCache::instance().setSynchronous(true);
    viewport.setAssetStore(&store.assetStore());
    viewport.setSceneSource(&canvas);
    viewport.setDocument(&document);
    if (options.renderMode >= 0)
        viewport.setRenderMode3D(options.renderMode);
    if (options.strokeBias >= 0)
        viewport.setEdgeBiasOverride(options.strokeBias);
    QCoreApplication::processEvents();
    viewport.forceRebuildNow();
    // Written as a negated comparison so that a NaN radius also ends here with code 2.
    if (!(viewport.sceneRadius() > 0.0f)) {
        emitLine(QStringLiteral("export-png-3d: scene is empty (nothing bakes to 3D)"));
        return 2;
    }
    const Scene3D scene{viewport, QFileInfo(input).fileName(), backdrop};
    const int result = renderViews(scene, output, size, view, options);
    viewport.setDocument(nullptr);
    return result;
}

} // namespace VRO
