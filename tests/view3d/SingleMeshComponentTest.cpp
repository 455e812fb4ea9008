// Reading a converted component for its one model on one mesh: the
// converter's own form is read with its material, every other or damaged
// text gives nothing, so the loader draws it as before.
#include "view3d/SingleMeshComponent.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

using namespace VRO;

namespace {

// The cases below cut this text by its exact spelling, blanks included. The material's name stands
// in it twice, and the twelve blanks before the second are what pick out the one in the list, so a
// change of indentation here has to be followed in those cases.
const QByteArray kForm = "import QtQuick\n"
                         "import QtQuick3D\n"
                         "\n"
                         "Node {\n"
                         "    // Materials\n"
                         "    PrincipledMaterial {\n"
                         "        id: robe_black_001_material\n"
                         "        baseColor: \"#ff010101\"\n"
                         "        roughness: 0.5\n"
                         "        metalness: 0.125\n"
                         "        cullMode: Material.NoCulling\n"
                         "        alphaMode: PrincipledMaterial.Opaque\n"
                         "    }\n"
                         "    // end of Materials\n"
                         "\n"
                         "    Model {\n"
                         "        id: head\n"
                         "        source: \"meshes/head.mesh\"\n"
                         "        materials: [\n"
                         "            robe_black_001_material\n"
                         "        ]\n"
                         "    }\n"
                         "}\n";

// Returns a copy of the form with one piece swapped for another; kForm itself stays as it is for
// the next case. A piece that is not there would leave the text unchanged, and the case would then
// run on the good form, so that is reported with the piece's spelling. replace swaps each
// occurrence, so a piece should be one that stands in the form once.
QByteArray with(const char *from, const char *to)
{
    QByteArray text = kForm;
    EXPECT_TRUE(text.contains(from)) << from;
    return text.replace(from, to);
}

} // namespace

TEST(SingleMeshComponent, TheConvertersOneModelFormIsReadWithItsMaterial)
{
    const auto read = SingleMeshComponent::parse(kForm);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->mesh, QStringLiteral("meshes/head.mesh"));
    // The colour string is alpha, red, green, blue: ff is opaque and each 01 is 1 of 255, hence
    // QColor(1, 1, 1), which is opaque too.
    EXPECT_EQ(read->look.baseColor, QColor(1, 1, 1));
    // 0.5 and 0.125 are exact in binary, so they come through float or double unchanged.
    EXPECT_DOUBLE_EQ(read->look.roughness, 0.5);
    EXPECT_DOUBLE_EQ(read->look.metalness, 0.125);
    // The names in the text are read into numbers: Material.NoCulling is expected as 0 and
    // PrincipledMaterial.Opaque as 3.
    EXPECT_EQ(read->look.cullMode, 0);
    EXPECT_EQ(read->look.alphaMode, 3);

    // What the file leaves out keeps the material's defaults; a single
    // material may be named without a list.
    const auto plain = SingleMeshComponent::parse("import QtQuick3D\nNode {\n PrincipledMaterial { id: m }\n"
                                                  " Model { source: \"meshes/a.mesh\"; materials: m }\n}\n");
    ASSERT_TRUE(plain.has_value());
    // The look is compared as a whole, so a default that parse filled in differently from a fresh
    // SingleMeshLook would show here.
    EXPECT_EQ(plain->look, SingleMeshLook());
}

TEST(SingleMeshComponent, OtherFormsAndDamagedTextsGiveNothing)
{
    // The last brace closes the root node, so the second model lands inside it beside the first.
    // It names the form's own material, which leaves the number of models as the one thing wrong.
    const QByteArray twoModels = QByteArray(kForm).insert(kForm.lastIndexOf('}'),
                                                          "    Model { source: \"meshes/b.mesh\"; "
                                                          "materials: [robe_black_001_material] }\n");
    // Most rows change one thing in the good form, so a refusal has one cause. The mesh rows hold
    // the source to a plain relative path: no climbing out, no root, url, drive or empty segment.
    // 1e999 is too large for a double, and the huge file adds nothing but 2 << 20 = 2097152
    // blanks, so only its length differs. The row of 100000 open braces has to be refused without
    // running out of stack.
    const struct
    {
        const char *name;
        // A QByteArray keeps its own length, so a text may hold zero bytes. The two rows that do
        // give the length outright: "roughness: 0.5" is 14 characters, and 15 takes in the zero
        // after it.
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"an empty node", "import QtQuick3D\n\nNode {\n}\n"},
        {"two models", twoModels},
        {"a texture", with("roughness: 0.5", "baseColorMap: Texture { source: \"maps/a.png\" }")},
        {"a map named", with("roughness: 0.5", "baseColorMap: skin")},
        {"a second material", with("    // end of Materials", "    PrincipledMaterial { id: other }")},
        {"another kind of material", with("PrincipledMaterial {", "SpecularGlossyMaterial {")},
        {"the material not the one used", with("            robe_black_001_material\n", "            other\n")},
        {"two materials used", with("            robe_black_001_material\n", "            robe_black_001_material, "
                                                                            "robe_black_001_material\n")},
        {"no material used", with("            robe_black_001_material\n", "")},
        {"an animation", with("    // end of Materials", "    Timeline { startFrame: 0 }")},
        {"a transform of the model", with("id: head", "id: head\n        scale: 2")},
        {"a property of the node", with("Node {\n", "Node {\n    x: 4\n")},
        {"a root other than a node", with("Node {", "Model {")},
        {"a built-in shape", with("\"meshes/head.mesh\"", "\"#Cube\"")},
        {"a mesh up and out", with("\"meshes/head.mesh\"", "\"../../home/x.mesh\"")},
        {"a mesh at an absolute path", with("\"meshes/head.mesh\"", "\"/etc/x.mesh\"")},
        {"a mesh at a url", with("\"meshes/head.mesh\"", "\"file:///etc/x.mesh\"")},
        {"a mesh on another drive", with("\"meshes/head.mesh\"", "\"C:/x.mesh\"")},
        {"an empty segment", with("\"meshes/head.mesh\"", "\"meshes//head.mesh\"")},
        {"an escape in a string", with("\"meshes/head.mesh\"", "\"meshes/he\\\"ad.mesh\"")},
        {"a string left open", with("\"meshes/head.mesh\"", "\"meshes/head.mesh")},
        {"a comment left open", QByteArray(kForm).append("/* and then")},
        {"cut in half", kForm.left(kForm.size() / 2)},
        {"a brace too many", QByteArray(kForm).append("}")},
        {"something after the node", QByteArray(kForm).append("Node {}")},
        {"a property twice", with("roughness: 0.5", "roughness: 0.5\n        roughness: 0.7")},
        {"a colour that is none", with("#ff010101", "#zz")},
        {"a colour given as a number", with("\"#ff010101\"", "12")},
        {"a roughness out of range", with("roughness: 0.5", "roughness: 7")},
        {"a number that is none", with("roughness: 0.5", "roughness: 1e999")},
        {"a number of dots", with("roughness: 0.5", "roughness: ...")},
        {"an opacity below zero", with("roughness: 0.5", "opacity: -1")},
        {"an unknown cull mode", with("Material.NoCulling", "Material.Sideways")},
        {"a cut-out alpha", with("PrincipledMaterial.Opaque", "PrincipledMaterial.Mask")},
        {"a binding", with("roughness: 0.5", "roughness: other.roughness * 2")},
        {"a stray character", with("roughness: 0.5", "roughness: 0.5 @")},
        {"a zero byte", QByteArray(kForm).replace("roughness: 0.5", QByteArray("roughness: 0.5\0", 15))},
        {"binary", QByteArray("\x00\xff\xfe{}[]:\"", 9)},
        {"a huge file", QByteArray(kForm).append(QByteArray(2 << 20, ' '))},
        {"braces only", QByteArray(100000, '{')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT lets the loop go on, so one text wrongly accepted does not hide the others; the
        // trace names the row.
        EXPECT_FALSE(SingleMeshComponent::parse(c.text).has_value());
    }
}

TEST(SingleMeshComponent, AFileIsReadWithItsMeshResolvedBesideIt)
{
    // The directory and all written into it are removed when this goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString component = dir.filePath(QStringLiteral("Source_.qml"));
    QFile file(component);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kForm);
    // Closing flushes the text to disk; readUrl opens the file by its path and could otherwise
    // find it empty.
    file.close();
    const QString url = QUrl::fromLocalFile(component).toString();
    EXPECT_FALSE(SingleMeshComponent::readUrl(url).has_value()) << "its mesh is not there yet";

    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("meshes")));
    QFile mesh(dir.filePath(QStringLiteral("meshes/head.mesh")));
    // The mesh is left empty: readUrl wants the file to be there and does not judge its content.
    ASSERT_TRUE(mesh.open(QIODevice::WriteOnly));
    mesh.close();
    const auto read = SingleMeshComponent::readUrl(url);
    ASSERT_TRUE(read.has_value());
    // parse gives the path as it is written, meshes/head.mesh; readUrl gives the full file url,
    // resolved against the component's own directory and not the working one.
    EXPECT_EQ(read->mesh, QUrl::fromLocalFile(dir.filePath(QStringLiteral("meshes/head.mesh"))).toString());

    // What is not a local file that can be read gives nothing: a resource, a web address, a file
    // that is missing, a directory and a null string.
    for (const QString &other : {QStringLiteral("qrc:/Source_.qml"), QStringLiteral("https://example.org/a.qml"),
                                 QUrl::fromLocalFile(dir.filePath(QStringLiteral("none.qml"))).toString(),
                                 QUrl::fromLocalFile(dir.path()).toString(), QString()})
        EXPECT_FALSE(SingleMeshComponent::readUrl(other).has_value()) << other.toStdString();
}
