// The "Select Connected" pill: it offers itself only for joined rig members
// and asks for a selection change only when a click has something to select.
#include "ui/palette/TrussContextActions.h"
#include "widgets/theme/ThemeManager.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/rig/RigMemberObject.h"

#include "../../scene/data/RigTestFixtures.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Two trusses joined end to end, a third standing apart and a plain drawn line, all in one
// document. Members are initialised in declaration order and the makers take the document's
// pointer, so `doc` has to stay first. The other pointers own nothing and are usable only while
// `doc` lives.
struct Rig
{
    std::unique_ptr<Document> doc = std::make_unique<Document>();
    RigMemberObject *a = makeTruss(doc.get(), QStringLiteral("Square"), 10000, {-5000, 0, 0});
    RigMemberObject *b = makeTruss(doc.get(), QStringLiteral("Square"), 10000, {10000, 0, 0});
    RigMemberObject *lone = makeTruss(doc.get(), QStringLiteral("Square"), 10000, {40000, 0, 0});
    DocumentObject *line = Ops::drawLine(doc.get(), QPointF(0, 0), QPointF(100, 0));
    // Joins face 1 of `a` to face 0 of `b`, so one truss is connected at its end and the other at
    // its start, while `lone` keeps both faces free.
    Rig() { RigMemberObject::connect(a, 1, b, 0); }
};

// Looks the button up by object name, so the tests need no access to the widget's layout.
// `findChild` returns null when no child has that name.
QPushButton *selectConnectedButton(TrussContextActions &actions)
{
    return actions.findChild<QPushButton *>(QStringLiteral("select-connected"));
}

} // namespace

TEST(TrussContextActions, OffersItselfOnlyForJoinedMembers)
{
    Rig rig;
    ASSERT_NE(rig.a, nullptr);
    ASSERT_NE(rig.line, nullptr);
    // These checks guard the fixture itself. If the join had failed, the `offered` values below
    // would say nothing about the widget.
    ASSERT_FALSE(rig.a->isFaceFree(1));
    ASSERT_TRUE(rig.lone->isFaceFree(0) && rig.lone->isFaceFree(1));
    const struct
    {
        const char *name;
        QList<DocumentObject *> objects;
        bool offered;
    } cases[] = {
        {"nothing", {}, false},
        {"joined at its end", {rig.a}, true},
        {"joined at its start", {rig.b}, true},
        {"a member on its own", {rig.lone}, false},
        {"not a member", {rig.line}, false},
        {"lone member before a joined one", {rig.lone, rig.line, rig.a}, true},
        {"null entries", {nullptr, rig.lone}, false},
    };
    // One widget serves all cases, so each `setObjects` must replace the previous answer: the lone
    // member follows two joined ones and has to turn `hasConnections` back to false.
    TrussContextActions actions;
    actions.setDocument(rig.doc.get());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        actions.setObjects(c.objects);
        EXPECT_EQ(actions.hasConnections, c.offered);
    }
    // The window decides about showing it.
    EXPECT_FALSE(actions.isVisible());
}

TEST(TrussContextActions, ClickAsksOnlyWhenSomethingIsConnected)
{
    Rig rig;
    const struct
    {
        const char *name;
        bool withDocument;
        QList<DocumentObject *> objects;
        // Signals expected from one click. Selecting both `a` and `b` still gives 1, since the
        // request is made once per click and not once per object.
        int requests;
    } cases[] = {
        {"joined member", true, {rig.a}, 1},
        {"joined members twice over", true, {rig.a, rig.b}, 1},
        {"member on its own", true, {rig.lone}, 0},
        {"not a member", true, {rig.line}, 0},
        {"no document", false, {rig.a}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh widget per case matters for the "no document" row, which would otherwise inherit
        // the document set by the row before it.
        TrussContextActions actions;
        QPushButton *button = selectConnectedButton(actions);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("Select Connected"));
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        if (c.withDocument)
            actions.setDocument(rig.doc.get());
        actions.setObjects(c.objects);
        // Attached after the setters, so the count holds only what the click itself emits.
        QSignalSpy requested(&actions, &TrussContextActions::selectConnectedRequested);
        button->click();
        EXPECT_EQ(requested.count(), c.requests);
    }
}

TEST(TrussContextActions, DocumentGoneMakesTheClickANoOp)
{
    // Held by pointer so that the document can be destroyed while the widget lives on.
    auto rig = std::make_unique<Rig>();
    TrussContextActions actions;
    actions.setDocument(rig->doc.get());
    actions.setObjects({rig->a});
    // Shows that a click would have had something to select, so the zero below comes from the lost
    // document and not from an empty selection.
    ASSERT_TRUE(actions.hasConnections);
    // The stored objects die with their document; the click must not read them.
    rig.reset();
    QSignalSpy requested(&actions, &TrussContextActions::selectConnectedRequested);
    selectConnectedButton(actions)->click();
    EXPECT_EQ(requested.count(), 0);
}

TEST(TrussContextActions, FloatsWithoutTakingFocus)
{
    TrussContextActions actions;
    EXPECT_TRUE(actions.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(actions.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The flag keeps the window from receiving input focus at all, while the attribute below keeps
    // showing it from activating it.
    EXPECT_TRUE(actions.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(actions.testAttribute(Qt::WA_ShowWithoutActivating));
    // Without its own meta-object the class would report the name of its base here.
    EXPECT_STREQ(actions.metaObject()->className(), "VRO::TrussContextActions");
}

TEST(TrussContextActions, ButtonsAreFramedInTheSelectionColour)
{
    TrussContextActions actions;
    const QString sheet = actions.styleSheet();
    // `QString::arg` placeholders begin with a percent sign, so none may remain in the finished
    // sheet.
    EXPECT_EQ(sheet.indexOf(QLatin1Char('%')), -1) << sheet.toStdString();
    EXPECT_NE(sheet.indexOf(QStringLiteral("border: 1px solid rgba(")), -1) << sheet.toStdString();
    // The opaque selection border, not the translucent selection fill.
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    EXPECT_NE(sheet.indexOf(QStringLiteral("border: 1px solid ") + UiTheme::rgba(p.highlight)), -1)
        << sheet.toStdString();
    EXPECT_NE(sheet.indexOf(QStringLiteral("color: ") + UiTheme::rgba(p.foreground)), -1) << sheet.toStdString();
}

TEST(TrussContextActions, ThePillIsFilledWithTheWindowBackground)
{
    TrussContextActions actions;
    actions.resize(160, 40);
    const QImage grab = actions.grab().toImage();
    // The point lies halfway along the 160-pixel width and just below the top edge, clear of the
    // rounded corners. `QColor::rgb` reports an opaque alpha, so only the colour is compared.
    EXPECT_EQ(grab.pixelColor(80, 3).rgb(), ThemeManager::instance().palette().background.rgb());
    // Outside the rounded corner the pill stays transparent.
    EXPECT_EQ(grab.pixelColor(0, 0).alpha(), 0);
}
