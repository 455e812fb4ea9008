#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace VRO {

// A monochrome SVG icon stamped in one colour: "currentColor" and the neutral
// grey #c0c0c0 become the colour. Empty for a file that cannot be read or is
// no valid SVG. No cache: callers restamp after a theme change.
QIcon themedIcon(const QString &path, const QColor &color, int size);

// Icon files larger than this are refused rather than read whole.
inline constexpr qint64 k_maxIconFileBytes = 4 * 1024 * 1024;

} // namespace VRO
