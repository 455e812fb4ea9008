/*
 * Works out a sheet's size from attributes looked up by name, with the custom size apart from the
 * table of fixed ones.
 */
#include "canvas/PaperSize.h"

#include "scene/data/AttributeKinds.h"
#include "scene/data/PaperProperties.h"

#include <algorithm>

namespace VRO {

namespace {

// Portrait sizes of A4, A3, A2, A1, A0, Letter, Legal and Tabloid.
constexpr double kPortraitMm[8][2] = {{210.0, 297.0},  {297.0, 420.0},   {420.0, 594.0},   {594.0, 841.0},
                                      {841.0, 1189.0}, {215.9, 279.4},   {215.9, 355.6},   {279.4, 431.8}};
// One past the table's last index, so it also serves as the upper bound for a valid row.
constexpr int kCustomSize = 8;

// An attribute that is absent or of another type reads as 0, which for PaperSize means the first
// row, A4, and for Orientation portrait.
int intAttribute(const PaperProperties &paper, const char *name)
{
    const auto *a = dynamic_cast<const AttributeInt *>(paper.attributeByName(QLatin1String(name)));
    return a ? a->value() : 0;
}

double floatAttribute(const PaperProperties &paper, const char *name)
{
    const auto *a = dynamic_cast<const AttributeFloat *>(paper.attributeByName(QLatin1String(name)));
    return a ? a->value() : 0.0;
}

} // namespace

QSizeF paperSizeMm(const PaperProperties &paper)
{
    const int size = intAttribute(paper, "PaperSize");
    // A custom size is returned as stored; the orientation does not turn it.
    if (size == kCustomSize)
        return QSizeF(floatAttribute(paper, "CustomWidth"), floatAttribute(paper, "CustomHeight"));
    // An unknown size gives an empty sheet rather than a read outside the table.
    if (size < 0 || size >= kCustomSize)
        return QSizeF(0.0, 0.0);
    const double shortSide = kPortraitMm[size][0];
    const double longSide = kPortraitMm[size][1];
    // Landscape puts the long side horizontal.
    if (intAttribute(paper, "Orientation") == 1)
        return QSizeF(std::max(shortSide, longSide), std::min(shortSide, longSide));
    return QSizeF(shortSide, longSide);
}

} // namespace VRO
