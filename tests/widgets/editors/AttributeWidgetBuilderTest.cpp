/*
 * Builds attribute rows with AttributeWidgetBuilder::buildRow and checks both ends of them: what
 * the editor shows, and what reaches the attributes and the undo steps. Most tests put RowObjects
 * into the fixture's document, turn one attribute into a row, drive the widget as a user would and
 * compare attribute values with steps(). editElsewhere() and document.undo() make changes from
 * outside the row, which it has to pick up. One row can edit several objects at once, so the mixed
 * state, where they disagree, comes up repeatedly.
 */
#include "widgets/editors/AttributeWidgetBuilder.h"

#include "scene/data/document/SceneUnits.h"
#include "widgets/editors/MultiSpin.h"

#include "RowTestObjects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <cmath>

using namespace VRO;

namespace {

constexpr double k_pi = 3.14159265358979323846;

// The editor widgets of a row, in layout order, without the row label.
QList<QWidget *> editors(QWidget *row)
{
    QList<QWidget *> widgets;
    // findChildren follows the parent's child list, so the result is in creation order and matches
    // the layout as long as a row creates its widgets from left to right. Popups and other windows
    // can be children too but take no place in the row, so they are skipped.
    for (QWidget *child : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            widgets.append(child);
    // The first child is taken to be the row label. A widget created before the label would be
    // dropped here and the label counted as an editor.
    if (!widgets.isEmpty())
        widgets.removeFirst();
    return widgets;
}

// Joins the class names into one string such as "QSlider QDoubleSpinBox", so a single comparison
// covers the number, kind and order of the editors.
QString classes(const QList<QWidget *> &widgets)
{
    QStringList names;
    for (QWidget *widget : widgets) {
        // MultiSpin adds no meta-object: it reads as its base.
        names.append(QString::fromLatin1(widget->metaObject()->className()));
    }
    return names.join(QLatin1Char(' '));
}

// The display unit lives in a singleton, so it outlasts a test. Setting it both before and after
// keeps a test that switches to metres from changing the text that later tests expect.
class AttributeWidgetBuilderTest : public RowFixture
{
protected:
    void SetUp() override { SceneUnits::instance()->setUnit(SceneUnits::Millimetres); }
    void TearDown() override { SceneUnits::instance()->setUnit(SceneUnits::Millimetres); }
};

} // namespace

TEST_F(AttributeWidgetBuilderTest, EmptyListGivesBareWidget)
{
    // The explicit list type selects the list overload, because buildRow also takes a single
    // EditableAttribute.
    QWidget *row = AttributeWidgetBuilder::buildRow(QList<EditableAttribute>{}, &document, &host);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->parent(), &host);
    EXPECT_EQ(row->layout(), nullptr);
    EXPECT_TRUE(row->children().isEmpty());
}

TEST_F(AttributeWidgetBuilderTest, KindAndTypeChooseTheEditor)
{
    RowObject *object = add();
    // A hint picks its special editor only where the attribute's type suits it; otherwise the type
    // decides. Colour over an int gives a button but over a float a plain number box, and a length
    // hint over a vector still gives the vector's label.
    const struct
    {
        const char *label;
        int hint;
        Attribute *attribute;
        const char *editors;
    } cases[] = {
        {"auto float", EditorHint::Auto, &object->width, "QDoubleSpinBox"},
        {"angle", EditorHint::Angle, &object->width, "QDoubleSpinBox"},
        {"angle slider", EditorHint::Rotation, &object->width, "QSlider QDoubleSpinBox"},
        {"length", EditorHint::Length, &object->width, "QLineEdit"},
        {"colour over int", EditorHint::Colour, &object->count, "QPushButton"},
        {"colour over float", EditorHint::Colour, &object->width, "QDoubleSpinBox"},
        {"scale over int", EditorHint::Scale, &object->count, "QSpinBox"},
        {"scale over float", EditorHint::Scale, &object->width, "QComboBox"},
        {"resolution", EditorHint::RenderDpi, &object->width, "QDoubleSpinBox QPushButton QLabel"},
        {"display unit", EditorHint::Unit, &object->count, "QComboBox"},
        {"choice", EditorHint::Choice, &object->text, "QComboBox"},
        {"choice over int", EditorHint::Choice, &object->count, "QSpinBox"},
        {"font family", EditorHint::FontFamily, &object->text, "QFontComboBox"},
        {"multi-line", EditorHint::MultilineText, &object->text, "QPlainTextEdit"},
        {"auto text", EditorHint::Auto, &object->text, "QLineEdit"},
        {"auto bool", EditorHint::Auto, &object->flag, "QCheckBox"},
        {"compact bool", EditorHint::Flag, &object->flag, "QCheckBox"},
        {"horizontal alignment", EditorHint::HorizontalAlign, &object->count, "QPushButton QPushButton QPushButton"},
        {"vertical alignment", EditorHint::VerticalAlign, &object->count, "QPushButton QPushButton QPushButton"},
        {"list style", EditorHint::ListStyle, &object->count, "QPushButton QPushButton"},
        {"vector", EditorHint::Auto, &object->offset, "QLabel"},
        {"length over vector", EditorHint::Length, &object->offset, "QLabel"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EditableAttribute row;
        row.label = QStringLiteral("Row");
        row.attribute = c.attribute;
        row.hint = c.hint;
        QWidget *widget = AttributeWidgetBuilder::buildRow(row, &document, &host);
        EXPECT_EQ(classes(editors(widget)), QString::fromLatin1(c.editors));
        // The resolution row has a second QLabel among its editors, so this lookup relies on the
        // row label coming first.
        auto *label = widget->findChild<QLabel *>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("Row"));
        delete widget;
    }
}

TEST_F(AttributeWidgetBuilderTest, NumberBoxWritesEveryTargetInOneStep)
{
    auto objects = addMany(2);
    objects[0]->width.setValue(1.0);
    objects[1]->width.setValue(2.0);
    QWidget *row = AttributeWidgetBuilder::buildRow(rows(objects, &RowObject::width, QStringLiteral("Width")),
                                                    &document, &host);
    auto *box = row->findChild<QDoubleSpinBox *>();
    ASSERT_NE(box, nullptr);
    // A Qt spin box draws specialValueText in place of the number while its value equals its
    // minimum. The mixed state uses that: the box is parked at the minimum, though neither target
    // holds that number.
    EXPECT_EQ(box->specialValueText(), QStringLiteral("Multiple values"));
    EXPECT_EQ(box->value(), box->minimum());
    EXPECT_EQ(box->text(), QStringLiteral("Multiple values"));

    box->setValue(5.0);
    EXPECT_EQ(objects[0]->width.value(), 5.0);
    EXPECT_EQ(objects[1]->width.value(), 5.0);
    // One edit over two targets makes one step. The direct setValue calls above left no entry, so
    // the list holds this edit alone.
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set Width")});
    // Once the targets agree the special text has to go, or a real value equal to the minimum
    // would read as mixed.
    EXPECT_TRUE(box->specialValueText().isEmpty());
    EXPECT_EQ(box->value(), 5.0);
}

TEST_F(AttributeWidgetBuilderTest, UnchangedValueLeavesNoStepAndNoDocumentWritesNothing)
{
    auto objects = addMany(1);
    objects[0]->count.setValue(4);
    QWidget *row = AttributeWidgetBuilder::buildRow(rows(objects, &RowObject::count, QStringLiteral("Count")),
                                                    &document, &host);
    auto *box = row->findChild<QSpinBox *>();
    ASSERT_NE(box, nullptr);
    // QSpinBox::setValue emits nothing for a value the box already holds, so the signal is emitted
    // by hand below to send an unchanged 4 through the row's write path.
    EXPECT_EQ(box->value(), 4);
    // The document drops the empty step of an edit that changes nothing.
    emit box->valueChanged(4);
    EXPECT_TRUE(steps().isEmpty());

    // With a null document the editor still moves, from 4 to 9, but the attribute keeps its 4.
    QWidget *loose = AttributeWidgetBuilder::buildRow(rows(objects, &RowObject::count, QStringLiteral("Count")),
                                                      nullptr, &host);
    loose->findChild<QSpinBox *>()->setValue(9);
    EXPECT_EQ(objects[0]->count.value(), 4);
    EXPECT_TRUE(steps().isEmpty());
}

TEST_F(AttributeWidgetBuilderTest, AngleBoxShowsDegreesAndStoresRadians)
{
    auto objects = addMany(1);
    objects[0]->width.setValue(k_pi / 2);
    QWidget *row = AttributeWidgetBuilder::buildRow(
        rows(objects, &RowObject::width, QStringLiteral("Angle"), EditorHint::Angle), &document, &host);
    auto *box = row->findChild<QDoubleSpinBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("90.00"));
    // Without a range in the descriptor the angle box gets a very wide one, so angles of many
    // turns fit.
    EXPECT_EQ(box->minimum(), -1000000);
    box->setValue(45);
    // The stored value is degrees times this factor: 45 gives about 0.785398. The next check
    // compares the same value with pi / 4, which does not depend on the factor.
    EXPECT_DOUBLE_EQ(objects[0]->width.value(), 45 * 0.017453292519943295);
    EXPECT_NEAR(objects[0]->width.value(), k_pi / 4, 1e-15);
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set Angle")});
}

TEST_F(AttributeWidgetBuilderTest, NumberBoxRangeFromDescriptor)
{
    auto objects = addMany(1);
    auto list = rows(objects, &RowObject::width, QStringLiteral("Pan"), EditorHint::Angle);
    // The bounds are in radians, like the attribute, and are given in reverse: minimum pi, maximum
    // -pi / 2. The box has to convert them and put them in order, which gives -90 to 180 degrees.
    list[0].hasRange = true;
    list[0].minimum = k_pi;
    list[0].maximum = -k_pi / 2;
    QWidget *row = AttributeWidgetBuilder::buildRow(list, &document, &host);
    auto *box = row->findChild<QDoubleSpinBox *>();
    EXPECT_NEAR(box->minimum(), -90, 1e-9);
    EXPECT_NEAR(box->maximum(), 180, 1e-9);
}

TEST_F(AttributeWidgetBuilderTest, SliderDragIsOneStepAndKeyStepsAreOneEach)
{
    auto objects = addMany(2);
    QWidget *row = AttributeWidgetBuilder::buildRow(
        rows(objects, &RowObject::width, QStringLiteral("Rotation"), EditorHint::Rotation), &document, &host);
    auto *slider = row->findChild<QSlider *>();
    auto *box = row->findChild<QDoubleSpinBox *>();
    ASSERT_TRUE(slider && box);
    // QSlider holds whole numbers, so one tick stands for a tenth of a degree: 2700 ticks are the
    // 270.0 degrees of the box.
    EXPECT_EQ(slider->minimum(), -2700);
    EXPECT_EQ(slider->maximum(), 2700);
    EXPECT_EQ(box->minimum(), -270.0);
    EXPECT_EQ(box->maximum(), 270.0);
    EXPECT_EQ(box->suffix(), QStringLiteral("°"));

    // While the handle is down, the 45 setValue calls below belong to one gesture and end up as
    // one step. The last tick, 450, is 45.0 degrees, which is stored as pi / 4.
    slider->setSliderDown(true);
    for (int v = 10; v <= 450; v += 10)
        slider->setValue(v);
    slider->setSliderDown(false);
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set Rotation")});
    EXPECT_NEAR(objects[1]->width.value(), k_pi / 4, 1e-12);
    EXPECT_EQ(box->value(), 45.0);

    // The handle is not held during key presses, so each press is a step of its own. Two presses
    // go from 450 to 452, which is 45.2 degrees, and the step count from 1 to 3.
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(steps().size(), 3);
    EXPECT_NEAR(objects[0]->width.value(), 45.2 * 0.017453292519943295, 1e-12);

    // An edit in the box also moves the slider, here to tick -300. That move must not count as a
    // second edit, so the step count rises by just one.
    box->setValue(-30);
    EXPECT_EQ(slider->value(), -300);
    EXPECT_NEAR(objects[0]->width.value(), -k_pi / 6, 1e-12);
    EXPECT_EQ(steps().size(), 4);
}

TEST_F(AttributeWidgetBuilderTest, SliderDragSurvivesAnotherCommitMidway)
{
    auto objects = addMany(1);
    QWidget *row = AttributeWidgetBuilder::buildRow(
        rows(objects, &RowObject::width, QStringLiteral("Rotation"), EditorHint::Rotation), &document, &host);
    auto *slider = row->findChild<QSlider *>();
    slider->setSliderDown(true);
    slider->setValue(100);
    // Something else opens and commits a step while the drag is held.
    document.openTransaction(QStringLiteral("Other"));
    objects[0]->count.setValue(3);
    document.commitTransaction();
    slider->setValue(200);
    slider->setSliderDown(false);
    // The foreign commit splits the drag in two: the part up to tick 100 comes before "Other" and
    // the part up to 200 after it, so the steps keep the order of the changes. Releasing the
    // handle closes the second part and leaves no transaction open.
    EXPECT_EQ(steps(), (QStringList{QStringLiteral("Set Rotation"), QStringLiteral("Other"), QStringLiteral("Set Rotation")}));
    EXPECT_FALSE(document.hasActiveTransaction());
    EXPECT_NEAR(objects[0]->width.value(), 20 * 0.017453292519943295, 1e-12);
}

TEST_F(AttributeWidgetBuilderTest, LengthFieldParsesAndRestoresAfterBadText)
{
    auto objects = addMany(1);
    // Ten stored units make one millimetre, so 2500 shows as 250 mm.
    objects[0]->width.setValue(2500);
    QWidget *row = AttributeWidgetBuilder::buildRow(
        rows(objects, &RowObject::width, QStringLiteral("Length"), EditorHint::Length), &document, &host);
    auto *field = row->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("250 mm"));

    // The cases run in order, each starting from the value the one before it left. Refused text
    // brings the last good value back, which is why "12 cm" and "inf" leave the 1500 stored by
    // "150 mm". A bare number is read in the display unit: "3" becomes 3 mm, stored as 30.
    const struct
    {
        const char *typed;
        double stored;
        const char *shown;
    } cases[] = {
        {"word", 2500, "250 mm"}, {"", 2500, "250 mm"},  {"150 mm", 1500, "150 mm"},
        {"12 cm", 1500, "150 mm"}, {"inf", 1500, "150 mm"}, {"3", 30, "3 mm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        field->setText(QString::fromLatin1(c.typed));
        // setText clears the modified flag that real typing sets, so the flag is set by hand to
        // make the text count as an edit.
        field->setModified(true);
        emit field->editingFinished();
        EXPECT_DOUBLE_EQ(objects[0]->width.value(), c.stored);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
    }
    // Of the six inputs only "150 mm" and "3" change the value; the refused ones leave no step.
    EXPECT_EQ(steps().size(), 2);

    // The shown text follows the display unit while the field is not focused.
    SceneUnits::instance()->setUnit(SceneUnits::Metres);
    // The stored 30 is 0.003 m, which rounds to 0.00 m. The 12345 written next is 1.2345 m and
    // shows as 1.23 m.
    EXPECT_EQ(field->text(), QStringLiteral("0.00 m"));
    editElsewhere([&] { objects[0]->width.setValue(12345); });
    EXPECT_EQ(field->text(), QStringLiteral("1.23 m"));
}

// Qt reports editingFinished on focus-out even when nothing was typed; the
// rounded text must not be stored back.
TEST_F(AttributeWidgetBuilderTest, LengthFieldIgnoresFocusOutWithoutEdit)
{
    auto objects = addMany(2);
    // 1234.5678 is 123.45678 mm and shows as 123 mm. Storing that text back would turn both
    // targets into 1230.
    for (RowObject *o : objects)
        o->width.setValue(1234.5678);
    QWidget *row = AttributeWidgetBuilder::buildRow(
        rows(objects, &RowObject::width, QStringLiteral("Length"), EditorHint::Length), &document, &host);
    auto *field = row->findChild<QLineEdit *>();
    EXPECT_EQ(field->text(), QStringLiteral("123 mm"));
    host.show();
    // A widget gets keyboard focus only in an active window, so host is shown and activated first.
    // The processEvents calls let the focus changes take effect.
    QApplication::setActiveWindow(&host);
    auto *other = new QLineEdit(&host);
    other->show();
    field->setFocus();
    QCoreApplication::processEvents();
    other->setFocus();
    QCoreApplication::processEvents();
    // Emitting the signal by hand as well keeps the check meaningful where the window system does
    // not grant focus.
    emit field->editingFinished();
    EXPECT_EQ(objects[0]->width.value(), 1234.5678);
    EXPECT_EQ(objects[1]->width.value(), 1234.5678);
    EXPECT_TRUE(steps().isEmpty());
}

TEST_F(AttributeWidgetBuilderTest, RowsFollowChangesUpToSixtyFourTargets)
{
    // 64 is the largest size tested that follows outside changes, and 65 lies just past the limit:
    // that row keeps the value it was built with.
    for (int n : {1, 2, 64, 65}) {
        SCOPED_TRACE(n);
        auto objects = addMany(n);
        QWidget *row = AttributeWidgetBuilder::buildRow(rows(objects, &RowObject::count, QStringLiteral("Count")),
                                                        &document, &host);
        auto *box = row->findChild<QSpinBox *>();
        EXPECT_EQ(box->value(), 0);
        editElsewhere([&] {
            for (RowObject *o : objects)
                o->count.setValue(7);
        });
        EXPECT_EQ(box->value(), n <= 64 ? 7 : 0);
        // Undo is a change made elsewhere too.
        document.undo();
        // For 65 targets the box never left 0; for the smaller rows this shows that the undo
        // reached it.
        EXPECT_EQ(box->value(), 0);
        delete row;
    }
}

TEST_F(AttributeWidgetBuilderTest, FocusedBoxIsNotOverwritten)
{
    auto objects = addMany(1);
    QWidget *row = AttributeWidgetBuilder::buildRow(rows(objects, &RowObject::count, QStringLiteral("Count")),
                                                    &document, &host);
    auto *box = row->findChild<QSpinBox *>();
    host.show();
    QApplication::setActiveWindow(&host);
    box->setFocus();
    QCoreApplication::processEvents();
    // Without real focus the box would follow the edit and show 12, so the test stops here if
    // focus was not granted.
    ASSERT_TRUE(box->hasFocus());
    editElsewhere([&] { objects[0]->count.setValue(12); });
    EXPECT_EQ(box->value(), 0);
}

TEST_F(AttributeWidgetBuilderTest, MixedStateOfEachEditorKind)
{
    // Every attribute used below differs between the two objects. flag and offset are set on the
    // second alone, while the first keeps its defaults.
    auto objects = addMany(2);
    objects[0]->width.setValue(1);
    objects[1]->width.setValue(2);
    objects[0]->count.setValue(1);
    objects[1]->count.setValue(2);
    objects[0]->text.setValue(QStringLiteral("a"));
    objects[1]->text.setValue(QStringLiteral("b"));
    objects[1]->flag.setValue(true);
    objects[1]->offset.setValue(glm::dvec3(1, 2, 3));
    // The member pointer is a generic parameter, so one lambda serves attributes of different
    // types. The rows stay alive as children of host, which keeps the editor pointers taken from
    // them valid.
    const auto build = [&](auto member, int hint) {
        return AttributeWidgetBuilder::buildRow(rows(objects, member, QStringLiteral("Row"), hint), &document, &host);
    };
    EXPECT_EQ(build(&RowObject::width, EditorHint::Auto)->findChild<QDoubleSpinBox *>()->text(), k_multipleValues);
    EXPECT_EQ(build(&RowObject::width, EditorHint::Angle)->findChild<QDoubleSpinBox *>()->text(), k_multipleValues);
    EXPECT_EQ(build(&RowObject::count, EditorHint::Auto)->findChild<QSpinBox *>()->text(), k_multipleValues);
    auto *length = build(&RowObject::width, EditorHint::Length)->findChild<QLineEdit *>();
    // A text field stays empty when mixed and says so in its placeholder, so the notice is never
    // part of the text that could be stored.
    EXPECT_TRUE(length->text().isEmpty());
    EXPECT_EQ(length->placeholderText(), k_multipleValues);
    auto *text = build(&RowObject::text, EditorHint::Auto)->findChild<QLineEdit *>();
    EXPECT_TRUE(text->text().isEmpty());
    EXPECT_EQ(text->placeholderText(), k_multipleValues);
    EXPECT_EQ(build(&RowObject::text, EditorHint::MultilineText)->findChild<QPlainTextEdit *>()->placeholderText(),
              k_multipleValues);
    auto *choice = build(&RowObject::text, EditorHint::Choice)->findChild<QComboBox *>();
    EXPECT_EQ(choice->placeholderText(), k_multipleValues);
    // QComboBox shows its placeholder while no entry is current. A valid index would claim a value
    // that one of the targets does not have.
    EXPECT_EQ(choice->currentIndex(), -1);
    EXPECT_EQ(build(&RowObject::count, EditorHint::Unit)->findChild<QComboBox *>()->currentIndex(), -1);
    EXPECT_EQ(build(&RowObject::count, EditorHint::Colour)->findChild<QPushButton *>()->toolTip(), k_multipleValues);
    for (QPushButton *b : build(&RowObject::count, EditorHint::ListStyle)->findChildren<QPushButton *>()) {
        EXPECT_EQ(b->toolTip(), k_multipleValues);
        EXPECT_FALSE(b->isChecked());
    }
    for (QPushButton *b : build(&RowObject::count, EditorHint::HorizontalAlign)->findChildren<QPushButton *>())
        EXPECT_FALSE(b->isChecked());
    // A check box has a third state for disagreement. The toggle buttons above have none, so they
    // stay unchecked.
    EXPECT_EQ(build(&RowObject::flag, EditorHint::Auto)->findChild<QCheckBox *>()->checkState(), Qt::PartiallyChecked);
    // Label 0 carries the row's name and label 1 the value.
    EXPECT_EQ(build(&RowObject::offset, EditorHint::Auto)->findChildren<QLabel *>().value(1)->text(), k_multipleValues);
    // Filling the editors changes their values, and none of that may be written back as an edit.
    EXPECT_TRUE(steps().isEmpty());
}

TEST_F(AttributeWidgetBuilderTest, DoubleSetterReplacesAttributeWrite)
{
    auto objects = addMany(2);
    auto list = rows(objects, &RowObject::width, QStringLiteral("Scale"));
    QList<double> received;
    // The setter stands in for the attribute of its own target. Object 0 has none and is written
    // directly, while object 1 keeps 0.0 and its setter is called once with 3.5.
    list[1].doubleSetter = [&received](double v) { received.append(v); };
    QWidget *row = AttributeWidgetBuilder::buildRow(list, &document, &host);
    row->findChild<QDoubleSpinBox *>()->setValue(3.5);
    EXPECT_EQ(objects[0]->width.value(), 3.5);
    EXPECT_EQ(objects[1]->width.value(), 0.0);
    EXPECT_EQ(received, QList<double>{3.5});
}

// A row's name is shown whole, however long: the label column grows for a
// name wider than its usual fourteen characters, and no narrower name moves.
TEST_F(AttributeWidgetBuilderTest, LongRowNamesAreNotCutShort)
{
    RowObject *object = add();
    for (const char *name : {"GDTF Definition", "Channel Footprint", "Manufacturer Website", "Row"}) {
        SCOPED_TRACE(name);
        EditableAttribute row;
        row.label = QString::fromLatin1(name);
        row.attribute = &object->text;
        QWidget *widget = AttributeWidgetBuilder::buildRow(row, &document, &host);
        // Showing the row runs its layout, so the label has its final width when it is measured.
        widget->show();
        auto *label = widget->findChild<QLabel *>();
        ASSERT_NE(label, nullptr);
        // Polishing applies the style's font; before that, the font metrics could describe a
        // different font from the one drawn.
        label->ensurePolished();
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()));
        // Fourteen average characters are the least width, so a short name such as "Row" gets the
        // usual column too.
        EXPECT_GE(label->width(), 14 * label->fontMetrics().averageCharWidth());
        delete widget;
    }
}

namespace {

class LinkObject : public VRO::DocumentObject
{
public:
    // target is already constructed when the constructor body runs, and as a member it lives
    // exactly as long as the object that registers it.
    LinkObject() { addAttribute(&target, QStringLiteral("Target")); }
    QString typeName() const override { return QStringLiteral("LinkObject"); }

    VRO::AttributeLink target;
};

} // namespace

// A reference row reads what it points at: nothing while it points nowhere
// (never the null id's zeros), the target's name, or the id of a target the
// document does not hold or that has no name.
TEST_F(AttributeWidgetBuilderTest, ReferenceRowShowsItsTargetNotTheNullId)
{
    RowObject *named = add();
    named->setLabel(QStringLiteral("Front Truss"));
    RowObject *unnamed = add();
    const QString missing = QStringLiteral("{5a0e7c1d-2b44-4f6e-9d8a-1c3b5e7f9a20}");
    // Each case brings a fresh link into one state. The id with no object behind it goes in
    // through fromVariant, because setLink is given an object. Its expected text passes through
    // UniqueId, so the comparison uses the form that toString() produces.
    const struct
    {
        const char *label;
        std::function<void(AttributeLink &)> point;
        QString shown;
    } cases[] = {
        {"empty", [](AttributeLink &) {}, QString()},
        {"named target", [named](AttributeLink &l) { l.setLink(named); }, QStringLiteral("Front Truss")},
        {"unnamed target", [unnamed](AttributeLink &l) { l.setLink(unnamed); }, unnamed->id().toString()},
        {"target not in the document", [missing](AttributeLink &l) { l.fromVariant(missing); },
         UniqueId::fromString(missing).toString()},
        {"cleared again", [named](AttributeLink &l) { l.setLink(named); l.clearLink(); }, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The document takes ownership through the unique_ptr, so the pointer is only borrowed and
        // just the widget is deleted below. The cast holds because the object handed in is a
        // LinkObject.
        auto *object = static_cast<LinkObject *>(document.addObject(std::make_unique<LinkObject>()));
        c.point(object->target);
        EditableAttribute row;
        row.label = QStringLiteral("GDTF Definition");
        row.attribute = &object->target;
        QWidget *widget = AttributeWidgetBuilder::buildRow(row, &document, &host);
        const QList<QLabel *> labels = widget->findChildren<QLabel *>();
        ASSERT_EQ(labels.size(), 2);
        EXPECT_EQ(labels[1]->text(), c.shown);
        EXPECT_FALSE(labels[1]->text().startsWith(QStringLiteral("{00000000")));
        delete widget;
    }
}
