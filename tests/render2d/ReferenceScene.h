#pragma once

// A small asymmetric scene shared by the CPU reference-image test and the
// GPU-against-CPU comparison: opaque and translucent fills, outlines, an
// open polyline and a textured record with its own outline. World units
// (0, 0)-(400, 300) map onto a 320 × 240 image.

#include "render2d/Scene2DRenderer.h"

#include <QImage>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>

namespace VRO::test {

inline const QRectF kReferenceWorld(0, 0, 400, 300);
inline const QSize kReferenceImage(320, 240);
inline const char *const kReferencePng = "render2d/reference_scene.png";

inline void addReferenceScene(Scene2DRenderer &s)
{
    auto add = [&s](const QPainterPath &path, int fillKind, const QColor &fill, const QColor &stroke, double width,
                    double z) {
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        r->setWorldPath(path);
        r->fillKind = fillKind;
        r->fillColor = fill;
        r->hasStroke = stroke.isValid();
        r->strokeColor = stroke;
        r->strokeWidthPx = width;
        r->z = z;
        s.touch(id);
        return r;
    };
    QPainterPath topLeft;
    topLeft.addRect(QRectF(20, 20, 140, 90));
    add(topLeft, Renderable2D::FillSolid, QColor(30, 60, 200), Qt::black, 2.0, 0);

    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(200, 30, 170, 110));
    add(ellipse, Renderable2D::FillSolid, QColor(220, 40, 40), QColor(), 0.0, 1);

    QPainterPath glass;
    glass.addRect(QRectF(110, 80, 160, 110));
    add(glass, Renderable2D::FillSolid, QColor(0, 160, 0, 128), QColor(0, 0, 120), 3.0, 2);

    QPainterPath triangle;
    triangle.moveTo(30, 170);
    triangle.lineTo(170, 280);
    triangle.lineTo(20, 280);
    triangle.closeSubpath();
    add(triangle, Renderable2D::FillSolid, QColor(250, 150, 20), QColor(90, 40, 0), 2.0, 3);

    QPainterPath polyline;
    polyline.moveTo(200, 210);
    polyline.lineTo(380, 225);
    polyline.lineTo(300, 290);
    add(polyline, Renderable2D::FillNone, QColor(), Qt::black, 4.0, 4);

    QPainterPath picture;
    picture.addRect(QRectF(230, 150, 120, 50));
    Renderable2D *textured = add(picture, Renderable2D::FillTexture, QColor(), QColor(40, 40, 40), 2.0, 5);
    QImage texels(4, 4, QImage::Format_RGB32);
    texels.fill(QColor(160, 60, 200));
    textured->setTextureImage(texels);
    s.touch(textured->id);
}

namespace detail {

// Pixels of x that lie outside, by more than threshold in some channel, the
// per-channel range of y's pixels within radius (a square window). An edge
// pixel anti-aliased in one image blends the colours the other shows nearby.
inline int unmatchedPixels(const QImage &x, const QImage &y, int threshold, int radius)
{
    int n = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            int lo[4] = {255, 255, 255, 255};
            int hi[4] = {0, 0, 0, 0};
            for (int yy = std::max(0, row - radius); yy <= std::min(y.height() - 1, row + radius); ++yy) {
                const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(yy));
                for (int xx = std::max(0, col - radius); xx <= std::min(y.width() - 1, col + radius); ++xx) {
                    const int c[4] = {qRed(q[xx]), qGreen(q[xx]), qBlue(q[xx]), qAlpha(q[xx])};
                    for (int k = 0; k < 4; ++k) {
                        lo[k] = std::min(lo[k], c[k]);
                        hi[k] = std::max(hi[k], c[k]);
                    }
                }
            }
            const int v[4] = {qRed(p[col]), qGreen(p[col]), qBlue(p[col]), qAlpha(p[col])};
            bool inside = true;
            for (int k = 0; k < 4; ++k)
                inside = inside && v[k] >= lo[k] - threshold && v[k] <= hi[k] + threshold;
            n += inside ? 0 : 1;
        }
    }
    return n;
}

} // namespace detail

// Counts pixels whose largest channel difference exceeds threshold; -1 when
// the sizes differ. With a radius, a pixel matches any blend of the other
// image's pixels nearby, which forgives edges anti-aliased differently.
inline int pixelsDifferingBy(const QImage &a, const QImage &b, int threshold, int radius = 0)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return std::max(detail::unmatchedPixels(x, y, threshold, radius), detail::unmatchedPixels(y, x, threshold, radius));
}

} // namespace VRO::test
