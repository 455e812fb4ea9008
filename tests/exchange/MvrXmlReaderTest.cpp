// The scene description reader: round trips, other producers' spellings,
// tolerated values, counted drops, and damaged and hostile documents.
#include "MvrTestSupport.h"

#include "exchange/mvr/MvrMat.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "exchange/mvr/MvrXmlWriter.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace VRO;
using namespace vro_test;

namespace {

// What one read gives back. A failed read still returns its scene and warnings, so a test should
// look at ok before it relies on them.
struct Read
{
    bool ok = false;
    MvrScene scene;
    QList<QString> warnings;
    QString error;
};

// Goes through the overload with plain warning texts. Each call starts from an empty scene and
// list, so nothing carries over between the rows of a table.
Read readXml(const QByteArray &xml)
{
    Read r;
    r.ok = MvrXmlReader::read(xml, r.scene, r.warnings, &r.error);
    return r;
}

// The fragments are pasted in unescaped, which lets tests pass broken markup on purpose. The
// content lands in the child list of a single layer, and aux stands before Layers inside Scene.
// Empty rootAttrs give a root without version attributes.
QByteArray sceneWith(const QByteArray &layerContent, const QByteArray &rootAttrs = "verMajor=\"1\" verMinor=\"6\"",
                     const QByteArray &aux = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeneralSceneDescription " + rootAttrs + "><Scene>" + aux
           + "<Layers><Layer uuid=\"" + mvrId(900).toLatin1() + "\" name=\"L\"><ChildList>" + layerContent
           + "</ChildList></Layer></Layers></Scene></GeneralSceneDescription>";
}

// The reference points into the Read that was passed, so that object has to outlive it; keep the
// result of readXml in a variable. When nothing was read, the failure is recorded and a shared
// empty object returned, so the checks that follow do not index an empty list.
const MvrObject &firstObject(const Read &r)
{
    static const MvrObject none;
    if (r.scene.layers.isEmpty() || r.scene.layers[0].objects.empty()) {
        ADD_FAILURE() << "no object read: " << r.error.toStdString();
        return none;
    }
    return r.scene.layers[0].objects[0];
}

// Element and attribute names turned to lower case, values kept; a
// fragment may hold several top-level elements.
QByteArray lowerCaseNames(const QByteArray &xml, bool fragment = false)
{
    QByteArray out;
    // A document may have just one root, so a fragment is wrapped in a helper element for parsing.
    // Empty text becomes an empty wrapper and gives empty output.
    QXmlStreamReader r(fragment ? "<w>" + xml + "</w>" : xml);
    QXmlStreamWriter w(&out);
    int depth = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (!fragment)
                w.writeStartDocument();
            break;
        case QXmlStreamReader::StartElement:
            // Depth 1 is the helper element. It is left out here and its end tag is left out
            // below, so start and end tags in the output stay balanced.
            if (++depth == 1 && fragment)
                break;
            w.writeStartElement(r.name().toString().toLower());
            for (const QXmlStreamAttribute &a : r.attributes())
                w.writeAttribute(a.name().toString().toLower(), a.value().toString());
            break;
        case QXmlStreamReader::EndElement:
            if (--depth == 0 && fragment)
                break;
            w.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            // Kept fragments hold CDATA sections as such. Writing them as escaped text would make
            // the expected fragment differ from the one the reader keeps.
            if (r.isCDATA())
                w.writeCDATA(r.text().toString());
            else
                w.writeCharacters(r.text().toString());
            break;
        default:
            break;
        }
    }
    // The loop also ends at a syntax error, leaving the output cut short, so damaged input is
    // reported here and not as a puzzling difference later.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

// The rich scene plus what the schema refuses but the format carries.
MvrScene fullerScene()
{
    MvrScene s = richMvrScene();
    // The two providers differ in case, since the reader matches the name without regard to case
    // and should keep both entries.
    s.userData = "<Data provider=\"VRO Quillet\" ver=\"2\"><Doc id=\"7\">text &amp; more</Doc></Data>"
                 "<Data provider=\"vro quillet\"/>";
    // This refers to an element of the same vector that grows below. push_back may move the
    // elements, so spot must not be used after it; the copy and its uuid are taken first.
    MvrObject &spot = s.layers[0].objects[0].children[0].children[0];
    spot.gobo = QStringLiteral("Breakup");
    spot.goboRotation = 12.5;
    spot.networks.append({QStringLiteral("Net"), QString(), QString(), QStringLiteral("fe80::1"), QString(), false});
    MvrObject patched = spot;
    patched.uuid = mvrId(102);
    // A multipatch names the uuid of the fixture it repeats, and the copy needs a uuid of its own.
    // Its fixture and custom ids are cleared together with their flags, so no value is left
    // without its flag.
    patched.multipatch = spot.uuid;
    patched.fixtureId.clear();
    patched.fixtureIdNumeric = 0;
    patched.hasCustomId = patched.hasCustomIdType = false;
    patched.customId = patched.customIdType = 0;
    s.layers[0].objects[0].children[0].children.push_back(patched);
    // The reader makes this count itself, so a scene built by hand has to state it. The copy
    // carries the same addresses as spot.
    s.multiBreakObjects = 2;
    MvrObject group = mvrObject(MvrObject::GroupObject, 190, QStringLiteral("Empty group"));
    s.layers[1].objects.push_back(group);
    return s;
}

} // namespace

TEST(MvrXmlReaderTest, WrittenScenesReadBackEqual)
{
    struct Case
    {
        const char *label;
        MvrScene scene;
    };
    const Case cases[] = {{"schema-valid scene", richMvrScene()}, {"fuller scene", fullerScene()}, {"empty", MvrScene()}};
    for (const Case &c : cases) {
        const QByteArray xml = MvrXmlWriter::write(c.scene);
        const Read r = readXml(xml);
        // ASSERT leaves the whole test, not just this row, so later scenes go unchecked once one
        // cannot be read.
        ASSERT_TRUE(r.ok) << c.label << ": " << r.error.toStdString();
        EXPECT_TRUE(r.warnings.isEmpty()) << c.label;
        // The writer fills in its own provider name when the scene has none, so the scene read
        // back is not quite the one passed in. Without this step the empty scene would compare
        // unequal.
        MvrScene expected = c.scene;
        if (expected.provider.isEmpty())
            expected.provider = QStringLiteral("VRO Quillet");
        EXPECT_TRUE(r.scene == expected) << c.label;
        // A failed comparison of whole scenes does not say where they differ, so the first layer
        // and the user data are compared again by themselves. The empty scene has no layer to
        // index.
        if (!r.scene.layers.isEmpty()) {
            EXPECT_TRUE(r.scene.layers[0] == expected.layers[0]) << c.label;
        }
        EXPECT_EQ(r.scene.userData, expected.userData) << c.label;
        // And writing it again gives the same bytes.
        EXPECT_EQ(MvrXmlWriter::write(r.scene), xml) << c.label;
    }
}

TEST(MvrXmlReaderTest, LowerCaseSpellingReadsTheSame)
{
    const QByteArray xml = MvrXmlWriter::write(fullerScene());
    const QByteArray lower = lowerCaseNames(xml);
    // Makes sure the names really changed; otherwise the test would compare the document with
    // itself and prove nothing.
    ASSERT_TRUE(lower.contains("<generalscenedescription vermajor=\"1\""));
    const Read a = readXml(xml);
    const Read b = readXml(lower);
    ASSERT_TRUE(a.ok && b.ok) << b.error.toStdString();
    // Kept fragments hold the names as the file spelled them.
    MvrScene expected = a.scene;
    // The lambda calls itself for the children, so it needs a named std::function captured by
    // reference. Extra content may sit at each depth of the tree.
    std::function<void(std::vector<MvrObject> &)> lowerExtras = [&](std::vector<MvrObject> &objects) {
        for (MvrObject &o : objects) {
            o.extraXml = QString::fromUtf8(lowerCaseNames(o.extraXml.toUtf8(), true));
            lowerExtras(o.children);
        }
    };
    for (MvrLayer &l : expected.layers)
        lowerExtras(l.objects);
    // User data also keeps the file's spelling, so the expected value is taken from the lower-case
    // read. That makes the comparison below say nothing about it, and the last check looks at how
    // it starts.
    QByteArray users = b.scene.userData;
    expected.userData = users;
    EXPECT_TRUE(b.scene == expected);
    EXPECT_TRUE(users.startsWith("<data provider=\"VRO Quillet\""));
}

TEST(MvrXmlReaderTest, RootVersionAndWarnings)
{
    struct Case
    {
        const char *label;
        QByteArray attrs;
        int major;
        int minor;
        bool versionWarning;
    };
    // Attribute names match in either case, and 1.0 is accepted as the whole number 1. A missing
    // or unreadable part keeps its default of 1 or 6 and gives no warning; in these rows only
    // major version 2 does.
    const Case cases[] = {
        {"no version attributes", "", 1, 6, false},
        {"version 1.5", "verMajor=\"1\" verMinor=\"5\"", 1, 5, false},
        {"major written as 1.0", "verMajor=\"1.0\" verMinor=\"4\"", 1, 4, false},
        {"unreadable major keeps the default", "verMajor=\"one\" verMinor=\"x\"", 1, 6, false},
        {"version 2", "VERMAJOR=\"2\" verminor=\"0\"", 2, 0, true},
    };
    for (const Case &c : cases) {
        const Read r = readXml(sceneWith("", c.attrs));
        ASSERT_TRUE(r.ok) << c.label << r.error.toStdString();
        EXPECT_EQ(r.scene.verMajor, c.major) << c.label;
        EXPECT_EQ(r.scene.verMinor, c.minor) << c.label;
        EXPECT_EQ(r.warnings.size(), c.versionWarning ? 1 : 0) << c.label;
        // value(0) gives an empty string when the list is empty, so a missing warning shows up as
        // a failed comparison and not as an access past the end.
        if (c.versionWarning) {
            EXPECT_EQ(r.warnings.value(0), QStringLiteral("This file uses MVR version 2.0; VRO Quillet reads version "
                                                          "1.x, so some content may be missing."));
        }
    }
    const Read provider = readXml(sceneWith("", "verMajor=\"1\" verMinor=\"6\" provider=\"Other\" providerVersion=\"9\""));
    EXPECT_EQ(provider.scene.provider, QStringLiteral("Other"));
    EXPECT_EQ(provider.scene.providerVersion, QStringLiteral("9"));
}

TEST(MvrXmlReaderTest, BadMatricesAndLayerMatrices)
{
    const Read bad = readXml(sceneWith("<Fixture uuid=\"" + mvrId(1).toLatin1()
                                       + "\" name=\"F\"><Matrix>{1,0,0}{0,x,0}{0,0,1}{5,5,5}</Matrix></Fixture>"
                                         "<SceneObject name=\"S\"><Geometries><Geometry3D fileName=\"a.glb\">"
                                         "<Matrix></Matrix></Geometry3D></Geometries></SceneObject>"));
    ASSERT_TRUE(bad.ok);
    // The matrix element was present, so the flag is set although its value was unusable. One bad
    // number discards the whole matrix: the readable offset 5, 5, 5 is not kept.
    EXPECT_TRUE(firstObject(bad).hasMatrix);
    EXPECT_EQ(firstObject(bad).matrix, MvrMat::identity());
    // The fixture's matrix and the empty one inside the geometry go into the same count, and a
    // single warning reports both.
    EXPECT_EQ(bad.scene.badMatrices, 2);
    EXPECT_EQ(bad.warnings, QList<QString>{QStringLiteral(
                                "2 position/rotation value(s) could not be read and were placed at the origin with no "
                                "rotation.")});

    struct Case
    {
        const char *matrix;
        double elevation;
        bool dropped;
    };
    // The Z offset is used as the layer height even when the rest is dropped. An X, Y or axis part
    // sets the flag, but 1e-10 lies within the tolerance. Unreadable text becomes the identity:
    // height 0 with nothing to drop.
    const Case cases[] = {
        {"{1,0,0}{0,1,0}{0,0,1}{0,0,2500}", 2500, false},
        {"{1,0,0}{0,1,0}{0,0,1}{100,0,2500}", 2500, true},
        {"{1,0,0}{0,1,0}{0,0,1}{0,1e-10,-40}", -40, false},
        {"{0,1,0}{-1,0,0}{0,0,1}{0,0,10}", 10, true},
        {"garbage", 0, false},
    };
    for (const Case &c : cases) {
        const QByteArray xml = "<GeneralSceneDescription><Scene><Layers><Layer name=\"A\"><Matrix>"
                               + QByteArray(c.matrix) + "</Matrix></Layer></Layers></Scene></GeneralSceneDescription>";
        const Read r = readXml(xml);
        ASSERT_TRUE(r.ok) << c.matrix;
        ASSERT_EQ(r.scene.layers.size(), 1);
        EXPECT_EQ(r.scene.layers[0].elevation, c.elevation) << c.matrix;
        EXPECT_EQ(r.scene.layers[0].transformDropped, c.dropped) << c.matrix;
        // The list is searched, not compared as a whole, because a row may bring a warning of
        // another kind as well.
        EXPECT_EQ(r.warnings.contains(QStringLiteral(
                      "1 layer(s) had a rotated or offset layer matrix; only the layer height was used.")),
                  c.dropped)
            << c.matrix;
    }

    // A layer is counted once however many matrices it holds.
    const Read twice = readXml("<GeneralSceneDescription><Scene><Layers><Layer><Matrix>{0,1,0}{-1,0,0}{0,0,1}{0,0,1}"
                               "</Matrix><Matrix>{1,0,0}{0,1,0}{0,0,1}{5,0,7}</Matrix></Layer></Layers></Scene>"
                               "</GeneralSceneDescription>");
    ASSERT_TRUE(twice.ok);
    // The later matrix sets the height, 7 over 1. Both matrices have something to drop, yet the
    // warning counts layers and still says 1.
    EXPECT_EQ(twice.scene.layers[0].elevation, 7);
    EXPECT_EQ(twice.warnings, QList<QString>{QStringLiteral(
                                  "1 layer(s) had a rotated or offset layer matrix; only the layer height was used.")});
}

TEST(MvrXmlReaderTest, LooseValues)
{
    const Read r = readXml(sceneWith(
        "<fixture UUID=\"{" + mvrId(1).toLower().toLatin1() + "}\" NAME=\"F\" multipatch=\"not a uuid\">"
        "<UnitNumber> 12.7 </UnitNumber><CustomIdType>-0.5</CustomIdType><CustomId>x</CustomId>"
        "<FixtureIDNumeric>abc</FixtureIDNumeric><CastShadow> ON </CastShadow><DMXInvertPan>yes</DMXInvertPan>"
        "<DMXInvertTilt>no</DMXInvertTilt><Color>0.3, 0.3 ,50</Color><Gobo rotation=\"bad\">g.png</Gobo>"
        "<Classing>nope</Classing><FixtureID>  A 1  </FixtureID></fixture>"
        "<Support name=\"S\"><ChainLength>1e999</ChainLength></Support>"
        "<Fixture name=\"C\"><Color>1,2</Color><UnitNumber>3000000000</UnitNumber></Fixture>"
        "<Fixture name=\"D\"><Color>1,2,nan</Color><CastShadow>1</CastShadow></Fixture>"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const auto &objects = r.scene.layers[0].objects;
    // Stops here if the number of objects is wrong, since the checks below index up to objects[3].
    ASSERT_EQ(objects.size(), 4u);
    const MvrObject &f = objects[0];
    EXPECT_EQ(f.uuid, mvrId(1));
    EXPECT_EQ(f.name, QStringLiteral("F"));
    // Text that is no UUID is stored as empty, and so is the unusable class reference further
    // down. The fixture itself is kept.
    EXPECT_TRUE(f.multipatch.isEmpty());
    EXPECT_TRUE(f.hasUnitNumber);
    // Whole numbers may be written with a fraction and are rounded to the nearest, halves away
    // from zero: 12.7 gives 13 and -0.5 gives -1.
    EXPECT_EQ(f.unitNumber, 13);
    EXPECT_TRUE(f.hasCustomIdType);
    EXPECT_EQ(f.customIdType, -1);
    // An unreadable number leaves its flag unset, as if the element were missing. The numeric
    // fixture id is checked by its value alone, which stays 0.
    EXPECT_FALSE(f.hasCustomId);
    EXPECT_EQ(f.fixtureIdNumeric, 0);
    EXPECT_TRUE(f.hasCastShadow && f.castShadow);
    EXPECT_TRUE(f.hasInvertPan && f.invertPan);
    EXPECT_TRUE(f.hasInvertTilt && !f.invertTilt);
    EXPECT_TRUE(f.hasColor);
    EXPECT_EQ(f.colorXyY, (std::array<double, 3>{0.3, 0.3, 50}));
    EXPECT_EQ(f.gobo, QStringLiteral("g.png"));
    // A bad rotation does not cost the gobo its file name; the angle falls back to 0.
    EXPECT_EQ(f.goboRotation, 0.0);
    EXPECT_TRUE(f.classing.isEmpty());
    EXPECT_EQ(f.fixtureId, QStringLiteral("A 1"));
    // 1e999 overflows a double, and the unit number 3000000000 further down exceeds the largest
    // int, 2147483647. Both are treated as unreadable and are not clamped.
    EXPECT_FALSE(objects[1].hasChainLength);
    EXPECT_FALSE(objects[2].hasColor);
    EXPECT_FALSE(objects[2].hasUnitNumber);
    // A colour needs three finite values, so two numbers are too few and nan spoils the third.
    EXPECT_FALSE(objects[3].hasColor);
    EXPECT_TRUE(objects[3].castShadow);
}

TEST(MvrXmlReaderTest, AddressesAndNetworks)
{
    struct Case
    {
        const char *text;
        int address;
    };
    // A dotted address is universe and channel, both counted from 1, giving (universe - 1) * 512 +
    // channel: 3.512 is 2 * 512 + 512 = 1536. Channels run from 1 to 512, and what is unreadable
    // or out of range gives 0. The largest result is 4194304.511, which is 2147483647; one channel
    // more would overflow an int.
    const Case cases[] = {
        {"1.1", 1},     {"2.1", 513},   {"3.512", 1536}, {"514", 514},       {"0.5", 0},
        {"1.513", 0},   {"1.2.3", 0},   {"-4", 0},       {"x", 0},           {".5", 1},
        {" 7 ", 7},     {"1.0", 0},     {"a.1", 0},      {"4194305.1", 0},   {"4194304.511", 2147483647}, {"4194304.512", 0},
        {"2147483647.512", 0},
    };
    QByteArray content;
    for (const Case &c : cases)
        content += "<Address break=\"3\">" + QByteArray(c.text) + "</Address>";
    const Read r = readXml(sceneWith("<Fixture name=\"F\"><Addresses>" + content
                                     + "<Network interface=\"Eth1\" dhcp=\"ON\"/>"
                                       "<Network geometry=\"\" interface=\"Eth2\" ipv4=\"1.2.3.4\" subnetmask=\"255.0.0.0\" "
                                       "ipv6=\"::1\" hostname=\"h\"><Junk/></Network>"
                                       "<Network geometry=\"G\" dhcp=\"\"/></Addresses></Fixture>"
                                       "<Truss name=\"T\"><Addresses><Address>1.1</Address></Addresses></Truss>"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const MvrObject &f = firstObject(r);
    // Unreadable addresses stay in the list with address 0 and keep their break. The loop below
    // relies on this when it pairs results with rows by position.
    ASSERT_EQ(f.addresses.size(), qsizetype(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(f.addresses[qsizetype(i)].address, cases[i].address) << cases[i].text;
        EXPECT_EQ(f.addresses[qsizetype(i)].dmxBreak, 3);
    }
    ASSERT_EQ(f.networks.size(), 3);
    // The interface attribute supplies the name where geometry is missing or empty, as in the
    // first two entries. An empty dhcp value counts as off.
    EXPECT_EQ(f.networks[0], (MvrNetwork{QStringLiteral("Eth1"), {}, {}, {}, {}, true}));
    EXPECT_EQ(f.networks[1], (MvrNetwork{QStringLiteral("Eth2"), QStringLiteral("1.2.3.4"), QStringLiteral("255.0.0.0"),
                                         QStringLiteral("::1"), QStringLiteral("h"), false}));
    EXPECT_EQ(f.networks[2], (MvrNetwork{QStringLiteral("G"), {}, {}, {}, {}, false}));
    EXPECT_EQ(r.scene.layers[0].objects[1].addresses.value(0).dmxBreak, 0);
    // The count is of objects, not of addresses: the fixture's seventeen make one although they
    // all name break 3, and the truss with its single address adds none.
    EXPECT_EQ(r.scene.multiBreakObjects, 1);
}

TEST(MvrXmlReaderTest, KeptAndDroppedContent)
{
    // Entries without a usable identifier or target sit beside good ones: a class, a symbol
    // definition and a position lack a valid uuid, a Symbol has no symdef, and a Geometry3D has an
    // empty file name.
    const QByteArray aux = "<AUXData><Class name=\"no uuid\"/><Class uuid=\"" + mvrId(1).toLatin1()
                           + "\" name=\"C\"><Junk/></Class><MappingDefinition uuid=\"" + mvrId(2).toLatin1()
                           + "\"/><MappingDefinition/><Symdef uuid=\"" + mvrId(3).toLatin1()
                           + "\" name=\"S\"><Geometry3D fileName=\" direct.glb \"/><Geometries><Symbol uuid=\""
                           + mvrId(4).toLatin1() + "\"/><Geometry3D fileName=\"\"/><Other/></Geometries>"
                             "<ChildList><Symbol symdef=\"" + mvrId(5).toLatin1() + "\"/></ChildList></Symdef>"
                             "<Symdef name=\"no uuid\"/><Position uuid=\"bad\"/></AUXData>";
    const QByteArray objects =
        "<Fixture name=\"F\"><Alignments a=\"1\"><!-- lost --><Alignment geometry=\"B\">t</Alignment></Alignments>"
        "<Mappings><Mapping/><Mapping/><Mapping/></Mappings><Mappings/><Overwrites><Overwrite/></Overwrites>"
        "<Connections><Connection/><Connection/></Connections><Sources><Source/></Sources>"
        "<Projections><Projection/></Projections><CustomCommands><CustomCommand><![CDATA[x<y]]></CustomCommand>"
        "</CustomCommands><Protocols>\n  <Protocol/>\n</Protocols><Unknown><Deep/></Unknown></Fixture>"
        "<Weird uuid=\"" + mvrId(9).toLatin1() + "\"/>";
    const QByteArray xml = "<GeneralSceneDescription><UserData><Data provider=\"vro QUILLET\"><Keep x=\"1\"/></Data>"
                           "<Data provider=\"Other\"/><Other/></UserData><Scene>" + aux +
                           "<Layers><Layer><ChildList>" + objects + "</ChildList></Layer></Layers></Scene>"
                           "</GeneralSceneDescription>";
    const Read r = readXml(xml);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The entry whose provider matches apart from case is kept with the spelling of the file. The
    // other two children of UserData are counted as dropped.
    EXPECT_EQ(r.scene.userData, QByteArray("<Data provider=\"vro QUILLET\"><Keep x=\"1\"/></Data>"));
    EXPECT_EQ(r.scene.classes, (QList<MvrNamed>{{mvrId(1), QStringLiteral("C")}}));
    EXPECT_TRUE(r.scene.positions.isEmpty());
    ASSERT_EQ(r.scene.symdefs.size(), 1);
    const MvrSymdef &s = r.scene.symdefs[0];
    // Geometry is collected directly below Symdef, from Geometries and from ChildList into one
    // list. One file and one symbol reference remain; the reference has kind 1.
    ASSERT_EQ(s.geometries.size(), 2);
    EXPECT_EQ(s.geometries[0].fileName, QStringLiteral("direct.glb"));
    EXPECT_EQ(s.geometries[1].kind, 1);
    EXPECT_EQ(s.geometries[1].symdef, mvrId(5));
    // Entries are counted, not their containers, so three Mapping elements give 3 and the empty
    // Mappings adds nothing. The whole table is compared, so Unknown and Weird must not appear in
    // it although they are skipped as well.
    const QHash<QString, int> dropped{{QStringLiteral("Mappings"), 3},    {QStringLiteral("Overwrites"), 1},
                                      {QStringLiteral("Connections"), 2}, {QStringLiteral("Sources"), 1},
                                      {QStringLiteral("Projections"), 1}, {QStringLiteral("MappingDefinition"), 2},
                                      {QStringLiteral("UserData"), 2}};
    EXPECT_EQ(r.scene.dropped, dropped);
    ASSERT_EQ(r.scene.layers[0].objects.size(), 1u);
    // Kept elements are joined in document order. The comment and the white space between elements
    // are gone, while attributes, text and the CDATA section survive.
    EXPECT_EQ(firstObject(r).extraXml,
              QStringLiteral("<Alignments a=\"1\"><Alignment geometry=\"B\">t</Alignment></Alignments>"
                             "<CustomCommands><CustomCommand><![CDATA[x<y]]></CustomCommand></CustomCommands>"
                             "<Protocols><Protocol/></Protocols>"));
}

TEST(MvrXmlReaderTest, DamagedAndHostileDocuments)
{
    const QString notXml = QStringLiteral("The scene description is not valid XML");
    QByteArray deepGroups = "<GeneralSceneDescription><Scene><Layers><Layer><ChildList>";
    QByteArray closeGroups;
    // Nested groups have a depth limit and must fail, whereas the unknown and kept elements below
    // are nested just as pointlessly and must still be read. A reader that made one call per level
    // could run out of stack on them.
    for (int i = 0; i < 100000; ++i) {
        deepGroups += "<GroupObject><ChildList>";
        closeGroups += "</ChildList></GroupObject>";
    }
    deepGroups += closeGroups + "</ChildList></Layer></Layers></Scene></GeneralSceneDescription>";
    QByteArray deepSkipped = "<GeneralSceneDescription><Scene><Unknown>";
    for (int i = 0; i < 100000; ++i)
        deepSkipped += "<a>";
    for (int i = 0; i < 100000; ++i)
        deepSkipped += "</a>";
    deepSkipped += "</Unknown><Layers/></Scene></GeneralSceneDescription>";
    QByteArray deepKept = "<GeneralSceneDescription><Scene><Layers><Layer><ChildList><Fixture><Protocols>";
    for (int i = 0; i < 50000; ++i)
        deepKept += "<p>";
    for (int i = 0; i < 50000; ++i)
        deepKept += "</p>";
    deepKept += "</Protocols></Fixture></ChildList></Layer></Layers></Scene></GeneralSceneDescription>";
    // Each entity repeats the one before: a is 10 characters, b is 100 and c is 800. The document
    // is refused for its type declaration, so how large the expansion gets does not matter.
    const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE GeneralSceneDescription [<!ENTITY a \"aaaaaaaaaa\">"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                              "<GeneralSceneDescription provider=\"&c;\"><Scene/></GeneralSceneDescription>";
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE g [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                "<GeneralSceneDescription><Scene><Layers><Layer name=\"&x;\"/></Layers></Scene>"
                                "</GeneralSceneDescription>";

    struct Case
    {
        const char *label;
        QByteArray xml;
        bool ok;
        QString errorStart;
    };
    // Damage between the end of Scene and the end of the root must still be found, so reading
    // cannot stop once the scene is complete, but what follows the root is ignored. The binary row
    // passes its length because its first byte is zero and would otherwise end the string.
    const Case cases[] = {
        {"empty", QByteArray(), false, QStringLiteral("The scene description is empty.")},
        {"blank", "  \n\t", false, QStringLiteral("The scene description is empty.")},
        {"declaration only", "<?xml version=\"1.0\"?>", false, QStringLiteral("The scene description is empty.")},
        {"comment only", "<!-- nothing -->", false, QStringLiteral("The scene description is empty.")},
        {"other root", "<GDTF><Scene/></GDTF>", false,
         QStringLiteral("The scene description has no GeneralSceneDescription root element.")},
        {"no scene", "<GeneralSceneDescription><Layers/></GeneralSceneDescription>", false,
         QStringLiteral("The scene description has no Scene element.")},
        {"text before the root", "hello", false, notXml},
        {"binary", QByteArray("\x00\xff\xfe\x01<", 5), false, notXml},
        {"truncated start tag", "<GeneralSceneDesc", false, notXml},
        {"truncated after the scene", "<GeneralSceneDescription><Scene><Layers/></Scene>", false, notXml},
        {"broken end tag after the scene",
         "<GeneralSceneDescription><Scene><Layers><Layer name=\"x\"/></Layers></Scene></GeneralSceneDescriptio>",
         false, notXml},
        {"mismatched tags inside an object", sceneWith("<Fixture><Matrix></Fixture>"), false, notXml},
        {"undeclared entity", sceneWith("<Fixture name=\"&nope;\"/>"), false, notXml},
        {"entity expansion bomb", laughs, false, notXml},
        {"external entity", external, false, notXml},
        {"100 000 nested groups", deepGroups, false, notXml},
        {"deeply nested unknown content is skipped", deepSkipped, true, QString()},
        {"deeply nested kept content", deepKept, true, QString()},
        {"second scene element adds", "<GeneralSceneDescription><Scene><Layers><Layer name=\"a\"/></Layers></Scene>"
                                      "<Scene><Layers><Layer name=\"b\"/></Layers></Scene></GeneralSceneDescription>",
         true, QString()},
        {"content after the root is not read", "<GeneralSceneDescription><Scene/></GeneralSceneDescription><x>", true,
         QString()},
    };
    for (const Case &c : cases) {
        const Read r = readXml(c.xml);
        EXPECT_EQ(r.ok, c.ok) << c.label << ": " << r.error.toStdString();
        // Rows that succeed have an empty errorStart, and every string starts with the empty one,
        // so for them this check is always true.
        EXPECT_TRUE(r.error.startsWith(c.errorStart)) << c.label << ": " << r.error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(r.error.isEmpty()) << c.label;
        }
        if (c.errorStart == notXml) {
            EXPECT_TRUE(r.error.contains(QRegularExpression(QStringLiteral("\\(line \\d+, column \\d+: .+\\)\\.$"))))
                << c.label << ": " << r.error.toStdString();
        }
    }
    const Read deep = readXml(deepGroups);
    EXPECT_TRUE(deep.error.contains(QStringLiteral("nested more than 256 levels"))) << deep.error.toStdString();
    const Read doctype = readXml(laughs);
    EXPECT_TRUE(doctype.error.contains(QStringLiteral("document type declarations are not accepted")));
    // The row is picked by its position, the one with two Scene elements. Adding or removing a row
    // above it means changing this number. Layers of both scenes end up in one list.
    const Read twice = readXml(cases[18].xml);
    EXPECT_EQ(twice.scene.layers.size(), 2);
}

TEST(MvrXmlReaderTest, ItemCountIsBounded)
{
    // One layer, one fixture and the addresses: exactly the limit reads,
    // one more fails without building the rest.
    auto withAddresses = [](int n) {
        QByteArray xml = "<GeneralSceneDescription><Scene><Layers><Layer><ChildList><Fixture><Addresses>";
        // One empty Address element is 10 bytes, and 200 covers the closing tags, so a million
        // items are built without repeated reallocation.
        xml.reserve(xml.size() + qsizetype(n) * 10 + 200);
        for (int i = 0; i < n; ++i)
            xml += "<Address/>";
        return xml + "</Addresses></Fixture></ChildList></Layer></Layers></Scene></GeneralSceneDescription>";
    };
    // The layer and the fixture use up two items, which leaves kMaxItems - 2 for addresses.
    const Read atLimit = readXml(withAddresses(MvrXmlReader::kMaxItems - 2));
    ASSERT_TRUE(atLimit.ok) << atLimit.error.toStdString();
    EXPECT_EQ(firstObject(atLimit).addresses.size(), MvrXmlReader::kMaxItems - 2);
    const Read over = readXml(withAddresses(MvrXmlReader::kMaxItems - 1));
    EXPECT_FALSE(over.ok);
    // The limit is spelled out in the text, so changing kMaxItems also changes this message.
    // Unlike a syntax error it names no line or column.
    EXPECT_EQ(over.error, QStringLiteral("The scene description holds more than 1000000 layers, objects and other "
                                         "items; it is not read."));
}

TEST(MvrXmlReaderTest, NestingUpToTheLimitIsRead)
{
    QByteArray xml = "<GeneralSceneDescription><Scene><Layers><Layer><ChildList>";
    QByteArray close;
    // The layer's list is the first level.
    for (int i = 1; i < MvrXmlReader::kMaxDepth; ++i) {
        xml += "<GroupObject><ChildList>";
        close += "</ChildList></GroupObject>";
    }
    xml += "<Fixture name=\"deep\"/>" + close + "</ChildList></Layer></Layers></Scene></GeneralSceneDescription>";
    const Read r = readXml(xml);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    std::array<int, 8> counts{};
    // countKinds walks the whole tree, so a single call shows that no level was lost on the way
    // down to the fixture.
    MvrScene::countKinds(r.scene.layers[0].objects, counts);
    EXPECT_EQ(counts[MvrObject::Fixture], 1);
    EXPECT_EQ(counts[MvrObject::GroupObject], MvrXmlReader::kMaxDepth - 1);
}

TEST(MvrXmlReaderTest, ResetsTheSceneAndKeepsEarlierWarnings)
{
    Read r;
    r.scene = richMvrScene();
    r.warnings = {QStringLiteral("earlier")};
    QString error = QStringLiteral("untouched");
    // Calls the reader directly, since readXml would start from a fresh scene and list. Success
    // must leave the error text alone, replace the old scene completely and append the version
    // warning after the earlier one.
    ASSERT_TRUE(MvrXmlReader::read(sceneWith("", "verMajor=\"3\""), r.scene, r.warnings, &error));
    EXPECT_EQ(error, QStringLiteral("untouched"));
    EXPECT_EQ(r.warnings.size(), 2);
    EXPECT_EQ(r.warnings[0], QStringLiteral("earlier"));
    EXPECT_TRUE(r.scene.classes.isEmpty());
    EXPECT_EQ(r.scene.layers.size(), 1);
    // A null error pointer is allowed.
    EXPECT_FALSE(MvrXmlReader::read(QByteArray("<x/>"), r.scene, r.warnings, nullptr));
}

TEST(MvrXmlReaderTest, WarningsCarryTheirKind)
{
    // nan is refused because matrix values have to be finite, so this makes a bad matrix out of
    // otherwise well-formed text.
    const QByteArray badMatrix = "<Truss uuid=\"" + mvrId(1).toLatin1()
                               + "\" name=\"T\"><Matrix>{nan,0,0}{0,1,0}{0,0,1}{0,0,0}</Matrix></Truss>";
    struct Row
    {
        const char *name;
        QByteArray xml;
        QList<MvrReadWarning::Kind> kinds;
    };
    // The order of warnings is fixed by kind and not by place in the document: in the last row the
    // layer's matrix comes before the truss, yet BadMatrices is reported ahead of
    // LayerTransformDropped.
    const Row rows[] = {
        {"current version", sceneWith(""), {}},
        {"newer version", sceneWith("", "verMajor=\"2\" verMinor=\"0\""), {MvrReadWarning::NewerVersion}},
        {"unreadable matrix", sceneWith(badMatrix), {MvrReadWarning::BadMatrices}},
        {"offset layer", "<GeneralSceneDescription><Scene><Layers><Layer><Matrix>{1,0,0}{0,1,0}{0,0,1}{5,0,1}"
                         "</Matrix></Layer></Layers></Scene></GeneralSceneDescription>",
         {MvrReadWarning::LayerTransformDropped}},
        {"all three", "<GeneralSceneDescription verMajor=\"9\"><Scene><Layers><Layer><Matrix>{1,0,0}{0,1,0}{0,0,1}"
                      "{5,0,1}</Matrix><ChildList>" + badMatrix + "</ChildList></Layer></Layers></Scene>"
                      "</GeneralSceneDescription>",
         {MvrReadWarning::NewerVersion, MvrReadWarning::BadMatrices, MvrReadWarning::LayerTransformDropped}},
    };
    for (const Row &row : rows) {
        // Adds the row's name to failures inside this block, including those that carry no message
        // of their own.
        SCOPED_TRACE(row.name);
        MvrScene scene;
        QList<MvrReadWarning> kinded;
        QString error;
        // The type of the list selects the overload that returns kinds along with the texts.
        ASSERT_TRUE(MvrXmlReader::read(row.xml, scene, kinded, &error)) << error.toStdString();
        QList<MvrReadWarning::Kind> kinds;
        for (const MvrReadWarning &w : kinded) {
            kinds.append(w.kind);
            EXPECT_FALSE(w.text.isEmpty());
        }
        EXPECT_EQ(kinds, row.kinds);
        // The plain overload gives the same texts in the same order.
        const Read plain = readXml(row.xml);
        // The sizes must agree before the loop indexes both lists; an unequal count ends the test
        // here.
        ASSERT_EQ(plain.warnings.size(), kinded.size());
        for (qsizetype i = 0; i < kinded.size(); ++i)
            EXPECT_EQ(plain.warnings[i], kinded[i].text);
    }
}
