// The About box: its rows from top to bottom and how it closes.
#include "widgets/help/AboutDialog.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace VRO;

namespace {

// The fixed space a layout item stands for, or -1 when it is not a spacer.
int spacing(QLayoutItem *item)
{
    // A null item and an item that is not a spacer both give -1, which no expected gap equals, so
    // a wrong row shows up as a failed comparison and not as a null access.
    QSpacerItem *spacer = item ? item->spacerItem() : nullptr;
    return spacer ? spacer->sizeHint().height() : -1;
}

} // namespace

TEST(AboutDialog, RowsFromTopToBottom)
{
    AboutDialog about(nullptr);
    auto *main = qobject_cast<QVBoxLayout *>(about.layout());
    ASSERT_TRUE(main);
    // The count is a hard stop because the rows below are fetched by fixed index, 0 to 6, and
    // itemAt returns null past the end.
    ASSERT_EQ(main->count(), 7);

    // Header: the icon at the top, then name and tagline over a stretch.
    auto *header = qobject_cast<QHBoxLayout *>(main->itemAt(0)->layout());
    ASSERT_TRUE(header);
    EXPECT_EQ(main->stretch(0), 0);
    EXPECT_EQ(header->spacing(), 14);
    ASSERT_EQ(header->count(), 2);
    auto *icon = qobject_cast<QLabel *>(header->itemAt(0)->widget());
    ASSERT_TRUE(icon);
    // Equal minimum and maximum sizes pin the icon at 64 by 64, whatever room the header gets.
    EXPECT_EQ(icon->minimumSize(), QSize(64, 64));
    EXPECT_EQ(icon->maximumSize(), QSize(64, 64));
    EXPECT_EQ(header->itemAt(0)->alignment(), Qt::AlignTop);
    auto *column = qobject_cast<QVBoxLayout *>(header->itemAt(1)->layout());
    ASSERT_TRUE(column);
    EXPECT_EQ(header->stretch(1), 1);
    EXPECT_EQ(column->spacing(), 2);
    ASSERT_EQ(column->count(), 3);
    auto *name = qobject_cast<QLabel *>(column->itemAt(0)->widget());
    auto *tagline = qobject_cast<QLabel *>(column->itemAt(1)->widget());
    ASSERT_TRUE(name && tagline);
    EXPECT_EQ(name->text(), QStringLiteral("VRO Quillet"));
    EXPECT_EQ(name->objectName(), QStringLiteral("vro-section-header"));
    EXPECT_EQ(tagline->text(), QStringLiteral("CAD for the events industry."));
    EXPECT_EQ(tagline->objectName(), QStringLiteral("vro-small-label"));
    // The spacer with stretch 1 takes the spare height, which keeps name and tagline together at
    // the top of the column.
    ASSERT_TRUE(column->itemAt(2)->spacerItem());
    EXPECT_EQ(column->stretch(2), 1);

    // Version, the notice with this year, and Close, 8 px apart.
    EXPECT_EQ(spacing(main->itemAt(1)), 8);
    auto *version = qobject_cast<QLabel *>(main->itemAt(2)->widget());
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->text().startsWith(QStringLiteral("Version ")));
    // The build stamp comes from the same static method the next test checks, so this line tests
    // only where it stands: last, on a line of its own.
    EXPECT_TRUE(version->text().endsWith(QStringLiteral("\nBuild ") + AboutDialog::buildStamp()));
    EXPECT_TRUE(version->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(spacing(main->itemAt(3)), 8);
    auto *notice = qobject_cast<QLabel *>(main->itemAt(4)->widget());
    ASSERT_TRUE(notice);
    // The year is read from the clock when the test runs, so a notice with a fixed year would fail
    // once the year changes.
    EXPECT_TRUE(notice->text().contains(QString::number(QDate::currentDate().year()))) << notice->text().toStdString();
    EXPECT_EQ(spacing(main->itemAt(5)), 8);
    auto *buttons = qobject_cast<QDialogButtonBox *>(main->itemAt(6)->widget());
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Close);
}

// The compile-time date and time: "Mmm dd yyyy hh:mm:ss", the day padded
// with a space.
TEST(AboutDialog, BuildStampHasTheCompilersForm)
{
    const QString stamp = AboutDialog::buildStamp();
    // Month 3, day 2, year 4 and time 8 characters, with three spaces between them, make 20.
    ASSERT_EQ(stamp.size(), 20) << stamp.toStdString();
    // Simplifying turns the two spaces before a one-digit day into one, so "Jan  5" becomes "Jan
    // 5" and fits the single d. The C locale keeps the month names English on any system.
    const QDateTime when = QLocale::c().toDateTime(stamp.simplified(), QStringLiteral("MMM d yyyy hh:mm:ss"));
    EXPECT_TRUE(when.isValid()) << stamp.toStdString();
}

TEST(AboutDialog, CloseAndEscapeReject)
{
    for (const bool escape : {false, true}) {
        AboutDialog about(nullptr);
        QSignalSpy finished(&about, &QDialog::finished);
        // open() returns at once, unlike exec(), so the test can go on to close the dialog itself.
        about.open();
        if (escape) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Sent straight to the dialog, so the key needs no active window or focus.
            QCoreApplication::sendEvent(&about, &press);
        } else {
            auto *buttons = about.findChild<QDialogButtonBox *>();
            ASSERT_TRUE(buttons);
            buttons->button(QDialogButtonBox::Close)->click();
        }
        ASSERT_EQ(finished.count(), 1) << (escape ? "Escape" : "Close");
        // The signal carries the result code; both ways out must give Rejected, never Accepted.
        EXPECT_EQ(finished.first().at(0).toInt(), int(QDialog::Rejected));
        EXPECT_FALSE(about.isVisible());
    }
}
