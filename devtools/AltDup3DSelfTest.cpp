/*
 * Runs five scenarios on one headless scene to check that a 3D move with Alt leaves a copy at the
 * start position, and that cancelling removes it. They share one source pair and run in a fixed
 * order: the first deletes its clone so that later ones start with the source alone, and the last
 * keeps a committed clone. Each takes its own baseline of object count and location, since the
 * source is not moved back after a commit. Two optional hooks let the caller act on the document
 * after a commit, or on the viewport just before Escape.
 */
#include "devtools/AltDup3DSelfTest.h"

#include "canvas/Canvas2DView.h"
#include "devtools/CheckReport.h"
#include "devtools/HeadlessExports.h"
#include "devtools/SelfTestScene.h"
#include "render2d/Renderable2D.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/MoveNudgeTool.h"
#include "view3d/Gestures3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/Viewport3D.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <cmath>

namespace VRO {

namespace {

using headless::emitLine;

// Compares axis by axis with an inclusive tolerance of 1e-6, so rounding in the added drag delta
// does not fail a check.
bool sameLocation(const glm::dvec3 &a, const glm::dvec3 &b)
{
    return std::abs(a.x - b.x) <= 1e-6 && std::abs(a.y - b.y) <= 1e-6 && std::abs(a.z - b.z) <= 1e-6;
}

// Handles pending events, so that the checks after it see the effects of queued work.
void processEvents()
{
    QCoreApplication::processEvents();
}

// Holds the state of one run. A failed check is recorded and the scenario goes on where it can, so
// one run may report several failures.
class AltDupRun
{
public:
    AltDupRun(const std::function<void(Document &)> &afterCommit, const std::function<void(Viewport3D &)> &beforeEscape)
        : m_afterCommit(afterCommit), m_beforeEscape(beforeEscape)
    {
    }

    // Builds the extruded rectangle and its pair in one transaction, runs the scenarios and
    // returns the result of the collected checks.
    int run()
    {
        Document &doc = m_scene.document();
        doc.openTransaction(QStringLiteral("Push/Pull"));
        RectangleObject *rect = addTestSquare(doc, {5000, 5000, 0});
        rect->setExtrudeHeight(2000);
        m_pair = ComputedGeometryObject::wrap(rect, &doc);
        doc.commitTransaction();
        // Without a pair no scenario has anything to drag, so the run ends with 1 after detaching
        // the scene.
        if (!m_pair) {
            emitLine(QStringLiteral("alt-dup-3d-test: ComputedGeometryObject::wrap failed"));
            m_scene.detach();
            return 1;
        }
        m_scene.adopt(m_pair);
        m_tool.setSelection({m_pair});
        altCopyCommit();
        altCopyCancel();
        midDragToggle();
        realEscapeRoute();
        noDanglingProvider();
        // The last scenario may leave its clone selected in the tool; the source is selected again
        // before the scene is detached.
        m_tool.setSelection({m_pair});
        m_scene.detach();
        return m_checks.finish();
    }

private:
    bool check(bool passed, const QString &text) { return m_checks.check(passed, text); }
    // The cast to int lets a difference such as count() - n0 go negative when objects were lost,
    // instead of wrapping round.
    int count() const { return int(m_scene.document().objects().size()); }

    // The scenarios commit through this method, so the hook runs after each commit of theirs; an
    // empty hook is skipped.
    void commit()
    {
        m_tool.commit3D(&m_scene.document());
        if (m_afterCommit)
            m_afterCommit(m_scene.document());
    }

    // Starts a transform and applies one translation but leaves it open: the caller has to follow
    // with commit() or cancel3D.
    void drag(Qt::KeyboardModifiers modifiers, const glm::dvec3 &delta)
    {
        m_tool.begin3D(QStringLiteral("Move"), &m_scene.document(), modifiers);
        m_tool.apply3DTranslation(delta, true);
    }

    // Finds a pair other than the source, or null. With several it returns the last, so the answer
    // is unambiguous only while earlier clones have been removed.
    ComputedGeometryObject *clone() const
    {
        ComputedGeometryObject *found = nullptr;
        for (const auto &object : m_scene.document().objects())
            if (auto *pair = qobject_cast<ComputedGeometryObject *>(object.get()); pair && pair != m_pair)
                found = pair;
        return found;
    }

    // Returns the group's last child of type T, or null if there is none. Null links are passed
    // over, because qobject_cast gives null for them.
    template <typename T>
    static T *lastChild(const SceneGroup *group)
    {
        T *found = nullptr;
        for (DocumentObject *child : group->childrenLink().linkedObjects())
            if (auto *typed = qobject_cast<T *>(child))
                found = typed;
        return found;
    }

    // It is the source that travels and the copy that stays: with the source at b0, a drag of 4000
    // along x must end with the source at b0 + (4000, 0, 0) and the clone at b0.
    void altCopyCommit()
    {
        emitLine(QStringLiteral("Scenario A: Alt-copy commit (869e8kp8x)"));
        Document &doc = m_scene.document();
        const int n0 = count();
        const glm::dvec3 b0 = m_pair->location();
        drag(Qt::AltModifier, {4000, 0, 0});
        commit();
        processEvents();
        ComputedGeometryObject *q = clone();
        check(count() == n0 + 3,
              QStringLiteral("clone adds exactly 3 objects (group + 2D + 3D child), got %1").arg(count() - n0));
        check(q, QStringLiteral("clone ComputedGeometryObject exists"));
        check(sameLocation(m_pair->location(), b0 + glm::dvec3(4000, 0, 0)),
              QStringLiteral("original moved by the drag delta"));
        // The remaining checks dereference the clone, so they are skipped once its absence has
        // been reported.
        if (!q)
            return;
        check(sameLocation(q->location(), b0), QStringLiteral("clone is static at the baseline position"));
        check(q->childrenLink().linkedObjects().size() == 2, QStringLiteral("clone group owns 2 children"));
        auto *k2 = lastChild<SceneObject2D>(q);
        auto *k3 = lastChild<SceneObject3D>(q);
        check(k2 && k3, QStringLiteral("clone has a 2D plan child and a 3D mesh child"));
        check(k2 && q->twoD() == k2,
              QStringLiteral("clone role link object2D points at ITS OWN 2D child (not the source's)"));
        check(k3 && q->threeD() == k3,
              QStringLiteral("clone role link object3D points at ITS OWN 3D child (not the source's)"));
        if (k3)
            check(!k3->meshVertices().empty(), QStringLiteral("clone 3D child carries a non-empty mesh"));
        if (k2) {
            check(m_scene.space().containsMember(k2), QStringLiteral("clone 2D child is a model-GSD member"));
            check(m_scene.canvas().viewProviderFor(k2), QStringLiteral("clone 2D child has a ViewProvider"));
            const Renderable2D *record = m_scene.record(k2);
            // check() hands back its condition, so a missing record is reported and its bounds are
            // not read.
            if (check(record, QStringLiteral("clone 2D child has a renderer record"))) {
                const QRectF &b = record->worldBounds;
                // Takes the centre of the drawn bounds, for instance x = 4000 and width 2000 give
                // 5000. The tolerance of 1 unit is loose beside the drag of 4000, so a record
                // drawn at the dragged position would still fail.
                const double cx = b.x() + 0.5 * b.width(), cy = b.y() + 0.5 * b.height();
                check(std::abs(cx - b0.x) < 1.0 && std::abs(cy - b0.y) < 1.0,
                      QStringLiteral("clone record renders at the baseline (%1,%2)").arg(cx).arg(cy));
            }
        }
        // Collects the ids of group and children before removing anything, so the links are not
        // walked while objects disappear. Later scenarios count on this removal, because clone()
        // expects no leftover pair.
        QList<UniqueId> ids{q->id()};
        for (DocumentObject *child : q->childrenLink().linkedObjects())
            if (child)
                ids.append(child->id());
        doc.removeObjects(ids);
        processEvents();
    }

    // Cancels in place of committing; both the object count and the source's location must return
    // to the values read before the drag.
    void altCopyCancel()
    {
        emitLine(QStringLiteral("Scenario B: cancel mid-Alt-drag (869e8kpbz)"));
        const int n1 = count();
        const glm::dvec3 b1 = m_pair->location();
        drag(Qt::AltModifier, {4000, 0, 0});
        m_tool.cancel3D(&m_scene.document());
        processEvents();
        check(count() == n1, QStringLiteral("cancel removes the in-flight clone (count %1 -> %2)").arg(n1).arg(count()));
        check(sameLocation(m_pair->location(), b1), QStringLiteral("original restored to baseline on cancel"));
    }

    // Starts without Alt, so a clone can come only from the key events. With n2 objects at the
    // start, the first press should give n2 + 3 and the second n2 again.
    void midDragToggle()
    {
        emitLine(QStringLiteral("Scenario C: mid-drag toggle ON/OFF (869e8kqdk)"));
        Document &doc = m_scene.document();
        const int n2 = count();
        m_tool.begin3D(QStringLiteral("Move"), &doc, Qt::NoModifier);
        // Lets the tool repeat the current translation by itself, with the same delta as the
        // direct call below. The lambda captures this, which owns the tool.
        m_tool.gizmoReapply = [this] { m_tool.apply3DTranslation({4000, 0, 0}, true); };
        m_tool.apply3DTranslation({4000, 0, 0}, true);
        sendAltKey(QEvent::KeyPress, m_tool, doc);
        processEvents();
        check(count() == n2 + 3, QStringLiteral("toggle ON spawns the clone (count %1 -> %2)").arg(n2).arg(count()));
        // The release makes the next press a second tap rather than a continuation of the first.
        sendAltKey(QEvent::KeyRelease, m_tool, doc);
        sendAltKey(QEvent::KeyPress, m_tool, doc);
        processEvents();
        check(count() == n2, QStringLiteral("toggle OFF removes the clone again (count now %1, expected %2)")
                                 .arg(count())
                                 .arg(n2));
        commit();
        // The second tap is still down during the commit; its release is sent before the badge is
        // checked, so both taps are complete by then.
        sendAltKey(QEvent::KeyRelease, m_tool, doc);
        processEvents();
        check(count() == n2, QStringLiteral("commit after toggle OFF leaves no extra objects"));
        check(!m_tool.wantsDuplicateBadge(),
              QStringLiteral("persistent duplicate mode not latched by the mid-drag taps"));
    }

    // Sends a key event to the canvas instead of calling cancel3D, so the path from the canvas to
    // the running gizmo drag is tested too. It uses its own tool and viewport, which end with the
    // scenario.
    void realEscapeRoute()
    {
        emitLine(QStringLiteral("Scenario D: real Escape event route (869e8kpbz)"));
        Document &doc = m_scene.document();
        Canvas2DView &canvas = m_scene.canvas();
        auto tool = std::make_unique<MoveNudgeTool>(nullptr);
        tool->setSelection({m_pair});
        std::unique_ptr<Viewport3D> viewport = headlessViewport(canvas, doc, {640, 480}, tool.get());
        processEvents();
        // Rebuilds and handles pending events before the drag, so the gizmo starts from the
        // current document and selection.
        viewport->forceRebuildNow();
        processEvents();
        canvas.setSelectedObjects({m_pair});
        processEvents();

        const int n3 = count();
        const glm::dvec3 b3 = m_pair->location();
        // Starts the drag from a point 10000 above the source along z, with the direction pointing
        // straight down at it.
        const bool latched = viewport->beginGizmoDragForTest(QStringLiteral("gizmo:move:x"), b3 + glm::dvec3(0, 0, 10000),
                                                             {0, 0, -1}, Qt::AltModifier);
        check(latched, QStringLiteral("real gizmo drag latched (Alt held)"));
        check(count() == n3 + 3, QStringLiteral("Alt-held press spawned the clone (count %1 -> %2)").arg(n3).arg(count()));
        // Read after the press, so the later comparison is with the selection as it stood during
        // the drag, including anything the press changed.
        const QList<DocumentObject *> selected = canvas.selectedObjects();
        if (m_beforeEscape)
            m_beforeEscape(*viewport);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers synchronously, so the event can live on the stack.
        QCoreApplication::sendEvent(&canvas, &escape);
        processEvents();
        check(count() == n3, QStringLiteral("Escape removed the clone via the real route (count now %1, expected %2)")
                                 .arg(count())
                                 .arg(n3));
        check(sameLocation(m_pair->location(), b3),
              QStringLiteral("original restored to baseline on the real Escape route"));
        check(canvas.selectedObjects() == selected, QStringLiteral("selection preserved across the Escape cancel"));
        const Gizmo3DController &gizmo = viewport->gestures().gizmo->controller();
        check(!gizmo.live() && gizmo.kind() == Gizmo3DController::None,
              QStringLiteral("gizmo drag ended (no dangling active gizmo)"));

        // A drag the Escape missed must not outlive its viewport and tool:
        // Scenario E starts from a closed transform either way.
        if (gizmo.live())
            viewport->gizmoCancel();
        // The viewport was given plain pointers to the document and the tool. It lets go of both
        // and is destroyed first, while the tool still exists.
        viewport->setDocument(nullptr);
        viewport->setActiveTool(nullptr);
        viewport.reset();
        tool.reset();
    }

    // Duplicates the source, then duplicates the duplicate and cancels, checking after each stage
    // which view providers the canvas still has.
    void noDanglingProvider()
    {
        emitLine(QStringLiteral("Scenario E: duplicate does not dangle an adopted child VP (869e8kpbz)"));
        Document &doc = m_scene.document();
        Canvas2DView &canvas = m_scene.canvas();
        const int n4 = count();
        m_tool.setSelection({m_pair});
        drag(Qt::AltModifier, {0, 4000, 0});
        commit();
        processEvents();
        check(count() == n4 + 3,
              QStringLiteral("first duplicate survives + adds the clone subtree (%1 -> %2)").arg(n4).arg(count()));
        ComputedGeometryObject *q2 = clone();
        check(q2, QStringLiteral("clone group located"));
        if (q2) {
            SceneObject3D *mesh = lastChild<SceneObject3D>(q2);
            check(mesh, QStringLiteral("clone mesh child located"));
            if (mesh)
                check(!canvas.viewProviderFor(mesh),
                      QStringLiteral("clone mesh projection VP was dropped (parented part)"));
            // Emits the change signal by hand to run its listeners without editing the clone; the
            // group's provider must still be there afterwards.
            emit q2->objectChanged();
            processEvents();
            check(canvas.viewProviderFor(q2), QStringLiteral("clone group VP survived its own objectChanged fan-out"));
        }
        // Without a clone the second drag falls back to the source, so the cancel is exercised
        // either way.
        m_tool.setSelection({q2 ? static_cast<DocumentObject *>(q2) : m_pair});
        drag(Qt::AltModifier, {0, -4000, 0});
        m_tool.cancel3D(&doc);
        processEvents();
        // The expected count is n4 + 3, not n4: cancelling takes back the second copy only, and
        // the committed first one stays.
        check(count() == n4 + 3,
              QStringLiteral("second duplicate + cancel leaves only the first clone (%1)").arg(count()));
        check(canvas.viewProviderFor(m_pair), QStringLiteral("source group VP still valid after the duplicate churn"));
    }

    // The hooks are stored as copies, so the run does not depend on the lifetime of the caller's
    // function objects.
    std::function<void(Document &)> m_afterCommit;
    std::function<void(Viewport3D &)> m_beforeEscape;
    SelfTestScene m_scene;
    // Made after the scene, so it goes before it.
    MoveNudgeTool m_tool{nullptr};
    devtools::CheckLines m_checks{QStringLiteral("alt-dup-3d-test")};
    // Null until run() has wrapped the rectangle; the scenarios start only when it is set.
    ComputedGeometryObject *m_pair = nullptr;
};

} // namespace

// Returns 1 if the source pair could not be made, otherwise what the collected checks report.
int runAltDup3DTest(const std::function<void(Document &)> &afterCommit,
                    const std::function<void(Viewport3D &)> &beforeEscape)
{
    AltDupRun run(afterCommit, beforeEscape);
    return run.run();
}

int runAltDup3DTest()
{
    // The braces make an empty commit hook and so select the overload that takes hooks; commit()
    // then skips the call.
    return runAltDup3DTest({});
}

} // namespace VRO
