/*
 * Checks a popover that floats beside an anchor widget, using a real window with two buttons and a
 * line edit. The fixture builds the popover hidden on the owner button, and most tests open it and
 * then send clicks or keys to see whether it stays. Clicks on the anchor, inside the popover, in a
 * dialog or in a list opened from it must keep it open, and so must an earlier drag. Other tests
 * cover placement on the screen, the title row and the painted pixels in each theme.
 */
#include "widgets/editors/AppearancePopover.h"

#include "widgets/theme/ThemeManager.h"

#include "ui/UiTestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace VRO;

namespace {

class AppearancePopoverTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ThemeManager::instance();
        auto *layout = new QVBoxLayout(&window);
        owner = new QPushButton(QStringLiteral("Swatch"), &window);
        elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &window);
        field = new QLineEdit(&window);
        layout->addWidget(owner);
        layout->addWidget(elsewhere);
        layout->addWidget(field);
        window.show();
        QApplication::setActiveWindow(&window);
        // The field holds the focus before the popover exists, as it would while someone is
        // typing.
        field->setFocus();
        QCoreApplication::processEvents();
        // The button passed here also acts as the anchor until setAnchor names another, which is
        // why clicks on it are exempt by default.
        popover = new AppearancePopover(owner);
        auto *body = new QLabel(QStringLiteral("Editor"));
        body->setFixedSize(120, 80);
        popover->setBody(body);
    }
    // Events are processed after show() so that activation and focus changes have arrived before a
    // test looks at them.
    void open()
    {
        popover->show();
        QCoreApplication::processEvents();
    }
    // The available geometry leaves out space reserved by the desktop, such as a task bar, so
    // expected positions are built from it and not from the full screen.
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    QWidget window;
    QPushButton *owner = nullptr;
    QPushButton *elsewhere = nullptr;
    QLineEdit *field = nullptr;
    AppearancePopover *popover = nullptr;
};

} // namespace

TEST_F(AppearancePopoverTest, StartsHiddenAndNeverTakesFocus)
{
    EXPECT_TRUE(popover->isHidden());
    EXPECT_TRUE(popover->isWindow());
    EXPECT_EQ(popover->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(popover->testAttribute(Qt::WA_ShowWithoutActivating));
    open();
    EXPECT_TRUE(popover->isVisible());
    // The offscreen platform activates every window it shows, so the test
    // can only see that nothing inside the popover takes the focus.
    QWidget *focus = QApplication::focusWidget();
    // The focus widget may be null, and isAncestorOf is false for the widget itself, hence the
    // separate comparison with popover.
    EXPECT_FALSE(focus && (focus == popover || popover->isAncestorOf(focus)));
}

TEST_F(AppearancePopoverTest, StaysOnScreen)
{
    popover->adjustSize();
    popover->moveToAnchor(area().topLeft());
    const QSize size = popover->frameGeometry().size();
    const QRect a = area();
    // QRect::right() is left + width - 1, which explains the + 1 in the right-edge case: with an
    // area from 0 to 799 and a popover 140 wide, x is 799 - 140 + 1 = 660 and the last column is
    // 799. Opening above puts the popover's top one full height over the anchor point.
    const struct
    {
        const char *label;
        QPoint anchor;
        QPoint expected;
    } cases[] = {
        {"room below", a.topLeft() + QPoint(50, 50), a.topLeft() + QPoint(50, 50)},
        {"near the bottom opens above", QPoint(a.left() + 50, a.bottom() - 10),
         QPoint(a.left() + 50, a.bottom() - 10 - size.height())},
        {"near the right edge shifts left", QPoint(a.right() - 5, a.top() + 40),
         QPoint(a.right() - size.width() + 1, a.top() + 40)},
        {"left of the screen", QPoint(a.left() - 500, a.top() + 40), QPoint(a.left(), a.top() + 40)},
    };
    // One popover goes through the cases in turn, so a position must depend on the anchor point
    // and not on where the popover stood before.
    for (const auto &c : cases) {
        popover->moveToAnchor(c.anchor);
        EXPECT_EQ(popover->pos(), c.expected) << c.label;
    }
}

TEST_F(AppearancePopoverTest, LargerThanScreenGoesToTopLeft)
{
    // Too large in both directions, so no shift can make it fit; the top left corner must win so
    // that the start of the content stays reachable.
    popover->setFixedSize(area().width() + 100, area().height() + 100);
    popover->moveToAnchor(area().center());
    EXPECT_EQ(popover->pos(), area().topLeft());
}

TEST_F(AppearancePopoverTest, OutsideClickHidesExceptOnOwnerAndAfterDrag)
{
    open();
    QTest::mouseClick(owner, Qt::LeftButton);
    EXPECT_TRUE(popover->isVisible());
    QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(popover->isVisible());
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(popover->isVisible());

    // Dragged: outside clicks leave it open, Escape still hides it.
    open();
    const QPoint start = popover->pos();
    // A press, move and release on the popover itself counts as a drag. The test asks that the
    // position changed, not by how much.
    QTest::mousePress(popover, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseMove(popover, QPoint(30, 20));
    QTest::mouseRelease(popover, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_TRUE(popover->isMovedByUser());
    EXPECT_NE(popover->pos(), start);
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_TRUE(popover->isVisible());
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_FALSE(popover->isVisible());

    // The owner may reset the flag; outside clicks close it again.
    popover->clearMovedByUser();
    open();
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(AppearancePopoverTest, AnchorDecidesTheExemptionAndNullMeansNone)
{
    // The exemption moves with the anchor: elsewhere now keeps the popover open, and owner, which
    // did so before, closes it.
    popover->setAnchor(elsewhere);
    open();
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_TRUE(popover->isVisible());
    QTest::mouseClick(owner, Qt::LeftButton);
    EXPECT_FALSE(popover->isVisible());

    popover->setAnchor(nullptr);
    open();
    // Placement works from the point it is given, so it needs no anchor widget.
    popover->moveToAnchor(area().topLeft() + QPoint(10, 10));
    QTest::mouseClick(owner, Qt::LeftButton);
    EXPECT_FALSE(popover->isVisible());

    // An anchor that goes away is forgotten, not used.
    auto *temporary = new QPushButton(&window);
    popover->setAnchor(temporary);
    delete temporary;
    // The popover must notice the deletion by itself; a plain stored pointer would still hold the
    // old address here.
    EXPECT_EQ(popover->anchor(), nullptr);
    open();
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(popover->isVisible());
}

TEST_F(AppearancePopoverTest, ModalDialogOrPopupKeepsItOpen)
{
    open();
    QDialog dialog(popover);
    auto *inside = new QPushButton(QStringLiteral("Pick"), &dialog);
    bool pressed = false;
    // exec() blocks until the dialog closes, so the click has to be queued beforehand and runs
    // inside the dialog's own event loop. Without reject() the test would hang.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(inside, Qt::LeftButton);
        pressed = true;
        dialog.reject();
    });
    dialog.exec();
    // Shows that the queued click really ran; otherwise the visibility check would prove nothing.
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(popover->isVisible());

    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    popover->setBody(combo);
    popover->adjustSize();
    combo->showPopup();
    QCoreApplication::processEvents();
    // Asserted because the list is clicked next. It is a top-level window of its own, so a click
    // in it lands outside the popover's geometry.
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QWidget *list = QApplication::activePopupWidget();
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(popover->isVisible());
    combo->hidePopup();
}

TEST_F(AppearancePopoverTest, TitleGoesAboveTheBody)
{
    popover->setTitle(QStringLiteral("Fill"));
    popover->setTitle(QStringLiteral("Stroke"));
    // The two labels are the body from SetUp and a single title, so the second setTitle must reuse
    // the first one's label.
    const auto labels = popover->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 2);
    // The title is found by its text, not by its place in the list. If neither label matches, the
    // second is taken and the next check fails.
    QLabel *title = labels[0]->text() == QLatin1String("Stroke") ? labels[0] : labels[1];
    EXPECT_EQ(title->text(), QStringLiteral("Stroke"));
    EXPECT_EQ(popover->layout()->indexOf(title), 0);
    EXPECT_EQ(title->font().weight(), QFont::Bold);
    EXPECT_EQ(title->contentsMargins(), QMargins(8, 8, 8, 0));
}

// One rounded rectangle in the theme's colours; the corners outside it stay
// see-through, under the application style sheet too.
TEST_F(AppearancePopoverTest, PaintsARoundedThemedRectangleWithClearCorners)
{
    for (const UiTheme::Palette &theme : UiTheme::k_themes) {
        SCOPED_TRACE(theme.name.data());
        ThemeManager::instance().setTheme(theme.name);
        // Built after the theme is set, so that it paints with that theme's palette.
        AppearancePopover plain(owner);
        plain.setFixedSize(60, 40);
        const QImage image = plain.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(60, 40));
        const UiTheme::Palette &p = ThemeManager::instance().palette();
        for (const QPoint corner : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 39), QPoint(59, 39)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
        // The samples are the centre and the middles of the left and bottom edges, well away from
        // the rounded corners.
        EXPECT_EQ(QColor::fromRgba(image.pixel(30, 20)), p.background);
        EXPECT_EQ(QColor::fromRgba(image.pixel(0, 20)), p.border);
        EXPECT_EQ(QColor::fromRgba(image.pixel(30, 39)), p.border);
    }
    // The theme manager is shared by the whole process, so the last theme of the loop would
    // otherwise leak into later tests.
    ThemeManager::instance().setTheme("Light");
}
