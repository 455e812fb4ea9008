/*
 * Holds the two built-in palettes and turns colours and fonts into the text that the application
 * style sheet is put together from.
 */
#include "widgets/theme/UiTheme.h"

namespace VRO::UiTheme {

namespace {

QColor hex(QRgb rgb, int alpha = 255)
{
    QColor color(rgb);
    // QColor(QRgb) ignores the alpha bits and yields an opaque colour, so the alpha is set
    // separately.
    color.setAlpha(alpha);
    return color;
}

} // namespace

// Values are matched to Palette's fields by position, so two swapped colours still compile. A new
// role needs a value in both themes and an entry in k_roles.
const std::array<Palette, 2> k_themes = {{
    {
        "Dark",
        hex(0x1a1b1d), hex(0x2b2d30), hex(0x3a3d40), hex(0xe8eaed), hex(0xa0a4a8), hex(0xe8eaed),
        hex(0xffffff, 24), hex(0x3b82c4), hex(0x3b82c4, 71), hex(0x222426), hex(0x2b2d30),
        hex(0x000000, 153), hex(0x2e3033), hex(0x3b82c4), hex(0xe8eaed), hex(0xa0a4a8), hex(0x5c6064),
        hex(0xffffff), hex(0xffffff, 24), hex(0xffffff, 40), hex(0x3b82c4, 71), hex(0x3b82c4),
        hex(0x4a93d6), hex(0x3fa66a), hex(0xd9a23b), hex(0xd45757), hex(0x4a93d6),
    },
    {
        "Light",
        hex(0xfafbfc), hex(0xf1f3f5), hex(0xd7dce0), hex(0x1b1d1f), hex(0x5a5f64), hex(0x1b1d1f),
        hex(0x000000, 20), hex(0x2a6fb0), hex(0x2a6fb0, 51), hex(0xffffff), hex(0xf1f3f5),
        hex(0x000000, 102), hex(0xe8ebee), hex(0x2a6fb0), hex(0x1b1d1f), hex(0x5a5f64), hex(0xa8adb2),
        hex(0xffffff), hex(0x000000, 20), hex(0x000000, 36), hex(0x2a6fb0, 51), hex(0x2a6fb0),
        hex(0x3580c4), hex(0x2e8b57), hex(0xc2871e), hex(0xc23b3b), hex(0x2a6fb0),
    },
}};

QString rgba(const QColor &color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QString fontCss(const QFont &font)
{
    QString css;
    // A font sized in pixels reports a point size of -1 and falls through to the next branch; 9
    // points give "font-size:9.0pt;".
    if (font.pointSizeF() > 0)
        css = QStringLiteral("font-size:%1pt;").arg(font.pointSizeF(), 0, 'f', 1);
    else if (font.pixelSize() >= 1)
        css = QStringLiteral("font-size:%1px;").arg(font.pixelSize());
    return css + QStringLiteral("font-weight:%1;").arg(int(font.weight()));
}

} // namespace VRO::UiTheme
