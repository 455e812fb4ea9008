/*
 * Checks how the eight role fonts are derived from the application font: a size step and a weight
 * per role, an optional base family, and a change signal. Tests that need a particular application
 * font hold an AppFontScope, because the manager works from a snapshot taken at rebuild().
 */
#include "widgets/theme/FontManager.h"

#include "ui/UiTestSupport.h"

#include <QSignalSpy>

using namespace VRO;

namespace {

// Rebuilds the role fonts from a given application font, then restores it.
class AppFontScope
{
public:
    explicit AppFontScope(const QFont &font)
        : m_saved(QApplication::font())
    {
        QApplication::setFont(font);
        FontManager::instance()->rebuild();
    }
    ~AppFontScope()
    {
        // The saved font goes back first, as rebuild() reads the application font; the other way
        // round the roles would keep the test's font.
        QApplication::setFont(m_saved);
        FontManager::instance()->rebuild();
    }

private:
    QFont m_saved;
};

} // namespace

TEST(UiFontManager, RoleTokens)
{
    const int steps[] = {5, 2, 1, 0, -1, 0, 0, -1};
    const int weights[] = {600, 600, 600, 400, 400, 400, 400, 400};
    for (int role = 0; role < 8; ++role) {
        const qint64 token = FontManager::roleToken(role);
        // The token holds the weight in its upper 32 bits and the size step in the lower 32. A
        // step of -1 is stored there as 0xffffffff, and the casts turn it back into -1.
        EXPECT_EQ(qint32(quint32(quint64(token) & 0xffffffffu)), steps[role]) << role;
        EXPECT_EQ(int(token >> 32), weights[role]) << role;
    }
    for (int outside : {-1, 8, 1000})
        EXPECT_EQ(FontManager::roleToken(outside), qint64(400) << 32) << outside;
}

TEST(UiFontManager, RoleSizesFollowPointOrPixelApplicationFont)
{
    const struct
    {
        const char *label;
        bool pixels;
        int size;
        bool bold;
        // Base size plus step, but at least 1: at 1 pt the step of -1 would give 0, and the result
        // stays 1. A bold application font leaves the role weights unchanged.
        int expected[8];
    } cases[] = {
        {"9 pt", false, 9, false, {14, 11, 10, 9, 8, 9, 9, 8}},
        {"1 pt", false, 1, false, {6, 3, 2, 1, 1, 1, 1, 1}},
        {"12 pt bold", false, 12, true, {17, 14, 13, 12, 11, 12, 12, 11}},
        {"12 px", true, 12, false, {17, 14, 13, 12, 11, 12, 12, 11}},
        {"1 px", true, 1, false, {6, 3, 2, 1, 1, 1, 1, 1}},
    };
    const int weights[] = {600, 600, 600, 400, 400, 400, 400, 400};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QFont font(QStringLiteral("DejaVu Sans"));
        if (c.pixels)
            font.setPixelSize(c.size);
        else
            font.setPointSize(c.size);
        font.setBold(c.bold);
        const AppFontScope scope(font);
        for (int role = 0; role < 8; ++role) {
            const QFont roleFont = FontManager::instance()->font(role);
            if (c.pixels) {
                EXPECT_EQ(roleFont.pixelSize(), c.expected[role]) << role;
            } else {
                EXPECT_DOUBLE_EQ(roleFont.pointSizeF(), c.expected[role]) << role;
            }
            EXPECT_EQ(int(roleFont.weight()), weights[role]) << role;
        }
    }
}

TEST(UiFontManager, OutsideRoleGivesCurrentApplicationFont)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(13);
    const AppFontScope scope(font);
    QFont later(QStringLiteral("DejaVu Serif"));
    later.setPointSize(7);
    // Set without a rebuild, so the roles still stand at 13 while an outside role already reports
    // the new 7 pt font.
    QApplication::setFont(later);
    for (int outside : {-1, 8, 99})
        EXPECT_EQ(FontManager::instance()->font(outside), QApplication::font()) << outside;
    // The role fonts are the snapshot of the last rebuild.
    EXPECT_DOUBLE_EQ(FontManager::instance()->font(FontManager::Body).pointSizeF(), 13);
}

TEST(UiFontManager, BaseFamilySignalsOnlyOnChange)
{
    FontManager *fonts = FontManager::instance();
    QSignalSpy spy(fonts, &FontManager::fontsChanged);
    fonts->setBaseFamily(QString());
    EXPECT_EQ(spy.count(), 0);
    fonts->setBaseFamily(QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(spy.count(), 1);
    for (int role = 0; role < 8; ++role)
        EXPECT_EQ(fonts->font(role).family(), QStringLiteral("DejaVu Serif")) << role;
    fonts->setBaseFamily(QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(spy.count(), 1);
    // Names are compared with case, so this counts as a change.
    fonts->setBaseFamily(QStringLiteral("dejavu serif"));
    EXPECT_EQ(spy.count(), 2);
    // An empty family means the application font's own, and puts the shared manager back as it
    // was.
    fonts->setBaseFamily(QString());
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(fonts->font(FontManager::DockTitle).family(), QApplication::font().family());
}
