// The fill, stroke and text colour editors: which objects they edit, how
// they let go of removed ones, and that every gesture is one undo step
// writing exactly the encodings the drawing reads.
#include "ui/appearance/AppearanceEditors.h"

#include "../IconInk.h"
#include "../UiTestSupport.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/SceneObject3D.h"
#include "exchange/import/LastDirectoryManager.h"
#include "library/TexturePickerDialog.h"
#include "storage/DocumentAssetStore.h"
#include "support/FileDialogAnswer.h"
#include "support/ModalAnswer.h"
#include "support/PngBytes.h"
#include "support/WaitUntil.h"
#include "widgets/editors/AppearancePopover.h"
#include "widgets/editors/ColorPicker.h"
#include "widgets/editors/GradientBar.h"
#include "widgets/editors/RecentColors.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <functional>
#include <memory>

using namespace VRO;

namespace {

// Gives an appearance colour as unsigned 0xAARRGGBB. The attribute stores a signed int, so an
// opaque colour is negative there, and the conversion to QRgb lets it be compared with literals
// such as 0xff0000ffu.
QRgb argb(const SceneObject2D *o, AttributeInt Appearance2D::*field)
{
    // The const cast is there to call appearance() on a const object; the value is only read.
    return QRgb((const_cast<SceneObject2D *>(o)->appearance().*field).value());
}

// Counts the undo steps by their names. The count starts from the last clearUndos(), so tests
// clear the stack after their own setup and then expect small absolute numbers.
int steps(const Document &doc)
{
    return int(doc.undoStackNames().size());
}

// A whole press, move and release on the picker's colour square.
void dragOnSquare(ColorSquarePicker *picker, QPointF from, QPointF to)
{
    // The square is in the picker's own coordinates, which is what QTest expects for positions on
    // that widget.
    const QRectF square = picker->squareRect();
    // Turns a fraction of the square into a whole pixel. With a square at x 10 and width 100, the
    // fraction 0.2 becomes x 30. Fractions are cut down to whole pixels, so tests compare with
    // what the picker reports rather than with an exact colour.
    const auto at = [&](QPointF f) {
        return QPoint(int(square.x() + f.x() * square.width()), int(square.y() + f.y() * square.height()));
    };
    QTest::mousePress(picker, Qt::LeftButton, {}, at(from));
    // The stop at the halfway point gives the gesture an intermediate value before the last one.
    // An editor that made a step for each move would then show more than one step.
    QTest::mouseMove(picker, at((from + to) / 2));
    QTest::mouseMove(picker, at(to));
    QTest::mouseRelease(picker, Qt::LeftButton, {}, at(to));
}

// Finds a label by its exact text at any depth below the editor. It returns null when there is
// none, so the caller has to assert before using the result.
QLabel *labelWithText(const QWidget *editor, const QString &text)
{
    for (QLabel *label : editor->findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// A document with one object of each drawing kind used here. The pointers are plain references
// into the document and are not deleted by this struct; after removeObject() on one of them, its
// pointer must not be used again.
struct Scene
{
    // Must stay the first member: members are initialised in order of declaration, and the three
    // drawing calls below already need a constructed document.
    Document doc;
    RectangleObject *rect = Ops::drawRectangle(&doc, QPointF(0, 0), QPointF(100, 50));
    LineObject *line = Ops::drawLine(&doc, QPointF(0, 0), QPointF(100, 0));
    TextObject *text = Ops::drawText(&doc, QRectF(0, 0, 100, 20), QStringLiteral("Hi"));
    // Runs after the member initialisers, so whatever undo steps the drawing left are dropped and
    // steps() starts at 0.
    Scene() { doc.clearUndos(); }
};

} // namespace

TEST(AppearanceEditors, KeepTheirKindOfTargetAndLetGoOfRemovedOnes)
{
    Scene s;
    // A document object that is not a 2D one. None of the three editors may take it as a target.
    auto *solid = s.doc.addObject<SceneObject3D>();
    s.doc.clearUndos();
    FillEditorWidget fill;
    StrokeEditorWidget stroke;
    TextEditorWidget text;
    // Mixes a line, a null, a text and a 3D object. The null and the 3D object must be dropped
    // while the others keep their selection order.
    const QList<DocumentObject *> selection{s.line, nullptr, s.text, solid};
    fill.setTargets(&s.doc, selection);
    stroke.setTargets(&s.doc, selection);
    text.setTargets(&s.doc, selection);
    EXPECT_EQ(fill.targets(), (QList<DocumentObject *>{s.line, s.text}));
    EXPECT_EQ(stroke.targets(), (QList<DocumentObject *>{s.line, s.text}));
    // The text editor is stricter than the other two: the line has a stroke and a fill to edit,
    // but no text colour.
    EXPECT_EQ(text.targets(), (QList<DocumentObject *>{s.text}));

    // The last target moves into the freed slot.
    stroke.setTargets(&s.doc, {s.rect, s.line, s.text});
    // Removes the target in slot 0 of {rect, line, text}. The text, being last, moves into that
    // slot, which leaves {text, line} rather than {line, text}.
    s.doc.removeObject(s.rect->id());
    EXPECT_EQ(stroke.targets(), (QList<DocumentObject *>{s.text, s.line}));
    // The first target is the one whose values an editor shows, so a removal can change which
    // object the editor reads from, not just how many it writes to.
    EXPECT_EQ(stroke.first(), s.text);
    // A later edit reaches only the remaining targets, as one step.
    const int before = steps(s.doc);
    // Calls the handler directly with a style index, without going through the combo box.
    stroke.onStyleChanged(2);
    EXPECT_EQ(s.line->appearance().strokeStyle.value(), 2);
    EXPECT_EQ(s.text->appearance().strokeStyle.value(), 2);
    EXPECT_EQ(steps(s.doc), before + 1);
}

// Counts what is posted to an editor to run later (queued calls and
// timers): each refresh it schedules is one of them.
struct DeferredCalls : QObject
{
    int count = 0;
    // Sees the events delivered to the object it is installed on, not those of its child widgets.
    // Clicks inside an editor therefore do not disturb the count.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A queued call arrives as MetaCall and a timer as Timer, so the count holds whichever of
        // the two ways the editor uses to put off its refresh.
        if (event->type() == QEvent::MetaCall || event->type() == QEvent::Timer)
            ++count;
        // Passing the event on matters: returning true would swallow the refresh, and the widgets
        // would never show the new value.
        return false;
    }
};

TEST(AppearanceEditors, ManyChangesInOneTurnGiveOneRefresh)
{
    Document doc;
    QList<DocumentObject *> lines;
    QList<DocumentObject *> texts;
    // Twenty targets per editor make a refresh per changed object easy to tell from a single one:
    // the count would be near 20 instead of 1.
    for (int i = 0; i < 20; ++i) {
        lines << Ops::drawLine(&doc, QPointF(0, i), QPointF(10, i));
        texts << Ops::drawText(&doc, QRectF(0, i, 10, 1), QStringLiteral("T"));
    }
    FillEditorWidget fill;
    StrokeEditorWidget stroke;
    TextEditorWidget text;
    fill.setTargets(&doc, lines);
    stroke.setTargets(&doc, lines);
    text.setTargets(&doc, texts);
    // Each row pairs an edit made straight on the objects, not through the editor, with a check
    // that the editor's widget has caught up. The lambdas hold references to the locals above and
    // must not outlive this test.
    const struct
    {
        const char *name;
        QWidget *editor;
        std::function<void()> edit;
        std::function<bool()> shown;
    } cases[] = {
        {"stroke", &stroke,
         [&] {
             for (DocumentObject *o : lines)
                 static_cast<SceneObject2D *>(o)->appearance().strokeWidth.setValue(7.0);
         },
         [&] { return stroke.widthSpin()->value() == 7.0; }},
        {"fill", &fill,
         [&] {
             for (DocumentObject *o : lines)
                 static_cast<SceneObject2D *>(o)->appearance().fillTextureFit.setValue(3);
         },
         [&] { return fill.fitCombo()->currentIndex() == 3; }},
        {"text", &text,
         [&] {
             for (DocumentObject *o : texts)
                 static_cast<TextObject *>(o)->setTextColor(int(qRgba(10, 20, 30, 40)));
         },
         [&] { return text.picker()->color().rgba() == qRgba(10, 20, 30, 40); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh counter for each row, so events from an earlier editor's refresh are not added
        // to the next one.
        DeferredCalls deferred;
        c.editor->installEventFilter(&deferred);
        // The refresh reads the first target after all twenty changed.
        doc.openTransaction(QStringLiteral("Edit"));
        c.edit();
        doc.commitTransaction();
        // Straight after the commit the widget must still show the old value. This proves that the
        // refresh is put off; the wait below then proves that it does come.
        EXPECT_FALSE(c.shown());
        EXPECT_TRUE(test::waitUntil(c.shown, 2000));
        // The first wait ends as soon as the value shows. This further wait gives a second,
        // superfluous refresh the chance to arrive and raise the count to 2 before it is checked.
        ASSERT_TRUE(test::waitPast(0));
        EXPECT_EQ(deferred.count, 1);
        c.editor->removeEventFilter(&deferred);
    }
}

TEST(AppearanceEditors, AfterTheDocumentClosesEditsDoNothing)
{
    // Held by pointer so that the document can be destroyed in the middle of the test while the
    // three editors live on.
    auto doc = std::make_unique<Document>();
    LineObject *line = Ops::drawLine(doc.get(), QPointF(0, 0), QPointF(100, 0));
    FillEditorWidget fill;
    StrokeEditorWidget stroke;
    TextEditorWidget text;
    fill.setTargets(doc.get(), {line});
    stroke.setTargets(doc.get(), {line});
    text.setTargets(doc.get(), {line});
    // Makes sure there was a target to lose; otherwise the empty lists after the reset would prove
    // nothing.
    ASSERT_EQ(fill.targets().size(), 1);
    // Destroys the document and the line with it. From here on the line pointer dangles and is not
    // used again.
    doc.reset();
    // The editors let go of the closed document's objects at once ...
    EXPECT_TRUE(fill.targets().isEmpty());
    EXPECT_TRUE(stroke.targets().isEmpty());
    EXPECT_TRUE(text.targets().isEmpty());
    EXPECT_EQ(fill.first(), nullptr);
    EXPECT_EQ(stroke.first(), nullptr);
    // ... so neither the gestures nor the one-shot controls reach a freed
    // object (the sanitizer build reports any that does).
    dragOnSquare(fill.solidPicker(), {0.1, 0.1}, {0.9, 0.9});
    dragOnSquare(stroke.picker(), {0.1, 0.1}, {0.9, 0.9});
    dragOnSquare(text.picker(), {0.1, 0.1}, {0.9, 0.9});
    // Setting the spin box goes through its change signal, as a user's edit would, while the calls
    // that follow enter the handlers directly. Both ways have to cope with an editor that has no
    // targets.
    stroke.widthSpin()->setValue(12);
    stroke.onStyleChanged(1);
    fill.onTypeGradient();
    fill.onOpacityChanged(30);
    fill.commitFillColor(Qt::red);
    // The edits must not bring targets back either, for instance by restoring a remembered
    // selection.
    EXPECT_TRUE(fill.targets().isEmpty());
    EXPECT_TRUE(stroke.targets().isEmpty());
}

TEST(FillEditor, OnePickedColourIsOneStepWithOpaqueColourAndOpacity)
{
    Scene s;
    FillEditorWidget editor;
    editor.setTargets(&s.doc, {s.rect, s.text});
    // The text starts open, so finding it closed at the end can be put down to the fill edit.
    ASSERT_FALSE(s.text->appearance().isClosed.value());
    // Drag the alpha bar to about half: one gesture, one step.
    ColorSquarePicker *picker = editor.solidPicker();
    // Setting the colour from code is not a gesture. The single step counted after the drag shows
    // that this call added none of its own.
    picker->setColor(QColor(200, 30, 30));
    const QRectF alpha = picker->alphaRect();
    // The press lands well away from the release point, so the drag really changes the alpha on
    // its way.
    const QPoint a(int(alpha.x() + alpha.width() * 0.9), int(alpha.center().y()));
    // Aims at 128/255 of the bar's width, about 0.502. Cutting to a whole pixel can shift the
    // result slightly.
    const QPoint b(int(alpha.x() + alpha.width() * 128.0 / 255.0), int(alpha.center().y()));
    QTest::mousePress(picker, Qt::LeftButton, {}, a);
    QTest::mouseMove(picker, b);
    QTest::mouseRelease(picker, Qt::LeftButton, {}, b);
    ASSERT_EQ(steps(s.doc), 1);
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Change Fill Colour"));
    // Takes the alpha the picker actually arrived at as the expected value, since the pixel
    // position need not give exactly 128. The later check against 0.502 keeps it from being far
    // off.
    const double opacity = picker->alpha() / 255.0;
    for (SceneObject2D *o : {static_cast<SceneObject2D *>(s.rect), static_cast<SceneObject2D *>(s.text)}) {
        // Transparency is kept apart from the colour: the stored colour stays at alpha 255, and
        // the picker's alpha goes into fillOpacity alone.
        EXPECT_EQ(qAlpha(argb(o, &Appearance2D::fillColor)), 255);
        EXPECT_NEAR(o->appearance().fillOpacity.value(), opacity, 1e-6); // stored in single precision
    }
    EXPECT_NEAR(opacity, 0.502, 0.01);
    // A text box's fill shows only when it is closed.
    EXPECT_TRUE(s.text->appearance().isClosed.value());
    // The picker shows the stored colour with the opacity as alpha again.
    EXPECT_EQ(picker->alpha(), qRound(opacity * 255));
    // Compares the RGB part only, so the half transparent alpha plays no role here.
    EXPECT_EQ(RecentColors::instance().colors(RecentColors::Fill).value(0).rgb(), picker->color().rgb());
}

TEST(FillEditor, RecentColourTakesThePickersAlphaAndANoChangeLeavesNoStep)
{
    Scene s;
    s.rect->appearance().fillColor.setValue(int(0xff00ff00u));
    s.doc.clearUndos();
    FillEditorWidget editor;
    editor.setTargets(&s.doc, {s.rect});
    // The same colour again changes nothing: no step, but it is recent.
    editor.commitFillColor(QColor(0, 255, 0));
    EXPECT_EQ(steps(s.doc), 0);
    EXPECT_EQ(RecentColors::instance().colors(RecentColors::Fill).value(0), QColor(0, 255, 0));
    // An opacity of 0.25 is 63.75 on the picker's scale of 255, which becomes alpha 64. A commit
    // therefore writes back 64/255, about 0.251, and not the original 0.25.
    s.rect->appearance().fillOpacity.setValue(0.25);
    s.doc.clearUndos();
    // Brings the picker up to date at once. The refresh after a change to an object is put off, so
    // without this call the commit below would still take the earlier alpha.
    editor.populate();
    // The colour passed in is opaque, yet the stored opacity ends at 64/255: a recent colour
    // supplies the hue, and the picker supplies the alpha.
    editor.commitFillColor(QColor(0, 0, 255));
    EXPECT_EQ(steps(s.doc), 1);
    EXPECT_EQ(argb(s.rect, &Appearance2D::fillColor), 0xff0000ffu);
    EXPECT_NEAR(s.rect->appearance().fillOpacity.value(), 64 / 255.0, 1e-6);
}

TEST(FillEditor, GradientStartsFromTheFirstTargetAndWritesItToAll)
{
    Scene s;
    RectangleObject *other = Ops::drawRectangle(&s.doc, QPointF(0, 0), QPointF(10, 10));
    // The second rectangle already has a gradient of its own, while the first has just a plain
    // colour. Switching the type has to treat the two differently.
    const QString kept = GradientSpec::makeDefault(Qt::red, Qt::blue).toJson();
    other->appearance().fillGradient.setValue(kept);
    s.rect->appearance().fillColor.setValue(int(0xff336699u));
    s.doc.clearUndos();
    FillEditorWidget editor;
    editor.setTargets(&s.doc, {s.rect, other});

    // Changing the type fills in what is missing and overwrites nothing: the first rectangle gets
    // a gradient from its own colour 0x336699 to white, and the other keeps red to blue.
    editor.onTypeGradient();
    ASSERT_EQ(steps(s.doc), 1);
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Set Fill Type: Gradient"));
    // An existing gradient is kept; an empty one gets the default.
    EXPECT_EQ(other->appearance().fillGradient.value(), kept);
    const GradientSpec made = GradientSpec::fromJson(s.rect->appearance().fillGradient.value());
    ASSERT_EQ(made.stops.size(), 2);
    EXPECT_EQ(made.stops.first().colour.rgb(), QColor(0x33, 0x66, 0x99).rgb());
    EXPECT_EQ(made.stops.last().colour.rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(made.type, GradientSpec::Linear);
    EXPECT_EQ(made.spread, GradientSpec::Pad);
    // The page index follows the fill type: 0 is solid, 1 is texture and 2 is gradient.
    EXPECT_EQ(editor.pages()->currentIndex(), 2);

    // From here on an edit does overwrite. The first target's gradient with the new spread is
    // written to both rectangles, so the other one loses the red to blue it kept above.
    editor.spreadCombo()->setCurrentIndex(1);
    EXPECT_EQ(steps(s.doc), 2);
    EXPECT_EQ(other->appearance().fillGradient.value(), s.rect->appearance().fillGradient.value());
    EXPECT_EQ(GradientSpec::fromJson(other->appearance().fillGradient.value()).spread, GradientSpec::Reflect);
    EXPECT_EQ(other->appearance().fillType.value(), 2);

    // A whole handle drag is one step, live on every target.
    GradientBar *bar = editor.gradientBar();
    // The editor is not shown in this test, so no layout pass can be relied on to size the bar.
    // The strip needs a real width before fractions can be turned into pixels.
    bar->resize(bar->sizeHint().expandedTo(QSize(200, 24)));
    const QRectF strip = bar->stripRect();
    // The press has to hit the end handle itself, so its place is asked from the bar instead of
    // assumed.
    const QPoint from(int(bar->fractionToX(bar->end())), int(strip.center().y()));
    const QPoint to(int(bar->fractionToX(0.6)), int(strip.center().y()));
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, (from + to) / 2);
    // Still two steps in the middle of the drag: the step for the gesture appears on release.
    EXPECT_EQ(steps(s.doc), 2);
    QTest::mouseMove(bar, to);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    EXPECT_EQ(steps(s.doc), 3);
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Edit Gradient Fill"));
    double h0 = 0, h1 = 0;
    GradientSpec::fromJson(other->appearance().fillGradient.value()).linearHandles(h0, h1);
    // The tolerance allows for the handle landing on a whole pixel; on a strip 200 pixels wide one
    // pixel is 0.005.
    EXPECT_NEAR(h1, 0.6, 0.05);
    EXPECT_EQ(other->appearance().fillGradient.value(), s.rect->appearance().fillGradient.value());

    // The angle shows in 0..360; the row goes with a radial shape.
    GradientSpec turned = GradientSpec::fromJson(s.rect->appearance().fillGradient.value());
    // An angle of -90 must show as 270, that is -90 + 360, since the field counts from 0 to 360.
    turned.setAngleDegrees(-90);
    s.rect->appearance().fillGradient.setValue(turned.toJson());
    editor.populate();
    EXPECT_EQ(editor.angleSpin()->value(), 270);
    editor.shapeCombo()->setCurrentIndex(1);
    // Looks at the row that holds the field. isHidden() is used because isVisible() is false for
    // any child of a window that is not shown, and so would pass without the row being hidden.
    EXPECT_TRUE(editor.angleSpin()->parentWidget()->isHidden());
}

TEST(FillEditor, OpacityDragIsOneStepAndTheLabelFollows)
{
    Scene s;
    // Type 1 is the texture fill.
    s.rect->appearance().fillType.setValue(1);
    s.doc.clearUndos();
    FillEditorWidget editor;
    editor.setTargets(&s.doc, {s.rect});
    QSlider *slider = editor.opacitySlider();
    ASSERT_EQ(slider->value(), 100);
    // QSlider counts as held between these two calls, which stands in for a mouse press and
    // release on the handle. The editor can tell by this that the values in between belong to one
    // gesture.
    slider->setSliderDown(true);
    // Six values, 90 down to 40, pass while the slider is held, and none of them may leave a step.
    for (int v = 90; v >= 40; v -= 10)
        slider->setValue(v);
    EXPECT_EQ(steps(s.doc), 0);
    slider->setSliderDown(false);
    ASSERT_EQ(steps(s.doc), 1);
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Change Fill Opacity"));
    // The slider works in whole percent and the object in fractions, so 40 is stored as 0.4.
    EXPECT_DOUBLE_EQ(s.rect->appearance().fillOpacity.value(), 0.4);
    const QList<QLabel *> labels = editor.findChildren<QLabel *>();
    // The label has no accessor of its own, so the text is looked for among all labels of the
    // editor.
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(), [](QLabel *l) { return l->text() == QStringLiteral("40%"); }));
    // A step without a press is a step of its own.
    slider->setValue(50);
    EXPECT_EQ(steps(s.doc), 2);
}

TEST(FillEditor, FailedTextureImportLeavesTheFillAndSaysWhy)
{
    Scene s;
    // A recognisable id that is in no store. It shows whether a failed import has touched the
    // fill.
    s.rect->appearance().fillTextureId.setValue(QStringLiteral("kept-id"));
    s.doc.clearUndos();
    DocumentAssetStore store;
    FillEditorWidget editor;
    editor.setAssetStore(&store);
    editor.setTargets(&s.doc, {s.rect});
    QSignalSpy info(&editor, &FillEditorWidget::infoRequested);
    QSignalSpy assets(&editor, &FillEditorWidget::assetsChanged);
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        // Empty means that no file is written at all. The truncated case passes its length, 16,
        // because the data contains zero bytes, at which a plain C string would end.
        QByteArray bytes;
    } cases[] = {
        {"missing.png", QByteArray()},
        {"garbage.png", QByteArray("not an image at all")},
        {"truncated.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (!c.bytes.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        // The spy is emptied for each case, so a size of 1 means exactly one message for this
        // import.
        info.clear();
        editor.importTextureFrom(path);
        ASSERT_EQ(info.size(), 1);
        const QString message = info.first().first().toString();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Image import failed: "))) << message.toStdString();
        // The message must go on after the fixed prefix, so the user learns a reason and not just
        // that the import failed.
        EXPECT_GT(message.size(), QStringLiteral("Image import failed: ").size());
        EXPECT_EQ(s.rect->appearance().fillTextureId.value(), QStringLiteral("kept-id"));
        EXPECT_EQ(steps(s.doc), 0);
    }
    // Listeners are told of changed assets only when one was really added; none of the three
    // failures may send the signal.
    EXPECT_EQ(assets.size(), 0);

    // A readable image becomes the texture in one step.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString good = dir.filePath(QStringLiteral("good.png"));
    ASSERT_TRUE(image.save(good));
    // The fit chosen before the import must be the one applied with the new picture, which the
    // check for 3 below confirms.
    editor.fitCombo()->setCurrentIndex(3);
    editor.importTextureFrom(good);
    EXPECT_EQ(assets.size(), 1);
    EXPECT_NE(s.rect->appearance().fillTextureId.value(), QStringLiteral("kept-id"));
    // Importing also switches the fill to type 1, so the new texture becomes the visible fill at
    // once.
    EXPECT_EQ(s.rect->appearance().fillType.value(), 1);
    EXPECT_EQ(s.rect->appearance().fillTextureFit.value(), 3);
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Apply Texture Fill"));
}

// The picker opens on the fill's own texture; Cancel changes nothing, Apply
// writes the chosen picture and fit to every target in one step.
TEST(FillEditor, TheTexturePickersAnswerIsOneStepOrNothing)
{
    Scene s;
    DocumentAssetStore store;
    const QString red = store.importImageData(VRO::test::pngBytes(Qt::red), QStringLiteral("Red"));
    const QString blue = store.importImageData(VRO::test::pngBytes(Qt::blue), QStringLiteral("Blue"));
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    RectangleObject *other = Ops::drawRectangle(&s.doc, QPointF(0, 0), QPointF(10, 10));
    // Both rectangles name the red picture and fit 2 but are not yet set to the texture type, so a
    // changed type tells an applied answer from a cancelled one.
    for (RectangleObject *r : {s.rect, other}) {
        r->appearance().fillTextureId.setValue(red);
        r->appearance().fillTextureFit.setValue(2);
    }
    s.doc.clearUndos();
    FillEditorWidget editor;
    editor.setAssetStore(&store);
    editor.setTargets(&s.doc, {s.rect, other});

    const struct
    {
        const char *name;
        bool apply;
    } answers[] = {{"Cancel", false}, {"Apply", true}};
    // The order matters: Cancel runs first on the same objects and must leave them as they were,
    // because the Apply round again expects red and fit 2 to be preselected.
    for (const auto &a : answers) {
        SCOPED_TRACE(a.name);
        QString preselected;
        int fitShown = -1;
        // onSelectTexture() blocks while the dialog is open. The first function therefore acts on
        // the open dialog, and the second is the call that opens it.
        ASSERT_TRUE(test::answerModal<TexturePickerDialog>(
            [&](TexturePickerDialog *dialog) {
                preselected = dialog->selectedAssetId();
                fitShown = dialog->selectedFitMode();
                // The selection is changed in the Cancel round too. Without that, a dialog that
                // wrote its choice on reject would go unnoticed.
                dialog->setSelection(blue, 3);
                if (a.apply)
                    dialog->applyButton()->click();
                else
                    dialog->reject();
            },
            [&] { editor.onSelectTexture(); }));
        EXPECT_EQ(preselected, red);
        EXPECT_EQ(fitShown, 2);
        for (RectangleObject *r : {s.rect, other}) {
            EXPECT_EQ(r->appearance().fillTextureId.value(), a.apply ? blue : red);
            EXPECT_EQ(r->appearance().fillTextureFit.value(), a.apply ? 3 : 2);
            EXPECT_EQ(r->appearance().fillType.value() == Appearance2D::Texture, a.apply);
        }
        // Compares the whole list of names, which covers both the number of steps and their label:
        // empty after Cancel and a single entry for two targets after Apply.
        EXPECT_EQ(s.doc.undoStackNames(), a.apply ? QStringList{QStringLiteral("Apply Texture Fill")} : QStringList{});
    }
}

TEST(FillEditor, TextureImagesOpenWhereImageImportsLastLookedAndRememberThePick)
{
    QTemporaryDir dir;
    // Two separate folders, so the one the dialog opens in cannot be mistaken for the one that is
    // remembered afterwards.
    const QString before = dir.filePath(QStringLiteral("before"));
    const QString after = dir.filePath(QStringLiteral("after"));
    ASSERT_TRUE(QDir().mkpath(before) && QDir().mkpath(after));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picked = after + QStringLiteral("/gobo.png");
    ASSERT_TRUE(image.save(picked));
    // The key every image import of the program shares.
    LastDirectoryManager::instance().setDir(LastDirKey::kImportImage, before);

    QString opened;
    QTimer answer;
    // The call that opens the dialog does not return until it is answered. The timer still fires
    // inside the dialog's own event loop and answers from there.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The timer repeats, so a tick may come before the dialog is up or after it was answered.
        // A filled path marks it as answered and keeps the name from being typed twice.
        if (!files || !opened.isEmpty())
            return;
        // Read before the answer is typed, since typing a path in another folder could change the
        // directory.
        opened = files->directory().absolutePath();
        test::typeFileDialogAnswer(files, picked);
        // accept() is protected in QFileDialog but is a slot, so it can be invoked by name.
        // Queued, it runs after this handler has returned and not from within it.
        QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    });
    answer.start(10);
    EXPECT_EQ(askTextureImageFile(nullptr), picked);
    EXPECT_EQ(opened, before);
    // What is remembered is the folder of the picked file, not the one the dialog opened in.
    EXPECT_EQ(LastDirectoryManager::instance().dir(LastDirKey::kImportImage), after);
}

TEST(FillEditor, TextOnlySelectionsAndUnknownTypes)
{
    Scene s;
    FillEditorWidget editor;
    // The checks below use isVisible(), which can be true only while the editor itself is shown.
    editor.show();
    editor.setTargets(&s.doc, {s.text});
    // Texts alone can have just a solid fill, so the gradient and texture buttons go away. One
    // shape in the selection, as in the next step, brings them back.
    EXPECT_FALSE(editor.typeButton(2)->isVisible());
    EXPECT_FALSE(editor.typeButton(1)->isVisible());
    editor.setTargets(&s.doc, {s.text, s.rect});
    EXPECT_TRUE(editor.typeButton(2)->isVisible());
    // A type outside 0 to 2. The editor checks no button, so it does not claim a type the object
    // lacks, and falls back to the solid page.
    s.rect->appearance().fillType.setValue(3);
    editor.setTargets(&s.doc, {s.rect});
    EXPECT_FALSE(editor.typeButton(0)->isChecked() || editor.typeButton(1)->isChecked()
                 || editor.typeButton(2)->isChecked());
    EXPECT_EQ(editor.pages()->currentIndex(), 0);
}

TEST(ClassLink, FollowsTheCommonTypeAndEditsOnlyItsColour)
{
    Scene s;
    auto *type = s.doc.addObject<ObjectType>();
    auto *otherType = s.doc.addObject<ObjectType>();
    type->setFillColour(int(0xff112233u));
    type->setStrokeColour(int(0xff445566u));
    s.rect->objectTypeLink().setLink(type);
    s.line->objectTypeLink().setLink(type);
    s.text->objectTypeLink().setLink(otherType);
    // Two lines without a type are needed: having no type in common must not count as having the
    // same one.
    LineObject *untyped = Ops::drawLine(&s.doc, QPointF(0, 5), QPointF(10, 5));
    LineObject *alsoUntyped = Ops::drawLine(&s.doc, QPointF(0, 9), QPointF(10, 9));
    s.doc.clearUndos();

    StrokeEditorWidget stroke;
    FillEditorWidget fill;
    // The toggle is enabled only when all selected objects link to one and the same type; with two
    // types there would be no single colour to edit.
    const struct
    {
        const char *name;
        QList<DocumentObject *> selection;
        bool enabled;
    } cases[] = {
        {"one common type", {s.rect, s.line}, true},
        {"two types", {s.rect, s.text}, false},
        {"a type and none", {s.rect, untyped}, false},
        {"no type at all", {untyped, alsoUntyped}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stroke.setTargets(&s.doc, c.selection);
        fill.setTargets(&s.doc, c.selection);
        EXPECT_EQ(stroke.classToggle()->isEnabled(), c.enabled);
        EXPECT_EQ(fill.classToggle()->isEnabled(), c.enabled);
    }

    stroke.setTargets(&s.doc, {s.rect, s.line});
    fill.setTargets(&s.doc, {s.rect, s.line});
    stroke.classToggle()->click();
    EXPECT_TRUE(s.rect->appearance().useClassStrokeColor.value());
    EXPECT_TRUE(s.line->appearance().useClassStrokeColor.value());
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Stroke: Use Object Type Colour"));
    EXPECT_FALSE(stroke.warningLabel()->isHidden());
    EXPECT_EQ(stroke.warningLabel()->text(), QStringLiteral("Editing object type stroke"));
    // Kept for comparison: while the class colour is in use, an edit goes to the type and the
    // object's own colour has to stay.
    const QRgb ownStroke = argb(s.rect, &Appearance2D::strokeColor);
    stroke.commitStrokeColor(QColor(Qt::red));
    // The line and the rectangle share this type, so one write recolours both without touching
    // either.
    EXPECT_EQ(QRgb(type->strokeColour()), 0xffff0000u);
    EXPECT_EQ(argb(s.rect, &Appearance2D::strokeColor), ownStroke);
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Change Object Type Stroke Colour"));

    fill.classToggle()->click();
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Fill: Use Object Type Colour"));
    QSignalSpy errors(&fill, &FillEditorWidget::errorRequested);
    // With the class colour switched on, the request is refused: the user gets an error, and the
    // fill type stays 0.
    fill.onTypeGradient();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first().first().toString(), QStringLiteral("Object types cannot use gradients or textures."));
    EXPECT_EQ(s.rect->appearance().fillType.value(), 0);
    fill.onTypeTexture();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.last().first().toString(), QStringLiteral("Object types cannot use gradients or textures."));
    EXPECT_EQ(s.rect->appearance().fillType.value(), 0);
    // A click may already have moved the checked state, so after a refusal the buttons and the
    // page have to be back on solid.
    EXPECT_TRUE(fill.typeButton(0)->isChecked());
    EXPECT_FALSE(fill.typeButton(1)->isChecked());
    EXPECT_EQ(fill.pages()->currentIndex(), 0);

    // The organisation panel's type editors: only the type's colour.
    FillEditorWidget typeFill;
    // Here the type itself is the target, not the objects that use it, so the edit needs no class
    // toggle.
    typeFill.setObjectTypeTarget(&s.doc, otherType);
    typeFill.commitFillColor(QColor(10, 20, 30));
    // 10, 20 and 30 are 0x0a, 0x14 and 0x1e, with full alpha in front.
    EXPECT_EQ(QRgb(otherType->fillColour()), 0xff0a141eu);
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Change Object Type Fill Colour"));
    StrokeEditorWidget typeStroke;
    typeStroke.setObjectTypeTarget(&s.doc, otherType);
    EXPECT_TRUE(typeStroke.widthRow()->isHidden());
    EXPECT_TRUE(typeStroke.styleRow()->isHidden());
    dragOnSquare(typeStroke.picker(), {0.2, 0.2}, {0.8, 0.3});
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Change Object Type Stroke Colour"));
    // A type has no separate opacity, so the picker's colour is stored together with its alpha.
    EXPECT_EQ(QRgb(otherType->strokeColour()), typeStroke.picker()->color().rgba());
    // Once the type is gone, its editor changes nothing.
    s.doc.removeObject(otherType->id());
    const int before = steps(s.doc);
    typeFill.commitFillColor(QColor(1, 2, 3));
    dragOnSquare(typeFill.solidPicker(), {0.2, 0.2}, {0.8, 0.3});
    EXPECT_EQ(steps(s.doc), before);
}

TEST(StrokeEditor, WeightAndColourMakeAnInvisibleStrokeVisible)
{
    const struct
    {
        const char *name;
        // The last case calls onWidthChanged(0) directly: the field already shows 0, and a spin
        // box sends no change signal when it is set to the value it has.
        std::function<void(StrokeEditorWidget &)> edit;
        QRgb colour;
        double width;
        // Null means that no undo step is expected.
        const char *label;
    } cases[] = {
        {"width 2", [](StrokeEditorWidget &e) { e.widthSpin()->setValue(2); }, 0xff123456u, 2.0, "Change Stroke Weight"},
        {"red", [](StrokeEditorWidget &e) { e.commitStrokeColor(Qt::red); }, 0xffff0000u, 1.0, "Change Stroke Colour"},
        {"width 0 leaves the colour", [](StrokeEditorWidget &e) { e.onWidthChanged(0); }, 0x00123456u, 0.0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        LineObject *line = Ops::drawLine(&doc, QPointF(0, 0), QPointF(100, 0));
        // Invisible in two ways, with alpha 0 and width 0. Setting the width to 2 must also raise
        // the alpha, giving 0xff123456, and setting red must also raise the width to 1. A width of
        // 0 asks for no stroke, so it changes neither.
        line->appearance().strokeColor.setValue(int(0x00123456u));
        line->appearance().strokeWidth.setValue(0.0);
        doc.clearUndos();
        StrokeEditorWidget editor;
        editor.setTargets(&doc, {line});
        // The recent colour takes the picker's alpha.
        editor.picker()->setAlpha(255, false);
        c.edit(editor);
        EXPECT_EQ(argb(line, &Appearance2D::strokeColor), c.colour);
        EXPECT_EQ(line->appearance().strokeWidth.value(), c.width);
        if (c.label) {
            ASSERT_EQ(steps(doc), 1);
            EXPECT_EQ(doc.undoStackNames().last(), QString::fromLatin1(c.label));
        } else {
            EXPECT_EQ(steps(doc), 0);
        }
    }
}

TEST(StrokeEditor, ShowsStoredValuesClampedWithoutWritingThem)
{
    Scene s;
    // Values outside what the widgets can show: style 7 appears as the last entry and -1 as the
    // first, and a width of 1500 appears as 1000.
    const struct
    {
        int style;
        const char *shown;
        double width;
        double widthShown;
    } cases[] = {{7, "Dash-Dot-Dot", 1500, 1000}, {-1, "Solid", 3, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        s.line->appearance().strokeStyle.setValue(c.style);
        s.line->appearance().strokeWidth.setValue(c.width);
        s.doc.clearUndos();
        StrokeEditorWidget editor;
        // Filling the widgets sets a clamped value, which on its own would send a change signal.
        // The checks below make sure that merely looking at an object does not write 1000 over its
        // 1500.
        editor.setTargets(&s.doc, {s.line});
        EXPECT_EQ(editor.styleCombo()->currentText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(editor.widthSpin()->value(), c.widthShown);
        EXPECT_EQ(s.line->appearance().strokeStyle.value(), c.style);
        EXPECT_EQ(s.line->appearance().strokeWidth.value(), c.width);
        EXPECT_EQ(steps(s.doc), 0);
    }
}

TEST(TextEditor, ChangesOnlyTextsAndKeepsAlpha)
{
    Scene s;
    const QRgb lineStroke = argb(s.line, &Appearance2D::strokeColor);
    TextEditorWidget editor;
    editor.setTargets(&s.doc, {s.text, s.line});
    // Gives the picker alpha 50, which the next commit has to keep although the colour passed to
    // it is opaque.
    editor.picker()->setColor(QColor(0, 0, 0, 50));
    editor.commitTextColor(QColor(200, 100, 0));
    EXPECT_EQ(QRgb(s.text->textColor()), qRgba(200, 100, 0, 50));
    EXPECT_EQ(argb(s.line, &Appearance2D::strokeColor), lineStroke);
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Change Text Colour"));
    // The opaque colour itself is first in the shared stroke slot.
    EXPECT_EQ(RecentColors::instance().colors(RecentColors::Stroke).value(0), QColor(200, 100, 0));
    // Unlike a recent colour, a colour picked by dragging is remembered with its alpha, as the
    // last check here shows.
    dragOnSquare(editor.picker(), {0.1, 0.9}, {0.7, 0.2});
    EXPECT_EQ(QRgb(s.text->textColor()), editor.picker()->color().rgba());
    // The square changes the colour only, so the alpha of 50 survives the drag.
    EXPECT_EQ(qAlpha(QRgb(s.text->textColor())), 50);
    EXPECT_EQ(RecentColors::instance().colors(RecentColors::Stroke).value(0).rgba(), editor.picker()->color().rgba());
}

TEST(AppearanceEditors, OnlySpinBoxesTakeFocusAndTheHeaderCarriesTheTypeLink)
{
    FillEditorWidget fill;
    StrokeEditorWidget stroke;
    TextEditorWidget text;
    const struct
    {
        const char *name;
        QWidget *editor;
        // Null for the text editor, which has no link to an object type; the header checks at the
        // end are skipped for it.
        QPushButton *toggle;
        QLabel *warning;
        const char *tip;
        QStringList smallLabels;
    } cases[] = {
        {"fill", &fill, fill.classToggle(), fill.warningLabel(), "Use object type fill colour",
         {"Fit", "Opacity", "Start", "End", "Shape", "Angle", "Spread"}},
        {"stroke", &stroke, stroke.classToggle(), stroke.warningLabel(), "Use object type stroke colour",
         {"Width", "Style"}},
        {"text", &text, nullptr, nullptr, nullptr, {}},
    };
    const QColor muted = ThemeManager::instance().palette().foregroundMuted;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Keyboard focus stays on the canvas; only the number fields take it.
        EXPECT_EQ(c.editor->focusPolicy(), Qt::NoFocus);
        int spins = 0;
        for (QWidget *w : c.editor->findChildren<QWidget *>()) {
            const char *kind = w->metaObject()->className();
            // A spin box contains a line edit of its own, which must be able to take focus. That
            // is why the branch below leaves out widgets whose parent is a spin box.
            if (qobject_cast<QAbstractSpinBox *>(w)) {
                ++spins;
                EXPECT_EQ(w->focusPolicy(), Qt::StrongFocus) << kind;
            } else if (!qobject_cast<QAbstractSpinBox *>(w->parentWidget())
                       && (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                           || qobject_cast<QSlider *>(w) || qobject_cast<QLineEdit *>(w)
                           || qobject_cast<ColorPicker *>(w) || qobject_cast<GradientBar *>(w))) {
                EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << kind;
            }
        }
        // The fill editor has the angle and the stroke editor the width; the text editor has no
        // number field.
        EXPECT_EQ(spins, c.editor == &fill ? 1 : c.editor == &stroke ? 1 : 0);

        auto *column = qobject_cast<QVBoxLayout *>(c.editor->layout());
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->contentsMargins(), QMargins(8, 8, 8, 8));
        EXPECT_EQ(column->spacing(), 6);
        auto *title = c.editor->findChild<QLabel *>(QStringLiteral("vro-section-header"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->cursor().shape(), Qt::SizeAllCursor);
        for (const QString &text : c.smallLabels) {
            QLabel *label = labelWithText(c.editor, text);
            ASSERT_NE(label, nullptr) << text.toStdString();
            EXPECT_EQ(label->objectName(), QStringLiteral("vro-small-label")) << text.toStdString();
        }
        if (!c.toggle)
            continue;

        // The button leaves 2 pixels on each side of the style's small icon: with a small icon of
        // 16 it is 20 wide. Equal minimum and maximum sizes then keep it fixed.
        const int side = c.editor->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, c.editor) + 4;
        EXPECT_TRUE(c.toggle->isCheckable());
        EXPECT_TRUE(c.toggle->isFlat());
        EXPECT_EQ(c.toggle->minimumSize(), QSize(side, side));
        EXPECT_EQ(c.toggle->maximumSize(), QSize(side, side));
        EXPECT_EQ(c.toggle->iconSize(), QSize(16, 16));
        EXPECT_EQ(c.toggle->toolTip(), QString::fromLatin1(c.tip));
        // The chain link is drawn in the secondary text colour.
        const QColor ink = iconInk(c.toggle->icon(), 16);
        // Makes sure something was drawn at all before its colour is compared.
        EXPECT_GT(ink.alpha(), 128);
        EXPECT_TRUE(sameRgb(ink, muted)) << ink.name().toStdString() << " vs " << muted.name().toStdString();

        EXPECT_TRUE(c.warning->isHidden());
        EXPECT_TRUE(c.warning->text().isEmpty());
        EXPECT_TRUE(c.warning->wordWrap());
        EXPECT_TRUE(c.warning->alignment() & Qt::AlignHCenter);
        EXPECT_EQ(c.warning->styleSheet(), QStringLiteral("color: #e0a032; font-style: italic;"));
    }
}

TEST(ObjectTypeEditors, ShowOnlyTheTitlePickerAndRecentColoursUntilObjectsComeBack)
{
    Scene s;
    auto *type = s.doc.addObject<ObjectType>();
    // Alpha 0x80 for the fill and 0x40 for the stroke, so a picker that showed the type's colour
    // as opaque would be noticed.
    type->setFillColour(int(0x80112233u));
    type->setStrokeColour(int(0x40445566u));
    s.rect->appearance().fillType.setValue(2);
    s.doc.clearUndos();

    // The recent colours show once there are some.
    RecentColors::instance().add(RecentColors::Fill, QColor(Qt::darkCyan));
    FillEditorWidget fill;
    fill.show();
    fill.setTargets(&s.doc, {s.rect});
    ASSERT_EQ(fill.pages()->currentIndex(), 2);
    // The row has no accessor, so it is reached through one of its buttons.
    QWidget *typeRow = fill.typeButton(0)->parentWidget();
    // Replaces the rectangle as target. The gradient page it had open must give way to the solid
    // one, since a type has a plain colour only.
    fill.setObjectTypeTarget(&s.doc, type);
    EXPECT_TRUE(typeRow->isHidden());
    EXPECT_TRUE(fill.classToggle()->isHidden());
    EXPECT_TRUE(fill.warningLabel()->isHidden());
    EXPECT_EQ(fill.pages()->currentIndex(), 0);
    EXPECT_TRUE(fill.solidPicker()->isVisible());
    EXPECT_TRUE(fill.recentBar()->isVisible());
    // The type's colour with its own alpha.
    EXPECT_EQ(fill.solidPicker()->color().rgba(), 0x80112233u);
    // Going back to objects has to undo all the hiding and read the page from the rectangle again,
    // whose type is still 2.
    fill.setTargets(&s.doc, {s.rect});
    EXPECT_FALSE(typeRow->isHidden());
    EXPECT_FALSE(fill.classToggle()->isHidden());
    EXPECT_EQ(fill.pages()->currentIndex(), 2);

    StrokeEditorWidget stroke;
    stroke.show();
    stroke.setTargets(&s.doc, {s.line});
    stroke.setObjectTypeTarget(&s.doc, type);
    for (QWidget *w : {stroke.widthRow(), stroke.styleRow(), static_cast<QWidget *>(stroke.classToggle()),
                       static_cast<QWidget *>(stroke.warningLabel())})
        EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(stroke.picker()->color().rgba(), 0x40445566u);
    stroke.setTargets(&s.doc, {s.line});
    for (QWidget *w : {stroke.widthRow(), stroke.styleRow(), static_cast<QWidget *>(stroke.classToggle())})
        EXPECT_FALSE(w->isHidden());
    // Switching between objects and a type only changes what is shown and leaves no undo step.
    EXPECT_EQ(steps(s.doc), 0);
}

TEST(FillEditor, TexturePreviewTellsAMissingImageFromNone)
{
    Scene s;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    DocumentAssetStore store;
    const QString known = store.importImageData(png);
    ASSERT_FALSE(known.isEmpty()) << store.lastError().toStdString();
    const struct
    {
        const char *name;
        bool withStore;
        QString id;
        const char *text; // null: the image is shown
    } cases[] = {
        {"no store", false, known, "No texture"},
        {"no id", true, QString(), "No texture"},
        {"unknown id", true, QStringLiteral("not-in-the-store"), "(missing)"},
        {"known id", true, known, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        s.rect->appearance().fillTextureId.setValue(c.id);
        s.rect->appearance().fillType.setValue(1);
        // A new editor for each case, so the one without a store cannot inherit a store from an
        // earlier round.
        FillEditorWidget editor;
        if (c.withStore)
            editor.setAssetStore(&store);
        editor.setTargets(&s.doc, {s.rect});
        EXPECT_EQ(editor.pages()->currentIndex(), 1);
        if (c.text) {
            EXPECT_EQ(editor.texturePreview()->text(), QString::fromLatin1(c.text));
        } else {
            const QPixmap shown = editor.texturePreview()->pixmap();
            ASSERT_FALSE(shown.isNull());
            // The 40 by 20 picture is scaled by 2.4 to a width of 96, and its height follows to
            // 48, so the proportions are kept.
            EXPECT_EQ(shown.size(), QSize(96, 48));
        }
        // The stored fill is only shown, never written.
        EXPECT_EQ(s.rect->appearance().fillTextureId.value(), c.id);
    }

    s.doc.clearUndos();
    FillEditorWidget editor;
    editor.setTargets(&s.doc, {s.rect, s.line});
    // The fit is written to all targets, even to the line, whose fill type was not set to texture
    // here.
    editor.fitCombo()->setCurrentIndex(2);
    ASSERT_EQ(steps(s.doc), 1);
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Change Texture Fit"));
    EXPECT_EQ(s.rect->appearance().fillTextureFit.value(), 2);
    EXPECT_EQ(s.line->appearance().fillTextureFit.value(), 2);
}

TEST(FillEditor, AStopColourGestureRecoloursTheSelectedStopOfEveryTarget)
{
    Scene s;
    RectangleObject *other = Ops::drawRectangle(&s.doc, QPointF(0, 0), QPointF(10, 10));
    const QString red2blue = GradientSpec::makeDefault(Qt::red, Qt::blue).toJson();
    s.rect->appearance().fillGradient.setValue(red2blue);
    s.rect->appearance().fillType.setValue(2);
    // The second rectangle has the gradient type but is given no gradient of its own, so what it
    // holds at the end must come from the edit.
    other->appearance().fillType.setValue(2);
    s.doc.clearUndos();
    FillEditorWidget editor;
    // Shown at a real size so that the page and the picker in it are laid out before the drag
    // works out its pixels.
    editor.resize(260, 600);
    editor.show();
    editor.setTargets(&s.doc, {s.rect, other});
    ASSERT_EQ(editor.pages()->currentIndex(), 2);
    // Before any click the first stop is the selected one.
    EXPECT_EQ(editor.stopPicker()->color().rgb(), QColor(Qt::red).rgb());

    // The end swatch selects the last stop.
    auto swatches = editor.pages()->widget(2)->findChildren<QPushButton *>();
    ASSERT_EQ(swatches.size(), 2);
    QPushButton *end = swatches.at(1);
    end->click();
    EXPECT_TRUE(end->isChecked());
    EXPECT_FALSE(swatches.at(0)->isChecked());
    EXPECT_EQ(editor.stopPicker()->color().rgb(), QColor(Qt::blue).rgb());

    dragOnSquare(editor.stopPicker(), {0.2, 0.2}, {0.7, 0.4});
    ASSERT_EQ(steps(s.doc), 1);
    EXPECT_EQ(s.doc.undoStackNames().last(), QStringLiteral("Edit Gradient Fill"));
    const GradientSpec written = GradientSpec::fromJson(s.rect->appearance().fillGradient.value());
    ASSERT_EQ(written.stops.size(), 2);
    EXPECT_EQ(written.stops.first().colour.rgb(), QColor(Qt::red).rgb());
    // The drag reaches only the selected stop, and its colour is stored with the picker's alpha;
    // the first stop is still red.
    EXPECT_EQ(written.stops.last().colour.rgba(), editor.stopPicker()->color().rgba());
    EXPECT_NE(written.stops.last().colour.rgb(), QColor(Qt::blue).rgb());
    // Both targets end with the first target's gradient plus the change.
    EXPECT_EQ(other->appearance().fillGradient.value(), s.rect->appearance().fillGradient.value());
    EXPECT_EQ(other->appearance().fillType.value(), 2);
}

TEST(StrokeEditor, AClassControlledStrokeKeepsItsOwnColourWhenWidened)
{
    Document doc;
    auto *type = doc.addObject<ObjectType>();
    type->setStrokeColour(int(0xff00ff00u));
    LineObject *line = Ops::drawLine(&doc, QPointF(0, 0), QPointF(100, 0));
    line->objectTypeLink().setLink(type);
    line->appearance().useClassStrokeColor.setValue(true);
    // The line's own colour is transparent and its width 0, the same start at which widening an
    // unlinked stroke raises the alpha.
    line->appearance().strokeColor.setValue(int(0x00123456u));
    line->appearance().strokeWidth.setValue(0.0);
    doc.clearUndos();
    StrokeEditorWidget editor;
    editor.setTargets(&doc, {line});
    // The picker shows the type's green, not the line's own colour, because the class colour is in
    // use.
    EXPECT_EQ(editor.picker()->color().rgba(), 0xff00ff00u);

    // Widening must not make the line's own colour opaque here: that colour is not the one drawn,
    // and the type's colour already has full alpha. Only the width changes.
    editor.widthSpin()->setValue(3);
    EXPECT_EQ(line->appearance().strokeWidth.value(), 3.0);
    EXPECT_EQ(argb(line, &Appearance2D::strokeColor), 0x00123456u);
    EXPECT_EQ(QRgb(type->strokeColour()), 0xff00ff00u);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Change Stroke Weight"));

    editor.commitStrokeColor(QColor(0, 0, 255));
    EXPECT_EQ(QRgb(type->strokeColour()), 0xff0000ffu);
    EXPECT_EQ(argb(line, &Appearance2D::strokeColor), 0x00123456u);
    // The colour edit goes to the type and leaves the line's width at the 3 set before.
    EXPECT_EQ(line->appearance().strokeWidth.value(), 3.0);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Change Object Type Stroke Colour"));
    EXPECT_EQ(steps(doc), 2);
}

TEST(StrokeEditor, TypingInTheWidthFieldSurvivesRefreshes)
{
    Scene s;
    StrokeEditorWidget editor;
    editor.show();
    editor.activateWindow();
    // A field can only get keyboard focus in an active window, and activation may take a while, so
    // both are waited for.
    ASSERT_TRUE(test::waitUntil([&] { return editor.isActiveWindow(); }));
    editor.setTargets(&s.doc, {s.line});
    QDoubleSpinBox *width = editor.widthSpin();
    width->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return width->hasFocus(); }));
    // Selecting all makes the typed digits replace the old number instead of being added to it.
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("42"));
    // Compares the beginning only, as the field may show decimals or a unit after the number.
    ASSERT_TRUE(width->text().startsWith(QStringLiteral("42")));
    // Another edit changes the target; its refresh leaves the field alone.
    s.line->appearance().strokeWidth.setValue(9.0);
    s.line->appearance().strokeStyle.setValue(3);
    // The style combo is the sign that the refresh has run. Without waiting for it, the unchanged
    // width text would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return editor.styleCombo()->currentIndex() == 3; }));
    EXPECT_TRUE(width->text().startsWith(QStringLiteral("42")));
    // The typed 42 is not confirmed yet, so the object keeps the 9 written by the other edit.
    EXPECT_EQ(s.line->appearance().strokeWidth.value(), 9.0);
}

TEST(AppearanceEditors, AClosedEditorWritesNoNumberLeftTypedInItsFields)
{
    // A number field confirms its text when it loses focus, which it does
    // while the closed editor's widgets are taken down.
    const struct
    {
        const char *name;
        // Creates the editor, hands it back through the first parameter and returns the field to
        // type in. The loop below deletes the editor.
        std::function<QDoubleSpinBox *(QWidget *&, Document &, SceneObject2D *)> open;
    } cases[] = {
        {"stroke width",
         [](QWidget *&made, Document &doc, SceneObject2D *target) {
             auto *editor = new StrokeEditorWidget;
             editor->setTargets(&doc, {target});
             made = editor;
             return editor->widthSpin();
         }},
        {"gradient angle",
         [](QWidget *&made, Document &doc, SceneObject2D *target) {
             // The angle field needs a gradient to act on. These writes are setup, so the undo
             // stack is cleared again before the editor opens.
             target->appearance().fillType.setValue(2);
             target->appearance().fillGradient.setValue(GradientSpec::makeDefault(Qt::red, Qt::blue).toJson());
             doc.clearUndos();
             auto *editor = new FillEditorWidget;
             editor->setTargets(&doc, {target});
             made = editor;
             return editor->angleSpin();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        QWidget *editor = nullptr;
        QDoubleSpinBox *field = c.open(editor, s.doc, s.rect);
        // Read after open(), because the gradient case has just changed the rectangle.
        const double width = s.rect->appearance().strokeWidth.value();
        const QString gradient = s.rect->appearance().fillGradient.value();
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(test::waitUntil([&] { return editor->isActiveWindow(); }));
        field->setFocus();
        ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("42"));
        // The field still has focus and an unconfirmed 42. Taking it down makes it lose focus and
        // confirm, and by then the editor must no longer write to its targets, although the
        // document is still open.
        delete editor;
        EXPECT_EQ(s.rect->appearance().strokeWidth.value(), width);
        EXPECT_EQ(s.rect->appearance().fillGradient.value(), gradient);
        EXPECT_EQ(steps(s.doc), 0);
    }
}

TEST(FillEditor, ThePopoverShrinksAndGrowsWithThePageShown)
{
    Scene s;
    auto *type = s.doc.addObject<ObjectType>();
    AppearancePopover popover(nullptr);
    auto *editor = new FillEditorWidget;
    popover.setBody(editor);
    editor->setTargets(&s.doc, {s.rect});
    popover.adjustSize();
    popover.show();
    ASSERT_TRUE(test::waitPast(0));
    // Starts with the solid page, the one shown at first, so later returns to it are measured
    // against this height.
    QHash<int, int> heightOfPage{{0, popover.height()}};
    // Every way between the three pages; the texture page, with its
    // fixed-height preview, has no give.
    for (auto choose : {&FillEditorWidget::onTypeGradient, &FillEditorWidget::onTypeTexture,
                        &FillEditorWidget::onTypeSolid, &FillEditorWidget::onTypeTexture,
                        &FillEditorWidget::onTypeGradient, &FillEditorWidget::onTypeSolid,
                        &FillEditorWidget::onTypeTexture}) {
        (editor->*choose)();
        const int page = editor->pages()->currentIndex();
        SCOPED_TRACE(page);
        // Checked right after the switch, before events are processed: the popover must already
        // have its new size and not settle into it later.
        EXPECT_EQ(popover.height(), popover.sizeHint().height());
        // The first visit to a page records its height and later visits must match it, so a
        // popover that grows for a tall page and does not shrink afterwards is caught.
        if (!heightOfPage.contains(page))
            heightOfPage[page] = popover.height();
        EXPECT_EQ(popover.height(), heightOfPage.value(page));
        ASSERT_TRUE(test::waitPast(0));
        // Checked once more after a wait, since layout work that was put off could still change
        // the height.
        EXPECT_EQ(popover.height(), heightOfPage.value(page));
    }
    // From the texture page to a type's colour alone, well below it.
    editor->setObjectTypeTarget(&s.doc, type);
    ASSERT_EQ(editor->pages()->currentIndex(), 0);
    // With a type as target the same solid page is lower than before, because the row of type
    // buttons is hidden.
    EXPECT_LT(popover.sizeHint().height(), heightOfPage.value(0));
    EXPECT_EQ(popover.height(), popover.sizeHint().height());
}
