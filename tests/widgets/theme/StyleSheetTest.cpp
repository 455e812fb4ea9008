/*
 * Checks the style sheet ThemeManager generates in two ways: as text, by looking for exact rules
 * built from palette colours and fonts, and as pixels, by grabbing widgets and comparing their
 * images between states. Expected rules are formatted with UiTheme::rgba and UiTheme::fontCss, and
 * fontCss is itself held to literal strings in a separate test. Theme, tint and base font family
 * live in process-wide managers, so tests set the theme they need, and those that loop over the
 * themes end on Light.
 */
#include "widgets/theme/FontManager.h"
#include "widgets/theme/ThemeManager.h"

#include "ui/UiTestSupport.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>

using namespace VRO;

namespace {

// The tint goes off first because a theme switch installs the palette with whatever tint is set.
// When name is already current, setTheme sends no signal and stores nothing, so the call then just
// clears the tint.
void resetTheme(std::string_view name)
{
    ThemeManager::instance().setPaperworkTint(false);
    ThemeManager::instance().setTheme(name);
}

} // namespace

TEST(UiStyleSheet, NineTemplatesJoinedByNewlines)
{
    resetTheme("Dark");
    const QString sheet = ThemeManager::instance().generateStyleSheet();
    // Eight line breaks make nine parts, which holds only while each template is a single line
    // without a break at its end.
    EXPECT_EQ(sheet.count(QLatin1Char('\n')), 8);
    EXPECT_FALSE(sheet.endsWith(QLatin1Char('\n')));
    const QStringList parts = sheet.split(QLatin1Char('\n'));
    ASSERT_EQ(parts.size(), 9);
    const char *firstSelectors[] = {"QWidget {",        "QMenuBar {",   "QPushButton {",
                                    "QLineEdit, QSpinBox", "QListWidget, QListView", "QSplitter::handle {",
                                    "QDockWidget {",    "QToolBar#document-tab-toolbar {", "QLabel#vro-section-header {"};
    // Matching part i with selector i fixes the order of the templates too; in a style sheet a
    // later rule wins over an earlier one of equal specificity.
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(parts[i].startsWith(QLatin1String(firstSelectors[i]))) << i << ": " << parts[i].left(40).toStdString();
    EXPECT_TRUE(sheet.startsWith(QStringLiteral("QWidget { background-color: rgba(26,27,29,255); }")));
}

TEST(UiStyleSheet, RulesCarryPaletteRolesAndRoleFonts)
{
    for (const UiTheme::Palette &p : UiTheme::k_themes) {
        resetTheme(p.name);
        SCOPED_TRACE(std::string(p.name));
        const QString sheet = ThemeManager::instance().generateStyleSheet();
        const auto c = [](const QColor &color) { return UiTheme::rgba(color); };
        const FontManager *fonts = FontManager::instance();
        // Rules are compared as complete strings, so a changed space or property order fails too.
        // One arg() call takes all values together, which keeps a percent sign inside a font
        // declaration from being read as a placeholder. Where %1 occurs twice, as in the primary
        // button, both places get the same colour.
        const QString expected[] = {
            QStringLiteral("QToolTip { background-color: %1; color: %2; border: 1px solid %3; padding: 2px 4px; }")
                .arg(c(p.surface), c(p.text), c(p.border)),
            QStringLiteral("QMenu::item:disabled { color: %1; }").arg(c(p.textDisabled)),
            QStringLiteral("QPushButton#vro-primary { background-color: %1; color: %2; border: 1px solid %1; }")
                .arg(c(p.highlight), c(p.textOnAccent)),
            QStringLiteral("QPushButton#vro-primary:hover { background-color: %1; border-color: %1; }")
                .arg(c(p.highlightHover)),
            QStringLiteral("QComboBox:focus { border: 1px solid %1; }").arg(c(p.focusRing)),
            QStringLiteral("QScrollBar::handle:vertical:hover { background: %1; }").arg(c(p.textSecondary)),
            QStringLiteral("QDockWidget::title { background-color: %1; padding: 4px 8px; %2 color: %3; }")
                .arg(c(p.surface), UiTheme::fontCss(fonts->font(FontManager::DockTitle)), c(p.text)),
            QStringLiteral("QTabBar#document-tabs::tab:selected { background: %1; color: %2; border-top: 2px solid %3; }")
                .arg(c(p.base), c(p.text), c(p.highlight)),
            QStringLiteral("QLabel#vro-section-header { color: %1; %2 background: transparent; }")
                .arg(c(p.text), UiTheme::fontCss(fonts->font(FontManager::SectionHeader))),
            QStringLiteral("QLabel#vro-small-label { color: %1; %2 background: transparent; }")
                .arg(c(p.textSecondary), UiTheme::fontCss(fonts->font(FontManager::FormLabel))),
            QStringLiteral("QFrame#vro-h-separator { color: %1; background: transparent; }").arg(c(p.border)),
        };
        for (const QString &rule : expected)
            EXPECT_TRUE(sheet.contains(rule)) << rule.toStdString();
    }
    resetTheme("Light");
}

// An unticked check box or radio button shows its indicator, and ticking it
// changes the indicator, in every theme.
TEST(UiStyleSheet, ACheckBoxShowsItsBoxUntickedAndTicked)
{
    for (const UiTheme::Palette &p : UiTheme::k_themes)
        for (const bool radio : {false, true}) {
        resetTheme(p.name);
        SCOPED_TRACE(std::string(p.name) + (radio ? " radio button" : " check box"));
        QWidget host;
        // The sheet is set on the host itself, so the result does not hang on what the application
        // has installed.
        host.setStyleSheet(ThemeManager::instance().generateStyleSheet());
        host.resize(160, 30);
        QAbstractButton *box = radio ? static_cast<QAbstractButton *>(new QRadioButton(QStringLiteral("Uniform"), &host))
                                     : new QCheckBox(QStringLiteral("Don't show this again"), &host);
        box->move(4, 4);
        box->resize(150, 22);
        // The host is never shown, so polishing is asked for by hand before the grab.
        host.ensurePolished();
        box->ensurePolished();
        const QImage unticked = host.grab().toImage();
        box->setChecked(true);
        const QImage ticked = host.grab().toImage();
        // The indicator sits at the box's left; the host's own colour is
        // read where nothing is drawn.
        const QColor ground = unticked.pixelColor(unticked.width() - 2, unticked.height() - 2);
        int drawn = 0;
        int changed = 0;
        // Rows 4 to 25 and columns 4 to 21 are the left end of the box, 22 by 18 or 396 pixels, of
        // which more than 30 must differ. Each comparison adds 1 or 0 to its count.
        for (int y = 4; y < 26; ++y)
            for (int x = 4; x < 22; ++x) {
                drawn += unticked.pixelColor(x, y) != ground;
                changed += unticked.pixel(x, y) != ticked.pixel(x, y);
            }
        EXPECT_GT(drawn, 30) << "the unticked box is not drawn";
        EXPECT_GT(changed, 30) << "ticking does not change the box";
        if (auto *check = qobject_cast<QCheckBox *>(box)) {
            // Mixed targets read as neither unticked nor ticked.
            check->setTristate(true);
            check->setCheckState(Qt::PartiallyChecked);
            // The box was ticked just before, so both comparisons are needed: differing from
            // unticked would also hold for a box that still looks ticked.
            const QImage mixed = host.grab().toImage();
            int fromUnticked = 0;
            int fromTicked = 0;
            for (int y = 4; y < 26; ++y)
                for (int x = 4; x < 22; ++x) {
                    fromUnticked += mixed.pixel(x, y) != unticked.pixel(x, y);
                    fromTicked += mixed.pixel(x, y) != ticked.pixel(x, y);
                }
            EXPECT_GT(fromUnticked, 20) << "a mixed box looks unticked";
            EXPECT_GT(fromTicked, 20) << "a mixed box looks ticked";
        }
    }
    resetTheme("Light");
}

TEST(UiStyleSheet, FontDeclarations)
{
    QFont points(QStringLiteral("DejaVu Sans"));
    points.setPointSizeF(11);
    points.setWeight(QFont::DemiBold);
    QFont fractional = points;
    fractional.setPointSizeF(8.25);
    fractional.setWeight(QFont::Normal);
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(12);
    pixels.setWeight(QFont::Normal);
    // Point sizes are written with one decimal and pixel sizes as whole numbers. 8.25 lies exactly
    // halfway and must go up to 8.3, where rounding half to even would give 8.2.
    const struct
    {
        QFont font;
        const char *css;
    } cases[] = {
        {points, "font-size:11.0pt;font-weight:600;"},
        {fractional, "font-size:8.3pt;font-weight:400;"},
        {pixels, "font-size:12px;font-weight:400;"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UiTheme::fontCss(c.font), QString::fromLatin1(c.css));
}

TEST(UiStyleSheet, FontChangeRegeneratesSheetAndSignalsWithoutTouchingPalette)
{
    resetTheme("Dark");
    ThemeManager &manager = ThemeManager::instance();
    manager.setPaperworkTint(true);
    // The spy starts after the tint is switched on, so that signal is not counted.
    QSignalSpy spy(&manager, &ThemeManager::themeChanged);
    const QColor windowBefore = QApplication::palette().color(QPalette::Window);

    FontManager::instance()->setBaseFamily(QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(qApp->styleSheet(), manager.generateStyleSheet());
    // The tint is on, so the new sheet writes tinted colours; the palette stays.
    EXPECT_TRUE(qApp->styleSheet().startsWith(
        QStringLiteral("QWidget { background-color: %1; }").arg(UiTheme::rgba(manager.palette().background))));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), windowBefore);

    FontManager::instance()->setBaseFamily(QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(spy.count(), 1);
    // Drops the serif family so that later tests do not inherit it; being a real change, it
    // signals again.
    FontManager::instance()->setBaseFamily(QString());
    EXPECT_EQ(spy.count(), 2);
    resetTheme("Light");
}

TEST(UiStyleSheet, PrimaryButtonHoverAndPressedColours)
{
    for (const UiTheme::Palette &p : UiTheme::k_themes) {
        resetTheme(p.name);
        // The label is a space, so the centre pixel is the button's fill and not part of a letter.
        // With no parent, the button takes its rules from the application's sheet.
        QPushButton button(QStringLiteral(" "));
        button.setObjectName(QStringLiteral("vro-primary"));
        button.resize(80, 30);
        button.show();
        const auto centre = [&button] {
            const QImage image = button.grab().toImage();
            return QColor(image.pixel(image.width() / 2, image.height() / 2));
        };
        EXPECT_EQ(centre(), p.highlight);
        // Two moves make sure the pointer really travels over the button; the last one ends at its
        // centre, (40, 15) in a button of 80 by 30.
        QTest::mouseMove(&button, QPoint(70, 25));
        QTest::mouseMove(&button, QPoint(40, 15));
        QCoreApplication::processEvents();
        EXPECT_EQ(centre(), p.highlightHover);
        // The pointer is still over the button, so the pressed colour has to win over the hover
        // colour here.
        button.setDown(true);
        EXPECT_EQ(centre(), p.highlight);
    }
    resetTheme("Light");
}

// A text-only tool button (the DMX patch bar's Apply) that cannot be pressed
// reads as such: its text turns to the theme's disabled colour.
TEST(UiStyleSheet, ADisabledToolButtonLooksDisabled)
{
    for (const UiTheme::Palette &p : UiTheme::k_themes) {
        resetTheme(p.name);
        SCOPED_TRACE(std::string(p.name));
        QWidget host;
        host.setStyleSheet(ThemeManager::instance().generateStyleSheet());
        host.resize(120, 30);
        auto *button = new QToolButton(&host);
        button->setText(QStringLiteral("Apply"));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Auto-raise leaves the button without a frame while the pointer is elsewhere, so the
        // pixels that differ from the ground are text.
        button->setAutoRaise(true);
        button->move(4, 4);
        button->resize(100, 22);
        host.ensurePolished();
        button->ensurePolished();
        const QImage enabled = host.grab().toImage();
        button->setEnabled(false);
        const QImage disabled = host.grab().toImage();
        // At a device pixel ratio of 1 this is pixel (118, 28), outside the button, which ends at
        // column 103 and row 25.
        const QColor ground = enabled.pixelColor(enabled.width() - 2, enabled.height() - 2);
        int glyphs = 0;
        int greyed = 0;
        for (int y = 4; y < 26; ++y)
            for (int x = 4; x < 104; ++x) {
                // Background pixels are left out so that they cannot water down the share: with
                // 100 text pixels, at least 51 must change.
                if (enabled.pixelColor(x, y) == ground)
                    continue;
                ++glyphs;
                greyed += enabled.pixel(x, y) != disabled.pixel(x, y);
            }
        EXPECT_GT(glyphs, 20) << "the button's text is not drawn";
        EXPECT_GT(greyed, glyphs / 2) << "the disabled button looks like the enabled one";
        const QString sheet = ThemeManager::instance().generateStyleSheet();
        EXPECT_TRUE(sheet.contains(QStringLiteral("QToolButton:disabled { color: %1; }").arg(UiTheme::rgba(p.textDisabled))));
    }
    resetTheme("Light");
}
