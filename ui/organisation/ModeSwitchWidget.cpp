/*
 * Offers two mutually exclusive text buttons, Design and Paperwork, and announces the user's
 * choice through modeSelected. The field current holds the mode last chosen or set, and comparing
 * against it decides whether a toggle is news. Colours and the shared button width are recomputed
 * on every theme change.
 */
#include "ui/organisation/ModeSwitchWidget.h"

#include "widgets/theme/ThemeManager.h"

#include <QFontMetrics>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

ModeSwitchWidget::ModeSwitchWidget(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto make = [this](const QString &text, const char *name, Mode mode) {
        auto *button = new QToolButton(this);
        button->setText(text);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setCheckable(true);
        // Auto-exclusive buttons with the same parent release each other, and a click on the
        // checked one leaves it checked.
        button->setAutoExclusive(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(button, &QToolButton::toggled, this, [this, mode](bool on) { toggled(mode, on); });
        return button;
    };
    design = make(tr("Design"), "mode-design", Design);
    paperwork = make(tr("Paperwork"), "mode-paperwork", Paperwork);
    layout->addWidget(design);
    layout->addSpacing(2);
    layout->addWidget(paperwork);
    design->setChecked(true);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ModeSwitchWidget::applyTheme);
    applyTheme();
}

// A switch toggles both buttons; the released one arrives with on false and is dropped. The mode
// is stored before the signal, so a slot that calls setMode() with it returns at once.
void ModeSwitchWidget::toggled(Mode mode, bool on)
{
    if (!on || current == mode)
        return;
    current = mode;
    emit modeSelected(mode);
}

// Changes the mode from code without emitting modeSelected. Any value other than Design counts as
// Paperwork.
void ModeSwitchWidget::setMode(Mode mode)
{
    const Mode wanted = mode == Design ? Design : Paperwork;
    if (wanted == current)
        return;
    // Stored first, so the toggle handler finds nothing to announce.
    current = wanted;
    (wanted == Design ? design : paperwork)->setChecked(true);
}

void ModeSwitchWidget::applyTheme()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    using UiTheme::rgba;
    // The checked rule stands after the hover rule, so a checked button keeps its selection
    // colours under the pointer.
    const QString sheet =
        QStringLiteral("QToolButton {  border: 1px solid %1;  border-radius: 4px;  padding: 1px 4px;  color: %2;  "
                       "background: %3;}QToolButton:hover { color: %4; background: %5; }QToolButton:checked {  "
                       "color: %6;  background: %7;  border: 1px solid %8;}")
            .arg(rgba(p.border), rgba(p.textSecondary), rgba(p.surface), rgba(p.text), rgba(p.hover),
                 rgba(p.text), rgba(p.selection), rgba(p.accent));
    const QFontMetrics metrics(paperwork->font());
    // Both buttons get the width of the longer label plus 16 pixels: labels of 40 and 62 give 78
    // each.
    const int width = std::max(metrics.horizontalAdvance(design->text()), metrics.horizontalAdvance(paperwork->text())) + 16;
    for (QToolButton *button : {design, paperwork}) {
        button->setStyleSheet(sheet);
        button->setFixedWidth(width);
    }
}

} // namespace VRO
