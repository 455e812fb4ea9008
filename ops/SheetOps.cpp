/*
 * Creates sheets, their content spaces, title blocks and viewports. A sheet's content lives in a
 * separate space object linked to it, and sheetContainer is the one place here that finds or makes
 * that space. For a viewport, viewportCropFromObjects can supply the crop path in design units;
 * createViewport then checks the request, picks a position, and stores the size and crop divided
 * by the scale. addSheet and createViewport open their own transaction, while sheetContainer and
 * applySheetTitleBlock rely on the caller's.
 */
#include "ops/SheetOps.h"

#include "ops/DeletionOps.h"
#include "ops/OperationTransaction.h"
#include "ops/PlanOutline.h"
#include "ops/SheetRoom.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/Viewport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <memory>

namespace VRO::Ops {

namespace {

constexpr int kCropSegments = 64;
// Sheet coordinates count ten units to the millimetre, so paper 420 mm wide spans 4200.
constexpr double kSuPerMm = 10.0;

// Decides whether a shape's true outline can bound an area. Polylines and splines qualify when
// closed; an open one, like any type not named here, is represented by its bounding rectangle.
bool takesFootprint(const SceneObject2D *shape)
{
    const QString type = shape->typeName();
    if (type == QLatin1String("RectangleObject") || type == QLatin1String("CircleObject")
        || type == QLatin1String("EllipseObject"))
        return true;
    if (type == QLatin1String("PolylineObject") || type == QLatin1String("SplineObject"))
        return shape->appearance().isClosed.value();
    return false;
}

QPainterPath outlineOf(const SceneObject *object)
{
    QPainterPath outline;
    if (const auto *shape = qobject_cast<const SceneObject2D *>(object); shape && takesFootprint(shape))
        outline = worldFootprintPath(shape, kCropSegments);
    // Also reached when a footprint came back empty. Bounds without area, such as those of a level
    // line, add nothing, so the path can still be empty and the caller has to skip it.
    if (outline.isEmpty()) {
        const QRectF bounds = object->worldBounds();
        if (bounds.width() > 0.0 && bounds.height() > 0.0)
            outline.addRect(bounds);
    }
    return outline;
}

// Writes the points as {"pts":[[x,y],...]}, in the order of the polygon.
QString cropShapeJson(const QPolygonF &polygon)
{
    QJsonArray points;
    for (const QPointF &p : polygon)
        points.append(QJsonArray{p.x(), p.y()});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("pts"), points}}).toJson(QJsonDocument::Compact));
}

} // namespace

DocumentObject *sheetContainer(Document *document, PaperProperties *sheet, bool create)
{
    if (!document || !sheet)
        return nullptr;
    if (GeneralSceneDescription *space = GeneralSceneDescription::findForSheet(document, sheet))
        return space;
    if (!create)
        return nullptr;
    auto owned = std::make_unique<GeneralSceneDescription>();
    // The raw pointer is taken before ownership moves to the document, because the unique_ptr is
    // null afterwards.
    GeneralSceneDescription *space = owned.get();
    space->setLabel(sheet->label());
    document->addObject(std::unique_ptr<DocumentObject>(std::move(owned)));
    space->paperSetupLink().setLink(sheet);
    return space;
}

TitleBlockInstance *applySheetTitleBlock(Document *document, PaperProperties *sheet, TitleBlockLayout *layout,
                                         const QString &fileName)
{
    if (!document || !sheet)
        return nullptr;
    // Taking a title block away needs no space, so one is made just when there is a layout to
    // show.
    if (layout)
        sheetContainer(document, sheet, true);
    // The sync call is not handed the layout, so the sheet's link has to be set first.
    sheet->titleBlockLayout().setLink(layout);
    TitleBlockInstance *instance = syncSheetTitleBlock(document, sheet, fileName);
    // The layout knows only the paper; what the sheet already frames keeps
    // its place and the block takes the room beside it.
    if (instance)
        moveTitleBlockBesideViewports(document, sheet);
    return instance;
}

PaperProperties *addSheet(Document *document, const QString &name)
{
    if (!document)
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Add Sheet"));
    auto owned = std::make_unique<PaperProperties>();
    PaperProperties *sheet = owned.get();
    document->addObject(std::unique_ptr<DocumentObject>(std::move(owned)));
    // The sheet is already in the document when it is counted, so the first one becomes "Sheet 1".
    // The label must also be set before sheetContainer, which copies it to the new space.
    sheet->setLabel(name.isEmpty() ? QStringLiteral("Sheet %1").arg(PaperProperties::all(document).size()) : name);
    if (const ProjectInfo *info = ProjectInfo::find(document)) {
        if (auto *layout = qobject_cast<TitleBlockLayout *>(info->defaultTitleBlockLayout().linkedObject()))
            sheet->titleBlockLayout().setLink(layout);
    }
    sheetContainer(document, sheet, true);
    syncSheetTitleBlock(document, sheet, QString());
    return sheet;
}

QPainterPath viewportCropFromObjects(const QList<SceneObject *> &objects)
{
    QPainterPath result;
    for (const SceneObject *object : objects) {
        if (!object)
            continue;
        const QPainterPath outline = outlineOf(object);
        if (outline.isEmpty())
            continue;
        // The first outline is taken as it is; later ones are merged, so overlapping objects give
        // one joined area rather than crossing contours.
        result = result.isEmpty() ? outline : result.united(outline);
    }
    return result;
}

namespace {

// The middle of the paper, or else the middle of the room beside the title
// block that holds the viewport. When none does (the caller was told), raised
// into the room above a block along the bottom of the sheet, never past the
// paper's top edge.
QPointF defaultViewportPosition(const Document *document, const PaperProperties *sheet, const QSizeF &size)
{
    if (const std::optional<QPointF> clear = placeClearOfTitleBlock(document, sheet, size))
        return *clear;
    const double height = size.height();
    const double paperHeight = sheet->heightMm() * kSuPerMm;
    QPointF centre(sheet->widthMm() * kSuPerMm * 0.5, paperHeight * 0.5);
    // Raising helps just against a block in the lower half that the centred viewport would reach;
    // y grows down the sheet. In the other cases the paper's middle stands.
    const TitleBlockInstance *block = sheetTitleBlock(document, sheet);
    const QRectF taken = block ? block->worldBounds() : QRectF();
    if (taken.isEmpty() || !(taken.top() > 0.0) || taken.center().y() < centre.y()
        || centre.y() + height * 0.5 <= taken.top())
        return centre;
    // With paper 2970 high, a block from 2500 down and a viewport 2600 high, the middle of the
    // room is 1250 but half the height is 1300. The centre goes to 1300, so the top edge sits at 0
    // and 100 units still overlap the block. A viewport taller than the paper stays centred.
    centre.setY(std::min(centre.y(), std::max(taken.top() * 0.5, height * 0.5)));
    return centre;
}

} // namespace

Viewport *createViewport(Document *document, const ViewportRequest &request)
{
    if (!document || !request.sheet || request.cropPath.isEmpty())
        return nullptr;
    // An infinite scale passes "greater than 0" and would write infinities.
    if (!std::isfinite(request.scale) || request.scale <= 0.0)
        return nullptr;
    if (request.position && !allFinite({request.position->x(), request.position->y()}))
        return nullptr;
    const QRectF bounds = request.cropPath.boundingRect();
    if (!allFinite({bounds.x(), bounds.y(), bounds.width(), bounds.height()}) || !(bounds.width() > 0.0)
        || !(bounds.height() > 0.0))
        return nullptr;

    // Collected as ids, skipping null entries, for the removal at the end.
    QList<UniqueId> doomed;
    for (const DocumentObject *object : request.objectsToDelete) {
        if (object)
            doomed.append(object->id());
    }

    OperationTransaction transaction(document, QStringLiteral("Create Viewport"));
    // The size on paper is the crop size divided by the scale: a crop 100000 wide at 1:50 takes
    // 2000 units, or 200 mm.
    const QPointF position =
        request.position.value_or(defaultViewportPosition(document, request.sheet, bounds.size() / request.scale));
    DocumentObject *space = sheetContainer(document, request.sheet, true);

    Viewport *viewport = Viewport::addNew(document, space);

    const QPointF centre = bounds.center();
    viewport->setLocation({position.x(), position.y(), 0.0});
    viewport->setWidth(bounds.width() / request.scale);
    viewport->setHeight(bounds.height() / request.scale);
    viewport->setSourceScale(request.scale);
    viewport->setSourceCenter({centre.x(), centre.y(), 0.0});
    viewport->setSourceKind(QStringLiteral("2d"));
    viewport->setDesignLayerVisibility(request.designLayerVisibility);
    viewport->setObjectTypeVisibility(request.objectTypeVisibility);
    viewport->setDepartmentVisibility(request.departmentVisibility);

    // QTransform applies the last added step first, so points are moved to the crop's centre and
    // then scaled. With a centre at x 5000 and scale 50, x 6000 becomes 20. The crop shape is thus
    // relative to the viewport's middle, not to the sheet.
    QTransform toPaper;
    toPaper.scale(1.0 / request.scale, 1.0 / request.scale);
    toPaper.translate(-centre.x(), -centre.y());
    const QPolygonF polygon = toPaper.map(request.cropPath).toFillPolygon();
    // Fewer than three points enclose no area, so the viewport then gets no crop shape and keeps
    // just its width and height.
    if (polygon.size() >= 3)
        viewport->setCropShape(cropShapeJson(polygon));

    // Runs last but inside the same transaction, so the new viewport and the removal form one
    // step. The crop is the request's own path and does not depend on the removed objects.
    if (!doomed.isEmpty())
        document->removeObjects(expandDeletion(document, doomed));
    return viewport;
}

} // namespace VRO::Ops
