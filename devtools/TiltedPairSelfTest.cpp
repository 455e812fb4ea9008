/*
 * Builds 2D objects in a self-test scene's document, wraps each into a pair whose mesh is its
 * extrusion, and measures that mesh and the child's plan record. Each part goes the same way:
 * create and set up the object, wrap it in a transaction, show the pair in the scene, then read
 * the results. The parts share one scene and one check list, so the objects gather in a single
 * document, which can be saved as a fixture when no check failed. A tilted rectangle that cannot
 * be wrapped ends the run early; later failures are counted and the run goes on.
 */
#include "devtools/TiltedPairSelfTest.h"

#include "devtools/CheckReport.h"
#include "devtools/HeadlessExports.h"
#include "devtools/SelfTestScene.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/SceneObject2DViewProvider.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentStore.h"

#include <cmath>
#include <numbers>

namespace VRO {

namespace {

using devtools::CheckLines;
using devtools::checkNumber;
using headless::emitLine;

// In radians. As a rotation about X it turns local Y to world Z and the extrusion axis Z onto
// world Y.
constexpr double kQuarterTurn = std::numbers::pi / 2;

// The limit is strict: 3999.5 matches 4000 but 4001 does not. A NaN never matches, so a broken
// measurement fails its check.
bool within1(double value, double target)
{
    return std::abs(value - target) < 1.0;
}

// Does nothing when the object has no attribute of that name or it is not of kind A, so a wrong
// name shows up only in a later measurement.
template <typename A, typename V>
void set(DocumentObject *object, const char *name, const V &value)
{
    if (auto *a = dynamic_cast<A *>(object->attributeByName(QString::fromLatin1(name))))
        a->setValue(value);
}

void setVector(DocumentObject *o, const char *name, const glm::dvec3 &v)
{
    set<AttributeVector>(o, name, v);
}

// The integer kind is tried first, so callers can set either kind with one call; int(v) cuts off a
// fraction.
void setNumber(DocumentObject *o, const char *name, double v)
{
    if (auto *a = dynamic_cast<AttributeInt *>(o->attributeByName(QString::fromLatin1(name))))
        a->setValue(int(v));
    else
        set<AttributeFloat>(o, name, v);
}

// A rectangle 4000 wide and 3000 high, centred on its location; the extents the tilted checks
// expect come from these corners.
void setCorners(DocumentObject *rect)
{
    setVector(rect, "Corner1", {-2000, -1500, 0});
    setVector(rect, "Corner2", {2000, 1500, 0});
}

// Starts as a zero box, so after a failed meshWorldBounds() the extent is 0 and the size checks
// fail too.
struct Box
{
    glm::dvec3 min{0.0};
    glm::dvec3 max{0.0};
    glm::dvec3 extent() const { return max - min; }
};

// The world box of the pair's mesh; false, leaving `box` as it was, when
// there is no mesh.
bool meshWorldBounds(ComputedGeometryObject *pair, Box &box)
{
    const SceneObject3D *mesh = pair ? pair->threeD() : nullptr;
    if (!mesh || mesh->meshVertices().empty())
        return false;
    const glm::dmat4 world = mesh->worldMatrix();
    // The box starts inside out, so the first vertex replaces both corners.
    Box found{glm::dvec3(1e30), glm::dvec3(-1e30)};
    for (const glm::dvec3 &v : mesh->meshVertices()) {
        // The vertices are measured in world space because the tilt and elevation the checks look
        // for come in through the matrix.
        const glm::dvec3 w(world * glm::dvec4(v, 1.0));
        found.min = glm::min(found.min, w);
        found.max = glm::max(found.max, w);
    }
    box = found;
    return true;
}

// Either faces or segments are enough; a record with a projection that holds neither counts as
// having no payload.
bool hasPayload(const Renderable2D &record)
{
    return record.projected && (!record.projected->faceVertices.isEmpty() || !record.projected->segments.isEmpty());
}

// Holds what one run shares: the scene, the check list and the next free X position. run()
// detaches the scene at its end, so an instance serves for one run.
class TiltedPairRun
{
public:
    using AfterPush = std::function<void(SelfTestScene &, ComputedGeometryObject &)>;

    explicit TiltedPairRun(const AfterPush &afterPush) : m_afterPush(afterPush) {}

    int run(const QString &path)
    {
        // This way out returns 1 directly, without finish(); tiltedRectangle() has already
        // reported the failure and detached the scene.
        if (!tiltedRectangle())
            return 1;
        textPanel();
        flatRectangle();
        footprints();
        // The fixture is written whole, onto a plain file or a new name only;
        // one that cannot be written fails the run.
        if (!path.isEmpty() && m_checks.failures() == 0) {
            QString error;
            if (DocumentStore::saveWholeFile(doc(), path, &error))
                emitLine(QStringLiteral("tilted-pair-test: fixture saved to %1").arg(path));
            else
                check(false, QStringLiteral("fixture saved to %1 (%2)").arg(path, error));
        }
        m_scene.detach();
        return m_checks.finish();
    }

private:
    Document &doc() { return m_scene.document(); }
    bool check(bool passed, const QString &text) { return m_checks.check(passed, text); }

    template <typename T>
    T *create()
    {
        return doc().addObject<T>();
    }

    // Pushes `object` in a step of its own.
    ComputedGeometryObject *push(SceneObject2D *object)
    {
        // The transaction is committed even when wrap() gives null, so no step stays open; callers
        // test the pointer before using it.
        doc().openTransaction(QStringLiteral("Push/Pull"));
        ComputedGeometryObject *pair = ComputedGeometryObject::wrap(object, &doc());
        doc().commitTransaction();
        return pair;
    }

    // A new object made, set up and pushed in one step.
    template <typename T>
    std::pair<T *, ComputedGeometryObject *> pushNew(const std::function<void(T *)> &setUp)
    {
        // Creation, set-up and wrapping share one transaction, unlike footprints(), which creates
        // its objects first and leaves only the wrapping to push(). setUp runs before wrap(),
        // which therefore gets an object with its height and rotation in place.
        doc().openTransaction(QStringLiteral("Push/Pull"));
        T *object = create<T>();
        setUp(object);
        ComputedGeometryObject *pair = ComputedGeometryObject::wrap(object, &doc());
        doc().commitTransaction();
        return {object, pair};
    }

    // Needs a non-null pair. The hook runs after the scene has adopted the pair and before the
    // caller measures, so the checks see whatever the hook changed.
    void show(ComputedGeometryObject *pair)
    {
        m_scene.adopt(pair);
        if (m_afterPush)
            m_afterPush(m_scene, *pair);
    }

    // The tilted rectangle's pair; without it nothing else can be measured.
    bool tiltedRectangle()
    {
        emitLine(QStringLiteral("Tilted pair: rect on the XZ work plane"));
        const auto [rect, pair] = pushNew<RectangleObject>([](RectangleObject *r) {
            setCorners(r);
            // The turned rectangle reaches 1500 below and above this elevation, from Z 4500 to
            // 7500, which is why minZ must exceed 4000 below. A panel left at elevation 0 would
            // start at -1500.
            setVector(r, "Location", {0, 0, 6000});
            setVector(r, "Rotation", {kQuarterTurn, 0, 0});
            setNumber(r, "ExtrudeHeight", 500);
        });
        if (!check(pair, QStringLiteral("wrap succeeded"))) {
            m_scene.detach();
            return false;
        }
        show(pair);
        Box box;
        check(meshWorldBounds(pair, box), QStringLiteral("mesh generated (non-empty)"));
        const glm::dvec3 e = box.extent();
        check(within1(e.x, 4000), QStringLiteral("mesh spans the rect width along X (%1)").arg(checkNumber(e.x)));
        check(within1(e.y, 500),
              QStringLiteral("mesh is panel-thin along the plane normal Y (%1)").arg(checkNumber(e.y)));
        check(within1(e.z, 3000), QStringLiteral("mesh stands the rect height up along Z (%1)").arg(checkNumber(e.z)));
        check(box.min.z > 4000,
              QStringLiteral("panel sits at its work-plane elevation (minZ %1)").arg(checkNumber(box.min.z)));
        // A missing record is a failed check, yet the result is still true: the pair exists, so
        // the other parts can run.
        const Renderable2D *record = m_scene.record(rect);
        if (!record) {
            check(false, QStringLiteral("tilted child has a renderable"));
            return true;
        }
        check(hasPayload(*record), QStringLiteral("tilted child carries the mesh's projected payload"));
        check(record->fillKind == 0 && !record->hasStroke, QStringLiteral("tilted child's unfolded ink is suppressed"));
        // Seen in plan, the standing panel shows only its 500 thickness. The limit of 600 accepts
        // that and rejects the 3000 of the unfolded rectangle.
        const double h = record->worldBounds.normalized().height();
        check(h < 600, QStringLiteral("plan bounds collapsed to the panel edge (h %1)").arg(checkNumber(h)));
        return true;
    }

    // Text differs from the rectangle in one rule: it carries the projected outline and also keeps
    // its own ink, so the last check asks the provider that pairReplacesInk() is false.
    void textPanel()
    {
        emitLine(QStringLiteral("Tilted pair: text panel on the XZ work plane"));
        const auto [text, pair] = pushNew<TextObject>([](TextObject *t) {
            set<AttributeString>(t, "RichText", QStringLiteral("<p>STAGE LEFT</p>"));
            setNumber(t, "Width", 6000);
            setNumber(t, "Height", 2000);
            setVector(t, "Location", {10000, 0, 6000});
            setVector(t, "Rotation", {kQuarterTurn, 0, 0});
            setNumber(t, "ExtrudeHeight", 300);
        });
        if (!check(pair, QStringLiteral("text wrap succeeded")))
            return;
        show(pair);
        Box box;
        check(meshWorldBounds(pair, box),
              QStringLiteral("text panel mesh generated (was EMPTY before the TextObject footprint, 869ebqrwc)"));
        const Renderable2D *record = m_scene.record(text);
        if (!record) {
            check(false, QStringLiteral("text child has a renderable"));
            return;
        }
        check(hasPayload(*record), QStringLiteral("text child carries the projected panel outline"));
        const auto *provider = dynamic_cast<const SceneObject2DViewProvider *>(m_scene.provider(text));
        check(provider && !provider->pairReplacesInk(), QStringLiteral("text keeps its ink channels (no suppression)"));
    }

    // The counterpart of the tilted case: with no rotation set, the child must have no projected
    // payload and must keep its own fill.
    void flatRectangle()
    {
        emitLine(QStringLiteral("Flat pair: unchanged behaviour"));
        const auto [rect, pair] = pushNew<RectangleObject>([](RectangleObject *r) {
            setCorners(r);
            setVector(r, "Location", {-10000, 0, 0});
            setNumber(r, "ExtrudeHeight", 2000);
        });
        if (!check(pair, QStringLiteral("flat wrap succeeded")))
            return;
        show(pair);
        Box box;
        check(meshWorldBounds(pair, box), QStringLiteral("flat mesh generated"));
        check(within1(box.extent().z, 2000),
              QStringLiteral("flat mesh extrudes straight up (%1)").arg(checkNumber(box.extent().z)));
        const Renderable2D *record = m_scene.record(rect);
        if (!record)
            return;
        check(!hasPayload(*record), QStringLiteral("flat child has NO projected payload"));
        check(record->fillKind != 0, QStringLiteral("flat child keeps its normal fill ink"));
    }

    // These objects lie flat, so only the presence of a mesh and its height are checked, not the
    // outline.
    void footprints()
    {
        emitLine(QStringLiteral("Footprint coverage: every extrudable 2D type"));
        // `more` sets what differs between the arcs and has to run before checkFootprint(), which
        // wraps the object.
        const auto arc = [this](double end, const char *label, auto &&more) {
            auto *a = create<ArcObject>();
            setNumber(a, "Radius", 2000);
            setNumber(a, "StartAngle", 0);
            setNumber(a, "EndAngle", end);
            more(a);
            checkFootprint(a, QLatin1String(label), 1000);
        };
        // The end angle is three quarter turns, 3π/2 in radians.
        arc(4.71238898038469, "arc (chord fill)", [](ArcObject *a) { setNumber(a, "FillMode", 1); });
        arc(kQuarterTurn, "arc (pie fill)", [](ArcObject *a) { setNumber(a, "FillMode", 0); });
        arc(kQuarterTurn, "arc (unfilled fence)", [](ArcObject *a) { set<AttributeBool>(a, "IsClosed", false); });

        auto *closed = create<PolylineObject>();
        set<AttributeVectorList>(closed, "Points",
                                 std::vector<glm::dvec3>{{-2000, -1000, 0}, {2000, -1000, 0}, {2000, 1000, 0},
                                                         {-2000, 1000, 0}});
        // One bulge for each of the four points; only the second is not zero, so the outline mixes
        // straight and curved sides.
        set<AttributeFloatList>(closed, "Bulges", std::vector<double>{0, 0.5, 0, 0});
        set<AttributeBool>(closed, "IsClosed", true);
        checkFootprint(closed, QStringLiteral("polyline (closed, bulged)"), 1500);

        auto *open = create<PolylineObject>();
        set<AttributeVectorList>(open, "Points", std::vector<glm::dvec3>{{-2000, 0, 0}, {0, 1000, 0}, {2000, 0, 0}});
        set<AttributeBool>(open, "IsClosed", false);
        checkFootprint(open, QStringLiteral("polyline (open fence)"), 1500);
    }

    void checkFootprint(SceneObject2D *object, const QString &label, double h)
    {
        // Objects stand 8000 apart, at 20000, 28000, 36000 and so on, while their outlines are
        // about 4000 wide, so neighbours do not touch. The position moves on before the push, so a
        // failed wrap leaves its place empty.
        setVector(object, "Location", {m_x, 0, 0});
        m_x += 8000;
        setNumber(object, "ExtrudeHeight", h);
        ComputedGeometryObject *pair = push(object);
        if (!pair) {
            check(false, QStringLiteral("%1: wrap succeeded").arg(label));
            return;
        }
        show(pair);
        const SceneObject3D *mesh = pair->threeD();
        const bool present = mesh && !mesh->meshVertices().empty();
        check(present, QStringLiteral("%1: mesh generated (non-empty)").arg(label));
        // Without vertices the start values below would survive and give a meaningless height.
        if (!present)
            return;
        const glm::dmat4 world = mesh->worldMatrix();
        double low = 1e30, high = -1e30;
        for (const glm::dvec3 &v : mesh->meshVertices()) {
            const double z = (world * glm::dvec4(v, 1.0)).z;
            low = std::min(low, z);
            high = std::max(high, z);
        }
        check(within1(high - low, h),
              QStringLiteral("%1: extrudes its full height (%2)").arg(label, checkNumber(high - low)));
    }

    AfterPush m_afterPush;
    SelfTestScene m_scene;
    CheckLines m_checks{QStringLiteral("tilted-pair-test")};
    // Starts to the right of the earlier parts, which are placed at X -10000, 0 and 10000.
    double m_x = 20000;
};

} // namespace

int runTiltedPairTest(const QString &path, const std::function<void(SelfTestScene &, ComputedGeometryObject &)> &afterPush)
{
    TiltedPairRun run(afterPush);
    return run.run(path);
}

// Passes an empty function, which show() tests for and skips.
int runTiltedPairTest(const QString &path)
{
    return runTiltedPairTest(path, {});
}

} // namespace VRO
