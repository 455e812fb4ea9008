/*
 * Places dimensions and stage decks in a document, and lists its lighting devices. Each placing
 * function refuses bad numbers before it opens a transaction, then adds the object and fills it
 * in. Dimensions keep their points relative to their own location and take their viewport
 * attachments before buildChildren runs. A stage deck begins as an equipment plan, which is given
 * its size and look before StageObject::build turns it into a stage.
 */
#include "ops/DimensionOps.h"

#include "ops/OperationTransaction.h"
#include "ops/defaults/ToolDefaults.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/StageObject.h"

namespace VRO::Ops {

namespace {

// Joins the endpoint number and the suffix into an attribute name: endpoint 2 with "Viewport"
// looks up "Endpoint2Viewport". The result is null when the attribute is absent or of another
// type, so callers must test it.
template <typename A>
A *attributeOf(DocumentObject *object, int endpoint, const char *suffix)
{
    return dynamic_cast<A *>(
        object->attributeByName(QStringLiteral("Endpoint%1%2").arg(endpoint).arg(QLatin1String(suffix))));
}

// Without a viewport the endpoint keeps what it has.
void persistEndpoint(DimensionObject *dimension, int endpoint, const PaperViewportAttachment &attachment)
{
    if (!attachment.viewport)
        return;
    // Each attribute is looked up and tested by itself, so a dimension that lacks one still
    // receives the rest.
    if (auto *link = attributeOf<AttributeLink>(dimension, endpoint, "Viewport"))
        link->setLink(attachment.viewport);
    if (auto *text = attributeOf<AttributeString>(dimension, endpoint, "SourceObjectId"))
        text->setValue(attachment.sourceObjectId.toString());
    if (auto *text = attributeOf<AttributeString>(dimension, endpoint, "SourceInstanceId"))
        text->setValue(attachment.sourceInstanceId.toString());
    if (auto *text = attributeOf<AttributeString>(dimension, endpoint, "FeatureId"))
        text->setValue(attachment.featureId);
    if (auto *vector = attributeOf<AttributeVector>(dimension, endpoint, "SourceCoordinate"))
        vector->setValue({attachment.sourceCoordinate.x(), attachment.sourceCoordinate.y(), 0.0});
    if (auto *flag = attributeOf<AttributeBool>(dimension, endpoint, "Valid"))
        flag->setValue(attachment.valid);
}

// Multiplies the current size in place, so it must run just once for each new dimension. With a
// factor of 50 an arrow of 3 becomes 150, and a second call would make it 7500.
void scaleArrowForPaper(DimensionObject *dimension)
{
    dimension->setArrowSize(dimension->arrowSize() * TextScale::designToCanvasFactor(dimension));
}

// Shared finish for linear and aligned dimensions that were just added. The order counts: arrow
// size, points and attachments are all in place before the children are built from the dimension.
template <typename T>
void configureTwoPoint(Document *document, T *dimension, const QPointF &first, const QPointF &second,
                       const QPointF &linePoint, const PaperViewportAttachment &a, const PaperViewportAttachment &b)
{
    scaleArrowForPaper(dimension);
    // The midpoint serves as the location. Points (0, 0) and (100, 0) with the line point at (50,
    // 30) give the centre (50, 0) and are stored as (-50, 0), (50, 0) and (0, 30).
    const QPointF c = (first + second) / 2.0;
    dimension->setLocation({c.x(), c.y(), 0.0});
    dimension->setPoint1({first.x() - c.x(), first.y() - c.y(), 0.0});
    dimension->setPoint2({second.x() - c.x(), second.y() - c.y(), 0.0});
    dimension->setLinePoint({linePoint.x() - c.x(), linePoint.y() - c.y(), 0.0});
    persistEndpoint(dimension, 1, a);
    persistEndpoint(dimension, 2, b);
    dimension->buildChildren(document);
}

// One NaN or infinite coordinate is enough to refuse the whole set.
bool finitePoints(std::initializer_list<QPointF> points)
{
    for (const QPointF &p : points) {
        if (!allFinite({p.x(), p.y()}))
            return false;
    }
    return true;
}

} // namespace

DimensionLinearObject *placeLinearDimension(Document *document, const QPointF &first, const QPointF &second,
                                            const QPointF &linePoint, double angle,
                                            const PaperViewportAttachment &firstAttachment,
                                            const PaperViewportAttachment &secondAttachment)
{
    if (!document || !finitePoints({first, second, linePoint}) || !std::isfinite(angle))
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Linear Dimension"));
    auto *dimension = document->addObject<DimensionLinearObject>();
    // The angle has to be set before the shared setup, because that call ends by building the
    // children.
    dimension->setDimLineAngle(angle);
    configureTwoPoint(document, dimension, first, second, linePoint, firstAttachment, secondAttachment);
    return dimension;
}

DimensionAlignedObject *placeAlignedDimension(Document *document, const QPointF &first, const QPointF &second,
                                              const QPointF &linePoint,
                                              const PaperViewportAttachment &firstAttachment,
                                              const PaperViewportAttachment &secondAttachment)
{
    if (!document || !finitePoints({first, second, linePoint}))
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Aligned Dimension"));
    auto *dimension = document->addObject<DimensionAlignedObject>();
    configureTwoPoint(document, dimension, first, second, linePoint, firstAttachment, secondAttachment);
    return dimension;
}

DimensionRadiusObject *placeRadiusDimension(Document *document, const QPointF &centre, const QPointF &arcPoint,
                                            const PaperViewportAttachment &firstAttachment,
                                            const PaperViewportAttachment &secondAttachment)
{
    if (!document || !finitePoints({centre, arcPoint}))
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Radius Dimension"));
    auto *dimension = document->addObject<DimensionRadiusObject>();
    scaleArrowForPaper(dimension);
    // The centre is the location, so the stored arc point is the radius as a vector: centre (10,
    // 10) and arc point (13, 14) store (3, 4), a radius of 5.
    dimension->setLocation({centre.x(), centre.y(), 0.0});
    dimension->setArcPoint({arcPoint.x() - centre.x(), arcPoint.y() - centre.y(), 0.0});
    persistEndpoint(dimension, 1, firstAttachment);
    persistEndpoint(dimension, 2, secondAttachment);
    dimension->buildChildren(document);
    return dimension;
}

StageObject *placeStageDeck(Document *document, const StageDeckParams &params, const QPointF &point)
{
    if (!document
        || !allFinite({params.width, params.depth, params.height, params.rotation, point.x(), point.y()}))
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Place Stage Deck"));
    // Looked up inside the transaction, so that anything this call changes in the document belongs
    // to the same step. Without a type no deck can be made, and the transaction is told of the
    // failure before it closes.
    ObjectType *type = ensureEquipmentObjectType(document, QStringLiteral("Stage Deck"));
    if (!type) {
        transaction.fail();
        return nullptr;
    }
    auto *plan = document->addObject<EquipmentObject>(nullptr, type);
    plan->setLabel(params.label.isEmpty() ? QStringLiteral("Stage Deck") : params.label);
    // The type's schema goes on before the deck's own values, so that applying it cannot replace
    // them.
    plan->applySchemaFromType(type);
    plan->setSchemaFloat(QStringLiteral("width"), params.width);
    plan->setSchemaFloat(QStringLiteral("depth"), params.depth);
    plan->setSchemaFloat(QStringLiteral("height"), params.height);
    plan->setSchemaText(QStringLiteral("deckShape"), params.deckShape);
    dressStageDeckPlan(plan);
    // The plan must be complete by now: label, dimensions, shape and look are set before it is
    // handed over. A null stage is passed on to the caller.
    StageObject *stage = StageObject::build(document, plan, {point.x(), point.y(), 0.0});
    if (stage) {
        // The rotation goes on the finished stage and not on the plan, and only about the z axis.
        stage->setRotation({0.0, 0.0, params.rotation});
        // An empty label leaves the stage with whatever label it has from build, while the plan
        // has already fallen back to "Stage Deck".
        if (!params.label.isEmpty())
            stage->setLabel(params.label);
    }
    return stage;
}

void dressStageDeckPlan(EquipmentObject *plan)
{
    if (!plan)
        return;
    plan->setRepresentation2D(3);
    applyToolDefaults(plan, false);
    // Set after the tool defaults, so that a deck stays closed and takes its class colours
    // whatever those defaults hold.
    plan->appearance().isClosed.setValue(true);
    plan->appearance().useClassFillColor.setValue(true);
    plan->appearance().useClassStrokeColor.setValue(true);
}

// Lists every lighting device in the order of the document's objects, with no check of its patch
// state. The pointers are borrowed from the document, and a null document gives an empty list.
QList<LightingDevice *> patchableFixtures(Document *document)
{
    QList<LightingDevice *> fixtures;
    if (!document)
        return fixtures;
    for (const auto &object : document->objects()) {
        if (auto *device = qobject_cast<LightingDevice *>(object.get()))
            fixtures.append(device);
    }
    return fixtures;
}

} // namespace VRO::Ops
