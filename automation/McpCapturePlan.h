#pragma once

#include <QJsonObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector3D>

#include <optional>

namespace VRO {

class Document;

namespace mcp {

// What a screenshot request asks to frame, read from its options: image
// size, framing mode, a rectangle given in millimetres or the box of named
// objects. Scene rectangles are in scene units, Y down.
struct CapturePlan
{
    QSize size{1280, 960};
    QString frame = QStringLiteral("scene"); // scene, selection, view or rect
    bool rectGiven = false;                  // frame=rect from the options
    std::optional<QRectF> explicitRect;      // padded; wins over the framing mode
    bool objectBox = false;                  // 3D: frame the objects' box
    QRectF objectsRect;
    double zmin = 0.0;
    double zmax = 0.0;
};

// Grown by 4 % of the larger side on every side.
QRectF paddedRect(const QRectF &rect);

// The yaw and pitch (degrees) of a standard 3D view: top, bottom, front,
// back, right, left or iso, in any case; false for any other name.
bool standardView(const QString &name, double *yaw, double *pitch);

// Where a 3D camera looks and how far back it stands to frame the box
// between two baked corners.
struct Framing3D
{
    QVector3D target;
    double distance = 0.0;
};
Framing3D framedBox(const QVector3D &a, const QVector3D &b);
// The distance that frames a scene of this radius.
double framingDistance(double radius);

// Reads the options for the named view; false with the reason when they
// cannot be framed. Objects are looked up in document when it is given.
bool planCapture(const QString &view, const QJsonObject &options, const Document *document, CapturePlan *plan,
                 QString *error);

} // namespace mcp
} // namespace VRO
