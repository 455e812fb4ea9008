/*
 * Creates title block parts, which are ordinary assets recognised by a flag attribute. Parts start
 * either empty or from existing objects, which are moved into the new asset around a chosen
 * origin; for a selection, design text is turned into paper text first. The two create functions
 * wrap their work in a transaction of their own, while buildTitleBlockPartFromObjects opens none,
 * so a caller can make it part of a larger step.
 */
#include "scene/data/paperwork/TitleBlockParts.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/AssetFromObjects.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/rig/Actor.h"

namespace VRO {

namespace {

template <typename Kind, typename Value>
void setNamed(Asset *asset, const char *name, const Value &value)
{
    // An attribute that is missing or of another kind fails the cast, and the value is dropped
    // silently.
    if (auto *attribute = dynamic_cast<Kind *>(asset->attributeByName(QString::fromLatin1(name))))
        attribute->setValue(value);
}

// Deeper nesting stays at the design scale; it also bounds the walk should
// a damaged file make a group contain itself.
constexpr int kMaxPaperTextDepth = 32;

void convertTreeToPaperText(DocumentObject *object, int depth)
{
    if (!object || depth > kMaxPaperTextDepth)
        return;
    TextScale::convertDesignTextToPaper(object);
    if (auto *group = qobject_cast<SceneGroup *>(object)) {
        const std::vector<DocumentObject *> children = group->childrenLink().linkedObjects();
        for (DocumentObject *child : children)
            convertTreeToPaperText(child, depth + 1);
    }
}

} // namespace

bool isTitleBlockPartAsset(const Asset *asset)
{
    const auto *flag =
        asset ? dynamic_cast<const AttributeBool *>(asset->attributeByName(QStringLiteral("IsTitleBlockPart"))) : nullptr;
    return flag && flag->value();
}

void markAsTitleBlockPart(Asset *asset)
{
    if (!asset)
        return;
    // This also resets stretch settings the asset already had, so a part that should stretch must
    // be set up after this call.
    setNamed<AttributeBool>(asset, "IsTitleBlockPart", true);
    setNamed<AttributeBool>(asset, "StretchEnabled", false);
    setNamed<AttributeInt>(asset, "StretchAxis", 0);
    setNamed<AttributeFloat>(asset, "StretchLinePosition", 0.0);
    setNamed<AttributeFloat>(asset, "StretchLinePositionV", 0.0);
    setNamed<AttributeFloat>(asset, "MinimumWidth", 0.0);
    setNamed<AttributeFloat>(asset, "MinimumHeight", 0.0);
}

Asset *createEmptyTitleBlockPart(Document *document)
{
    if (!document)
        return nullptr;
    document->openTransaction(QStringLiteral("New Title Block Part"));
    auto *part = document->addObject<Asset>();
    part->setName(QStringLiteral("Title Block Part"));
    markAsTitleBlockPart(part);
    document->commitTransaction();
    return part;
}

Asset *buildTitleBlockPartFromObjects(Document *document, const QList<SceneObject *> &given, Actor **placedActor,
                                      const std::optional<glm::dvec3> &origin, bool placeActor)
{
    QList<SceneObject *> objects = given;
    objects.removeAll(nullptr);
    if (placedActor)
        *placedActor = nullptr;
    if (!document || objects.isEmpty())
        return nullptr;
    // The bounds and the layer are read before moveObjectsIntoAsset takes the objects over. Bounds
    // from (100, 50) to (400, 250) give the anchor (400, 250, 0); with no origin given and null
    // bounds it stays at the world origin.
    const QRectF united = unitedWorldBounds(objects);
    glm::dvec3 anchor(0.0);
    if (origin)
        anchor = *origin;
    else if (!united.isNull())
        anchor = glm::dvec3(united.right(), united.bottom(), 0.0);
    DocumentObject *layer = objects.first()->designLayerLink().linkedObject();

    auto *part = document->addObject<Asset>();
    part->setName(QStringLiteral("Title Block Part"));
    markAsTitleBlockPart(part);
    moveObjectsIntoAsset(part, objects, anchor);
    Actor *actor = placeActor ? placeActorOfAsset(document, part, anchor, layer) : nullptr;
    if (placedActor)
        *placedActor = actor;
    return part;
}

Asset *createTitleBlockPartFromSelection(Document *document, const QList<SceneObject *> &objects, Actor **placedActor)
{
    if (placedActor)
        *placedActor = nullptr;
    // A list of nothing but nulls is turned away here too, because the builder would reject it
    // after the undo step was already open.
    if (!document || objects.isEmpty() || objects.count(nullptr) == objects.size())
        return nullptr;
    document->openTransaction(QStringLiteral("Create Title Block Part"));
    // Text is converted before the build, so the default origin comes from the bounds of the
    // converted text.
    for (SceneObject *object : objects)
        if (object && !TextScale::isPaperText(object))
            convertTreeToPaperText(object, 0);
    Asset *part = buildTitleBlockPartFromObjects(document, objects, placedActor, std::nullopt, true);
    document->commitTransaction();
    return part;
}

} // namespace VRO
