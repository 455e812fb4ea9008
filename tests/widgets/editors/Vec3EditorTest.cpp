/*
 * Drives a three-field number editor inside a shown window and checks what it stores, what it
 * displays and when it signals. The fixture puts the editor beside a line edit that holds the
 * focus at first, so a test can move focus into a field and out again. Two signals carry the state
 * out: changing while a value moves, edited once the field is left. Events are processed after
 * each explicit focus change in the fixture and the step test, because the signal counts depend on
 * it.
 */
#include "widgets/editors/Vec3Editor.h"

#include "ui/UiTestSupport.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace VRO;

namespace {

class Vec3EditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        editor = new Vec3Editor(&window);
        other = new QLineEdit(&window);
        layout->addWidget(editor);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        other->setFocus();
        QCoreApplication::processEvents();
    }
    QWidget window;
    Vec3Editor *editor = nullptr;
    QLineEdit *other = nullptr;
};

} // namespace

TEST_F(Vec3EditorTest, SetValueReportsNothing)
{
    QSignalSpy changing(editor, &Vec3Editor::changing);
    QSignalSpy edited(editor, &Vec3Editor::edited);
    editor->setValue(1, 2, 3);
    double x = 0, y = 0, z = 0;
    editor->value(x, y, z);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 3);
    EXPECT_EQ(changing.count() + edited.count(), 0);
}

TEST_F(Vec3EditorTest, StepsReportLiveAndFocusOutReportsOnce)
{
    editor->setValue(1, 2, 3);
    QSignalSpy changing(editor, &Vec3Editor::changing);
    QSignalSpy edited(editor, &Vec3Editor::edited);
    QDoubleSpinBox *y = editor->field(1);
    y->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(y, Qt::Key_Up);
    QTest::keyClick(y, Qt::Key_Up);
    // The field still has focus, so the two steps must not count as a finished edit.
    EXPECT_EQ(edited.count(), 0);
    ASSERT_EQ(changing.count(), 2);
    // Two Up keys take y from 2 to 4, and the second signal carries all three values, not just the
    // changed one.
    EXPECT_EQ(changing.at(1), (QList<QVariant>{1.0, 4.0, 3.0}));
    other->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0), (QList<QVariant>{1.0, 4.0, 3.0}));
}

TEST_F(Vec3EditorTest, ClampsRoundsAndFormats)
{
    editor->setValue(2e9, -5e9, 1.23456);
    double x, y, z;
    editor->value(x, y, z);
    // The range ends at 1e9 on both sides, so 2e9 and -5e9 land on the limits, and 1.23456 keeps
    // two decimals as 1.23.
    EXPECT_EQ(x, 1e9);
    EXPECT_EQ(y, -1e9);
    EXPECT_EQ(z, 1.23);
    editor->setDecimals(0);
    editor->setSuffix(QStringLiteral(" mm"));
    // The stored 1.23 shows as 1 once no decimals are allowed.
    EXPECT_EQ(editor->field(2)->text(), QStringLiteral("1 mm"));
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(editor->field(axis)->buttonSymbols(), QAbstractSpinBox::NoButtons);
        EXPECT_EQ(editor->field(axis)->suffix(), QStringLiteral(" mm"));
    }
    const QString tags[] = {QStringLiteral("#b43c3c"), QStringLiteral("#3caa3c"), QStringLiteral("#3c3cc8")};
    // The labels come back in child order, so the index doubles as the axis in the loop below.
    const auto labels = editor->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 3);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_TRUE(labels[axis]->styleSheet().contains(tags[axis])) << axis;
}

TEST_F(Vec3EditorTest, ReadOnlyIgnoresWheelAndTab)
{
    editor->setValue(5, 5, 5);
    editor->setReadOnly(true);
    QDoubleSpinBox *x = editor->field(0);
    EXPECT_EQ(x->focusPolicy(), Qt::NoFocus);
    // An angle delta of 120 is one wheel notch, which would step an editable spin box away from 5.
    QWheelEvent wheel(QPointF(5, 5), x->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(x, &wheel);
    EXPECT_EQ(x->value(), 5);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Tab);
    // The second Tab goes to whichever widget the first one reached.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(x->hasFocus());
    editor->setReadOnly(false);
    EXPECT_EQ(x->focusPolicy(), Qt::WheelFocus);
    EXPECT_FALSE(x->isReadOnly());
}
