#include "tools/CanvasTextEditor.h"
#include "tools/FieldOptionsPopup.h"

#include "render2d/CanvasCamera.h"
#include "scene/data/Asset.h"
#include "scene/data/DataTagStyle.h"
#include "scene/data/TextObject.h"

#include "tests/tools/ToolTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QSpinBox>
#include <QTextEdit>

using namespace VRO;
using namespace VRO::testing;

namespace {

class CanvasTextEditorFieldsTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        setUpStep([&] {
            text = doc.addObject<TextObject>();
            text->setRichText(QStringLiteral("<p>Hello</p>"));
            style = doc.addObject<Asset>();
            style->setDataTagStyle(true);
            DataTagStyle::markGraphic(style);
        });
        host.show();
    }

    QTextEdit *edit() { return static_cast<QTextEdit *>(editor.widget()); }

    void setText(const QString &plain, int caret)
    {
        edit()->setPlainText(plain);
        QTextCursor c = edit()->textCursor();
        c.setPosition(caret);
        edit()->setTextCursor(c);
    }

    // Action texts of the menu, "|" for a separator.
    QStringList entries(QMenu &menu)
    {
        QStringList out;
        for (QAction *a : menu.actions())
            out << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return out;
    }

    FieldOptionsPopup *openPopup() { return edit()->findChild<FieldOptionsPopup *>(); }

    TextObject *text = nullptr;
    Asset *style = nullptr;
    CanvasCamera camera;
    QWidget host;
    CanvasTextEditor editor{&host, &camera};
};

} // namespace

TEST_F(CanvasTextEditorFieldsTest, InsertFieldMenuForOrdinaryAndTagStyleTexts)
{
    editor.begin(text, {0, 0});
    QMenu ordinary;
    editor.fillInsertFieldMenu(&ordinary);
    const QStringList all = entries(ordinary);
    EXPECT_EQ(all.first(), QStringLiteral("Sheet Name"));
    EXPECT_EQ(all.count(QStringLiteral("|")), 2) << "one separator between each two groups";
    editor.finish(false);

    setUpStep([&] { text->parentAssetLink().setLink(style); });
    editor.begin(text, {0, 0});
    ASSERT_EQ(editor.tagStyle, style);
    QMenu tagged;
    editor.fillInsertFieldMenu(&tagged);
    const QStringList styled = entries(tagged);
    EXPECT_FALSE(styled.contains(QStringLiteral("Sheet Name")));
    EXPECT_EQ(styled.first(), QStringLiteral("Project Name"));

    setText(QString(), 0);
    tagged.actions().first()->trigger();
    EXPECT_EQ(edit()->toPlainText(), QStringLiteral("{project.name}"));
    editor.finish(false);
}

TEST_F(CanvasTextEditorFieldsTest, PopupOpensOnlyInsideAToken)
{
    setUpStep([&] { text->parentAssetLink().setLink(style); });
    editor.begin(text, {0, 0});
    struct Case
    {
        const char *name;
        const char *text;
        int caret;
        bool opens;
    };
    const Case cases[] = {
        {"just after a closing brace", "a {x} b", 5, false},
        {"just after an opening brace", "a {x} b", 3, true},
        {"after the second of two opening braces", "{a {x}", 4, true},
        {"between two opening braces", "{a {x}", 2, false},
        {"unclosed", "a {x", 4, false},
        {"no braces", "abc", 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setText(QString::fromUtf8(c.text), c.caret);
        EXPECT_EQ(editor.maybeOpenFieldOptions(), c.opens);
        while (FieldOptionsPopup *popup = openPopup())
            delete popup;
    }
    editor.finish(false);
}

TEST_F(CanvasTextEditorFieldsTest, EditingTwiceRewritesOneTokenInPlace)
{
    setUpStep([&] { text->parentAssetLink().setLink(style); });
    editor.begin(text, {0, 0});
    setText(QStringLiteral("W {object.weight|units=1} kg {date}"), 5);
    ASSERT_TRUE(editor.maybeOpenFieldOptions());
    FieldOptionsPopup *popup = openPopup();
    ASSERT_NE(popup, nullptr);
    popup->decimalsBox->setValue(1);
    popup->decimalsBox->setValue(2);
    // No units box without a length or angle: the token keeps its units.
    EXPECT_EQ(edit()->toPlainText(), QStringLiteral("W {object.weight|dp=2|units=1} kg {date}"));
    delete popup;

    // A stale index changes nothing.
    editor.replaceTokenAt(0, QStringLiteral("x"));
    editor.replaceTokenAt(100, QStringLiteral("x"));
    EXPECT_EQ(edit()->toPlainText(), QStringLiteral("W {object.weight|dp=2|units=1} kg {date}"));
    editor.finish(false);
}
