/*
 * Keeps a placed tag positioned against the object it labels and keeps its children in step with a
 * style. Position runs through anchorFrame, which turns the stored local point into a place and
 * angle, directly or through a viewport; worldForOffset and setOffsetToWorld convert between that
 * frame and the tag's offset, and reanchor applies the result. Children are copied from the style
 * by buildFromStyle or refreshed in place by syncToStyle, and both stamp the style revision that
 * isStale compares. Field overrides sit in two parallel lists, hidden fields in a third.
 */
#include "scene/data/paperwork/DataTagInstance.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/EditableRows.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagAttributeCopy.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ViewportTagBridge.h"

#include <algorithm>
#include <cmath>

namespace VRO {

DataTagInstance::DataTagInstance()
{
    addAttribute(&m_styleLink, QStringLiteral("StyleLink"));
    addAttribute(&m_targetObject, QStringLiteral("TargetObject"));
    addAttribute(&m_viewport, QStringLiteral("Viewport"));
    addAttribute(&m_sourceObjectId, QStringLiteral("SourceObjectId"));
    addAttribute(&m_sourceInstanceId, QStringLiteral("SourceInstanceId"));
    addAttribute(&m_featureId, QStringLiteral("FeatureId"));
    addAttribute(&m_attachLocal, QStringLiteral("AttachLocal"));
    addAttribute(&m_attachmentValid, QStringLiteral("AttachmentValid"));
    addAttribute(&m_placement, QStringLiteral("Placement"));
    addAttribute(&m_tagOffset, QStringLiteral("TagOffset"));
    addAttribute(&m_textUpright, QStringLiteral("TextUpright"));
    addAttribute(&m_overrideKeys, QStringLiteral("OverrideKeys"));
    addAttribute(&m_overrideValues, QStringLiteral("OverrideValues"));
    addAttribute(&m_hiddenFields, QStringLiteral("HiddenFields"));
    addAttribute(&m_builtStyleRevision, QStringLiteral("BuiltStyleRevision"));
    m_label.setValue(QStringLiteral("Data Tag"));
    // recompute leaves this value alone when no viewport is linked, so it has to start out true
    // for a tag placed directly beside its target.
    m_attachmentValid.setValue(true);
    m_textUpright.setValue(true);
}

QString DataTagInstance::typeName() const
{
    return QStringLiteral("DataTagInstance");
}

namespace {

// The anchor point on a target, in its local plan coordinates.
glm::dvec3 anchorOn(const SceneObject &target, const QPointF &point)
{
    const QPointF local = target.worldToLocal(point);
    return {local.x(), local.y(), 0.0};
}

// Rotates a point about the origin by radians, counterclockwise where y points up: (1, 0) turned
// by pi/2 becomes (0, 1). A negative angle undoes the same turn, which setOffsetToWorld relies on.
QPointF turned(const QPointF &p, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {p.x() * c - p.y() * s, p.x() * s + p.y() * c};
}

} // namespace

QList<EditableAttribute> DataTagInstance::editableAttributes() const
{
    QList<EditableAttribute> rows;
    const EditableRowAppender row(rows);
    row("Text Upright", m_textUpright, EditorHint::Auto);
    return rows;
}

void DataTagInstance::onReferencedObjectRemoved(DocumentObject *removed)
{
    CompositeObject::onReferencedObjectRemoved(removed);
    // isDetached wants both a null object and a null id before it calls a tag detached, so the
    // link is cleared here instead of keeping the id of an object that is gone.
    if (removed && m_targetObject.linkedId() == removed->id())
        m_targetObject.clearLink();
}

bool DataTagInstance::leaderActive() const
{
    return m_placement.value() == int(TagPlacement::WithLeader);
}

LeaderSpec DataTagInstance::leaderSpec() const
{
    return m_leader.spec();
}

void DataTagInstance::setLeaderBend(double shoulder, const QPointF &bend)
{
    m_leader.shoulder.setValue(shoulder);
    m_leader.bend.setValue(glm::dvec3(bend.x(), bend.y(), 0.0));
}

bool DataTagInstance::moveLeaderObjectEnd(const QPointF &worldPoint, DocumentObject *target, Viewport *viewport,
                                          bool attach)
{
    // Only a different object is a retarget. Dropping the leader end on the present target, or
    // calling without attach, falls through and just shifts the anchor; the viewport argument is
    // then ignored.
    if (attach && target && target != m_targetObject.linkedObject()) {
        retarget(target, worldPoint, viewport);
        return true;
    }
    const auto *current = qobject_cast<const SceneObject *>(m_targetObject.linkedObject());
    if (!current)
        return false;
    setAttachLocal(anchorOn(*current, worldPoint));
    return true;
}

Asset *DataTagInstance::style() const
{
    return qobject_cast<Asset *>(m_styleLink.linkedObject());
}

DocumentObject *DataTagInstance::target() const
{
    return m_targetObject.linkedObject();
}

// Gives no frame when the target is not a scene object or when the viewport cannot project the
// point. Callers treat that as "no anchor" and leave the tag where it stands.
std::optional<DataTagInstance::AnchorFrame> DataTagInstance::anchorFrame() const
{
    const auto *scene = qobject_cast<const SceneObject *>(m_targetObject.linkedObject());
    if (!scene)
        return std::nullopt;
    // The anchor is stored in the target's local coordinates, so moving or turning the target
    // carries it along without the tag being rewritten.
    const QPointF world = scene->localToWorld(QPointF(m_attachLocal.value().x, m_attachLocal.value().y));
    const double angle = scene->rotation().z;
    const auto *viewport = qobject_cast<const Viewport *>(m_viewport.linkedObject());
    if (!viewport)
        return AnchorFrame{world, angle};
    // A 3D viewport sees the target at its height, so the plan point keeps the target's z.
    const glm::dvec3 model(world.x(), world.y(), scene->worldTransform().location.z);
    const std::optional<QPointF> sheet = ViewportTagBridge::projectPoint(viewport, model);
    if (!sheet)
        return std::nullopt;
    // A point that projects but has no projectable angle still yields a frame, with angle 0.
    return AnchorFrame{*sheet, ViewportTagBridge::projectAngle(viewport, model, angle).value_or(0.0)};
}

void DataTagInstance::retarget(DocumentObject *target, const QPointF &worldPoint, Viewport *viewport)
{
    m_targetObject.setLink(target);
    if (viewport)
        m_viewport.setLink(viewport);
    // A target that is not a scene object leaves the earlier local point in place; anchorFrame
    // returns nothing for such a target, so the point is not used meanwhile.
    if (const auto *scene = qobject_cast<const SceneObject *>(target))
        setAttachLocal(anchorOn(*scene, worldPoint));
    // This is a first answer only. With a viewport linked, the next recompute replaces it by
    // whether the viewport shows the target.
    setAttachmentValid(target != nullptr);
}

QPointF DataTagInstance::objectPointWorld() const
{
    if (const std::optional<AnchorFrame> frame = anchorFrame())
        return frame->point;
    return {location().x, location().y};
}

QPointF DataTagInstance::worldForOffset(const glm::dvec3 &offset) const
{
    const std::optional<AnchorFrame> frame = anchorFrame();
    if (!frame)
        return {location().x, location().y};
    const double s = scale().x == 0.0 ? 1.0 : scale().x;
    // The offset is turned first, then scaled, then added. With the anchor at (100, 50), an angle
    // of pi/2 and scale 2, offset (10, 0) turns to (0, 10), grows to (0, 20) and lands on (100,
    // 70).
    return frame->point + s * turned(QPointF(offset.x, offset.y), frame->angle);
}

// The exact inverse of worldForOffset, so the two must change together. From the example there,
// (100, 70) minus the anchor is (0, 20), turned back (20, 0), and divided by 2 gives (10, 0)
// again. Without an anchor the stored offset stays as it is.
void DataTagInstance::setOffsetToWorld(const QPointF &world)
{
    const std::optional<AnchorFrame> frame = anchorFrame();
    if (!frame)
        return;
    // Counting a zero scale as 1 keeps the division below defined and matches worldForOffset.
    const double s = scale().x == 0.0 ? 1.0 : scale().x;
    const QPointF offset = turned(world - frame->point, -frame->angle) / s;
    m_tagOffset.setValue({offset.x(), offset.y(), 0.0});
}

bool DataTagInstance::reanchor(double tolerance)
{
    const std::optional<AnchorFrame> frame = anchorFrame();
    if (!frame)
        return false;
    const glm::dvec3 at = location();
    // An offset of exactly (0, 0) on a leader tag is read as "not set yet". If the tag stands away
    // from the anchor, its present place becomes the offset; otherwise the code below would pull
    // it onto the anchor. With the anchor at (0, 0), no turn and scale 1, a tag at (30, 40) gets
    // offset (30, 40) and stays. A tag in the other placement is moved to the anchor by a zero
    // offset.
    if (m_placement.value() == int(TagPlacement::WithLeader) && m_tagOffset.value().x == 0.0
        && m_tagOffset.value().y == 0.0
        && (std::abs(at.x - frame->point.x()) > tolerance || std::abs(at.y - frame->point.y()) > tolerance))
        setOffsetToWorld(QPointF(at.x, at.y));
    const QPointF place = worldForOffset(m_tagOffset.value());
    const double angle = m_textUpright.value() ? 0.0 : frame->angle;
    const glm::dvec3 turn = rotation();
    // One tolerance serves both distances and radians. The comparison is strict, so a tolerance of
    // 0 never counts as close enough and the tag is written on each call.
    if (std::abs(at.x - place.x()) < tolerance && std::abs(at.y - place.y()) < tolerance
        && std::abs(turn.z - angle) < tolerance)
        return false;
    // isReanchoring reads true for whatever runs inside the two setters, which lets it tell this
    // move from others. Height and the x and y rotation are passed through unchanged.
    m_reanchoring = true;
    setLocation({place.x(), place.y(), at.z});
    setRotation({turn.x, turn.y, angle});
    m_reanchoring = false;
    return true;
}

void DataTagInstance::clearChildren(Document *document)
{
    if (!document)
        return;
    // The ids are gathered before the links are cleared, because afterwards nothing here leads to
    // the children any more. Clearing first also means the tag no longer links to objects while
    // they are being removed.
    QList<UniqueId> ids;
    for (DocumentObject *child : m_children.linkedObjects()) {
        if (child)
            ids.append(child->id());
    }
    m_children.clearLinks();
    if (!ids.isEmpty())
        document->removeObjects(ids);
}

void DataTagInstance::buildFromStyle(Document *document)
{
    Asset *source = style();
    // All conditions are tested before clearChildren, so a call that cannot build does not cost
    // the tag its present children.
    if (!document || !document->hasActiveTransaction() || !source)
        return;
    clearChildren(document);
    DocumentObject *previous = document->activeContainer();
    auto *space = qobject_cast<GeneralSceneDescription *>(document->containerOf(this));
    // The active container is switched to the space that holds the tag while the copies are made,
    // and put back afterwards. When the tag's container is not such a space, nothing is switched
    // and nothing restored.
    if (space)
        document->setActiveContainer(space);
    // The copies receive the tag's own design layer and object type, not those of the style's
    // children.
    DocumentObject *layer = m_designLayer.linkedObject();
    DocumentObject *type = m_objectType.linkedObject();
    for (DocumentObject *child : source->childObjects().linkedObjects()) {
        if (SceneObject *copy = copyOutOfAsset(qobject_cast<const SceneObject *>(child), document, layer, type))
            addChild(copy);
    }
    if (space)
        document->setActiveContainer(previous);
    m_builtStyleRevision.setValue(source->tagStyleRevision());
}

namespace {

// Whether the tag's children stand one to one, in type, for the style's.
// A group's members are links of its own that a copy by name would point at
// the style's objects, so a group always takes a rebuild.
bool childrenMatch(const std::vector<DocumentObject *> &mine, const std::vector<DocumentObject *> &theirs)
{
    if (mine.size() != theirs.size())
        return false;
    // Pairs go by position, not by id or name. Two children of the same type that swapped places
    // in the style still match, and the attribute copy then gives each the other's values. Two
    // empty lists match as well.
    for (size_t i = 0; i < mine.size(); ++i) {
        const auto *child = qobject_cast<const SceneObject *>(mine[i]);
        const auto *model = qobject_cast<const SceneObject *>(theirs[i]);
        if (!child || !model || child->typeName() != model->typeName() || qobject_cast<const SceneGroup *>(model))
            return false;
    }
    return true;
}

// A copy by name that records each changed value in the open transaction.
void copyAttributes(const SceneObject *from, SceneObject *to)
{
    // These attributes say where the tag's child belongs and how it is sorted. Copying
    // ParentAsset, for instance, would hand the child the style child's parent link.
    static const QStringList kept{QStringLiteral("SortKey"), QStringLiteral("DesignLayer"),
                                  QStringLiteral("ObjectType"), QStringLiteral("ParentAsset"),
                                  QStringLiteral("ParentGroup"), QStringLiteral("ModifiedAt")};
    for (const Attribute *source : from->attributes()) {
        if (kept.contains(source->name()))
            continue;
        Attribute *attribute = to->attributeByName(source->name());
        if (!attribute || attribute->typeName() != source->typeName())
            continue;
        setAttributeRecorded(attribute, source->toVariant());
    }
}

} // namespace

// Tests for a different revision, not a higher one. A tag whose style is missing is not stale,
// since there is nothing to rebuild from.
bool DataTagInstance::isStale() const
{
    const Asset *source = style();
    return source && m_builtStyleRevision.value() != DataTagStyle::revision(source);
}

FieldContext DataTagInstance::fieldContext() const
{
    FieldContext context;
    context.document = document();
    context.object = DataTagFields::fieldHost(target());
    return context;
}

void DataTagInstance::setFieldOverride(const QString &key, const QString &value)
{
    if (key.isEmpty())
        return;
    // The lists are parallel: values[i] belongs to keys[i]. With keys [a, b] and values [1, 2],
    // setting b to 3 gives [1, 3] and leaves the keys alone, while setting c to 4 appends to both.
    std::vector<QString> keys = m_overrideKeys.value();
    std::vector<QString> values = m_overrideValues.value();
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found != keys.end()) {
        const size_t at = size_t(found - keys.begin());
        if (values.size() > at)
            values[at] = value;
        else
            values.push_back(value);
        m_overrideValues.setValue(values);
        return;
    }
    keys.push_back(key);
    values.push_back(value);
    m_overrideKeys.setValue(keys);
    m_overrideValues.setValue(values);
}

// Rebuilds both lists without the key, dropping repeated entries too, and fills a missing value
// with empty text so the results have equal length. Keys [a, b] with values [1] become [b] and
// [""] when a is cleared.
void DataTagInstance::clearFieldOverride(const QString &key)
{
    const std::vector<QString> &keys = m_overrideKeys.value();
    const std::vector<QString> &values = m_overrideValues.value();
    std::vector<QString> keptKeys, keptValues;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key)
            continue;
        keptKeys.push_back(keys[i]);
        keptValues.push_back(i < values.size() ? values[i] : QString());
    }
    // Writing waits until the loop has finished, so the lists being read do not change halfway.
    m_overrideKeys.setValue(keptKeys);
    m_overrideValues.setValue(keptValues);
}

void DataTagInstance::setFieldHidden(const QString &key, bool hidden)
{
    if (key.isEmpty())
        return;
    std::vector<QString> keys = m_hiddenFields.value();
    const bool present = std::find(keys.begin(), keys.end(), key) != keys.end();
    // The list is written only when membership changes. Unhiding erases repeated entries of the
    // key as well.
    if (hidden && !present) {
        keys.push_back(key);
        m_hiddenFields.setValue(keys);
    } else if (!hidden && present) {
        keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
        m_hiddenFields.setValue(keys);
    }
}

bool DataTagInstance::syncToStyle(Document *document)
{
    Asset *source = style();
    if (!document || !document->hasActiveTransaction() || !source)
        return false;
    const std::vector<DocumentObject *> theirs = source->childObjects().linkedObjects();
    const std::vector<DocumentObject *> mine = m_children.linkedObjects();
    if (!childrenMatch(mine, theirs)) {
        buildFromStyle(document);
        return true;
    }
    // Neither cast can fail here: childrenMatch has just checked that each pair consists of scene
    // objects and that both lists are equally long.
    for (size_t i = 0; i < mine.size(); ++i)
        copyAttributes(qobject_cast<const SceneObject *>(theirs[i]), qobject_cast<SceneObject *>(mine[i]));
    m_builtStyleRevision.setValue(source->tagStyleRevision());
    return true;
}

void DataTagInstance::foldPlacementIntoOffset()
{
    // Used after the tag has been moved by other means: the next reanchor then computes this same
    // place instead of pulling the tag back.
    setOffsetToWorld(QPointF(location().x, location().y));
}

bool DataTagInstance::isDetached() const
{
    if (!m_targetObject.linkedObject() && m_targetObject.linkedId().isNull())
        return true;
    // A target id that does not resolve to an object reaches this line and gives false.
    return m_targetObject.linkedObject() && m_viewport.linkedObject() && !m_attachmentValid.value();
}

void DataTagInstance::recompute()
{
    CompositeObject::recompute();
    const auto *viewport = qobject_cast<const Viewport *>(m_viewport.linkedObject());
    if (!viewport)
        return;
    const UniqueId targetId = m_targetObject.linkedId();
    const bool valid = !targetId.isNull() && ViewportTagBridge::shows(viewport, targetId);
    // An unchanged value stays unwritten, so a recompute never dirties the document.
    if (valid != m_attachmentValid.value())
        setAttachmentValid(valid);
}

QHash<QString, QString> DataTagInstance::overrideMap() const
{
    QHash<QString, QString> map;
    const auto &keys = m_overrideKeys.value();
    const auto &values = m_overrideValues.value();
    // Later entries overwrite earlier ones: keys [a, "", a] with values [1, 2, 3] give only a = 3.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i].isEmpty())
            map.insert(keys[i], i < values.size() ? values[i] : QString());
    }
    return map;
}

QSet<QString> DataTagInstance::hiddenSet() const
{
    QSet<QString> set;
    for (const QString &key : m_hiddenFields.value()) {
        if (!key.isEmpty())
            set.insert(key);
    }
    return set;
}

} // namespace VRO
