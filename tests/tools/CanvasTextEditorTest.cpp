#include "tools/CanvasTextEditor.h"

#include "render2d/CanvasCamera.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"

#include "tests/tools/ToolTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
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
        for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it)
                sizes << it.fragment().charFormat().fontPointSize();
        }
        return sizes;
    }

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
        std::function<void()> end;
        const char *step;
        bool stillEditing;
    };
    QWidget panel(&window);
    panel.setProperty("kwzTextFormatHost", true);
    auto *panelField = new QLineEdit(&panel);
    const Case cases[] = {
        {"Escape discards", [&] { QTest::keyClick(editor.widget(), Qt::Key_Escape); }, nullptr, false},
        {"a click elsewhere commits", [&] { other->setFocus(Qt::MouseFocusReason); }, "Edit Text", false},
        {"the attributes panel keeps the edit", [&] { panelField->setFocus(Qt::MouseFocusReason); }, nullptr, true},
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
        if (!c.step) {
            EXPECT_EQ(current()->richText(), before);
        }
        EXPECT_EQ(finished.count(), c.stillEditing ? 0 : 1);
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
