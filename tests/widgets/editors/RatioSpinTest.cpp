// Scale spin boxes shown as "1:n", typed into as a user types a scale.
#include "widgets/editors/RatioSpin.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using namespace VRO;

namespace {

// What is selected, or where the cursor stands, when typing begins. The boxes start at 50, shown
// as "1:50", so this decides which part the keys replace or extend.
enum class Start { NumberSelected, AllSelected, Emptied, CursorAtEnd };

// Types `keys` into the box as a user would after bringing it to `start`,
// then presses Return.
void typeInto(QAbstractSpinBox &box, Start start, const QString &keys)
{
    QLineEdit *edit = box.findChild<QLineEdit *>();
    switch (start) {
    case Start::NumberSelected:
        // Sent to the box rather than its line edit: a spin box's own select-all leaves out the
        // prefix.
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        break;
    case Start::AllSelected:
        // As a drag or a triple click over the field does, prefix and all.
        edit->selectAll();
        break;
    case Start::Emptied:
        QTest::keyClick(&box, Qt::Key_End);
        // Twelve is more than the four characters of "1:50"; the surplus presses find nothing to
        // delete.
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(&box, Qt::Key_Backspace);
        break;
    case Start::CursorAtEnd:
        QTest::keyClick(&box, Qt::Key_End);
        break;
    }
    QTest::keyClicks(&box, keys);
    QTest::keyClick(&box, Qt::Key_Return);
}

} // namespace

TEST(RatioSpin, TypedScalesGiveTheirNumber)
{
    struct Row
    {
        const char *name;
        Start start;
        const char *keys;
        double value;
    };
    // Over the selected number the prefix stays, so typing "1:75" passes through "1:1:", where the
    // doubled start has to go before 75 follows. "125" also begins with 1 but has no separator
    // after it, so it stays whole. A 0 typed after 50 gives 500.
    const Row rows[] = {
        {"the whole ratio over the selected number", Start::NumberSelected, "1:75", 75},
        {"the whole ratio over everything", Start::AllSelected, "1:75", 75},
        {"the whole ratio into an emptied field", Start::Emptied, "1:75", 75},
        {"a slash for the colon", Start::NumberSelected, "1/20", 20},
        {"spaces around the colon", Start::NumberSelected, "1 : 250", 250},
        {"the number alone", Start::NumberSelected, "75", 75},
        {"a number that starts with 1", Start::NumberSelected, "125", 125},
        {"digits after the number", Start::CursorAtEnd, "0", 500},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RatioSpin<QDoubleSpinBox> real;
        real.setRange(1.0, 100000.0);
        real.setDecimals(0);
        real.setValue(50);
        typeInto(real, row.start, QString::fromLatin1(row.keys));
        EXPECT_EQ(real.value(), row.value);
        EXPECT_EQ(real.text(), QStringLiteral("1:%1").arg(row.value));

        // The same keys go through the integer box, whose base class has its own parsing and
        // validation.
        RatioSpin<QSpinBox> whole;
        whole.setRange(1, 100000);
        whole.setValue(50);
        typeInto(whole, row.start, QString::fromLatin1(row.keys));
        EXPECT_EQ(whole.value(), int(row.value));
    }
}

TEST(RatioSpin, OnlyATypedRatioStartIsTakenOut)
{
    struct Row
    {
        const char *text;
        int pos;
        bool taken;
        const char *after;
        int afterPos;
    };
    // The cursor moves back with the characters removed before it: "1:1:" at 4 becomes "1:" at 2.
    // In "1:1 / 75" it already stands at 2, right behind the prefix, and stays there. "1/" only
    // has its slash turned into the prefix's colon, so its length is kept. "1:2:5" is left alone
    // because the number before the second colon is not 1.
    const Row rows[] = {
        {"1:1:", 4, true, "1:", 2},      {"1:1:75", 6, true, "1:75", 4}, {"1:1 / 75", 2, true, "1:75", 2},
        {"1:", 2, false, "1:", 2},       {"1:175", 5, false, "1:175", 5}, {"1:", 1, false, "1:", 1},
        {"1/", 2, true, "1:", 2},        {"1:11", 4, false, "1:11", 4},  {"1:2:5", 5, false, "1:2:5", 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        QString text = QString::fromLatin1(row.text);
        int pos = row.pos;
        EXPECT_EQ(dropTypedRatioStart(text, pos, QStringLiteral("1:")), row.taken);
        EXPECT_EQ(text, QString::fromLatin1(row.after));
        EXPECT_EQ(pos, row.afterPos);
    }
}
