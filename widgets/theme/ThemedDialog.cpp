/*
 * Ties a dialog to the theme: on themeChanged the subclass hook runs first, then a repaint is
 * scheduled that reads the new background; construction does not call the hook.
 */
#include "widgets/theme/ThemedDialog.h"

#include "widgets/theme/ThemeManager.h"

#include <QPainter>

namespace VRO {

ThemedDialog::ThemedDialog(QWidget *parent)
    : QDialog(parent)
{
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ThemedDialog::handleThemeChanged);
}

void ThemedDialog::onThemeChanged() {}

void ThemedDialog::handleThemeChanged()
{
    onThemeChanged();
    update();
}

void ThemedDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), height()), ThemeManager::instance().palette().background);
}

} // namespace VRO
