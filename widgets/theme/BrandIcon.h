#pragma once

#include <QPixmap>

namespace VRO {

// The program's icon as a square pixmap of `logical` pixels at the
// application's highest device pixel ratio; transparent when the picture
// cannot be loaded.
QPixmap brandIcon(int logical, const QString &resource = QStringLiteral(":/brand/VRO-icon-master.svg"));

} // namespace VRO
