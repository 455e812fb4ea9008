// The search text of library listings: terms, prefixes, phrases, negation.
#include "library/LibraryQuery.h"

#include "CorpusForms.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace VRO;

namespace {

// Checks library search text in two stages, parsing into terms and matching those terms against
// items. The parse table compares a flat text form, which pins field, text, negation and order in
// one string. The match table parses again and runs each query against one of four fixed items,
// with the type label passed in separately. The last test sends damaged corpus text through both
// stages and checks rules that hold for whatever terms come out.
QString describe(const LibraryQuery &query)
{
    QStringList parts;
    for (const LibraryQuery::Term &term : query.terms)
        parts << (term.negate ? QStringLiteral("-") : QString()) + term.field + QLatin1Char('|') + term.text;
    return parts.join(QLatin1Char(' '));
}

LibraryItem item(const char *name, const char *type, QStringList tags = {}, const char *folder = "")
{
    LibraryItem it;
    it.name = QString::fromUtf8(name);
    it.contentType = QString::fromLatin1(type);
    it.tags = std::move(tags);
    it.folder = QString::fromUtf8(folder);
    return it;
}

} // namespace

TEST(LibraryQuery, ParsesTermsAsTyped)
{
    struct Case
    {
        const char *text;
        const char *terms; // "field|text" per term, "-" in front when negated
    };
    // A field with nothing after its colon yields no term, so tag: lamp leaves only the plain term
    // lamp. One leading minus negates, and a second is text. An unclosed quote runs to the end,
    // and a quote inside a word is ordinary text. Words other than type, tag and folder before a
    // colon stay part of the text.
    const Case cases[] = {
        {"", ""},
        {" \t\u00a0\u2028 ", ""},
        {"-", ""},
        {"type:", ""},
        {"-tag:", ""},
        {"\"\"", ""},
        {"tag: lamp", "|lamp"},
        {"lamp -tag:old", "|lamp -tag|old"},
        {"Type:Symbol", "type|symbol"},
        {"TAG:Old FOLDER:Truss", "tag|old folder|truss"},
        {"name:lamp", "|name:lamp"},
        {"tag:-old", "tag|-old"},
        {"--old", "-|-old"},
        {"tag:\"Stage Left\" spot", "tag|stage left |spot"},
        {"tag:\"Stage Left", "tag|stage left"},
        {"ab\"cd", "|ab\"cd"},
        {"\"a  b\"c", "|a  b |c"},
        {"ПРОЖЕКТОР Ελληνικά ÉCLAIRAGE", "|прожектор |ελληνικά |éclairage"},
        {"ТИП:лампа", "|тип:лампа"},
        {"3d:x", "|3d:x"},
        {"-type:gdtf", "-type|gdtf"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(LibraryQuery::parse(QString::fromUtf8(c.text))), QString::fromUtf8(c.terms)) << c.text;
}

TEST(LibraryQuery, EveryTermMustHold)
{
    const LibraryItem lamp = item("Par Lamp", "3d-object", {QStringLiteral("new"), QStringLiteral("Stage Left")},
                                  "Lighting/Pars");
    const LibraryItem oldLamp = item("Lamp", "2d3d-object", {QStringLiteral("OLD")});
    const LibraryItem chair = item("Chair", "2d-object", {}, "Furniture");
    const LibraryItem cyr = item("Прожектор", "symbol", {QStringLiteral("Свет")});
    struct Case
    {
        const char *text;
        const LibraryItem *item;
        const char *label;
        bool expected;
    };
    // A term hits anywhere inside the value, so type:3d finds 2d3d-object as well. Spaces in
    // quotes are compared as typed: two of them miss the tag Stage Left.
    const Case cases[] = {
        {"", &chair, "", true},
        {"lamp", &lamp, "", true},
        {"LAMP", &oldLamp, "", true},
        {"lamp -tag:old", &lamp, "", true},
        {"lamp -tag:old", &oldLamp, "", false},
        {"-tag:old", &chair, "", true}, // no tags: a tag term never hits
        {"tag:old", &chair, "", false},
        {"stage", &lamp, "", true},      // plain terms search tags too
        {"lighting", &lamp, "", false},  // but not the folder
        {"folder:pars", &lamp, "", true},
        {"type:3d", &lamp, "", true},
        {"type:3d", &oldLamp, "", true},
        {"type:3d", &chair, "", false},
        {"type:chairs", &chair, "Chairs", true}, // the label is searched too
        {"tag:\"stage left\"", &lamp, "", true},
        {"tag:\"stage  left\"", &lamp, "", false},
        {"par -chair", &lamp, "", true},
        {"par chair", &lamp, "", false},
        {"прожектор", &cyr, "", true},
        {"tag:СВЕТ", &cyr, "", true},
        {"-ПРОЖЕКТОР", &cyr, "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LibraryQuery::parse(QString::fromUtf8(c.text)).matches(*c.item, QString::fromLatin1(c.label)),
                  c.expected)
            << c.text << " / " << c.item->name.toStdString();
}

// The fuzz target's seeds, whole, cut short and with bytes flipped: every
// term keeps the parser's promises and matching never fails.
TEST(LibraryQuery, CorpusSeedsAndTheirDamagedFormsParse)
{
    const QList<CorpusSeedForms> seeds = corpusForms(QStringLiteral(VRO_TEST_DATA_DIR "/library/query_corpus"), char(0xa5));
    // Pins the seed count, so an empty or incomplete corpus fails here instead of passing with
    // nothing to loop over.
    ASSERT_EQ(seeds.size(), 4);
    int terms = 0;
    for (const auto &[name, forms] : seeds) {
        for (const QByteArray &form : forms) {
            // Damaged bytes can be invalid UTF-8; fromUtf8 replaces those with a substitute
            // character, so parsing still gets a usable string.
            const QString text = QString::fromUtf8(form);
            const LibraryQuery query = LibraryQuery::parse(text);
            for (const LibraryQuery::Term &term : query.terms) {
                ++terms;
                EXPECT_FALSE(term.text.isEmpty()) << name.toStdString();
                EXPECT_EQ(term.text, term.text.toLower()) << name.toStdString();
                EXPECT_TRUE(QStringList({"", "type", "tag", "folder"}).contains(term.field)) << name.toStdString();
            }
            // The result is dropped, since only finishing the call counts here.
            LibraryItem it = item("x", "2d-object", {text});
            query.matches(it, text);
        }
    }
    // Without this, a parser that returned no terms would pass each check in the loop.
    EXPECT_GT(terms, 100);
}
