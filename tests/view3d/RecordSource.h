#pragma once

// Stands in for the canvas where a 3D view needs only its renderer: squares
// of solid fill and black outline, moved in place.
#include "render2d/Scene2DRenderer.h"

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QRectF>

namespace VRO::test {

struct RecordSource : QObject
{
    Scene2DRenderer renderer;

    UniqueId addSquare(const QRectF &rect, const QColor &fill, const UniqueId &id = UniqueId())
    {
        Renderable2D *r = renderer.renderable(id, true);
        place(r, rect);
        r->fillKind = Renderable2D::FillSolid;
        r->fillColor = fill;
        r->hasStroke = true;
        r->strokeColor = Qt::black;
        renderer.touch(id);
        return id;
    }
    void move(const UniqueId &id, const QRectF &rect)
    {
        place(renderer.records.value(id), rect);
        renderer.touch(id);
    }
    static void place(Renderable2D *r, const QRectF &rect)
    {
        QPainterPath p;
        p.addRect(rect);
        r->setWorldPath(p);
    }
};

} // namespace VRO::test
