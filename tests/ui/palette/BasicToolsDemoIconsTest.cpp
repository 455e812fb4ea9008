// The basic tools help demonstration draws the tools' own icons, in ink
// while a row is plain and in the accent colour once Select is picked.
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

using namespace VRO;

namespace {

QImage frameAt(double t)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const ToolDemoScene *scene = ToolDemoRegistry::instance().scene(QStringLiteral("panel-help:dock-basic-tools"));
    if (scene && scene->draw) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        scene->draw(p, t, UiTheme::k_themes[0], QRectF(0, 0, 200, 200));
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The strongest alpha of pixels close to `colour` inside a rectangle.
int strongest(const QImage &image, const QRect &area, const QColor &colour)
{
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40)
                most = std::max(most, c.alpha());
        }
    return most;
}

} // namespace

TEST(BasicToolsDemo, IconsFollowTheActiveRow)
{
    const UiTheme::Palette &dark = UiTheme::k_themes[0];
    // Row i is (10, 28 + 54 i) of size 52 x 40; its icon square is inset by
    // 24 % each way.
    auto icon = [](int i) { return QRect(23, 38 + 54 * i, 26, 19); };
    const QImage before = frameAt(0.2), after = frameAt(0.3);
    EXPECT_GT(strongest(before, icon(0), dark.text), 100) << "Select in ink before the click";
    EXPECT_LT(strongest(after, icon(0), dark.text), 10) << "Select no longer in ink after it";
    EXPECT_GT(strongest(after, icon(0).adjusted(0, 0, 0, -6), dark.highlight), 150) << "Select in accent";
    for (int i : {1, 2})
        EXPECT_GT(strongest(after, icon(i), dark.text), 100) << "icon of row " << i;
}
