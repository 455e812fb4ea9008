/*
 * Checks what the Tool base class does for its subclasses: collecting a typed value key by key,
 * splitting it into comma-separated fields and parsing them, storing options against their
 * defaults, and following the document. EntryTool fills in the virtual hooks, and feed() and
 * press() send key events straight to handleTypedValueKey(). The typed entry has two pieces of
 * state, typedText and typedEntryArmed, and many tests check how keys change them and which
 * signals follow.
 */
#include "tools/Tool.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSignalSpy>

#include <cmath>
#include <random>

using namespace VRO;

namespace {

// The hooks answer from public fields, so a test row can change the field rules without a class of
// its own.
class EntryTool : public Tool
{
public:
    int maxFields = 1;
    QString allowed;
    int commits = 0;

    int typedValueMaxFields() const override { return maxFields; }
    // Adds to the characters the base accepts by itself; with an empty string, digits, points,
    // commas and minus signs still work within the field rules.
    bool typedValueAllowsChar(QChar c) const override { return allowed.contains(c); }
    // Only counts. It leaves the text alone, which lets a test see that the base does not clear it
    // after a commit.
    void commitTypedValue(Document *) override { ++commits; }
    QList<NumericOption> numericOptions() const override
    {
        // Two records share the key "height" on purpose: the first one's default, 10000, must win
        // over 5.
        return {{QStringLiteral("height"), QStringLiteral("Height"), 10000.0, true, {}},
                {QStringLiteral("height"), QStringLiteral("Shadowed"), 5.0, false, {}},
                {QStringLiteral("count"), QStringLiteral("Count"), 0.0, false, {}}};
    }
    QList<BoolOption> boolOptions() const override
    {
        return {{QStringLiteral("snap"), QStringLiteral("Snap"), true, {}}};
    }
};

QKeyEvent keyFor(QChar c)
{
    // The key code is 0, so the tool can recognise the character by the event's text alone.
    return QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
}

// Feeds the characters one by one; returns which were consumed.
QString feed(Tool &tool, const QString &text)
{
    QString consumed;
    // A refused character does not stop the run; the ones after it are still sent, each as its own
    // event.
    for (const QChar c : text) {
        QKeyEvent event = keyFor(c);
        consumed.append(tool.handleTypedValueKey(&event, nullptr) ? QLatin1Char('y') : QLatin1Char('n'));
    }
    return consumed;
}

// The counterpart of keyFor(): the event has a key code but no text, as needed for Tab, Return and
// Backspace.
bool press(Tool &tool, int key, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    return tool.handleTypedValueKey(&event, nullptr);
}

} // namespace

TEST(ToolTest, TypedCharactersFollowTheFieldRules)
{
    struct Case
    {
        const char *name;
        int maxFields;
        QString allowed;
        QString keys;
        QString consumed;
        QString text;
    };
    // For "12-,-3" with two fields, the first minus is refused because its field already holds 12.
    // The comma opens a new field, whose first character may be a minus, so 12,-3 remains. A field
    // holding only blanks counts as empty when a comma follows.
    const Case cases[] = {
        {"two points in one field", 1, {}, "1.5.", "yyyn", "1.5"},
        {"point per field", 2, {}, "1.5,2.5", "yyyyyyy", "1.5,2.5"},
        {"minus only starts a field", 2, {}, "12-,-3", "yyny yy", "12,-3"},
        {"comma refused at one field", 1, {}, "5,", "yn", "5"},
        {"third comma over the limit", 3, {}, "1,2,3,", "yyyyyn", "1,2,3"},
        {"comma after comma", 3, {}, "1,,", "yyn", "1,"},
        {"comma as first key", 3, {}, ",", "n", ""},
        {"comma after blanks only", 3, " ", "1, ,", "yyyn", "1, "},
        {"letters refused unless allowed", 1, "'", "5x'", "yny", "5'"},
        {"Arabic-Indic digit", 1, {}, QString(QChar(0x0663)), "y", QString(QChar(0x0663))},
        {"other non-ASCII refused", 1, {}, QString(QChar(0x00e9)), "n", ""},
    };
    for (const Case &c : cases) {
        EntryTool tool;
        tool.maxFields = c.maxFields;
        tool.allowed = c.allowed;
        QString keys = c.keys;
        QString expected = c.consumed;
        // Blanks in the expected string only make the row easier to read.
        expected.remove(QLatin1Char(' '));
        EXPECT_EQ(feed(tool, keys), expected) << c.name;
        EXPECT_EQ(tool.typedText, c.text) << c.name;
        // The first accepted key arms the entry, and a refused one does not.
        EXPECT_EQ(tool.typedEntryArmed, !c.text.isEmpty()) << c.name;
    }
}

// Any run of keys, hostile ones included, leaves a buffer the field rules
// allow: at most the tool's fields, no field empty before a comma, one point
// per field and a minus only at a field's start.
TEST(ToolTest, RandomKeyRunsKeepTheBufferWellFormed)
{
    const QString alphabet = QStringLiteral("0123456789.-,, x'\"\t") + QChar(0x0663) + QChar(0x00e9) + QChar(0xfffd);
    // A fixed seed gives the same keys on every run, so the two totals checked at the end do not
    // vary.
    std::mt19937 random(119);
    // How often a minus was typed into a field that already held text, and
    // how many fields kept one at their start: both must happen, or the
    // minus rule below was never put to the test.
    int minusIntoText = 0;
    int fieldsLedByMinus = 0;
    for (int run = 0; run < 400; ++run) {
        EntryTool tool;
        // Cycles through limits of one, two and three fields.
        tool.maxFields = 1 + run % 3;
        tool.allowed = QStringLiteral(" '\"");
        for (int k = 0; k < 24; ++k) {
            const QChar c = alphabet.at(int(random() % alphabet.size()));
            if (c == QLatin1Char('\t')) {
                press(tool, random() % 2 ? Qt::Key_Tab : Qt::Key_Backspace);
                continue;
            }
            if (c == QLatin1Char('-')) {
                // Without a comma this is -1, and mid(0) below then takes the whole text as the
                // current field.
                const qsizetype comma = tool.typedText.lastIndexOf(QLatin1Char(','));
                if (!tool.typedText.mid(comma + 1).isEmpty())
                    ++minusIntoText;
            }
            QKeyEvent event = keyFor(c);
            tool.handleTypedValueKey(&event, nullptr);
        }
        const QStringList fields = tool.typedText.split(QLatin1Char(','), Qt::KeepEmptyParts);
        SCOPED_TRACE(tool.typedText.toStdString());
        // Splitting an empty text would give one empty field, whereas typedFieldCount() reports 0
        // for it.
        if (tool.typedText.isEmpty())
            continue;
        EXPECT_LE(fields.size(), tool.maxFields);
        EXPECT_EQ(tool.typedFieldCount(), fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            const QString &field = fields.at(i);
            // The last field is exempt, since a comma may be the latest key typed, as in "1,".
            if (i + 1 < fields.size()) {
                EXPECT_FALSE(field.trimmed().isEmpty());
            }
            EXPECT_LE(field.count(QLatin1Char('.')), 1);
            const qsizetype minus = field.indexOf(QLatin1Char('-'));
            if (minus == 0)
                ++fieldsLedByMinus;
            // Either no minus at all, or exactly one in first position.
            EXPECT_TRUE(minus == -1 || (minus == 0 && field.count(QLatin1Char('-')) == 1)) << "field " << i;
            EXPECT_FALSE(field.contains(QLatin1Char('x')) || field.contains(QChar(0x00e9)));
        }
    }
    EXPECT_GT(minusIntoText, 50);
    EXPECT_GT(fieldsLedByMinus, 20);
}

// Follows a single tool through the keys that control the entry. The return value tells whether
// the key was consumed; false leaves it to the caller. The signal counts depend on the exact
// sequence of steps.
TEST(ToolTest, TabReturnAndBackspaceProtocol)
{
    EntryTool tool;
    QSignalSpy typed(&tool, &Tool::typedValueChanged);
    QSignalSpy preview(&tool, &Tool::previewChanged);

    EXPECT_FALSE(press(tool, Qt::Key_Return)) << "Return with nothing typed goes to the view";
    // Tab arms the entry without any text, and a second Tab switches it off again.
    EXPECT_TRUE(press(tool, Qt::Key_Tab));
    EXPECT_TRUE(tool.typedEntryArmed);
    EXPECT_TRUE(press(tool, Qt::Key_Tab, Qt::ControlModifier)) << "Ctrl+Tab counts as Tab";
    EXPECT_FALSE(tool.typedEntryActive());
    // Null, not merely empty.
    EXPECT_TRUE(tool.typedText.isNull());
    EXPECT_EQ(typed.count(), 2);
    EXPECT_EQ(preview.count(), 2);
    EXPECT_FALSE(press(tool, Qt::Key_Backtab, Qt::ShiftModifier)) << "Shift+Tab is not Tab";

    // Typing arms the entry by itself, with no Tab needed.
    feed(tool, QStringLiteral("7"));
    typed.clear();
    preview.clear();
    // Backspace works in stages: the first deletes the 7 and leaves the entry armed, the second
    // disarms it, and the third finds nothing to do and is not consumed.
    EXPECT_TRUE(press(tool, Qt::Key_Backspace));
    EXPECT_TRUE(tool.typedText.isEmpty());
    EXPECT_TRUE(tool.typedEntryArmed);
    EXPECT_TRUE(press(tool, Qt::Key_Backspace));
    EXPECT_FALSE(tool.typedEntryArmed);
    EXPECT_EQ(typed.count(), 1) << "disarming emits only previewChanged";
    EXPECT_EQ(preview.count(), 2);
    EXPECT_FALSE(press(tool, Qt::Key_Backspace));

    feed(tool, QStringLiteral("4"));
    // Enter on the keypad commits like Return, despite its modifier.
    EXPECT_TRUE(press(tool, Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_EQ(tool.commits, 1);
    EXPECT_EQ(tool.typedText, QStringLiteral("4")) << "commit leaves clearing to the tool";
    // Escape is not consumed here even while text is present.
    EXPECT_FALSE(press(tool, Qt::Key_Escape));

    typed.clear();
    tool.clearTypedValue();
    tool.clearTypedValue();
    // The first call drops the 4 and emits; the second finds the entry already idle.
    EXPECT_EQ(typed.count(), 1) << "clearing an idle entry emits nothing";
    tool.setTypedValueText(QStringLiteral("3"));
    tool.setTypedValueText(QStringLiteral("3"));
    // One more than before: setting the same text again is silent.
    EXPECT_EQ(typed.count(), 2);
    EXPECT_FALSE(tool.typedEntryArmed);
    // Text alone makes the entry active; setting it from code does not arm it.
    EXPECT_TRUE(tool.typedEntryActive());
}

TEST(ToolTest, StartKeysFieldsAndParsing)
{
    EntryTool tool;
    tool.allowed = QStringLiteral(" ");
    // A blank may start an entry only because this tool allows it. A comma may not, as it would
    // leave an empty field before it.
    const struct
    {
        QString text;
        bool starts;
    } starts[] = {{"5", true}, {"-", true}, {".", true}, {",", false}, {"x", false}, {" ", true},
                  {QString(QChar(0x0663)), true}, {"", false}};
    for (const auto &s : starts) {
        QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, s.text);
        EXPECT_EQ(tool.isTypedEntryStartKey(&event), s.starts) << s.text.toStdString();
    }
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    EXPECT_TRUE(tool.isTypedEntryStartKey(&tab));
    EXPECT_FALSE(tool.isTypedEntryStartKey(nullptr));

    // The unit belongs to a single shared instance, so it is set explicitly here and put back to
    // millimetres at the end, for the sake of later tests.
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    tool.setTypedValueText(QStringLiteral("5,"));
    EXPECT_EQ(tool.typedFieldCount(), 2);
    // A field that exists but is empty gives an empty string, and an index past the last field
    // gives a null one. This lets callers tell the two apart.
    EXPECT_TRUE(tool.typedFieldText(1).isEmpty());
    EXPECT_FALSE(tool.typedFieldText(1).isNull());
    EXPECT_TRUE(tool.typedFieldText(2).isNull());
    double value = -7.0;
    EXPECT_FALSE(tool.typedFieldValue(1, value, false));
    // A failed parse leaves the caller's value untouched.
    EXPECT_EQ(value, -7.0);
    // The last argument asks for a length in the current unit, converted to scene units. With
    // false the number is taken as it stands, so 2.5 below stays 2.5.
    EXPECT_TRUE(tool.typedFieldValue(0, value, true));
    EXPECT_DOUBLE_EQ(value, 50.0) << "millimetres are ten scene units";
    tool.setTypedValueText(QStringLiteral(" 2.5 ,-,12cm"));
    EXPECT_TRUE(tool.typedFieldValue(0, value, false));
    EXPECT_DOUBLE_EQ(value, 2.5);
    EXPECT_FALSE(tool.typedFieldValue(1, value, true)) << "a lone minus does not parse";
    EXPECT_FALSE(tool.typedFieldValue(2, value, true)) << "another unit's suffix is refused";
    SceneUnits::instance()->setUnit(SceneUnits::Centimetres);
    EXPECT_TRUE(tool.typedFieldValue(2, value, true));
    // 12 cm are 120 mm, at ten scene units each 1200. The same text was refused while millimetres
    // were set.
    EXPECT_DOUBLE_EQ(value, 1200.0);
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    tool.setTypedValueText(QString());
    EXPECT_EQ(tool.typedFieldCount(), 0);
}

// The entry's state selects the hints: an idle tool offers one inactive hint on typing, and after
// a digit there are two, for applying the value and for going back to the cursor.
TEST(ToolTest, TypedEntryHints)
{
    EntryTool tool;
    QList<InputHint> idle;
    tool.appendTypedEntryHints(idle);
    ASSERT_EQ(idle.size(), 1);
    EXPECT_EQ(idle.at(0).label, QStringLiteral("Type value"));
    EXPECT_FALSE(idle.at(0).active);

    feed(tool, QStringLiteral("1"));
    QList<InputHint> active;
    tool.appendTypedEntryHints(active);
    ASSERT_EQ(active.size(), 2);
    EXPECT_EQ(active.at(0).label, QStringLiteral("Apply"));
    EXPECT_EQ(active.at(0).chords, QList<InputChord>{InputChord::keyAny(Qt::Key_Return)});
    EXPECT_EQ(active.at(1).label, QStringLiteral("Use cursor"));
    EXPECT_TRUE(active.at(1).active);
}

TEST(ToolTest, OptionsStoreAndAnnounceOnlyRealChanges)
{
    EntryTool tool;
    QSignalSpy numeric(&tool, &Tool::numericOptionChanged);
    QSignalSpy flags(&tool, &Tool::boolOptionChanged);
    struct Case
    {
        const char *name;
        QString key;
        double value;
        int emitted;
        double readBack;
    };
    // The rows share one tool and build on each other, so their order matters. Adding 1e-9 to
    // 10000 is a relative change of 1e-13, below the 1e-12 limit, and so counts as no change. A
    // key without a record has the default 0, yet a different value is still stored for it.
    const Case cases[] = {
        {"default of the first record", "height", 10000.0, 0, 10000.0},
        {"a different value", "height", 12000.0, 1, 12000.0},
        {"the default again after a change", "height", 10000.0, 1, 10000.0},
        {"within relative 1e-12", "height", 10000.0 + 1e-9, 0, 10000.0},
        {"zero on an option defaulting to zero", "count", 0.0, 0, 0.0},
        {"unknown key to zero", "nothing", 0.0, 0, 0.0},
        {"unknown key to five", "nothing", 5.0, 1, 5.0},
    };
    for (const Case &c : cases) {
        numeric.clear();
        tool.setNumericOption(c.key, c.value);
        EXPECT_EQ(numeric.count(), c.emitted) << c.name;
        EXPECT_DOUBLE_EQ(tool.numericOption(c.key), c.readBack) << c.name;
        if (c.emitted) {
            EXPECT_EQ(numeric.first().at(0).toString(), c.key) << c.name;
            // The signal has to carry exactly the value that was set.
            EXPECT_EQ(numeric.first().at(1).toDouble(), c.value) << c.name;
        }
    }
    EXPECT_DOUBLE_EQ(tool.numericOption(QStringLiteral("unknown")), 0.0);
    // Not a number equals nothing, itself included: every call stores and tells.
    numeric.clear();
    tool.setNumericOption(QStringLiteral("count"), std::nan(""));
    tool.setNumericOption(QStringLiteral("count"), std::nan(""));
    EXPECT_EQ(numeric.count(), 2);
    EXPECT_TRUE(std::isnan(tool.numericOption(QStringLiteral("count"))));

    tool.setBoolOption(QStringLiteral("snap"), true);
    EXPECT_EQ(flags.count(), 0);
    tool.setBoolOption(QStringLiteral("snap"), false);
    EXPECT_EQ(flags.count(), 1);
    EXPECT_FALSE(tool.boolOption(QStringLiteral("snap")));
    // An unlisted flag reads as false, so setting it to false changes nothing.
    tool.setBoolOption(QStringLiteral("other"), false);
    EXPECT_EQ(flags.count(), 1);
    EXPECT_FALSE(tool.boolOption(QStringLiteral("other")));
}

TEST(ToolTest, BaseAnswersContextAndDocumentBinding)
{
    registerDocumentTypes();
    Tool tool;
    EXPECT_TRUE(tool.isCheckable());
    EXPECT_EQ(tool.surface(), Tool::Surface2D);
    EXPECT_TRUE(tool.previewLine().isNull());
    EXPECT_FALSE(tool.toolCursor().has_value());
    EXPECT_EQ(tool.typedValueMaxFields(), 1);
    EXPECT_TRUE(tool.placementFrame.planar);
    const Tool::PlacementFrame turned{{0, 0}, {0, 1}, {-1, 0}, true};
    // The first axis points along (0, 1), a quarter turn from (1, 0).
    EXPECT_DOUBLE_EQ(turned.angle(), M_PI / 2);

    tool.viewScale = 2.0;
    // The readout keeps a fixed distance of 18 on screen, divided by the view scale: 1 + 18 / 2 =
    // 10 at scale 2, and 1 + 18 = 19 at scale 1.
    EXPECT_EQ(tool.readoutPos(QPointF(1, 1)), QPointF(10, 10));
    tool.viewScale = 1.0;
    EXPECT_EQ(tool.readoutPos(QPointF(1, 1)), QPointF(19, 19));

    QSignalSpy modes(&tool, &Tool::insertionModeChanged);
    // The mode starts at 0, so this call is silent, as is the repeated 2.
    tool.setInsertionMode(0);
    tool.setInsertionMode(2);
    tool.setInsertionMode(2);
    EXPECT_EQ(modes.count(), 1);

    Document doc;
    auto *viewport = doc.addObject<Viewport>();
    auto *other = doc.addObject<PointObject>();
    tool.activate(&doc);
    EXPECT_EQ(tool.document, &doc);
    // Set after activate(), while the tool is bound to the document and so hears of removals.
    tool.viewportUnderCursor = viewport;
    doc.removeObjects({other->id()});
    EXPECT_EQ(tool.viewportUnderCursor, viewport) << "removing another object keeps it";
    doc.removeObjects({viewport->id()});
    EXPECT_TRUE(tool.viewportUnderCursor.isNull());
    // Lets go of the document, which is declared after the tool and so is destroyed before it.
    tool.deactivate();
    EXPECT_EQ(tool.document, nullptr);
    // Activating without a document is allowed, and so is the deactivation that follows.
    tool.activate(nullptr);
    EXPECT_EQ(tool.document, nullptr);
    tool.deactivate();
}

TEST(ToolTest, PreviewPathWithScaleFallsBackToThePlainOverride)
{
    // Overrides only the version without a scale. That override hides the other one by name, so
    // the using declaration is needed for previewPath(3.0) to compile.
    struct PathTool : Tool
    {
        QPainterPath previewPath() const override
        {
            QPainterPath p;
            p.addRect(0, 0, 5, 5);
            return p;
        }
        using Tool::previewPath;
    } tool;
    EXPECT_EQ(tool.previewPath(3.0), tool.previewPath());
    EXPECT_FALSE(tool.previewPath(3.0).isEmpty());
}

// The views repaint on previewChanged and read the text then: the text
// signal, carrying the whole entry, must come first for every accepted key.
TEST(ToolTest, EveryAcceptedKeyAnnouncesTheWholeTextThenThePreview)
{
    EntryTool tool;
    tool.maxFields = 2;
    // Both signals write to one list, which records their order relative to each other; two
    // separate spies could not show it.
    QStringList log;
    QObject::connect(&tool, &Tool::typedValueChanged, [&](const QString &text) { log << QStringLiteral("text:") + text; });
    QObject::connect(&tool, &Tool::previewChanged, [&] { log << QStringLiteral("preview"); });
    EXPECT_EQ(feed(tool, QStringLiteral("1x,2")), QStringLiteral("ynyy"));
    EXPECT_TRUE(press(tool, Qt::Key_Backspace));
    // Four accepted keys, Backspace among them, give four pairs. The refused x leaves no trace.
    EXPECT_EQ(log, QStringList({"text:1", "preview", "text:1,", "preview", "text:1,2", "preview", "text:1,",
                                "preview"}));
}
