#pragma once

#include <QColor>
#include <QFont>
#include <QTextCharFormat>

class QImage;
class QPainter;
class QTextDocument;
class QTextOption;

namespace VRO {

class DocumentObject;
class TextObject;

// Layout rules shared by the text provider and the actor's text bake: a text
// is laid out in document units of textCanvasFactor scene units, with 254
// document units per point.
namespace TextLayout {

inline constexpr double kUnitsPerPoint = 254.0;

// The pixel size of a font of pt points (TextScale::fontPixelSize of its
// document units).
int scenePixelSize(double pt);

// 1/72 for paper text, 1 for design text.
double textCanvasFactor(const DocumentObject *object);
// The font size in points, 12 where the stored size is not positive.
double effectivePointSize(const TextObject &text);
// The object's default font at the point size (pixel size 254 x pt).
QFont objectFont(const TextObject &text, double pt);
// The object-level weight, italic, underline, strike-out and family.
QTextCharFormat objectCharFormat(const TextObject &text);
// That format over the whole document; span colours and sizes stay.
void mergeObjectCharFormat(QTextDocument &document, const TextObject &text);
// Turns every fragment's point size into a document pixel size; fragments
// without a positive size take pt.
void applyScenePixelSizes(QTextDocument &document, double pt);

// Tab stops every four letter heights of a `pt` text in `option`: a step
// in scene units would suit one text size only.
void setTabStep(QTextOption &option, double pt);
// Draws the laid-out document with the text colour in every palette group.
void paintDocument(QPainter &painter, QTextDocument &document, const QColor &textColor);
// Paints the document into the image at `pixelsPerSceneUnit`, moved down by
// `contentOffset` scene units, one layout unit being `canvasFactor` of them.
void paintIntoImage(QImage &image, QTextDocument &document, double pixelsPerSceneUnit, double contentOffset,
                    double canvasFactor, const QColor &textColor);

} // namespace TextLayout

} // namespace VRO
