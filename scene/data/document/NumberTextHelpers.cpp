/*
 * Trims decimal zeros from number text; the check for a point keeps "100" from becoming "1".
 */
#include "scene/data/document/NumberTextHelpers.h"

namespace VRO {

QString stripTrailingZeros(QString text)
{
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace VRO
