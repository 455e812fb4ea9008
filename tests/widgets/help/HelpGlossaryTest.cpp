// The help glossary: its built-in topics, linkify's cuts and the "topic:"
// rich text.
#include "widgets/help/HelpGlossary.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

const QString k_line = QStringLiteral(":/icons/tools/design/Line.svg");
const QString k_snapping = QStringLiteral("panel-help:dock-snapping");

// "plain|[link>key]|plain" for compact expectations.
std::string cut(const QList<HelpGlossary::Run> &runs)
{
    // A run with a key becomes "[text>key]" and one without stays bare, so "endpoints," comes out
    // as "[endpoints>term:endpoint]|,". The bars show where the runs were split; an empty list
    // gives an empty string.
    QStringList parts;
    // The two-argument arg() fills both places in one pass, so a "%2" inside the run's text would
    // not be replaced by the key.
    for (const HelpGlossary::Run &run : runs)
        parts << (run.key.isEmpty() ? run.text : QStringLiteral("[%1>%2]").arg(run.text, run.key));
    return parts.join(QLatin1Char('|')).toStdString();
}

// With the default empty key no topic counts as the current one, so every topic may be linked.
std::string linked(const QString &text, const QString &currentKey = QString())
{
    return cut(HelpGlossary::instance().linkify(text, currentKey));
}

// Titles come in the order their links appear in the description. Passing the topic's own key
// keeps it from linking to itself. The lookup result is used without a null check, so each key
// that linkify returns has to be a registered one.
QStringList linkedTitles(const HelpTopic &topic)
{
    QStringList titles;
    for (const HelpGlossary::Run &run : HelpGlossary::instance().linkify(topic.description, topic.key))
        if (!run.key.isEmpty())
            titles << HelpGlossary::instance().topic(run.key)->title;
    return titles;
}

} // namespace

// Pins each built-in topic by its length and links instead of its full text. Rewording a
// description therefore usually means updating its own row, and changing a term can alter the
// links of other rows.
TEST(HelpGlossary, BuiltInTopicsAreExact)
{
    const HelpGlossary &g = HelpGlossary::instance();
    const struct
    {
        const char *key;
        const char *title;
        QStringList terms;
        // Counted in UTF-16 units, as QString::size() does, so a dash outside ASCII counts as one
        // and not as its three UTF-8 bytes.
        int length;
        // Titles of the linked topics in reading order. A topic appears once however often its
        // terms occur, because linkify links only the first occurrence.
        QStringList links;
    } rows[] = {
        {":/icons/tools/design/Line.svg", "Line", {"Line"}, 190,
         {"Snapping", "Endpoint", "Midpoint", "Intersection", "Polyline"}},
        {":/icons/tools/design/Rectangle.svg", "Rectangle", {"Rectangle"}, 197,
         {"Snapping", "Endpoint", "Intersection", "Scale"}},
        {":/icons/tools/design/Polyline.svg", "Polyline", {"Polyline"}, 211,
         {"Arc", "Snapping", "Endpoint", "Midpoint", "Line"}},
        {":/icons/tools/design/Circle.svg", "Circle", {"Circle"}, 194, {"Snapping", "Endpoint", "Intersection"}},
        {":/icons/tools/design/Arc.svg", "Arc", {"Arc"}, 188, {"Snapping", "Endpoint", "Intersection"}},
        {":/icons/tools/drawing/Text.svg", "Text", {"Text"}, 151, {"Layer", "Move", "Rotate", "Scale"}},
        {":/icons/tools/design/Select.svg", "Select", {"Select"}, 186, {"Move", "Attributes"}},
        {":/icons/tools/drawing/MoveNudge.svg", "Move", {"Move"}, 172, {"Snapping", "Endpoint", "Midpoint"}},
        {":/icons/tools/drawing/Rotate.svg", "Rotate", {"Rotate"}, 156, {"Snapping", "Endpoint"}},
        {":/icons/tools/drawing/Scale.svg", "Scale", {"Scale"}, 180, {"Move", "Rotate"}},
        {":/icons/tools/drawing/Mirror.svg", "Mirror", {"Mirror"}, 166, {}},
        {"panel-help:dock-snapping", "Snapping", {"Snapping", "snap"}, 256,
         {"Endpoint", "Midpoint", "Intersection", "Line", "Axis extension", "Polyline"}},
        {"panel-help:dock-object-attributes", "Attributes", {"Attributes", "attribute"}, 163,
         {"Layer", "Object type"}},
        {"panel-help:dock-library", "Library", {"Library"}, 167, {"Layer"}},
        {"panel-help:dock-object-organization", "Object organization", {"Object organization"}, 67,
         {"Layer", "Object type", "Department"}},
        {"term:endpoint", "Endpoint", {"Endpoint"}, 199, {"Line", "Snapping", "Midpoint"}},
        {"term:midpoint", "Midpoint", {"Midpoint"}, 174, {"Snapping", "Endpoint", "Intersection"}},
        {"term:intersection", "Intersection", {"Intersection"}, 183, {"Snapping", "Endpoint", "Midpoint"}},
        {"term:axis-extension", "Axis extension", {"Axis extension", "axis lock"}, 198,
         {"Snapping", "Line", "Endpoint"}},
        {"term:design-layer", "Layer", {"Layer", "design layer"}, 205,
         {"Line", "Circle", "Text", "Object organization"}},
        {"term:object-type", "Object type", {"Object type", "class"}, 171, {"Attributes"}},
        {"term:department", "Department", {"Department"}, 186, {"Layer"}},
        {"term:origin", "Origin", {"Origin", "origin transform"}, 179, {"Scale", "Circle", "Rectangle"}},
    };
    // This counts the rows of the table above, so adding or removing a row means changing the
    // number too.
    EXPECT_EQ(std::size(rows), 23u);
    for (const auto &row : rows) {
        const HelpTopic *topic = g.topic(QString::fromLatin1(row.key));
        // ASSERT leaves the test at a missing key, since the checks below dereference the pointer.
        ASSERT_NE(topic, nullptr) << row.key;
        EXPECT_EQ(topic->key, QString::fromLatin1(row.key));
        EXPECT_EQ(topic->title, QString::fromLatin1(row.title)) << row.key;
        // List equality includes order and case: the title comes first, then the other terms, as
        // in "Snapping", "snap".
        EXPECT_EQ(topic->terms, row.terms) << row.key;
        EXPECT_EQ(topic->description.size(), row.length) << row.key;
        EXPECT_TRUE(topic->sceneKey.isEmpty()) << row.key;
        EXPECT_TRUE(topic->iconPath.isEmpty()) << row.key;
        EXPECT_EQ(linkedTitles(*topic), row.links) << row.key;
    }
    // The dash must arrive as the single character U+2014. Had its UTF-8 bytes been read as
    // Latin-1, three other characters would stand in its place.
    EXPECT_TRUE(g.topic(QStringLiteral("term:origin"))->description.contains(QChar(0x2014)));
}

TEST(HelpGlossary, UnknownAndMiscasedKeysFindNothing)
{
    const HelpGlossary &g = HelpGlossary::instance();
    EXPECT_EQ(g.topic(QString()), nullptr);
    EXPECT_EQ(g.topic(QStringLiteral("term:Endpoint")), nullptr);
    // Shows that the key exists in lower case, so the miss just above is due to the capital E
    // alone.
    EXPECT_NE(g.topic(QStringLiteral("term:endpoint")), nullptr);
    EXPECT_EQ(g.topic(QStringLiteral("Line")), nullptr) << "terms are not keys";
    EXPECT_EQ(g.topic(QStringLiteral(":/icons/tools/design/line.svg")), nullptr);
}

// A term matches in any letter case, but only from the start of a word, and may carry a plural "s"
// before the word ends: "LINES" links, "underline" and "textures" do not. The longest term wins,
// so "origin transform" is one link. Spaces inside a term must match exactly, and each topic is
// linked once per text, whichever of its terms comes first.
TEST(HelpGlossary, LinkifyCutsAtWordStartsAndEdges)
{
    const struct
    {
        const char *text;
        // Key of the topic the text belongs to, whose terms stay plain; empty for none.
        const char *current;
        const char *expected;
    } cases[] = {
        {"", "", ""},
        {"nothing to see here", "", "nothing to see here"},
        {"Each click can use snapping to lock onto an endpoint", ":/icons/tools/design/Line.svg",
         "Each click can use |[snapping>panel-help:dock-snapping]| to lock onto an |[endpoint>term:endpoint]"},
        {"endpoints,", "", "[endpoints>term:endpoint]|,"},
        {"LINES", "", "[LINES>:/icons/tools/design/Line.svg]"},
        {"moves them", "", "[moves>:/icons/tools/drawing/MoveNudge.svg]| them"},
        {"textures", "", "textures"},
        {"selected", "", "selected"},
        {"underline", "", "underline"},
        {"Polyline", "", "[Polyline>:/icons/tools/design/Polyline.svg]"},
        {"Line2", "", "Line2"},
        {"2Line", "", "2Line"},
        {"_Line", "", "_Line"},
        {"Linés", "", "Linés"},
        // Letters and digits beyond the basic plane are word characters too,
        // on either side; a picture character is not.
        {"Line𝐀", "", "Line𝐀"},
        {"𝐀Line", "", "𝐀Line"},
        {"Lines𝐀 x", "", "Lines𝐀 x"},
        {"Line𝟏", "", "Line𝟏"},
        {"Line😀", "", "[Line>:/icons/tools/design/Line.svg]|😀"},
        {"😀Line", "", "😀|[Line>:/icons/tools/design/Line.svg]"},
        {"Line-based", "", "[Line>:/icons/tools/design/Line.svg]|-based"},
        {"A Circle's centre", "", "A |[Circle>:/icons/tools/design/Circle.svg]|'s centre"},
        {"origin transform", "", "[origin transform>term:origin]"},
        {"origin transforms", "", "[origin transforms>term:origin]"},
        {"axis\nextension", "", "axis\nextension"},
        {"axis  extension", "", "axis  extension"},
        {"Snapping keeps a snap exact", "", "[Snapping>panel-help:dock-snapping]| keeps a snap exact"},
        {"Snapping keeps a snap exact", "panel-help:dock-snapping", "Snapping keeps a snap exact"},
        {"snap then Snapping", "", "[snap>panel-help:dock-snapping]| then Snapping"},
        {"Line, line and a Line", "", "[Line>:/icons/tools/design/Line.svg]|, line and a Line"},
        // A longer term dropped (own topic) still lets the shorter ones try.
        {"object type", "term:object-type", "object type"},
        {"Polylines and lines", "", "[Polylines>:/icons/tools/design/Polyline.svg]| and |[lines>:/icons/tools/design/Line.svg]"},
        {"Object types & Departments.", "",
         "[Object types>term:object-type]| & |[Departments>term:department]|."},
    };
    // The texts are read as UTF-8 because some rows hold accented letters, emoji and characters
    // that take two UTF-16 units.
    for (const auto &c : cases)
        EXPECT_EQ(linked(QString::fromUtf8(c.text), QString::fromUtf8(c.current)), c.expected) << c.text;

    // Odd text cuts cleanly and comes back whole: lone surrogates, nulls,
    // combining marks, a term at the very end and one cut short by it.
    const QString hostile[] = {
        QString(QChar(0xD800)) + QStringLiteral("Line") + QChar(0xDC00),
        QStringLiteral("Line") + QChar(0) + QStringLiteral("Arc"),
        QStringLiteral("Line") + QChar(0x0301) + QStringLiteral(" snap"),
        QStringLiteral("axis ext"),
        QString(5000, QLatin1Char('s')) + QStringLiteral(" snap"),
    };
    // Only the rejoined text is checked, not where the links fall. The comparison stays in QString
    // because cut() converts to UTF-8, where a lone surrogate cannot survive.
    for (const QString &text : hostile) {
        QString back;
        for (const HelpGlossary::Run &run : HelpGlossary::instance().linkify(text, QString()))
            back += run.text;
        EXPECT_EQ(back, text);
    }

    // The runs give the input back, letters unchanged.
    const QString text = HelpGlossary::instance().topic(k_snapping)->description;
    QString joined;
    // The empty current key lets the topic's own terms become links as well, so linked runs are
    // part of what is rejoined. A linked run has to carry the spelling of the text, not that of
    // the registered term.
    for (const HelpGlossary::Run &run : HelpGlossary::instance().linkify(text, QString()))
        joined += run.text;
    EXPECT_EQ(joined, text);
}

TEST(HelpGlossary, RegistrationRules)
{
    // A separate glossary, so the topics registered here do not reach the shared instance that the
    // other tests read.
    HelpGlossary g(HelpGlossary::Empty::Tag);
    // The initializer starts with key and title and ends with the terms; the three empty braces
    // between them are fields this test does not need.
    g.registerTopic({QString(), QStringLiteral("Ghost"), {}, {}, {}, {}});
    EXPECT_EQ(cut(g.linkify(QStringLiteral("Ghost"), QString())), "Ghost") << "an empty key is never stored";
    g.registerTopic({QStringLiteral("k"), QStringLiteral("Axis"), {}, {}, {}, {QStringLiteral("AXIS")}});
    // The title is not added as a second term, since "AXIS" already equals "Axis" when case is
    // ignored. The spelling given at registration stays.
    EXPECT_EQ(g.topic(QStringLiteral("k"))->terms, QStringList{QStringLiteral("AXIS")});
    g.registerTopic({QStringLiteral("lock"), QStringLiteral("Lock"), {}, {}, {}, {QStringLiteral(" Axis Lock ")}});
    // Two topics could match here: "AXIS" from the topic k and the longer "Axis Lock". The longer
    // one wins, and the spaces around the registered term do not hinder the match.
    EXPECT_EQ(cut(g.linkify(QStringLiteral("AXIS LOCK here"), QString())), "[AXIS LOCK>lock]| here");
    // Here the title is missing from the given terms, so it is put in front of them. The stored
    // term keeps its outer spaces; they are ignored only in matching.
    EXPECT_EQ(g.topic(QStringLiteral("lock"))->terms, (QStringList{QStringLiteral("Lock"), QStringLiteral(" Axis Lock ")}));
    // Replacing a topic drops its old terms at the next linkify.
    g.registerTopic({QStringLiteral("lock"), QStringLiteral("Bolt"), {}, {}, {}, {}});
    // The earlier linkify calls have already used the old terms, so this also shows that a
    // registration made after a lookup takes effect. "Lock" stays plain because the replacement
    // carries only its own title as a term.
    EXPECT_EQ(cut(g.linkify(QStringLiteral("Lock or Bolt"), QString())), "Lock or |[Bolt>lock]");
}

TEST(HelpGlossary, RichTextEscapesBeforeBreaks)
{
    // The key holds angle brackets and the text an ampersand and quotes, so escaping is checked
    // both inside the href and in the visible text.
    const QList<HelpGlossary::Run> runs = {{QStringLiteral("a < b\n"), {}},
                                           {QStringLiteral("R&D \"x\""), QStringLiteral("term:<k>")}};
    // The break string goes in as markup, after escaping. In the other order "<br/>" would itself
    // be escaped and show up as text.
    EXPECT_EQ(HelpGlossary::toHtml(runs, QStringLiteral("<br/>")).toStdString(),
              "a &lt; b<br/><a href=\"topic:term:&lt;k&gt;\">R&amp;D &quot;x&quot;</a>");
    EXPECT_EQ(HelpGlossary::toHtml({}, QStringLiteral("<br>")), QString());
    const struct
    {
        // Only the first "topic:" is removed, so a key that starts with a colon keeps it:
        // "topic::/icons/..." gives ":/icons/...". The prefix is case-sensitive, and any other
        // link gives an empty key, just as a bare "topic:" does.
        const char *href;
        const char *key;
    } hrefs[] = {{"topic::/icons/tools/design/Line.svg", ":/icons/tools/design/Line.svg"},
                 {"topic:", ""},
                 {"Topic:term:origin", ""},
                 {"https://example.org", ""},
                 {"topic:term:origin", "term:origin"}};
    for (const auto &h : hrefs)
        EXPECT_EQ(HelpGlossary::topicKeyOfHref(QString::fromLatin1(h.href)).toStdString(), h.key) << h.href;
}
