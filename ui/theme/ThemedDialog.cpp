/*
 * Each paint reads the active palette afresh, so a theme change needs only a repaint.
 */
#include "ui/theme/ThemedDialog.h"

#include "ui/theme/ThemeManager.h"

#include <QPainter>

namespace VRO {

ThemedDialog::ThemedDialog(QWidget *parent)
    : QDialog(parent)
{
    // Connected through a virtual member, so a subclass's override is what runs.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ThemedDialog::onThemeChanged);
}

void ThemedDialog::onThemeChanged()
{
    update();
}

void ThemedDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::instance().palette().background);
}

} // namespace VRO
