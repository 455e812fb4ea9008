/*
 * Recognises, builds, copies and upgrades the assets that serve as data tag styles, and finds the
 * tags that depend on them. A style is an ordinary Asset with a flag, a format number (0 legacy, 1
 * graphic) and child objects that form its graphic. The functions keep no state of their own: they
 * read and write the asset and ask the document's dependency graph for tags. createFromSelection,
 * createEmpty and duplicate open and commit a transaction themselves, syncTags and upgradeLegacy
 * return early unless one is already open, and buildFromObjects opens none.
 */
#include "scene/data/paperwork/DataTagStyle.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/AssetFromObjects.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/LegacyDataTag.h"

#include <memory>

namespace VRO {

namespace {

// A new, empty data tag style asset of the given stored format.
Asset *addStyleAsset(Document *document, const QString &name, int format)
{
    auto *style = document->addObject<Asset>();
    style->setName(name);
    style->setDataTagStyle(true);
    style->setDataTagStyleFormat(format);
    return style;
}

} // namespace

bool DataTagStyle::isStyle(const Asset *asset)
{
    return asset && asset->isDataTagStyle();
}

bool DataTagStyle::isGraphic(const Asset *asset)
{
    // A format other than 0 or 1 is neither graphic nor legacy, so this test and isLegacy are not
    // opposites.
    return isStyle(asset) && asset->dataTagStyleFormat() == 1;
}

bool DataTagStyle::isLegacy(const Asset *asset)
{
    return isStyle(asset) && asset->dataTagStyleFormat() == 0;
}

void DataTagStyle::markGraphic(Asset *asset)
{
    // Writes the format number alone; an asset without the style flag still fails isGraphic
    // afterwards.
    if (asset)
        asset->setDataTagStyleFormat(1);
}

int DataTagStyle::revision(const Asset *asset)
{
    return asset ? asset->tagStyleRevision() : 0;
}

bool DataTagStyle::appliesTo(const Asset *style, const DocumentObject *object)
{
    if (!style)
        return false;
    // A filter of blanks trims to nothing and so counts as empty. A null object passes whatever
    // the filter says.
    const QString filter = style->tagAppliesTo().trimmed();
    if (filter.isEmpty() || !object)
        return true;
    const auto *scene = qobject_cast<const SceneObject *>(object);
    // From here on the filter is not empty, so an object that is no scene object, or that has no
    // linked type, does not match.
    const auto *type = scene ? qobject_cast<const ObjectType *>(scene->objectTypeLink().linkedObject()) : nullptr;
    if (!type)
        return false;
    // The path matches on a part, the label only as a whole: "wash" is found in a path containing
    // "Moving Wash", but does not equal a label "Moving Wash".
    return type->displayPath().contains(filter, Qt::CaseInsensitive)
           || type->label().compare(filter, Qt::CaseInsensitive) == 0;
}

QList<DataTagInstance *> DataTagStyle::tagsUsing(Document *document, const Asset *style)
{
    QList<DataTagInstance *> tags;
    if (!document || !style)
        return tags;
    // The graph gives the ids of whatever depends on the style, and the style's own parts link to
    // it too, so the cast and the style comparison pick out the tags built from it.
    for (const UniqueId &id : document->dependencyGraph().dependents(style->id())) {
        auto *tag = qobject_cast<DataTagInstance *>(document->objectById(id));
        if (tag && tag->style() == style)
            tags.append(tag);
    }
    return tags;
}

int DataTagStyle::syncTags(Document *document, Asset *style)
{
    if (!document || !style || !document->hasActiveTransaction())
        return 0;
    // The revision moves before the loop, so a tag that reads it while syncing sees the new
    // number. It moves on even when no tag uses the style.
    if (auto *revision = dynamic_cast<AttributeInt *>(style->attributeByName(QStringLiteral("TagStyleRevision"))))
        revision->setValue(revision->value() + 1);
    int changed = 0;
    for (DataTagInstance *tag : tagsUsing(document, style))
        changed += tag->syncToStyle(document) ? 1 : 0;
    return changed;
}

QList<DataTagInstance *> DataTagStyle::tagsOn(Document *document, const DocumentObject *object, const Asset *style)
{
    QList<DataTagInstance *> tags;
    if (!document || !object)
        return tags;
    for (const UniqueId &id : document->dependencyGraph().dependents(object->id())) {
        auto *tag = qobject_cast<DataTagInstance *>(document->objectById(id));
        // An object can have dependents that are not tags, or tags that refer to it other than as
        // their target; neither belongs in the result.
        if (tag && tag->target() == object && (!style || tag->style() == style))
            tags.append(tag);
    }
    return tags;
}

Asset *DataTagStyle::buildFromObjects(Document *document, const QList<SceneObject *> &given,
                                      const std::optional<glm::dvec3> &anchor)
{
    QList<SceneObject *> objects = given;
    objects.removeAll(nullptr);
    if (!document || objects.isEmpty())
        return nullptr;
    // Measured before the loop below, since moving the first object would already shift the united
    // bounds.
    const QRectF united = unitedWorldBounds(objects);
    // Stays at zero when there is no anchor and the bounds have neither width nor height. Z is
    // zero for the default centre, so heights are kept: with the centre at (500, 200), an object
    // at (600, 250, 30) moves to (100, 50, 30).
    glm::dvec3 origin(0.0);
    if (anchor)
        origin = *anchor;
    else if (!united.isNull())
        origin = glm::dvec3(united.center().x(), united.center().y(), 0.0);

    Asset *style = addStyleAsset(document, QStringLiteral("Data Tag Style"), 1);
    for (SceneObject *object : std::as_const(objects)) {
        object->setLocation(object->location() - origin);
        // Leaving the group also takes the object off the group's list, so
        // the group neither keeps nor draws a child that no longer names it.
        if (auto *group = qobject_cast<SceneGroup *>(object->parentGroupLink().linkedObject()))
            group->childrenLink().removeAllLinksTo(object);
        object->parentGroupLink().clearLink();
        object->designLayerLink().clearLink();
        object->parentAssetLink().setLink(style);
        // Membership is held on both sides, the object's parent asset link and the style's child
        // list, so the two must change together.
        style->childObjects().addLink(object);
    }
    return style;
}

Asset *DataTagStyle::createFromSelection(Document *document, const QList<SceneObject *> &objects)
{
    // Makes the same test as buildFromObjects, nulls included, before the transaction opens;
    // otherwise a list holding nothing but nulls would open and commit a transaction with no
    // change in it.
    if (!document || objects.isEmpty() || objects.count(nullptr) == objects.size())
        return nullptr;
    document->openTransaction(QStringLiteral("Create Data Tag Style"));
    Asset *style = buildFromObjects(document, objects);
    document->commitTransaction();
    return style;
}

Asset *DataTagStyle::createEmpty(Document *document, const QString &name)
{
    if (!document)
        return nullptr;
    document->openTransaction(QStringLiteral("New Data Tag Style"));
    Asset *style = addStyleAsset(document, name.isEmpty() ? QStringLiteral("Data Tag Style") : name, 1);
    document->commitTransaction();
    return style;
}

Asset *DataTagStyle::duplicate(Document *document, const Asset *source)
{
    if (!document || !source)
        return nullptr;
    document->openTransaction(QStringLiteral("Duplicate Data Tag Style"));
    // The source's format is passed on, so a copy of a legacy style is still legacy and can be
    // upgraded later.
    Asset *style = addStyleAsset(document, source->name() + QStringLiteral(" copy"), source->dataTagStyleFormat());
    style->setTagAppliesTo(source->tagAppliesTo());
    static const QString placementKey = QStringLiteral("TagPlacement");
    // The placement is copied as the raw attribute value. When either asset lacks the attribute,
    // the copy keeps what it was created with.
    auto *placementFrom = dynamic_cast<AttributeInt *>(source->attributeByName(placementKey));
    auto *placementTo = dynamic_cast<AttributeInt *>(style->attributeByName(placementKey));
    if (placementFrom && placementTo)
        placementTo->setValue(placementFrom->value());
    style->setTagDefaultOffset(source->tagDefaultOffset());
    style->setTagTextUpright(source->tagTextUpright());
    style->tagLeader().setSpec(source->tagLeader().spec());
    for (DocumentObject *child : source->childObjects().linkedObjects()) {
        auto *part = qobject_cast<SceneObject *>(child);
        // A child that is no scene object, or whose duplicate comes back null, is left out and the
        // rest are still copied.
        SceneObject *copy = part ? part->duplicate(document) : nullptr;
        if (!copy)
            continue;
        // Set explicitly, so the copy sits where the source part does, whatever location
        // duplicate() gave it.
        copy->setLocation(part->location());
        copy->parentGroupLink().clearLink();
        copy->designLayerLink().clearLink();
        copy->parentAssetLink().setLink(style);
        style->childObjects().addLink(copy);
    }
    document->commitTransaction();
    return style;
}

bool DataTagStyle::upgradeLegacy(Document *document, Asset *style)
{
    // A null style is turned away by isLegacy, which tests for it.
    if (!document || !document->hasActiveTransaction() || !isLegacy(style))
        return false;
    DataTag *legacy = nullptr;
    for (DocumentObject *child : style->childObjects().linkedObjects()) {
        // The assignment leaves `legacy` null for a child of another class, so without a match the
        // block below is skipped and just the format changes.
        if ((legacy = qobject_cast<DataTag *>(child)))
            break;
    }
    if (legacy) {
        // A style's part belongs to no space and no layer.
        auto owned = std::make_unique<TextObject>();
        // Taken before ownership moves to the document, because `owned` is empty after the move.
        TextObject *text = owned.get();
        text->setOwnerDocument(document);
        document->addObject(std::unique_ptr<DocumentObject>(std::move(owned)));
        text->setLocation(legacy->location());
        text->setWidth(legacy->width());
        text->setHeight(legacy->height());
        LegacyDataTag::copyTextInto(*legacy, *text);
        text->parentAssetLink().setLink(style);
        style->childObjects().addLink(text);
        // Read, changed and written back, so settings that copyLeaderInto does not touch keep the
        // style's values.
        LeaderSpec leader = style->tagLeader().spec();
        LegacyDataTag::copyLeaderInto(*legacy, leader);
        style->tagLeader().setSpec(leader);
        // The text and leader have been copied by now, so the old tag can go. It is unlinked
        // first, so that the style does not list an object that has been removed.
        style->childObjects().removeAllLinksTo(legacy);
        document->removeObjects({legacy->id()});
    }
    markGraphic(style);
    return true;
}

} // namespace VRO
