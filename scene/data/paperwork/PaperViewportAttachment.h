#pragma once

#include "scene/data/document/UniqueId.h"

#include <QPointF>
#include <QTransform>
#include <QString>

namespace VRO {

class Document;
class Viewport;
struct Transform3D;

// What a point picked on a sheet inside a viewport refers to in the source.
struct PaperViewportAttachment
{
    struct CameraRay
    {
        double origin[3] = {0.0, 0.0, 0.0};
        double direction[3] = {0.0, 0.0, 0.0};
        bool valid = false;
    };

    Viewport *viewport = nullptr;
    UniqueId sourceObjectId = UniqueId::createNull();
    UniqueId sourceInstanceId = UniqueId::createNull();
    QString featureId;
    QPointF sourceCoordinate;
    double sourcePoint3D[3] = {0.0, 0.0, 0.0};
    CameraRay ray;
    bool is3D = false;
    bool valid = false;
};

// The attachment of a sheet point seen through `viewport`. Until the
// viewport's visible-object index has been built from a render nothing is
// hit, so the record names the viewport and stays invalid.
PaperViewportAttachment capturePaperViewportAttachment(Viewport *viewport, const QPointF &point,
                                                       Document *document);

// The plan transform of a placement: scale, rotation about Z, then the
// location's x and y; tilt, z location and z scale are dropped.
QTransform toQTransform(const Transform3D &placement);

} // namespace VRO
