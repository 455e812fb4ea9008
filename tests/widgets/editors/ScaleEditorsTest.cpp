/*
 * Tests the rows that edit a scale or a render resolution over one or more document objects. The
 * text helpers are checked alone first; then rows are built over the objects' widths and driven
 * through their combo box, spin box or button, partly by emitting the signals a user's action
 * would cause. Results are read from the stored attribute, the text shown and the undo stack,
 * where an accepted edit is expected to leave one step and a rejected or repeated one none.
 */
#include "widgets/editors/AttributeRowParts.h"
#include "widgets/editors/AttributeWidgetBuilder.h"

#include "widgets/editors/MultiSpin.h"

#include "RowTestObjects.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace VRO;

namespace {

class ScaleEditorsTest : public RowFixture
{
protected:
    // Each call builds a new row, so a test can hold several boxes over the same objects. The
    // result is null if the row has no combo box.
    QComboBox *scaleBox(const std::vector<RowObject *> &objects)
    {
        QWidget *row = AttributeWidgetBuilder::buildRow(
            rows(objects, &RowObject::width, QStringLiteral("Scale"), EditorHint::Scale), &document, &host);
        return row->findChild<QComboBox *>();
    }
    static void type(QComboBox *box, const QString &text)
    {
        box->lineEdit()->setText(text);
        // Has to follow setText(), which clears the modified flag; with the flag unset, the text
        // would pass for one that nobody typed.
        box->lineEdit()->setModified(true);
        emit box->lineEdit()->editingFinished();
    }
};

} // namespace

TEST(ScaleText, ParseAndFormat)
{
    // Accepted is a number above zero, alone or after "1:" or "1/", with blanks allowed around the
    // parts. A fraction may lack its leading digit (".5") but not its last ones ("5."). The left
    // side must be 1, so "2:50" and "50:1" both fail.
    const struct
    {
        const char *text;
        bool ok;
        double n;
    } cases[] = {
        {"50", true, 50},     {"1:50", true, 50},   {"1/50", true, 50},  {" 1 : 50 ", true, 50},
        {"12.5", true, 12.5}, {".5", true, 0.5},    {"1:.5", true, 0.5}, {"1 /100", true, 100},
        {"2:50", false, 0},   {"50:1", false, 0},   {"-5", false, 0},    {"5.", false, 0},
        {"1e3", false, 0},    {"0", false, 0},      {"1:0", false, 0},   {"", false, 0},
        {"   ", false, 0},    {"1:", false, 0},     {"1:abc", false, 0}, {"abc", false, 0},
        {"1:50:2", false, 0}, {"0x10", false, 0},
    };
    for (const auto &c : cases) {
        double n = -1;
        EXPECT_EQ(rowparts::parseScale(QString::fromLatin1(c.text), n), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(n, c.n) << c.text;
        }
    }
    // Hostile texts: a number too large for a double, other digits and
    // separators, control characters, a very long text.
    const struct
    {
        const char *label;
        QString text;
        bool ok;
        double n;
    } hostile[] = {
        {"overflowing digits", QStringLiteral("1:") + QString(400, QLatin1Char('9')), false, 0},
        {"tiny but above zero", QStringLiteral("1:0.") + QString(30, QLatin1Char('0')) + QLatin1Char('5'), true, 5e-31},
        {"full-width digits", QString::fromUtf8("1:\uFF15\uFF10"), false, 0},
        {"Arabic-Indic digits", QString::fromUtf8("\u0665\u0660"), false, 0},
        {"full-width colon", QString::fromUtf8("1\uFF1A50"), false, 0},
        {"tabs and newlines around", QStringLiteral("\t1\t:\n50\n"), true, 50},
        {"blank inside the number", QStringLiteral("1:5 0"), false, 0},
        {"embedded NUL", QStringLiteral("1:5") + QChar(0) + QStringLiteral("0"), false, 0},
        {"long run of blanks", QString(100000, QLatin1Char(' ')) + QStringLiteral("25"), true, 25},
        {"nan", QStringLiteral("nan"), false, 0},
        {"inf", QStringLiteral("1:inf"), false, 0},
        {"beyond 64-bit integers", QStringLiteral("1:100000000000000000000"), true, 1e20},
    };
    // 400 nines exceed the largest double, about 1.8e308, and must be refused rather than become
    // infinity. Digits and colons from outside ASCII are refused as well, while 100000 leading
    // blanks are merely skipped.
    for (const auto &h : hostile) {
        double n = -1;
        EXPECT_EQ(rowparts::parseScale(h.text, n), h.ok) << h.label;
        if (h.ok) {
            // The tolerance is relative to the value, so a result of 0 would not pass for 5e-31.
            EXPECT_DOUBLE_EQ(n, h.n) << h.label;
        }
    }
    const struct
    {
        double n;
        const char *text;
    } formats[] = {{50, "1:50"}, {12.5, "1:12.50"}, {75, "1:75"}, {33.3333, "1:33.33"}, {100.0000001, "1:100"},
                   {0.5, "1:0.50"},
                   // Whole numbers beyond the 64-bit range are written out, not wrapped.
                   {1e19, "1:10000000000000000000"}, {1e20, "1:100000000000000000000"}};
    // Whole numbers are written without decimals and others with two: 12.5 becomes "1:12.50". A
    // tiny deviation still counts as whole, so 100.0000001 gives "1:100".
    for (const auto &f : formats)
        EXPECT_EQ(rowparts::formatScale(f.n), QString::fromLatin1(f.text)) << f.n;
}

TEST_F(ScaleEditorsTest, TypedAndPickedScales)
{
    auto objects = addMany(1);
    objects[0]->width.setValue(75);
    QComboBox *box = scaleBox(objects);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEditable());
    EXPECT_EQ(box->count(), 14);
    EXPECT_EQ(box->currentText(), QStringLiteral("1:75"));
    // 75 is not the selected entry of any preset; the box shows it as free text with no current
    // index.
    EXPECT_EQ(box->currentIndex(), -1);

    type(box, QStringLiteral("1/100"));
    EXPECT_EQ(objects[0]->width.value(), 100);
    EXPECT_EQ(box->currentText(), QStringLiteral("1:100"));
    EXPECT_EQ(steps().size(), 1);

    // Text that does not parse is replaced by the stored scale, and the step count further down
    // shows that it left no undo step.
    type(box, QStringLiteral("1:xyz"));
    EXPECT_EQ(objects[0]->width.value(), 100);
    EXPECT_EQ(box->currentText(), QStringLiteral("1:100"));

    const int index = box->findText(QStringLiteral("1:250"));
    box->setCurrentIndex(index);
    // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so the test sends
    // it itself.
    emit box->activated(index);
    EXPECT_EQ(objects[0]->width.value(), 250);
    EXPECT_EQ(steps().size(), 2);

    // The scale already stored only gets its canonical text.
    type(box, QStringLiteral("1/250"));
    EXPECT_EQ(box->currentText(), QStringLiteral("1:250"));
    EXPECT_EQ(steps().size(), 2);
    // Typed scales are not added to the presets.
    EXPECT_EQ(box->count(), 14);

    objects[0]->width.setValue(12.5);
    EXPECT_EQ(scaleBox(objects)->currentText(), QStringLiteral("1:12.50"));
}

TEST_F(ScaleEditorsTest, MixedScalesShowPlaceholderAndPickSetsBoth)
{
    auto objects = addMany(2);
    objects[0]->width.setValue(50);
    objects[1]->width.setValue(100);
    QComboBox *box = scaleBox(objects);
    EXPECT_TRUE(box->currentText().isEmpty());
    EXPECT_EQ(box->lineEdit()->placeholderText(), k_multipleValues);
    const int index = box->findText(QStringLiteral("1:50"));
    // The first object is already at 50, so the pick must not be dropped as unchanged: the second
    // still goes from 100 to 50, and both share one undo step.
    emit box->activated(index);
    EXPECT_EQ(objects[1]->width.value(), 50);
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set Scale")});
}

// Qt reports editingFinished on focus-out even when nothing was typed; the
// rounded text must not be stored back.
TEST_F(ScaleEditorsTest, FocusOutWithoutEditKeepsUnroundedScale)
{
    auto objects = addMany(1);
    objects[0]->width.setValue(33.3333);
    QList<double> viaSetter;
    auto list = rows(objects, &RowObject::width, QStringLiteral("Scale"), EditorHint::Scale);
    // Collects whatever the row tries to store, so even a write that left the number unchanged
    // would be noticed.
    list[0].doubleSetter = [&viaSetter](double v) { viaSetter.append(v); };
    QWidget *row = AttributeWidgetBuilder::buildRow(list, &document, &host);
    auto *box = row->findChild<QComboBox *>();
    EXPECT_EQ(box->currentText(), QStringLiteral("1:33.33"));
    // Sent with the modified flag unset, as on a plain focus-out. Parsing the shown text here
    // would turn 33.3333 into 33.33.
    emit box->lineEdit()->editingFinished();
    EXPECT_TRUE(viaSetter.isEmpty());
    EXPECT_EQ(objects[0]->width.value(), 33.3333);
    box->lineEdit()->setText(QStringLiteral("1:40"));
    box->lineEdit()->setModified(true);
    emit box->lineEdit()->editingFinished();
    // The same box does store a real edit, so the silence above was not due to a missing
    // connection.
    EXPECT_EQ(viaSetter, QList<double>{40});
}

TEST_F(ScaleEditorsTest, RenderResolutionWarningAndAction)
{
    auto objects = addMany(2);
    objects[0]->width.setValue(150);
    objects[1]->width.setValue(300);
    auto list = rows(objects, &RowObject::width, QStringLiteral("DPI"), EditorHint::RenderDpi);
    int actions = 0;
    for (EditableAttribute &e : list) {
        // 150 passes this limit and 300 does not, so one object out of two is enough to bring up
        // the warning and the button.
        e.valueAcceptable = [](double v) { return v <= 200; };
        e.valueWarning = [](double v) { return QStringLiteral("Too large at %1").arg(v); };
        e.action = [&actions] { ++actions; };
    }
    // Leaves the first object without a warning function. Calling an empty std::function throws,
    // so the row has to pass over it and take the text from the second object, at 300.
    list[0].valueWarning = nullptr;
    QWidget *row = AttributeWidgetBuilder::buildRow(list, &document, &host);
    auto *box = row->findChild<QDoubleSpinBox *>();
    auto *render = row->findChild<QPushButton *>();
    QLabel *warning = nullptr;
    // Picks the warning out of the row's labels by object name; with no match the pointer stays
    // null and the assertion below stops the test.
    for (QLabel *label : row->findChildren<QLabel *>())
        if (label->objectName() == QLatin1String("vro-small-label"))
            warning = label;
    ASSERT_TRUE(box && render && warning);
    EXPECT_EQ(box->minimum(), 1);
    EXPECT_EQ(box->maximum(), 100000);
    EXPECT_EQ(box->decimals(), 0);
    EXPECT_EQ(box->suffix(), QStringLiteral(" DPI"));
    EXPECT_EQ(box->text(), k_multipleValues);
    EXPECT_FALSE(render->isHidden());
    EXPECT_FALSE(warning->isHidden());
    EXPECT_EQ(warning->text(), QStringLiteral("Too large at 300"));

    render->click();
    // One click runs the action of both objects, and running it is not an edit, so the undo stack
    // stays empty.
    EXPECT_EQ(actions, 2);
    EXPECT_TRUE(steps().isEmpty());

    // The box stood at its minimum of 1 while it showed the marker, so 120 is a change and gets
    // reported. It is stored in both objects as one step, and being within 200 it hides the button
    // and the warning.
    box->setValue(120);
    EXPECT_EQ(objects[1]->width.value(), 120);
    EXPECT_TRUE(render->isHidden());
    EXPECT_TRUE(warning->isHidden());
    EXPECT_EQ(steps(), QStringList{QStringLiteral("Set DPI")});
}
