#include "scene/data/paperwork/FilterSpec.h"

#include "scene/data/document/ColourTextHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace VRO {

namespace {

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
