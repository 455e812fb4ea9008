/*
 * Draws a small plan picture of a straight truss from its length and width, and stores it as PNG
 * on matching library rows. The generator walks the store's entries, reads each row's geometry
 * JSON, passes the two dimensions to the renderer and hands the encoded bytes back to the store. A
 * row that fails any step is passed over and the walk goes on.
 */
#include "render2d/previews/GenericTrussThumbnails.h"

#include "storage/UserLibraryStore.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace VRO {

QImage renderGenericTrussThumbnail(double length, double width, int side)
{
    // The negated comparisons also turn away NaN, which a plain "<= 0.0" would let through;
    // infinity needs the isfinite tests.
    if (side < 8 || side > 4096 || !(length > 0.0) || !(width > 0.0) || !std::isfinite(length)
        || !std::isfinite(width))
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double margin = side * 0.08;
    const double room = side - 2.0 * margin;
    // The longer dimension fills the room: at side 64 the room is 53.76, so a 3000 by 300 piece
    // gets w = 53.76, h = 5.376 and ten bays.
    const double scale = room / std::max(length, width);
    const double w = length * scale;
    // Thin pieces stay readable: the chords are at least a tenth apart.
    const double h = std::max(width * scale, room * 0.1);
    const QRectF piece(margin + (room - w) / 2.0, (side - h) / 2.0, w, h);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 200, 200), std::max(1.0, side / 64.0)));
    painter.drawLine(piece.topLeft(), piece.topRight());
    painter.drawLine(piece.bottomLeft(), piece.bottomRight());
    // Lacing: one zig per chord spacing along the piece.
    const int bays = std::clamp(int(std::lround(w / std::max(h, 1.0))), 1, 64);
    QPainterPath lacing;
    lacing.moveTo(piece.left(), piece.bottom());
    // Odd steps end on the top chord and even ones on the bottom.
    for (int i = 1; i <= bays; ++i)
        lacing.lineTo(piece.left() + w * i / bays, (i % 2) ? piece.top() : piece.bottom());
    painter.setPen(QPen(QColor(150, 150, 150), std::max(1.0, side / 128.0)));
    painter.drawPath(lacing);
    painter.drawLine(piece.topLeft(), piece.bottomLeft());
    painter.drawLine(piece.topRight(), piece.bottomRight());
    return image;
}

int generateGenericTrussThumbnails(UserLibraryStore *store, int side)
{
    if (!store)
        return 0;
    int stored = 0;
    for (const UserLibraryEntry &entry : store->entries()) {
        if (entry.type != QLatin1String("Straight Truss"))
            continue;
        // Unparsable JSON yields an empty object, which the kind test then skips.
        const QJsonObject profile = QJsonDocument::fromJson(store->geometryJson(entry.id).toUtf8()).object();
        if (profile.value(QStringLiteral("kind")).toString() != QLatin1String("truss-profile"))
            continue;
        // A missing or non-numeric dimension reads as 0, for which the renderer returns a null
        // image.
        const QImage image = renderGenericTrussThumbnail(profile.value(QStringLiteral("length")).toDouble(),
                                                         profile.value(QStringLiteral("width")).toDouble(), side);
        if (image.isNull())
            continue;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (image.save(&buffer, "PNG") && store->setThumbnail(entry.id, png))
            ++stored;
    }
    return stored;
}

} // namespace VRO
