/*
 * Checks the compact row of toggle buttons that buildCompactBoolRow makes for boolean attributes,
 * one button for each usable group. A group gathers the attributes that one button edits together,
 * so a click writes them all in one undo step, and a change made elsewhere comes back as the
 * checked state and tooltip. The tests also cover which groups get a button, how the label selects
 * the text style, and whether the labels fit.
 */
#include "widgets/editors/AttributeWidgetBuilder.h"

#include "widgets/editors/MultiSpin.h"

#include "RowTestObjects.h"

#include <QPushButton>

using namespace VRO;

using CompactBoolRowTest = RowFixture;

TEST_F(CompactBoolRowTest, MixedButtonSetsEveryTargetInOneStep)
{
    auto objects = addMany(2);
    objects[1]->flag.setValue(true);
    // The outer list holds one group with both objects' flags, so there is a single button.
    // Passing the inner list alone would give one button per object.
    QWidget *row = AttributeWidgetBuilder::buildCompactBoolRow(
        QList<QList<EditableAttribute>>{rows(objects, &RowObject::flag, QStringLiteral("Bold"))}, &document, &host);
    auto *button = row->findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isCheckable());
    // One flag is set and the other is not, so the button shows the mixed state as unchecked with
    // a special tooltip. The click then checks it, which sets both flags to true.
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(button->toolTip(), k_multipleValues);
    button->click();
    EXPECT_TRUE(objects[0]->flag.value());
    EXPECT_TRUE(objects[1]->flag.value());
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set Bold")});
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Bold"));

    // Undo elsewhere is shown and not written back.
    document.undo();
    // The undo gives the flags their different values back, so the button returns to the mixed
    // state and not simply to "off".
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(button->toolTip(), k_multipleValues);
    EXPECT_FALSE(objects[0]->flag.value());
}

TEST_F(CompactBoolRowTest, LargeGroupsAreNotSubscribed)
{
    for (int n : {64, 65}) {
        auto objects = addMany(n);
        QWidget *row = AttributeWidgetBuilder::buildCompactBoolRow(
            QList<QList<EditableAttribute>>{rows(objects, &RowObject::flag, QStringLiteral("Italic"))}, &document,
            &host);
        auto *button = row->findChild<QPushButton *>();
        EXPECT_FALSE(button->isChecked());
        editElsewhere([&] {
            for (RowObject *o : objects)
                o->flag.setValue(true);
        });
        // With 64 targets the button follows the outside change. With 65 it stays unchecked
        // although all the flags are now set.
        EXPECT_EQ(button->isChecked(), n == 64) << n;
        delete row;
    }
}

TEST_F(CompactBoolRowTest, NonBooleanOrEmptyGroupsGetNoButtonAndLabelsPickStyles)
{
    auto objects = addMany(1);
    // The first two groups, an int and an empty one, get no button, so seven groups make five
    // buttons. The last label, "bold", shows that the style lookup depends on upper and lower
    // case.
    const QList<QList<EditableAttribute>> groups = {
        rows(objects, &RowObject::count, QStringLiteral("Count")),
        {},
        rows(objects, &RowObject::flag, QStringLiteral("Bold")),
        rows(objects, &RowObject::flag, QStringLiteral("Italic")),
        rows(objects, &RowObject::flag, QStringLiteral("Underline")),
        rows(objects, &RowObject::flag, QStringLiteral("Strikethrough")),
        rows(objects, &RowObject::flag, QStringLiteral("bold")),
    };
    QWidget *row = AttributeWidgetBuilder::buildCompactBoolRow(groups, &document, &host);
    const auto buttons = row->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 5);
    const char *extras[] = {"font-weight: bold;", "font-style: italic;", "text-decoration: underline;",
                            "text-decoration: line-through;", nullptr};
    const QString base = toggleButtonStyle();
    for (int i = 0; i < 5; ++i) {
        // The extra rule is appended to the common style, which stays intact at the front. A label
        // without a style of its own gets the common style and nothing more.
        EXPECT_TRUE(buttons[i]->styleSheet().startsWith(base)) << i;
        if (extras[i]) {
            EXPECT_TRUE(buttons[i]->styleSheet().contains(QString::fromLatin1(extras[i]))) << i;
        } else {
            EXPECT_EQ(buttons[i]->styleSheet(), base);
        }
    }
}

TEST_F(CompactBoolRowTest, PlainListMakesOneGroupPerAttributeAndNoDocumentWritesNothing)
{
    auto objects = addMany(2);
    // Passed as a plain list, the two attributes become separate groups although they share a
    // label, so clicking the second button changes only the second object.
    QList<EditableAttribute> list = rows(objects, &RowObject::flag, QStringLiteral("Flag"));
    QWidget *row = AttributeWidgetBuilder::buildCompactBoolRow(list, nullptr, &host);
    const auto buttons = row->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 2);
    // Without a document the click still reaches the button, but the flag keeps its value.
    buttons[1]->click();
    EXPECT_FALSE(objects[1]->flag.value());
    QWidget *live = AttributeWidgetBuilder::buildCompactBoolRow(list, &document, &host);
    live->findChildren<QPushButton *>()[1]->click();
    EXPECT_FALSE(objects[0]->flag.value());
    EXPECT_TRUE(objects[1]->flag.value());
}

// Each button shows its whole label in the font its style gives it (bold
// for "Bold"), inside its padding and border, whatever the font's size.
TEST_F(CompactBoolRowTest, EveryLabelFitsItsButton)
{
    auto objects = addMany(1);
    const QString labels[] = {QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Underline"),
                              QStringLiteral("Strikethrough"), QStringLiteral("B")};
    for (const int pointSize : {9, 14}) {
        QFont font = host.font();
        font.setPointSize(pointSize);
        // The font is set on host before the row is built, so the buttons are sized for the font
        // they inherit from it.
        host.setFont(font);
        QList<QList<EditableAttribute>> groups;
        for (const QString &label : labels)
            groups.append(rows(objects, &RowObject::flag, label));
        QWidget *row = AttributeWidgetBuilder::buildCompactBoolRow(groups, &document, &host);
        const auto buttons = row->findChildren<QPushButton *>();
        ASSERT_EQ(buttons.size(), 5);
        for (QPushButton *button : buttons) {
            // Polishing applies the style sheet first, so the bold label is measured in its bold
            // font, which is usually wider.
            button->ensurePolished();
            SCOPED_TRACE(button->text().toStdString() + " at " + std::to_string(pointSize) + " pt");
            const int text = button->fontMetrics().horizontalAdvance(button->text());
            // 5 px of padding and a 1 px border each side, from the row's style sheet.
            EXPECT_GE(button->width() - 2 * (5 + 1), text);
            // The one-letter label "B" would fit a very narrow button, so this checks the lower
            // limit of eight average characters.
            EXPECT_GE(button->width(), 8 * button->fontMetrics().averageCharWidth()) << "short labels got narrower";
        }
        delete row;
    }
}
