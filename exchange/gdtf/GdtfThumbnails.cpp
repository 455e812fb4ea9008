/*
 * Turns GDTF fixtures into PNG cards and refreshes the stored cards of a user library. A fixture
 * is built into a document, its mesh parts are projected to plan geometry, and that geometry is
 * then painted; the two halves are separate functions so that painting can leave the GUI thread.
 * The refresh takes the library row by row, tries several sources for an image and stores the
 * first that yields bytes. An empty byte array means "no image" in all of these steps. The shared
 * mesh caches are filled on the way and emptied again after a fixture.
 */
#include "exchange/gdtf/GdtfInternal.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/gdtf/GdtfThumbnailCard.h"

#include "mesh/model/BalsamCache.h"
#include "mesh/soup/MeshSoupCache.h"
#include "exchange/gdtf/GdtfOwnThumbnail.h"
#include "render2d/previews/AssetThumbnail.h"
#include "render2d/previews/TiledPathFill.h"
#include "render2d/providers/ProjectedLineArtCache.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "storage/DocumentAssetStore.h"
#include "storage/UserLibraryStore.h"

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <memory>

namespace VRO {

namespace {

QRectF cardBounds(const Renderable2D::ProjectedGeometry &geometry, const QPainterPath &fill)
{
    QRectF bounds = fill.boundingRect();
    for (const auto &s : geometry.segments) {
        // A segment may run in any direction: (4,3) to (1,1) gives a width of -3 and a height of
        // -2 until normalized() turns it into a 3 x 2 rectangle at (1,1).
        const QRectF r = QRectF(QPointF(s.x0, s.y0), QPointF(s.x1, s.y1)).normalized();
        bounds = bounds.isNull() ? r : bounds.united(r);
        // A zero-size rectangle does not widen a union; its corners must.
        bounds = bounds.united(QRectF(r.topLeft(), QSizeF(0, 0))).united(QRectF(r.bottomRight(), QSizeF(0, 0)));
    }
    return bounds;
}

// Both sides are divisors in the painter's scale, so a lone horizontal line, whose height is 0,
// counts as not drawable.
bool drawableBounds(const QRectF &bounds)
{
    return bounds.width() > 0 && bounds.height() > 0;
}

} // namespace

bool projectionCardDrawable(const Renderable2D::ProjectedGeometry &geometry, const QPainterPath &fill)
{
    return drawableBounds(cardBounds(geometry, fill));
}

QByteArray paintProjectionCard(const Renderable2D::ProjectedGeometry &geometry, const QPainterPath &fill, int size,
                               bool *coarser)
{
    if (coarser)
        *coarser = false;
    const QRectF bounds = cardBounds(geometry, fill);
    if (!drawableBounds(bounds))
        return {};
    // An image, not a pixmap, so that cards can be painted off the GUI
    // thread; the format is what a transparent raster pixmap holds, so the
    // pixels are the same.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double span = size * 0.8;
    // The smaller ratio makes both sides fit: bounds of 4 x 2 on a card of 256 give a span of
    // 204.8 and min(51.2, 102.4) = 51.2, so the drawing measures 204.8 x 102.4 pixels.
    const double s = std::min(span / bounds.width(), span / bounds.height());
    // Built by the calls a painter's own translate and scale make.
    QTransform transform;
    // The last call acts on a point first: the bounds' centre goes to the origin, the scale is
    // applied there, then the result moves to mid-card. With s = 51.2 and a centre of (10,5), the
    // point (12,6) becomes (2,1), then (102.4,51.2), then (230.4,179.2).
    transform.translate(size / 2.0, size / 2.0);
    transform.scale(s, s);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    // Runs before the painter opens on the same image, and puts the fill beneath the segments. The
    // call stands left of the &&, so it is made even when coarser is null.
    if (!fillPathInTiles(image, transform, fill, QBrush(kCardFill)) && coarser)
        *coarser = true;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(transform);
    // A card has thousands of segments in a handful of pens: one pen and one
    // drawLines call per run of equal pens, in the segments' order, so the
    // strokes overlap as they did drawn one by one.
    QList<QLineF> run;
    run.reserve(geometry.segments.size());
    QColor runColour;
    // No segment's pen is thinner than 0.5, so the first segment always differs from this and sets
    // the pen.
    double runWidth = -1.0;
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        QPen pen(runColour);
        // Cosmetic keeps the width in card pixels; otherwise the scale in transform would multiply
        // it.
        pen.setCosmetic(true);
        pen.setWidthF(runWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawLines(run.constData(), int(run.size()));
        run.clear();
    };
    for (const auto &seg : geometry.segments) {
        const QColor colour = seg.color.isValid() ? seg.color : kCardOutline;
        // The segment's width is doubled, with a floor of 0.5: 1.0 gives 2.0, and 0.1 gives 0.5.
        const double width = std::max(2.0 * seg.width, 0.5);
        if (colour != runColour || width != runWidth) {
            flush();
            runColour = colour;
            runWidth = width;
        }
        run.append(QLineF(seg.x0, seg.y0, seg.x1, seg.y1));
    }
    // The last run has no change of pen after it to trigger a flush.
    flush();
    // Ended by hand because the painter's destructor would run only after the image has been
    // encoded.
    painter.end();
    return gdtf_detail::pngBytes(image);
}

namespace gdtf_detail {

QByteArray pngBytes(const QImage &image)
{
    QByteArray png;
    if (image.isNull())
        return png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray pngBytes(const QPixmap &pixmap)
{
    return pngBytes(pixmap.toImage());
}

// The report lands beside the database. Its name is exact to the second, so another report with
// the same prefix within that second replaces the first. A file that cannot be opened only brings
// a warning.
void writeReportFile(const QString &databasePath, const QString &prefix, const QString &text, QTextStream &out,
                     QTextStream &err)
{
    const QString path = QFileInfo(databasePath).absolutePath() + QLatin1Char('/') + prefix
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
                         + QStringLiteral(".txt");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        file.write(text.toUtf8());
        out << "Report written to " << path << "\n";
    } else {
        err << "WARNING: could not write report file " << path << "\n";
    }
}

QByteArray renderFixtureProjectionThumbnail(const GdtfImporter::GdtfFixture &fixture, int size)
{
    Renderable2D::ProjectedGeometry geometry;
    QPainterPath fill;
    if (!projectFixtureForCard(fixture, geometry, fill))
        return {};
    return paintProjectionCard(geometry, fill, size);
}

bool projectFixtureForCard(const GdtfImporter::GdtfFixture &fixture, Renderable2D::ProjectedGeometry &geometry,
                           QPainterPath &fill, Document *into, Asset *symbol, bool *coarser)
{
    if (coarser)
        *coarser = false;
    struct SyncGuard
    {
        // This initialiser runs before the constructor body, so it keeps the old value, which the
        // destructor restores on each way out, exceptions included.
        bool previous = BalsamCache::instance().synchronous;
        SyncGuard() { BalsamCache::instance().synchronous = true; }
        ~SyncGuard() { BalsamCache::instance().synchronous = previous; }
    } sync;
    std::unique_ptr<Document> own;
    if (!into) {
        own = std::make_unique<Document>();
        into = own.get();
        symbol = nullptr;
    }
    DocumentAssetStore store;
    const GdtfLibraryImporter::BuildResult built = GdtfLibraryImporter::buildFixtureInDocument(
        into, fixture, QPointF(0, 0), &store, true, symbol, nullptr, -1);
    if (!built.device)
        return false;
    // The soups of this throw-away document's meshes would otherwise stay in
    // the process-wide cache for every fixture rendered.
    struct SoupEvictGuard
    {
        QSet<QString> assetIds;
        // Runs once the projection has filled geometry and fill, and also when it failed or threw;
        // the ids are noted before the first part is classified.
        ~SoupEvictGuard()
        {
            for (const QString &id : std::as_const(assetIds))
                MeshSoupCache::instance()->removeAsset(id);
        }
    } evict;
    // Under the default odd-even rule, an area covered by two overlapping parts would come out as
    // a hole.
    fill.setFillRule(Qt::WindingFill);
    return projectDeviceForCard(built.device, &store, geometry, fill, &evict.assetIds, coarser);
}

} // namespace gdtf_detail

// Returns 74 when the library cannot be opened, 1 when at least one row failed, else 0; skipped
// rows do not count as failures.
int GdtfLibraryImporter::refreshThumbnails(const QString &dbPath, QTextStream *outStream, QTextStream *errStream)
{
    QTextStream stdOut(stdout);
    QTextStream stdErr(stderr);
    QTextStream &out = outStream ? *outStream : stdOut;
    QTextStream &err = errStream ? *errStream : stdErr;

    UserLibraryStore store;
    if (!store.open(dbPath)) {
        err << "Failed to open " << (dbPath.isEmpty() ? "user library" : "db") << ": " << store.lastError() << "\n";
        err.flush();
        return 74;
    }
    struct Note
    {
        QString id;
        QString name;
        QString reason;
    };
    QList<Note> failures;
    QList<Note> skipped;
    // A list taken once, so storing thumbnails in the loop does not disturb the walk.
    const QList<UserLibraryEntry> rows = store.entries();
    out << "Re-rendering thumbnails for " << rows.size() << " row(s) in " << store.path() << "\n";
    out.flush();
    QElapsedTimer timer;
    timer.start();
    int updated = 0;
    for (int i = 1; i <= rows.size(); ++i) {
        const UserLibraryEntry &row = rows[i - 1];
        if (store.modelFormat(row.id).compare(QLatin1String("gdtf"), Qt::CaseInsensitive) != 0) {
            skipped << Note{row.id, row.name, QStringLiteral("not a GDTF row")};
            continue;
        }
        const QByteArray archive = store.modelBlob(row.id);
        if (archive.isEmpty()) {
            skipped << Note{row.id, row.name, QStringLiteral("no stored .gdtf archive")};
            continue;
        }
        QString reason;
        QByteArray png;
        // One broken archive must not end the run. png is still empty whenever a step throws, as
        // each later step runs only while it is empty, so the row ends up among the failures.
        try {
            const GdtfImporter::GdtfFixture fixture = GdtfImporter::parse(archive, nullptr, true);
            if (!fixture.ok) {
                reason = fixture.error.isEmpty() ? QStringLiteral("invalid GDTF") : fixture.error;
            } else {
                png = gdtf_detail::renderFixtureProjectionThumbnail(fixture, 256);
                // The second choice is the fixture's symbol, rendered while scratch, the document
                // it was built in, still exists. The card made from the archive itself is the last
                // resort.
                if (png.isEmpty()) {
                    Document scratch;
                    if (Asset *symbol = gdtf_detail::buildSymbolAsset(&scratch, fixture))
                        png = gdtf_detail::pngBytes(renderAssetThumbnail(symbol, 256));
                }
                if (png.isEmpty())
                    png = GdtfOwnThumbnail::card(archive, 256);
                if (png.isEmpty())
                    reason = QStringLiteral("nothing projected and no usable symbol");
            }
        } catch (const std::exception &e) {
            reason = QStringLiteral("exception: ") + QString::fromLocal8Bit(e.what());
        } catch (...) {
            reason = QStringLiteral("unknown exception");
        }
        // Memory stays bounded by one fixture however large the library.
        MeshSoupCache::instance()->clear();
        // Placed after the catch blocks, so a row that threw is cleaned up as well.
        ProjectedLineArtCache::instance().clear();
        if (png.isEmpty()) {
            failures << Note{row.id, row.name, reason};
            err << "  FAIL " << row.name << ": " << reason << "\n";
        } else if (!store.setThumbnail(row.id, png)) {
            failures << Note{row.id, row.name, store.lastError()};
            err << "  FAIL " << row.name << ": " << store.lastError() << "\n";
        } else {
            // Stamped only once the image is stored, so a failed row keeps its old version along
            // with its old image.
            store.setThumbnailVersion(row.id, kThumbnailPipelineVersion);
            ++updated;
        }
        if (i % 25 == 0 || i == rows.size()) {
            out << "-- progress " << i << "/" << rows.size() << "  (updated " << updated << ", failed "
                << failures.size() << ", skipped " << skipped.size() << "; " << timer.elapsed() / 1000 << "s)\n";
            out.flush();
            err.flush();
        }
    }

    QString report;
    QTextStream r(&report);
    r << QStringLiteral("GDTF thumbnail refresh \u2014 ") << QDateTime::currentDateTime().toString(Qt::ISODate) << "\n";
    r << "Library: " << store.path() << "\n";
    r << "Rows   : " << rows.size() << "   elapsed " << timer.elapsed() / 1000 << "s\n";
    r << "UPDATED: " << updated << "\n";
    r << "FAILED : " << failures.size() << "  (image left unchanged)\n";
    r << "SKIPPED: " << skipped.size() << "\n";
    if (!failures.isEmpty()) {
        r << "\n--- Failures ---\n";
        for (const Note &n : failures)
            r << n.name << "  [" << n.id << "]\n    " << n.reason << "\n";
    }
    if (!skipped.isEmpty()) {
        r << "\n--- Skipped ---\n";
        for (const Note &n : skipped)
            r << n.name << "  [" << n.id << "]\n    " << n.reason << "\n";
    }
    // Pushes what the stream still buffers into report before the string is read.
    r.flush();
    out << "\n" << report;
    gdtf_detail::writeReportFile(store.path(), QStringLiteral("thumbnail-report-"), report, out, err);
    out.flush();
    err.flush();
    return failures.isEmpty() ? 0 : 1;
}

} // namespace VRO
