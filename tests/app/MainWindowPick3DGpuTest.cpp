// Clicking the rig of the example project in the window's 3D view: what is
// drawn in front under the pointer is what the click selects, a fixture
// before the deck behind it, a truss before empty space.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/StageObject.h"
#include "view3d/Viewport3D.h"

#include "tests/app/Window3DTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <glm/geometric.hpp>

#include <cmath>
#include <functional>
#include <numbers>

using namespace VRO;

namespace {

const QString kExample = QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO");

template <typename T>
QList<T *> objectsOf(Document *doc)
{
    QList<T *> found;
    for (const auto &owned : doc->objects())
        if (auto *object = qobject_cast<T *>(owned.get()))
            found << object;
    return found;
}

// The box round every mesh part drawn for the object, in document space.
bool meshBounds(const DocumentObject *object, glm::dvec3 &lo, glm::dvec3 &hi)
{
    bool any = false;
    std::function<void(const DocumentObject *, int)> walk = [&](const DocumentObject *at, int depth) {
        if (!at || depth > 8)
            return;
        if (const auto *mesh = qobject_cast<const SceneObject3D *>(at)) {
            const glm::dmat4 m = mesh->worldMatrix();
            for (const glm::dvec3 &v : mesh->meshVertices()) {
                const glm::dvec3 p(m * glm::dvec4(v - mesh->pivotOffset(), 1.0));
                lo = any ? glm::min(lo, p) : p;
                hi = any ? glm::max(hi, p) : p;
                any = true;
            }
        }
        if (const auto *group = qobject_cast<const SceneGroup *>(at))
            for (DocumentObject *member : group->childrenLink().linkedObjects())
                walk(member, depth + 1);
    };
    walk(object, 0);
    return any;
}

// The example opened in the window, its 3D view orthographic at a yaw and a
// pitch round a document point.
struct RigScene
{
    static constexpr double kDistance = 60000;
    QTemporaryDir dir;
    MainWindow window;
    Document *doc = nullptr;
    Canvas2DView *canvas = nullptr;
    Viewport3D *view = nullptr;
    glm::dvec3 target{0.0};
    double yaw = 0.0, pitch = 0.0;
    bool ortho = true;

    void open()
    {
        registerDocumentTypes();
        ASSERT_TRUE(dir.isValid());
        const QString copy = dir.filePath(QStringLiteral("Example.VRO"));
        ASSERT_TRUE(QFile::copy(kExample, copy));
        QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_NO_FATAL_FAILURE(test::openWindow(window, doc, canvas));
        ASSERT_TRUE(window.openFile(copy, false));
        doc = window.document();
        canvas = window.designCanvasView();
        ASSERT_TRUE(doc && canvas);
    }
    void look(double yawDeg, double pitchDeg, const glm::dvec3 &at, bool orthographic)
    {
        yaw = yawDeg, pitch = pitchDeg, target = at, ortho = orthographic;
        ASSERT_NO_FATAL_FAILURE(test::showPrimary3D(window, view, yaw, pitch, kDistance, target, ortho));
    }
    QQuickItem *root() const { return view->quickWindow()->rootObject(); }
    // The camera's frame at a yaw and a pitch: view direction, right, up.
    static void frameOf(double yawDeg, double pitchDeg, glm::dvec3 &dir, glm::dvec3 &right, glm::dvec3 &up)
    {
        const double y = yawDeg * std::numbers::pi / 180.0, q = pitchDeg * std::numbers::pi / 180.0;
        dir = glm::dvec3(std::sin(y) * std::cos(q), -std::cos(y) * std::cos(q), std::sin(q));
        right = glm::dvec3(std::cos(y), std::sin(y), 0.0);
        up = glm::cross(dir, right);
    }
    // Through the camera's frame; the perspective camera sees 45 degrees
    // from top to bottom.
    QPoint pixelOf(const glm::dvec3 &p) const
    {
        glm::dvec3 dir, right, up;
        frameOf(yaw, pitch, dir, right, up);
        const double w = root()->width(), h = root()->height();
        double perPixel = 0.828 * kDistance / h;
        glm::dvec3 d = p - target;
        if (!ortho) {
            d = p - (target - dir * kDistance);
            perPixel = glm::dot(d, dir) * std::tan(22.5 * std::numbers::pi / 180.0) / (h / 2);
        }
        return QPoint(qRound(w / 2 + glm::dot(d, right) / perPixel), qRound(h / 2 - glm::dot(d, up) / perPixel));
    }
    DocumentObject *clickAt(const glm::dvec3 &p)
    {
        test::settleFrames(view);
        const QPoint at = pixelOf(p);
        canvas->setSelectedObjects({});
        QTest::mouseMove(view->quickWindow(), at);
        QTest::mouseClick(view->quickWindow(), Qt::LeftButton, {}, at);
        test::waitUntil([&] { return !canvas->selectedObjects().isEmpty(); }, 20000);
        return canvas->selectedObjects().value(0);
    }
};

std::string nameOf(const DocumentObject *object)
{
    return object ? object->typeName().toStdString() : "nothing";
}

} // namespace

TEST(MainWindowPick3D, AClickSelectsTheFixtureOrTrussDrawnInFront)
{
    RigScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    const QList<LightingDevice *> fixtures = objectsOf<LightingDevice>(s.doc);
    const QList<RigMemberObject *> trusses = objectsOf<RigMemberObject>(s.doc);
    const QList<StageObject *> stages = objectsOf<StageObject>(s.doc);
    ASSERT_EQ(trusses.size(), 1);
    ASSERT_EQ(stages.size(), 1);
    ASSERT_FALSE(fixtures.isEmpty());
    LightingDevice *fixture = fixtures.first();
    RigMemberObject *truss = trusses.first();
    glm::dvec3 lo, hi;
    ASSERT_TRUE(meshBounds(fixture, lo, hi)) << "the fixture is drawn from its mesh parts";
    const glm::dvec3 body = (lo + hi) * 0.5;
    // A metre beside the fixture, halfway to the next one, on the front face
    // of the truss: its bottom chord, which the fixture hangs from, and its
    // top chord.
    glm::dvec3 trussLo, trussHi;
    ASSERT_TRUE(meshBounds(truss, trussLo, trussHi));
    const double r = truss->memberChordDiameter() / 2.0;
    const glm::dvec3 chord(body.x + 10000.0, trussHi.y - r, trussLo.z + r);
    const glm::dvec3 topChord(chord.x, chord.y, trussHi.z - r);

    struct View
    {
        const char *what;
        double yaw, pitch;
        bool ortho;
        // Where the fixture stands on the screen: 0 the middle, 0.4 most of
        // the way down from there to the lower edge.
        double below = 0.0;
    };
    // From the audience straight on, where nothing lies behind, and from
    // above the audience, where the deck lies behind the fixtures; the rig
    // in the middle of the view and near its lower edge.
    const View views[] = {
        {"front", 0.0, 0.0, true},
        {"from above the audience", 0.0, -40.0, true},
        {"from high above the audience", 0.0, -70.0, true},
        {"straight down, as the plan's 3D button shows it", 0.0, -89.99, true},
        {"straight down, the rig near the view's lower edge", 0.0, -89.99, true, 0.4},
        {"straight down in perspective, the rig near the lower edge", 0.0, -89.99, false, 0.4},
    };
    for (const View &v : views) {
        SCOPED_TRACE(v.what);
        glm::dvec3 dir, right, up;
        RigScene::frameOf(v.yaw, v.pitch, dir, right, up);
        // The orthographic view is 0.828 distances high; the perspective one
        // as high at the target's depth.
        const glm::dvec3 at = body + up * (v.below * 0.828 * RigScene::kDistance);
        ASSERT_NO_FATAL_FAILURE(s.look(v.yaw, v.pitch, at, v.ortho));
        EXPECT_EQ(nameOf(s.clickAt(body)), nameOf(fixture)) << "a click on the fixture's body";
        EXPECT_EQ(s.canvas->selectedObjects().value(0), fixture);
        EXPECT_EQ(nameOf(s.clickAt(chord)), nameOf(truss)) << "a click on the truss's bottom chord";
        EXPECT_EQ(s.canvas->selectedObjects().value(0), truss);
        EXPECT_EQ(nameOf(s.clickAt(topChord)), nameOf(truss)) << "a click on the truss's top chord";
    }
}
