/*
 * Checks how the canvas text editor handles field tokens such as {project.name}: the menu that
 * inserts them, the popup that edits their options, and the lookup of the tag style that decides
 * which fields are offered. Tests link the text or a group around it to a style inside a document
 * step, then call begin, which picks that style up, and close with finish(false) so that nothing
 * is written. Between these calls they set plain text and a caret directly in the editor's widget
 * and read the rewritten text back. One test also covers the format summary of a selection.
 */
#include "tools/CanvasTextEditor.h"
#include "tools/FieldOptionsPopup.h"

#include "scene/data/paperwork/DataTagPreviewState.h"

#include "render2d/CanvasCamera.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagStyle.h"

#include "tests/support/WaitUntil.h"
#include "tests/tools/ToolTestSupport.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QTextDocument>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSpinBox>
#include <QTextEdit>

using namespace VRO;
using namespace VRO::testing;

namespace {

// The text starts without a link to the style, so a test that needs a tag style text makes the
// link itself before it calls begin.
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

    // The caret goes in after the text, because setPlainText moves it to the start. Position n
    // lies between characters n - 1 and n, counted from 0.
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

    // The popup is looked up as a child of the text widget, so one left over from an earlier case
    // would be found again; tests delete it before they go on.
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
    // In "a {x} b" the opening brace is character 2 and the closing one character 4, so caret 3 is
    // inside and caret 5 is past the end. In "{a {x}" caret 2 meets another opening brace before a
    // closing one, so the first brace starts no token, while caret 4 follows the second brace,
    // which does.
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
    // Caret 5 stands after "{ob", inside the first token; {date} must stay as it is.
    setText(QStringLiteral("W {object.weight|units=1} kg {date}"), 5);
    ASSERT_TRUE(editor.maybeOpenFieldOptions());
    FieldOptionsPopup *popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // The first value adds |dp=1 and makes the token five characters longer; the second has to
    // find the token at its new length and replace that option instead of adding another.
    popup->decimalsBox->setValue(1);
    popup->decimalsBox->setValue(2);
    // No units box without a length or angle: the token keeps its units.
    EXPECT_EQ(edit()->toPlainText(), QStringLiteral("W {object.weight|dp=2|units=1} kg {date}"));
    delete popup;

    // A stale index changes nothing.
    editor.replaceTokenAt(0, QStringLiteral("x"));
    // Neither 0, which holds the W, nor 100, beyond the 40 characters, is the start of a token.
    editor.replaceTokenAt(100, QStringLiteral("x"));
    EXPECT_EQ(edit()->toPlainText(), QStringLiteral("W {object.weight|dp=2|units=1} kg {date}"));
    editor.finish(false);
}

TEST_F(CanvasTextEditorFieldsTest, TagStyleMenuStartsWithTheObjectsFields)
{
    // Without a preview object: the fields of the type the style tags.
    setUpStep([&] {
        text->parentAssetLink().setLink(style);
        style->setTagAppliesTo(QStringLiteral("Lighting Position (Pipe)"));
    });
    editor.begin(text, {0, 0});
    QMenu byType;
    editor.fillInsertFieldMenu(&byType);
    ASSERT_FALSE(byType.actions().isEmpty());
    QMenu *object = byType.actions().first()->menu();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(byType.actions().first()->text(), QStringLiteral("Object"));
    EXPECT_TRUE(byType.actions().at(1)->isSeparator()) << "a separator after the Object submenu";
    const QStringList typeFields = entries(*object);
    EXPECT_TRUE(typeFields.contains(QStringLiteral("Trim Height")));
    EXPECT_EQ(typeFields.mid(typeFields.size() - 3), (QStringList{"Name", "Type", "Layer"}));
    EXPECT_TRUE(typeFields.contains(QStringLiteral("|"))) << "groups are separated";
    EXPECT_FALSE(entries(byType).contains(QStringLiteral("Sheet Name")));
    EXPECT_EQ(editor.quantityForTokenKey(QStringLiteral("object.trimHeight")), QuantityKind::Length);
    editor.finish(false);

    // With a preview object: its own fields.
    TextObject *preview = nullptr;
    setUpStep([&] {
        // A text object with one applied attribute has no Trim Height, although the style still
        // names the pipe type. Finding Beam Angle and no Trim Height therefore shows that the
        // preview object wins over the type.
        preview = doc.addObject<TextObject>();
        AttributeDefinition beam;
        beam.key = QStringLiteral("beamAngle");
        beam.label = QStringLiteral("Beam Angle");
        beam.type = AttributeType::Float;
        beam.quantity = QuantityKind::Angle;
        preview->applySchema({beam});
    });
    // The choice is stored by style id in a shared instance that outlives the fixture, which is
    // why the test ends by setting a null id.
    DataTagPreviewState::instance()->setPreviewObject(style->id(), preview->id());
    editor.begin(text, {0, 0});
    EXPECT_EQ(editor.previewObjectForStyle(), preview);
    QMenu byPreview;
    editor.fillInsertFieldMenu(&byPreview);
    QMenu *fields = byPreview.actions().first()->menu();
    ASSERT_NE(fields, nullptr);
    EXPECT_TRUE(entries(*fields).contains(QStringLiteral("Beam Angle")));
    EXPECT_FALSE(entries(*fields).contains(QStringLiteral("Trim Height")));
    setText(QString(), 0);
    // Kept in a variable because each call of actions() returns its own list, and both iterators
    // must come from the same one.
    const QList<QAction *> actions = fields->actions();
    const auto beam = std::find_if(actions.cbegin(), actions.cend(),
                                   [](QAction *a) { return a->text() == QLatin1String("Beam Angle"); });
    ASSERT_NE(beam, actions.cend());
    (*beam)->trigger();
    EXPECT_EQ(edit()->toPlainText(), QStringLiteral("{object.beamAngle}"));

    struct Case
    {
        const char *key;
        QuantityKind kind;
    };
    // Of these, only the exact prefix "object." followed by the key of an attribute with a
    // quantity gives a kind; a wrong case, an unknown key, a missing prefix and an @ name all give
    // None.
    const Case cases[] = {{"object.beamAngle", QuantityKind::Angle},
                          {"Object.beamAngle", QuantityKind::None},
                          {"object.missing", QuantityKind::None},
                          {"beamAngle", QuantityKind::None},
                          {"object.@name", QuantityKind::None}};
    for (const Case &c : cases)
        EXPECT_EQ(editor.quantityForTokenKey(QString::fromUtf8(c.key)), c.kind) << c.key;
    editor.finish(false);
    DataTagPreviewState::instance()->setPreviewObject(style->id(), UniqueId::createNull());
}

TEST_F(CanvasTextEditorFieldsTest, UnitsBoxOnlyForLengthsAndAngles)
{
    setUpStep([&] {
        text->parentAssetLink().setLink(style);
        style->setTagAppliesTo(QStringLiteral("Lighting Position (Pipe)"));
    });
    editor.begin(text, {0, 0});
    struct Case
    {
        const char *text;
        bool unitsBox;
        const char *afterToggle;
    };
    // The toggle works both ways: it adds |units=1 where the option is missing and removes it
    // where it is present. Keys without a length or angle have no box, so they have no text to
    // compare.
    const Case cases[] = {
        {"{object.trimHeight}", true, "{object.trimHeight|units=1}"},
        {"{object.trimHeight|units=1}", true, "{object.trimHeight}"},
        {"{object.@name}", false, nullptr},
        {"{Object.trimHeight}", false, nullptr},
        {"{project.name}", false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Caret 2 is one character past the opening brace, inside the token in every case.
        setText(QString::fromUtf8(c.text), 2);
        ASSERT_TRUE(editor.maybeOpenFieldOptions());
        FieldOptionsPopup *popup = openPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->unitsCheck != nullptr, c.unitsBox);
        if (popup->unitsCheck) {
            popup->unitsCheck->toggle();
            EXPECT_EQ(edit()->toPlainText(), QString::fromUtf8(c.afterToggle));
        }
        delete popup;
    }
    editor.finish(false);
}

TEST_F(CanvasTextEditorFieldsTest, SelectionSummaryReportsWhatTheRunsCarry)
{
    setUpStep([&] {
        // Size and colour of the object stand in for runs that carry none of their own, as the
        // last case shows.
        text->setFontSize(12);
        text->setTextColor(int(0xFF112233u));
    });
    struct Case
    {
        const char *name;
        const char *html;
        int anchor;
        int caret;
        bool bold, italic, underline, strike;
        const char *family;
        double size;
        QRgb color;
    };
    const char *mixed = "<p><span style=\"font-family:'Alpha'; font-size:10pt; color:#ff0000;\">ab</span>"
                        "<span style=\"font-family:'Beta'; font-size:12pt; font-weight:700; color:#00ff00;\">c</span>"
                        "<span style=\"font-size:12pt; font-style:italic; color:#00ff00;\">d</span></p>";
    // Over all of "abcd" bold and italic are reported although one character each has them.
    // Differing families give "Multiple" and differing sizes 0. Two of the four characters are
    // red, but two of the three runs are green, and green is reported.
    const Case cases[] = {
        {"mixed families, sizes and a colour majority", mixed, 0, 4, true, true, false, false, "Multiple", 0.0,
         qRgba(0, 255, 0, 255)},
        {"one run", mixed, 0, 2, false, false, false, false, "Alpha", 10.0, qRgba(255, 0, 0, 255)},
        {"caret at the start looks at the first character", mixed, 0, 0, false, false, false, false, "Alpha", 10.0,
         qRgba(255, 0, 0, 255)},
        {"caret looks back one character", mixed, 3, 3, true, false, false, false, "Beta", 12.0,
         qRgba(0, 255, 0, 255)},
        {"plain runs take the object's colour", "<p><u>un</u><s>der</s></p>", 0, 5, false, false, true, true, "", 12.0,
         qRgba(0x11, 0x22, 0x33, 0xFF)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        document.setHtml(QString::fromUtf8(c.html));
        QTextCursor cursor(&document);
        // Anchor and caret at the same position make an empty selection. Caret 3 then reads
        // character 2, the bold "c", and caret 0 has nothing before it and reads character 0.
        cursor.setPosition(c.anchor);
        cursor.setPosition(c.caret, QTextCursor::KeepAnchor);
        const TextSelectionFormat f = CanvasTextEditor::summariseSelection(&document, cursor, text);
        EXPECT_EQ(f.bold, c.bold);
        EXPECT_EQ(f.italic, c.italic);
        EXPECT_EQ(f.underline, c.underline);
        EXPECT_EQ(f.strikeOut, c.strike);
        EXPECT_EQ(f.family, QString::fromUtf8(c.family));
        EXPECT_DOUBLE_EQ(f.pointSize, c.size);
        EXPECT_EQ(f.color.rgba(), c.color);
    }

    // Through the editor: the panel hears document sizes, not display ones.
    QList<TextSelectionFormat> heard;
    QObject::connect(&editor, &CanvasTextEditor::selectionFormatChanged,
                     [&heard](const TextSelectionFormat &f) { heard.append(f); });
    // At this zoom the widget shows other point sizes than the document holds, so hearing exactly
    // 9 means that the size was converted back.
    camera.zoom = 0.05;
    setUpStep([&] { text->setRichText(QStringLiteral("<p><span style=\"font-size:9pt;\">xyz</span></p>")); });
    editor.begin(text, {0, 0});
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_DOUBLE_EQ(heard.last().pointSize, 9.0);
    editor.finish(false);
}

TEST_F(CanvasTextEditorFieldsTest, TagStyleIsTheFirstParentAssetUpTheGroupChain)
{
    Asset *plain = nullptr;
    RectangleObject *notAnAsset = nullptr;
    QList<SceneGroup *> chain; // chain[0] holds the text, each next holds the one before
    // Nests the text in 64 groups. The text is the first object examined and chain[i] the (i +
    // 2)th, so chain[62] is the 64th and still counts, while chain[63] is the 65th and does not.
    setUpStep([&] {
        plain = doc.addObject<Asset>();
        notAnAsset = doc.addObject<RectangleObject>();
        SceneObject *child = text;
        for (int i = 0; i < 64; ++i) {
            chain.append(groupOf({0, 0, 0}, {child}));
            child = chain.last();
        }
    });
    struct Case
    {
        const char *name;
        SceneObject *holder; // carries the link
        DocumentObject *linked;
        Asset *expected;
    };
    const Case cases[] = {
        {"the text's own style", text, style, style},
        {"a group's style", chain.at(2), style, style},
        {"the 64th object examined", chain.at(62), style, style},
        {"beyond 64 objects", chain.at(63), style, nullptr},
        {"the first asset found decides, graphic or not", chain.at(0), plain, nullptr},
        {"a link to no asset is passed over", chain.at(0), notAnAsset, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setUpStep([&] { c.holder->parentAssetLink().setLink(c.linked); });
        EXPECT_EQ(CanvasTextEditor::resolveTagStyle(text), c.expected);
        // Taken off again, because a link left on the text or an inner group would answer for the
        // cases after it.
        setUpStep([&] { c.holder->parentAssetLink().setLink(nullptr); });
    }
    // A nearer plain asset hides a farther graphic style; a non-asset does not.
    setUpStep([&] {
        // Starting from the text, chain[0] is reached before chain[5], so the plain asset ends the
        // search with null. Once chain[0] links to a rectangle, the search goes on to the style.
        chain.at(0)->parentAssetLink().setLink(plain);
        chain.at(5)->parentAssetLink().setLink(style);
    });
    EXPECT_EQ(CanvasTextEditor::resolveTagStyle(text), nullptr);
    setUpStep([&] { chain.at(0)->parentAssetLink().setLink(notAnAsset); });
    EXPECT_EQ(CanvasTextEditor::resolveTagStyle(text), style);
    EXPECT_EQ(CanvasTextEditor::resolveTagStyle(nullptr), nullptr);
}

TEST_F(CanvasTextEditorFieldsTest, AReleaseInATokenOpensItsOptionsOnlyInATagStyleText)
{
    for (bool tagged : {true, false}) {
        SCOPED_TRACE(tagged);
        setUpStep([&] { text->parentAssetLink().setLink(tagged ? style : nullptr); });
        QApplication::setActiveWindow(&host);
        editor.begin(text, {0, 0});
        // Caret 4 stands after "{d", inside {date}.
        setText(QStringLiteral("a {date} b"), 4);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                            {});
        // The caret stays where the test put it: the filter sees the event first.
        QApplication::sendEvent(edit()->viewport(), &release);
        EXPECT_EQ(openPopup() != nullptr, tagged);
        EXPECT_EQ(editor.editedObject(), text) << "the popup takes the focus without ending the edit";
        while (FieldOptionsPopup *popup = openPopup())
            delete popup;
        // No popup is left at this point, so one found afterwards can only come from the right
        // button.
        QMouseEvent right(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::RightButton, Qt::NoButton,
                          {});
        QApplication::sendEvent(edit()->viewport(), &right);
        EXPECT_EQ(openPopup(), nullptr) << "only the left button";
        editor.finish(false);
    }
}

TEST_F(CanvasTextEditorFieldsTest, TheWidgetsContextMenuEndsWithInsertField)
{
    QApplication::setActiveWindow(&host);
    editor.begin(text, {0, 0});
    setText(QStringLiteral("ab"), 1);
    emit edit()->customContextMenuRequested(QPoint(2, 2));
    // A guarded pointer turns null when the menu is deleted, which the last check waits for.
    QPointer<QMenu> shown;
    // The submenu may be found here too, since the search goes through all descendants; only the
    // open menu is visible.
    for (QMenu *menu : edit()->findChildren<QMenu *>()) {
        if (menu->isVisible())
            shown = menu;
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(editor.editedObject(), text) << "the menu takes the focus without ending the edit";
    const QList<QAction *> actions = shown->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_FALSE(actions.first()->isSeparator()) << "the standard entries come first";
    EXPECT_TRUE(actions.at(actions.size() - 2)->isSeparator());
    QAction *insert = actions.last();
    EXPECT_EQ(insert->text(), QStringLiteral("Insert Field"));
    ASSERT_TRUE(insert->menu());
    EXPECT_EQ(entries(*insert->menu()).first(), QStringLiteral("Sheet Name"));
    insert->menu()->actions().first()->trigger();
    EXPECT_EQ(edit()->toPlainText(), QStringLiteral("a{sheet.name}b"));
    shown->close();
    // Deletion on close may come only with a later turn of the event loop, so the check waits.
    EXPECT_TRUE(VRO::test::waitUntil([&shown] { return shown.isNull(); })) << "the menu is deleted when it closes";
    editor.finish(false);
}
