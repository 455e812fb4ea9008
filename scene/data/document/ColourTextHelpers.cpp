/*
 * Converts between colours and hex text; parsing takes six or eight digits and writing gives
 * eight, so written text reads back to the same 8-bit channels.
 */
#include "scene/data/document/ColourTextHelpers.h"

namespace VRO {

namespace {

bool isHexDigits(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

} // namespace

bool parseColourText(QString text, QColor &colour)
{
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    // The digit check is needed because toUInt alone would also take a sign, a 0x prefix or
    // spaces.
    if ((text.size() != 6 && text.size() != 8) || !isHexDigits(text))
        return false;
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok)
        return false;
    // "ff8000" gives 255, 128, 0 with the default alpha of 255; "ff800080" adds alpha 128 from the
    // low byte.
    if (text.size() == 6)
        colour = QColor(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
    else
        colour = QColor(int((value >> 24) & 0xff), int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
    return true;
}

QString colourText(const QColor &colour)
{
    const QColor c = colour.toRgb();
    const QLatin1Char zero('0');
    return QStringLiteral("#%1%2%3%4")
        .arg(c.red(), 2, 16, zero)
        .arg(c.green(), 2, 16, zero)
        .arg(c.blue(), 2, 16, zero)
        .arg(c.alpha(), 2, 16, zero);
}

} // namespace VRO
