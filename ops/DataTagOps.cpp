#include "ops/DataTagOps.h"

#include "ops/OperationTransaction.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/DrawnBounds.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/RigMemberObject.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace VRO::Ops {

namespace {

constexpr double kReanchorTolerance = 1e-6;
constexpr double kRadii[] = {1.0, 1.5, 2.0, 2.75, 3.5};
constexpr double kAngles[] = {0.0, 45.0, -45.0, 90.0, -90.0, 135.0, -135.0, 180.0};

// Paper tags are 1:1; a model scale that is not positive (or not a number)
// counts as 1. An infinite one passes "greater than 0" and would scale the tag
// without bound: the callers refuse it.
double tagScale(const Viewport *viewport, double modelScale)
{
    if (viewport)
        return 1.0;
    return modelScale > 0.0 ? modelScale : 1.0;
}

// A tag seen through a viewport belongs on the viewport's sheet, and a
// model tag beside its target, whatever space the user has active: in any
// other space its sheet or model coordinates would put it where nobody sees it.
DocumentObject *homeSpace(const Document *document, const DocumentObject *target, const Viewport *viewport)
{
    DocumentObject *space = document->containerOf(viewport ? static_cast<const DocumentObject *>(viewport) : target);
    return qobject_cast<GeneralSceneDescription *>(space) ? space : document->activeContainer();
}

DataTagInstance *newTag(Document *document, Asset *style, DocumentObject *target, Viewport *viewport,
                        TagPlacement placement, double scale)
{
    DocumentObject *active = document->activeContainer();
    document->setActiveContainer(homeSpace(document, target, viewport));
    auto *tag = document->addObject<DataTagInstance>();
    document->setActiveContainer(active);
    tag->styleLink().setLink(style);
    if (target)
        tag->targetLink().setLink(target);
    if (viewport)
        tag->viewportLink().setLink(viewport);
    if (target && viewport)
        tag->setSourceObjectId(target->id().toString());
    tag->setAttachmentValid(target != nullptr);
    tag->setPlacement(int(placement));
    tag->leader().setSpec(style->tagLeader().spec());
    tag->setTextUpright(style->tagTextUpright());
    tag->setScale({scale, scale, 1.0});
    return tag;
}

bool collides(const QRectF &r, const QRectF &o)
{
    return !(o.x() + o.width() <= r.x() - 1.0 || r.x() + r.width() + 1.0 <= o.x()
             || o.y() + o.height() <= r.y() - 1.0 || r.y() + r.height() + 1.0 <= o.y());
}

// What a new tag keeps clear of: boxes, and the plan outlines of members
// (a box about a diagonal truss would bar far more than the truss).
struct Occupied
{
    std::vector<QRectF> boxes;
    std::vector<QPolygonF> outlines;

    void add(const QRectF &bounds)
    {
        if (bounds.width() > 0.0 && bounds.height() > 0.0)
            boxes.push_back(bounds);
    }

    void addMember(const RigMemberObject &member)
    {
        const std::vector<glm::dvec3> line = member.centreLineWorld();
        // The chords stand on the profile's corners, half of each outside it.
        const double half = (member.memberWidth() + std::max(0.0, member.memberChordDiameter())) / 2.0;
        if (!(half > 0.0) || !std::isfinite(half))
            return;
        for (size_t i = 1; i < line.size(); ++i) {
            const QPointF a(line[i - 1].x, line[i - 1].y), b(line[i].x, line[i].y);
            const QPointF along = b - a;
            const double length = std::hypot(along.x(), along.y());
            if (!(length > 0.0) || !std::isfinite(length))
                continue;
            const QPointF side = QPointF(-along.y(), along.x()) * (half / length);
            outlines.push_back(QPolygonF({a + side, b + side, b - side, a - side, a + side}));
        }
    }

    bool blocks(const QRectF &r) const
    {
        if (std::any_of(boxes.begin(), boxes.end(), [&](const QRectF &o) { return collides(r, o); }))
            return true;
        const QPolygonF grown(r.adjusted(-1.0, -1.0, 1.0, 1.0));
        return std::any_of(outlines.begin(), outlines.end(), [&](const QPolygonF &o) { return grown.intersects(o); });
    }
};

bool sameViewport(const DataTagInstance *tag, const Viewport *viewport)
{
    return tag->viewportLink().linkedObject() == viewport;
}

// In model space: the targets, the trusses and pipes, the model's tags and
// the free-standing texts; on a sheet only the tags of the viewport. The
// tag being placed is not in the way of itself.
Occupied occupiedFor(const Document *document, const QList<DocumentObject *> &targets, const Viewport *viewport,
                     const DataTagInstance *placing = nullptr)
{
    Occupied occupied;
    if (!viewport) {
        for (const DocumentObject *target : targets) {
            if (const auto *scene = qobject_cast<const SceneObject *>(target))
                occupied.add(scene->worldBounds());
        }
    }
    for (const auto &object : document->objects()) {
        if (const auto *tag = qobject_cast<const DataTagInstance *>(object.get())) {
            if (tag != placing && sameViewport(tag, viewport))
                occupied.add(DrawnBounds::of(tag));
        } else if (viewport) {
            continue;
        } else if (const auto *member = qobject_cast<const RigMemberObject *>(object.get())) {
            occupied.addMember(*member);
        } else if (const auto *text = qobject_cast<const TextObject *>(object.get())) {
            if (!text->parentGroupLink().linkedObject() && !text->parentAssetLink().linkedObject())
                occupied.add(DrawnBounds::of(text));
        }
    }
    return occupied;
}

// Moves a tag built at the default offset `d` to the first candidate about
// its target that is clear (d itself first, then turned and farther out),
// and keeps d when none is.
void moveToFreeOffset(DataTagInstance *tag, const glm::dvec3 &d, const Occupied &occupied)
{
    const QRectF bounds = DrawnBounds::of(tag);
    const QPointF relative(bounds.x() - tag->location().x, bounds.y() - tag->location().y);
    for (double k : kRadii) {
        for (double degrees : kAngles) {
            const double theta = degrees * std::numbers::pi / 180.0;
            const glm::dvec3 candidate(k * (d.x * std::cos(theta) - d.y * std::sin(theta)),
                                       k * (d.x * std::sin(theta) + d.y * std::cos(theta)), 0.0);
            if (occupied.blocks(QRectF(tag->worldForOffset(candidate) + relative, bounds.size())))
                continue;
            if (candidate.x != d.x || candidate.y != d.y) {
                tag->setTagOffset({candidate.x, candidate.y, 0.0});
                tag->reanchor(kReanchorTolerance);
            }
            return;
        }
    }
}

} // namespace

DataTagInstance *placeDataTag(Document *document, const TagPlacementRequest &request)
{
    if (!document || !DataTagStyle::isStyle(request.style))
        return nullptr;
    if (!allFinite({tagScale(request.viewport, request.modelScale), request.objectPoint.x(), request.objectPoint.y()})
        || (request.placement != TagPlacement::Offset && !allFinite({request.tagPoint.x(), request.tagPoint.y()})))
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Place Data Tag"));
    DataTagStyle::upgradeLegacy(document, request.style);
    DataTagInstance *tag = newTag(document, request.style, request.target, request.viewport, request.placement,
                                  tagScale(request.viewport, request.modelScale));
    if (const auto *scene = qobject_cast<const SceneObject *>(request.target)) {
        const QPointF local = scene->worldToLocal(request.objectPoint);
        tag->setAttachLocal({local.x(), local.y(), 0.0});
    }
    if (request.placement == TagPlacement::Offset) {
        tag->setTagOffset(request.style->tagDefaultOffset());
    } else {
        tag->setLocation({request.tagPoint.x(), request.tagPoint.y(), 0.0});
        tag->setOffsetToWorld(request.tagPoint);
    }
    tag->buildFromStyle(document);
    tag->reanchor(kReanchorTolerance);
    // A tag hung at the style's offset takes the room that is free there,
    // as every tag of one "Tag All" does; one put by hand stays put.
    if (request.placement == TagPlacement::Offset && request.target) {
        moveToFreeOffset(tag, request.style->tagDefaultOffset(),
                         occupiedFor(document, {request.target}, request.viewport, tag));
    }
    return tag;
}

TagAllResult tagAll(Document *document, const TagAllRequest &request)
{
    TagAllResult result;
    if (!document || !DataTagStyle::isStyle(request.style) || !std::isfinite(tagScale(request.viewport, request.modelScale)))
        return result;
    QList<DocumentObject *> toTag;
    for (DocumentObject *target : request.targets) {
        if (!target)
            continue;
        if (!DataTagStyle::appliesTo(request.style, target)) {
            ++result.skippedFilter;
            continue;
        }
        bool tagged = false;
        for (const DataTagInstance *tag : DataTagStyle::tagsOn(document, target, request.style))
            tagged = tagged || sameViewport(tag, request.viewport);
        if (tagged) {
            ++result.skippedExisting;
            continue;
        }
        toTag.append(target);
    }
    if (toTag.isEmpty())
        return result;

    OperationTransaction transaction(document, QStringLiteral("Tag All"));
    DataTagStyle::upgradeLegacy(document, request.style);
    const double scale = tagScale(request.viewport, request.modelScale);

    Occupied occupied = occupiedFor(document, request.targets, request.viewport);
    glm::dvec3 d = request.style->tagDefaultOffset();
    if (d.x == 0.0 && d.y == 0.0)
        d = {0.0, -60.0, 0.0};
    for (DocumentObject *target : toTag) {
        DataTagInstance *tag = newTag(document, request.style, target, request.viewport, request.placement, scale);
        tag->setAttachLocal({0.0, 0.0, 0.0});
        tag->setTagOffset(d);
        tag->buildFromStyle(document);
        tag->reanchor(kReanchorTolerance);
        moveToFreeOffset(tag, d, occupied);
        occupied.add(DrawnBounds::of(tag));
        ++result.created;
    }
    return result;
}

} // namespace VRO::Ops
