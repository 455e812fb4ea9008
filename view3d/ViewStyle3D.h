#pragma once

#include <QColor>
#include <QObject>

#include <functional>

namespace VRO {

// How a 3D view's scene is told to draw: the backdrop (the theme's, else the
// widget's own window colour), the post effects the headless exports switch
// off, and whether greyed-out categories are drawn translucent.
class ViewStyle3D : public QObject
{
    Q_OBJECT

public:
    // `fallback` is the backdrop while the theme gives none.
    explicit ViewStyle3D(std::function<QColor()> fallback, QObject *parent = nullptr);

    QColor background() const;

    bool effectsEnabled() const { return m_effectsEnabled; }
    void setEffectsEnabled(bool on);

    bool categoryFadeActive() const { return m_categoryFadeActive; }
    // Reads the category filters again: a fade is on while any category
    // shows its other items translucent.
    void updateCategoryFade();

Q_SIGNALS:
    // The theme changed; the backdrop may be another.
    void backgroundChanged();
    void effectsEnabledChanged();
    void categoryFadeActiveChanged();

private:
    std::function<QColor()> m_fallback;
    bool m_effectsEnabled = true;
    bool m_categoryFadeActive = false;
};

} // namespace VRO
