#pragma once

#include <QString>

namespace VRO {

class TextObject;

// The box an imported text needs, measured with the plan view's own layout
// rules, so that the view shows every word whole and every line inside it.
struct ImportedTextBox
{
    double width = 0.0;       // the box width to store (0: none)
    double height = 0.0;      // every laid-out line
    double widestLine = 0.0;  // the widest line, for the anchor shift
    double ascent = 0.0;      // of the first line's font
};

// `html` in the text's font. A positive `wrapWidth` breaks lines between
// words at that width, widened to the widest word where one is wider; at
// zero or less only the drawing's own breaks apply, and a `singleLine`
// text gets its line's width as the box width.
ImportedTextBox measureImportedText(const TextObject &text, const QString &html, double wrapWidth,
                                    bool singleLine);

// `html` as the reader wrote it, its sizes given for a drawing in
// millimetres, with each "font-size:<number>pt" span it opened scaled to a
// drawing whose unit is `unitSu` scene units. Sizes that are not plain
// positive numbers, or would not stay finite, are left as they are.
QString htmlSizesInDrawingUnit(const QString &html, double unitSu);

} // namespace VRO
