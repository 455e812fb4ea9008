/*
 * Checks the editor rows that AttributeWidgetBuilder builds for one attribute across one or more
 * objects. Each test fills the objects, builds a row on the fixture's host widget, finds the
 * editor inside it and drives it with clicks, keys or emitted signals. It then compares the stored
 * values, what the editor shows and the names of the undo steps. The recurring rules are that one
 * user action gives one step, that targets with different values are shown as mixed, and that
 * showing or refreshing a value writes nothing.
 */
#include "widgets/editors/AttributeWidgetBuilder.h"

#include "widgets/editors/MultiSpin.h"
#include "widgets/theme/ThemeManager.h"

#include "RowTestObjects.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace VRO;

namespace {

class AttributeRowEditorsTest : public RowFixture
{
protected:
    // Typing and focus changes need an active window, so tests that send real keys call this
    // before setFocus(). Tests that emit signals or call click() do without it.
    void focusHost()
    {
        host.show();
        QApplication::setActiveWindow(&host);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(AttributeRowEditorsTest, MixedCheckBoxClickSetsAllTrueInOneStep)
{
    auto objects = addMany(2);
    // The other flag stays at its default of false, so the two targets disagree and the row starts
    // out mixed.
    objects[1]->flag.setValue(true);
    QWidget *row = AttributeWidgetBuilder::buildRow(rows(objects, &RowObject::flag, QStringLiteral("Visible")),
                                                    &document, &host);
    auto *box = row->findChild<QCheckBox *>();
    EXPECT_TRUE(box->isTristate());
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    // A tristate box moves from partial to checked, so the first click on a mixed row makes the
    // targets agree on true.
    box->click();
    EXPECT_TRUE(objects[0]->flag.value());
    EXPECT_TRUE(objects[1]->flag.value());
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set Visible")});
    // Tristate has to be dropped once the values agree, or later clicks could bring the box back
    // to the partial state, which is no value to write.
    EXPECT_FALSE(box->isTristate());
    box->click();
    EXPECT_FALSE(objects[0]->flag.value());
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    EXPECT_EQ(steps().size(), 2);

    // A change made elsewhere is shown without writing back.
    editElsewhere([&] { objects[0]->flag.setValue(true); });
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    // Two clicks and the edit made elsewhere make three; a fourth would mean that the refresh
    // wrote back.
    EXPECT_EQ(steps().size(), 3);
}

TEST_F(AttributeRowEditorsTest, LineEditWritesOnlyTypedText)
{
    auto objects = addMany(2);
    objects[0]->text.setValue(QStringLiteral("a"));
    objects[1]->text.setValue(QStringLiteral("b"));
    QWidget *row = AttributeWidgetBuilder::buildRow(rows(objects, &RowObject::text, QStringLiteral("Name")),
                                                    &document, &host);
    auto *field = row->findChild<QLineEdit *>();
    // Leaving a mixed field without typing writes nothing.
    emit field->editingFinished();
    EXPECT_EQ(objects[0]->text.value(), QStringLiteral("a"));
    EXPECT_TRUE(steps().isEmpty());

    field->setText(QStringLiteral("c"));
    // setText() clears the modified flag, so it is set by hand afterwards to stand for typing. The
    // editor uses that flag to tell a typed text from one that was merely shown.
    field->setModified(true);
    emit field->editingFinished();
    EXPECT_EQ(objects[1]->text.value(), QStringLiteral("c"));
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set Name")});
    // The write must clear the flag, or the next editingFinished would be taken for new typing.
    EXPECT_FALSE(field->isModified());
    // Leaving an unmixed field unchanged leaves no step either.
    emit field->editingFinished();
    EXPECT_EQ(steps().size(), 1);
}

TEST_F(AttributeRowEditorsTest, MultilineVisitIsOneStepAndWritesEveryKeystroke)
{
    auto objects = addMany(2);
    QWidget *row = AttributeWidgetBuilder::buildRow(
        rows(objects, &RowObject::text, QStringLiteral("Notes"), EditorHint::MultilineText), &document, &host);
    auto *editor = row->findChild<QPlainTextEdit *>();
    auto *elsewhere = new QLineEdit(&host);
    focusHost();
    editor->setFocus();
    QCoreApplication::processEvents();
    // Without the focus the keys would not count as a visit, and the later focus change would have
    // nothing to end.
    ASSERT_TRUE(editor->hasFocus());
    QTest::keyClicks(editor, QStringLiteral("ab"));
    EXPECT_EQ(objects[1]->text.value(), QStringLiteral("ab"));
    QTest::keyClicks(editor, QStringLiteral("c"));
    EXPECT_EQ(objects[0]->text.value(), QStringLiteral("abc"));
    // The values are already in both objects, but the step appears only when the focus leaves,
    // which lets the whole visit be undone at once.
    EXPECT_TRUE(steps().isEmpty());
    elsewhere->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set Notes")});
    // A programmatic refresh writes nothing.
    editElsewhere([&] { objects[0]->text.setValue(QStringLiteral("x")); });
    // The steps are the finished visit and the edit made elsewhere; showing "x" in the editor adds
    // none.
    EXPECT_EQ(steps().size(), 2);
}

TEST_F(AttributeRowEditorsTest, FontFamilyBoxShowsAndWritesTheFamily)
{
    // The style sheet below is compared with colours from the palette, so the theme has to be a
    // known one.
    ThemeManager::instance().setTheme("Light");
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    auto objects = addMany(2);
    objects[0]->text.setValue(QStringLiteral("a"));
    objects[1]->text.setValue(QStringLiteral("b"));
    // Rows built here are not deleted, so the mixed row is still alive when the second one is
    // edited, and the step counts cover both.
    const auto build = [&](const std::vector<RowObject *> &targets) {
        QWidget *row = AttributeWidgetBuilder::buildRow(
            rows(targets, &RowObject::text, QStringLiteral("Font"), EditorHint::FontFamily), &document, &host);
        return row->findChild<QFontComboBox *>();
    };
    QFontComboBox *mixed = build(objects);
    ASSERT_NE(mixed, nullptr);
    ASSERT_NE(mixed->lineEdit(), nullptr);
    EXPECT_EQ(mixed->lineEdit()->placeholderText(), k_multipleValues);
    // No item may be selected while the families differ, or the box would show one of them as if
    // it were shared.
    EXPECT_EQ(mixed->currentIndex(), -1);
    EXPECT_EQ(mixed->width(), 22 * mixed->fontMetrics().averageCharWidth());
    // Only the first rule of the sheet is pinned. The muted text colour goes with the placeholder
    // of a mixed row.
    EXPECT_TRUE(mixed->styleSheet().startsWith(
        QStringLiteral("QFontComboBox { border: 1px solid %1; padding: 1px 4px; color: %2; }")
            .arg(UiTheme::rgba(p.border), UiTheme::rgba(p.foregroundMuted))));
    // Two different families are needed, so that going from the second to the first further down
    // is a real change.
    ASSERT_GE(mixed->count(), 2) << "the machine has fonts";
    const QString first = mixed->itemText(0);
    const QString second = mixed->itemText(1);

    // Both on one family: it is shown, and showing it writes nothing.
    editElsewhere([&] {
        objects[0]->text.setValue(second);
        objects[1]->text.setValue(second);
    });
    QFontComboBox *box = build(objects);
    EXPECT_TRUE(box->lineEdit()->placeholderText().isEmpty());
    EXPECT_EQ(box->currentFont().family(), second);
    // The single step is the edit made elsewhere; building a box on a known family adds none.
    EXPECT_EQ(steps().size(), 1);

    // A change of the box's current font is written even without a mouse pick, to both targets and
    // as one step.
    box->setCurrentFont(QFont(first));
    EXPECT_EQ(objects[0]->text.value(), first);
    EXPECT_EQ(objects[1]->text.value(), first);
    EXPECT_EQ(steps(), (QStringList{QStringLiteral("Elsewhere"), QStringLiteral("Set Font")}));
}

// Without a document the editors show values and write nothing; the
// multi-line editor alone writes every keystroke, outside any step.
TEST_F(AttributeRowEditorsTest, WithoutADocumentOnlyTheMultilineEditorWrites)
{
    auto objects = addMany(1);
    objects[0]->text.setValue(QStringLiteral("Fit"));
    // The null document is what this test is about. A fresh row is built per editor, on the same
    // single object.
    const auto build = [&](auto member, int hint) {
        auto list = rows(objects, member, QStringLiteral("Row"), hint);
        list[0].choices = {QStringLiteral("Fit"), QStringLiteral("Fill")};
        return AttributeWidgetBuilder::buildRow(list, nullptr, &host);
    };
    build(&RowObject::flag, EditorHint::Auto)->findChild<QCheckBox *>()->click();
    auto *field = build(&RowObject::text, EditorHint::Auto)->findChild<QLineEdit *>();
    field->setText(QStringLiteral("typed"));
    field->setModified(true);
    emit field->editingFinished();
    auto *choice = build(&RowObject::text, EditorHint::Choice)->findChild<QComboBox *>();
    // Changing the index from code does not emit activated, so the signal is sent by hand as a
    // user's pick would send it.
    choice->setCurrentIndex(1);
    emit choice->activated(1);
    build(&RowObject::count, EditorHint::ListStyle)->findChildren<QPushButton *>().value(0)->click();
    build(&RowObject::count, EditorHint::HorizontalAlign)->findChildren<QPushButton *>().value(2)->click();
    auto *unit = build(&RowObject::count, EditorHint::Unit)->findChild<QComboBox *>();
    // With a document this pick would store 2, and the buttons above would store 1 and 2, so a
    // count still at 0 shows that none of them wrote.
    emit unit->activated(3);
    EXPECT_FALSE(objects[0]->flag.value());
    EXPECT_EQ(objects[0]->text.value(), QStringLiteral("Fit"));
    EXPECT_EQ(objects[0]->count.value(), 0);

    auto *editor = build(&RowObject::text, EditorHint::MultilineText)->findChild<QPlainTextEdit *>();
    focusHost();
    editor->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->hasFocus());
    // The caret is moved behind "Fit" so that the typed letter gives "Fits" and not "sFit".
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("s"));
    EXPECT_EQ(objects[0]->text.value(), QStringLiteral("Fits"));
    EXPECT_TRUE(steps().isEmpty());
    // The fixture's document was never passed to the rows, so it must have neither a step nor a
    // transaction left open.
    EXPECT_FALSE(document.hasActiveTransaction());
}

TEST_F(AttributeRowEditorsTest, ChoiceBoxShowsOutsideValueAsFirstItem)
{
    auto objects = addMany(1);
    auto list = rows(objects, &RowObject::text, QStringLiteral("Mode"), EditorHint::Choice);
    list[0].choices = {QStringLiteral("Fit"), QStringLiteral("Fill")};
    objects[0]->text.setValue(QStringLiteral("Tile"));
    // Built twice to show that the extra item belongs to the box alone: if it were added to the
    // choices, the second box would have more than "Tile", "Fit" and "Fill".
    for (int build = 0; build < 2; ++build) {
        QWidget *row = AttributeWidgetBuilder::buildRow(list, &document, &host);
        auto *box = row->findChild<QComboBox *>();
        EXPECT_EQ(box->count(), 3);
        EXPECT_EQ(box->itemText(0), QStringLiteral("Tile"));
        EXPECT_EQ(box->currentIndex(), 0);
        delete row;
    }
    QWidget *row = AttributeWidgetBuilder::buildRow(list, &document, &host);
    auto *box = row->findChild<QComboBox *>();
    // The outside value takes the first place and moves the choices down by one, so "Fill", second
    // in the list, is item 2 here.
    box->setCurrentIndex(2);
    emit box->activated(2);
    EXPECT_EQ(objects[0]->text.value(), QStringLiteral("Fill"));
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set Mode")});
}

TEST_F(AttributeRowEditorsTest, DisplayUnitBoxShowsDocumentUnitsForOtherValues)
{
    auto objects = addMany(1);
    // The items are the document's units followed by the units 0 to 7, so a stored value n sits at
    // item n + 1: 0 is item 1 and 7 is item 8, the last of 9. Values outside that range fall back
    // to the document's units.
    const struct
    {
        int stored;
        const char *shown;
    } cases[] = {{-1, "Document units"}, {42, "Document units"}, {-7, "Document units"}, {0, "Millimetres (mm)"},
                 {5, "Feet + Inches (ft + in)"}, {7, "Kilometres (km)"}};
    for (const auto &c : cases) {
        objects[0]->count.setValue(c.stored);
        QWidget *row = AttributeWidgetBuilder::buildRow(
            rows(objects, &RowObject::count, QStringLiteral("Unit"), EditorHint::Unit), &document, &host);
        auto *box = row->findChild<QComboBox *>();
        EXPECT_EQ(box->count(), 9);
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.shown)) << c.stored;
        delete row;
    }
    // The loop sets its values outside any step, so an entry here could only come from building or
    // showing a box.
    EXPECT_TRUE(steps().isEmpty());
    QWidget *row = AttributeWidgetBuilder::buildRow(
        rows(objects, &RowObject::count, QStringLiteral("Unit"), EditorHint::Unit), &document, &host);
    auto *box = row->findChild<QComboBox *>();
    // Item 3 stands for the stored value 2. The box itself still shows the unit for 7, so the
    // index carried by the signal is what counts.
    emit box->activated(3);
    EXPECT_EQ(objects[0]->count.value(), 2);
    // Picking the unit that is already stored must not add a second step.
    emit box->activated(3);
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set Unit")});
}

TEST_F(AttributeRowEditorsTest, AlignmentButtonsClampAndWrite)
{
    auto objects = addMany(1);
    // Out of range values go to the nearest end: 7 checks the last button and -3 the first, so one
    // button is checked whatever is stored.
    const struct
    {
        int stored;
        int checked;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-3, 0}};
    for (const auto &c : cases) {
        objects[0]->count.setValue(c.stored);
        QWidget *row = AttributeWidgetBuilder::buildRow(
            rows(objects, &RowObject::count, QStringLiteral("Align"), EditorHint::VerticalAlign), &document, &host);
        const auto buttons = row->findChildren<QPushButton *>();
        ASSERT_EQ(buttons.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(buttons[i]->isChecked(), i == c.checked) << c.stored << " " << i;
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("↑"));
        EXPECT_EQ(buttons[2]->toolTip(), QStringLiteral("Bottom"));
        delete row;
    }
    objects[0]->count.setValue(0);
    QWidget *row = AttributeWidgetBuilder::buildRow(
        rows(objects, &RowObject::count, QStringLiteral("Align"), EditorHint::HorizontalAlign), &document, &host);
    const auto buttons = row->findChildren<QPushButton *>();
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("↔"));
    buttons[1]->click();
    EXPECT_EQ(objects[0]->count.value(), 1);
    EXPECT_FALSE(buttons[0]->isChecked());
    // Unlike the list style buttons, a checked alignment button cannot be switched off: the click
    // leaves it checked and adds no step.
    buttons[1]->click();
    EXPECT_TRUE(buttons[1]->isChecked());
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set Align")});
}

TEST_F(AttributeRowEditorsTest, ListStyleButtonsToggleOff)
{
    auto objects = addMany(1);
    // The stored value is 0 for no list, 1 for the first button and 2 for the second.
    objects[0]->count.setValue(1);
    QWidget *row = AttributeWidgetBuilder::buildRow(
        rows(objects, &RowObject::count, QStringLiteral("List"), EditorHint::ListStyle), &document, &host);
    const auto buttons = row->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("Ordered list"));
    // Clicking the checked button takes the value from 1 back to 0, so having neither button
    // checked is a valid state here.
    buttons[0]->click();
    EXPECT_EQ(objects[0]->count.value(), 0);
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());
    buttons[1]->click();
    EXPECT_EQ(objects[0]->count.value(), 2);
    EXPECT_FALSE(buttons[0]->isChecked());
    // One step for switching the list off and one for choosing the second style.
    EXPECT_EQ(steps().size(), 2);
}

TEST_F(AttributeRowEditorsTest, ColourSwatchStylesAndDialog)
{
    ThemeManager::instance().setTheme("Light");
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    auto objects = addMany(2);
    QWidget *row = AttributeWidgetBuilder::buildRow(
        rows(objects, &RowObject::count, QStringLiteral("Colour"), EditorHint::Colour), &document, &host);
    auto *swatch = row->findChild<QPushButton *>();
    // Both targets hold 0. They agree, so there is no tool tip for multiple values, and the swatch
    // shows the theme's muted foreground instead of black.
    EXPECT_TRUE(swatch->styleSheet().startsWith(QStringLiteral("background-color: %1;").arg(p.foregroundMuted.name())));
    EXPECT_TRUE(swatch->toolTip().isEmpty());

    // Cancel writes nothing.
    QTimer::singleShot(0, [] {
        // The click below blocks in the modal dialog, so this was queued first and runs in the
        // dialog's event loop. The cast leaves any other modal widget alone.
        if (auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    swatch->click();
    EXPECT_EQ(objects[0]->count.value(), 0);
    EXPECT_TRUE(steps().isEmpty());

    const QColor half(10, 200, 30, 128);
    QString title;
    QTimer::singleShot(0, [&title, half] {
        if (auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())) {
            // Read before accept(), because the dialog is finished by the time the title is
            // checked.
            title = dialog->windowTitle();
            dialog->setCurrentColor(half);
            dialog->accept();
        }
    });
    swatch->click();
    EXPECT_EQ(title, QStringLiteral("Choose Colour"));
    // rgba() packs alpha, red, green and blue into 32 bits, here 0x800ac81e. The top bit makes the
    // stored int negative, so it is converted back to unsigned for the comparison.
    EXPECT_EQ(quint32(objects[0]->count.value()), half.rgba());
    EXPECT_EQ(quint32(objects[1]->count.value()), half.rgba());
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set Colour")});
    // The swatch's first rule carries the colour without its alpha: 10, 200, 30 becomes #0ac81e.
    EXPECT_TRUE(swatch->styleSheet().startsWith(QStringLiteral("background-color: #0ac81e;")));

    // Only the second target changes, so the row turns mixed and the plain colour gives way to a
    // gradient with a tool tip.
    editElsewhere([&] { objects[1]->count.setValue(int(0xff0000ffu)); });
    EXPECT_EQ(swatch->toolTip(), k_multipleValues);
    EXPECT_TRUE(swatch->styleSheet().contains(QStringLiteral("qlineargradient")));
    EXPECT_TRUE(swatch->styleSheet().contains(UiTheme::rgba(p.subtle)));
}

TEST_F(AttributeRowEditorsTest, ValueLabelDoesNotFollowChanges)
{
    auto objects = addMany(1);
    objects[0]->width.setValue(2.5);
    EditableAttribute row;
    row.label = QStringLiteral("Width");
    row.attribute = &objects[0]->width;
    row.hint = EditorHint::Length;
    objects[0]->offset.setValue(glm::dvec3(1, 2, 3));
    // The expected text is taken before the edit, in the same form as the attribute's own variant
    // gives it.
    const QString before = objects[0]->offset.toVariant().toString();
    QWidget *widget = AttributeWidgetBuilder::buildRow(rows(objects, &RowObject::offset, QStringLiteral("Offset")),
                                                       &document, &host);
    // The first label is the row's caption and the second the value. value(1) gives null if there
    // is no second label, hence the assertion.
    auto *value = widget->findChildren<QLabel *>().value(1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), before);
    editElsewhere([&] { objects[0]->offset.setValue(glm::dvec3(4, 5, 6)); });
    // The label is a snapshot taken when the row was built; showing the new value takes a new row.
    EXPECT_EQ(value->text(), before);
}

TEST_F(AttributeRowEditorsTest, BuilderRowGrabMatchesReference)
{
    for (const UiTheme::Palette &p : UiTheme::k_themes) {
        // Set before the rows are built, so that they pick up this theme's colours.
        ThemeManager::instance().setTheme(p.name);
        auto objects = addMany(2);
        // Set on one of the two objects, so the grab shows a mixed check box; the colour further
        // down is given to both and shows as a plain swatch.
        objects[0]->flag.setValue(true);
        QWidget panel;
        auto *layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(0, 0, 0, 0);
        objects[0]->count.setValue(int(0xff3b82c4u));
        objects[1]->count.setValue(int(0xff3b82c4u));
        objects[0]->width.setValue(12.5);
        layout->addWidget(AttributeWidgetBuilder::buildRow(rows(objects, &RowObject::width, QStringLiteral("Width")),
                                                           &document, &panel));
        layout->addWidget(AttributeWidgetBuilder::buildRow(
            rows(objects, &RowObject::count, QStringLiteral("Colour"), EditorHint::Colour), &document, &panel));
        layout->addWidget(AttributeWidgetBuilder::buildRow(rows(objects, &RowObject::flag, QStringLiteral("Visible")),
                                                           &document, &panel));
        // A fixed size keeps the grab's dimensions the same whatever the layout would ask for.
        panel.setFixedSize(320, 110);
        // No focused field: a blinking caret would make grabs differ.
        panel.setFocusPolicy(Qt::StrongFocus);
        panel.show();
        panel.setFocus();
        QCoreApplication::processEvents();
        // The reference name ends in the theme's name, so a newly added theme is compared under a
        // name of its own.
        EXPECT_TRUE(matchesReference(&panel, QStringLiteral("builder-rows-") + QString::fromLatin1(p.name.data())));
    }
    // The theme manager outlives this test, so later tests would otherwise start in the loop's
    // last theme.
    ThemeManager::instance().setTheme("Light");
}
