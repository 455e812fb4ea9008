/*
 * Pins down the theme's data and the manager that installs it. The palette tests hold the roles to
 * a table of literal values and check the rgba text and the tint arithmetic. The manager tests
 * watch four places where a theme shows up: the manager's own palette, the QApplication palette,
 * the application style sheet and the settings key, the last three of which must be up to date
 * before themeChanged is sent. The manager lives as long as the process, so ordinary tests reset
 * it first and the start-up test runs in child processes.
 */
#include "widgets/theme/FontManager.h"
#include "widgets/theme/ThemeManager.h"

#include "ui/UiTestSupport.h"

#include <QPalette>
#include <QSettings>
#include <QSignalSpy>

#include <cstdlib>

using namespace VRO;

namespace {

// Colour and alpha are kept apart so that the table reads as plain 0xRRGGBB values; subtle, for
// example, is 0xffffff with alpha 24 in Dark and 0x000000 with alpha 20 in Light.
struct RoleRow
{
    const char *role;
    QRgb dark;
    int darkAlpha;
    QRgb light;
    int lightAlpha;
};

// The theme's published values, one row per role in field order.
const RoleRow k_roleTable[] = {
    {"background", 0x1a1b1d, 255, 0xfafbfc, 255},      {"panel", 0x2b2d30, 255, 0xf1f3f5, 255},
    {"border", 0x3a3d40, 255, 0xd7dce0, 255},          {"foreground", 0xe8eaed, 255, 0x1b1d1f, 255},
    {"foregroundMuted", 0xa0a4a8, 255, 0x5a5f64, 255}, {"icon", 0xe8eaed, 255, 0x1b1d1f, 255},
    {"subtle", 0xffffff, 24, 0x000000, 20},            {"accent", 0x3b82c4, 255, 0x2a6fb0, 255},
    {"accentSoft", 0x3b82c4, 71, 0x2a6fb0, 51},        {"base", 0x222426, 255, 0xffffff, 255},
    {"surface", 0x2b2d30, 255, 0xf1f3f5, 255},         {"shadow", 0x000000, 153, 0x000000, 102},
    {"track", 0x2e3033, 255, 0xe8ebee, 255},           {"focusRing", 0x3b82c4, 255, 0x2a6fb0, 255},
    {"text", 0xe8eaed, 255, 0x1b1d1f, 255},            {"textSecondary", 0xa0a4a8, 255, 0x5a5f64, 255},
    {"textDisabled", 0x5c6064, 255, 0xa8adb2, 255},    {"textOnAccent", 0xffffff, 255, 0xffffff, 255},
    {"hover", 0xffffff, 24, 0x000000, 20},             {"pressed", 0xffffff, 40, 0x000000, 36},
    {"selection", 0x3b82c4, 71, 0x2a6fb0, 51},         {"highlight", 0x3b82c4, 255, 0x2a6fb0, 255},
    {"highlightHover", 0x4a93d6, 255, 0x3580c4, 255},  {"success", 0x3fa66a, 255, 0x2e8b57, 255},
    {"warning", 0xd9a23b, 255, 0xc2871e, 255},         {"error", 0xd45757, 255, 0xc23b3b, 255},
    {"info", 0x4a93d6, 255, 0x2a6fb0, 255},
};

QColor withAlpha(QRgb rgb, int alpha)
{
    // QColor(QRgb) ignores the alpha bits and gives an opaque colour, so 0xffffff with alpha 24
    // needs the separate setAlpha.
    QColor color(rgb);
    color.setAlpha(alpha);
    return color;
}

// The manager is one per process; a test that needs a known theme sets it.
void resetTheme(std::string_view name)
{
    ThemeManager::instance().setPaperworkTint(false);
    ThemeManager::instance().setTheme(name);
}

} // namespace

TEST(UiThemePalette, RolesHoldThePublishedValuesInFieldOrder)
{
    // The loop uses one index for the rows and the roles, so their lengths must agree; a mismatch
    // stops the build.
    static_assert(std::size(k_roleTable) == UiTheme::k_roleCount);
    // Index 0 is read as Dark and 1 as Light from here on, so a change of order ends the test at
    // once.
    ASSERT_EQ(UiTheme::k_themes[0].name, "Dark");
    ASSERT_EQ(UiTheme::k_themes[1].name, "Light");
    for (std::size_t i = 0; i < std::size(k_roleTable); ++i) {
        const RoleRow &row = k_roleTable[i];
        SCOPED_TRACE(row.role);
        EXPECT_EQ(UiTheme::k_themes[0].*UiTheme::k_roles[i], withAlpha(row.dark, row.darkAlpha));
        EXPECT_EQ(UiTheme::k_themes[1].*UiTheme::k_roles[i], withAlpha(row.light, row.lightAlpha));
    }
    // The role list names each field once.
    for (std::size_t i = 0; i < UiTheme::k_roles.size(); ++i)
        for (std::size_t j = i + 1; j < UiTheme::k_roles.size(); ++j)
            EXPECT_NE(UiTheme::k_roles[i], UiTheme::k_roles[j]) << i << " " << j;
}

TEST(UiThemePalette, RgbaWritesWholeChannels)
{
    // Alpha is written on the same 0 to 255 scale as the colours. Fractions are rounded: 0.5 of
    // 255 is 127.5 and becomes 128, 0.25 gives 63.75 and becomes 64.
    const struct
    {
        QColor color;
        const char *text;
    } cases[] = {
        {UiTheme::k_themes[0].subtle, "rgba(255,255,255,24)"},
        {UiTheme::k_themes[0].background, "rgba(26,27,29,255)"},
        {QColor(0, 0, 0, 0), "rgba(0,0,0,0)"},
        {QColor::fromRgbF(0.5f, 0.25f, 1.0f, 0.5f), "rgba(128,64,255,128)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UiTheme::rgba(c.color), QString::fromLatin1(c.text));
}

TEST(UiThemeTint, MixesTwoPercentBlueAndKeepsBrightnessAndAlpha)
{
    // The expected values fit a mix of 98% of the colour with 2% of pure blue, scaled so that the
    // largest channel returns to its old value. For 0x808080, 128 becomes 125.44 in red and green
    // and 130.54 in blue; scaling by 128/130.54 gives 123, 123 and 128, or 0x7b7b80. White needs
    // no scaling: blue stays at 255 and the others drop to 250. Black stays black because its
    // largest channel is 0. Alpha is carried over, even at 0.
    const struct
    {
        QColor in;
        QColor out;
    } cases[] = {
        {QColor(0xffffff), QColor(0xfafaff)},
        {QColor(0, 0, 0), QColor(0, 0, 0)},
        {QColor(0x808080), QColor(0x7b7b80)},
        {QColor(0x1a1b1d), QColor(0x16171d)},
        {QColor(0xd45757), QColor(0xd4575c)},
        {QColor(255, 255, 255, 0), QColor(250, 250, 255, 0)},
        {QColor(0, 0, 0, 0), QColor(0, 0, 0, 0)},
        {QColor(0x80, 0x80, 0x80, 77), QColor(0x7b, 0x7b, 0x80, 77)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ThemeManager::tintColor(c.in), c.out) << c.in.name(QColor::HexArgb).toStdString();

    // tintPalette must equal tintColor applied role by role, so a skipped role fails here unless
    // the tint leaves its colour alone.
    for (const UiTheme::Palette &palette : UiTheme::k_themes) {
        const UiTheme::Palette tinted = ThemeManager::tintPalette(palette);
        EXPECT_EQ(tinted.name, palette.name);
        for (auto role : UiTheme::k_roles)
            EXPECT_EQ(tinted.*role, ThemeManager::tintColor(palette.*role));
    }
}

// Start-up reads the stored name once; each case runs in a fresh process so
// the manager is created under that setting.
TEST(UiThemeStartupDeathTest, StoredNameChoosesThemeAndStaysAsStored)
{
    // The threadsafe style starts the test program afresh for the child. A plain fork would copy a
    // manager that an earlier test had already created, and start-up would not run again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Dark is chosen just for the exact word; other case, padding or a number falls back to Light,
    // and the fallback must not overwrite the stored value.
    const struct
    {
        const char *label;
        QVariant stored;
        const char *expected;
    } cases[] = {
        {"absent", QVariant(), "Light"}, {"Dark", QStringLiteral("Dark"), "Dark"},
        {"Light", QStringLiteral("Light"), "Light"}, {"lower case", QStringLiteral("dark"), "Light"},
        {"other word", QStringLiteral("Blue"), "Light"}, {"empty", QString(), "Light"},
        {"padded", QStringLiteral(" Dark"), "Light"}, {"number", 7, "Light"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Failed expectations in the child would not reach the parent, so the checks are gathered
        // in ok and reported through the exit code. The setting is written before instance() is
        // called, since creating the manager reads it.
        EXPECT_EXIT(
            {
                {
                    QSettings settings;
                    if (c.stored.isValid())
                        settings.setValue(ThemeManager::k_settingsKey, c.stored);
                    else
                        settings.remove(ThemeManager::k_settingsKey);
                }
                const ThemeManager &manager = ThemeManager::instance();
                const UiTheme::Palette &chosen = manager.palette();
                bool ok = chosen.name == c.expected;
                ok = ok && QSettings().value(ThemeManager::k_settingsKey) == c.stored;
                ok = ok && QApplication::palette().color(QPalette::Window) == chosen.background;
                ok = ok && qApp->styleSheet() == manager.generateStyleSheet();
                std::exit(ok ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST(UiThemeManager, SetThemeWritesOnlyChangesAndInstallsBeforeSignalling)
{
    resetTheme("Light");
    ThemeManager &manager = ThemeManager::instance();
    // resetTheme may have written the key, so it is removed to make a later write visible.
    QSettings().remove(ThemeManager::k_settingsKey);

    struct Seen
    {
        QColor window;
        QString styleSheet;
        QVariant stored;
    };
    QList<Seen> seen;
    // Declared after seen and so destroyed before it: the connection ends with context, and the
    // manager, which outlives the test, cannot call a lambda whose list is gone.
    QObject context;
    QObject::connect(&manager, &ThemeManager::themeChanged, &context, [&seen] {
        // The values are read inside the slot, so they show what was installed and stored at the
        // moment of the signal, not afterwards.
        seen.append({QApplication::palette().color(QPalette::Window), qApp->styleSheet(),
                     QSettings().value(ThemeManager::k_settingsKey)});
    });

    // Ignored names and the current theme change nothing, not even the stored key.
    for (std::string_view ignored : {"Light", "light", "DARK", "", "Blue", "Dark "})
        manager.setTheme(ignored);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(QSettings().contains(ThemeManager::k_settingsKey));
    EXPECT_EQ(manager.palette().name, "Light");

    manager.setTheme("Dark");
    // The repeated Dark is no change, so three calls give two entries in seen.
    manager.setTheme("Dark");
    manager.setTheme("Light");
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].window, UiTheme::k_themes[0].background);
    EXPECT_TRUE(seen[0].styleSheet.startsWith(QStringLiteral("QWidget { background-color: rgba(26,27,29,255); }")));
    EXPECT_EQ(seen[0].stored, QVariant(QStringLiteral("Dark")));
    EXPECT_EQ(seen[1].window, UiTheme::k_themes[1].background);
    EXPECT_TRUE(seen[1].styleSheet.startsWith(QStringLiteral("QWidget { background-color: rgba(250,251,252,255); }")));
    EXPECT_EQ(seen[1].stored, QVariant(QStringLiteral("Light")));
}

TEST(UiThemeManager, ApplicationPaletteMapsRoles)
{
    resetTheme("Dark");
    const UiTheme::Palette &p = UiTheme::k_themes[0];
    const QPalette pal = QApplication::palette();
    // The disabled group dims its text roles to textDisabled but keeps the normal window
    // background; the Inactive row shows that roles are not set for Active alone.
    const struct
    {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        QColor expected;
    } cases[] = {
        {QPalette::Active, QPalette::Window, p.background},       {QPalette::Inactive, QPalette::WindowText, p.text},
        {QPalette::Active, QPalette::Base, p.base},               {QPalette::Active, QPalette::AlternateBase, p.surface},
        {QPalette::Active, QPalette::Text, p.text},               {QPalette::Active, QPalette::Button, p.surface},
        {QPalette::Active, QPalette::ButtonText, p.text},         {QPalette::Active, QPalette::Highlight, p.highlight},
        {QPalette::Active, QPalette::HighlightedText, p.textOnAccent},
        {QPalette::Active, QPalette::ToolTipBase, p.surface},     {QPalette::Active, QPalette::ToolTipText, p.text},
        {QPalette::Active, QPalette::PlaceholderText, p.textDisabled},
        {QPalette::Active, QPalette::Mid, p.border},              {QPalette::Active, QPalette::Dark, p.border},
        {QPalette::Disabled, QPalette::Text, p.textDisabled},     {QPalette::Disabled, QPalette::ButtonText, p.textDisabled},
        {QPalette::Disabled, QPalette::WindowText, p.textDisabled}, {QPalette::Disabled, QPalette::Window, p.background},
        {QPalette::Active, QPalette::Link, p.accent},             {QPalette::Active, QPalette::LinkVisited, p.accent},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pal.color(c.group, c.role), c.expected) << int(c.group) << " " << int(c.role);
    resetTheme("Light");
}

TEST(UiThemeManager, PaperworkTintSignalsOnceAndReachesAppOnlyAtNextInstall)
{
    resetTheme("Dark");
    ThemeManager &manager = ThemeManager::instance();
    QSignalSpy spy(&manager, &ThemeManager::themeChanged);
    const QString sheetBefore = qApp->styleSheet();

    manager.setPaperworkTint(true);
    manager.setPaperworkTint(true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(manager.palette().name, "Dark");
    // This is 0x1a1b1d after the tint: red 26 becomes 22, green 27 becomes 23 and blue 29 stays.
    EXPECT_EQ(manager.palette().background, QColor(0x16171d));
    EXPECT_EQ(manager.palette().error, ThemeManager::tintColor(UiTheme::k_themes[0].error));
    // The installed palette and sheet stay as they were.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), UiTheme::k_themes[0].background);
    EXPECT_EQ(qApp->styleSheet(), sheetBefore);

    // A theme switch carries the tint and installs it.
    manager.setTheme("Light");
    EXPECT_EQ(manager.palette().name, "Light");
    EXPECT_EQ(manager.palette().background, ThemeManager::tintColor(UiTheme::k_themes[1].background));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), manager.palette().background);
    EXPECT_TRUE(qApp->styleSheet().contains(UiTheme::rgba(manager.palette().background)));

    manager.setPaperworkTint(false);
    // Tint on, theme switch and tint off make three signals; the repeated tint call added none.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(manager.palette().background, UiTheme::k_themes[1].background);
}
