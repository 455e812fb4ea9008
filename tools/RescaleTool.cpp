#include "tools/RescaleTool.h"

#include "scene/data/DimensionLinearObject.h"
#include "scene/data/DimensionRadiusObject.h"
#include "scene/data/Document.h"
#include "scene/data/GeneralSceneDescription.h"
#include "scene/data/SceneObject2D.h"
#include "scene/data/TextObject.h"

#include <cmath>

namespace VRO {

namespace {

glm::dvec3 aboutCentre(const glm::dvec3 &location, double factor, double cx, double cy)
{
    return {cx + factor * (location.x - cx), cy + factor * (location.y - cy), location.z};
}

glm::dvec3 planScaled(const glm::dvec3 &point, double factor)
{
    return {point.x * factor, point.y * factor, point.z};
}

// The design space's scene objects that are in no group, in "Objects" order.
QList<SceneObject *> designTopLevel(Document *document)
{
    QList<SceneObject *> result;
    for (const auto &owned : document->objects()) {
        auto *space = dynamic_cast<GeneralSceneDescription *>(owned.get());
        if (!space || !space->paperSetupLink().linkedId().isNull())
            continue;
        for (DocumentObject *member : space->objectsLink().linkedObjects()) {
            auto *object = dynamic_cast<SceneObject *>(member);
            if (object && object->parentGroupLink().linkedId().isNull())
                result << object;
        }
        break;
    }
    return result;
}

} // namespace

void RescaleTool::applyRescale(double factor, Scope scope, bool scaleTextSizes, Document *document,
                               const QPointF &centre)
{
    if (!document || !std::isfinite(factor) || factor <= 0.0 || qFuzzyCompare(factor, 1.0))
        return;
    const QList<SceneObject *> objects = scope == Scope::WholeDocument ? designTopLevel(document) : targets;
    if (objects.isEmpty())
        return;

    QList<DimensionObject *> dimensions;
    QList<SceneObject *> movedTexts;
    QList<SceneObject *> planObjects;
    QList<UniqueId> planIds;
    QList<SceneObject *> others;
    for (SceneObject *object : objects) {
        if (!object)
            continue;
        if (auto *dimension = dynamic_cast<DimensionObject *>(object))
            dimensions << dimension;
        else if (!scaleTextSizes && dynamic_cast<TextObject *>(object))
            movedTexts << object;
        else if (dynamic_cast<SceneObject2D *>(object)) {
            planObjects << object;
            planIds << object->id();
        } else
            others << object;
    }

    const double cx = centre.x();
    const double cy = centre.y();
    document->openTransaction(scope == Scope::WholeDocument ? tr("Rescale Document") : tr("Rescale Selection"));
    if (!planObjects.isEmpty()) {
        emit bulkRenderSuppress(true);
        for (SceneObject *object : planObjects)
            object->applyScaleAround(object->captureTransformState(), factor, cx, cy);
        emit bulkRenderSuppress(false);
        QTransform transform;
        transform.translate(cx, cy);
        transform.scale(factor, factor);
        transform.translate(-cx, -cy);
        emit bulkRenderTransform(transform, planIds);
    }
    for (SceneObject *object : others)
        object->applyScaleAround(object->captureTransformState(), factor, cx, cy);
    for (SceneObject *text : movedTexts)
        text->setLocation(aboutCentre(text->location(), factor, cx, cy));
    for (DimensionObject *dimension : dimensions)
        rescaleDimension(dimension, factor, cx, cy, scaleTextSizes);
    document->commitTransaction();
}

void RescaleTool::rescaleDimension(DimensionObject *dimension, double factor, double centreX, double centreY,
                                   bool scaleTextSizes)
{
    if (!dimension)
        return;
    dimension->setLocation(aboutCentre(dimension->location(), factor, centreX, centreY));
    if (auto *linear = dynamic_cast<DimensionLinearObject *>(dimension)) {
        linear->setPoint1(planScaled(linear->point1(), factor));
        linear->setPoint2(planScaled(linear->point2(), factor));
        linear->setLinePoint(planScaled(linear->linePoint(), factor));
    } else if (auto *radius = dynamic_cast<DimensionRadiusObject *>(dimension)) {
        radius->setArcPoint(planScaled(radius->arcPoint(), factor));
        radius->setLeaderLength(radius->leaderLength() * factor);
    }
    dimension->setTextOffset(planScaled(dimension->textOffset(), factor));
    if (scaleTextSizes) {
        if (dimension->fontSize() > 0.0)
            dimension->setFontSize(dimension->fontSize() * factor);
        dimension->setArrowSize(dimension->arrowSize() * factor);
    }
}

} // namespace VRO
