// How a 3D view's scene is told to draw, without a view: the backdrop
// follows the theme, the effects switch and the category fade tell only
// their changes.
#include "view3d/ViewStyle3D.h"

#include "render2d/providers/CategoryVisibility.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QSignalSpy>

using namespace VRO;

namespace {

// A style is driven through a theme, a switch and the category filters, and signal spies keep a
// running total of what it tells. The theme and the filters live in process-wide instances, while
// the effects switch belongs to the style itself. A new theme shows in the backdrop at once, but
// changed filters count only after updateCategoryFade(). The colour here is the one the style is
// given to fall back on, and the backdrop test checks that it does not appear while a theme is
// set.
QColor fallback()
{
    return QColor(1, 2, 3);
}

TEST(ViewStyle3D, TheBackdropIsTheThemesAndIsToldWhenTheThemeChanges)
{
    ViewStyle3D style(fallback);
    // Dark is set before the spy listens, so the first Light is a real change. The expected total
    // then runs 1, 1, 2, as the second Light alters nothing.
    ThemeManager::instance().setTheme("Dark");
    QSignalSpy told(&style, &ViewStyle3D::backgroundChanged);
    qsizetype expected = 0;
    for (const char *theme : {"Light", "Light", "Dark"}) {
        SCOPED_TRACE(theme);
        const QColor before = style.background();
        ThemeManager::instance().setTheme(theme);
        const QColor themed = ThemeManager::instance().palette().background;
        ASSERT_TRUE(themed.isValid());
        EXPECT_EQ(style.background(), themed);
        EXPECT_NE(style.background(), fallback()) << "the fallback only while the theme gives none";
        if (themed != before)
            ++expected;
        EXPECT_EQ(told.count(), expected);
    }
    EXPECT_EQ(expected, 2) << "the two themes have backdrops of their own";
}

TEST(ViewStyle3D, TheEffectsSwitchTellsOnlyItsChanges)
{
    ViewStyle3D style(fallback);
    EXPECT_TRUE(style.effectsEnabled()) << "on until an export switches them off";
    QSignalSpy told(&style, &ViewStyle3D::effectsEnabledChanged);
    // Totals since the spy was made, not signals per step: the first row sets what is already on
    // and stays at 0.
    const struct
    {
        bool on;
        qsizetype told;
    } steps[] = {{true, 0}, {false, 1}, {false, 1}, {true, 2}, {true, 2}, {false, 3}};
    for (const auto &step : steps) {
        style.setEffectsEnabled(step.on);
        EXPECT_EQ(style.effectsEnabled(), step.on);
        EXPECT_EQ(told.count(), step.told);
    }
}

TEST(ViewStyle3D, TheCategoryFadeIsOnWhileAnyCategoryShowsOthersTranslucent)
{
    CategoryFilterSettings *filters = CategoryFilterSettings::instance();
    using C = CategoryFilterSettings;
    // The filters are shared by the whole process, so they go back to AllVisible however the test
    // ends.
    const auto restore = qScopeGuard([filters] {
        for (const auto c : {C::DesignLayers, C::ObjectTypes, C::Departments})
            filters->setMode(c, C::AllVisible);
    });
    ViewStyle3D style(fallback);
    QSignalSpy told(&style, &ViewStyle3D::categoryFadeActiveChanged);
    // The fade needs one translucent category, whichever it is. Rows three to five hand that mode
    // from one category to the next, so the fade stays on and the total stays at 1.
    const struct
    {
        C::Mode layers, types, departments;
        bool fade;
        qsizetype told;
    } steps[] = {
        {C::AllVisible, C::AllVisible, C::AllVisible, false, 0},
        {C::ActiveOnly, C::ActiveOnly, C::ActiveOnly, false, 0},
        {C::ActiveAndTranslucentOthers, C::AllVisible, C::AllVisible, true, 1},
        {C::AllVisible, C::ActiveAndTranslucentOthers, C::ActiveOnly, true, 1},
        {C::AllVisible, C::AllVisible, C::ActiveAndTranslucentOthers, true, 1},
        {C::ActiveOnly, C::AllVisible, C::AllVisible, false, 2},
        {C::ActiveAndTranslucentOthers, C::ActiveAndTranslucentOthers, C::ActiveAndTranslucentOthers, true, 3},
    };
    bool last = false;
    for (const auto &step : steps) {
        SCOPED_TRACE(int(&step - steps));
        // The modes are set one at a time, so going from row three to row four passes through a
        // moment with no translucent category. No signal may come of it, because the style is
        // updated only once all three are set.
        filters->setMode(C::DesignLayers, step.layers);
        filters->setMode(C::ObjectTypes, step.types);
        filters->setMode(C::Departments, step.departments);
        EXPECT_EQ(style.categoryFadeActive(), last) << "the filters are read when the view asks";
        style.updateCategoryFade();
        EXPECT_EQ(style.categoryFadeActive(), step.fade);
        EXPECT_EQ(told.count(), step.told);
        last = step.fade;
    }
}

} // namespace
