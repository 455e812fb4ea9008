#include "canvas/ContentFraming.h"

#include "platform/turns/TurnQueue.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/CategoryVisibility.h"
#include "render2d/providers/ViewProvider.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/FramedExtent.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/WorldBoundsMemo.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/rig/Actor.h"

#include <QElapsedTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace VRO {

struct ContentFraming::Measure
{
    struct Member
    {
        UniqueId id;
        const QObject *object;
        const SceneObject *scene;
        bool actor;
        QRectF bounds;
    };
    // In the providers' order, which the union's rounding depends on.
    QList<UniqueId> ids;
    qsizetype gathered = 0;
    bool sorted = false;
    std::vector<Member> members;
    // Measured in the order the objects lie in memory, not the providers'
    // hash order: neighbours share pages, so fewer of the walks' reads go
    // cold.
    std::vector<Member *> byAddress;
    size_t next = 0;
    // Over turns: each member is looked up again, as it may be gone; the
    // view it was begun for, and how many providers there were.
    bool checked = false;
    bool begun = false;
    bool stale = false;
    CanvasCamera camera;
    qsizetype providers = 0;
    int restarts = 0;
    std::function<void(bool)> done;
    std::function<bool()> hidden;

    QRectF united() const
    {
        QRectF rect(0.0, 0.0, 0.0, 0.0);
        bool any = false;
        for (const Member &m : members) {
            const QRectF &b = m.bounds;
            if (!(b.width() > 0.0) && !(b.height() > 0.0))
                continue;
            rect = any ? rect.united(b) : b;
            any = true;
        }
        return rect;
    }

    // At most one object that stands alone (not placed by another) among
    // what shows: a lone symbol with whatever hangs on it.
    bool lone() const
    {
        int tops = 0;
        for (const Member &m : members)
            if ((m.bounds.width() > 0.0 || m.bounds.height() > 0.0) && !m.scene->placementParent() && ++tops > 1)
                return false;
        return true;
    }
};

void ContentFraming::begin(Measure &measure) const
{
    // The providers' order, taken at once: their objects are read a slice
    // at a time.
    measure.ids = providers.keys();
    measure.gathered = 0;
    measure.sorted = false;
    measure.members.clear();
    measure.members.reserve(size_t(measure.ids.size()));
    measure.byAddress.clear();
    measure.next = 0;
    measure.stale = false;
    measure.providers = providers.size();
}

bool ContentFraming::gather(Measure &measure, qint64 budgetNs) const
{
    ClassKinds<2> kinds({&SceneObject::staticMetaObject, &Actor::staticMetaObject});
    QElapsedTimer clock;
    clock.start();
    const qsizetype count = measure.ids.size();
    while (measure.gathered < count) {
        const UniqueId &id = measure.ids[measure.gathered++];
        if (const ViewProvider *provider = providers.value(id)) {
            QObject *object = provider->object();
            const unsigned kind = kinds.of(object);
            if (kind & ClassKinds<2>::bit(0))
                measure.members.push_back(
                    {id, object, ClassKinds<2>::as<SceneObject>(object), bool(kind & ClassKinds<2>::bit(1)), QRectF()});
        } else {
            measure.stale = true;
        }
        if (budgetNs >= 0 && (oneObjectSlices || clock.nsecsElapsed() >= budgetNs))
            break;
    }
    if (measure.gathered < count)
        return false;
    if (measure.sorted)
        return true;
    measure.sorted = true;
    measure.byAddress.resize(measure.members.size());
    for (size_t i = 0; i < measure.members.size(); ++i)
        measure.byAddress[i] = &measure.members[i];
    std::sort(measure.byAddress.begin(), measure.byAddress.end(),
              [](const Measure::Member *a, const Measure::Member *b) {
                  return std::less<const SceneObject *>()(a->scene, b->scene);
              });
    return true;
}

bool ContentFraming::measureMembers(Measure &measure, qint64 budgetNs) const
{
    // A part is measured once, not again for each group above it, and a
    // composite's categories are read once for all its parts.
    const WorldBoundsMemo memo;
    const CategoryOpacityMemo opacities;
    QElapsedTimer clock;
    clock.start();
    const size_t count = measure.byAddress.size();
    while (measure.next < count) {
        Measure::Member *m = measure.byAddress[measure.next++];
        if (measure.checked) {
            const ViewProvider *provider = providers.value(m->id);
            if (!provider || provider->object() != m->object) {
                measure.stale = true;
                continue;
            }
        }
        if (composedCategoryOpacity(m->scene) > 0.0)
            // Only an actor is framed by anything but its world bounds.
            m->bounds = m->actor ? actorBounds(m->scene) : m->scene->worldBounds().normalized();
        if (budgetNs >= 0 && (oneObjectSlices || clock.nsecsElapsed() >= budgetNs))
            break;
    }
    return measure.next >= count;
}

ContentFraming::ContentFraming(const Providers &providers, const CanvasCamera &camera, ActorBounds actorBounds,
                               Frame frame)
    : providers(providers), camera(camera), actorBounds(std::move(actorBounds)), frame(std::move(frame))
{
}

ContentFraming::~ContentFraming() = default;

QRectF ContentFraming::measureNow(bool *lone) const
{
    Measure measure;
    begin(measure);
    gather(measure, -1);
    measureMembers(measure, -1);
    if (lone)
        *lone = measure.lone();
    return measure.united();
}

void ContentFraming::start(std::function<void(bool framed)> done, std::function<bool()> hidden)
{
    auto measure = std::make_shared<Measure>();
    measure->checked = true;
    measure->done = std::move(done);
    measure->hidden = std::move(hidden);
    begin(*measure);
    // A framing still being measured gives way to this one.
    if (std::shared_ptr<Measure> earlier = std::exchange(running, measure); earlier && earlier->done)
        earlier->done(false);
    resume(measure);
}

void ContentFraming::resume(const std::shared_ptr<Measure> &measure)
{
    if (running != measure)
        return;
    auto finish = [this, &measure](bool framed) {
        running.reset();
        if (measure->done)
            measure->done(framed);
    };
    const bool first = !std::exchange(measure->begun, true);
    if (first)
        measure->camera = camera;
    else if (camera.center != measure->camera.center || camera.zoom != measure->camera.zoom
             || camera.rotation != measure->camera.rotation) {
        // Moved or framed by the user meanwhile: that view stands.
        finish(false);
        return;
    }
    // Objects that came or went between the turns count as they are now. A
    // drawing that keeps changing is measured the third time as it stands
    // then: whole when small, over turns when measuring it whole would hold
    // up the window (thousands of objects take a good part of a second).
    auto changed = [this, &measure] {
        if (measure->stale || providers.size() != measure->providers)
            return true;
        for (const Measure::Member &m : measure->members) {
            const ViewProvider *provider = providers.value(m.id);
            if (!provider || provider->object() != m.object)
                return true;
        }
        return false;
    };
    const auto lastTry = [&measure] { return measure->restarts >= 2; };
    const auto large = [&measure] { return measure->ids.size() > kMeasuredWholeAtMost; };
    for (;;) {
        if (!first && !(lastTry() && large()) && (measure->stale || providers.size() != measure->providers)) {
            begin(*measure);
            ++measure->restarts;
        }
        const bool whole = lastTry() && !large();
        QElapsedTimer slice;
        slice.start();
        const qint64 budget = whole ? -1 : turns::sliceBudgetNs();
        if (!gather(*measure, budget)
            || !measureMembers(*measure, whole ? -1 : std::max<qint64>(0, budget - slice.nsecsElapsed()))) {
            // Hidden under a view the user sees, the plan waits until that
            // view's work is done; shown, it goes on in its place.
            if (measure->hidden && measure->hidden())
                turns::postBehind(this, [this, measure] { resume(measure); }, measure->hidden);
            else
                turns::postNext(this, [this, measure] { resume(measure); });
            return;
        }
        if (lastTry() || first || !changed())
            break;
        measure->stale = true;
    }
    const QRectF rect = measure->united();
    const bool framed = rect.width() != 0.0 || rect.height() != 0.0;
    if (framed)
        frame(rect);
    finish(framed);
}

QRectF ContentFraming::framedBounds(const Scene2DRenderer &renderer, const SceneObject *scene)
{
    // An actor's model bounds are its insertion point, which its symbol
    // need not even cover: what it draws is measured by its record.
    if (qobject_cast<const Actor *>(scene))
        if (const Renderable2D *r = const_cast<Scene2DRenderer &>(renderer).renderable(scene->id(), false))
            if (r->worldBounds.width() > 0.0 || r->worldBounds.height() > 0.0)
                return r->worldBounds.normalized();
    return framedExtent(scene).value_or(QRectF());
}

std::optional<QRectF> ContentFraming::selectionRect(const Scene2DRenderer &renderer, const QList<DocumentObject *> &selected)
{
    ExtentUnion extent;
    for (DocumentObject *o : selected) {
        auto *scene = qobject_cast<SceneObject *>(o);
        if (!scene)
            continue;
        // A construction line reaches the horizon from a point that may lie
        // far from the drawing.
        if (qobject_cast<ConstructionLineObject *>(scene))
            extent.addFallback(scene->worldBounds().topLeft());
        else if (framedExtent(scene))
            extent.add(framedBounds(renderer, scene));
    }
    return extent.rect();
}

} // namespace VRO
