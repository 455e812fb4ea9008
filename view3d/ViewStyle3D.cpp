/*
 * Holds the drawing choices of a 3D view and signals when one changes, so that Viewport3D can bake
 * again or tell its scene.
 */
#include "view3d/ViewStyle3D.h"

#include "render2d/providers/CategoryVisibility.h"
#include "widgets/theme/ThemeManager.h"

namespace VRO {

ViewStyle3D::ViewStyle3D(std::function<QColor()> fallback, QObject *parent)
    : QObject(parent)
    , m_fallback(std::move(fallback))
{
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ViewStyle3D::backgroundChanged);
}

QColor ViewStyle3D::background() const
{
    // Asked anew at each call; with neither a valid theme colour nor a fallback, the result is an
    // invalid QColor.
    const QColor themed = ThemeManager::instance().palette().background;
    return themed.isValid() || !m_fallback ? themed : m_fallback();
}

void ViewStyle3D::setEffectsEnabled(bool on)
{
    // Viewport3D drops its hidden-line art on this signal, so an unchanged value must not send it.
    if (on == m_effectsEnabled)
        return;
    m_effectsEnabled = on;
    Q_EMIT effectsEnabledChanged();
}

void ViewStyle3D::updateCategoryFade()
{
    const CategoryFilterSettings *filters = CategoryFilterSettings::instance();
    bool fade = false;
    for (const auto category : {CategoryFilterSettings::DesignLayers, CategoryFilterSettings::ObjectTypes,
                                CategoryFilterSettings::Departments})
        fade = fade || filters->mode(category) == CategoryFilterSettings::ActiveAndTranslucentOthers;
    // One translucent category of the three is enough; a second one changes nothing and sends no
    // signal.
    if (fade == m_categoryFadeActive)
        return;
    m_categoryFadeActive = fade;
    Q_EMIT categoryFadeActiveChanged();
}

} // namespace VRO
