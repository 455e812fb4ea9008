/*
 * Exercises crop validation and the edit buffer of a viewport that lives in a document. An edit is
 * opened, updated with outlines that must pass validation, and then finished by committing or
 * cancelling; only a commit reaches the stored crop and its revision counter. Signal counters and
 * the revision attribute are compared around each step to show which calls have a visible effect.
 */
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/paperwork/Viewport.h"


#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VRO;

namespace {

// The document holds the viewport, so the raw pointer is good only as long as the fixture lives.
// Document types are registered before the object is added. The frame is 200 by 100.
struct Fixture
{
    Fixture()
    {
        registerDocumentTypes();
        viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
        viewport->setWidth(200);
        viewport->setHeight(100);
    }
    // Reads the counter through the attribute system by name, so the attribute must keep the name
    // CropRevision.
    int revision() const { return viewport->attributeByName(QStringLiteral("CropRevision"))->toVariant().toInt(); }
    Document doc;
    Viewport *viewport = nullptr;
};

Viewport::CropPath polyline(const QList<QPointF> &points)
{
    Viewport::CropPath p;
    p.kind = 1;
    p.points = points;
    return p;
}

} // namespace

TEST(ViewportCropEdit, ValidationRefusesShapesWithoutArea)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Viewport::CropPath rect;
    rect.width = 10;
    rect.height = 5;
    Viewport::CropPath flatRect = rect;
    flatRect.height = 0;
    Viewport::CropPath nanRect = rect;
    nanRect.width = nan;
    Viewport::CropPath spline;
    spline.kind = 2;
    spline.fitPoints = {QPointF(0, 0), QPointF(10, 0), QPointF(5, 8)};
    Viewport::CropPath badSpline = spline;
    // The fit points stay valid, so only the infinite tangent can cause the refusal.
    badSpline.beginTangent = QPointF(inf, 0);
    Viewport::CropPath unknown;
    unknown.kind = 7;
    struct Case
    {
        const char *name;
        Viewport::CropPath path;
        bool ok;
    };
    const Case cases[] = {
        {"rectangle", rect, true},
        {"flat rectangle", flatRect, false},
        {"nan rectangle", nanRect, false},
        {"triangle", polyline({{0, 0}, {10, 0}, {5, 5}}), true},
        {"two points", polyline({{0, 0}, {10, 0}}), false},
        {"collinear", polyline({{0, 0}, {10, 0}, {20, 0}}), false},
        {"nan point", polyline({{0, 0}, {nan, 0}, {5, 5}}), false},
        {"spline", spline, true},
        {"spline with infinite tangent", badSpline, false},
        {"unknown kind", unknown, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString reason;
        EXPECT_EQ(Viewport::validateCropPath(c.path, &reason), c.ok);
        // The reason is filled exactly when the path is refused; an accepted path leaves it empty.
        EXPECT_EQ(reason.isEmpty(), c.ok);
    }
}

TEST(ViewportCropEdit, TheBufferIsStoredOnlyOnCommit)
{
    Fixture f;
    int changed = 0;
    int rejected = 0;
    QObject::connect(f.viewport, &Viewport::cropEditChanged, [&changed] { ++changed; });
    QObject::connect(f.viewport, &Viewport::cropEditRejected, [&rejected](const QString &) { ++rejected; });
    // Both calls fail without an open edit, so a stray update or commit cannot touch the stored
    // crop.
    EXPECT_FALSE(f.viewport->updateCropEdit(polyline({{0, 0}, {10, 0}, {5, 5}}), nullptr)) << "no edit active";
    EXPECT_FALSE(f.viewport->finishCropEdit(true, nullptr));
    f.viewport->beginCropEdit();
    EXPECT_EQ(changed, 0) << "opening an edit changes no outline";
    const QList<QPointF> tri{{-50, -25}, {50, -25}, {0, 40}};
    ASSERT_TRUE(f.viewport->updateCropEdit(polyline(tri), nullptr));
    EXPECT_EQ(f.viewport->cropEditPath().points, tri);
    EXPECT_EQ(f.viewport->cropPath().kind, 0);
    EXPECT_TRUE(f.viewport->cropPolygonLocal().isEmpty()) << "the stored crop is still the frame";
    QString reason;
    // Passing a reason pointer both fills the text and emits cropEditRejected; passing null, as
    // below, still refuses but stays silent.
    EXPECT_FALSE(f.viewport->updateCropEdit(polyline({{0, 0}, {1, 0}}), &reason));
    EXPECT_EQ(rejected, 1);
    EXPECT_EQ(reason, QStringLiteral("Crop must be one closed path with at least three points."));
    EXPECT_FALSE(f.viewport->updateCropEdit(polyline({{0, 0}, {1, 0}}), nullptr));
    EXPECT_EQ(rejected, 1) << "a caller that asks for no reason has none announced";
    EXPECT_EQ(f.viewport->cropEditPath().points, tri) << "a refused outline leaves the buffer";
    const int revision = f.revision();
    // The edit is closed before the outline is stored.
    QList<bool> storedWhenAnnounced;
    // Records true if, when the change is announced, the edit is still open or the new crop is
    // already stored. Exactly one false is expected: one announcement, after closing and before
    // storing. Listeners therefore still read the old crop at that moment.
    const auto probe = QObject::connect(f.viewport, &Viewport::cropEditChanged, [&] {
        storedWhenAnnounced.append(f.viewport->cropEditActive() || f.viewport->cropPath().kind != 0);
    });
    ASSERT_TRUE(f.viewport->finishCropEdit(true, nullptr));
    QObject::disconnect(probe);
    EXPECT_EQ(storedWhenAnnounced, QList<bool>{false});
    EXPECT_FALSE(f.viewport->cropEditActive());
    EXPECT_EQ(f.viewport->cropPath().points, tri);
    EXPECT_EQ(f.revision(), revision + 1);
    // Cancelling drops the buffer.
    f.viewport->beginCropEdit();
    f.viewport->updateCropEdit(polyline({{0, 0}, {10, 0}, {5, 5}}), nullptr);
    // Cancelling counts as success, yet neither the stored points nor the revision move.
    EXPECT_TRUE(f.viewport->finishCropEdit(false, nullptr));
    EXPECT_EQ(f.viewport->cropPath().points, tri);
    EXPECT_EQ(f.revision(), revision + 1);
    // Storing the same crop again is no change.
    EXPECT_TRUE(f.viewport->setCropPath(polyline(tri), nullptr));
    EXPECT_EQ(f.revision(), revision + 1);
}
