#include "ops/DataTagOps.h"

#include "ops/OperationTransaction.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/Viewport.h"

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

void occupy(std::vector<QRectF> &occupied, const QRectF &bounds)
{
    if (bounds.width() > 0.0 && bounds.height() > 0.0)
        occupied.push_back(bounds);
}

bool sameViewport(const DataTagInstance *tag, const Viewport *viewport)
{
    return tag->viewportLink().linkedObject() == viewport;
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

    std::vector<QRectF> occupied;
    if (!request.viewport) {
        for (const DocumentObject *target : request.targets) {
            if (const auto *scene = qobject_cast<const SceneObject *>(target))
                occupy(occupied, scene->worldBounds());
        }
    }
    for (const auto &object : document->objects()) {
        if (const auto *tag = qobject_cast<const DataTagInstance *>(object.get())) {
            if (sameViewport(tag, request.viewport))
                occupy(occupied, tag->worldBounds());
        } else if (!request.viewport) {
            const auto *text = qobject_cast<const TextObject *>(object.get());
            if (text && !text->parentGroupLink().linkedObject() && !text->parentAssetLink().linkedObject())
                occupy(occupied, text->worldBounds());
        }
    }

    glm::dvec3 d = request.style->tagDefaultOffset();
    if (d.x == 0.0 && d.y == 0.0)
        d = {0.0, -60.0, 0.0};
    for (DocumentObject *target : toTag) {
        DataTagInstance *tag = newTag(document, request.style, target, request.viewport, request.placement, scale);
        tag->setAttachLocal({0.0, 0.0, 0.0});
        tag->setTagOffset(d);
        tag->buildFromStyle(document);
        tag->reanchor(kReanchorTolerance);

        const QRectF bounds = tag->worldBounds();
        const QPointF relative(bounds.x() - tag->location().x, bounds.y() - tag->location().y);
        glm::dvec3 chosen = d;
        bool found = false;
        for (double k : kRadii) {
            for (double degrees : kAngles) {
                const double theta = degrees * std::numbers::pi / 180.0;
                const glm::dvec3 candidate(k * (d.x * std::cos(theta) - d.y * std::sin(theta)),
                                           k * (d.x * std::sin(theta) + d.y * std::cos(theta)), 0.0);
                const QPointF p = tag->worldForOffset(candidate);
                const QRectF r(p + relative, bounds.size());
                const bool blocked = std::any_of(occupied.begin(), occupied.end(),
                                                 [&](const QRectF &o) { return collides(r, o); });
                if (!blocked) {
                    chosen = candidate;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
        if (chosen.x != d.x || chosen.y != d.y) {
            tag->setTagOffset({chosen.x, chosen.y, 0.0});
            tag->reanchor(kReanchorTolerance);
        }
        occupy(occupied, tag->worldBounds());
        ++result.created;
    }
    return result;
}

} // namespace VRO::Ops
