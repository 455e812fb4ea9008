#pragma once

#include <QColor>
#include <QString>

namespace VRO {

// The colour spelling of the fill specs stored as JSON text.

// "#rrggbb" or "#rrggbbaa" (number sign optional); false for anything else,
// leaving the colour as it was.
bool parseColourText(QString text, QColor &colour);
// Always "#rrggbbaa" in lower case.
QString colourText(const QColor &colour);

} // namespace VRO
