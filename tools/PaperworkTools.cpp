/*
 * Turns clicks into dimensions, annotations, scale bars, data tags and sheet title blocks,
 * changing the document through Ops calls or an OperationTransaction. Callouts and leader tags
 * take two clicks: the first is kept in members, with the object held by id and looked up again on
 * the second. The active tag style and the model scale are shared by the whole process and
 * announced through one notifier, while hover, pick and selection belong to a single DataTagsTool.
 */
#include "tools/PaperworkTools.h"

#include "ops/DataTagOps.h"
#include "ops/DimensionOps.h"
#include "ops/OperationTransaction.h"
#include "ops/SheetOps.h"
#include "ops/defaults/FuzzyEqual.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/drawing/Annotation.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/ScaleBar.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ViewportTagBridge.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>

#include <cmath>
#include <numbers>

namespace VRO {

LinearDimensionTool::LinearDimensionTool(QObject *parent)
    : TwoPointOffsetDimensionTool(parent)
{
    setText(QStringLiteral("Linear Dimension"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/LinearDimension.svg"));
    buildTooltip();
}

AlignedDimensionTool::AlignedDimensionTool(QObject *parent)
    : TwoPointOffsetDimensionTool(parent)
{
    setText(QStringLiteral("Aligned Dimension"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/AlignedDimension.svg"));
    buildTooltip();
}

AnnotationTool::AnnotationTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Annotation"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/Annotation.svg"));
    setInsertionMode(BoxShape);
    buildTooltip();
}

DataTagsTool::DataTagsTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Data Tags"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/DataTags.svg"));
    buildTooltip();
}

namespace {

// A function-local static is built on first use, so no other static initialiser can meet it
// unbuilt. The reference lets setActiveStyle write the same id that activeStyle reads.
UniqueId &activeTagStyle()
{
    static UniqueId style = UniqueId::createNull();
    return style;
}

// Shared in the same way; 50.0 stands for 1 : 50 until setModelScale takes another value.
double &tagModelScale()
{
    static double scale = 50.0;
    return scale;
}

// The id is process-wide while the object belongs to one document, so it is looked up afresh at
// each use. Callers treat a null result as no style chosen.
Asset *resolvedTagStyle(Document *doc)
{
    auto *style = doc ? qobject_cast<Asset *>(doc->objectById(DataTagsTool::activeStyle())) : nullptr;
    return DataTagStyle::isStyle(style) ? style : nullptr;
}

// The model point a click on the sheet stands for: the tag operation maps
// the object point through the target's model transform, so a sheet point
// would land the anchor far off. A 3D view has no inverse for a point, so
// the target's own origin stands in.
QPointF modelObjectPoint(const QPointF &point, const Viewport *viewport, const DocumentObject *target)
{
    if (!viewport)
        return point;
    if (viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0) {
        const auto *scene = qobject_cast<const SceneObject *>(target);
        return scene ? scene->localToWorld(QPointF(0.0, 0.0)) : point;
    }
    return viewport->paperToSourceWorld(point);
}

} // namespace

UniqueId DataTagsTool::activeStyle()
{
    return activeTagStyle();
}

void DataTagsTool::setActiveStyle(const UniqueId &style)
{
    // An unchanged style emits nothing, so a listener that writes the same value back cannot start
    // a loop. The new value is stored before the signal, so slots that read activeStyle() already
    // see it.
    if (activeTagStyle() == style)
        return;
    activeTagStyle() = style;
    emit notifier()->activeStyleChanged();
}

double DataTagsTool::modelScale()
{
    return tagModelScale();
}

void DataTagsTool::setModelScale(double scale)
{
    double &current = tagModelScale();
    // The negated test also turns away NaN, for which the comparison is false; isfinite then stops
    // infinity. So 0, -20, NaN and infinity all leave the scale as it is.
    if (!(scale > 0.0) || !std::isfinite(scale))
        return;
    if (fuzzyEqual(scale, current))
        return;
    current = scale;
    emit notifier()->activeStyleChanged();
}

DataTagsToolNotifier *DataTagsTool::notifier()
{
    // Lives until the process ends and has no parent; callers must not delete it.
    static DataTagsToolNotifier instance;
    return &instance;
}

QList<Tool::InsertionMode> DataTagsTool::insertionModes() const
{
    const QString icon = QStringLiteral(":/icons/tools/drawing/DataTags.svg");
    // The position in this list is the mode number, so the order has to match the Mode enum: 0 is
    // With leader, 1 is Offset.
    return {{QStringLiteral("With leader"), icon}, {QStringLiteral("Offset"), icon}};
}

void DataTagsTool::setSelection(const QList<DocumentObject *> &objects)
{
    // Replaces the former selection in full. QPointer entries turn null when their object is
    // destroyed, which is why requestTagAll filters them again.
    selection.clear();
    for (DocumentObject *object : objects)
        if (object)
            selection << object;
}

void DataTagsTool::requestTagAll()
{
    QList<DocumentObject *> objects;
    for (const QPointer<DocumentObject> &object : std::as_const(selection))
        if (object)
            objects << object.data();
    if (!objects.isEmpty()) {
        awaitingViewportClick = false;
        Document *owner = objects.first()->document();
        runTagAll(owner ? owner : document, objects, nullptr);
        return;
    }
    awaitingViewportClick = true;
    emit errorRaised(tr("Click inside a viewport to tag everything it shows, or select objects first."));
}

void DataTagsTool::runTagAll(Document *doc, const QList<DocumentObject *> &objects, Viewport *viewport)
{
    if (!doc)
        return;
    Asset *style = resolvedTagStyle(doc);
    if (!style) {
        emit errorRaised(tr("Choose a Data Tag Style first."));
        return;
    }
    Ops::TagAllRequest request;
    request.style = style;
    request.targets = objects;
    request.viewport = viewport;
    request.placement = insertionMode() == OffsetMode ? TagPlacement::Offset : TagPlacement::WithLeader;
    request.modelScale = modelScale();
    const Ops::TagAllResult result = Ops::tagAll(doc, request);
    // Tags made: an empty error takes back what asked for the click.
    if (result.created > 0) {
        emit errorRaised(QString());
        return;
    }
    // Only reached when nothing was created, and an existing tag outranks a filter miss: with 3
    // skippedExisting and 2 skippedFilter the user reads that every matching object is already
    // tagged.
    if (result.skippedExisting > 0)
        emit errorRaised(tr("Every matching object is already tagged."));
    else if (result.skippedFilter > 0)
        emit errorRaised(tr("This style does not apply to the selected objects."));
    else
        emit errorRaised(tr("Nothing to tag."));
}

void DataTagsTool::resetPlacing()
{
    placing = false;
    awaitingViewportClick = false;
    pickedTarget = UniqueId::createNull();
    pickedViewport = nullptr;
    pickedPoint = QPointF();
}

// A click has one of three roles: the viewport click that Tag All awaits, the pick of a target, or
// the tag position after a pick. The style is resolved again on each of the last two, so a leader
// tag uses the style active at its second click.
void DataTagsTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (!doc) {
        finishDrawing();
        return;
    }
    const auto endPlacing = [this] {
        resetPlacing();
        finishDrawing();
    };
    if (awaitingViewportClick) {
        awaitingViewportClick = false;
        if (Viewport *viewport = viewportUnderCursor.data()) {
            QList<DocumentObject *> objects;
            for (const UniqueId &id : ViewportTagBridge::shownObjects(viewport))
                if (DocumentObject *object = doc->objectById(id))
                    objects << object;
            runTagAll(doc, objects, viewport);
        } else {
            emit errorRaised(tr("No viewport here \u2014 select objects, then Tag All, to tag in model space."));
        }
        endPlacing();
        return;
    }
    Asset *style = resolvedTagStyle(doc);
    if (!style) {
        emit errorRaised(tr("Choose a Data Tag Style first."));
        endPlacing();
        return;
    }
    // Reads pickedViewport, so the pick has to be stored before this runs. Only objectPoint is
    // mapped to the model; tagPoint stays in the coordinates of the click.
    const auto place = [&](DocumentObject *target, const QPointF &objectPoint, const QPointF &tagPoint,
                           TagPlacement placement) {
        Ops::TagPlacementRequest request;
        request.style = style;
        request.target = target;
        request.viewport = pickedViewport.data();
        request.objectPoint = modelObjectPoint(objectPoint, pickedViewport.data(), target);
        request.tagPoint = tagPoint;
        request.placement = placement;
        request.modelScale = modelScale();
        if (DataTagInstance *tag = Ops::placeDataTag(doc, request))
            emit objectInserted(tag);
    };
    if (!placing) {
        DocumentObject *target = taggableObjectAt ? taggableObjectAt(point) : nullptr;
        // A miss returns without ending the drawing, so the next click can try again; the same
        // holds for an object the style does not apply to.
        if (!target)
            return;
        if (!DataTagStyle::appliesTo(style, target)) {
            emit errorRaised(tr("This style does not apply to that object."));
            return;
        }
        // Keeps the id, not the pointer, since the object may be deleted before the second click.
        pickedTarget = target->id();
        pickedViewport = viewportUnderCursor.data();
        pickedPoint = point;
        if (insertionMode() != OffsetMode) {
            placing = true;
            emit previewChanged();
            return;
        }
        place(target, point, point, TagPlacement::Offset);
        endPlacing();
        return;
    }
    DocumentObject *target = pickedTarget.isNull() ? nullptr : doc->objectById(pickedTarget);
    place(target, pickedPoint, point, TagPlacement::WithLeader);
    endPlacing();
}

bool DataTagsTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    const bool consumed = DrawingTool::mouseMoveEvent(event, world, doc);
    if (placing)
        return consumed;
    UniqueId hover = UniqueId::createNull();
    Viewport *through = nullptr;
    // Hover stays null without a style, without the taggableObjectAt callback, or while Tag All
    // waits for a viewport, so no object is offered that a click would not tag.
    if (Asset *style = resolvedTagStyle(doc); style && !awaitingViewportClick && taggableObjectAt) {
        DocumentObject *object = taggableObjectAt(cursorPoint.value_or(world));
        if (object && DataTagStyle::appliesTo(style, object)) {
            hover = object->id();
            through = viewportUnderCursor.data();
        }
    }
    // Signals only a real change, since this runs on every mouse move. The viewport counts too:
    // the same object can be seen through two of them.
    if (hover != hoverTarget || through != hoverViewport.data()) {
        hoverTarget = hover;
        hoverViewport = through;
        emit previewChanged();
    }
    return consumed;
}

bool DataTagsTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    // Tab steps through the modes and wraps: 0 goes to 1, and (1 + 1) % 2 goes back to 0. Once a
    // target is picked it is left to the base, so the mode does not change here between the two
    // clicks.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier && !placing) {
        const int count = int(insertionModes().size());
        if (count >= 2)
            setInsertionMode((insertionMode() + 1) % count);
        return true;
    }
    return DrawingTool::keyPressEvent(event, doc);
}

QPainterPath DataTagsTool::previewPath(double) const
{
    if (!placing)
        return QPainterPath();
    LeaderInputs inputs;
    inputs.objectPoint = pickedPoint;
    // An 8 by 8 frame centred on the cursor stands in for the tag: with current at (100, 50) it
    // runs from (96, 46) to (104, 54).
    inputs.frame = QRectF(current - QPointF(4.0, 4.0), QSizeF(8.0, 8.0));
    inputs.anchor = current;
    auto [stroke, fill] = leaderPaths(buildLeaderGeometry(LeaderSpec(), inputs));
    stroke.addPath(fill);
    return stroke;
}

void DataTagsTool::onObjectAboutToBeRemoved(DocumentObject *object)
{
    DrawingTool::onObjectAboutToBeRemoved(object);
    if (!object)
        return;
    selection.removeAll(QPointer<DocumentObject>(object));
    // Losing either the hovered object or its viewport clears the pair, so currentTarget does not
    // report half of it.
    if (object->id() == hoverTarget || static_cast<DocumentObject *>(hoverViewport.data()) == object) {
        hoverTarget = UniqueId::createNull();
        hoverViewport = nullptr;
    }
    if (static_cast<DocumentObject *>(pickedViewport.data()) == object)
        pickedViewport = nullptr;
}

void DataTagsTool::onDrawingCancelled()
{
    resetPlacing();
}

void DataTagsTool::deactivate()
{
    hoverTarget = UniqueId::createNull();
    hoverViewport = nullptr;
    DrawingTool::deactivate();
}

UniqueId DataTagsTool::currentTarget(Viewport **viewport) const
{
    if (viewport)
        *viewport = placing ? pickedViewport.data() : hoverViewport.data();
    return placing ? pickedTarget : hoverTarget;
}

ScaleBarTool::ScaleBarTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Scale Bar"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/ScaleBar.svg"));
    buildTooltip();
}

TitleBlockTool::TitleBlockTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Title Block"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/TitleBlock.svg"));
    buildTooltip();
}

// Horizontal (0) unless the offset point stands farther off in X than in Y
// from the middle of the two points: then vertical (π/2).
double LinearDimensionTool::measureAngle(const QPointF &a, const QPointF &b, const QPointF &offset) const
{
    // With a (0, 0) and b (10, 0) the middle is (5, 0). An offset point at (5, 3) is 3 away in Y
    // and 0 in X, which gives 0; one at (9, 3) is 4 away in X and 3 in Y, which gives π/2. A tie
    // stays horizontal.
    const QPointF mid = (a + b) / 2.0;
    return std::abs(offset.y() - mid.y()) >= std::abs(offset.x() - mid.x()) ? 0.0 : std::numbers::pi / 2.0;
}

void LinearDimensionTool::commitDimension(const QPointF &a, const QPointF &b, const QPointF &offset, Document *doc)
{
    // Attachments count only as a pair, in the order of the points. With fewer than two, both ends
    // get default ones, so one end is never passed on alone.
    const bool both = attachments.size() >= 2;
    const PaperViewportAttachment first = both ? attachments.at(0) : PaperViewportAttachment();
    const PaperViewportAttachment second = both ? attachments.at(1) : PaperViewportAttachment();
    if (DocumentObject *dimension =
            Ops::placeLinearDimension(doc, a, b, offset, measureAngle(a, b, offset), first, second))
        emit objectInserted(dimension);
}

double AlignedDimensionTool::measureAngle(const QPointF &a, const QPointF &b, const QPointF &) const
{
    // The direction from the first point to the second; the offset point plays no part. From (0,
    // 0) to (10, 10) gives π/4, and coincident points give 0.
    return std::atan2(b.y() - a.y(), b.x() - a.x());
}

void AlignedDimensionTool::commitDimension(const QPointF &a, const QPointF &b, const QPointF &offset, Document *doc)
{
    const bool both = attachments.size() >= 2;
    const PaperViewportAttachment first = both ? attachments.at(0) : PaperViewportAttachment();
    const PaperViewportAttachment second = both ? attachments.at(1) : PaperViewportAttachment();
    if (DocumentObject *dimension = Ops::placeAlignedDimension(doc, a, b, offset, first, second))
        emit objectInserted(dimension);
}

QList<Tool::InsertionMode> AnnotationTool::insertionModes() const
{
    const QString icon = QStringLiteral(":/icons/tools/paperwork/Annotation.svg");
    return {{QStringLiteral("Text"), icon},
            {QStringLiteral("Box"), icon},
            {QStringLiteral("Bubble"), icon},
            {QStringLiteral("Arrow"), icon}};
}

// Text and Box finish on one click. Bubble and Arrow insert the annotation on the first click and
// set its leader target on the second, in a transaction of its own.
void AnnotationTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (!doc) {
        finishDrawing();
        return;
    }
    if (awaitingTarget) {
        // The annotation may have been removed between the clicks; then nothing is set, and the
        // tool just leaves the waiting state.
        auto *annotation = qobject_cast<Annotation *>(doc->objectById(pendingCallout));
        if (annotation) {
            {
                Ops::OperationTransaction transaction(doc, QStringLiteral("Set Callout Target"));
                const QPointF local = annotation->worldToLocal(point);
                annotation->setLeaderTarget({local.x(), local.y(), 0.0});
            }
            emit objectInserted(annotation);
        }
        awaitingTarget = false;
        pendingCallout = UniqueId::createNull();
        finishDrawing();
        return;
    }
    const int mode = insertionMode();
    Annotation *annotation = nullptr;
    {
        Ops::OperationTransaction transaction(doc, QStringLiteral("Insert Annotation"));
        annotation = doc->addObject<Annotation>();
        annotation->setLocation({point.x(), point.y(), 0.0});
        annotation->setShape(mode);
        annotation->buildChildren(doc);
    }
    // objectInserted is held back until the target is set, and the drawing is left open for that
    // click.
    if (mode == BubbleShape || mode == ArrowShape) {
        pendingCallout = annotation->id();
        awaitingTarget = true;
        return;
    }
    emit objectInserted(annotation);
    finishDrawing();
}

void AnnotationTool::onDrawingCancelled()
{
    awaitingTarget = false;
    pendingCallout = UniqueId::createNull();
}

void ScaleBarTool::onPointPlaced(const QPointF &point, Document *doc)
{
    ScaleBar *bar = nullptr;
    if (doc) {
        Ops::OperationTransaction transaction(doc, QStringLiteral("Insert Scale Bar"));
        bar = doc->addObject<ScaleBar>();
        bar->setLocation({point.x(), point.y(), 0.0});
        // The unit is read once, at placement; a later change of the display unit does not reach
        // this bar through here.
        const bool imperial = SceneUnits::isImperial(SceneUnits::instance()->unit());
        bar->setUnitFormat(imperial ? QStringLiteral("Imperial") : QStringLiteral("Metric"));
        bar->buildChildren(doc);
    }
    if (bar)
        emit objectInserted(bar);
    finishDrawing();
}

bool TitleBlockTool::mousePressEvent(QMouseEvent *event, const QPointF &, Document *doc)
{
    if (event->button() != Qt::LeftButton)
        return false;
    if (!doc)
        return true;
    // A sheet is an active container whose paper setup link leads to PaperProperties. qobject_cast
    // gives null for any other type, so those cases end in the message below.
    auto *space = qobject_cast<GeneralSceneDescription *>(doc->activeContainer());
    auto *sheet = space ? qobject_cast<PaperProperties *>(space->paperSetupLink().linkedObject()) : nullptr;
    if (!sheet) {
        emit errorRaised(QCoreApplication::translate("QObject", "Title Block: click on a sheet."));
        return true;
    }
    if (!layoutProvider) {
        emit errorRaised(QCoreApplication::translate("QObject", "Title Block: pick a layout in the Title Block window."));
        return true;
    }
    // Opened before layoutProvider runs, so that a layout the provider builds in the document
    // belongs to the same step. A null layout is passed on as well, since that takes the title
    // block away.
    Ops::OperationTransaction transaction(doc, QStringLiteral("Sheet Title Block"));
    TitleBlockLayout *layout = layoutProvider(doc);
    TitleBlockInstance *instance = Ops::applySheetTitleBlock(doc, sheet, layout, QString());
    // Told before a rollback can take a layout built in the step away.
    if (appliedReport)
        appliedReport(layout, instance);
    // A layout that made no title block leaves the sheet as it was.
    if (layout && !instance)
        transaction.fail();
    return true;
}

} // namespace VRO
