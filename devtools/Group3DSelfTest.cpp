/*
 * Checks that flat squares bake geometry in a 3D viewport when grouped with 3D content or with
 * each other, and that this survives moving, ungrouping and grouping again. One run builds four
 * squares, turns the extruded one into a computed solid and then works on the same document
 * throughout, so a step starts from the state the one before left. After a change the viewport is
 * rebuilt at once, because the checks read what it has baked.
 */
#include "devtools/Group3DSelfTest.h"

#include "canvas/Canvas2DView.h"
#include "devtools/CheckReport.h"
#include "devtools/HeadlessExports.h"
#include "devtools/SelfTestScene.h"
#include "render2d/Renderable2D.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "view3d/Viewport3D.h"

#include <QCoreApplication>

#include <cmath>
#include <memory>

namespace VRO {

namespace {

using headless::emitLine;

constexpr QSize kViewportSize(1280, 960);

class Group3DRun
{
public:
    int run()
    {
        Document &doc = m_scene.document();
        doc.openTransaction(QStringLiteral("Build"));
        RectangleObject *r1 = addTestSquare(doc, {0, 0, 0});
        RectangleObject *r2 = addTestSquare(doc, {6000, 0, 0});
        RectangleObject *r3 = addTestSquare(doc, {9000, 0, 0});
        RectangleObject *r4 = addTestSquare(doc, {3000, 0, 0});
        r4->setExtrudeHeight(2000);
        doc.commitTransaction();

        doc.openTransaction(QStringLiteral("Push/Pull"));
        ComputedGeometryObject *pair = ComputedGeometryObject::wrap(r4, &doc);
        doc.commitTransaction();
        if (!pair) {
            emitLine(QStringLiteral("group-3d-test: ComputedGeometryObject::wrap failed"));
            m_scene.detach();
            return 1;
        }
        m_scene.adopt(pair);
        SceneGroup *g1 = group({r1, pair});
        group({r2, r3});

        std::unique_ptr<Viewport3D> viewport = headlessViewport(m_scene.canvas(), doc, kViewportSize);
        QCoreApplication::processEvents();
        viewport->forceRebuildNow();
        const auto baked = [&](const DocumentObject *o) { return viewport->debugRecordHasBakedGeometry(o->id()); };
        check(baked(r1), QStringLiteral("2D object grouped WITH 3D content bakes 3D geometry (869ek1v0x)"));
        check(baked(r2) && baked(r3), QStringLiteral("2D objects in a pure-2D group bake 3D geometry"));

        doc.openTransaction(QStringLiteral("Move Group"));
        g1->setLocation({0, 8000, 0});
        doc.commitTransaction();
        QCoreApplication::processEvents();
        viewport->forceRebuildNow();
        check(baked(r1), QStringLiteral("member still bakes after the group moves"));
        if (const Renderable2D *record = m_scene.record(r1)) {
            // The squares were placed at y 0 and the group moved to y 8000, so the centre of r1's
            // plan bounds must lie within 1 unit of 8000. Comparing the middle keeps the check
            // independent of the square's size.
            const double y = record->worldBounds.y() + 0.5 * record->worldBounds.height();
            check(std::abs(y - 8000) < 1.0, QStringLiteral("member record followed the group move (y=%1)").arg(y));
        } else {
            check(false, QStringLiteral("member still has a renderer record"));
        }

        doc.openTransaction(QStringLiteral("Ungroup"));
        // The loop walks a copy of the child list, so it stays valid even if clearing a member's
        // parent link changes the group's own list.
        for (DocumentObject *child : std::vector<DocumentObject *>(g1->childrenLink().linkedObjects()))
            if (auto *member = qobject_cast<SceneObject *>(child))
                member->parentGroupLink().clearLink();
        // Membership is held at both ends, so the parent links and the child list are both
        // emptied. The group object itself stays in the document.
        g1->childrenLink().clearLinks();
        doc.commitTransaction();
        QCoreApplication::processEvents();
        viewport->forceRebuildNow();
        check(baked(r1), QStringLiteral("member still bakes after ungroup"));
        check(baked(r4), QStringLiteral("the push/pull solid still contributes 3D geometry"));

        group({r1, pair});
        viewport->forceRebuildNow();
        check(baked(r1), QStringLiteral("member still bakes after re-grouping"));

        // The viewport lets go of the document and is destroyed before the scene detaches, as it
        // was built on both the document and the scene's canvas.
        viewport->setDocument(nullptr);
        viewport.reset();
        m_scene.detach();
        return m_checks.finish();
    }

private:
    bool check(bool passed, const QString &text) { return m_checks.check(passed, text); }

    // Links members and group in both directions within one transaction, and adopts the group
    // after the commit. It opens its own transaction, so run() commits its current one before
    // calling.
    SceneGroup *group(const std::vector<SceneObject *> &members)
    {
        Document &doc = m_scene.document();
        doc.openTransaction(QStringLiteral("Group"));
        auto *g = doc.addObject<SceneGroup>();
        for (SceneObject *member : members) {
            member->parentGroupLink().setLink(g);
            g->childrenLink().addLink(member);
        }
        doc.commitTransaction();
        m_scene.adopt(g);
        return g;
    }

    SelfTestScene m_scene;
    devtools::CheckLines m_checks{QStringLiteral("group-3d-test")};
};

} // namespace

int runGroup3DTest()
{
    Group3DRun run;
    return run.run();
}

} // namespace VRO
