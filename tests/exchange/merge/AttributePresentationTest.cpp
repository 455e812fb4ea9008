// Attribute names and values as the merge review shows them.
#include "exchange/merge/AttributePresentation.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/Actor.h"
#include "widgets/editors/Vec3Editor.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLabel>
#include <QWidget>

#include <limits>
#include <numbers>

using namespace VRO;
namespace AP = VRO::AttributePresentation;

// Most labels come from splitting before a capital that starts a word: a run of capitals stays
// whole, as in "DMX Address", and a digit opens no new word, as in "Layer2 Name". "Position" and
// "Stroke Colour" cannot come from splitting alone. The first letter is raised, so "x" gives "X".
TEST(AttributePresentation, FriendlyLabelsSplitWords)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Location", "Position"},     {"StrokeColor", "Stroke Colour"}, {"StackOrder", "Stack Order"},
        {"DMXAddress", "DMX Address"}, {"lineWidth", "Line Width"},      {"Layer2Name", "Layer2 Name"},
        {"x", "X"},                    {"", ""},                         {"ObjectType", "Object Type"},
    };
    for (const auto &[name, label] : cases)
        EXPECT_EQ(AP::friendlyLabel(QString::fromLatin1(name)), QString::fromLatin1(label)) << name;
}

TEST(AttributePresentation, ValuesAsText)
{
    registerDocumentTypes();
    // The unit lives in a shared instance, so each test that checks lengths sets it rather than
    // rely on what ran before.
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    Document document;
    auto *layer = document.addObject<DesignLayer>();
    layer->setName(QStringLiteral("Truss"));
    auto *actor = document.addObject<Actor>();
    // An actor is shown by its label, whereas the layer, the department and the object types here
    // are shown by their names.
    actor->setLabel(QStringLiteral("Spot 4"));
    auto *department = document.addObject<Department>();
    department->setName(QStringLiteral("FOH"));
    auto *lighting = document.addObject<ObjectType>();
    lighting->setName(QStringLiteral("Lighting"));
    auto *spots = document.addObject<ObjectType>();
    spots->setName(QStringLiteral("Spots"));
    // A parent puts its name in front, which makes the text of the child "Lighting-Spots".
    static_cast<AttributeLink *>(spots->attributeByName(QStringLiteral("Parent")))->setLink(lighting);
    // No object in the document has this id, so the text falls back to the id itself.
    const QString missing = UniqueId().toString();
    // Ten stored units make one millimetre: 10000 is shown as 1000 mm and 2500 as 250 mm.
    const QVariantList location{10000.0, 0.0, 2500.0};
    // Angles are stored in radians and shown in degrees.
    const QVariantList turn{0.0, 0.0, std::numbers::pi / 2};
    struct Case
    {
        const char *name;
        const char *type;
        QVariant value;
        // Where link targets are looked up. With nullptr a link cannot be resolved and its id is
        // shown.
        const Document *document;
        // A null text marks a row where the exact wording is left open and the text must merely
        // not look like a vector.
        QString text;
    };
    // Colours read #AARRGGBB. A value such as 0xFF112233 turns negative when cast to int, and the
    // text must still show the same 32 bits. Plain numbers stop at four decimals and drop trailing
    // zeros: 0.123456 gives 0.1235 and 2.0 gives 2.
    const Case cases[] = {
        {"Location", "AttributeVector", location, nullptr, QStringLiteral("1000 mm, 0 mm, 250 mm")},
        {"Rotation", "AttributeVector", turn, nullptr, QStringLiteral("0°, 0°, 90°")},
        {"Scale", "AttributeVector", QVariantList{1.5, 2.0, 0.123456}, nullptr, QStringLiteral("1.5, 2, 0.1235")},
        // Four entries or a string list are no vector.
        {"Scale", "AttributeVector", QVariantList{1.0, 2.0, 3.0, 4.0}, nullptr, QString()},
        {"StrokeColor", "AttributeInt", int(0xFF112233), nullptr, QStringLiteral("#FF112233")},
        {"StrokeColor", "AttributeInt", 0, nullptr, QStringLiteral("#00000000")},
        {"TEXTCOLOUR", "AttributeInt", int(0x80FF0000), nullptr, QStringLiteral("#80FF0000")},
        // Only integer attributes are colours.
        {"StrokeColor", "AttributeFloat", 2.5, nullptr, QStringLiteral("2.5")},
        {"DesignLayer", "AttributeLink", layer->id().toString(), &document, QStringLiteral("Truss")},
        {"AttachParent", "AttributeLink", actor->id().toString(), &document, QStringLiteral("Spot 4")},
        {"Department", "AttributeLink", department->id().toString(), &document, QStringLiteral("FOH")},
        {"ObjectType", "AttributeLink", spots->id().toString(), &document, QStringLiteral("Lighting-Spots")},
        {"ObjectType", "AttributeLink", QStringLiteral("not an id"), &document, QStringLiteral("not an id")},
        {"AttachParent", "AttributeLink", missing, &document, missing},
        {"AttachParent", "AttributeLink", actor->id().toString(), nullptr, actor->id().toString()},
        {"Visible", "AttributeBool", false, nullptr, QStringLiteral("No")},
        {"Width", "AttributeFloat", 3.0, nullptr, QStringLiteral("3")},
        {"Width", "AttributeFloat", -0.00001, nullptr, QStringLiteral("-0")},
        {"Count", "AttributeInt", 42, nullptr, QStringLiteral("42")},
    };
    for (const Case &c : cases) {
        const QString text = AP::formatValue(QString::fromLatin1(c.name), QString::fromLatin1(c.type), c.value,
                                             c.document);
        if (c.text.isNull()) {
            EXPECT_FALSE(text.contains(QLatin1String(", "))) << c.name << " " << text.toStdString();
        } else {
            EXPECT_EQ(text, c.text) << c.name;
        }
    }
    // Three numeric strings under the name of a vector attribute must not be mistaken for one: the
    // type decides, not the name or the number of entries.
    EXPECT_NE(AP::formatValue(QStringLiteral("Scale"), QStringLiteral("AttributeStringList"),
                              QStringList{"1", "2", "3"}, nullptr),
              QStringLiteral("1, 2, 3"));
}

// Name and type together choose the widget: a swatch for a colour, a Vec3Editor for a vector, a
// text label otherwise. qobject_cast gives null for another class, so each ASSERT_TRUE checks the
// choice as well as guarding the lines after it.
TEST(AttributePresentation, ValueWidgetsByKind)
{
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    // Owns the widgets built below and deletes them when the test ends.
    QWidget parent;
    auto *swatch = qobject_cast<QLabel *>(AP::buildValueWidget(QStringLiteral("FillColor"),
                                                               QStringLiteral("AttributeInt"), int(0x80FF0000),
                                                               nullptr, &parent));
    ASSERT_TRUE(swatch);
    EXPECT_EQ(swatch->size(), QSize(36, 16));
    EXPECT_EQ(swatch->toolTip(), QStringLiteral("#80FF0000"));
    const QImage image = swatch->pixmap().toImage();
    // The outline covers the edge; inside, a half-transparent red over the
    // light and dark checks.
    EXPECT_LT(image.pixelColor(0, 0).red(), image.pixelColor(1, 1).red());
    // Column 35 and row 15 are the last of a 36 by 16 swatch, so the outline has to close at the
    // far corner too.
    EXPECT_LT(image.pixelColor(35, 15).green(), image.pixelColor(34, 14).green());
    // The two pixels lie in different checks. A colour painted as if opaque would make them equal.
    EXPECT_NE(image.pixelColor(2, 2), image.pixelColor(6, 2));
    // The colour must tint the checks, not just leave them visible.
    EXPECT_GT(image.pixelColor(2, 2).red(), image.pixelColor(2, 2).green());

    // The value 0 has an alpha of 0 as well, so it is fully transparent and not a solid black.
    auto *black = qobject_cast<QLabel *>(
        AP::buildValueWidget(QStringLiteral("FillColor"), QStringLiteral("AttributeInt"), 0, nullptr, &parent));
    ASSERT_TRUE(black);
    // Nothing tints the check here, so its own light grey shows.
    EXPECT_EQ(black->pixmap().toImage().pixelColor(2, 2), QColor(200, 200, 200));

    auto *position = qobject_cast<Vec3Editor *>(AP::buildValueWidget(
        QStringLiteral("Location"), QStringLiteral("AttributeVector"), QVariantList{10000.0, 0.0, 2500.0}, nullptr,
        &parent));
    ASSERT_TRUE(position);
    // The editor converts as the text does: 10000 stored units appear as 1000 with the suffix "
    // mm".
    EXPECT_EQ(position->field(0)->value(), 1000.0);
    EXPECT_EQ(position->field(2)->suffix(), QStringLiteral(" mm"));
    // The values are there to be looked at, not edited.
    EXPECT_TRUE(position->field(0)->isReadOnly());
    auto *rotation = qobject_cast<Vec3Editor *>(
        AP::buildValueWidget(QStringLiteral("Rotation"), QStringLiteral("AttributeVector"),
                             QVariantList{0.0, 0.0, std::numbers::pi / 2}, nullptr, &parent));
    ASSERT_TRUE(rotation);
    // Turning radians into degrees may round, hence the small margin.
    EXPECT_NEAR(rotation->field(2)->value(), 90.0, 1e-9);
    EXPECT_EQ(rotation->field(2)->suffix(), QStringLiteral("°"));

    auto *text = qobject_cast<QLabel *>(AP::buildValueWidget(QStringLiteral("Label"), QStringLiteral("AttributeString"),
                                                             QStringLiteral("Spot"), nullptr, &parent));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Spot"));
    // Exact equality: the text can be selected with the mouse, and no other interaction is on.
    EXPECT_EQ(text->textInteractionFlags(), Qt::TextSelectableByMouse);
    EXPECT_EQ(text->parent(), &parent);
}

// Each row goes through both formatValue and buildValueWidget, since both get values straight from
// a file. Where the outcome is not fixed, reaching the end with a widget is the check.
TEST(AttributePresentation, DamagedValuesFromTheOtherFileAreShownWithoutHarm)
{
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Document document;
    // Comes back whole, all 100000 characters, as a link text that names no object.
    const QString longText(100000, QLatin1Char('{'));
    const QString empty(QLatin1String(""));
    struct Case
    {
        const char *what;
        const char *name;
        const char *type;
        QVariant value;
        // Null: only that a text and a widget are made.
        QString text;
        // The swatch's tooltip; null where no swatch is shown.
        QString tip;
    };
    // Entries that are no numbers count as 0. A colour wider than 32 bits keeps its low 32:
    // 0x1FF112233 becomes #FF112233. A colour given as a word keeps that word as its text.
    const Case cases[] = {
        {"numbers that are none", "Location", "AttributeVector", QVariantList{nan, inf, -inf}, {}, {}},
        {"a huge turn", "Rotation", "AttributeVector", QVariantList{0.0, 0.0, 1e300}, {}, {}},
        {"entries that are no numbers", "Scale", "AttributeVector",
         QVariantList{QStringLiteral("x"), QVariantList{1, 2}, QVariant()}, QStringLiteral("0, 0, 0"), {}},
        {"a colour wider than 32 bits", "StrokeColor", "AttributeInt", qlonglong(0x1FF112233LL),
         QStringLiteral("#FF112233"), QStringLiteral("#FF112233")},
        {"a colour that is a word", "StrokeColor", "AttributeInt", QStringLiteral("red"), QStringLiteral("red"), empty},
        {"a colour that is nothing", "StrokeColor", "AttributeInt", QVariant(), empty, empty},
        {"a link that is a long run of braces", "AttachParent", "AttributeLink", longText, longText, {}},
        {"a link that is nothing", "AttachParent", "AttributeLink", QVariant(), empty, {}},
        {"a float that is no number", "Width", "AttributeFloat", nan, {}, {}},
        {"text with a null character", "Label", "AttributeString", QString(QChar(0)), QString(QChar(0)), {}},
    };
    QWidget parent;
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QString type = QString::fromLatin1(c.type);
        const QString text = AP::formatValue(name, type, c.value, &document);
        // Asks for null rather than empty, so that an expected text of no characters is still
        // compared.
        if (!c.text.isNull()) {
            EXPECT_EQ(text, c.text) << c.what;
        }
        QWidget *widget = AP::buildValueWidget(name, type, c.value, &document, &parent);
        // Stops here on null, because the next line reads through the pointer.
        ASSERT_TRUE(widget) << c.what;
        EXPECT_EQ(widget->parent(), &parent) << c.what;
        auto *label = qobject_cast<QLabel *>(widget);
        // Swatches and plain texts are both QLabels, so the pixmap tells them apart. For a
        // Vec3Editor the cast gives null and the result is false.
        const bool swatch = label && !label->pixmap().isNull();
        EXPECT_EQ(swatch, !c.tip.isNull()) << c.what;
        if (swatch) {
            EXPECT_EQ(label->toolTip(), c.tip) << c.what;
        }
    }
}
