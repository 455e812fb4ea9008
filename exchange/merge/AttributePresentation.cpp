/*
 * Turns raw attribute names and values into what a person reads in a comparison. hintFor
 * classifies an attribute from its name and type, and both formatValue and buildValueWidget use
 * that hint to choose units and layout. buildValueWidget makes a swatch for colours and a
 * read-only editor for triples, and falls back to a label holding formatValue's text. Values that
 * cannot be read as expected mostly fall back to their plain text.
 */
#include "exchange/merge/AttributePresentation.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/document/UniqueId.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "widgets/editors/Vec3Editor.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace VRO::AttributePresentation {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Looked up before any word splitting, for labels splitting cannot give: "Location" reads
// "Position", and "StrokeColor" reads "Stroke Colour".
const QHash<QString, QString> &labelRegistry()
{
    static const QHash<QString, QString> k_labels{
        {QStringLiteral("ObjectType"), QStringLiteral("Object Type")},
        {QStringLiteral("DesignLayer"), QStringLiteral("Design Layer")},
        {QStringLiteral("Department"), QStringLiteral("Department")},
        {QStringLiteral("Location"), QStringLiteral("Position")},
        {QStringLiteral("Rotation"), QStringLiteral("Rotation")},
        {QStringLiteral("Scale"), QStringLiteral("Scale")},
        {QStringLiteral("StrokeColor"), QStringLiteral("Stroke Colour")},
        {QStringLiteral("FillColor"), QStringLiteral("Fill Colour")},
        {QStringLiteral("StrokeWidth"), QStringLiteral("Stroke Width")},
        {QStringLiteral("FillOpacity"), QStringLiteral("Fill Opacity")},
    };
    return k_labels;
}

// A substring test, so "AttributeLink" and "AttributeLinkList" both count.
bool isLinkType(const QString &typeName) { return typeName.contains(QLatin1String("Link"), Qt::CaseInsensitive); }

// Accepts a list of exactly three items and leaves `xyz` unset otherwise, so callers must check
// the result before reading it.
bool readVector3(const QVariant &value, double (&xyz)[3])
{
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    if (list.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        xyz[i] = list[i].toDouble();
    return true;
}

bool isUpper(QChar c) { return c.isUpper() && c.isLetter(); }

// Eight digits with alpha first, padded with zeros: 0x00FF8000 gives "#00FF8000".
QString colourText(quint32 argb) { return QStringLiteral("#%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper(); }

// Names the object a link points to. Without a document, or when the id finds no object, the raw
// id text is returned so that the value still shows something.
QString linkText(const QString &text, const Document *document)
{
    if (!document || text.isEmpty())
        return text;
    const DocumentObject *object = document->objectById(UniqueId::fromString(text));
    if (!object)
        return text;
    if (auto *type = dynamic_cast<const ObjectType *>(object))
        return type->displayPath();
    if (dynamic_cast<const Department *>(object) || dynamic_cast<const DesignLayer *>(object)) {
        const Attribute *name = object->attributeByName(QStringLiteral("Name"));
        // A department or layer without a "Name" attribute gives an empty text, not its id.
        return name ? name->toVariant().toString() : QString();
    }
    return object->label().isEmpty() ? object->typeName() : object->label();
}

// Paints the colour over a grey chequer of 4 pixel cells, so a partly transparent colour lets the
// pattern show. A value that is not a number leaves the bare chequer and gets no tooltip.
QLabel *colourSwatch(const QVariant &value, QWidget *parent)
{
    QPixmap pixmap(36, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (int y = 0; y < 16; y += 4)
        for (int x = 0; x < 36; x += 4)
            painter.fillRect(x, y, 4, 4, ((x / 4 + y / 4) % 2 == 0) ? QColor(200, 200, 200) : QColor(150, 150, 150));
    bool isInt = false;
    // Narrowing to 32 bits keeps the bit pattern of negative numbers: -1 becomes 0xFFFFFFFF,
    // opaque white.
    const quint32 argb = quint32(value.toLongLong(&isInt));
    if (isInt)
        painter.fillRect(pixmap.rect(), QColor::fromRgba(argb));
    painter.setPen(QPen(QColor(0, 0, 0, 80), 1));
    // A one pixel outline covers one pixel more than the given size, so 35 by 15 fills the 36 by
    // 16 pixmap to its edge.
    painter.drawRect(0, 0, 35, 15);
    // Painting has to end before the pixmap is handed to the label.
    painter.end();
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(36, 16);
    if (isInt)
        label->setToolTip(colourText(argb));
    return label;
}

} // namespace

QString trimFloat(double value)
{
    QString text = QString::number(value, 'f', 4);
    // 2.5 goes from "2.5000" to "2.5", and 3 from "3.0000" through "3." to "3". Infinity and NaN
    // have no point and pass unchanged.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString friendlyLabel(const QString &name)
{
    const auto found = labelRegistry().constFind(name);
    if (found != labelRegistry().constEnd())
        return found.value();
    if (name.isEmpty())
        return name;
    QString words;
    words.reserve(name.size() + 4);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (i > 0 && isUpper(c)) {
            const QChar before = name[i - 1];
            const bool afterLowerOrDigit = (before.isLower() && before.isLetter()) || before.isDigit();
            // The last capital of a run starts a new word when a lower-case letter follows:
            // "DMXAddress" becomes "DMX Address", because X is followed by another capital but A
            // by "d". The other test handles "Line2Width", which becomes "Line2 Width".
            const bool endsAcronym = isUpper(before) && i + 1 < name.size() && name[i + 1].isLower();
            if (afterLowerOrDigit || endsAcronym)
                words += QLatin1Char(' ');
        }
        words += c;
    }
    // Indexing is valid because an empty name has already returned.
    words[0] = words[0].toUpper();
    return words;
}

// The type test keeps a flag whose name ends in "Color" from being shown as a colour. "Location"
// and "Rotation" must match exactly, whatever the type.
Hint hintFor(const QString &name, const QString &typeName)
{
    if (typeName == QLatin1String("AttributeInt")
        && (name.endsWith(QLatin1String("Color"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String("Colour"), Qt::CaseInsensitive)))
        return Colour;
    if (name == QLatin1String("Location"))
        return Location;
    if (name == QLatin1String("Rotation"))
        return Rotation;
    return None;
}

QString formatValue(const QString &name, const QString &typeName, const QVariant &value, const Document *document)
{
    // Links come first, so an id is looked up rather than treated as a number or list.
    if (isLinkType(typeName))
        return linkText(value.toString(), document);
    const Hint hint = hintFor(name, typeName);
    if (hint == Colour) {
        bool isInt = false;
        const qlonglong number = value.toLongLong(&isInt);
        return isInt ? colourText(quint32(number)) : value.toString();
    }
    double xyz[3];
    if (readVector3(value, xyz)) {
        QStringList parts;
        for (double v : xyz) {
            if (hint == Location)
                parts << SceneUnits::instance()->format(v);
            else if (hint == Rotation)
                parts << trimFloat(v * kDegreesPerRadian) + QChar(0x00B0);
            else
                parts << trimFloat(v);
        }
        return parts.join(QStringLiteral(", "));
    }
    // Tests the stored type, not whether it converts, so integers and numeric strings keep their
    // own text.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return trimFloat(value.toDouble());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    return value.toString();
}

QWidget *buildValueWidget(const QString &name, const QString &typeName, const QVariant &value,
                          const Document *document, QWidget *parent)
{
    const Hint hint = hintFor(name, typeName);
    // Cannot catch a link, since the colour hint requires the type "AttributeInt".
    if (hint == Colour)
        return colourSwatch(value, parent);
    double xyz[3];
    if (!isLinkType(typeName) && readVector3(value, xyz)) {
        auto *editor = new Vec3Editor(parent);
        editor->setReadOnly(true);
        if (hint == Location) {
            // The suffix and the converted numbers come from the same units object, so they agree.
            const SceneUnits *units = SceneUnits::instance();
            editor->setSuffix(QLatin1Char(' ') + SceneUnits::unitSuffix(units->unit()));
            editor->setValue(units->suToDisplay(xyz[0]), units->suToDisplay(xyz[1]), units->suToDisplay(xyz[2]));
        } else if (hint == Rotation) {
            editor->setSuffix(QString(QChar(0x00B0)));
            editor->setValue(xyz[0] * kDegreesPerRadian, xyz[1] * kDegreesPerRadian, xyz[2] * kDegreesPerRadian);
        } else {
            editor->setValue(xyz[0], xyz[1], xyz[2]);
        }
        return editor;
    }
    auto *label = new QLabel(formatValue(name, typeName, value, document), parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace VRO::AttributePresentation
