// Clicking the rig of the example project in the window's 3D view: what is
// drawn in front under the pointer is what the click selects, a fixture
// before the deck behind it, a truss before empty space; and what the
// document holds stays drawn when a fixture of an imported type is hung.
#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "app/DocumentSessions.h"
#include "canvas/Canvas2DView.h"
#include "devtools/fixtures/RigFixtureGen.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/ChordSnap.h"
#include "storage/DocumentStore.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/RigMesh.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/StageObject.h"
#include "view3d/Viewport3D.h"

#include "tests/app/ExampleCopy.h"
#include "tests/app/Window3DTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <glm/geometric.hpp>

#include <cmath>
#include <algorithm>
#include <functional>
#include <numbers>
#include <optional>

using namespace VRO;

namespace {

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
        const QString copy = test::copyOfTheExample(dir);
        ASSERT_FALSE(copy.isEmpty());
        ASSERT_NO_FATAL_FAILURE(openFile(copy));
    }
    void openFile(const QString &path)
    {
        ASSERT_NO_FATAL_FAILURE(test::openWindow(window, doc, canvas));
        ASSERT_TRUE(window.openFile(path, false));
        doc = window.document();
        canvas = window.viewFrames().designCanvas();
        ASSERT_TRUE(doc && canvas);
    }
    void look(double yawDeg, double pitchDeg, const glm::dvec3 &at, bool orthographic, double distance = kDistance)
    {
        yaw = yawDeg, pitch = pitchDeg, target = at, ortho = orthographic;
        ASSERT_NO_FATAL_FAILURE(test::showPrimary3D(window, view, yaw, pitch, distance, target, ortho));
    }
    QQuickItem *root() const { return view->quickWindow()->rootObject(); }
    // The camera's frame at a yaw and a pitch: view direction, right, up.
    static void frameOf(double yawDeg, double pitchDeg, glm::dvec3 &dir, glm::dvec3 &right, glm::dvec3 &up)
    {
        const double y = yawDeg * std::numbers::pi / 180.0, q = pitchDeg * std::numbers::pi / 180.0;
        dir = glm::dvec3(-std::sin(y) * std::cos(q), -std::cos(y) * std::cos(q), std::sin(q));
        right = glm::dvec3(std::cos(y), -std::sin(y), 0.0);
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
    // The panels round the view settle after an open: the scene's size
    // holds across drawn frames.
    // Once seen settled it stays so: the wait asks its condition once more
    // when it ends, and a size that moves again then is for the next wait.
    void settleLayout()
    {
        QSizeF last;
        bool settled = false;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                if (settled)
                    return true;
                const QSizeF now = root()->size();
                const bool same = now == last && test::waitForFrames(view->quickWindow(), 2, 20000);
                last = now;
                settled = same && root()->size() == now;
                return settled;
            },
            60000));
    }
    // Where the scene itself draws a document point, through its camera;
    // z is positive in front of it.
    QVector3D projected(const glm::dvec3 &p) const
    {
        QVariant out;
        EXPECT_TRUE(QMetaObject::invokeMethod(root(), "projectToScreen", Q_RETURN_ARG(QVariant, out),
                                              Q_ARG(QVariant, QVariant::fromValue(view->bakedFromDoc(p)))));
        return out.value<QVector3D>();
    }
    // Drawn in the view, away from its edges.
    bool shows(const glm::dvec3 &p)
    {
        settleLayout();
        const QVector3D at = projected(p);
        return at.z() > 0 && at.x() > 8 && at.y() > 8 && at.x() < root()->width() - 8 && at.y() < root()->height() - 8;
    }
    DocumentObject *clickAt3D(const glm::dvec3 &p)
    {
        // A selection may show panels that narrow the view: the point is
        // projected only once they are laid out.
        settleLayout();
        const QVector3D at = projected(p);
        return clickAtPixel(QPoint(qRound(at.x()), qRound(at.y())));
    }
    DocumentObject *clickAt(const glm::dvec3 &p) { return clickAtPixel(pixelOf(p)); }
    DocumentObject *clickAtPixel(const QPoint &at)
    {
        test::settleFrames(view);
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

// The example's one truss and the fixtures on it, with their boxes.
struct RigParts
{
    QList<LightingDevice *> fixtures;
    RigMemberObject *truss = nullptr;
    glm::dvec3 trussLo{0.0}, trussHi{0.0};
    double chordRadius = 0.0;
    std::vector<std::pair<glm::dvec3, glm::dvec3>> fixtureBoxes;

    void find(Document *doc)
    {
        fixtures = objectsOf<LightingDevice>(doc);
        const QList<RigMemberObject *> trusses = objectsOf<RigMemberObject>(doc);
        ASSERT_EQ(trusses.size(), 1);
        ASSERT_GE(fixtures.size(), 2);
        truss = trusses.first();
        ASSERT_TRUE(meshBounds(truss, trussLo, trussHi));
        chordRadius = truss->memberChordDiameter() / 2.0;
        for (LightingDevice *f : fixtures) {
            glm::dvec3 lo, hi;
            ASSERT_TRUE(meshBounds(f, lo, hi));
            fixtureBoxes.emplace_back(lo, hi);
        }
    }
};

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

TEST(MainWindowPick3D, PerspectiveClicksSelectWhatIsDrawnInFront)
{
    RigScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    RigParts rig;
    ASSERT_NO_FATAL_FAILURE(rig.find(s.doc));
    const QList<LightingDevice *> &fixtures = rig.fixtures;
    RigMemberObject *truss = rig.truss;
    const glm::dvec3 trussLo = rig.trussLo, trussHi = rig.trussHi;
    const double r = rig.chordRadius;
    std::vector<glm::dvec3> bodies;
    for (const auto &[lo, hi] : rig.fixtureBoxes)
        // Low on the head, below the truss even from behind it.
        bodies.push_back({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z + 700});
    // Truss points clear of every fixture, so that nothing hangs in front.
    const auto clearOfFixtures = [&](double x) {
        return std::all_of(bodies.begin(), bodies.end(), [&](const glm::dvec3 &b) { return std::abs(b.x - x) > 4000; });
    };
    const std::vector<RigMesh::BraceInstance> braces = truss->braceInstancesWorld();
    ASSERT_FALSE(braces.empty());

    struct View
    {
        double yaw, pitch, distance;
    };
    // Round the rig's first two fixtures from the audience, from the side,
    // from behind the truss and close up; the deck lies behind them in all.
    const View views[] = {{0, -25, 30000}, {35, -35, 45000}, {-50, -20, 20000}, {160, -30, 25000}, {20, -10, 14000}};
    const glm::dvec3 target = (bodies[0] + bodies[1]) * 0.5;
    for (const View &v : views) {
        SCOPED_TRACE(testing::Message() << "yaw " << v.yaw << ", pitch " << v.pitch << ", distance " << v.distance);
        ASSERT_NO_FATAL_FAILURE(s.look(v.yaw, v.pitch, target, false));
        glm::dvec3 dir, right, up;
        RigScene::frameOf(v.yaw, v.pitch, dir, right, up);
        // The truss's face towards the camera.
        const double faceY = dir.y < 0 ? trussHi.y - r : trussLo.y + r;
        int clicks = 0;
        for (qsizetype i = 0; i < fixtures.size(); ++i)
            if (s.shows(bodies[size_t(i)])) {
                ++clicks;
                EXPECT_EQ(s.clickAt3D(bodies[size_t(i)]), fixtures[i]) << "a click on fixture " << i;
            }
        for (const double x : {bodies[0].x - 10000, bodies[0].x + 10000, bodies[1].x + 10000})
            for (const double z : {trussLo.z + r, trussHi.z - r})
                if (const glm::dvec3 chord(x, faceY, z); s.shows(chord)) {
                    ++clicks;
                    EXPECT_EQ(s.clickAt3D(chord), truss) << "a click on a chord at x " << x << ", z " << z;
                }
        int braceClicks = 0;
        for (const RigMesh::BraceInstance &brace : braces) {
            const glm::dvec3 mid = (brace.from + brace.to) * 0.5;
            if (braceClicks >= 3 || std::abs(mid.y - faceY) > 2 * r || !clearOfFixtures(mid.x) || !s.shows(mid))
                continue;
            ++braceClicks;
            EXPECT_EQ(s.clickAt3D(mid), truss) << "a click on the brace at x " << mid.x << ", z " << mid.z;
            // Two pixels clear of the brace as drawn, across it on the
            // screen: a line a few pixels wide is hit beside it too.
            s.settleLayout();
            const QVector3D a = s.projected(brace.from), b = s.projected(brace.to), c = s.projected(mid);
            const glm::dvec3 across = glm::normalize(glm::cross(brace.to - brace.from, dir));
            const QVector3D edge = s.projected(mid + across * brace.radius);
            const QPointF along = (b - a).toPointF() / double((b - a).toVector2D().length());
            const QPointF side(-along.y(), along.x());
            const double offset = double((edge - c).toVector2D().length()) + 2.0;
            const QPointF beside = c.toPointF() + side * offset;
            EXPECT_EQ(s.clickAtPixel(beside.toPoint()), truss)
                << "a click " << offset << " px beside the brace at x " << mid.x << ", z " << mid.z;
        }
        EXPECT_GE(clicks, 3) << "the rig is in the view";
        EXPECT_GE(braceClicks, 1) << "braces face the camera";
    }
}

namespace {

// Where the scene's orbit pivot marker stands after a middle press at a
// pixel, in document space; nothing when no pivot was found.
std::optional<glm::dvec3> pivotAfterMiddlePress(RigScene &s, const QPoint &at)
{
    QObject *marker = s.root()->findChild<QObject *>(QStringLiteral("orbitPivotMarker"));
    EXPECT_NE(marker, nullptr);
    if (!marker)
        return std::nullopt;
    test::settleFrames(s.view);
    QQuickView *quick = s.view->quickWindow();
    QTest::mouseMove(quick, at);
    QTest::mousePress(quick, Qt::MiddleButton, {}, at);
    std::optional<glm::dvec3> pivot;
    if (marker->property("shown").toBool())
        pivot = s.view->docFromBakedPoint(marker->property("position").value<QVector3D>());
    QTest::mouseRelease(quick, Qt::MiddleButton, {}, at);
    return pivot;
}

bool within(const glm::dvec3 &p, const glm::dvec3 &lo, const glm::dvec3 &hi, double slack)
{
    for (int a = 0; a < 3; ++a)
        if (p[a] < lo[a] - slack || p[a] > hi[a] + slack)
            return false;
    return true;
}

QPoint pixelAt(const QVector3D &projected) { return QPoint(qRound(projected.x()), qRound(projected.y())); }

} // namespace

// A middle-button orbit turns about the rig the cursor is on, not about the
// deck or the ground drawn behind it, so the rig stays in view.
TEST(MainWindowPick3D, AMiddlePressOnTheRigOrbitsAboutWhatIsDrawnThere)
{
    RigScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    RigParts rig;
    ASSERT_NO_FATAL_FAILURE(rig.find(s.doc));
    const glm::dvec3 trussLo = rig.trussLo, trussHi = rig.trussHi;
    const double r = rig.chordRadius;
    const auto &boxes = rig.fixtureBoxes;
    struct View
    {
        double yaw, pitch, distance;
        bool ortho;
    };
    // From the audience, from the side, from behind and close up, in
    // perspective, and from above where the deck lies behind everything.
    const View views[] = {{0, -25, 30000, false}, {35, -35, 45000, false}, {160, -30, 25000, false},
                          {20, -10, 14000, false}, {0, -60, 40000, true}};
    const glm::dvec3 target = ((boxes[0].first + boxes[0].second) + (boxes[1].first + boxes[1].second)) * 0.25;
    for (const View &v : views) {
        SCOPED_TRACE(testing::Message() << "yaw " << v.yaw << ", pitch " << v.pitch << ", distance " << v.distance
                                        << (v.ortho ? ", orthographic" : ", perspective"));
        ASSERT_NO_FATAL_FAILURE(s.look(v.yaw, v.pitch, target, v.ortho));
        glm::dvec3 dir, right, up;
        RigScene::frameOf(v.yaw, v.pitch, dir, right, up);
        int presses = 0;
        for (size_t i = 0; i < boxes.size() && presses < 3; ++i) {
            const auto &[lo, hi] = boxes[i];
            const glm::dvec3 body((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z + 700);
            if (!s.shows(body))
                continue;
            ++presses;
            const std::optional<glm::dvec3> pivot = pivotAfterMiddlePress(s, pixelAt(s.projected(body)));
            ASSERT_TRUE(pivot.has_value()) << "fixture " << i;
            // From behind, the truss the fixture hangs under is drawn in
            // front of its head.
            EXPECT_TRUE(within(*pivot, lo, hi, 200) || within(*pivot, trussLo, trussHi, 200))
                << "fixture " << i << ": the pivot lies at (" << pivot->x << ", " << pivot->y << ", " << pivot->z
                << "), the fixture between z " << lo.z << " and " << hi.z;
        }
        // Halfway between two fixtures, where only the truss is drawn.
        const double faceY = dir.y < 0 ? trussHi.y - r : trussLo.y + r;
        const double between = ((boxes[0].first + boxes[0].second).x + (boxes[1].first + boxes[1].second).x) / 4;
        const double pitch = (boxes[1].first + boxes[1].second).x / 2 - (boxes[0].first + boxes[0].second).x / 2;
        for (const double x : {between, between + pitch}) {
            const glm::dvec3 chord(x, faceY, trussLo.z + r);
            if (!s.shows(chord))
                continue;
            ++presses;
            const std::optional<glm::dvec3> pivot = pivotAfterMiddlePress(s, pixelAt(s.projected(chord)));
            ASSERT_TRUE(pivot.has_value()) << "chord at x " << x;
            EXPECT_TRUE(within(*pivot, trussLo, trussHi, 200))
                << "chord at x " << x << ": the pivot lies at (" << pivot->x << ", " << pivot->y << ", "
                << pivot->z << ")";
        }
        EXPECT_GE(presses, 2) << "the rig is in the view";
    }
}

namespace {

struct OrbitPose
{
    double yaw = 0.0, pitch = 0.0, dist = 0.0;
    QVector3D target;
};

OrbitPose poseOf(const QQuickItem *root)
{
    return {root->property("yaw").toDouble(), root->property("pitch").toDouble(), root->property("dist").toDouble(),
            root->property("target").value<QVector3D>()};
}

// A click on the scene's Reset button as a user makes it.
void clickReset(RigScene &s)
{
    s.settleLayout();
    auto *reset = s.root()->findChild<QQuickItem *>(QStringLiteral("view3d-reset"));
    ASSERT_NE(reset, nullptr);
    ASSERT_TRUE(reset->isVisible());
    const QPointF centre = reset->mapToScene(QPointF(reset->width() / 2, reset->height() / 2));
    QTest::mouseClick(s.view->quickWindow(), Qt::LeftButton, {}, centre.toPoint());
}

} // namespace

// Reset gives one view of the whole example, whatever the camera was before
// and after the drawing is saved and opened again.
TEST(MainWindowPick3D, ResetGivesTheSameViewEveryTime)
{
    RigScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    struct Camera
    {
        const char *what;
        double yaw, pitch, distance;
        glm::dvec3 target;
        bool ortho;
    };
    const Camera cameras[] = {
        {"straight down, as the plan's 3D button shows it", 0, -89.99, 60000, {0, 0, 0}, true},
        {"from behind the truss, close up", 160, -20, 12000, {5000, 3000, 4000}, true},
        {"low from the side, far off", -80, -5, 400000, {-90000, 0, 0}, true},
    };
    std::optional<OrbitPose> first;
    const auto expectSame = [&](const OrbitPose &got) {
        if (!first) {
            first = got;
            return;
        }
        EXPECT_NEAR(got.yaw, first->yaw, 1e-6);
        EXPECT_NEAR(got.pitch, first->pitch, 1e-6);
        EXPECT_NEAR(got.dist, first->dist, 1e-3 * first->dist);
        EXPECT_LT((got.target - first->target).length(), 1e-3 * first->dist)
            << "target (" << got.target.x() << ", " << got.target.y() << ", " << got.target.z() << ")";
    };
    for (const Camera &c : cameras) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(s.look(c.yaw, c.pitch, c.target, c.ortho));
        ASSERT_NO_FATAL_FAILURE(clickReset(s));
        ASSERT_TRUE(test::waitUntil([&] { return std::abs(s.root()->property("pitch").toDouble() - c.pitch) > 1e-3; }))
            << "Reset turns the camera";
        expectSame(poseOf(s.root()));
    }
    ASSERT_TRUE(first.has_value());
    EXPECT_NEAR(first->yaw, 45.0, 1e-6) << "the isometric start view";
    EXPECT_NEAR(first->pitch, -35.264, 1e-6);

    // Saved from the top-down view and opened again.
    const QString path = s.dir.filePath(QStringLiteral("Reopened.VRO"));
    ASSERT_NO_FATAL_FAILURE(s.look(0, -89.99, {0, 0, 0}, true));
    QString error;
    ASSERT_TRUE(s.window.saveDocumentAs(path, &error)) << error.toStdString();
    ASSERT_TRUE(s.window.openFile(path, false));
    s.doc = s.window.document();
    s.canvas = s.window.viewFrames().designCanvas();
    ASSERT_NO_FATAL_FAILURE(test::showWindow3D(s.window, s.view));
    s.view->forceRebuildNow();
    test::settleScene(s.view);
    SCOPED_TRACE("after a reopen");
    ASSERT_NO_FATAL_FAILURE(clickReset(s));
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(s.root()->property("pitch").toDouble() + 35.264) < 1e-6; }))
        << "Reset turns the reopened camera";
    expectSame(poseOf(s.root()));
}

// View Selection in the 3D view brings the camera round the selected
// fixture, which then fills a good share of the view, seen as before and
// with the truss it hangs from.
TEST(MainWindowPick3D, ViewSelectionFramesAFixtureInThe3DView)
{
    RigScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    RigParts rig;
    ASSERT_NO_FATAL_FAILURE(rig.find(s.doc));
    const QList<LightingDevice *> fixtures = objectsOf<LightingDevice>(s.doc);
    ASSERT_FALSE(fixtures.isEmpty());
    LightingDevice *fixture = fixtures.last();
    glm::dvec3 lo, hi;
    ASSERT_TRUE(meshBounds(fixture, lo, hi));
    // The truss's four chords at the fixture, and a little way along it on
    // either side.
    std::vector<glm::dvec3> truss;
    const double r = rig.chordRadius, mid = (lo.x + hi.x) / 2;
    for (const double x : {mid - 2000, mid, mid + 2000})
        for (const double y : {rig.trussLo.y + r, rig.trussHi.y - r})
            for (const double z : {rig.trussLo.z + r, rig.trussHi.z - r})
                truss.emplace_back(x, y, z);
    DocumentControlsPanel *controls = s.window.sidePanels().documentControls();
    ASSERT_NE(controls, nullptr);
    for (const bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        ASSERT_NO_FATAL_FAILURE(s.look(30, -30, {-60000, 20000, 0}, ortho));
        const OrbitPose before = poseOf(s.root());
        s.canvas->setSelectedObjects({fixture});
        emit controls->viewSelectionRequested();
        ASSERT_TRUE(test::waitUntil([&] { return std::abs(poseOf(s.root()).dist - before.dist) > 1.0; }))
            << "the camera moves";
        const OrbitPose after = poseOf(s.root());
        EXPECT_NEAR(after.yaw, before.yaw, 1e-6) << "seen from where it was seen";
        EXPECT_NEAR(after.pitch, before.pitch, 1e-6);
        EXPECT_EQ(s.root()->property("ortho").toBool(), ortho);
        s.settleLayout();
        // The fixture's box on the screen: in the middle, most of the view
        // high, and wholly in it.
        double top = 1e9, bottom = -1e9, left = 1e9, rightEdge = -1e9;
        for (int corner = 0; corner < 8; ++corner) {
            const glm::dvec3 p(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z);
            const QVector3D at = s.projected(p);
            ASSERT_GT(at.z(), 0.0f) << "in front of the camera";
            top = std::min(top, double(at.y()));
            bottom = std::max(bottom, double(at.y()));
            left = std::min(left, double(at.x()));
            rightEdge = std::max(rightEdge, double(at.x()));
        }
        const double w = s.root()->width(), h = s.root()->height();
        EXPECT_GT(std::max((bottom - top) / h, (rightEdge - left) / w), 0.3) << "the fixture fills much of the view";
        EXPECT_GE(top, -2.0);
        EXPECT_LE(bottom, h + 2.0);
        EXPECT_GE(left, -2.0);
        EXPECT_LE(rightEdge, w + 2.0);
        EXPECT_NEAR((top + bottom) / 2, h / 2, 0.1 * h);
        EXPECT_NEAR((left + rightEdge) / 2, w / 2, 0.1 * w);
        for (const glm::dvec3 &p : truss) {
            const QVector3D at = s.projected(p);
            EXPECT_TRUE(at.z() > 0 && at.x() >= 0 && at.y() >= 0 && at.x() <= w && at.y() <= h)
                << "the truss at x " << p.x << ", y " << p.y << ", z " << p.z << " is drawn at (" << at.x() << ", "
                << at.y() << ")";
        }
    }
}

namespace {

// Something other than the view's background is drawn round the pixel: the
// scene's edges and shading leave no drawn object the background's colour
// across a few pixels.
bool drawnAt(const QImage &image, const QPoint &at, const QColor &background)
{
    int drawn = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (!image.rect().contains(p))
                continue;
            const QColor c = image.pixelColor(p);
            drawn += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                             + std::abs(c.blue() - background.blue())
                         > 24;
        }
    return drawn >= 13;
}

// The document points of `points` the view leaves undrawn, as text.
std::string undrawn(RigScene &s, const std::vector<std::pair<std::string, glm::dvec3>> &points)
{
    s.settleLayout();
    test::settleFrames(s.view);
    const QImage image = s.view->quickWindow()->grabWindow();
    const qreal scale = s.view->quickWindow()->devicePixelRatio();
    std::string missing;
    for (const auto &[what, p] : points) {
        const QVector3D at = s.projected(p);
        if (!drawnAt(image, QPoint(qRound(at.x() * scale), qRound(at.y() * scale)), s.view->backgroundColor()))
            missing += (missing.empty() ? "" : ", ") + what;
    }
    return missing;
}

// A moving head of its own models, as the exchange suites' fixture script
// writes it, imported as a user imports a GDTF file.
QByteArray movingHeadArchive(const QTemporaryDir &dir)
{
    QProcess python;
    python.start(QStringLiteral(VRO_PYTHON), {QStringLiteral(VRO_GDTF_FIXTURE_SCRIPT), dir.path()});
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile file(dir.filePath(QStringLiteral("head.gdtf")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The deck and every fixture of the example stay drawn in 3D once a fixture
// type is imported and one of it hung on the truss, and the new one is drawn
// with them.
TEST(MainWindowPick3D, AnImportedFixtureTypeHungInThe3DViewLeavesEverythingDrawn)
{
    RigScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    RigParts rig;
    ASSERT_NO_FATAL_FAILURE(rig.find(s.doc));
    const QList<StageObject *> stages = objectsOf<StageObject>(s.doc);
    ASSERT_EQ(stages.size(), 1);
    glm::dvec3 deckLo, deckHi;
    ASSERT_TRUE(meshBounds(stages.first(), deckLo, deckHi));
    // The deck's top 1.5 m either side of its middle, 1 m before it and level
    // with it, clear of the rig above (from this camera the truss hangs over
    // the deck's line 1 m behind its middle).
    std::vector<std::pair<std::string, glm::dvec3>> deck;
    for (const double dx : {-15000.0, 15000.0})
        for (const double dy : {-10000.0, 0.0})
            deck.emplace_back("the deck at " + std::to_string(int(dx)) + ", " + std::to_string(int(dy)),
                              glm::dvec3((deckLo.x + deckHi.x) / 2 + dx, (deckLo.y + deckHi.y) / 2 + dy, deckHi.z));
    // From the audience the fixtures hang before nothing but the background.
    std::vector<std::pair<std::string, glm::dvec3>> fixtures;
    for (size_t i = 0; i < rig.fixtureBoxes.size(); ++i) {
        const auto &[lo, hi] = rig.fixtureBoxes[i];
        fixtures.emplace_back("fixture " + std::to_string(i),
                              glm::dvec3((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z + 700));
    }
    const glm::dvec3 deckMiddle = (deckLo + deckHi) * 0.5;
    const glm::dvec3 rigMiddle = (rig.trussLo + rig.trussHi) * 0.5;
    const auto seeDeck = [&] { s.look(0, -50, deckMiddle, true); };
    const auto seeRig = [&] { s.look(0, 0, rigMiddle - glm::dvec3(0, 0, 3000), true); };
    ASSERT_NO_FATAL_FAILURE(seeDeck());
    ASSERT_EQ(undrawn(s, deck), "") << "before the import";
    ASSERT_NO_FATAL_FAILURE(seeRig());
    std::erase_if(fixtures, [&](const auto &fixture) { return !s.shows(fixture.second); });
    ASSERT_GE(fixtures.size(), 3u) << "the rig is in the view";
    ASSERT_EQ(undrawn(s, fixtures), "") << "before the import";

    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QByteArray archive = movingHeadArchive(scratch);
    ASSERT_FALSE(archive.isEmpty());
    DocumentStore *store = s.window.sessions().activeStore();
    ASSERT_NE(store, nullptr);
    Asset *type = GdtfLibraryImporter::ensureDocumentResource(s.doc, archive, QStringLiteral("moving-head"),
                                                              &store->assetStore(), nullptr);
    ASSERT_NE(type, nullptr);
    // Dropped on the truss's front bottom chord, between two fixtures.
    const double x = (rig.fixtureBoxes[2].first.x + rig.fixtureBoxes[3].second.x) / 2;
    const std::vector<glm::dvec3> line = rig.truss->centreLineWorld();
    const double t = (x - line.front().x) / (line.back().x - line.front().x);
    const glm::dvec3 centre = line.front() + t * (line.back() - line.front());
    const std::optional<ChordSnap> chord =
        chordSnapAt(rig.truss, t, RigMemberObject::Bottom, -1, QPointF(x, centre.y + 10000));
    ASSERT_TRUE(chord.has_value());
    const qsizetype before = objectsOf<LightingDevice>(s.doc).size();
    const QVector3D hit = s.view->bakedFromDoc(chord->point);
    const QVector3D from = s.view->bakedFromDoc(chord->point + glm::dvec3(0.0, 0.0, 200000.0));
    s.view->dragPlaceCommit(true, hit, from, hit - from, type->id().toString());
    ASSERT_TRUE(test::waitUntil([&] { return objectsOf<LightingDevice>(s.doc).size() > before; }, 20000))
        << "no fixture came of the drop";
    glm::dvec3 lo, hi;
    ASSERT_TRUE(test::waitUntil([&] { return meshBounds(objectsOf<LightingDevice>(s.doc).constLast(), lo, hi); }))
        << "the new fixture has no mesh parts";
    fixtures.emplace_back("the new fixture", (lo + hi) * 0.5);

    // What the view shows settles over a few rebuilds; what it drops stays
    // dropped.
    std::string missing;
    ASSERT_NO_FATAL_FAILURE(seeDeck());
    EXPECT_TRUE(test::waitUntil([&] { return (missing = undrawn(s, deck)).empty(); }, 20000))
        << "after the import, not drawn: " << missing;
    ASSERT_NO_FATAL_FAILURE(seeRig());
    EXPECT_TRUE(test::waitUntil([&] { return (missing = undrawn(s, fixtures)).empty(); }, 20000))
        << "after the import, not drawn: " << missing;
}

namespace {

// How far apart two frames are at a pixel, over the three channels.
int pixelChange(const QImage &a, const QImage &b, const QPoint &at)
{
    const QColor p = a.pixelColor(at), q = b.pixelColor(at);
    return std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
}

// The view's frame once the scene holds still: two grabs some frames apart
// alike, and unlike `unlike` when one is given (a change of what is shown
// reaches the scene over a rebuild).
QImage stillFrame(RigScene &s, const QImage &unlike = {})
{
    QImage last, now;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            s.settleLayout();
            test::settleFrames(s.view);
            now = s.view->quickWindow()->grabWindow();
            const bool same = !last.isNull() && now == last && (unlike.isNull() || now != unlike);
            last = now;
            return same;
        },
        120000));
    return now;
}

// The pixels where two frames of the same camera differ, beyond the
// noise of shading.
struct PixelMask
{
    int width = 0, height = 0;
    std::vector<char> set;

    PixelMask(const QImage &a, const QImage &b) : width(a.width()), height(a.height()), set(size_t(width * height))
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                set[size_t(y * width + x)] = b.size() == a.size() && pixelChange(a, b, QPoint(x, y)) > 10;
    }
    bool at(const QPoint &p) const
    {
        return p.x() >= 0 && p.y() >= 0 && p.x() < width && p.y() < height && set[size_t(p.y() * width + p.x())];
    }
    void remove(const PixelMask &other)
    {
        for (size_t i = 0; i < set.size() && i < other.set.size(); ++i)
            set[i] = set[i] && !other.set[i];
    }
    // Every pixel within `reach` pixels across or down of one set.
    PixelMask grown(int reach) const
    {
        PixelMask across = *this, out = *this;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int d = -reach; d <= reach && !across.set[size_t(y * width + x)]; ++d)
                    across.set[size_t(y * width + x)] = at(QPoint(x + d, y));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int d = -reach; d <= reach && !out.set[size_t(y * width + x)]; ++d)
                    out.set[size_t(y * width + x)] = across.at(QPoint(x, y + d));
        return out;
    }
};

// `count` of the points, spread evenly over them in their order.
std::vector<QPoint> spread(const std::vector<QPoint> &points, size_t count)
{
    std::vector<QPoint> chosen;
    for (size_t k = 0; k < count && k < points.size(); ++k)
        chosen.push_back(points[(2 * k + 1) * points.size() / (2 * std::min(count, points.size()))]);
    return chosen;
}

void showAll(Document *doc, const QList<SceneObject *> &objects, bool shown)
{
    doc->openTransaction(QStringLiteral("Show"));
    for (SceneObject *object : objects)
        object->setVisible(shown);
    doc->commitTransaction();
}

} // namespace

// A rig of every fixture type the rig benches hang, one of each on a truss,
// clicked from perspective cameras round each fixture: a click on a pixel
// that the fixture's art covers (the frame there changes when the fixtures
// are hidden) selects that fixture, and one on a pixel of the truss (which
// changes when it is hidden too, and not with the fixtures) selects the
// truss, however thin its chords and braces are drawn. The types are the
// example's own, a moving head of models and, when VRO_RIG_GDTF_DIR names a
// folder, every archive in it.
TEST(MainWindowPick3D, ClicksOnARigOfEveryFixtureTypeSelectWhatIsDrawnThere)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QDir types(scratch.filePath(QStringLiteral("types")));
    ASSERT_TRUE(types.mkpath(QStringLiteral(".")));
    {
        QFile head(types.filePath(QStringLiteral("head.gdtf")));
        const QByteArray archive = movingHeadArchive(scratch);
        ASSERT_FALSE(archive.isEmpty());
        ASSERT_TRUE(head.open(QIODevice::WriteOnly) && head.write(archive) == archive.size());
    }
    QStringList sources{QStringLiteral(VRO_FIXTURE_TYPES_DIR)};
    if (const QString more = qEnvironmentVariable("VRO_RIG_GDTF_DIR"); !more.isEmpty())
        sources << more;
    for (const QString &folder : sources)
        for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("*.gdtf")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(file.filePath(), types.filePath(file.fileName())));
    const int typeCount = int(types.entryList({QStringLiteral("*.gdtf")}, QDir::Files).size());
    ASSERT_GE(typeCount, 2);

    registerDocumentTypes();
    const QString rigPath = scratch.filePath(QStringLiteral("Rig.VRO"));
    {
        Document made(nullptr);
        ASSERT_EQ(runPerfRigFixtureGen(&made, rigPath, 0, typeCount, types.path(), {QStringLiteral("*")}), 0);
    }
    RigScene s;
    ASSERT_NO_FATAL_FAILURE(s.openFile(rigPath));
    const QList<LightingDevice *> fixtures = objectsOf<LightingDevice>(s.doc);
    const QList<RigMemberObject *> trusses = objectsOf<RigMemberObject>(s.doc);
    ASSERT_EQ(fixtures.size(), typeCount);
    ASSERT_EQ(trusses.size(), 1);
    RigMemberObject *truss = trusses.first();

    struct Camera
    {
        double yaw, pitch, distance;
    };
    // Round each fixture from the audience, from either side, from behind
    // the truss and from below.
    const Camera cameras[] = {
        {40, -20, 25000}, {-60, -30, 30000}, {0, -10, 20000}, {160, -35, 30000}, {-20, 15, 25000}};
    // A fixture's body, below its hanging point.
    const auto bodyOf = [&](size_t i) {
        return fixtures[qsizetype(i)]->worldTransform().location - glm::dvec3(0, 0, 3000);
    };
    struct Shot
    {
        size_t fixture;
        Camera camera;
        QImage all, noFixtures, nothing;
    };
    std::vector<Shot> shots;
    for (size_t i = 0; i < size_t(fixtures.size()); ++i)
        for (const Camera &c : cameras)
            shots.push_back({i, c, {}, {}, {}});
    const auto frameShots = [&](QImage Shot::*into, const QImage Shot::*unlike) {
        for (Shot &shot : shots) {
            ASSERT_NO_FATAL_FAILURE(
                s.look(shot.camera.yaw, shot.camera.pitch, bodyOf(shot.fixture), false, shot.camera.distance));
            shot.*into = stillFrame(s, unlike && &shot == &shots.front() ? shot.*unlike : QImage());
        }
    };
    // The view as large as the screen allows, its first framing of the
    // opened rig done before the cameras are placed.
    s.window.resize(1800, 1000);
    s.canvas->setSelectedObjects({});
    ASSERT_NO_FATAL_FAILURE(s.look(0, -30, truss->worldTransform().location, false));
    // The reference grid follows what the scene holds; without it only the
    // rig changes between the frames.
    s.view->setGridEnabled(false);
    stillFrame(s);
    ASSERT_NO_FATAL_FAILURE(frameShots(&Shot::all, nullptr));
    QList<SceneObject *> hidden(fixtures.begin(), fixtures.end());
    showAll(s.doc, hidden, false);
    ASSERT_NO_FATAL_FAILURE(frameShots(&Shot::noFixtures, &Shot::all));
    hidden << truss;
    showAll(s.doc, hidden, false);
    ASSERT_NO_FATAL_FAILURE(frameShots(&Shot::nothing, &Shot::noFixtures));
    showAll(s.doc, hidden, true);

    const qreal scale = s.view->quickWindow()->devicePixelRatio();
    // Where a fixture stands on the screen, in the grab's pixels.
    const auto screenPoint = [&](size_t i) {
        const QVector3D at = s.projected(bodyOf(i));
        return QPointF(at.x() * scale, at.y() * scale);
    };
    int wrong = 0;
    for (Shot &shot : shots) {
        const Camera &c = shot.camera;
        SCOPED_TRACE(testing::Message() << "fixture " << shot.fixture << " ("
                                        << fixtures[qsizetype(shot.fixture)]->label().toStdString() << "), yaw "
                                        << c.yaw << ", pitch " << c.pitch << ", distance " << c.distance);
        ASSERT_NO_FATAL_FAILURE(s.look(c.yaw, c.pitch, bodyOf(shot.fixture), false, c.distance));
        const QImage now = stillFrame(s);
        ASSERT_EQ(now.size(), shot.all.size());
        std::vector<QPointF> points;
        for (size_t i = 0; i < size_t(fixtures.size()); ++i)
            points.push_back(screenPoint(i));
        // A changed pixel belongs to the fixture whose place on the screen
        // is nearest: they hang metres apart.
        const auto nearest = [&](const QPoint &p) {
            const auto d = [&](const QPointF &q) { return QLineF(QPointF(p), q).length(); };
            return size_t(std::min_element(points.begin(), points.end(),
                                           [&](const QPointF &a, const QPointF &b) { return d(a) < d(b); })
                          - points.begin());
        };
        // A pixel a few pixels from a thin truss part drawn in front is the
        // truss's as a click beside a line is the line's; the fixture is
        // clicked clear of them, the truss clear of the fixture.
        const PixelMask fixtureArt(shot.all, shot.noFixtures);
        const PixelMask trussArt(shot.noFixtures, shot.nothing);
        PixelMask trussInFront = trussArt;
        trussInFront.remove(fixtureArt);
        const PixelMask nearTruss = trussInFront.grown(6), nearFixture = fixtureArt.grown(6);
        // The outlines too: a pixel of art beside one of nothing.
        const auto outline = [&](const QPoint &p) {
            for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
                if (!fixtureArt.at(p + d) && !trussArt.at(p + d))
                    return true;
            return false;
        };
        std::vector<QPoint> art, artOutline, trussPoints, trussOutline;
        const QRect inside = shot.all.rect().adjusted(12, 12, -12, -12);
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QPoint p(x, y);
                if (fixtureArt.at(p) && !nearTruss.at(p) && nearest(p) == shot.fixture)
                    (outline(p) ? artOutline : art).push_back(p);
                else if (trussInFront.at(p) && !nearFixture.at(p))
                    (outline(p) ? trussOutline : trussPoints).push_back(p);
            }
        ASSERT_GE(art.size(), 20u) << "the fixture is drawn in the view";
        const auto click = [&](const QPoint &pixel) {
            s.canvas->setSelectedObjects({});
            s.settleLayout();
            EXPECT_EQ(s.view->quickWindow()->grabWindow().size(), shot.all.size());
            const QPoint where(qRound(pixel.x() / scale), qRound(pixel.y() / scale));
            QTest::mouseMove(s.view->quickWindow(), where);
            QTest::mouseClick(s.view->quickWindow(), Qt::LeftButton, {}, where);
            test::waitUntil([&] { return !s.canvas->selectedObjects().isEmpty(); }, 4000);
            return s.canvas->selectedObjects().value(0);
        };
        std::vector<QPoint> fixtureClicks = spread(art, 5), trussClicks = spread(trussPoints, 2);
        for (const QPoint &p : spread(artOutline, 2))
            fixtureClicks.push_back(p);
        for (const QPoint &p : spread(trussOutline, 3))
            trussClicks.push_back(p);
        for (const QPoint &p : fixtureClicks) {
            DocumentObject *got = click(p);
            if (got != fixtures[qsizetype(shot.fixture)]) {
                ++wrong;
                ADD_FAILURE() << "a click at (" << p.x() << ", " << p.y() << ") on the fixture selects "
                              << nameOf(got) << (got == truss ? " (the truss)" : "");
            }
        }
        for (const QPoint &p : trussClicks) {
            DocumentObject *got = click(p);
            if (got != truss) {
                ++wrong;
                ADD_FAILURE() << "a click at (" << p.x() << ", " << p.y() << ") on the truss selects " << nameOf(got);
            }
        }
        // A middle press on the fixture orbits about it, not about the
        // ground or the truss behind.
        if (!fixtureClicks.empty()) {
            s.canvas->setSelectedObjects({});
            s.settleLayout();
            const QPoint p = fixtureClicks.front();
            const std::optional<glm::dvec3> pivot =
                pivotAfterMiddlePress(s, QPoint(qRound(p.x() / scale), qRound(p.y() / scale)));
            const glm::dvec3 body = bodyOf(shot.fixture);
            ASSERT_TRUE(pivot.has_value()) << "a middle press at (" << p.x() << ", " << p.y() << ")";
            EXPECT_LT(glm::length(*pivot - body), 8000.0)
                << "a middle press at (" << p.x() << ", " << p.y() << ") pivots at (" << pivot->x << ", " << pivot->y
                << ", " << pivot->z << "), the fixture at (" << body.x << ", " << body.y << ", " << body.z << ")";
        }
        ASSERT_LT(wrong, 40) << "too many wrong picks to go on";
    }
}
