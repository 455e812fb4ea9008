/*
 * Opens field popups on a tag linked to a rectangle and checks what they show, what they write and
 * where they are placed. The tests read the popup's rows directly, type into the editors and
 * commit with Return, then compare the stored attributes and the names on the undo stack. Every
 * test builds its own document through one fixture, whose starting values (101, "Wash", 65000) the
 * expectations rely on. The display unit lies outside that fixture, so the test that changes it
 * also puts it back.
 */
#include "canvas/TagFieldEditPopup.h"

#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/Viewport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// A rectangle labelled "Spot 1" with a whole number, a text and a length attribute, and a tag
// linked to it.
struct Tagged
{
    Tagged()
    {
        registerDocumentTypes();
        target = static_cast<RectangleObject *>(doc.addObject(std::make_unique<RectangleObject>()));
        target->setLabel(QStringLiteral("Spot 1"));
        AttributeDefinition channel;
        channel.key = QStringLiteral("channel");
        channel.label = QStringLiteral("Channel");
        channel.type = AttributeType::Int;
        AttributeDefinition purpose;
        purpose.key = QStringLiteral("purpose");
        purpose.label = QStringLiteral("Purpose");
        purpose.type = AttributeType::Text;
        AttributeDefinition trim;
        trim.key = QStringLiteral("trim");
        trim.label = QStringLiteral("Trim");
        trim.type = AttributeType::Float;
        // The quantity makes this float a length: its row shows a unit and refuses bad text with
        // "Enter a length."
        trim.quantity = QuantityKind::Length;
        target->applySchema({channel, purpose, trim});
        // Values can be set only after applySchema has made the attributes. The casts are
        // dereferenced unchecked, so each class must fit the type declared above, such as
        // AttributeInt for Int.
        dynamic_cast<AttributeFloat *>(target->attributeByName(QStringLiteral("trim")))->setValue(65000.0);
        dynamic_cast<AttributeInt *>(target->attributeByName(QStringLiteral("channel")))->setValue(101);
        dynamic_cast<AttributeString *>(target->attributeByName(QStringLiteral("purpose")))->setValue(QStringLiteral("Wash"));
        tag = static_cast<DataTagInstance *>(doc.addObject(std::make_unique<DataTagInstance>()));
        tag->targetLink().setLink(target);
        // Building the fixture must leave no undo step behind, as the tests compare the whole undo
        // stack.
        doc.clearUndos();
    }

    // The caller owns the popup and must let it go before the fixture, whose host widget it is
    // given. Declaring it after the fixture in a test does that.
    std::unique_ptr<TagFieldEditPopup> popup(const QStringList &keys)
    {
        return std::make_unique<TagFieldEditPopup>(&doc, tag, keys, &host);
    }

    Document doc;
    QWidget host;
    RectangleObject *target = nullptr;
    DataTagInstance *tag = nullptr;
};

// Return in any one editor commits all rows of the popup, so it does not matter which row is
// passed.
void pressReturn(QLineEdit *editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
}

} // namespace

TEST(TagFieldEditPopup, RowsForEachKeyReadOnlyWhereTheyCannotWrite)
{
    Tagged t;
    auto p = t.popup({QStringLiteral("object.channel"), QString(), QStringLiteral("project.name"),
                      QStringLiteral("object.@name"), QStringLiteral("object.missing")});
    EXPECT_EQ(p->objectName(), QStringLiteral("vro-tag-field-edit-popup"));
    ASSERT_EQ(p->rows.size(), 4) << "the empty key takes no row";
    struct Expect
    {
        const char *attribute;
        bool editable;
        const char *value;
    };
    // A row drops the "object." prefix from its key, so "object.channel" becomes "channel", while
    // "project.name" stays whole. An attribute the target lacks still gets a row, empty and
    // disabled.
    const Expect expected[] = {{"channel", true, "101"},
                               {"project.name", false, ""},
                               {"@name", false, "Spot 1"},
                               {"missing", false, ""}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p->rows[i].attribute, QString::fromLatin1(expected[i].attribute));
        EXPECT_EQ(p->rows[i].editable, expected[i].editable);
        EXPECT_EQ(p->rows[i].editor->isEnabled(), expected[i].editable);
        EXPECT_EQ(p->rows[i].initialValue, QString::fromUtf8(expected[i].value));
    }
    EXPECT_TRUE(p->anyEditable);
    // One editable row is enough to keep the hint hidden, though the other three are read-only.
    EXPECT_TRUE(p->hintLabel->isHidden());

    auto readOnly = t.popup({QStringLiteral("project.name"), QStringLiteral("date")});
    EXPECT_FALSE(readOnly->anyEditable);
    EXPECT_EQ(readOnly->hintLabel->text(), QStringLiteral("These fields are read-only."));

    // With the link cleared there is no object to read, so the row is empty, and the hint names
    // the detachment instead of read-only fields.
    t.tag->targetLink().clearLink();
    auto detached = t.popup({QStringLiteral("object.channel")});
    EXPECT_FALSE(detached->anyEditable);
    EXPECT_TRUE(detached->rows.first().initialValue.isEmpty());
    EXPECT_EQ(detached->hintLabel->text(), QStringLiteral("This tag is detached — its object no longer exists."));
}

// The three blocks share one document, so their order counts: the second leaves channel at 102 and
// one undo step, and the third starts from there.
TEST(TagFieldEditPopup, CommitsChangesAsOneStepOrNone)
{
    Tagged t;
    auto channel = [&] { return t.target->attributeByName(QStringLiteral("channel"))->toVariant().toInt(); };
    auto purpose = [&] { return t.target->attributeByName(QStringLiteral("purpose"))->toVariant().toString(); };
    {
        auto p = t.popup({QStringLiteral("object.channel")});
        p->popupAt(QPoint(20, 20));
        pressReturn(p->rows[0].editor);
        EXPECT_TRUE(t.doc.undoStackNames().isEmpty()) << "nothing changed, nothing written";
        EXPECT_FALSE(p->isVisible());
    }
    {
        auto p = t.popup({QStringLiteral("object.channel")});
        p->popupAt(QPoint(20, 20));
        p->rows[0].editor->setText(QStringLiteral("102"));
        pressReturn(p->rows[0].editor);
        EXPECT_EQ(channel(), 102);
        // A single changed field gives the step its label. Two fields changed together, as below,
        // make one step named "Edit Tag Fields".
        EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Edit Channel")});
        EXPECT_FALSE(p->isVisible());
    }
    {
        auto p = t.popup({QStringLiteral("object.purpose"), QStringLiteral("object.channel")});
        p->popupAt(QPoint(20, 20));
        p->rows[0].editor->setText(QStringLiteral("Spot"));
        // The bad text stands in the second row on purpose: the valid purpose in the row before it
        // must not stay written either.
        p->rows[1].editor->setText(QStringLiteral("abc"));
        pressReturn(p->rows[0].editor);
        EXPECT_EQ(purpose(), QStringLiteral("Wash")) << "the whole commit is rolled back";
        EXPECT_EQ(channel(), 102);
        EXPECT_EQ(t.doc.undoStackNames().size(), 1);
        EXPECT_FALSE(p->hintLabel->isHidden());
        EXPECT_EQ(p->hintLabel->text(), QStringLiteral("Enter a whole number."));
        EXPECT_TRUE(p->isVisible());
        // The popup kept its texts after the refusal, so mending this row alone commits "Spot"
        // from the first row as well.
        p->rows[1].editor->setText(QStringLiteral("7"));
        pressReturn(p->rows[1].editor);
        EXPECT_EQ(purpose(), QStringLiteral("Spot"));
        EXPECT_EQ(channel(), 7);
        const QStringList names = t.doc.undoStackNames();
        // Both fields went in as one step, taking the stack from one to two.
        ASSERT_EQ(names.size(), 2);
        EXPECT_EQ(names.last(), QStringLiteral("Edit Tag Fields"));
    }
}

TEST(TagFieldEditPopup, StaysOnTheScreen)
{
    Tagged t;
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    // Unplaceable points are used as they are; the platform may add a fixed
    // frame offset, measured here.
    auto outside = t.popup({QStringLiteral("object.Label")});
    const QPoint far(area.right() + 100000, area.bottom() + 100000);
    outside->popupAt(far);
    // No clamping takes place out there, so whatever separates the popup from the requested point
    // is the platform's own shift. It is taken off each position below.
    const QPoint offset = outside->pos() - far;
    EXPECT_LE(offset.manhattanLength(), 8);
    outside->close();
    struct Case
    {
        const char *name;
        QPoint at;
    };
    const Case cases[] = {{"bottom right corner", area.bottomRight()},
                          {"top left corner", area.topLeft()},
                          {"inside", area.topLeft() + QPoint(30, 40)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = t.popup({QStringLiteral("object.Label")});
        p->popupAt(c.at);
        const QPoint placed = p->pos() - offset;
        // The right limit is applied before the left one, so the left edge would win if the popup
        // were too wide. With an area from 0 to 1919 and a popup 200 wide, a click at x 1919 is
        // placed at 1719, and one at 30 stays at 30.
        EXPECT_EQ(placed.x(), std::max(area.left(), std::min(c.at.x(), area.right() - p->width())));
        EXPECT_EQ(placed.y(), std::max(area.top(), std::min(c.at.y(), area.bottom() - p->height())));
        EXPECT_TRUE(area.contains(QRect(placed, p->size())));
        p->close();
    }
}

// Stored lengths are scene units (0.1 mm); the row shows and reads them in
// the display unit, as the tag does, so an untouched value writes nothing
// and a typed one is stored at its true size.
TEST(TagFieldEditPopup, LengthsShowAndReadInTheDisplayUnit)
{
    Tagged t;
    SceneUnits *units = SceneUnits::instance();
    const SceneUnits::Unit before = units->unit();
    auto trim = [&] { return t.target->attributeByName(QStringLiteral("trim"))->toVariant().toDouble(); };
    struct Case
    {
        SceneUnits::Unit unit;
        const char *shown;
        const char *typed;
        double stored; // scene units
    };
    // 65000 units of 0.1 mm are 6500 mm, 650 cm or 6.5 m. A bare number is read in the display
    // unit, so "6.6" in metres is 6600 mm and is stored as 66000. A number with its unit written
    // out is taken too.
    const Case cases[] = {
        {SceneUnits::Millimetres, "6500 mm", "6600", 66000.0},
        {SceneUnits::Millimetres, "6500 mm", "6600 mm", 66000.0},
        {SceneUnits::Metres, "6.50 m", "6.6", 66000.0},
        {SceneUnits::Centimetres, "650.00 cm", "660", 66000.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " <- " + c.typed);
        units->setUnit(c.unit);
        // The case before left 66000 and an undo step, so both are reset for the stack to show
        // this case alone.
        t.target->attributeByName(QStringLiteral("trim"))->fromVariant(65000.0);
        t.doc.clearUndos();
        auto p = t.popup({QStringLiteral("object.trim")});
        ASSERT_EQ(p->rows.size(), 1);
        EXPECT_EQ(p->rows[0].initialValue, units->format(65000.0, SceneUnits::defaultPrecision(c.unit)));
        EXPECT_EQ(p->rows[0].editor->text(), QString::fromLatin1(c.shown));
        p->popupAt(QPoint(20, 20));
        pressReturn(p->rows[0].editor);
        // Compared exactly, as an untouched row must not be parsed and stored again. The typed
        // value below does pass through a conversion and gets the tolerant comparison.
        EXPECT_EQ(trim(), 65000.0) << "the shown value written back unchanged";
        EXPECT_TRUE(t.doc.undoStackNames().isEmpty());

        auto edit = t.popup({QStringLiteral("object.trim")});
        edit->popupAt(QPoint(20, 20));
        edit->rows[0].editor->setText(QString::fromLatin1(c.typed));
        pressReturn(edit->rows[0].editor);
        EXPECT_DOUBLE_EQ(trim(), c.stored);
        EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Edit Trim")});
    }
    // The units object is shared, so the unit found at the start is restored for whatever runs
    // later.
    units->setUnit(before);
}

TEST(TagFieldEditPopup, ARefusedValueChangesNothingAndTakesTheFocus)
{
    Tagged t;
    auto p = t.popup({QStringLiteral("object.purpose"), QStringLiteral("object.trim"), QStringLiteral("object.channel")});
    p->popupAt(QPoint(20, 20));
    struct Case
    {
        int badRow;
        const char *badText;
        const char *message;
    };
    // Row 0 is never the bad one: it carries a valid edit that has to be held back because of
    // another row.
    const Case cases[] = {{1, "tall", "Enter a length."}, {2, "abc", "Enter a whole number."}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // One popup serves both cases and stays open with its texts. Without this reset "tall"
        // would still stand in row 1 when row 2 is tested.
        for (int i = 0; i < 3; ++i)
            p->rows[i].editor->setText(p->rows[i].initialValue);
        p->rows[0].editor->setText(QStringLiteral("Spot"));
        p->rows[c.badRow].editor->setText(QString::fromLatin1(c.badText));
        // The focus starts on a valid row, so finding it on the bad one afterwards shows that the
        // popup moved it.
        p->rows[0].editor->setFocus();
        pressReturn(p->rows[0].editor);
        EXPECT_EQ(t.target->attributeByName(QStringLiteral("purpose"))->toVariant().toString(), QStringLiteral("Wash"));
        EXPECT_EQ(t.target->attributeByName(QStringLiteral("trim"))->toVariant().toDouble(), 65000.0);
        EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
        EXPECT_EQ(p->hintLabel->text(), QString::fromLatin1(c.message));
        EXPECT_TRUE(p->isVisible());
        QLineEdit *bad = p->rows[c.badRow].editor;
        EXPECT_EQ(p->focusWidget(), bad) << "the refused field takes the focus";
        // The refused text is selected whole, so that typing replaces it.
        EXPECT_EQ(bad->selectedText(), bad->text());
    }
}

// Fields starting with @ are read-only even while the tag is attached. Detachment makes ordinary
// attributes read-only as well.
TEST(TagFieldEditPopup, DetachedAndPseudoFieldsAreShownButNotEditable)
{
    Tagged t;
    auto pseudo = t.popup({QStringLiteral("object.@name"), QStringLiteral("object.@type"), QStringLiteral("object.@layer")});
    for (const TagFieldEditPopup::Row &row : pseudo->rows) {
        SCOPED_TRACE(row.key.toStdString());
        EXPECT_FALSE(row.editable);
        EXPECT_FALSE(row.editor->isEnabled());
    }
    EXPECT_EQ(pseudo->rows[0].initialValue, QStringLiteral("Spot 1"));
    // Seen through a viewport that no longer shows it, the tag is detached
    // while its target is still there: values shown, nothing editable.
    auto *viewport = static_cast<Viewport *>(t.doc.addObject(std::make_unique<Viewport>()));
    t.tag->viewportLink().setLink(viewport);
    t.tag->setAttachmentValid(false);
    ASSERT_TRUE(t.tag->isDetached());
    auto detached = t.popup({QStringLiteral("object.channel"), QStringLiteral("object.trim")});
    EXPECT_FALSE(detached->anyEditable);
    ASSERT_EQ(detached->rows.size(), 2);
    // Unlike a tag whose link was cleared, this one can still read its target, so the value is
    // shown.
    EXPECT_EQ(detached->rows[0].initialValue, QStringLiteral("101"));
    EXPECT_FALSE(detached->rows[0].editor->isEnabled());
    EXPECT_FALSE(detached->rows[1].editor->isEnabled());
    EXPECT_EQ(detached->hintLabel->text(), QStringLiteral("This tag is detached — its object no longer exists."));
    detached->popupAt(QPoint(20, 20));
    // Return on a popup without an editable row must not leave an undo step either.
    pressReturn(detached->rows[0].editor);
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
}
