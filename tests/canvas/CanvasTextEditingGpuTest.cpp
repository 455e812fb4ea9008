/*
 * Exercises inline text editing on a shown canvas with simulated clicks and keys, then reads the
 * results from the stored rich text, the selection and the drawn pixels. A press or double click
 * on a text leads through the view's textEditing() to the text's provider, which opens the one
 * editor widget the canvas owns. An edit ends by being committed to the document or dropped, and
 * the canvas then draws the stored text again. Painting follows later through the event loop, so
 * pixel checks poll with waitUntil instead of looking once.
 */
#include "CanvasTestSupport.h"
#include "tests/support/WaitUntil.h"

#include "canvas/InlineTextEditing.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTag.h"
#include "tools/CanvasTextEditor.h"
#include "tools/DrawingTool.h"
#include "tools/PaperworkTools.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::Counting;
using VRO::test::processEvents;

namespace {

// A canvas with one text at the origin, shown and active. At zoom 0.1 a 400 by 300 view spans 4000
// by 3000 units around (1000, 1000), so texts at 0, 300 and 500 are in sight and the corner pixels
// stay empty.
struct TextCanvas : CanvasDoc
{
    // The order matters: showing the view moves the camera, so the events are run first and the
    // camera is set afterwards, or the values would be lost.
    TextCanvas()
    {
        text = makeText<TextObject>(QPointF(0, 0), QStringLiteral("Stage left"));
        view->show();
        QApplication::setActiveWindow(view.get());
        processEvents();
        // The first show framed 20 m; texts of 1 pt are a few pixels there.
        view->camera.center = QPointF(1000, 1000);
        view->camera.zoom = 0.1;
    }

    // Works for text-like types that have these setters, such as DataTag. The body is put into the
    // markup as it is, so tags or ampersands in it count as HTML.
    template <typename T>
    T *makeText(const QPointF &at, const QString &body)
    {
        auto o = std::make_unique<T>();
        o->setFontSize(1.0);
        o->setRichText(QStringLiteral("<p>%1</p>").arg(body));
        o->setLocation({at.x(), at.y(), 0.0});
        return add(std::move(o));
    }

    // The pixel at the centre of an object's drawn record.
    QPoint centreOf(const DocumentObject *o)
    {
        // A record is needed here, so a text added after the constructor needs a processEvents()
        // before it is clicked. A missing record is reported with EXPECT, since ASSERT cannot be
        // used in a function that returns a value; the test then goes on with pixel (0, 0).
        const Renderable2D *r = view->renderer.renderable(o->id(), false);
        EXPECT_TRUE(r);
        return r ? view->camera.worldToScreen(r->worldBounds.center()).toPoint() : QPoint();
    }

    // Null when the object has no provider or one of another kind.
    TextViewProvider *textProvider(const DocumentObject *o) { return qobject_cast<TextViewProvider *>(provider(o)); }
    CanvasTextEditor *editor() const { return view->textEditor; }

    // Owned by the document, so it dangles once a test removes the text.
    TextObject *text = nullptr;
};

// A double click as the window system delivers it: press, release, double
// click (the release that follows changes nothing here).
void doubleClick(Canvas2DView &view, const QPoint &at)
{
    // The first click runs in full, so whatever it does to the selection or the active tool has
    // happened before the double click arrives. sendEvent returns after the event is handled, so
    // callers can check the editing state at once.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &dbl);
}

} // namespace

TEST(CanvasTextEditing, TextProvidersEditThroughTheCanvasEditor)
{
    TextCanvas t;
    DataTag *tag = t.makeText<DataTag>(QPointF(300, 300), QStringLiteral("tag"));
    ASSERT_TRUE(t.editor());
    // The casts give the braced list one element type; the two pointers would not deduce to one
    // otherwise.
    for (const DocumentObject *o : {static_cast<const DocumentObject *>(t.text), static_cast<const DocumentObject *>(tag)}) {
        ASSERT_TRUE(t.textProvider(o));
        EXPECT_EQ(t.textProvider(o)->editor(), t.editor());
    }
    EXPECT_FALSE(t.view->textEditing().editing());
}

// A press opens the editor when the tool is idle and the object under it is of the tool's kind. A
// tool in the middle of placing keeps the press, even on a text it could edit.
TEST(CanvasTextEditing, APressWithATextToolEditsTheTextUnderIt)
{
    struct Case
    {
        const char *name;
        // A factory, since the unique_ptr could not be copied out of the braced list and some
        // cases put their tool into a state first.
        std::function<std::unique_ptr<Tool>()> tool;
        bool onTag;
        bool edits;
    };
    const Case cases[] = {
        {"idle text tool on a text", [] { return std::make_unique<Counting<TextTool>>(); }, false, true},
        {"text tool that placed a point",
         [] {
             // With a corner set the tool is already placing, so this press belongs to it.
             auto tool = std::make_unique<Counting<TextTool>>();
             tool->hasCorner = true;
             return tool;
         },
         false, false},
        {"idle data tags tool on a tag", [] { return std::make_unique<Counting<DataTagsTool>>(); }, true, true},
        {"idle data tags tool on a plain text", [] { return std::make_unique<Counting<DataTagsTool>>(); }, false,
         false},
        {"placing data tags tool on a tag",
         [] {
             auto tool = std::make_unique<Counting<DataTagsTool>>();
             tool->state = DrawingTool::Placing;
             return tool;
         },
         true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextCanvas t;
        DataTag *tag = t.makeText<DataTag>(QPointF(300, 300), QStringLiteral("tag"));
        // Lets the canvas take in the new tag, whose record centreOf() needs.
        processEvents();
        const DocumentObject *target = c.onTag ? static_cast<DocumentObject *>(tag) : t.text;
        std::unique_ptr<Tool> tool = c.tool();
        t.view->setActiveTool(tool.get());
        QList<TextViewProvider *> started;
        QObject::connect(t.view.get(), &Canvas2DView::textEditingStarted,
                         [&started](TextViewProvider *p) { started << p; });
        QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::NoModifier, t.centreOf(target));
        EXPECT_EQ(t.view->textEditing().editing(), c.edits);
        // Stops the test here on a miss, before first() is called on an empty list.
        ASSERT_EQ(started.count(), c.edits ? 1 : 0);
        if (c.edits) {
            EXPECT_EQ(started.first(), t.textProvider(target));
            EXPECT_EQ(t.editor()->editedObject(), target);
            EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{const_cast<DocumentObject *>(target)});
        }
        // The tool is declared after the canvas and so destroyed before it; without this the view
        // would be left holding a pointer to a dead tool.
        t.view->setActiveTool(nullptr);
    }
}

TEST(CanvasTextEditing, ThePressThatStartsAnEditDoesNotReachTheTool)
{
    TextCanvas t;
    Counting<TextTool> tool;
    t.view->setActiveTool(&tool);
    QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::NoModifier, t.centreOf(t.text));
    // The tool's counter stands in for placing: an edit that also let the press through would
    // start a new text as well.
    EXPECT_EQ(tool.presses, 0);
    // Away from any text the tool places as usual; the open edit is committed.
    t.editor()->finish(false);
    // Makes sure that the tool is idle, so the next press could start an edit if a text lay there.
    // Pixel (5, 5) is 195 pixels left of the centre, at x = 1000 - 1950 = -950, away from the
    // text.
    tool.hasCorner = false;
    QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(tool.presses, 1);
    t.view->setActiveTool(nullptr);
}

TEST(CanvasTextEditing, ADoubleClickInSelectModeEditsAndAPressElsewhereCommits)
{
    TextCanvas t;
    QSignalSpy started(t.view.get(), &Canvas2DView::textEditingStarted);
    doubleClick(*t.view, t.centreOf(t.text));
    ASSERT_TRUE(t.view->textEditing().editing());
    EXPECT_EQ(started.count(), 1);
    // Sent to the editor's widget and not to the canvas, as typing goes to the inline editor while
    // it is open.
    QTest::keyClicks(t.editor()->widget(), QStringLiteral("!"));
    QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(t.view->textEditing().editing());
    // The caret went where the text was clicked; the typed mark is kept.
    EXPECT_TRUE(t.text->richText().contains(QStringLiteral("!"))) << t.text->richText().toStdString();
    // The commit goes through the undo stack, as one step of this name on top.
    EXPECT_EQ(t.doc.undoText(), QStringLiteral("Edit Text"));
}

namespace {

// Pixels inside a rectangle of the canvas's own drawing (the inline editor,
// a widget over it, is not in the framebuffer) that differ from the paper.
int inkPixels(Canvas2DView &view, const QRect &area)
{
    // The grabbed image is in device pixels while the area is in widget pixels, so the corners are
    // scaled: at a ratio of 2, a left edge of 10 becomes 20.
    const QImage frame = view.grabFramebuffer();
    const qreal dpr = frame.devicePixelRatio() > 0 ? frame.devicePixelRatio() : 1.0;
    // The background is read from the frame itself, so nothing may be drawn at pixel (2, 2).
    const QColor paper = frame.pixelColor(2, 2);
    int n = 0;
    const QRect pixels(QPoint(int(area.left() * dpr), int(area.top() * dpr)),
                       QPoint(int(area.right() * dpr), int(area.bottom() * dpr)));
    // Clamped to the frame, so a box reaching outside counts its visible part and an empty one
    // counts 0. The ends are inclusive, as QRect's right() and bottom() are.
    for (int y = std::max(0, pixels.top()); y <= std::min(frame.height() - 1, pixels.bottom()); ++y)
        for (int x = std::max(0, pixels.left()); x <= std::min(frame.width() - 1, pixels.right()); ++x) {
            const QColor c = frame.pixelColor(x, y);
            // Adds 1 when the three channel differences together pass 90: a grey 30 off in each
            // channel is still paper, 31 off is ink. This keeps faint edge smoothing out of the
            // count.
            n += std::abs(c.red() - paper.red()) + std::abs(c.green() - paper.green()) +
                     std::abs(c.blue() - paper.blue()) >
                 90;
        }
    return n;
}

} // namespace

// While the editor shows the text, the canvas no longer draws the stored one
// beneath it; once the edit ends it draws what was stored.
TEST(CanvasTextEditing, TheStoredTextIsNotDrawnUnderTheEditor)
{
    TextCanvas t;
    t.text->setFontSize(1.5);
    t.text->setRichText(QStringLiteral("<p>WWWW MMMM</p>"));
    t.view->camera.center = QPointF(1000, 0);
    t.view->update();
    processEvents();
    // Inside the box as drawn now (an automatic box settles once laid out),
    // clear of its selection outline and the axes through its corner.
    const auto ink = [&] {
        // Without a record the answer is -1, which passes neither the wait for more than 40 nor
        // the wait for 0; a missing record therefore cannot look like a hidden text.
        const Renderable2D *r = t.view->renderer.renderable(t.text->id(), false);
        if (!r)
            return -1;
        const QRectF b = r->worldBounds;
        // Normalized so that the corners are in order whichever way the world's y runs on the
        // screen.
        const QRect area = QRectF(t.view->camera.worldToScreen(b.topLeft()), t.view->camera.worldToScreen(b.bottomRight()))
                               .normalized()
                               .toAlignedRect()
                               .adjusted(4, 4, -4, -4);
        return inkPixels(*t.view, area);
    };
    // Also shows that the inset area is large enough to hold ink; without this the zero expected
    // below would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return ink() > 40; })) << ink();

    doubleClick(*t.view, t.centreOf(t.text));
    ASSERT_TRUE(t.view->textEditing().editing());
    // Zero and not merely less: a single stroke left under the editor would show through beside
    // the typed text.
    EXPECT_TRUE(test::waitUntil([&] { return ink() == 0; })) << ink();

    QTest::keyClick(t.editor()->widget(), Qt::Key_Escape);
    EXPECT_FALSE(t.view->textEditing().editing());
    EXPECT_TRUE(test::waitUntil([&] { return ink() > 40; })) << ink();
}

// An edit left by Escape changes nothing stored, yet the canvas must draw
// again on its own: it hid the text while the editor showed it.
TEST(CanvasTextEditing, AnEditLeftByEscapeRedrawsTheCanvas)
{
    TextCanvas t;
    t.view->update();
    processEvents();
    doubleClick(*t.view, t.centreOf(t.text));
    ASSERT_TRUE(t.view->textEditing().editing());
    QTest::keyClicks(t.editor()->widget(), QStringLiteral(" two"));
    // Paints what the typing asked for before the spy exists, so that the frames it counts come
    // after Escape. The test calls no update() from here on.
    processEvents();
    QSignalSpy painted(t.view.get(), &Canvas2DView::framePainted);
    QTest::keyClick(t.editor()->widget(), Qt::Key_Escape);
    ASSERT_FALSE(t.view->textEditing().editing());
    EXPECT_TRUE(test::waitUntil([&] { return painted.count() > 0; }, 3000)) << "no frame drew the text back";
}

// A text that wraps past the height of its box is drawn whole: the drawn box
// grows to hold every line instead of cutting the last ones off unseen.
TEST(CanvasTextEditing, TextThatWrapsPastItsBoxIsDrawnWhole)
{
    TextCanvas t;
    const double line = 254.0; // one font size in scene units, about a line
    // A box of 5080 by 304.8 units, about one line high. At zoom 0.05 it is 254 pixels wide and
    // 15.24 high.
    t.text->setWidth(20 * line);
    t.text->setHeight(1.2 * line);
    t.text->setRichText(QStringLiteral("<p>%1</p>").arg(QStringLiteral("MMM WWW ").repeated(12)));
    // Centres the view on the middle of the box's width, so that the whole wrapped line is inside
    // the frame.
    t.view->camera.center = QPointF(10 * line, 0);
    t.view->camera.zoom = 0.05;
    t.view->update();
    processEvents();
    // Asked again at each use, because the drawn box changes once the text is laid out. Without a
    // record the rectangle is empty and holds no ink, so the wait below goes on.
    const auto drawn = [&]() -> QRect {
        const Renderable2D *r = t.view->renderer.renderable(t.text->id(), false);
        if (!r)
            return {};
        const QRectF b = r->worldBounds;
        return QRectF(t.view->camera.worldToScreen(b.topLeft()), t.view->camera.worldToScreen(b.bottomRight()))
            .normalized()
            .toAlignedRect();
    };
    // Rounded up, 15.24 to 16, so the drawn box has to be at least 48 pixels high.
    const int storedPx = int(std::ceil(1.2 * line * t.view->camera.zoom));
    ASSERT_TRUE(test::waitUntil([&] { return inkPixels(*t.view, drawn()) > 40; }));
    // Twenty-four words in a box twenty font sizes wide wrap to four lines or more.
    EXPECT_GE(drawn().height(), 3 * storedPx) << drawn().height() << " px drawn, the box is " << storedPx;
    const QRect rect = drawn();
    // Leaves out one stored box height at both ends. Ink in between must come from lines past the
    // stored box, so a box that grew without drawing them fails.
    const QRect middle(rect.left(), rect.top() + storedPx, rect.width(), std::max(0, rect.height() - 2 * storedPx));
    EXPECT_GT(inkPixels(*t.view, middle), 40) << "no line is drawn past the box";
}

// A text without a box is drawn unwrapped, its box following what is typed;
// the editor shows it so while typing, every word in sight, at every zoom.
TEST(CanvasTextEditing, ATextWithoutABoxShowsEveryTypedWordWhileTyping)
{
    const struct
    {
        const char *typed;
        double zoom;
    } cases[] = {
        {"S", 0.1},
        {"Sweep rises over the stage", 0.1},
        {"Sweep rises over the stage", 0.37},
        {"Rear truss 2, pipe end, 40 ft", 1.0},
        {"WWWW iiii WWWW iiii", 2.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " at zoom " << c.zoom);
        TextCanvas t;
        // Zero width and height stand for a text without a box.
        t.text->setWidth(0.0);
        t.text->setHeight(0.0);
        t.text->setFontSize(12.0);
        t.text->setRichText(QStringLiteral("<p></p>"));
        t.view->camera.center = QPointF(0, 0);
        t.view->camera.zoom = c.zoom;
        t.view->textEditing().startOn(t.text);
        ASSERT_TRUE(t.view->textEditing().editing());
        auto *edit = qobject_cast<QTextEdit *>(t.editor()->widget());
        ASSERT_NE(edit, nullptr);
        // Checked after every key, since the editor has to grow with the text: a wrap or scroll
        // that a later key undoes would be missed at the end.
        for (const QChar ch : QString::fromLatin1(c.typed)) {
            QTest::keyClick(edit, ch.toLatin1());
            processEvents();
            const QTextDocument *doc = edit->document();
            int lines = 0;
            // Sums the laid out lines of all paragraphs. No Enter is typed, so a count above 1
            // means that the editor wrapped the text.
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
                lines += b.layout() ? b.layout()->lineCount() : 0;
            EXPECT_EQ(lines, 1) << "the editor wrapped \"" << doc->toPlainText().toStdString() << "\"";
            // One pixel of slack for the fractional document height against the whole pixels of
            // the viewport.
            EXPECT_LE(doc->size().height(), edit->viewport()->height() + 1.0);
            EXPECT_EQ(edit->verticalScrollBar()->value(), 0) << "the first line scrolled out of the editor";
            EXPECT_EQ(edit->horizontalScrollBar()->value(), 0) << "the first word scrolled out of the editor";
        }
        t.editor()->finish(true);
        // Compared as plain text, because the stored HTML carries formatting around the words.
        QTextDocument stored;
        stored.setHtml(t.text->richText());
        EXPECT_EQ(stored.toPlainText(), QString::fromLatin1(c.typed));
    }
}

// Losing the document or the text in the middle of an edit has to close the editor, and what was
// typed so far must not reach the stored text.
TEST(CanvasTextEditing, BindingAndRemovalEndTheEditWithoutCommitting)
{
    struct Case
    {
        const char *name;
        std::function<void(TextCanvas &)> act;
    };
    const Case cases[] = {
        {"another document", [](TextCanvas &t) { t.view->setDocument(nullptr); }},
        {"the text removed", [](TextCanvas &t) { t.doc.removeObject(t.text->id()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextCanvas t;
        const QString before = t.text->richText();
        t.view->textEditing().start(t.textProvider(t.text), nullptr);
        ASSERT_TRUE(t.view->textEditing().editing());
        QTest::keyClicks(t.editor()->widget(), QStringLiteral("xyz"));
        // Becomes null if the removal destroys the text, and the comparison is then skipped.
        // Unbinding the view leaves the text alive in the document, so there the content is
        // compared.
        QPointer<TextObject> text = t.text;
        c.act(t);
        EXPECT_FALSE(t.view->textEditing().editing());
        if (text) {
            EXPECT_EQ(text->richText(), before);
        }
    }
}

// The inserted text is selected in both cases; visibility decides about the editing alone.
TEST(CanvasTextEditing, ATextAToolInsertsIsEditedOnlyOnAShownCanvas)
{
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        TextCanvas t;
        if (!shown)
            t.view->hide();
        TextObject *made = t.makeText<TextObject>(QPointF(500, 500), QStringLiteral("new"));
        QSignalSpy started(t.view.get(), &Canvas2DView::textEditingStarted);
        // No events have run since the text was added, so the edit has to start without waiting
        // for a frame to draw it.
        t.view->onToolObjectInserted(made);
        EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{made});
        EXPECT_EQ(t.view->textEditing().editing(), shown);
        EXPECT_EQ(started.count(), shown ? 1 : 0);
    }
}

TEST(CanvasTextEditing, TheInlineWidgetLivesInTheOverlayHost)
{
    // Outlives the canvas: it owns the inline widget once it hosts it.
    QWidget host;
    host.resize(400, 300);
    host.show();
    TextCanvas t;
    t.view->setOverlayWidgetHost(&host);
    t.view->textEditing().start(t.textProvider(t.text), nullptr);
    ASSERT_TRUE(t.view->textEditing().editing());
    // The widget sits in the host and not in the canvas, which is the default parent when no host
    // is set.
    EXPECT_EQ(t.editor()->widget()->parentWidget(), &host);
    // The edit is closed while the host is still set, and the host is taken away after that.
    t.editor()->finish(false);
    t.view->setOverlayWidgetHost(nullptr);
}
