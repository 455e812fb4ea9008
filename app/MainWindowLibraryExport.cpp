// The sheet capture the automation service asks for hands over to the
// capture sources.
#include "app/MainWindow.h"
#include "app/CaptureSources.h"
#include "canvas/Canvas2DView.h"
#include "ops/SheetOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "storage/DocumentStore.h"
#include "view3d/Viewport3DSource.h"

#include <QImage>

namespace VRO {

QImage MainWindow::captureSheetImage(PaperProperties *sheet, const QRectF &rect, const QSize &size,
                                     const QColor &background)
{
    return parts.captureSources->captureSheet(sheet, rect, size, background);
}

} // namespace VRO
