/*
 * Derives one font per role from the application font and hands out copies. The step and weight of
 * a role travel packed in roleToken, and rebuild reads them back through roleStep and roleWeight.
 * A new base family rebuilds the table before fontsChanged is emitted, so listeners already read
 * the new fonts; calling rebuild directly emits nothing.
 */
#include "widgets/theme/FontManager.h"

#include <QApplication>

#include <algorithm>

namespace VRO {

namespace {

struct RoleEntry
{
    int step;
    int weight;
};

// Indexed by Role, so the order must follow the enum.
constexpr std::array<RoleEntry, FontManager::k_roleCount> k_roleEntries = {{
    {5, 600}, {2, 600}, {1, 600}, {0, 400}, {-1, 400}, {0, 400}, {0, 400}, {-1, 400},
}};

} // namespace

FontManager::FontManager()
{
    rebuild();
}

FontManager *FontManager::instance()
{
    static FontManager manager;
    return &manager;
}

qint64 FontManager::roleToken(int role)
{
    const RoleEntry entry = role >= 0 && role < k_roleCount ? k_roleEntries[std::size_t(role)] : RoleEntry{0, 400};
    // The cast to quint32 stops a negative step from spreading its sign into the weight: -1 fills
    // only the low half, as 0xffffffff.
    return (qint64(entry.weight) << 32) | qint64(quint32(qint32(entry.step)));
}

int FontManager::roleStep(int role)
{
    return qint32(quint32(quint64(roleToken(role)) & 0xffffffffu));
}

int FontManager::roleWeight(int role)
{
    return int(roleToken(role) >> 32);
}

QFont FontManager::font(int role) const
{
    if (role < 0 || role >= k_roleCount)
        return QApplication::font();
    return m_fonts[std::size_t(role)];
}

void FontManager::setBaseFamily(const QString &family)
{
    if (family == m_baseFamily)
        return;
    m_baseFamily = family;
    rebuild();
    emit fontsChanged();
}

void FontManager::rebuild()
{
    const QFont application = QApplication::font();
    for (int role = 0; role < k_roleCount; ++role) {
        QFont font = application;
        if (!m_baseFamily.isEmpty())
            font.setFamily(m_baseFamily);
        const int step = roleStep(role);
        // A QFont is sized in points or in pixels, and the unused one reads -1. At 9 points,
        // Display becomes 14 and Caption 8.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(std::max(1.0, font.pointSizeF() + step));
        else if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, font.pixelSize() + step));
        font.setWeight(QFont::Weight(roleWeight(role)));
        m_fonts[std::size_t(role)] = font;
    }
}

} // namespace VRO
