#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <optional>

namespace VRO {
class Document;
class DocumentObject;
class PaperProperties;
class SceneObject;
class TitleBlockInstance;
class TitleBlockLayout;
class Viewport;
}

namespace VRO::Ops {

// What a new sheet viewport shows and where it goes.
struct ViewportRequest
{
    PaperProperties *sheet = nullptr;
    QPainterPath cropPath;  // design coordinates (su)
    double scale = 50.0;    // N of 1:N
    std::optional<QPointF> position;  // centre on the sheet; absent: paper centre
    QString designLayerVisibility;
    QString objectTypeVisibility;
    QString departmentVisibility;
    QList<DocumentObject *> objectsToDelete;  // removed in the same step
};

// The space holding the sheet's content, created (in the caller's
// transaction, if any) when `create` is set and none exists.
DocumentObject *sheetContainer(Document *document, PaperProperties *sheet, bool create);

// Puts the layout on the sheet (null takes its title block away), making the
// sheet's space first when it has none, inside the caller's transaction; a
// block that would cover a viewport takes the room beside it when the paper
// has some. The sheet's title block afterwards, null when there is none:
// with a layout, null means nothing was made.
TitleBlockInstance *applySheetTitleBlock(Document *document, PaperProperties *sheet, TitleBlockLayout *layout,
                                         const QString &fileName);

// A new sheet with its space and title block, named `name` or "Sheet N".
PaperProperties *addSheet(Document *document, const QString &name);

// The union of the objects' outlines in design coordinates; empty when none
// contributes one.
QPainterPath viewportCropFromObjects(const QList<SceneObject *> &objects);

// A viewport on the request's sheet; null (nothing changed) when the request
// is refused.
Viewport *createViewport(Document *document, const ViewportRequest &request);

} // namespace VRO::Ops
