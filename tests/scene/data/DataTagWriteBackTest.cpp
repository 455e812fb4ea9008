/*
 * Checks which fields of an object a data tag may edit and how typed text becomes a stored value.
 * The fixture gives one text object a schema and known values; isEditable is then asked by field
 * name, and writeBack parses text by the field's type and quantity. A refused text leaves the
 * value as it was and gives its reason through an optional error string. Lengths also depend on
 * the display unit, which lives in a shared object outside the fixture.
 */
#include "scene/data/paperwork/DataTagFields.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/TextObject.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// With the defaults this is a plain editable field, so only the length and the read-only field
// need to pass more.
AttributeDefinition field(const char *key, AttributeType type, QuantityKind kind = QuantityKind::None,
                          bool readOnly = false)
{
    AttributeDefinition d;
    d.key = QString::fromLatin1(key);
    d.type = type;
    d.quantity = kind;
    d.readOnly = readOnly;
    return d;
}

// One field of every kind a tag may show, set to known values.
struct Fixture
{
    Document doc;
    TextObject *object = nullptr;

    Fixture()
    {
        registerDocumentTypes();
        object = doc.addObject<TextObject>();
        // Has to come before the set() calls, which look these attributes up by key. The values
        // 101, 2000.0 and 0.5 return in the rows below as what a refusal leaves behind.
        object->applySchema({field("channel", AttributeType::Int), field("trim", AttributeType::Float, QuantityKind::Length),
                             field("level", AttributeType::Float), field("lit", AttributeType::Bool),
                             field("purpose", AttributeType::Text), field("colour", AttributeType::Colour),
                             field("serial", AttributeType::Text, QuantityKind::None, true),
                             field("unitNumber", AttributeType::Int)});
        set("channel", 101);
        set("trim", 2000.0);
        set("level", 0.5);
        set("lit", true);
        set("purpose", QStringLiteral("Wash"));
        set("unitNumber", 7);
        doc.clearUndos();
    }

    // Dereferences the attribute unchecked, so the key must exist; callers with doubtful keys have
    // to look first.
    void set(const char *key, const QVariant &value) { object->attributeByName(key)->fromVariant(value); }
    QVariant get(const char *key) const { return object->attributeByName(key)->toVariant(); }
};

} // namespace

// Names must agree to the letter: "Channel" fails beside "channel", and "unit_number" beside
// "unitNumber". "Label" is not part of the schema and is editable all the same, while "colour" is
// refused for its type, though its definition isn't marked read-only.
TEST(DataTagWriteBack, EditableOnlyByExactNameAndPlainType)
{
    Fixture f;
    struct Case
    {
        const char *key;
        bool editable;
    };
    const Case cases[] = {
        {"channel", true},  {"trim", true},     {"level", true},       {"lit", true},
        {"purpose", true},  {"Label", true},    {"colour", false},     {"serial", false},
        {"@name", false},   {"@layer", false},  {"", false},           {"missing", false},
        {"Channel", false}, {"unit_number", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(DataTagFields::isEditable(f.object, QString::fromLatin1(c.key)), c.editable);
    }
    EXPECT_FALSE(DataTagFields::isEditable(nullptr, QStringLiteral("channel")));
}

TEST(DataTagWriteBack, ValuesAreCheckedByTypeAndQuantity)
{
    // There is one SceneUnits for the whole process, so the unit is noted here and put back after
    // the rows. Otherwise the last row's unit would carry over into later tests.
    SceneUnits *units = SceneUnits::instance();
    const SceneUnits::Unit before = units->unit();
    struct Case
    {
        const char *name;
        SceneUnits::Unit unit;
        const char *key;
        const char *text;
        const char *error; // null: written
        // Compared only where the text is written; a refused row is compared with the value read
        // just before the call.
        QVariant stored;
    };
    // 2147483648 is one more than a signed 32-bit integer holds, so it is refused and not wrapped.
    // Spaces around numbers and yes are dropped, but text keeps them. 2' 6" is 2 * 12 + 6 = 30
    // inches. For a boolean, "on" is no error: it stores false.
    const Case cases[] = {
        {"whole number with spaces", SceneUnits::Millimetres, "channel", " 42 ", nullptr, 42},
        {"fraction", SceneUnits::Millimetres, "channel", "4.5", "Enter a whole number.", 101},
        {"beyond 32 bits", SceneUnits::Millimetres, "channel", "2147483648", "Enter a whole number.", 101},
        {"empty whole number", SceneUnits::Millimetres, "channel", "", "Enter a whole number.", 101},
        {"number", SceneUnits::Millimetres, "level", " 0.75 ", nullptr, 0.75},
        {"comma decimal", SceneUnits::Millimetres, "level", "1,5", "Enter a number.", 0.5},
        {"infinity", SceneUnits::Millimetres, "level", "inf", "Enter a number.", 0.5},
        {"not a number", SceneUnits::Millimetres, "level", "nan", "Enter a number.", 0.5},
        {"length in metres", SceneUnits::Metres, "trim", "1.5 m", nullptr, SceneUnits::displayToSu(1.5, SceneUnits::Metres)},
        {"length without suffix", SceneUnits::Metres, "trim", "3", nullptr, SceneUnits::displayToSu(3, SceneUnits::Metres)},
        {"feet and inches", SceneUnits::FeetInches, "trim", "2' 6\"", nullptr,
         SceneUnits::displayToSu(30, SceneUnits::Inches)},
        {"no length", SceneUnits::Metres, "trim", "tall", "Enter a length.", 2000.0},
        {"yes", SceneUnits::Millimetres, "lit", " Yes ", nullptr, true},
        {"anything else is no", SceneUnits::Millimetres, "lit", "on", nullptr, false},
        {"text kept as typed", SceneUnits::Millimetres, "purpose", "  Key light ", nullptr, QStringLiteral("  Key light ")},
        {"colour", SceneUnits::Millimetres, "colour", "#ff0000", "This field is read-only.", QVariant()},
        {"described read-only", SceneUnits::Millimetres, "serial", "X", "This field is read-only.", QString()},
        {"pseudo field", SceneUnits::Millimetres, "@layer", "Rig", "This field is read-only.", QVariant()},
        {"loose match only", SceneUnits::Millimetres, "unit_number", "9", "This field is read-only.", QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Must be set before writeBack, because a length without suffix, such as "3", is read in
        // this unit.
        units->setUnit(c.unit);
        // Keys such as "@layer" may have no attribute, and get() would then dereference null.
        const QVariant old = f.object->attributeByName(c.key) ? f.get(c.key) : QVariant();
        // A marker that has to survive a successful write, showing that the error string is
        // touched only on refusal.
        QString error = QStringLiteral("untouched");
        f.doc.openTransaction(QStringLiteral("Edit"));
        const bool written = DataTagFields::writeBack(f.object, QString::fromLatin1(c.key), QString::fromUtf8(c.text), &error);
        f.doc.commitTransaction();
        EXPECT_EQ(written, c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(error, QString::fromUtf8(c.error));
            if (f.object->attributeByName(c.key)) {
                EXPECT_EQ(f.get(c.key), old) << "a refused value changes nothing";
            }
        } else {
            EXPECT_EQ(error, QStringLiteral("untouched"));
            // Lengths come out of a unit conversion, so doubles are compared with a small
            // tolerance and other types exactly.
            if (c.stored.typeId() == QMetaType::Double) {
                EXPECT_DOUBLE_EQ(f.get(c.key).toDouble(), c.stored.toDouble());
            } else {
                EXPECT_EQ(f.get(c.key), c.stored);
            }
        }
    }
    units->setUnit(before);

    QString error;
    EXPECT_FALSE(DataTagFields::writeBack(nullptr, QStringLiteral("channel"), QStringLiteral("1"), &error));
    EXPECT_EQ(error, QStringLiteral("No object to edit."));
    EXPECT_FALSE(DataTagFields::writeBack(nullptr, QStringLiteral("channel"), QStringLiteral("1"))) << "no error pointer";
}

TEST(DataTagWriteBack, AWriteIsOneUndoableChange)
{
    Fixture f;
    // writeBack joins the transaction opened here, so a single undo() leads from 12 back to 101.
    f.doc.openTransaction(QStringLiteral("Edit Channel"));
    ASSERT_TRUE(DataTagFields::writeBack(f.object, QStringLiteral("channel"), QStringLiteral("12")));
    f.doc.commitTransaction();
    EXPECT_EQ(f.get("channel").toInt(), 12);
    f.doc.undo();
    EXPECT_EQ(f.get("channel").toInt(), 101);
}
