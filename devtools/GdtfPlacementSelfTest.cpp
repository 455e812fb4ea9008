/*
 * Places a GDTF fixture in a self-test scene and checks what the plan draws for it. The placement
 * test imports a library item at a fixed point, collects the symbol's projected segments in plan
 * coordinates, averages their end points and compares that centre with the point asked for. The
 * live test parses a fixture file, builds it in one transaction, checks which objects carry
 * projections and then renders the canvas to a PNG. Both switch BalsamCache to synchronous work
 * and let pending events run before they read renderer records, so the order of these steps
 * matters.
 */
#include "devtools/GdtfPlacementSelfTest.h"

#include "devtools/CheckReport.h"
#include "devtools/HeadlessExports.h"
#include "devtools/SelfTestScene.h"
#include "canvas/Canvas2DView.h"
#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/import/ImportLimits.h"
#include "library/GlobalLibrarySource.h"
#include "mesh/model/BalsamCache.h"
#include "platform/files/PlainFile.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/SceneObject3DViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/UserLibraryStore.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace gdtfplacement {

// The centre is the mean of the end points, not the middle of the box, so a corner shared by
// several segments counts once per segment and pulls the centre its way. For the single segment
// (0,0,0) to (10,0,4) n is 2, the centre is (5,0) and the extent (10,0,4). An empty list gives
// zeros, which also keeps the division by n defined.
Summary summarise(const std::vector<std::pair<Point3, Point3>> &segments)
{
    Summary summary;
    if (segments.empty())
        return summary;
    Point3 low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
    double sx = 0.0, sy = 0.0;
    for (const auto &[a, b] : segments)
        for (const Point3 &p : {a, b}) {
            sx += p.x;
            sy += p.y;
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    const double n = 2.0 * double(segments.size());
    summary.centre = {sx / n, sy / n};
    summary.extent = {high.x - low.x, high.y - low.y, high.z - low.z};
    return summary;
}

bool passes(double distance)
{
    // NaN compares false: a centre that is not a number fails.
    return distance <= kPassDistance;
}

} // namespace gdtfplacement

namespace {

using headless::emitLine;

// The point lies about 42544 units from the origin, more than twice kPassDistance, so a symbol
// left at the origin fails the placement check.
const QPointF kPlacePoint(37000, -21000);
const QPointF kLivePoint(60000, 0);

using devtools::checkNumber;

// The last instance in document order is taken as the one just placed; null when the document
// holds none. The document keeps ownership.
AssetInstance *lastSymbol(const Document &document)
{
    AssetInstance *symbol = nullptr;
    for (const auto &object : document.objects())
        if (auto *instance = qobject_cast<AssetInstance *>(object.get()))
            symbol = instance;
    return symbol;
}

// Moves the stored segments from the projection's own coordinates to the plan: x and y go through
// the placement's map, while z gets dz added. A null record, or one without a projection, gives an
// empty list, so callers can test for emptiness alone.
std::vector<std::pair<gdtfplacement::Point3, gdtfplacement::Point3>> segmentsOf(const Renderable2D *record)
{
    std::vector<std::pair<gdtfplacement::Point3, gdtfplacement::Point3>> out;
    if (!record || !record->projected)
        return out;
    const Renderable2D::ProjectedPlacement &at = record->projectedPlacement;
    for (const auto &s : record->projected->segments) {
        const QPointF a = at.map(s.x0, s.y0), b = at.map(s.x1, s.y1);
        out.push_back({{a.x(), a.y(), double(s.z0) + at.dz}, {b.x(), b.y(), double(s.z1) + at.dz}});
    }
    return out;
}

// How far the projection's heights reach, faces and lines: a symbol's
// outline lies at its top, so the model's heights show in its faces.
double heightExtentOf(const Renderable2D *record)
{
    // The record and its projection must exist; the caller has made sure by getting segments from
    // segmentsOf first. dz is left out because a constant offset cancels in high minus low. With
    // no heights at all low stays above high and the result is 0.
    double low = 1e300, high = -1e300;
    auto widen = [&](float z) {
        low = std::min(low, double(z));
        high = std::max(high, double(z));
    };
    for (const auto &v : record->projected->faceVertices)
        widen(v.z);
    for (const auto &s : record->projected->segments) {
        widen(s.z0);
        widen(s.z1);
    }
    return high >= low ? high - low : 0.0;
}

} // namespace

int runGdtfPlaceTransformTest(const QString &itemId, const QString &libraryPath)
{
    const QString prefix = QStringLiteral("gdtf-place-transform-test: ");
    UserLibraryStore library;
    if (!library.open(libraryPath)) {
        emitLine(prefix + QStringLiteral("cannot open user library: %1").arg(library.lastError()));
        return 1;
    }
    // Declared first so the canvas that reads it goes before it.
    DocumentAssetStore assets;
    SelfTestScene scene;
    // The plan reads the placed fixture's models from this store; without it
    // only primitive parts project, and a fixture drawn by its models alone
    // would show no symbol.
    scene.canvas().setAssetStore(&assets);
    GlobalLibrarySource source(nullptr);
    source.setStore(&library);
    source.activeAssetStore = &assets;
    source.placeAt = kPlacePoint;
    BalsamCache::instance().setSynchronous(true);

    if (!source.importItem(itemId, &scene.document())) {
        emitLine(prefix + QStringLiteral("importItem failed for %1").arg(itemId));
        return 1;
    }
    // The symbol's record is looked up only after the work queued by the import has run.
    QCoreApplication::processEvents();
    AssetInstance *symbol = lastSymbol(scene.document());
    if (!symbol) {
        emitLine(prefix + QStringLiteral("no AssetInstance placed"));
        return 1;
    }
    const auto segments = segmentsOf(scene.record(symbol));
    if (segments.empty()) {
        emitLine(prefix + QStringLiteral("symbol '%1' has no projected geometry").arg(symbol->label()));
        return 1;
    }
    gdtfplacement::Summary summary = gdtfplacement::summarise(segments);
    // This height goes into the printed box alone; the verdict rests on the centre in x and y.
    summary.extent.z = heightExtentOf(scene.record(symbol));
    const double dist = std::hypot(summary.centre.x() - kPlacePoint.x(), summary.centre.y() - kPlacePoint.y());
    const bool pass = gdtfplacement::passes(dist);
    // One pass over the markers: a name holding "%3" keeps it.
    emitLine(QStringLiteral("GDTF-PLACE-XFORM  fixture='%1'  placeAt=(%2,%3)  projCentroid=(%4,%5)  dist=%6  "
                            "bbox=(%7 x %8 x %9)  %10")
                 .arg(symbol->label(), checkNumber(kPlacePoint.x()), checkNumber(kPlacePoint.y()), checkNumber(summary.centre.x()),
                      checkNumber(summary.centre.y()), checkNumber(dist), checkNumber(summary.extent.x), checkNumber(summary.extent.y),
                      checkNumber(summary.extent.z), pass ? QStringLiteral("PASS") : QStringLiteral("FAIL")));
    return pass ? 0 : 1;
}

int runHeadlessGdtfLive2DTest(const QString &gdtfPath, const QString &pngPath, const QSize &size, bool white)
{
    const QString prefix = QStringLiteral("gdtf-live-2d-test: ");
    QByteArray bytes;
    if (const Files::PlainRead read = Files::readPlainFile(gdtfPath, kMaxImportFileBytes, &bytes);
        read != Files::PlainRead::Ok) {
        emitLine(prefix + Files::cannotRead(read, gdtfPath, kMaxImportFileBytes));
        return 1;
    }
    const GdtfImporter::GdtfFixture fixture = GdtfImporter::parse(bytes, nullptr, true);
    if (!fixture.ok) {
        emitLine(prefix + QStringLiteral("parse failed: %1").arg(fixture.error));
        return 1;
    }
    DocumentAssetStore assets;
    // The model space only: the fixture is built on no design layer.
    SelfTestScene scene(SelfTestScene::Layer::None);
    scene.canvas().setAssetStore(&assets);
    BalsamCache::instance().setSynchronous(true);
    Document &document = scene.document();

    // The build runs inside one transaction, which is committed before the result is examined, so
    // it is closed on the failure path too.
    document.openTransaction(QStringLiteral("Place Fixture"));
    const GdtfLibraryImporter::BuildResult built =
        GdtfLibraryImporter::buildFixtureInDocument(&document, fixture, kLivePoint, &assets, true, nullptr, nullptr, -1);
    document.commitTransaction();
    if (!built.device) {
        emitLine(prefix + QStringLiteral("build produced no fixture"));
        return 1;
    }
    QCoreApplication::processEvents();
    scene.canvas().rebuildViewProviders();
    QCoreApplication::processEvents();

    // A pass needs no SceneObject3D with a projection provider of its own, and at least one
    // AssetInstance whose record holds segments: the fixture is then drawn as one symbol instead
    // of part by part.
    int projectionProviders = 0;
    bool composite = false;
    for (const auto &object : document.objects()) {
        if (qobject_cast<SceneObject3D *>(object.get())
            && dynamic_cast<SceneObject3DViewProvider *>(scene.canvas().viewProviderFor(object.get())))
            ++projectionProviders;
        if (qobject_cast<AssetInstance *>(object.get()) && !segmentsOf(scene.record(object.get())).empty())
            composite = true;
    }
    // Rendering comes last because it unbinds the canvas from the document before it returns; the
    // providers and records are counted while the binding still stands.
    const int render = headless::renderCanvasToPng(scene.canvas(), gdtfPath, pngPath, size,
                                                   int(document.objects().size()), false, white, 0.05);
    emitLine(QStringLiteral("LIVE-2D  fixture='%1'  projectionVPs=%2  compositeProj=%3  render=%4")
                 .arg(fixture.longName, QString::number(projectionProviders),
                      composite ? QStringLiteral("yes") : QStringLiteral("no"),
                      render == 0 ? QStringLiteral("ok") : QStringLiteral("FAIL")));
    return projectionProviders == 0 && composite && render == 0 ? 0 : 1;
}

} // namespace VRO
