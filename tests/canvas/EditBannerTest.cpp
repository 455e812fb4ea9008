/*
 * Drives the editing banner on bare host widgets and checks where it and its hints sit, what they
 * say, which button sends which signal, and what survives a change of host. The hosts are never
 * shown, so the tests ask isHidden(), the widget's own flag, because isVisible() would be false
 * throughout.
 */
#include "canvas/EditBanner.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace VRO;

// No canvas: a bare host widget. The banner is made on first show, centred
// 12 px from the host's top; the hints sit 6 px below it, or where the
// banner would be while it is hidden.
TEST(EditBanner, ShowsCentredWithItsHintsBelow)
{
    QWidget host;
    host.resize(800, 600);
    EditBanner banner;
    // Hiding and positioning must be harmless before the first show, when there is no widget yet.
    banner.hide();
    banner.position(&host);
    EXPECT_EQ(banner.banner(), nullptr) << "nothing is made before it shows";

    banner.show(&host, QStringLiteral("Editing: Group"), QStringLiteral("Camera"), false);
    ASSERT_NE(banner.banner(), nullptr);
    EXPECT_EQ(banner.banner()->parentWidget(), &host);
    EXPECT_EQ(banner.breadcrumb()->text(), QStringLiteral("Editing: Group"));
    EXPECT_TRUE(banner.modeToggle()->isHidden());
    banner.position(&host);
    const QRect frame = banner.banner()->geometry();
    EXPECT_EQ(frame.y(), 12);
    // Half of the host's 800 px is 400; one pixel of slack allows for integer rounding of the
    // centre.
    EXPECT_LE(std::abs(frame.center().x() - 400), 1);

    banner.showHints(&host, {{QStringLiteral("Drag: orbit"), true}, {QStringLiteral("Esc: cancel"), false}});
    ASSERT_NE(banner.hints(), nullptr);
    EXPECT_FALSE(banner.hints()->isHidden());
    EXPECT_TRUE(banner.hints()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks pass to the canvas";
    // QRect::bottom() is the last row inside the frame, hence the extra 1. A banner 30 px high at
    // y 12 has its bottom at 41, which puts the hints at 48.
    EXPECT_EQ(banner.hints()->y(), frame.bottom() + 1 + 6);
    const QString text = banner.hints()->text();
    const qsizetype orbit = text.indexOf(QStringLiteral("Drag: orbit"));
    const qsizetype esc = text.indexOf(QStringLiteral("Esc: cancel"));
    ASSERT_NE(orbit, -1) << "the primary hint is shown";
    ASSERT_GT(esc, orbit) << "in the order given";
    // Searches backwards from the primary hint for its bold style; the next check finds no such
    // style between the two hints.
    EXPECT_TRUE(text.lastIndexOf(QStringLiteral("font-weight:600"), orbit) >= 0) << "a primary hint stands out";
    EXPECT_EQ(text.mid(orbit, esc - orbit).count(QStringLiteral("font-weight:600")), 0)
        << "a secondary one does not";

    // Hides the widget itself, since the banner's own hide() takes the hints away too.
    banner.banner()->hide();
    banner.positionHints(&host);
    EXPECT_EQ(banner.hints()->y(), 12);

    banner.show(&host, QStringLiteral("Editing: Viewport View (camera)"), QStringLiteral("Crop"), true);
    EXPECT_EQ(banner.breadcrumb()->text(), QStringLiteral("Editing: Viewport View (camera)"));
    EXPECT_FALSE(banner.modeToggle()->isHidden());
    EXPECT_EQ(banner.modeToggle()->text(), QStringLiteral("Crop"));
    banner.hide();
    EXPECT_TRUE(banner.banner()->isHidden());
    EXPECT_TRUE(banner.hints()->isHidden());
}

// Done and the switch are told apart; a move to another host keeps what
// showed.
TEST(EditBanner, ButtonsAreToldApartAndAMoveKeepsWhatShowed)
{
    QWidget first;
    QWidget second;
    EditBanner banner;
    QSignalSpy done(&banner, &EditBanner::doneClicked);
    QSignalSpy toggled(&banner, &EditBanner::toggleClicked);
    banner.reparent(&second);
    EXPECT_EQ(banner.banner(), nullptr);

    banner.show(&first, QStringLiteral("Editing: Viewport View"), QStringLiteral("Camera"), true);
    banner.modeToggle()->click();
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_EQ(done.count(), 0);
    // The Done button has no accessor here, so it is found as the push button that is not the
    // switch.
    QPushButton *doneButton = nullptr;
    for (QPushButton *b : banner.banner()->findChildren<QPushButton *>())
        if (b != banner.modeToggle())
            doneButton = b;
    ASSERT_NE(doneButton, nullptr);
    EXPECT_EQ(doneButton->text(), QStringLiteral("Done"));
    doneButton->click();
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(toggled.count(), 1);

    // Moves the banner there while shown and back while hidden. QWidget::setParent() hides a
    // widget, so a shown banner stays shown only if the move shows it again.
    for (const bool shown : {true, false}) {
        banner.banner()->setVisible(shown);
        QWidget *to = banner.banner()->parentWidget() == &first ? &second : &first;
        banner.reparent(to);
        EXPECT_EQ(banner.banner()->parentWidget(), to);
        EXPECT_EQ(!banner.banner()->isHidden(), shown);
    }
}
