#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QRectF>

namespace VRO {

class Scene2DRenderer;
class SceneObject;

// The decorations that paperwork providers keep beside a host's own records:
// leader records and the red dashed warning frame of a broken link.
namespace PaperworkChrome {

// Gives the records the host's z (plus the bias), stacking group, visibility
// and opacity, so a leader hides, fades and stacks with its note or tag
// instead of keeping the renderer's defaults.
void applyHostLook(Scene2DRenderer *renderer, const QList<UniqueId> &ids, const SceneObject *host, double zBias,
                   double visibilityOverride);

// Writes the warning-frame settings and the rectangle to the record (made
// when missing) and touches it; false when the renderer gives no record.
bool showWarningFrame(Scene2DRenderer *renderer, const UniqueId &id, const QRectF &frame);

} // namespace PaperworkChrome

} // namespace VRO
