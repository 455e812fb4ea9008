#include "tools/PaperworkTools.h"

#include "ops/DataTagOps.h"
#include "ops/DimensionOps.h"
#include "ops/OperationTransaction.h"
#include "ops/defaults/FuzzyEqual.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneUnits.h"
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

UniqueId &activeTagStyle()
{
    static UniqueId style = UniqueId::createNull();
    return style;
}

} // namespace

UniqueId DataTagsTool::activeStyle()
{
    return activeTagStyle();
}

void DataTagsTool::setActiveStyle(const UniqueId &style)
{
    activeTagStyle() = style;
}

namespace {

double &tagModelScale()
{
    static double scale = 50.0;
    return scale;
}

} // namespace

double DataTagsTool::modelScale()
{
    return tagModelScale();
}

void DataTagsTool::setModelScale(double scale)
{
    double &current = tagModelScale();
    if (!(scale > 0.0) || !std::isfinite(scale))
        return;
    if (fuzzyEqual(scale, current))
        return;
    current = scale;
}

void DataTagsTool::setSelection(const QList<DocumentObject *> &objects)
{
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
    auto *style = qobject_cast<Asset *>(doc->objectById(activeStyle()));
    if (!DataTagStyle::isStyle(style)) {
        emit errorRaised(tr("Choose a Data Tag Style first."));
        return;
    }
    Ops::TagAllRequest request;
    request.style = style;
    request.targets = objects;
    request.viewport = viewport;
    request.placement = insertionMode() == 1 ? TagPlacement::Offset : TagPlacement::WithLeader;
    request.modelScale = modelScale();
    const Ops::TagAllResult result = Ops::tagAll(doc, request);
    if (result.created > 0)
        return;
    if (result.skippedExisting > 0)
        emit errorRaised(tr("Every matching object is already tagged."));
    else if (result.skippedFilter > 0)
        emit errorRaised(tr("This style does not apply to the selected objects."));
    else
        emit errorRaised(tr("Nothing to tag."));
}

void DataTagsTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (!awaitingViewportClick) {
        DrawingTool::onPointPlaced(point, doc);
        return;
    }
    awaitingViewportClick = false;
    if (doc) {
        if (Viewport *viewport = viewportUnderCursor.data()) {
            QList<DocumentObject *> objects;
            for (const UniqueId &id : ViewportTagBridge::shownObjects(viewport))
                if (DocumentObject *object = doc->objectById(id))
                    objects << object;
            runTagAll(doc, objects, viewport);
        } else {
            emit errorRaised(tr("No viewport here \u2014 select objects, then Tag All, to tag in model space."));
        }
    }
    placing = false;
    pickedTarget = UniqueId::createNull();
    pickedViewport = nullptr;
    pickedPoint = QPointF();
    finishDrawing();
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
    const QPointF mid = (a + b) / 2.0;
    return std::abs(offset.y() - mid.y()) >= std::abs(offset.x() - mid.x()) ? 0.0 : std::numbers::pi / 2.0;
}

void LinearDimensionTool::commitDimension(const QPointF &a, const QPointF &b, const QPointF &offset, Document *doc)
{
    const bool both = attachments.size() >= 2;
    const PaperViewportAttachment first = both ? attachments.at(0) : PaperViewportAttachment();
    const PaperViewportAttachment second = both ? attachments.at(1) : PaperViewportAttachment();
    if (DocumentObject *dimension =
            Ops::placeLinearDimension(doc, a, b, offset, measureAngle(a, b, offset), first, second))
        emit objectInserted(dimension);
}

double AlignedDimensionTool::measureAngle(const QPointF &a, const QPointF &b, const QPointF &) const
{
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

void AnnotationTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (!doc) {
        finishDrawing();
        return;
    }
    if (awaitingTarget) {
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
    Ops::OperationTransaction transaction(doc, QStringLiteral("Sheet Title Block"));
    sheet->titleBlockLayout().setLink(layoutProvider(doc));
    syncSheetTitleBlock(doc, sheet, QString());
    return true;
}

} // namespace VRO
