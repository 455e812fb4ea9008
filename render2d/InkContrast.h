#pragma once

#include <QColor>
#include <QImage>

namespace VRO {

// Ink (lines, outlines, text) whose colour would all but vanish on the
// background it is drawn over, such as black lines on the dark canvas or
// white labels on the light one, is drawn in its mirror lightness. Only the
// drawing changes: the object keeps its stored colour, and ink that reads
// at all is drawn as it is.
namespace InkContrast {

// What ink drawn over a clear of `clear` reads on: the colour itself when
// opaque; white under any clear white, which is a sheet viewport's over its
// paper; otherwise invalid, nothing being known of what lies beneath.
QColor underClear(const QColor &clear);
// WCAG contrast ratio of two colours, alpha ignored: 1 (same) to 21.
double ratio(const QColor &a, const QColor &b);
// The colour to draw; an invalid background leaves every colour as it is.
QColor readable(const QColor &ink, const QColor &background);
// The colour to draw a shape's own fill in on a canvas of `background`: on a
// dark canvas a paper-white fill is drawn dark, as black ink is drawn light,
// so a filled shape keeps its outline instead of showing as a white block.
// Every other fill, and every fill on a light canvas, is drawn as it is.
QColor fillOnCanvas(const QColor &fill, const QColor &background);
// Line art projected from a model (its edges and outlines) at a contrast of
// at least 3:1 on `background`: a pale edge colour meant for shading reads on
// paper only as a blur. The hue and saturation stay; only the lightness moves
// away from the background, as little as reaches the floor. Ink that reads is
// drawn as it is; an invalid background leaves every colour as it is.
QColor lineArt(const QColor &ink, const QColor &background);
// The image with every pixel's colour made readable, alpha kept; the image
// itself when nothing needs changing.
QImage readable(const QImage &ink, const QColor &background);

} // namespace InkContrast

} // namespace VRO
