/*
 * Fills a user library with generic truss rows, one for each pairing of a cross-section and a
 * length, and draws a plan thumbnail for them. Seeding writes each profile as geometry JSON; the
 * thumbnail pass reads that JSON back from the store, builds a glyph in a scratch document and
 * paints it into a square pixmap. The store is the only link between the two passes, so rows must
 * be written before thumbnails are made. The ensure function runs both in that order, and only for
 * an open library that holds no generic truss row.
 */
#include "library/GenericTrussLibrary.h"

#include "render2d/previews/AssetThumbnail.h"
#include "render2d/providers/EquipmentViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/RigMesh.h"
#include "storage/UserLibraryStore.h"
#include "tools/PlacementTools.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>

namespace VRO {

namespace {

// One cross-section. `id` becomes part of the stored row's id, while `label` is shown in the name
// and the folder. Dimensions are in tenths of a millimetre: 12 inches is 304.8 mm, so 3048.
struct SizeSpec
{
    const char *id;
    const char *label;
    RigMesh::Shape shape;
    double width;
    double height;
    double chordDiameter;
};

// One piece length, in the same unit as the sections: "1-5m" is 15000, "1ft" is 3048.
struct LengthSpec
{
    const char *id;
    const char *label;
    double length;
};

const std::array<SizeSpec, 4> &sizeSpecs()
{
    static const std::array<SizeSpec, 4> specs{{
        {"12in-box", "12in Box", RigMesh::Shape::Square, 3048, 3048, 500},
        {"20-5in-box", "20.5in Box", RigMesh::Shape::Square, 5207, 5207, 500},
        {"triangle", "Triangle", RigMesh::Shape::Triangular, 3000, 3000, 500},
        {"curved", "Curved", RigMesh::Shape::Circular, 3000, 3000, 500},
    }};
    return specs;
}

const std::array<LengthSpec, 20> &lengthSpecs()
{
    static const std::array<LengthSpec, 20> specs{{
        {"20cm", "20cm", 2000},   {"50cm", "50cm", 5000},   {"1m", "1m", 10000},      {"1-5m", "1.5m", 15000},
        {"2m", "2m", 20000},      {"3m", "3m", 30000},      {"4m", "4m", 40000},      {"5m", "5m", 50000},
        {"8m", "8m", 80000},      {"10m", "10m", 100000},   {"1ft", "1ft", 3048},     {"2ft", "2ft", 6096},
        {"3ft", "3ft", 9144},     {"4ft", "4ft", 12192},    {"5ft", "5ft", 15240},    {"6ft", "6ft", 18288},
        {"10ft", "10ft", 30480},  {"12ft", "12ft", 36576},  {"15ft", "15ft", 45720},  {"20ft", "20ft", 60960},
    }};
    return specs;
}

// The profile in the form the truss tool and the thumbnails read.
QString profileJson(const QString &name, const SizeSpec &size, double length)
{
    TrussTool::Profile profile;
    profile.name = name;
    profile.shape = size.shape;
    profile.width = size.width;
    profile.height = size.height;
    profile.chordDiameter = size.chordDiameter;
    profile.length = length;
    return TrussTool::Profile::toGeometryJson(profile);
}

} // namespace

// Returns the rows written, 4 sections times 20 lengths making 80, or -1 for a null store or at
// the first row the store refuses.
int seedGenericTrussLibrary(UserLibraryStore *store)
{
    if (!store)
        return -1;
    int written = 0;
    for (const SizeSpec &size : sizeSpecs()) {
        const QString folder = QStringLiteral("Generic Truss/%1").arg(QLatin1String(size.label));
        for (const LengthSpec &length : lengthSpecs()) {
            const QString name =
                QStringLiteral("%1 Truss \u2014 %2").arg(QLatin1String(size.label), QLatin1String(length.label));
            // For the second section at 1.5 m this gives "generic-truss-20-5in-box-1-5m". The
            // leading part must stay the prefix that holdsGenericTruss looks up.
            const QString id =
                QStringLiteral("generic-truss-%1-%2").arg(QLatin1String(size.id), QLatin1String(length.id));
            if (!store->exportAsset(id, name, profileJson(name, size, length.length), QByteArray(),
                                    QStringLiteral("Straight Truss"), folder, QByteArray(), QString()))
                // A part-written catalogue is a failure, not a smaller success.
                return -1;
            ++written;
        }
    }
    return written;
}

namespace {

bool holdsGenericTruss(const UserLibraryStore &store)
{
    return store.hasAssetWithIdPrefix(QStringLiteral("generic-truss-"));
}

} // namespace

int ensureGenericTrussLibrary(UserLibraryStore *store, int side)
{
    if (!store || !store->isOpen())
        return -1;
    // A single remaining row is enough to skip seeding, so rows the user removed are not brought
    // back and edited ones are not written over.
    if (holdsGenericTruss(*store))
        return 0;
    const int written = seedGenericTrussLibrary(store);
    if (written > 0)
        generateGenericTrussThumbnails(store, side);
    return written;
}

namespace {

// Must equal the type seedGenericTrussLibrary stores with its rows, since the thumbnail pass picks
// entries by it.
const QString kStraightTruss = QStringLiteral("Straight Truss");

// The plan glyph of one piece of the profile, from a scratch document that
// exists only for it; empty when the equipment type cannot be made.
QPainterPath trussGlyph(const TrussTool::Profile &profile)
{
    Document scratch;
    ObjectType *type = ensureEquipmentObjectType(&scratch, kStraightTruss);
    if (!type)
        return {};
    auto *piece = scratch.addObject<EquipmentObject>(scratch.activeDesignLayer(), type);
    piece->applySchemaFromType(type);
    piece->setSchemaText(QStringLiteral("crossSectionShape"), RigMesh::shapeName(profile.shape));
    piece->setSchemaFloat(QStringLiteral("length"), profile.length);
    piece->setSchemaFloat(QStringLiteral("width"), profile.width);
    piece->setSchemaFloat(QStringLiteral("height"), profile.height);
    piece->setSchemaFloat(QStringLiteral("chordDiameter"), profile.chordDiameter);
    // The path is returned by value, so it outlives the scratch document.
    return EquipmentViewProvider::buildGeneratedGlyph(piece);
}

QPixmap paintTrussGlyph(const QPainterPath &glyph, int side)
{
    // Written as !(x > 0) so that a NaN extent is refused along with an empty or flat glyph,
    // before the division below.
    const QRectF b = glyph.boundingRect();
    if (!(b.width() > 0.0) || !(b.height() > 0.0) || !std::isfinite(b.width()) || !std::isfinite(b.height()) ||
        side <= 0)
        return {};
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double margin = 0.1 * side;
    // The tighter direction decides, keeping proportions. With side 128 the margin is 12.8,
    // leaving 102.4; a glyph 10000 wide and 3000 high gets min(0.0341, 0.0102) and fills the
    // width.
    const double s = std::min((side - 2.0 * margin) / b.height(), (side - 2.0 * margin) / b.width());
    painter.translate(side / 2.0, side / 2.0);
    painter.scale(s, s);
    // Painter transforms apply to points last call first: the glyph's centre moves to the origin,
    // is scaled there, then lands mid-pixmap.
    painter.translate(-b.center());
    QPen pen(QColor(40, 40, 40));
    // Cosmetic keeps the pen width in pixels; otherwise the small scale would shrink the line too.
    // It is 1 up to side 128, and 2 at 256.
    pen.setCosmetic(true);
    pen.setWidthF(std::max(side / 128.0, 1.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyph);
    return pixmap;
}

} // namespace

int generateGenericTrussThumbnails(UserLibraryStore *store, int side)
{
    if (!store)
        return 0;
    int stored = 0;
    for (const UserLibraryEntry &entry : store->entries()) {
        // Goes by type, not id prefix, so other straight trusses in the library are drawn too;
        // entries with a model format are left alone.
        if (entry.type != kStraightTruss || !store->modelFormat(entry.id).isEmpty())
            continue;
        const std::optional<TrussTool::Profile> profile =
            TrussTool::Profile::fromGeometryJson(store->geometryJson(entry.id));
        if (!profile)
            continue;
        // A glyph that could not be built is an empty path, which paints to a null pixmap and is
        // not stored or counted.
        const QByteArray png = thumbnailPngBytes(paintTrussGlyph(trussGlyph(*profile), side));
        if (!png.isEmpty() && store->setThumbnail(entry.id, png))
            ++stored;
    }
    return stored;
}

} // namespace VRO
