#include "canvas/OverlayWidgetSet.h"

#include "tools/snapping/SnapSettingsOverlay.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

using namespace VRO;

// The readout is made on first use on the host (else the canvas), follows
// a host change as shown or hidden as it was, and takes the large type
// only while a value is typed.
TEST(OverlayWidgetSet, TheReadoutFollowsItsHostAndItsEmphasis)
{
    // Shown, as a reparented widget is hidden only on a shown window.
    QWidget canvas;
    QWidget host;
    canvas.show();
    host.show();
    OverlayWidgetSet set;
    EXPECT_EQ(set.readout(), nullptr);
    EXPECT_FALSE(set.readoutShown());
    set.hideReadout(); // nothing to hide yet
    EXPECT_EQ(set.hostOr(&canvas), &canvas);

    set.showReadout(QStringLiteral("12 mm"), QPointF(20.4, 30.6), false, &canvas);
    QLabel *label = set.readout();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), &canvas);
    EXPECT_EQ(label->objectName(), QStringLiteral("vro-move-readout"));
    EXPECT_EQ(label->text(), QStringLiteral("12 mm"));
    EXPECT_EQ(label->pos(), QPoint(20, 31));
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("font-size: 11px")));
    EXPECT_TRUE(set.readoutShown());

    set.showReadout(QStringLiteral("12"), QPointF(5, 5), true, &canvas);
    EXPECT_EQ(set.readout(), label) << "one readout, made once";
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("font-size: 22px")));

    struct Step
    {
        QWidget *host;
        bool hideFirst;
        bool changed;
        QWidget *parent;
        bool shown;
    };
    const Step steps[] = {
        {&host, false, true, &host, true},
        {&host, false, false, &host, true},
        {nullptr, true, true, &canvas, false},
        {&host, false, true, &host, false},
    };
    for (const Step &s : steps) {
        if (s.hideFirst)
            set.hideReadout();
        EXPECT_EQ(set.setHost(s.host, &canvas), s.changed);
        EXPECT_EQ(set.host(), s.host);
        EXPECT_EQ(set.hostOr(&canvas), s.host ? s.host : &canvas);
        EXPECT_EQ(label->parentWidget(), s.parent);
        EXPECT_EQ(set.readoutShown(), s.shown) << "step " << (&s - steps);
    }
}

// The pill stays hidden until shown, takes the tool it is given, and sits
// by the top right corner of the widget the chrome is on.
TEST(OverlayWidgetSet, ThePillSitsByTheHostsCorner)
{
    QWidget canvas;
    canvas.resize(400, 300);
    QWidget host;
    host.resize(800, 600);
    auto *pill = new SnapSettingsOverlay(&canvas);
    pill->hide();
    OverlayWidgetSet set;
    set.positionPill(&canvas); // without a pill: nothing
    set.adopt(pill, nullptr, nullptr);
    set.setHoverRedirect([](const QPoint &) { return true; }); // without a forwarder: nothing
    set.attachTool(nullptr, &canvas);
    EXPECT_TRUE(pill->isHidden());
    EXPECT_EQ(pill->tool(), nullptr);

    pill->show();
    for (QWidget *on : {static_cast<QWidget *>(nullptr), &host}) {
        set.setHost(on, &canvas);
        set.positionPill(&canvas);
        QWidget *corner = on ? on : &canvas;
        const QPoint topRight = corner->mapToGlobal(QPoint(corner->width(), 0));
        EXPECT_EQ(pill->pos(), QPoint(topRight.x() - pill->width() - 12, topRight.y() + 112));
    }
}
