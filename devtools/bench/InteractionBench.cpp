/*
 * Plays one scripted mouse interaction on the canvas of an opened document and prints how long the
 * events and their frames took. startPerfInteract defers to Scenario::run, which opens the
 * document and picks what to click or drag by the scenario's name. The chosen path finds a grab
 * point by hit testing, announces it in a READY line, sends the events through CanvasPointer and
 * prints a RESULT line with what changed in the document. A scenario that can't run prints
 * NOTREADY with a reason and leaves the window up for a while. Grab and drop points are in world
 * units until the camera turns them into widget pixels, and the READY line gives them in global
 * ones.
 */
#include "devtools/bench/InteractionBench.h"

#include "canvas/Canvas2DView.h"
#include "canvas/SelectionModel.h"
#include "devtools/bench/BenchSupport.h"
#include "render2d/Renderable2D.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SoftGoodsObject.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace VRO {

namespace bench {

// Picks the zoom at which the longer side covers about 200 pixels: 50 by 20 gives 4. Extents under
// 1, including an empty one, take the upper limit of 100, which avoids a division by zero, and
// huge ones stop at 0.0001.
double interactZoom(double width, double height)
{
    const double m = std::max(width, height);
    if (m < 1.0)
        return 100.0;
    return std::clamp(200.0 / m, 1e-4, 100.0);
}

} // namespace bench

namespace {

// Used for the moves sent and for the steps value in the READY line, so the two agree.
constexpr int kDragSteps = 24;

// Handles the events that are waiting, for at most maxMs in each round. A round ends early once
// the queue is empty, so this is no fixed delay.
void settle(int times, int maxMs)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
}

void printStatus(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("PERF_INTERACT_READY ") + text + QLatin1Char('\n')), stdout);
    // Output to a pipe is buffered, and a program waiting for this line must get it at once.
    std::fflush(stdout);
}

void emitNotReady(const QString &scenario, const QString &reason)
{
    printStatus(QStringLiteral("status=NOTREADY scenario=%1 reason=%2").arg(scenario, reason));
}

// The hold's end is the run's end: nothing is saved.
void armHoldTimer(QWidget *window, int seconds)
{
    // The timer belongs to the window and fires in the event loop, so the caller returns first and
    // the window stays responsive. Holds under 5 s are raised to 5: a value of 2 waits 5 s, a
    // value of 8 waits 8.
    auto *timer = new QTimer(window);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [] {
        std::fputs("perf-interact: hold expired, exiting\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    timer->start(std::max(seconds, 5) * 1000);
}

// Where an object stands and what it covers, to tell whether input moved it.
struct Footprint
{
    glm::dvec3 location{0.0};
    QRectF bounds;
    // Exact comparison is meant here: an object that nothing touched gives the same numbers again,
    // and even a tiny move has to count.
    bool operator==(const Footprint &other) const { return location == other.location && bounds == other.bounds; }
};

// An object that is missing or isn't a scene object gives an empty footprint. One that disappears
// during the input therefore compares as moved, unless its footprint was empty before.
Footprint footprintOf(const Document &document, const UniqueId &id)
{
    const auto *scene = dynamic_cast<const SceneObject *>(document.objectById(id));
    return scene ? Footprint{scene->worldTransform().location, scene->worldBounds()} : Footprint{};
}

QList<const LightingDevice *> devicesOf(const Document &document)
{
    QList<const LightingDevice *> devices;
    for (const auto &object : document.objects())
        if (const auto *device = dynamic_cast<const LightingDevice *>(object.get()))
            devices << device;
    return devices;
}

// Milliseconds each input event took to handle and then to show.
struct InputTimes
{
    // Time spent inside sendEvent, which handles the event before it returns.
    QList<double> eventMs;
    // Time from the end of the handling until the frame was rendered; the event's own time isn't
    // in it.
    QList<double> frameMs;
};

// Sends the mouse as a user's hand would move it over the canvas, in widget
// pixels, and waits for the frame that shows each event.
class CanvasPointer
{
public:
    explicit CanvasPointer(Canvas2DView *view) : m_view(view) {}

    void move(QPointF at) { send(QEvent::MouseMove, at, Qt::NoButton); }
    void press(QPointF at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::LeftButton); }
    const InputTimes &times() const { return m_times; }

private:
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button)
    {
        if (!m_view)
            return;
        // Qt's buttons value describes the state after the event: a press includes its button, a
        // release no longer does. The mask is therefore updated before the event is built, and
        // later moves carry the held button, which makes them a drag.
        if (type == QEvent::MouseButtonPress)
            m_buttons |= button;
        else if (type == QEvent::MouseButtonRelease)
            m_buttons &= ~button;
        // The cursor can stand only on whole pixels, so the event uses the same rounded point.
        // globalOf rounds alike, which keeps the announced points equal to the ones sent.
        const QPointF local(std::round(at.x()), std::round(at.y()));
        const QPointF scene = m_view->window() ? QPointF(m_view->mapTo(m_view->window(), local.toPoint())) : local;
        const QPointF global = m_view->mapToGlobal(local);
        // What reads the pointer rather than the event finds it here too.
        QCursor::setPos(global.toPoint());
        QMouseEvent event(type, local, scene, global, button, m_buttons, Qt::NoModifier);
        // Started after the cursor was moved and the event built, so neither counts as handling
        // time.
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(m_view, &event);
        m_times.eventMs << double(timer.nsecsElapsed()) / 1e6;
        // Handling the event may have destroyed the view; the QPointer is then null and no frame
        // is timed.
        if (!m_view)
            return;
        bench::renderOneFrame(m_view);
        // The timer has run since before the event: with 9.0 ms in total and 2.5 ms of handling,
        // the frame took 6.5.
        m_times.frameMs << double(timer.nsecsElapsed()) / 1e6 - m_times.eventMs.last();
    }

    QPointer<Canvas2DView> m_view;
    Qt::MouseButtons m_buttons = Qt::NoButton;
    InputTimes m_times;
};

// A null pointer and an object outside the scene classes both fail the cast and give false, so the
// callers below needn't test for null.
bool ungrouped(const DocumentObject *object)
{
    const auto *scene = dynamic_cast<const SceneObject *>(object);
    return scene && scene->parentGroupLink().linkedId().isNull();
}

// Rig members, lighting devices and soft goods that stand on their own. Group members are left
// out, since a press on one could select its group instead.
bool isComposite(const DocumentObject *object)
{
    return (dynamic_cast<const RigMemberObject *>(object) || dynamic_cast<const LightingDevice *>(object)
            || dynamic_cast<const SoftGoodsObject *>(object))
           && ungrouped(object);
}

bool isTruss(const DocumentObject *object)
{
    const auto *member = dynamic_cast<const RigMemberObject *>(object);
    return member && ungrouped(object) && member->kind() == RigMemberObject::Truss;
}

// Returns the first match in the document's order, so the same file gives the same object on each
// run, or a null id when nothing matches.
UniqueId firstOf(const Document &document, bool (*matches)(const DocumentObject *))
{
    for (const auto &object : document.objects())
        if (matches(object.get()))
            return object->id();
    return UniqueId::createNull();
}

// A point on the object's drawn ink, found by the canvas's own hit test
// at the outline's centre, then along the outline.
QPointF pointOnInk(Canvas2DView *view, const UniqueId &id, bool &ok)
{
    // The result is in world coordinates. ok tells whether the object has a drawn hit path, not
    // whether the test succeeded: with a path but no hit at the tried points, the centre is
    // returned with ok true.
    ok = false;
    const Renderable2D *record = view->renderer.renderable(id, false);
    if (!record || !record->hasHitPath())
        return {};
    ok = true;
    const QPainterPath outline = record->hitPath();
    const QPointF centre = outline.boundingRect().center();
    if (!view->hitTest(centre).isNull())
        return centre;
    // Shares of the outline's length. An open or hollow shape may have nothing at its centre,
    // while its outline passes through ink.
    for (double percent : {0.05, 0.25, 0.5, 0.75, 0.95}) {
        const QPointF p = outline.pointAtPercent(percent);
        if (!view->hitTest(p).isNull())
            return p;
    }
    return centre;
}

// A point within `bounds` where a press picks one of `ids` (what the hit
// test finds, raised to what a click selects), so that the press grabs the
// selection rather than what lies over it: the centre when it does, else the
// first of a grid across the bounds.
QPointF pointOnSelection(Canvas2DView *view, const Document &document, const QSet<UniqueId> &ids,
                         const QRectF &bounds, bool &ok)
{
    constexpr int kGrid = 16;
    // Follows a press: the hit test gives the topmost find, which is then raised to what a click
    // would select. Comparing the raw hit with the ids would miss an object that is selected
    // through one of its parts.
    const auto picks = [&](const QPointF &p) {
        const DocumentObject *target = view->selectionTargetFor(document.objectById(view->hitTest(p)));
        return target && ids.contains(target->id());
    };
    ok = true;
    if (picks(bounds.center()))
        return bounds.center();
    // Both edges are included, which makes 17 by 17 points. With bounds 32 wide, column 4 lies 8
    // from the left.
    for (int row = 0; row <= kGrid; ++row)
        for (int column = 0; column <= kGrid; ++column) {
            const QPointF p(bounds.left() + bounds.width() * column / kGrid, bounds.top() + bounds.height() * row / kGrid);
            if (picks(p))
                return p;
        }
    // Reached once the whole grid missed; drag then stops rather than press on something outside
    // the selection.
    ok = false;
    return bounds.center();
}

// Widget point to global pixels, rounded as CanvasPointer rounds what it sends.
QPointF globalOf(Canvas2DView *view, QPointF widgetPoint)
{
    return view->mapToGlobal(QPointF(std::round(widgetPoint.x()), std::round(widgetPoint.y())));
}

QString number(double value)
{
    // The shortest text that reads back as the same number, so a reader of the line loses nothing.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString ms(double value)
{
    return QString::number(value, 'f', 3);
}

// Fills %1 and %2, then one value per remaining placeholder in order.
QString readyLine(const QString &form, const QString &scenario, Canvas2DView *view, std::initializer_list<QPointF> points)
{
    const QPointF corner = view->mapToGlobal(QPointF(0, 0));
    // Both texts go in with a single call, so a percent sign inside one of them isn't taken for a
    // placeholder.
    QString line = form.arg(scenario, QStringLiteral("VRO PERF-INTERACT %1").arg(scenario));
    QList<double> values{view->devicePixelRatioF(), corner.x(), corner.y(), double(view->width()),
                         double(view->height())};
    for (const QPointF &p : points)
        values << p.x() << p.y();
    for (double v : values)
        line = line.arg(number(v));
    return line;
}

// One run of one scenario. The object is a temporary that is gone when run returns, so what must
// live longer, such as the hold timer and the selection model, is parented to the window.
class Scenario
{
public:
    Scenario(const BenchWindow &window, const PerfInteractOptions &options) : m_window(window), m_options(options) {}

    void run()
    {
        QWidget *widget = m_window.widget;
        if (!m_window.openFile(m_options.docPath))
            return stop(QStringLiteral("open-failed"), 8);
        // The READY line repeats this title as winTitle, so the two texts must stay the same.
        widget->setWindowTitle(QStringLiteral("VRO PERF-INTERACT %1").arg(m_options.scenario));
        widget->raise();
        widget->activateWindow();
        // Fetched after the open, so they are the canvas and the document of the test file.
        m_view = m_window.canvasView();
        m_document = m_window.document();
        if (!m_view || !m_document)
            return stop(QStringLiteral("no-canvas"), 8);
        // Lets pending layout and show events through before framing, which depends on the canvas
        // size.
        settle(5, 50);
        m_view->frameVisibleContent();

        const QString &s = m_options.scenario;
        if (s == QLatin1String("place"))
            return place();
        if (s == QLatin1String("move-leaf") || s == QLatin1String("drag-leaves") || s == QLatin1String("drag-mixed"))
            return leaves();
        if (s == QLatin1String("move-composite")) {
            const UniqueId composite = firstOf(*m_document, isComposite);
            if (composite.isNull())
                return stop(QStringLiteral("no-composite"));
            // A null anchor makes drag look for its grab point over the bounds of the whole
            // selection.
            return drag({composite}, UniqueId::createNull());
        }
        if (s == QLatin1String("truss-drag")) {
            const UniqueId truss = firstOf(*m_document, isTruss);
            if (truss.isNull())
                return stop(QStringLiteral("no-truss"));
            return drag({truss}, UniqueId::createNull());
        }
        stop(QStringLiteral("unknown-scenario"));
    }

private:
    // Prints the reason and lets the hold timer end the process. A negative hold means the one
    // from the options. That exit code is 0, as after a finished run, so a caller has to read the
    // status line.
    void stop(const QString &reason, int hold = -1)
    {
        emitNotReady(m_options.scenario, reason);
        armHoldTimer(m_window.widget, hold < 0 ? m_options.holdSeconds : hold);
    }
    // Announces the input, sends it and reports; the hold bounds a run
    // whose frames never come.
    void ready(const QString &line, const std::function<void(CanvasPointer &)> &input,
               const std::function<QString()> &changed)
    {
        printStatus(line);
        armHoldTimer(m_window.widget, m_options.holdSeconds);
        // The input is played synchronously, before this method returns, and the result is printed
        // from its times. exit then takes effect when control is back in the event loop.
        CanvasPointer pointer(m_view);
        input(pointer);
        const InputTimes &t = pointer.times();
        std::fputs(qPrintable(QStringLiteral("PERF_INTERACT_RESULT scenario=%1 events=%2 event_ms_p50=%3 "
                                             "event_ms_max=%4 frame_ms_p50=%5 frame_ms_max=%6 %7\n")
                                  .arg(m_options.scenario)
                                  .arg(t.eventMs.size())
                                  .arg(ms(bench::percentile(t.eventMs, 0.5)), ms(bench::percentile(t.eventMs, 1.0)),
                                       ms(bench::percentile(t.frameMs, 0.5)), ms(bench::percentile(t.frameMs, 1.0)),
                                       changed())),
                   stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    void place()
    {
        if (m_options.fixtureSource.isEmpty() || m_options.fixtureItem.isEmpty())
            return stop(QStringLiteral("no-fixture-id"));
        if (!m_window.armLightingPlacement(m_options.fixtureSource, m_options.fixtureItem, QString()))
            return stop(QStringLiteral("arm-failed"));
        const QSizeF size = m_view->camera.viewportSize;
        const QPointF centre(size.width() / 2, size.height() / 2);
        const QPointF grab = globalOf(m_view, centre);
        QSet<UniqueId> before;
        // The ids from before the click let the result pick out the new fixtures by difference,
        // wherever the document stores them.
        for (const LightingDevice *device : devicesOf(*m_document))
            before.insert(device->id());
        Document *document = m_document;
        // One point serves as grab and drop, as a click doesn't travel.
        ready(readyLine(QStringLiteral("status=READY scenario=%1 kind=click winTitle=%2 dpr=%3 "
                                       "canvasLogical=%4,%5,%6,%7 grabLogical=%8,%9 dropLogical=%8,%9 steps=0 "
                                       "selCount=0"),
                        m_options.scenario, m_view, {grab}),
              [centre](CanvasPointer &pointer) {
                  // The ghost follows the pointer in before the click places it.
                  pointer.move(centre - QPointF(20, 0));
                  pointer.move(centre);
                  pointer.press(centre);
                  pointer.release(centre);
              },
              [document, before] {
                  QList<const LightingDevice *> added = devicesOf(*document);
                  // What is left are the devices that weren't there before. placed=0 with the
                  // position 0,0 means that the click added nothing.
                  added.removeIf([&before](const LightingDevice *device) { return before.contains(device->id()); });
                  const glm::dvec3 at = added.isEmpty() ? glm::dvec3(0.0) : added.first()->worldTransform().location;
                  return QStringLiteral("placed=%1 at=%2,%3").arg(added.size()).arg(number(at.x), number(at.y));
              });
    }

    void leaves()
    {
        // Leaves are 2D scene objects outside a group that the renderer holds a record for;
        // without a record there would be no ink to grab.
        QList<UniqueId> leaves;
        for (const auto &object : m_document->objects())
            if (dynamic_cast<const SceneObject2D *>(object.get()) && ungrouped(object.get())
                && m_view->renderer.renderable(object->id(), false))
                leaves << object->id();
        if (leaves.isEmpty())
            return stop(QStringLiteral("no-leaf-objects"));
        // Starts a quarter into the list: of 100 leaves it begins at index 25, of 3 at index 0.
        // The list isn't empty here, so the index is valid.
        const qsizetype start = std::min(leaves.size() / 4, leaves.size() - 1);
        const qsizetype take = m_options.scenario == QLatin1String("move-leaf") ? 1 : 40;
        // mid returns what there is when fewer remain: 8 leaves give a start of 2 and 6 objects
        // instead of 40.
        QList<UniqueId> chosen = leaves.mid(start, take);
        if (m_options.scenario == QLatin1String("drag-mixed")) {
            const UniqueId composite = firstOf(*m_document, isComposite);
            // The composite is optional: without one, drag-mixed runs with its leaves alone.
            if (!composite.isNull())
                chosen << composite;
        }
        drag(chosen, leaves.at(start));
    }

    void drag(const QList<UniqueId> &ids, const UniqueId &anchor)
    {
        // The view goes on using the model after this method has returned, so the window owns it.
        auto *selection = new SelectionModel(m_window.widget);
        m_view->setSelectionModel(selection);
        selection->selectedIds = QSet<UniqueId>(ids.begin(), ids.end());
        // The ids are written straight into the field, so the signal has to be sent by hand for
        // the view to learn of them.
        emit selection->changed();
        settle(4, 30);

        QPointF grab;
        QSizeF extent;
        if (anchor.isNull()) {
            const QRectF bounds = m_view->selectionWorldBounds();
            bool ok = false;
            // A large or hollow selection can have other objects over its centre, so the grab
            // point is searched for one that picks the selection itself.
            grab = pointOnSelection(m_view, *m_document, selection->selectedIds, bounds, ok);
            if (!ok)
                return stop(QStringLiteral("selection-no-ink"));
            extent = bounds.size();
        } else {
            bool ok = false;
            grab = pointOnInk(m_view, anchor, ok);
            if (!ok)
                return stop(QStringLiteral("anchor-no-ink"));
            const Renderable2D *record = m_view->renderer.renderable(anchor, false);
            extent = record ? record->hitPath().boundingRect().size() : QSizeF();
            // A straight horizontal or vertical line has an outline without height or width; the
            // size of the whole selection then sets the zoom.
            if (extent.width() <= 0 || extent.height() <= 0)
                extent = m_view->selectionWorldBounds().size();
        }
        const double zoom = bench::interactZoom(extent.width(), extent.height());
        m_view->applyViewState(grab, zoom, m_view->camera.rotation);
        settle(3, 30);
        // What the hit test finds may depend on the zoom, so the anchor's ink is looked up again
        // in the new view and the view is set around that point. If the lookup fails, the earlier
        // point stays.
        if (!anchor.isNull()) {
            bool ok = false;
            const QPointF again = pointOnInk(m_view, anchor, ok);
            if (ok)
                grab = again;
            m_view->applyViewState(grab, m_view->camera.zoom, m_view->camera.rotation);
            settle(2, 30);
        }
        // Read back from the camera, which need not have taken the requested zoom exactly. At a
        // zoom of 4 the drop lies 45 by 27.5 world units from the grab, which is 180 by 110 pixels
        // on screen.
        const double z = m_view->camera.zoom;
        const QPointF drop = grab + QPointF(180.0 / z, 110.0 / z);
        const QPointF from = m_view->camera.worldToScreen(grab);
        const QPointF to = m_view->camera.worldToScreen(drop);
        // Taken after the selection and view are set and before the input, so a difference later
        // comes from the drag.
        QHash<UniqueId, Footprint> before;
        for (const UniqueId &id : selection->selectedIds)
            before.insert(id, footprintOf(*m_document, id));
        Document *document = m_document;
        ready(readyLine(QStringLiteral("status=READY scenario=%1 kind=drag winTitle=%2 dpr=%3 "
                                       "canvasLogical=%4,%5,%6,%7 grabLogical=%8,%9 dropLogical=%10,%11 steps=%12 "
                                       "selCount=%13"),
                        m_options.scenario, m_view, {globalOf(m_view, from), globalOf(m_view, to)})
                  .arg(kDragSteps)
                  .arg(selection->selectedIds.size()),
              [from, to](CanvasPointer &pointer) {
                  pointer.move(from);
                  pointer.press(from);
                  // Each move is worked out from the start point, so rounding doesn't add up: 180
                  // pixels across make 7.5 a step, and step 24 lands exactly on the drop point,
                  // where the button is released.
                  for (int step = 1; step <= kDragSteps; ++step)
                      pointer.move(from + (to - from) * step / kDragSteps);
                  pointer.release(to);
              },
              [document, before] {
                  int moved = 0;
                  QPointF offset;
                  for (auto it = before.cbegin(); it != before.cend(); ++it) {
                      const Footprint now = footprintOf(*document, it.key());
                      if (now == it.value())
                          continue;
                      // The offset is that of the first moved object met. A QHash has no fixed
                      // order, so with several objects it may be any of them.
                      if (moved++ == 0)
                          offset = now.bounds.center() - it.value().bounds.center();
                  }
                  return QStringLiteral("moved=%1 offset=%2,%3").arg(moved).arg(number(offset.x()), number(offset.y()));
              });
    }

    BenchWindow m_window;
    PerfInteractOptions m_options;
    Canvas2DView *m_view = nullptr;
    Document *m_document = nullptr;
};

} // namespace

void startPerfInteract(const BenchWindow &window, const PerfInteractOptions &options)
{
    // The lambda keeps copies, since the caller's structs may be gone after the 200 ms, and it
    // doesn't fire once the window is destroyed.
    QTimer::singleShot(200, window.widget, [window, options] { Scenario(window, options).run(); });
}

} // namespace VRO
