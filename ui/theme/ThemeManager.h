#pragma once

#include "ui/theme/UiTheme.h"

#include <QObject>

namespace VRO {

// The process-wide owner of the active colour theme.
class ThemeManager : public QObject
{
    Q_OBJECT

public:
    static ThemeManager &instance();

    const UiTheme::Palette &palette() const { return m_active; }

Q_SIGNALS:
    void themeChanged();

private:
    ThemeManager();

    UiTheme::Palette m_active;
};

} // namespace VRO
