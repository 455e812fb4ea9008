/*
 * Drives a ViewportViewEdit against a bare document and checks the crop edit and the camera edit
 * it can run on a viewport. A crop edit goes from beginCrop through outline updates on the
 * viewport to finishCrop, with the edit forwarding the viewport's signals as its own. A camera
 * edit holds a document transaction open from beginCamera to finishCamera, and writeCamera fills
 * it in between. The checks read results back through attributes and through the length and last
 * name of the undo stack. Finishing before a begin returns false, so begin and finish have to pair
 * up.
 */
#include "canvas/ViewportViewEdit.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/paperwork/Viewport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// No canvas and no 3D view: a document with one 1 x 1 m viewport at 1:50.
struct Sheet
{
    // The document types are registered before any object is made. The document takes ownership of
    // both viewports, so the raw pointers kept here last as long as doc does.
    Sheet()
    {
        registerDocumentTypes();
        auto made = std::make_unique<Viewport>();
        made->setWidth(1000.0);
        made->setHeight(1000.0);
        made->setSourceScale(50.0);
        viewport = static_cast<Viewport *>(doc.addObject(std::move(made)));
        other = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
    }

    // An outline the viewport accepts: kind 1 with three corners. The refused outline further down
    // has the same kind but two points.
    static Viewport::CropPath triangle()
    {
        Viewport::CropPath path;
        path.kind = 1;
        path.points = {QPointF(-400, -400), QPointF(400, -400), QPointF(0, 400)};
        return path;
    }

    // Reads an attribute by name as a QVariant, so strings, numbers and null states compare alike.
    // The name has to be one the viewport carries, because the result is dereferenced directly.
    QVariant value(const char *name) const { return viewport->attributeByName(QLatin1String(name))->toVariant(); }
    // Length of the undo stack. Tests compare it with an earlier reading, since building the sheet
    // may already have put steps there.
    int steps() const { return int(doc.undoStackNames().size()); }

    Document doc;
    Viewport *viewport = nullptr;
    Viewport *other = nullptr;
};

} // namespace

// A crop edit's outline is kept as one step of its own, or in the step a
// caller holds open, or dropped; the edit then ends either way and hears no
// more of its viewport.
TEST(ViewportViewEdit, ACropIsKeptInItsOwnOrTheCallersStepOrDropped)
{
    struct Case
    {
        const char *what;
        bool commit;
        bool callerStep;
        // Steps expected on top of the count read just before finishing. With a caller's step the
        // one new entry is the caller's own, so finishing must not add a second.
        int newSteps;
        bool kept;
    };
    const Case cases[] = {
        {"kept in a step of its own", true, false, 1, true},
        {"kept in the caller's open step", true, true, 1, true},
        {"dropped", false, false, 0, false},
    };
    for (const Case &c : cases) {
        Sheet s;
        const QString before = s.value("CropShape").toString();
        ViewportViewEdit edit;
        QSignalSpy changed(&edit, &ViewportViewEdit::cropChanged);
        // Finishing with no edit running returns false for both values of commit, and a null
        // refusal pointer is accepted.
        EXPECT_FALSE(edit.finishCrop(&s.doc, c.commit, nullptr)) << c.what << ": none runs yet";

        edit.beginCrop(s.viewport);
        ASSERT_TRUE(s.viewport->cropEditActive()) << c.what;
        EXPECT_EQ(edit.cropViewport(), s.viewport->id()) << c.what;
        EXPECT_TRUE(edit.active()) << c.what;
        ASSERT_TRUE(s.viewport->updateCropEdit(Sheet::triangle(), nullptr)) << c.what;
        ASSERT_EQ(changed.count(), 1) << c.what;
        EXPECT_EQ(changed.at(0).at(0).value<UniqueId>(), s.viewport->id()) << c.what;
        // The signal is raised by hand on the second viewport, so a count that stays at 1 shows
        // that the edit listens to its own viewport alone.
        Q_EMIT s.other->cropEditChanged();
        EXPECT_EQ(changed.count(), 1) << c.what << ": another viewport's change is not this edit's";

        // Read after the outline update, so that the difference below measures finishing and
        // nothing earlier.
        const int steps = s.steps();
        if (c.callerStep)
            s.doc.openTransaction(QStringLiteral("Caller"));
        QString refusal;
        ASSERT_TRUE(edit.finishCrop(&s.doc, c.commit, &refusal)) << c.what;
        EXPECT_TRUE(refusal.isEmpty()) << c.what;
        // One comparison covers both ways: a step that finishCrop opened itself is closed again,
        // while one opened by the caller is still open and is committed just below.
        EXPECT_EQ(s.doc.hasActiveTransaction(), c.callerStep) << c.what << ": the caller's step stays open";
        if (c.callerStep)
            s.doc.commitTransaction();
        EXPECT_EQ(s.steps(), steps + c.newSteps) << c.what;
        if (c.newSteps)
            EXPECT_EQ(s.doc.undoStackNames().last(), c.callerStep ? QStringLiteral("Caller")
                                                                  : QStringLiteral("Edit Viewport Crop"))
                << c.what;
        // The text form of the shape is compared with the one read before the edit. Dropping must
        // bring back exactly that text, even though the triangle had been applied to the running
        // edit.
        EXPECT_EQ(s.value("CropShape").toString() != before, c.kept) << c.what;
        EXPECT_FALSE(s.viewport->cropEditActive()) << c.what;
        EXPECT_TRUE(edit.cropViewport().isNull()) << c.what;
        EXPECT_FALSE(edit.active()) << c.what;

        // Finishing may itself have raised the signal, so the count is read again here instead of
        // being assumed to be 1.
        const int heard = changed.count();
        Q_EMIT s.viewport->cropEditChanged();
        EXPECT_EQ(changed.count(), heard) << c.what << ": an ended edit hears its viewport no more";
    }
}

// A refused outline reaches the edit's listeners with the viewport's reason.
TEST(ViewportViewEdit, ARefusedOutlineIsPassedOn)
{
    Sheet s;
    ViewportViewEdit edit;
    QSignalSpy rejected(&edit, &ViewportViewEdit::cropRejected);
    edit.beginCrop(s.viewport);
    // Two points enclose no area, which is enough for the viewport to refuse the outline.
    Viewport::CropPath line;
    line.kind = 1;
    line.points = {QPointF(0, 0), QPointF(10, 0)};
    QString reason;
    EXPECT_FALSE(s.viewport->updateCropEdit(line, &reason));
    ASSERT_FALSE(reason.isEmpty());
    ASSERT_EQ(rejected.count(), 1);
    EXPECT_EQ(rejected.at(0).at(0).toString(), reason);
    // A refusal leaves the edit running, so it is ended here with the outline dropped.
    edit.finishCrop(&s.doc, false, nullptr);
}

// Restoring gives back the source view the crop edit began with, as one
// step, and only when it moved; without a crop edit it does nothing.
TEST(ViewportViewEdit, RestoringPutsBackTheSourceViewTheEditBeganWith)
{
    Sheet s;
    ViewportViewEdit edit;
    // Set before beginCrop, so that this centre and the scale of 50 are what the edit remembers as
    // its starting view.
    s.viewport->setSourceCenter({100.0, 200.0, 0.0});
    const int start = s.steps();
    edit.restoreCropView(&s.doc);
    EXPECT_EQ(s.steps(), start);

    edit.beginCrop(s.viewport);
    edit.restoreCropView(&s.doc);
    EXPECT_EQ(s.steps(), start) << "an unmoved view makes no step";

    // Scale and centre change inside one transaction, as a zoom would. Both have to come back: 20
    // to 50, and (-5, 7, 1) to (100, 200, 0).
    s.doc.openTransaction(QStringLiteral("Zoom"));
    s.viewport->setSourceScale(20.0);
    s.viewport->setSourceCenter({-5.0, 7.0, 1.0});
    s.doc.commitTransaction();
    // Read after the zoom, because restoring adds a step of its own on top and does not undo the
    // zoom's step.
    const int moved = s.steps();
    edit.restoreCropView(&s.doc);
    EXPECT_DOUBLE_EQ(s.viewport->sourceScale(), 50.0);
    EXPECT_EQ(s.viewport->sourceCenter(), glm::dvec3(100.0, 200.0, 0.0));
    ASSERT_EQ(s.steps(), moved + 1);
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Cancel Viewport View Edit"));
    EXPECT_EQ(edit.cropViewport(), s.viewport->id()) << "restoring ends nothing";
    edit.finishCrop(&s.doc, false, nullptr);

    // Moves the view away from the remembered 50 once more. If the ended edit still held its
    // starting view, the scale would jump back from 30.
    s.viewport->setSourceScale(30.0);
    edit.restoreCropView(&s.doc);
    EXPECT_DOUBLE_EQ(s.viewport->sourceScale(), 30.0) << "an ended edit has nothing to give back";
}

// A camera edit is one step: every write lands in it and counts the
// camera's revision on; kept, it is one undo step, taken back, the camera is
// as before.
TEST(ViewportViewEdit, ACameraEditIsOneStepKeptOrTakenBack)
{
    for (const bool commit : {true, false}) {
        Sheet s;
        ViewportViewEdit edit;
        EXPECT_FALSE(edit.finishCamera(&s.doc, commit)) << "none runs yet";
        const QVariant yaw = s.value("CameraYaw");
        const int revision = s.value("CameraRevision").toInt();
        const int steps = s.steps();

        edit.beginCamera(&s.doc, s.viewport->id());
        EXPECT_TRUE(edit.cameraStepOpen());
        EXPECT_EQ(edit.cameraViewport(), s.viewport->id());
        EXPECT_TRUE(edit.active());
        ASSERT_TRUE(s.doc.hasActiveTransaction());
        EXPECT_EQ(edit.cameraEditor(), nullptr);

        // Two writes with different values in one step: the later one wins for the values, and the
        // last argument turns the projection to orthographic. The revision still rises once per
        // write, hence the + 2 below.
        ViewportViewEdit::writeCamera(s.viewport, 30.0, -20.0, 4000.0, {1.0, 2.0, 3.0}, false);
        ViewportViewEdit::writeCamera(s.viewport, 45.0, -25.0, 5000.0, {4.0, 5.0, 6.0}, true);
        EXPECT_DOUBLE_EQ(s.value("CameraYaw").toDouble(), 45.0);
        EXPECT_DOUBLE_EQ(s.value("CameraPitch").toDouble(), -25.0);
        EXPECT_DOUBLE_EQ(s.value("CameraDistance").toDouble(), 5000.0);
        EXPECT_EQ(s.value("Projection").toString(), QStringLiteral("orthographic"));
        const auto *target = dynamic_cast<AttributeVector *>(s.viewport->attributeByName(QStringLiteral("CameraTarget")));
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->value(), glm::dvec3(4.0, 5.0, 6.0));
        EXPECT_EQ(s.value("CameraRevision").toInt(), revision + 2);

        ASSERT_TRUE(edit.finishCamera(&s.doc, commit));
        EXPECT_FALSE(s.doc.hasActiveTransaction());
        EXPECT_FALSE(edit.cameraStepOpen());
        EXPECT_TRUE(edit.cameraViewport().isNull());
        EXPECT_FALSE(edit.active());
        if (commit) {
            ASSERT_EQ(s.steps(), steps + 1);
            EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Edit Viewport Camera"));
            EXPECT_DOUBLE_EQ(s.value("CameraYaw").toDouble(), 45.0);
        } else {
            // Taking back leaves no undo entry and also resets the revision, so the two counts
            // made by the writes are gone along with the angles.
            EXPECT_EQ(s.steps(), steps);
            EXPECT_EQ(s.value("CameraYaw"), yaw);
            EXPECT_EQ(s.value("CameraRevision").toInt(), revision);
        }
        EXPECT_FALSE(edit.finishCamera(&s.doc, commit)) << "a second finish does nothing";
    }
}
