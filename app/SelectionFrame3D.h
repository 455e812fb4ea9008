#pragma once

// View Selection in a 3D view: the camera keeps its direction and
// projection and comes round the selection.

#include <QList>

namespace VRO {

class DocumentObject;
class Viewport3D;

// False, leaving the camera, when nothing selected has a place in 3D or the
// view has no camera yet.
bool frameObjectsIn3D(Viewport3D &view, const QList<DocumentObject *> &objects);

} // namespace VRO
