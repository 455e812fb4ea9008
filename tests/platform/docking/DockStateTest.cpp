/*
 * Checks the two stages that turn saved bytes into a layout description: decode unpacks and bounds
 * the bytes, and readXml turns the XML into a tree of containers, splitters, areas and widgets.
 * Almost all inputs derive from one valid document, changed in a single place, so a refusal can be
 * put down to that change. Refused input has to give an empty optional and an error text. No dock
 * manager or widget is involved.
 */
#include "platform/docking/DockState.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

// The declared numbers have to agree with the content: two containers, a root splitter with two
// children and two sizes, an area with two tabs. The replacements below search for exact pieces of
// this text, so a change here can break them.
const QByteArray kValid =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<QtAdvancedDockingSystem Version=\"1\" UserVersion=\"0\" Containers=\"2\">"
    "<Container Floating=\"0\"><Splitter Orientation=\"|\" Count=\"2\">"
    "<Area Tabs=\"2\" Current=\"b\"><Widget Name=\"a\" Closed=\"0\"/><Widget Name=\"b\" Closed=\"1\"/></Area>"
    "<Splitter Orientation=\"-\" Count=\"1\"><Area Tabs=\"1\" Current=\"c\" AllowedAreas=\"f\">"
    "<Widget Name=\"c\" Closed=\"0\"/></Area><Sizes>5</Sizes></Splitter>"
    "<Sizes>10 20</Sizes></Splitter></Container>"
    "<Container Floating=\"1\"><Geometry>10 20 300 200</Geometry><Splitter Orientation=\"|\" Count=\"1\">"
    "<Area Tabs=\"1\" Current=\"d\"><Widget Name=\"d\" Closed=\"0\"/></Area><Sizes>300</Sizes></Splitter>"
    "</Container></QtAdvancedDockingSystem>";

// Changes the first occurrence only: Orientation="|" Count="2" hits the root splitter, and
// Name="a" the first widget. A piece that is not found fails the test under its own text, so a
// case cannot pass quietly on an unchanged document.
QByteArray replaced(const char *from, const char *to)
{
    QByteArray copy = kValid;
    const qsizetype at = copy.indexOf(from);
    EXPECT_NE(at, -1) << from;
    return copy.replace(at, qsizetype(qstrlen(from)), to);
}

// Wraps one area in depth splitters, each with the single size its Count="1" demands, so that
// depth is the one unusual thing about the document. The empty Current is accepted, as the
// successful read at the end of the rejection test shows.
QByteArray nested(int depth)
{
    QByteArray open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<Splitter Orientation=\"|\" Count=\"1\">";
        close.prepend("<Sizes>1</Sizes></Splitter>");
    }
    return "<?xml version=\"1.0\"?><QtAdvancedDockingSystem Version=\"1\" UserVersion=\"0\" Containers=\"1\">"
           "<Container Floating=\"0\">"
        + open + "<Area Tabs=\"1\" Current=\"\"><Widget Name=\"x\" Closed=\"0\"/></Area>" + close
        + "</Container></QtAdvancedDockingSystem>";
}

} // namespace

TEST(DockState, ReadsWhatItWritesAndWritesWhatItRead)
{
    // The variable may share its name with the namespace: in front of :: the compiler looks up
    // only namespaces, types and templates.
    const auto state = state::readXml(kValid, 0);
    ASSERT_TRUE(state.has_value());
    ASSERT_EQ(state->containers.size(), 2u);
    const state::Item &root = state->containers[0].root;
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.orientation, Qt::Horizontal);
    EXPECT_EQ(root.sizes, (QList<int>{10, 20}));
    // The current tab b is also the closed one; the reader keeps both facts as they were stored.
    EXPECT_EQ(root.children[0].current, QStringLiteral("b"));
    EXPECT_TRUE(root.children[0].widgets[1].closed);
    EXPECT_EQ(root.children[1].orientation, Qt::Vertical);
    // The attribute is hexadecimal: f is 15, the four outer areas together.
    EXPECT_EQ(root.children[1].children[0].allowedAreas, DockWidgetAreas(OuterDockAreas));
    EXPECT_EQ(state->containers[1].geometry, QRect(10, 20, 300, 200));

    const QByteArray written = state::writeXml(*state);
    const auto again = state::readXml(written, 0);
    ASSERT_TRUE(again.has_value());
    // Compares two outputs of the writer, not the output with kValid, so the writer may format the
    // XML differently as long as nothing is lost in reading it back.
    EXPECT_EQ(state::writeXml(*again), written);
}

TEST(DockState, ToleratesBlanksCommentsAndTrailingSizeBlanks)
{
    QByteArray spaced = kValid;
    // Puts a comment and a blank between elements, and leading, doubled and trailing blanks inside
    // the list, which must still give exactly two sizes.
    spaced.replace("<Sizes>10 20</Sizes>", "<!-- note --> <Sizes> 10  20 </Sizes>\n");
    const auto state = state::readXml(spaced, 0);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->containers[0].root.sizes, (QList<int>{10, 20}));
}

TEST(DockState, RejectsDamagedAndHostileXml)
{
    struct Case {
        const char *name;
        QByteArray xml;
    };
    // Tabs is a literal and has to stay equal to kMaxItems + 1, the number of widgets the loop
    // writes. Otherwise the document would also have a wrong tab count, and its refusal would say
    // nothing about the item limit.
    const QByteArray tooMany = [] {
        QByteArray widgets;
        for (int i = 0; i < state::kMaxItems + 1; ++i)
            widgets += "<Widget Name=\"w" + QByteArray::number(i) + "\" Closed=\"0\"/>";
        return "<?xml version=\"1.0\"?><QtAdvancedDockingSystem Version=\"1\" UserVersion=\"0\" Containers=\"1\">"
               "<Container Floating=\"0\"><Splitter Orientation=\"|\" Count=\"1\"><Area Tabs=\"4097\" Current=\"\">"
            + widgets + "</Area><Sizes>1</Sizes></Splitter></Container></QtAdvancedDockingSystem>";
    }();
    // Counts are tested against the content in both directions: Count="3" promises a child too
    // many, Tabs="1" one too few. The huge size 99999999999 is a well-formed number but does not
    // fit the int the sizes are stored in.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"truncated", kValid.left(kValid.size() / 2)},
        {"truncated before root end", kValid.left(kValid.size() - 3)},
        {"wrong root", replaced("QtAdvancedDockingSystem Version", "Layout Version")},
        {"format version 2", replaced("Version=\"1\" UserVersion", "Version=\"2\" UserVersion")},
        {"container count too high", replaced("Containers=\"2\"", "Containers=\"3\"")},
        {"container count not a number", replaced("Containers=\"2\"", "Containers=\"two\"")},
        {"floating container first", replaced("Container Floating=\"0\"", "Container Floating=\"1\"")},
        {"floating flag garbage", replaced("Container Floating=\"0\"", "Container Floating=\"yes\"")},
        {"splitter count mismatch", replaced("Orientation=\"|\" Count=\"2\"", "Orientation=\"|\" Count=\"3\"")},
        {"negative splitter count", replaced("Orientation=\"|\" Count=\"2\"", "Orientation=\"|\" Count=\"-2\"")},
        {"bad orientation", replaced("Orientation=\"-\"", "Orientation=\"/\"")},
        {"sizes count mismatch", replaced("<Sizes>10 20</Sizes>", "<Sizes>10</Sizes>")},
        {"negative size", replaced("<Sizes>10 20</Sizes>", "<Sizes>10 -20</Sizes>")},
        {"huge size", replaced("<Sizes>10 20</Sizes>", "<Sizes>10 99999999999</Sizes>")},
        {"size not a number", replaced("<Sizes>10 20</Sizes>", "<Sizes>10 2x</Sizes>")},
        {"missing sizes", replaced("<Sizes>10 20</Sizes>", "")},
        {"sizes twice", replaced("<Sizes>10 20</Sizes>", "<Sizes>10 20</Sizes><Sizes>1 2</Sizes>")},
        {"element inside sizes", replaced("<Sizes>10 20</Sizes>", "<Sizes>10<b/>20</Sizes>")},
        {"tab count mismatch", replaced("Tabs=\"2\"", "Tabs=\"1\"")},
        {"area without widgets", replaced("<Widget Name=\"d\" Closed=\"0\"/>", "")},
        {"current not in area", replaced("Current=\"b\"", "Current=\"zz\"")},
        {"widget without name", replaced("Name=\"a\"", "Name=\"\"")},
        {"widget named twice", replaced("Name=\"b\"", "Name=\"a\"")},
        {"closed flag garbage", replaced("Name=\"a\" Closed=\"0\"", "Name=\"a\" Closed=\"maybe\"")},
        {"allowed areas out of range", replaced("AllowedAreas=\"f\"", "AllowedAreas=\"ff\"")},
        {"allowed areas not hex", replaced("AllowedAreas=\"f\"", "AllowedAreas=\"zz\"")},
        {"unknown element", replaced("<Sizes>5</Sizes>", "<Sizes>5</Sizes><Extra/>")},
        {"child inside widget", replaced("<Widget Name=\"a\" Closed=\"0\"/>", "<Widget Name=\"a\" Closed=\"0\"><Area/></Widget>")},
        {"text between elements", replaced("<Sizes>10 20</Sizes>", "junk<Sizes>10 20</Sizes>")},
        {"geometry in docked container", replaced("<Container Floating=\"0\">", "<Container Floating=\"0\"><Geometry>1 2 3 4</Geometry>")},
        {"geometry zero size", replaced("10 20 300 200", "10 20 0 200")},
        {"geometry garbage", replaced("10 20 300 200", "not base64 at all!")},
        {"geometry base64 without magic", replaced("10 20 300 200", "AAAAAAAA")},
        {"two roots in container", replaced("</Splitter></Container><Container Floating=\"1\">",
                                            "</Splitter><Area Tabs=\"1\" Current=\"\"><Widget Name=\"q\" Closed=\"0\"/></Area></Container><Container Floating=\"1\">")},
        {"content after root", kValid + "<QtAdvancedDockingSystem/>"},
        {"DTD with entities", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                              + kValid.mid(kValid.indexOf("<QtAdvanced"))},
        {"undeclared entity", replaced("Name=\"a\"", "Name=\"&zz;\"")},
        {"processing instruction", replaced("<Container Floating=\"0\">", "<Container Floating=\"0\"><?pi x?>")},
        {"nesting too deep", nested(state::kMaxDepth + 1)},
        {"too many elements", tooMany},
        {"not XML", QByteArray("\x89PNG\r\n\x1a\n", 8)},
    };
    for (const Case &c : cases) {
        // Declared inside the loop, so a message left by an earlier case cannot satisfy the check
        // for this one.
        QString error;
        EXPECT_FALSE(state::readXml(c.xml, 0, &error).has_value()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // The deepest nesting allowed still reads.
    EXPECT_TRUE(state::readXml(nested(state::kMaxDepth - 1), 0).has_value());
    // A state saved with another version is refused.
    EXPECT_FALSE(state::readXml(kValid, 3).has_value());
}

TEST(DockState, DecodeBoundsCompressedInput)
{
    const QByteArray packed = state::compress(kValid);
    // decode takes packed bytes and plain XML alike, and both must come out as the same text.
    // value_or turns a refusal into an empty array, which then fails the comparison.
    ASSERT_EQ(state::decode(packed).value_or(QByteArray()), kValid);
    ASSERT_EQ(state::decode(kValid).value_or(QByteArray()), kValid);

    // A small stream that inflates far beyond the limit, with an honest header.
    const QByteArray bomb = qCompress(QByteArray(state::kMaxXmlBytes + 1, 'a'));
    // The header becomes 00 00 10 00, a claim of 4096 bytes, while the stream still unpacks to
    // kMaxXmlBytes + 1. The bound therefore has to hold during unpacking as well as for the
    // claimed length.
    QByteArray lyingBomb = bomb;
    lyingBomb[0] = 0;
    lyingBomb[1] = 0;
    lyingBomb[2] = 0x10;
    lyingBomb[3] = 0;
    QByteArray shortHeader = packed;
    // Lowers the claimed length by one. Only the lowest header byte is touched, so this holds
    // while that byte is not 0; the case that adds one likewise needs it not to be 255.
    shortHeader[3] = char(quint8(shortHeader[3]) - 1);

    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Cutting five bytes removes the four-byte checksum that ends a zlib stream and one byte
    // before it. The last case starts like plain XML and is five bytes over the limit, so the
    // bound is shown to cover input that needs no unpacking.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"header only", packed.left(4)},
        {"zero length header", QByteArray(8, '\0')},
        {"header beyond limit", bomb},
        {"stream longer than its header", lyingBomb},
        {"header longer than the stream", [&] { QByteArray b = packed; b[3] = char(quint8(b[3]) + 1); return b; }()},
        {"header shorter than the stream", shortHeader},
        {"truncated stream", packed.left(packed.size() - 5)},
        {"plain XML beyond limit", "<?xml" + QByteArray(state::kMaxXmlBytes, ' ')},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(state::decode(c.bytes, &error).has_value()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}
