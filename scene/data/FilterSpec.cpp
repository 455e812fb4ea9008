/*
 * Converts a filter between a FilterSpec and the JSON text that stores it, an array of objects
 * told apart by their "type". fromJson starts from a default spec and overwrites just the values
 * it can read, so damaged or partial text still gives a complete spec. toJson writes an array with
 * a single element, using the same keys, and the colour helpers agree on red, green, blue, alpha
 * order.
 */
#include "scene/data/FilterSpec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace VRO {

namespace {

// Needed ahead of toUInt, which in base 16 also takes a sign or a "0x" prefix: "0x12ab" has six
// characters and would otherwise pass as a colour. Empty text gives true, so the caller checks the
// length as well.
bool isHexDigits(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

// "#rrggbb" or "#rrggbbaa" (number sign optional); false for anything else.
bool parseColourText(QString text, QColor &colour)
{
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    if ((text.size() != 6 && text.size() != 8) || !isHexDigits(text))
        return false;
    bool ok = false;
    // Eight digits fill all 32 bits, hence the unsigned type; "ff800040" would overflow a signed
    // int.
    const uint value = text.toUInt(&ok, 16);
    if (!ok)
        return false;
    // Alpha is the last byte, not the first: "#ff8000" gives 255, 128, 0 and full opacity, while
    // "#ff800040" gives the same colour with alpha 64.
    if (text.size() == 6)
        colour = QColor(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
    else
        colour = QColor(int((value >> 24) & 0xff), int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
    return true;
}

// Always writes eight digits. Each channel is padded to two, so black with alpha 5 becomes
// "#00000005"; without padding the length check in parseColourText would turn it down.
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

// Leaves value as it was when the key is absent or holds something other than a number, which is
// how the defaults of the spec survive.
void readNumber(const QJsonObject &obj, const char *key, double &value)
{
    const QJsonValue v = obj.value(QLatin1String(key));
    if (v.isDouble())
        value = v.toDouble();
}

} // namespace

FilterSpec FilterSpec::makeDefault(Type type)
{
    FilterSpec spec;
    spec.type = type;
    return spec;
}

FilterSpec FilterSpec::fromJson(const QString &json)
{
    FilterSpec spec;
    if (json.trimmed().isEmpty())
        return spec;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isArray())
        return spec;

    const QJsonArray elements = doc.array();
    // The first element with a known type decides the result and ends the loop. Elements of other
    // types, or that are not objects, are passed over.
    for (const QJsonValue &element : elements) {
        const QJsonObject obj = element.toObject();
        const QString type = obj.value(QLatin1String("type")).toString();
        if (type == QLatin1String("dropShadow")) {
            spec.type = DropShadow;
            readNumber(obj, "dx", spec.dx);
            readNumber(obj, "dy", spec.dy);
            readNumber(obj, "blur", spec.blur);
            QColor colour;
            if (parseColourText(obj.value(QLatin1String("color")).toString(), colour))
                spec.colour = colour;
            break;
        }
        if (type == QLatin1String("blur")) {
            spec.type = Blur;
            readNumber(obj, "radius", spec.radius);
            break;
        }
    }
    return spec;
}

QString FilterSpec::toJson() const
{
    QJsonObject obj;
    switch (type) {
    case None:
        return QString();
    case DropShadow:
        obj.insert(QLatin1String("type"), QLatin1String("dropShadow"));
        obj.insert(QLatin1String("dx"), dx);
        obj.insert(QLatin1String("dy"), dy);
        obj.insert(QLatin1String("blur"), blur);
        obj.insert(QLatin1String("color"), colourText(colour));
        break;
    case Blur:
        obj.insert(QLatin1String("type"), QLatin1String("blur"));
        obj.insert(QLatin1String("radius"), radius);
        break;
    }
    return QString::fromUtf8(QJsonDocument(QJsonArray{obj}).toJson(QJsonDocument::Compact));
}

} // namespace VRO
