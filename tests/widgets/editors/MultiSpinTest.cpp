#include "widgets/editors/MultiSpin.h"

#include "ui/UiTestSupport.h"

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
    EXPECT_EQ(box->value(), -10);
    EXPECT_EQ(box->text(), k_multipleValues);
    setSpinValue(box, 3.0);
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
    focus(other);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(box->text(), k_multipleValues);
}

TEST_F(MultiSpinTest, ValueAtMinimumWithoutSpecialTextKeepsItsText)
{
    auto *box = new MultiSpin<QSpinBox>(&window);
    box->setRange(2, 9);
    layout->addWidget(box);
    setSpinValue(box, 2);
    focus(box);
    EXPECT_EQ(box->findChild<QLineEdit *>()->text(), QStringLiteral("2"));
}
