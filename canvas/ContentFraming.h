#pragma once

#include "render2d/CanvasCamera.h"
#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace VRO {

class DocumentObject;
class Scene2DRenderer;
class SceneObject;
class ViewProvider;

// What the canvas shows, measured for framing: the union of the bounds of
// its providers' objects that show. A drawing too large to measure in one
// turn is measured a slice a turn and framed once measured, unless the view
// was moved or framed meanwhile.
class ContentFraming : public QObject
{
    Q_OBJECT
public:
    using Providers = QHash<UniqueId, ViewProvider *>;
    // What framing counts of an actor: what its record draws.
    using ActorBounds = std::function<QRectF(const SceneObject *)>;
    using Frame = std::function<void(const QRectF &)>;

    ContentFraming(const Providers &providers, const CanvasCamera &camera, ActorBounds actorBounds, Frame frame);
    ~ContentFraming() override;

    // Measured at once; a null rectangle when nothing shows. `lone`, when
    // given, hears whether one object alone (with what it places) shows.
    QRectF measureNow(bool *lone = nullptr) const;
    // Measures over turns, then frames the union; `done` hears whether it
    // framed. A framing still being measured gives way to this one. While
    // `hidden` says so (the plan lies under a view the user sees), its slices
    // wait behind all other queued work instead of going ahead of it.
    void start(std::function<void(bool framed)> done, std::function<bool()> hidden = {});
    bool waiting() const { return bool(running); }
    // For tests: each slice measures one object.
    void setOneObjectSlices(bool on) { oneObjectSlices = on; }
    // A drawing still changing after two restarts is measured whole up to
    // this many objects, over turns past it.
    static constexpr qsizetype kMeasuredWholeAtMost = 1000;

    // What framing counts of one object: its model bounds, or for an actor
    // what its record draws.
    static QRectF framedBounds(const Scene2DRenderer &renderer, const SceneObject *scene);
    // What framing a selection frames: its model bounds, points and flat
    // lines included, and what its actors draw; construction lines only
    // when nothing else is selected; none without one.
    static std::optional<QRectF> selectionRect(const Scene2DRenderer &renderer, const QList<DocumentObject *> &selected);

private:
    struct Measure;
    void begin(Measure &measure) const;
    // Reads the providers' objects left, for about `budgetNs` (all with a
    // negative budget); true once every one is read.
    bool gather(Measure &measure, qint64 budgetNs) const;
    // Measures the members left, for about `budgetNs` (all with a negative
    // budget); true once every member is measured.
    bool measureMembers(Measure &measure, qint64 budgetNs) const;
    void resume(const std::shared_ptr<Measure> &measure);

    const Providers &providers;
    const CanvasCamera &camera;
    ActorBounds actorBounds;
    Frame frame;
    std::shared_ptr<Measure> running;
    bool oneObjectSlices = false;
};

} // namespace VRO
