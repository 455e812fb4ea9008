// The scene description writer: exact text of small scenes, element order
// and conditions per object kind, kept fragments, and schema validity.
#include "MvrTestSupport.h"

#include "exchange/mvr/MvrXmlWriter.h"

#include <QXmlStreamReader>

using namespace VRO;
using namespace vro_test;

namespace {

// Wraps the object in a single layer so that a test can look at it alone. The nesting is scene
// description, Scene, Layers, Layer, ChildList, object, at two blanks a level, which puts the
// object's own children 12 blanks deep. The test of kept fragments counts on that depth.
MvrScene oneObject(const MvrObject &o)
{
    MvrScene s;
    // The id 900 keeps the layer's uuid apart from the small numbers the tests give their objects,
    // because childNames stops at the first element with a matching uuid.
    s.layers = {MvrLayer{mvrId(900), QStringLiteral("L"), 0, false, {o}}};
    return s;
}

// Names of the child elements of the element whose uuid attribute is given.
QStringList childNames(const QByteArray &xml, const QString &uuid)
{
    QXmlStreamReader r(xml);
    QStringList names;
    while (!r.atEnd()) {
        // The match is exact, case included. The writer prints uuids in upper case without braces,
        // so the caller has to pass that form. A uuid that is not found gives an empty list and no
        // error.
        if (r.readNext() != QXmlStreamReader::StartElement || r.attributes().value(QStringLiteral("uuid")) != uuid)
            continue;
        while (r.readNextStartElement()) {
            names.append(r.name().toString());
            // Moves to the end tag of this child. Without it the next call would step inside and
            // list grandchildren too, such as Address within Addresses.
            r.skipCurrentElement();
        }
        break;
    }
    // Reading stopped at the end of the element that was found, so this catches broken XML only up
    // to there, not in the rest of the document.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return names;
}

// The element's own text: the first element of that name.
QString elementText(const QByteArray &xml, const QString &name)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name)
            return r.readElementText(QXmlStreamReader::IncludeChildElements);
    // An element that is present but empty returns an empty string. This marker makes a comparison
    // with QString() fail when the element is missing altogether.
    return QStringLiteral("<absent>");
}

QStringList split(const char *names)
{
    // Splitting an empty string would give a list holding one empty name instead of an empty list.
    return names[0] ? QString::fromLatin1(names).split(QLatin1Char(' ')) : QStringList();
}

} // namespace

TEST(MvrXmlWriterTest, EmptySceneIsTheBareSkeleton)
{
    MvrScene s;
    // The scene's own minor version must not reach the file: 5 goes in and the writer still states
    // 6.
    s.verMinor = 5;
    EXPECT_EQ(MvrXmlWriter::write(s),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\" provider=\"VRO Quillet\" "
                         "providerVersion=\"\">\n"
                         "  <Scene>\n"
                         "    <Layers/>\n"
                         "  </Scene>\n"
                         "</GeneralSceneDescription>\n"));
}

TEST(MvrXmlWriterTest, LayersAuxDataAndUserData)
{
    MvrScene s;
    s.provider = QStringLiteral("Other & Co");
    s.providerVersion = QStringLiteral("2.1");
    // The outer blanks are trimmed and the elements indented to their new depth, but Note stays on
    // one line, since blanks added around its text would become part of it.
    s.userData = " <Data provider=\"VRO Quillet\"><Note a=\"1\">kept</Note></Data> ";
    // Positions are set first here but come last in AUXData, after Class and Symdef. Uuids lose
    // their braces and turn to upper case; "abc", which is no real uuid, still passes through as
    // ABC.
    s.positions = {{QStringLiteral("abc"), QStringLiteral("P")}};
    s.classes = {{QStringLiteral("{8f3b2c61-5d7e-4a90-b1c4-2e6d9f0a7b35}"), QStringLiteral("C")}};
    s.symdefs = {MvrSymdef{mvrId(1), QStringLiteral("Empty"), {}}};
    // The 2500 ends up as z in the last row of the layer's matrix, and a layer without objects
    // still gets its ChildList.
    s.layers = {MvrLayer{mvrId(2), QStringLiteral("High"), 2500, false, {}}};
    EXPECT_EQ(MvrXmlWriter::write(s),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\" provider=\"Other &amp; Co\" "
                         "providerVersion=\"2.1\">\n"
                         "  <UserData>\n"
                         "    <Data provider=\"VRO Quillet\">\n"
                         "      <Note a=\"1\">kept</Note>\n"
                         "    </Data>\n"
                         "  </UserData>\n"
                         "  <Scene>\n"
                         "    <AUXData>\n"
                         "      <Class uuid=\"8F3B2C61-5D7E-4A90-B1C4-2E6D9F0A7B35\" name=\"C\"/>\n"
                         "      <Symdef uuid=\"8F3B2C61-5D7E-4A90-B1C4-000000000001\" name=\"Empty\">\n"
                         "        <ChildList/>\n"
                         "      </Symdef>\n"
                         "      <Position uuid=\"ABC\" name=\"P\"/>\n"
                         "    </AUXData>\n"
                         "    <Layers>\n"
                         "      <Layer uuid=\"8F3B2C61-5D7E-4A90-B1C4-000000000002\" name=\"High\">\n"
                         "        <Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,2500}</Matrix>\n"
                         "        <ChildList/>\n"
                         "      </Layer>\n"
                         "    </Layers>\n"
                         "  </Scene>\n"
                         "</GeneralSceneDescription>\n"));
}

// Each case lists the names of the direct children in full and in order, so an element too many,
// one missing or two swapped all fail. The order is not the same for every kind: a projector has
// its ChildList before FixtureID, a support after FixtureIDNumeric.
TEST(MvrXmlWriterTest, ChildOrderAndConditionsPerKind)
{
    struct Case
    {
        const char *label;
        MvrObject object;
        const char *children;
    };
    MvrObject bareFixture = mvrObject(MvrObject::Fixture, 1, QStringLiteral("F"));
    // A fixture gets its UnitNumber even with the flag off. For scene objects the flag decides,
    // which the mode-only and unknown cases show between them.
    bareFixture.hasUnitNumber = false;
    // These indices rely on how richMvrScene is laid out: the full fixture is the first child of
    // the first child of the first object, and the support further down is that object's second
    // child.
    MvrObject full = richMvrScene().layers[0].objects[0].children[0].children[0];
    MvrObject patched = full;
    // Being a multipatch takes four elements away from the full list: FixtureID, FixtureIDNumeric,
    // CustomIdType and CustomId. The link itself is an attribute, checked after the loop.
    patched.multipatch = mvrId(77);
    MvrObject modeOnly = mvrObject(MvrObject::SceneObject, 1, QStringLiteral("S"));
    // A mode is written without a spec. The reverse holds as well: the projector below sets only a
    // spec and gets a GDTFMode too, while the truss sets neither and gets neither.
    modeOnly.gdtfMode = QStringLiteral("M");
    MvrObject group = mvrObject(MvrObject::GroupObject, 1, QStringLiteral("G"));
    // The group is given a spec, an id, an address, a kept fragment and a geometry, and all of it
    // has to be left out, leaving only the Matrix.
    group.gdtfSpec = QStringLiteral("ignored.gdtf");
    group.fixtureId = QStringLiteral("ignored");
    group.addresses = {{0, 5}};
    group.extraXml = QStringLiteral("<Protocols/>");
    group.geometries = {MvrGeometry{0, QStringLiteral("x.glb"), {}, {}, {}}};
    MvrObject focus = group;
    focus.kind = MvrObject::FocusPoint;
    // A focus point keeps the geometry it took over from the group but cannot hold children, so
    // this fixture must not show up in the file.
    focus.children = {mvrObject(MvrObject::Fixture, 2, QStringLiteral("lost"))};
    MvrObject truss = mvrObject(MvrObject::Truss, 1, QStringLiteral("T"));
    MvrObject support = richMvrScene().layers[0].objects[0].children[1];
    MvrObject projector = mvrObject(MvrObject::Projector, 1, QStringLiteral("P"));
    projector.gdtfSpec = QStringLiteral("p.gdtf");
    projector.children = {mvrObject(MvrObject::SceneObject, 3, QStringLiteral("c"))};
    MvrObject screen = mvrObject(MvrObject::VideoScreen, 1, QStringLiteral("V"));
    screen.function = QStringLiteral("f");
    // The position is set but expected nowhere in the list for a video screen. The custom id flag
    // alone gives CustomId without CustomIdType, so the two are decided separately.
    screen.position = QStringLiteral("8F3B2C61-5D7E-4A90-B1C4-000000000004");
    screen.hasCustomId = true;
    // A kind outside the known ones is written as a SceneObject and follows the same conditions,
    // which is why its function is left out.
    MvrObject unknown = mvrObject(MvrObject::Kind(42), 1, QStringLiteral("U"));
    unknown.function = QStringLiteral("not for scene objects");
    unknown.hasUnitNumber = true;

    const Case cases[] = {
        {"bare fixture", bareFixture, "Matrix FixtureID FixtureIDNumeric UnitNumber"},
        {"full fixture", full,
         "Matrix Classing GDTFSpec GDTFMode Focus CastShadow DMXInvertPan DMXInvertTilt Position Function "
         "ChildPosition FixtureID FixtureIDNumeric UnitNumber Addresses Protocols Alignments CustomIdType CustomId "
         "Color"},
        {"multipatch fixture", patched,
         "Matrix Classing GDTFSpec GDTFMode Focus CastShadow DMXInvertPan DMXInvertTilt Position Function "
         "ChildPosition UnitNumber Addresses Protocols Alignments Color"},
        {"mode without spec", modeOnly, "Matrix GDTFMode Geometries FixtureID FixtureIDNumeric"},
        {"group", group, "Matrix"},
        {"focus point", focus, "Matrix Geometries"},
        {"bare truss", truss, "Matrix Geometries FixtureID FixtureIDNumeric"},
        {"support", support,
         "Matrix Position Geometries Function ChainLength Addresses FixtureID FixtureIDNumeric ChildList"},
        {"projector", projector, "Matrix Geometries Projections GDTFSpec GDTFMode ChildList FixtureID FixtureIDNumeric"},
        {"video screen", screen, "Matrix Geometries Function FixtureID FixtureIDNumeric CustomId"},
        {"unknown kind", unknown, "Matrix Geometries FixtureID FixtureIDNumeric UnitNumber"},
    };
    for (const Case &c : cases) {
        const QByteArray xml = MvrXmlWriter::write(oneObject(c.object));
        EXPECT_EQ(childNames(xml, c.object.uuid), split(c.children)) << c.label;
    }
    EXPECT_TRUE(MvrXmlWriter::write(oneObject(unknown)).contains("<SceneObject uuid="));
    EXPECT_FALSE(MvrXmlWriter::write(oneObject(focus)).contains("lost"));
    EXPECT_TRUE(MvrXmlWriter::write(oneObject(patched)).contains("multipatch=\"8F3B2C61-5D7E-4A90-B1C4-000000000077\""));
    MvrObject patchedGroup = group;
    patchedGroup.multipatch = mvrId(77);
    EXPECT_FALSE(MvrXmlWriter::write(oneObject(patchedGroup)).contains("multipatch"));
}

TEST(MvrXmlWriterTest, ValueTexts)
{
    MvrObject f = mvrObject(MvrObject::Fixture, 1, QStringLiteral("F"));
    f.hasUnitNumber = false;
    // With the flag off the number is ignored: the file says 0, not 9.
    f.unitNumber = 9;
    f.gdtfSpec = QStringLiteral("s.gdtf");
    f.hasColor = true;
    // Numbers carry up to 12 significant digits, so a third ends after twelve threes. The 1e-13
    // comes out as plain 0 and not in exponent form.
    f.colorXyY = {0.3127, 1.0 / 3.0, 1e-13};
    f.gobo = QStringLiteral("Gobo 1");
    // Each pair is break and address. Addresses below 1 are dropped, so {0, 0} and {3, -1} vanish,
    // while {2, 1024} is written as one absolute number and not split into universes.
    f.addresses = {{0, 0}, {3, -1}, {2, 1024}};
    // Empty fields and a false dhcp give no attribute, which leaves only geometry and ipv6 here.
    // The second network below fills everything and shows the full attribute order, with dhcp
    // ahead of hostname.
    f.networks = {{QStringLiteral("Net"), QString(), QString(), QStringLiteral("fe80::1"), QString(), false}};
    f.fixtureIdNumeric = -4;
    const QByteArray xml = MvrXmlWriter::write(oneObject(f));
    EXPECT_EQ(elementText(xml, QStringLiteral("UnitNumber")), QStringLiteral("0"));
    EXPECT_EQ(elementText(xml, QStringLiteral("GDTFMode")), QString());
    EXPECT_EQ(elementText(xml, QStringLiteral("Color")), QStringLiteral("0.3127,0.333333333333,0"));
    EXPECT_EQ(elementText(xml, QStringLiteral("FixtureIDNumeric")), QStringLiteral("-4"));
    // Empty values give elements without content, closed in the short form.
    EXPECT_TRUE(xml.contains("<GDTFMode/>\n")) << xml.constData();
    EXPECT_TRUE(xml.contains("<FixtureID/>\n")) << xml.constData();
    EXPECT_TRUE(xml.contains("<Gobo>Gobo 1</Gobo>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<Address break=\"2\">1024</Address>\n")) << xml.constData();
    EXPECT_FALSE(xml.contains("break=\"3\""));
    EXPECT_FALSE(xml.contains("break=\"0\""));
    EXPECT_TRUE(xml.contains("<Network geometry=\"Net\" ipv6=\"fe80::1\"/>")) << xml.constData();

    // The rotation attribute appears only now; the first text, where no rotation was set, has a
    // plain Gobo element.
    f.goboRotation = -22.5;
    f.networks = {{QStringLiteral("N"), QStringLiteral("1.2.3.4"), QStringLiteral("255.0.0.0"), QStringLiteral("::1"),
                   QStringLiteral("h"), true}};
    f.addresses = {{0, 0}};
    const QByteArray second = MvrXmlWriter::write(oneObject(f));
    EXPECT_TRUE(second.contains("<Gobo rotation=\"-22.5\">Gobo 1</Gobo>")) << second.constData();
    EXPECT_TRUE(second.contains("<Network geometry=\"N\" ipv4=\"1.2.3.4\" subnetmask=\"255.0.0.0\" ipv6=\"::1\" "
                                "dhcp=\"true\" hostname=\"h\"/>"))
        << second.constData();
    // The blank after the name matters: the network still causes an Addresses element, and a
    // search for the bare prefix would find that one.
    EXPECT_FALSE(second.contains("<Address "));

    // No valid address and no network: no Addresses element at all.
    f.networks.clear();
    EXPECT_FALSE(MvrXmlWriter::write(oneObject(f)).contains("Addresses"));
}

TEST(MvrXmlWriterTest, GeometryMatrixOnlyWhenNotIdentity)
{
    MvrObject o = mvrObject(MvrObject::SceneObject, 1, QStringLiteral("S"));
    // The two matrices differ only in the z offset and enclose the tolerance: 1e-10 still counts
    // as identity and gives no Matrix, 1e-8 does not and is written as 1e-08.
    MvrGeometry nearIdentity{0, QStringLiteral("a.glb"), {}, {}, mvrMat({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1e-10})};
    MvrGeometry moved{0, QStringLiteral("b.glb"), {}, {}, mvrMat({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1e-8})};
    // Type 1 gives a Symbol instead of a Geometry3D. The third value becomes symdef and the fourth
    // uuid, both in upper case and without braces.
    MvrGeometry symbol{1, {}, QStringLiteral("{8f3b2c61-5d7e-4a90-b1c4-2e6d9f0a7b35}"), QStringLiteral("xyz"), {}};
    o.geometries = {nearIdentity, moved, symbol};
    const QByteArray xml = MvrXmlWriter::write(oneObject(o));
    EXPECT_TRUE(xml.contains("<Geometry3D fileName=\"a.glb\"/>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<Geometry3D fileName=\"b.glb\">\n")) << xml.constData();
    EXPECT_TRUE(xml.contains("<Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,1e-08}</Matrix>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<Symbol uuid=\"XYZ\" symdef=\"8F3B2C61-5D7E-4A90-B1C4-2E6D9F0A7B35\"/>"))
        << xml.constData();
}

TEST(MvrXmlWriterTest, KeptFragmentsAreReindentedOrLeftOutWhole)
{
    struct Case
    {
        const char *label;
        QString extra;
        const char *expected; // what lies between UnitNumber and CustomIdType; null: nothing
    };
    const Case cases[] = {
        {"element with child and attribute",
         QStringLiteral("<Protocols a=\"1\"><Protocol name=\"Art-Net\"/></Protocols>"),
         "      <Protocols a=\"1\">\n        <Protocol name=\"Art-Net\"/>\n      </Protocols>\n"},
        {"unclosed element", QStringLiteral("<Protocols><Protocol>"), nullptr},
        {"text between top-level elements is dropped",
         QStringLiteral("stray<Alignments><Alignment>in</Alignment></Alignments>tail"),
         "      <Alignments>\n        <Alignment>in</Alignment>\n      </Alignments>\n"},
        {"comments and processing instructions dropped, CDATA kept",
         QStringLiteral("<CustomCommands><!-- c --><?pi x?><CustomCommand><![CDATA[a<b]]></CustomCommand>"
                        "</CustomCommands>"),
         "      <CustomCommands>\n        <CustomCommand><![CDATA[a<b]]></CustomCommand>\n      </CustomCommands>\n"},
        {"entity that is not defined", QStringLiteral("<Protocols>&bogus;</Protocols>"), nullptr},
        {"document type declaration", QStringLiteral("<!DOCTYPE x [<!ENTITY e \"y\">]><Protocols/>"), nullptr},
        {"closing the wrapper early", QStringLiteral("</vrofrag><Injected/><vrofrag>"), nullptr},
        {"blank", QStringLiteral("  \n "), nullptr},
    };
    for (const Case &c : cases) {
        MvrObject o = mvrObject(MvrObject::Fixture, 1, QStringLiteral("F"));
        // CustomIdType directly follows the kept fragments, so switching it on gives the test a
        // fixed end mark, just as UnitNumber marks the start.
        o.hasCustomIdType = true;
        o.customIdType = 4;
        o.extraXml = c.extra;
        const QByteArray xml = MvrXmlWriter::write(oneObject(o));
        // The object's children stand 12 blanks deep.
        const qsizetype from = xml.indexOf("</UnitNumber>\n") + 14;
        const qsizetype to = xml.indexOf("            <CustomIdType>");
        // The 14 is the length of the end tag with its line break. A tag that is not found gives
        // -1 + 14 = 13 and fails here, as does a missing CustomIdType. Both positions are equal
        // when nothing was kept.
        ASSERT_TRUE(from > 14 && to >= from) << c.label;
        QByteArray expected = c.expected ? c.expected : "";
        // The table is written with 6 blanks before the outer element, the file has 12. This adds
        // 6 to each line after the first, and the prepend below does the same for the first. An
        // empty expectation must stay empty.
        expected.replace("\n  ", "\n        ");
        if (!expected.isEmpty())
            expected.prepend("      ");
        EXPECT_EQ(xml.mid(from, to - from), expected) << c.label << "\n" << xml.constData();
        // Reads the whole document again, because a rejected fragment must not leave half-written
        // elements behind either.
        QXmlStreamReader check(xml);
        while (!check.atEnd())
            check.readNext();
        EXPECT_FALSE(check.hasError()) << c.label;
    }
}

TEST(MvrXmlWriterTest, BrokenUserDataLeavesUserDataEmpty)
{
    MvrScene s;
    // The open element is never closed, so nothing of the data is kept, yet UserData itself is
    // still written. Data made of blanks only counts as none and gives no element.
    s.userData = "<Data provider=\"VRO Quillet\"><open></Data>";
    EXPECT_TRUE(MvrXmlWriter::write(s).contains("  <UserData/>\n"));
    s.userData = " \n\t ";
    EXPECT_FALSE(MvrXmlWriter::write(s).contains("UserData"));
}

TEST(MvrXmlWriterTest, WrittenScenesValidateAgainstTheSchema)
{
    struct Case
    {
        const char *label;
        MvrScene scene;
    };
    MvrScene auxOnly;
    auxOnly.positions = {{mvrId(1), QStringLiteral("P")}};
    auxOnly.classes = {{mvrId(2), QStringLiteral("C")}};
    auxOnly.symdefs = {MvrSymdef{mvrId(3), QStringLiteral("S"), {}}};
    const Case cases[] = {
        {"empty scene", MvrScene()},
        {"rich scene", richMvrScene()},
        {"aux data in every list", auxOnly},
    };
    for (const Case &c : cases) {
        QString output;
        // The check runs before the message is put together, so output already holds the
        // validator's text when a failure prints it.
        EXPECT_TRUE(validatesAgainstMvrSchema(MvrXmlWriter::write(c.scene), &output))
            << c.label << "\n" << output.toStdString();
    }
}
