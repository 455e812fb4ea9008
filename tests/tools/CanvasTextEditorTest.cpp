/*
 * Runs the canvas text editor inside a real window and checks what it shows, where it places its
 * widget and what it writes back. An edit begins on a text object, whose sizes are scaled for
 * display by zoom and text scale, and ends through finish, a key, a loss of focus, the start of
 * another edit or the destruction of the object. A commit turns display sizes back into document
 * sizes and, for an object in a document, makes one undo step. Tests mostly fetch the object again
 * by id instead of holding a pointer, since undo and redo can recreate objects.
 */
#include "tools/CanvasTextEditor.h"

#include "render2d/CanvasCamera.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"

#include "tests/tools/ToolTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTransform>
#include <QVBoxLayout>

#include <functional>

using namespace VRO;
using namespace VRO::testing;

namespace {

class CanvasTextEditorTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        setUpStep([&] {
            text = doc.addObject<TextObject>();
            text->setFontSize(12);
            text->setRichText(QStringLiteral("<p>Hello stage</p>"));
        });
        id = text->id();
        camera.zoom = 0.05;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(&host);
        // Gives the focus somewhere else to go, which ends an edit by a click outside the editor.
        other = new QLineEdit(&window);
        layout->addWidget(other);
        window.resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // Point sizes of the runs in the editor's document.
    QList<double> shownSizes()
    {
        QList<double> sizes;
        QTextDocument *d = editor.textDocument();
        // A block holds several runs, one per format; a run without a size of its own counts as 0.
        for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it)
                sizes << it.fragment().charFormat().fontPointSize();
        }
        return sizes;
    }

    // Looks the object up afresh each time, since a pointer from before an undo may no longer be
    // the object in the document.
    TextObject *current() { return byId<TextObject>(id); }

    TextObject *text = nullptr;
    UniqueId id;
    CanvasCamera camera;
    QWidget window;
    QWidget host{&window};
    QLineEdit *other = nullptr;
    CanvasTextEditor editor{&host, &camera};
};

} // namespace

TEST_F(CanvasTextEditorTest, DesignTextShowsAtZoomAndCommitsAtDocumentSize)
{
    ASSERT_EQ(TextScale::suPerPt(text), 254.0);
    editor.begin(text, {0, 0});
    ASSERT_EQ(editor.editedObject(), text);
    // At 96 dpi a point is 96 / 72 pixels, so 12 pt become 12 * 254 * 0.05 * 72 / 96 = 114.3 in
    // the widget.
    ASSERT_EQ(editor.widget()->logicalDpiY(), 96);
    for (double size : shownSizes())
        EXPECT_NEAR(size, 114.3, 1e-9);
    EXPECT_EQ(static_cast<QTextEdit *>(editor.widget())->cursorWidth(), 9);

    QTest::keyClicks(editor.widget(), QStringLiteral("!"));
    expectStep("Edit Text", [&] { editor.finish(true); });
    const QString html = current()->richText();
    EXPECT_TRUE(html.contains(QStringLiteral("Hello stage!"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("font-size:12pt"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("114.3")));
    EXPECT_FALSE(html.contains(QRegularExpression(QStringLiteral("font-size:[0-9.]+px")))) << "no pixel sizes are stored";
    EXPECT_EQ(editor.editedObject(), nullptr);
}

TEST_F(CanvasTextEditorTest, CaretWidthIsClampedAndTheBoxHasALeastSize)
{
    struct Case
    {
        double zoom;
        int caret;
    };
    // The caret grows with the zoom, about 183 pixels at zoom 1 (and so 9 at 0.05), and is held
    // between 2 and 240 at the extremes.
    for (const Case c : {Case{1e-6, 2}, Case{1.0, 183}, Case{100.0, 240}}) {
        SCOPED_TRACE(c.zoom);
        camera.zoom = c.zoom;
        editor.begin(current(), {0, 0});
        EXPECT_EQ(static_cast<QTextEdit *>(editor.widget())->cursorWidth(), c.caret);
        EXPECT_GE(editor.widget()->width(), 8);
        EXPECT_GE(editor.widget()->height(), 8);
        editor.finish(false);
    }
}

TEST_F(CanvasTextEditorTest, EndingTheEdit)
{
    struct Case
    {
        const char *name;
        // Run inside expectStep after an x has been typed, so there is a change that could be
        // committed or lost.
        std::function<void()> end;
        // The name of the expected undo step, or null where none may appear.
        const char *step;
        bool stillEditing;
    };
    QWidget panel(&window);
    // The property sits on the panel while the focus goes to the field inside it, so the editor
    // has to look at the parents of the focused widget too.
    panel.setProperty("kwzTextFormatHost", true);
    auto *panelField = new QLineEdit(&panel);
    const Case cases[] = {
        {"Escape discards", [&] { QTest::keyClick(editor.widget(), Qt::Key_Escape); }, nullptr, false},
        {"a click elsewhere commits", [&] { other->setFocus(Qt::MouseFocusReason); }, "Edit Text", false},
        {"the attributes panel keeps the edit", [&] { panelField->setFocus(Qt::MouseFocusReason); }, nullptr, true},
        {"switching to another application keeps the edit",
         [&] {
             // The event is sent by hand, because the reason it carries is what tells this case
             // from a click elsewhere.
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QApplication::sendEvent(editor.widget(), &out);
         },
         nullptr, true},
        {"a popup keeps the edit",
         [&] {
             QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
             QApplication::sendEvent(editor.widget(), &out);
         },
         nullptr, true},
        {"Return is no commit", [&] { QTest::keyClick(editor.widget(), Qt::Key_Return); }, nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = current()->richText();
        QSignalSpy finished(&editor, &InPlaceTextEditor::finished);
        expectStep(c.step, [&] {
            editor.begin(current(), {0, 0});
            QTest::keyClicks(editor.widget(), QStringLiteral("x"));
            c.end();
        });
        EXPECT_EQ(editor.editedObject() != nullptr, c.stillEditing);
        // While the edit is open the typed x lives in the widget only; the object still has its
        // old text.
        if (!c.step) {
            EXPECT_EQ(current()->richText(), before);
        }
        EXPECT_EQ(finished.count(), c.stillEditing ? 0 : 1);
        // Closes the edits that are still open before the next case; for the others it does
        // nothing.
        editor.finish(false);
    }
}

TEST_F(CanvasTextEditorTest, DisplaySizingKeepsTheDocumentSize)
{
    QTextCharFormat f;
    f.setFontPointSize(10);
    const QTextCharFormat shown = toDisplaySized(f, 3.0);
    EXPECT_EQ(shown.fontPointSize(), 30.0);
    QTextCharFormat plain;
    plain.setFontWeight(700);
    EXPECT_EQ(toDisplaySized(plain, 3.0), plain) << "formats without a size pass unchanged";
}

TEST_F(CanvasTextEditorTest, TheWidgetSitsWhereThePlanAffineDrawsTheText)
{
    struct Case
    {
        const char *name;
        glm::dvec3 location;
        glm::dvec3 rotation;
        glm::dvec3 scale;
    };
    const Case cases[] = {
        {"unplaced", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"turned and scaled", {300, -200, 0}, {0, 0, 0.3}, {2, 0.5, 1}},
        // The drawn text ignores a tilt about X or Y; so must the widget.
        {"tilted about X", {300, -200, 0}, {0.8, 0, 0}, {1, 1, 1}},
        {"tilted about Y and turned", {0, 0, 0}, {0, 0.6, 1.2}, {1, 1, 1}},
    };
    camera.zoom = 0.5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setUpStep([&] {
            current()->setLocation(c.location);
            current()->setRotation(c.rotation);
            current()->setScale(c.scale);
            current()->setTopLeft({40, 200, 0});
            current()->setWidth(400);
            current()->setHeight(100);
        });
        editor.begin(current(), {0, 0});
        // Only the Z rotation enters the matrix. QTransform multiplies row vectors, so the six
        // numbers give x' = sx cos x - sy sin y + tx and y' = sx sin x + sy cos y + ty.
        const double cs = std::cos(c.rotation.z), sn = std::sin(c.rotation.z);
        const QTransform plan(c.scale.x * cs, c.scale.x * sn, -c.scale.y * sn, c.scale.y * cs, c.location.x,
                              c.location.y);
        const QPointF screen = camera.worldToScreen(plan.map(QPointF(40, 200)));
        EXPECT_EQ(editor.widget()->pos(), QPoint(int(std::lround(screen.x())), int(std::lround(screen.y()))));
        // The size is 400 by 100 at zoom 0.5 in every case, also where the object is scaled by (2,
        // 0.5): the widget's own size leaves the object's scale out.
        EXPECT_EQ(editor.widget()->size(), QSize(200, 50));
        editor.finish(false);
    }
}

TEST_F(CanvasTextEditorTest, AnOverlayHostParentsTheWidget)
{
    QWidget overlay(&window);
    CanvasTextEditor hosted(&host, &camera);
    // Asked for the parent when an edit begins; a null answer falls back to the canvas, as the
    // second editor shows.
    hosted.overlayHost = [&overlay] { return &overlay; };
    hosted.begin(current(), {0, 0});
    ASSERT_TRUE(hosted.widget());
    EXPECT_EQ(hosted.widget()->parentWidget(), &overlay);
    hosted.finish(false);

    // Without one the canvas holds it.
    CanvasTextEditor plain(&host, &camera);
    plain.overlayHost = [] { return static_cast<QWidget *>(nullptr); };
    plain.begin(current(), {0, 0});
    EXPECT_EQ(plain.widget()->parentWidget(), &host);
    plain.finish(false);
}

TEST_F(CanvasTextEditorTest, BeginPlacesTheCaretAndRebuildsTheList)
{
    setUpStep([&] { current()->setRichText(QStringLiteral("<ul><li>one</li><li>two</li></ul><p>three</p>")); });
    editor.begin(current(), {0, 0});
    // Used across several edits below, so the test relies on the editor keeping one widget instead
    // of making a new one for each begin.
    auto *edit = static_cast<QTextEdit *>(editor.widget());
    EXPECT_EQ(edit->textCursor().position(), edit->document()->characterCount() - 1) << "(0, 0): at the end";
    editor.finish(false);
    // Exactly (0, 0) stands for no point, so a point a little off it must be treated as a real
    // one.
    editor.begin(current(), {1e-3, 1e-3});
    EXPECT_EQ(edit->textCursor().position(), 0) << "any other point: under the point";
    editor.finish(false);

    struct Case
    {
        int listType;
        bool listed;
        QTextListFormat::Style style;
    };
    // The list type overrides the markup: type 0 takes the first two paragraphs out of their list
    // and the others bring "three" into it. Type 7 is unknown and gets discs like type 2.
    for (const Case c : {Case{0, false, QTextListFormat::ListStyleUndefined}, Case{1, true, QTextListFormat::ListDecimal},
                         Case{2, true, QTextListFormat::ListDisc}, Case{7, true, QTextListFormat::ListDisc}}) {
        SCOPED_TRACE(c.listType);
        setUpStep([&] { current()->setListType(c.listType); });
        editor.begin(current(), {0, 0});
        QTextList *first = edit->document()->begin().textList();
        int blocks = 0;
        for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next(), ++blocks) {
            EXPECT_EQ(b.textList(), first) << "one list over every paragraph, or none";
            EXPECT_EQ(b.blockFormat().indent(), 0);
        }
        EXPECT_EQ(blocks, 3);
        ASSERT_EQ(first != nullptr, c.listed);
        if (first) {
            EXPECT_EQ(first->format().style(), c.style);
        }
        editor.finish(false);
    }
}

TEST_F(CanvasTextEditorTest, ColoursAlignmentAndAnchorOfTheWidget)
{
    struct Case
    {
        quint32 argb;
        const char *css;
    };
    // The style sheet's colour wins over the palette's contrast colour.
    for (const Case &c : {Case{0xFFFFFFF0u, "color:#fffff0"}, Case{0x80102030u, "color:#102030"}}) {
        setUpStep([&] { current()->setTextColor(int(c.argb)); });
        editor.begin(current(), {0, 0});
        // The alpha is left out of the style sheet: 0x80102030 becomes #102030.
        EXPECT_TRUE(editor.widget()->styleSheet().contains(QLatin1String(c.css))) << editor.widget()->styleSheet().toStdString();
        editor.finish(false);
    }

    // A fixed box shows its text at the top, middle or bottom.
    camera.zoom = 1.0;
    struct Anchor
    {
        int anchor;
        double fraction;
        int alignment;
        Qt::Alignment expected;
    };
    // Anchor and alignment 9 are out of range and act like 2, bottom and right.
    for (const Anchor c : {Anchor{0, 0.0, 0, Qt::AlignLeft}, Anchor{1, 0.5, 1, Qt::AlignHCenter},
                           Anchor{2, 1.0, 2, Qt::AlignRight}, Anchor{9, 1.0, 9, Qt::AlignRight}}) {
        SCOPED_TRACE(c.anchor);
        setUpStep([&] {
            // A tiny font leaves most of the box empty, so the three anchors give clearly
            // different offsets.
            current()->setFontSize(0.05);
            current()->setWidth(600);
            current()->setHeight(400);
            current()->setVerticalAnchor(c.anchor);
            current()->setAlignment(c.alignment);
        });
        editor.begin(current(), {0, 0});
        auto *edit = static_cast<QTextEdit *>(editor.widget());
        // The empty height is shared out by the fraction: with 380 pixels to spare, the viewport
        // starts at 0, 190 or 380.
        const double spare = edit->height() - edit->document()->size().height();
        ASSERT_GT(spare, 10.0);
        EXPECT_EQ(edit->viewport()->geometry().top(), int(std::lround(spare * c.fraction)));
        for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
            EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, c.expected);
        editor.finish(false);
    }
}

TEST_F(CanvasTextEditorTest, CommittingAndLosingTheObject)
{
    // Fetches through current() on each call, so it stays valid after an undo. The result is null
    // when the attribute is missing or is no string.
    const auto metadata = [this](const char *name) {
        return dynamic_cast<AttributeString *>(current()->attributeByName(QString::fromLatin1(name)));
    };
    ASSERT_TRUE(metadata("RunsMetadata") && metadata("BlocksMetadata"));
    setUpStep([&] {
        metadata("RunsMetadata")->setValue(QStringLiteral(R"([{"start":0}])"));
        metadata("BlocksMetadata")->setValue(QStringLiteral(R"([{"b":1}])"));
    });
    TextObject *second = nullptr;
    setUpStep([&] {
        second = doc.addObject<TextObject>();
        second->setRichText(QStringLiteral("<p>Other</p>"));
    });
    editor.begin(current(), {0, 0});
    // Beginning another object's edit commits the first; its undo (which
    // expectStep runs) brings the metadata back.
    expectStep("Edit Text", [&] { editor.begin(second, {0, 0}); });
    EXPECT_EQ(editor.editedObject(), second);
    // A commit empties both attributes, even though no character was typed.
    EXPECT_TRUE(metadata("RunsMetadata")->value().isEmpty());
    EXPECT_TRUE(metadata("BlocksMetadata")->value().isEmpty());
    editor.finish(false);

    // Without a document the attributes are set directly.
    TextObject loose;
    loose.setFontSize(12);
    loose.setRichText(QStringLiteral("<p>Loose</p>"));
    editor.begin(&loose, {0, 0});
    QTest::keyClicks(editor.widget(), QStringLiteral("!"));
    // There is no undo step to expect here, but the sizes must still be converted back before they
    // are written.
    editor.finish(true);
    EXPECT_TRUE(loose.richText().contains(QStringLiteral("Loose!")));
    EXPECT_TRUE(loose.richText().contains(QStringLiteral("font-size:12pt"))) << loose.richText().toStdString();

    // An object destroyed while edited ends the edit and writes nothing.
    auto doomed = std::make_unique<TextObject>();
    doomed->setRichText(QStringLiteral("<p>Gone</p>"));
    editor.begin(doomed.get(), {0, 0});
    QSignalSpy finished(&editor, &InPlaceTextEditor::finished);
    doomed.reset();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(editor.editedObject(), nullptr);
    EXPECT_TRUE(editor.widget()->isHidden());
    editor.finish(true);
    EXPECT_EQ(finished.count(), 1) << "finish while idle does nothing";
}

TEST_F(CanvasTextEditorTest, CopiesLeaveAtDocumentSizesAndPastesArriveDisplaySized)
{
    camera.zoom = 3.0;
    editor.begin(current(), {0, 0});
    auto *edit = static_cast<QTextEdit *>(editor.widget());
    // The factor is 254 * 3 * 72 / 96 = 571.5, so 12 pt show as 6858 and the pasted 10 pt below as
    // 5715.
    for (double size : shownSizes())
        EXPECT_NEAR(size, 12 * 254 * 3.0 * 72 / 96, 1e-6);
    edit->selectAll();
    edit->copy();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->text(), QStringLiteral("Hello stage"));
    EXPECT_TRUE(copied->html().contains(QStringLiteral("font-size:12pt"))) << copied->html().toStdString();

    // The clipboard takes ownership of the data in setMimeData, so it is not deleted here.
    auto *pasted = new QMimeData;
    pasted->setHtml(QStringLiteral("<p><span style=\"font-size:10pt;\">more</span></p>"));
    QApplication::clipboard()->setMimeData(pasted);
    // The copy left the whole text selected, and a paste would replace it, so the caret goes to
    // the end first.
    QTextCursor end = edit->textCursor();
    end.movePosition(QTextCursor::End);
    edit->setTextCursor(end);
    edit->paste();
    EXPECT_TRUE(edit->toPlainText().contains(QStringLiteral("more")));
    QList<double> sizes = shownSizes();
    EXPECT_TRUE(std::any_of(sizes.cbegin(), sizes.cend(),
                            [](double s) { return std::abs(s - 10 * 254 * 3.0 * 72 / 96) < 1e-6; }))
        << "the pasted run is display-sized";
    editor.finish(false);
}
