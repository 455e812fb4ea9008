// The application style sheet, generated from the active palette and the
// role fonts.
#include "widgets/theme/FontManager.h"
#include "widgets/theme/ThemeManager.h"

#include <QStringList>

namespace VRO {

namespace {

// Palette colours go in as rgba text so that their alpha survives: the dark theme's hover colour
// becomes "rgba(255,255,255,24)", where a bare "#ffffff" would paint solid white.
QString c(const QColor &color)
{
    return UiTheme::rgba(color);
}

// The declarations end in a semicolon, so a rule can put them straight before its next property.
// The font is looked up each time the sheet is built, which is why a font change needs a new
// sheet.
QString roleFont(int role)
{
    return UiTheme::fontCss(FontManager::instance()->font(role));
}

} // namespace

// Builds the text from m_active and the current role fonts and sets nothing itself; the callers
// hand it to the application. m_active has to be up to date first, so a theme change runs
// recomputeActive() before this. The order of the blocks counts: of two matching rules with equal
// weight the later wins, so the general QWidget rule stands first.
QString ThemeManager::generateStyleSheet() const
{
    const UiTheme::Palette &p = m_active;
    // Each block numbers its placeholders afresh: %4 is the border in the menu block and the focus
    // ring in the field block. A new colour goes at the end of its own block's arguments, and a
    // block's values are filled in by one arg() call.
    QStringList parts;

    // A type selector also matches subclasses, so the QWidget rule reaches every widget. Labels
    // are made transparent right after it, or each would paint a box in the window colour over the
    // surface it sits on.
    parts << QStringLiteral("QWidget { background-color: %1; }"
                            "QLabel { background: transparent; color: %2; }"
                            "QToolTip { background-color: %3; color: %2; border: 1px solid %4; padding: 2px 4px; }")
                 .arg(c(p.background), c(p.text), c(p.surface), c(p.border));

    // The selection colour is translucent (alpha 71 in the dark theme, 51 in the light), so a
    // selected entry keeps the normal text colour. The disabled rule follows the selected one, so
    // an entry that is both still gets the disabled text colour.
    parts << QStringLiteral("QMenuBar { background-color: %1; color: %2; }"
                            "QMenuBar::item { padding: 4px 8px; background: transparent; }"
                            "QMenuBar::item:selected { background: %3; border-radius: 3px; }"
                            "QMenu { background-color: %1; color: %2; border: 1px solid %4; padding: 4px; }"
                            "QMenu::item { background-color: transparent; color: %2; padding: 4px 24px; border-radius: 3px; }"
                            "QMenu::item:selected { background-color: %3; color: %2; }"
                            "QMenu::item:disabled { color: %5; }"
                            "QMenu::separator { height: 1px; background: %4; margin: 4px 8px; }"
                            "QStatusBar { background-color: %1; color: %2; }"
                            "QStatusBar::item { border: none; }"
                            "QMainWindow::separator { background: %4; width: 2px; height: 2px; }")
                 .arg(c(p.surface), c(p.text), c(p.selection), c(p.border), c(p.textDisabled));

    // A pressed button is usually hovered as well; both rules then match with equal weight and the
    // later :pressed decides the fill. So a primary button turns to highlightHover under the
    // pointer and back to highlight while pressed. For tool buttons :checked stands after both,
    // which keeps a checked one in the border colour. The "vro-primary" rules match by object name
    // and outweigh the plain QPushButton ones.
    parts << QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 3px; padding: 4px 14px; }"
                            "QPushButton:hover { background-color: %4; }"
                            "QPushButton:pressed { background-color: %5; }"
                            "QPushButton:disabled { color: %6; }"
                            "QPushButton#vro-primary { background-color: %7; color: %8; border: 1px solid %7; }"
                            "QPushButton#vro-primary:hover { background-color: %9; border-color: %9; }"
                            "QPushButton#vro-primary:pressed { background-color: %7; }"
                            "QToolButton { background: transparent; border: none; color: %2; border-radius: 3px; }"
                            "QToolButton:hover { background: %4; }"
                            "QToolButton:pressed { background: %5; }"
                            "QToolButton:checked { background: %3; }"
                            // A button the user cannot press reads so, not as the one beside it.
                            "QToolButton:disabled { color: %6; }")
                 .arg(c(p.surface), c(p.text), c(p.border), c(p.hover), c(p.pressed), c(p.textDisabled),
                      c(p.highlight), c(p.textOnAccent), c(p.highlightHover));

    // Focus changes only the colour of the one-pixel border, so a field keeps its size and its
    // text does not shift. The drop-down list of a combo box is a view of its own: its two-part
    // selector outweighs the plain QListView rule of the next block, so it keeps the surface fill
    // and the border that rule would take away.
    parts << QStringLiteral("QLineEdit, QSpinBox, QDoubleSpinBox, QPlainTextEdit, QTextEdit { background-color: %1; color: %2; border: 1px solid %3; border-radius: 3px; padding: 1px 4px; }"
                            "QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid %4; }"
                            "QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled { color: %5; }"
                            "QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button, QDoubleSpinBox::down-button { background-color: %1; border: none; width: 16px; }"
                            "QComboBox { background-color: %1; color: %2; border: 1px solid %3; border-radius: 3px; padding: 1px 4px; }"
                            "QComboBox:focus { border: 1px solid %4; }"
                            "QComboBox::drop-down { border: none; width: 18px; }"
                            "QComboBox QAbstractItemView { background-color: %6; color: %2; selection-background-color: %7; border: 1px solid %3; outline: none; }")
                 .arg(c(p.base), c(p.text), c(p.border), c(p.focusRing), c(p.textDisabled), c(p.surface), c(p.selection));

    // Hover stands before selected, so a selected row under the pointer keeps the selection fill.
    // The mixed check box gradient runs top to bottom, and stops 0.01 apart give nearly hard
    // edges: the bar spans 0.35 to 0.65 of the height, about 4 of 13 pixels. The radio ring is 12
    // pixels plus a border of 1 on both sides, 14 in all, so a radius of 7 makes it round. Its dot
    // is solid to half the gradient's radius and gone by 0.6.
    parts << QStringLiteral("QListWidget, QListView, QTreeWidget, QTreeView { background-color: %1; color: %2; border: none; outline: none; }"
                            "QListWidget::item, QTreeWidget::item, QTreeView::item { padding: 2px 4px; }"
                            "QListWidget::item:hover, QTreeWidget::item:hover, QTreeView::item:hover { background-color: %3; }"
                            "QListWidget::item:selected, QListView::item:selected, QTreeWidget::item:selected, QTreeView::item:selected { background-color: %4; color: %2; }"
                            "QHeaderView::section { background-color: %5; color: %2; border: none; padding: 2px 4px; }"
                            "QCheckBox { color: %2; spacing: 4px; background: transparent; }"
                            // The box is drawn by the sheet: a rule that only sized it
                            // left an unticked box invisible.
                            "QCheckBox::indicator { width: 13px; height: 13px; border: 1px solid %6; border-radius: 2px; background-color: %1; }"
                            "QCheckBox::indicator:checked { background-color: %7; border: 1px solid %7; }"
                            // Mixed targets: a bar across the box, or it reads as unticked.
                            "QCheckBox::indicator:indeterminate { border: 1px solid %7; background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 %1, stop: 0.34 %1, stop: 0.35 %7, stop: 0.65 %7, stop: 0.66 %1, stop: 1 %1); }"
                            "QCheckBox::indicator:disabled { background-color: %5; }"
                            "QRadioButton { color: %2; spacing: 4px; background: transparent; }"
                            // As with the check box: the sheet draws the ring, or an unpicked choice shows nothing.
                            "QRadioButton::indicator { width: 12px; height: 12px; border: 1px solid %6; border-radius: 7px; background-color: %1; }"
                            "QRadioButton::indicator:checked { border: 1px solid %7; background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %7, stop: 0.5 %7, stop: 0.6 %1, stop: 1 %1); }"
                            "QRadioButton::indicator:disabled { background-color: %5; }")
                 .arg(c(p.base), c(p.text), c(p.hover), c(p.selection), c(p.surface), c(p.textSecondary), c(p.highlight));

    // The slider handle is 12 pixels high on a groove of 4; the margin of -4 lets it reach past
    // the groove above and below (4 + 4 + 4 = 12). Its radius of 6 is half its size, so it is
    // round. The zero-sized line parts remove the scroll bars' arrow buttons, and the minimum
    // lengths keep a handle large enough to grab in very long content.
    parts << QStringLiteral("QSplitter::handle { background-color: %1; }"
                            "QSlider::groove:horizontal { background: %1; height: 4px; border-radius: 2px; margin: 0; }"
                            "QSlider::sub-page:horizontal { background: %2; height: 4px; border-radius: 2px; }"
                            "QSlider::handle:horizontal { background: %2; width: 12px; height: 12px; margin: -4px 0; border-radius: 6px; }"
                            "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                            "QScrollBar::handle:vertical { background: %1; min-height: 24px; border-radius: 4px; }"
                            "QScrollBar::handle:vertical:hover { background: %3; }"
                            "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }"
                            "QScrollBar::handle:horizontal { background: %1; min-width: 24px; border-radius: 4px; }"
                            "QScrollBar::handle:horizontal:hover { background: %3; }"
                            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; background: none; border: none; }"
                            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                 .arg(c(p.border), c(p.highlight), c(p.textSecondary));

    // %3 is not a colour but the DockTitle size and weight. Colours and fonts are both plain
    // strings, so swapped arguments would still compile.
    parts << QStringLiteral("QDockWidget { color: %1; titlebar-close-icon: none; titlebar-normal-icon: none; }"
                            "QDockWidget::title { background-color: %2; padding: 4px 8px; %3 color: %1; }")
                 .arg(c(p.text), c(p.surface), roleFont(FontManager::DockTitle));

    // These rules match by object name, so a renamed tab bar or tool bar falls back to the general
    // rules. The selected tab takes the base colour, the same fill as lists and text fields.
    parts << QStringLiteral("QToolBar#document-tab-toolbar { background: %1; border: none; padding: 0; }"
                            "QTabBar#document-tabs { background: transparent; border: none; }"
                            "QTabBar#document-tabs::tab { background: %1; color: %2; border: none; padding: 2px 8px; min-height: 18px; }"
                            "QTabBar#document-tabs::tab:selected { background: %3; color: %4; border-top: 2px solid %5; }"
                            "QTabBar#document-tabs::tab:hover:!selected { color: %4; }")
                 .arg(c(p.surface), c(p.textSecondary), c(p.base), c(p.text), c(p.highlight));

    // Form labels and small labels share %4, so a change to the FormLabel role changes both.
    parts << QStringLiteral("QLabel#vro-section-header { color: %1; %3 background: transparent; }"
                            "QLabel#vro-form-label { color: %2; %4 background: transparent; }"
                            "QLabel#vro-small-label { color: %2; %4 background: transparent; }"
                            "QFrame#vro-h-separator { color: %5; background: transparent; }")
                 .arg(c(p.text), c(p.textSecondary), roleFont(FontManager::SectionHeader),
                      roleFont(FontManager::FormLabel), c(p.border));

    // Each block holds only complete rules, so one can be added without touching its neighbours,
    // as long as its place suits the precedence.
    return parts.join(QLatin1Char('\n'));
}

} // namespace VRO
