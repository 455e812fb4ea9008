/*
 * Checks a spin box that can show "Multiple values" in place of a number, over both integer and
 * double boxes. The marker rests on Qt's special value text: marking sets that text and moves the
 * value to the minimum, where Qt shows the text instead of the number. The fixture keeps a line
 * edit in the same shown window, so tests can move focus in and out and watch the marker clear on
 * entry and come back when nothing was typed.
 */
#include "widgets/editors/MultiSpin.h"

#include "ui/UiTestSupport.h"
#include "tests/support/WaitUntil.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using namespace VRO;

namespace {

class MultiSpinTest : public testing::Test
{
protected:
    void SetUp() override
    {
        layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        window.show();
        // Widgets get keyboard focus only in the active window, so this has to take effect before
        // a test calls focus().
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
    void focus(QWidget *widget)
    {
        widget->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QWidget window;
    QVBoxLayout *layout = nullptr;
    QLineEdit *other = nullptr;
};

} // namespace

TEST_F(MultiSpinTest, MarkingAndSettingEmitNothing)
{
    auto *box = new MultiSpin<QDoubleSpinBox>(&window);
    box->setRange(-10, 10);
    QSignalSpy spy(box, &QDoubleSpinBox::valueChanged);
    markSpinMultiple(box);
    EXPECT_EQ(box->specialValueText(), k_multipleValues);
    // The box started at 0, so marking really moved the value, and the spy below proves that the
    // move was silent.
    EXPECT_EQ(box->value(), -10);
    EXPECT_EQ(box->text(), k_multipleValues);
    setSpinValue(box, 3.0);
    // If the special text stayed, a real value equal to the minimum would read as "Multiple
    // values".
    EXPECT_TRUE(box->specialValueText().isEmpty());
    EXPECT_EQ(box->value(), 3.0);
    EXPECT_EQ(spy.count(), 0);
    // The caller's own blocking survives.
    box->blockSignals(true);
    markSpinMultiple(box);
    EXPECT_TRUE(box->signalsBlocked());
}

TEST_F(MultiSpinTest, FocusClearsMultipleValuesAndTypedValueIsReported)
{
    auto *box = new MultiSpin<QSpinBox>(&window);
    box->setRange(-100, 100);
    // Without keyboard tracking a typed value is reported when Return or leaving the box commits
    // it, not at each key.
    box->setKeyboardTracking(false);
    layout->addWidget(box);
    markSpinMultiple(box);
    QSignalSpy spy(box, &QSpinBox::valueChanged);

    focus(box);
    EXPECT_TRUE(box->findChild<QLineEdit *>()->text().isEmpty());
    QTest::keyClicks(box, QStringLiteral("5"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 5);
}

TEST_F(MultiSpinTest, LeavingWithoutTypingShowsMultipleValuesAgain)
{
    auto *box = new MultiSpin<QDoubleSpinBox>(&window);
    box->setRange(0, 50);
    box->setKeyboardTracking(false);
    layout->addWidget(box);
    markSpinMultiple(box);
    QSignalSpy spy(box, &QDoubleSpinBox::valueChanged);
    focus(box);
    EXPECT_TRUE(box->findChild<QLineEdit *>()->text().isEmpty());
    // Leaving makes the box interpret an empty field, which must neither report a value nor stay
    // blank.
    focus(other);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(box->text(), k_multipleValues);
}

TEST_F(MultiSpinTest, ValueAtMinimumWithoutSpecialTextKeepsItsText)
{
    auto *box = new MultiSpin<QSpinBox>(&window);
    box->setRange(2, 9);
    layout->addWidget(box);
    // 2 is the minimum, where a marked box also stands; only the missing special text tells the
    // two apart, so focus must not clear the field.
    setSpinValue(box, 2);
    focus(box);
    EXPECT_EQ(box->findChild<QLineEdit *>()->text(), QStringLiteral("2"));
}

// In a box too narrow for it, "Multiple values" reads from its start, not as
// its last letters ("…ple values"), whether marked before the box shows or
// while it is shown.
TEST_F(MultiSpinTest, MultipleValuesInANarrowBoxShowsItsStart)
{
    for (const bool markedWhileShown : {false, true}) {
        SCOPED_TRACE(markedWhileShown ? "marked while shown" : "marked before it shows");
        auto *box = new MultiSpin<QDoubleSpinBox>(&window);
        box->setRange(-1000000, 1000000);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(k_multipleValues) / 2);
        if (!markedWhileShown)
            markSpinMultiple(box);
        layout->addWidget(box);
        // A widget added to the layout of a window already on screen is shown by a queued call,
        // not at once.
        ASSERT_TRUE(VRO::test::waitUntil([&] { return box->isVisible(); }));
        QCoreApplication::processEvents();
        if (markedWhileShown) {
            // Moves the box off its minimum first, so that marking changes the text of a field
            // already laid out.
            setSpinValue(box, 12.5);
            markSpinMultiple(box);
            QCoreApplication::processEvents();
        }
        QLineEdit *edit = box->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->text(), k_multipleValues);
        // The letter at the field's left edge is the text's first.
        const QRect field = edit->contentsRect();
        // Three pixels in, an unscrolled text gives cursor position 0 or 1; a text scrolled to its
        // end would give a higher one.
        EXPECT_LE(edit->cursorPositionAt(QPoint(field.left() + 3, field.center().y())), 1);
        delete box;
    }
}
