// The 3D view's lighting menu: each switch turns its part of the rig on and
// off through the view and shows the rig as it stands, whoever changed it.
#include "view3d/Lighting3DMenu.h"

#include "view3d/Environment3D.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>

#include <memory>

using namespace VRO;

namespace {

// The rig is one instance for the whole process and its switches are also written to the settings,
// so a state left by an earlier test or run would show up here. Each test starts from this known
// state.
void switchRigOff()
{
    Environment3D *rig = Environment3D::instance();
    rig->setSunEnabled(false);
    rig->setAmbientEnabled(false);
    rig->setAoEnabled(false);
}

TEST(Lighting3DMenu, EachSwitchTurnsItsPartOfTheRigThroughTheView)
{
    switchRigOff();
    Viewport3D view;
    // The menu gets a function instead of a view and calls it when it needs one, so the answer may
    // change during the menu's life.
    Lighting3DMenu menu([&] { return &view; });
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"&Sun", "&Ambient Light", "Ambient &Occlusion"}));
    struct Case
    {
        const char *what;
        QAction *action;
        bool (Viewport3D::*read)() const;
        const char *key;
    };
    const Case cases[] = {
        {"sun", menu.sunAction(), &Viewport3D::sunEnabled, "sunEnabled"},
        {"ambient light", menu.ambientAction(), &Viewport3D::ambientEnabled, "ambientEnabled"},
        {"ambient occlusion", menu.occlusionAction(), &Viewport3D::aoEnabled, "aoEnabled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.action->isCheckable());
        EXPECT_TRUE(c.action->isEnabled());
        EXPECT_FALSE(c.action->isChecked());
        QSignalSpy changed(&view, &Viewport3D::environmentChanged);
        c.action->trigger();
        EXPECT_TRUE((view.*c.read)());
        EXPECT_TRUE(view.lightingEnabled());
        EXPECT_TRUE(c.action->isChecked());
        // Exactly one signal per click: updating the check mark must not switch the rig a second
        // time.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(QSettings().value(QStringLiteral("Environment3D/%1").arg(QLatin1String(c.key))).toBool())
            << "the switch is not kept for the next start";
        for (const Case &other : cases)
            if (other.action != c.action)
                EXPECT_FALSE((view.*other.read)()) << other.what << " switched as well";
        // The second click also restores the state the next row relies on: with this part off
        // again, nothing is lit and every action is unchecked.
        c.action->trigger();
        EXPECT_FALSE((view.*c.read)());
        EXPECT_FALSE(view.lightingEnabled());
        EXPECT_FALSE(c.action->isChecked());
    }

    // Switched elsewhere (another view, a script): the checks follow.
    Environment3D::instance()->setAoEnabled(true);
    EXPECT_TRUE(menu.occlusionAction()->isChecked());
    Environment3D::instance()->setSunEnabled(true);
    EXPECT_TRUE(menu.sunAction()->isChecked());
    switchRigOff();
    EXPECT_FALSE(menu.occlusionAction()->isChecked());
    EXPECT_FALSE(menu.sunAction()->isChecked());
}

// Covers the moment between the view's end and the menu's next update, when an action still looks
// usable but has nothing to act on.
TEST(Lighting3DMenu, WithoutAViewTheSwitchesChangeNothing)
{
    switchRigOff();
    auto view = std::make_unique<Viewport3D>();
    Viewport3D *current = view.get();
    Lighting3DMenu menu([&] { return current; });
    // A disabled action ignores trigger(), so without this the click below could pass without
    // testing anything.
    ASSERT_TRUE(menu.sunAction()->isEnabled());
    // The view goes while the menu still offers the switch.
    view.reset();
    // The lambda captures this pointer by reference, so the menu now gets null and not the address
    // of the destroyed view.
    current = nullptr;
    // Qt flips the check mark of a checkable action before it reports the click, so the menu has
    // to turn it back when no view is there to follow.
    menu.sunAction()->trigger();
    EXPECT_FALSE(Environment3D::instance()->sunEnabled());
    EXPECT_FALSE(menu.sunAction()->isChecked()) << "the check says the sun is on";
    for (const QAction *action : menu.actions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    // Emitted by hand to run the update that comes before the menu opens, without showing it; the
    // switch must stay disabled.
    Q_EMIT menu.aboutToShow();
    EXPECT_FALSE(menu.sunAction()->isEnabled());
}

} // namespace
