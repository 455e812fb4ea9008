// The 3D view loads a converted model's component as QML. Components and
// conversion folders from libraries, bundles or a converter fooled by its
// input are held to the converter's own form: the table of hostile ones is
// refused with a reason, and what the converter writes for every model kind
// passes.
#include "ExchangeTestSupport.h"

#include "mesh/model/ConvertedModelCheck.h"
#include "mesh/model/InProcessConverter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

using namespace vro_test;
using namespace VRO;

namespace {

// Reads a sample model from the test data. The bytes go to the converter as they are, and the
// caller names the format separately.
QByteArray model(const char *name)
{
    return readFile(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/") + QLatin1String(name));
}

// A component of the converter's form with one member line put in the
// middle of its model element.
QByteArray componentWith(const QByteArray &member)
{
    // The ids mat and body are declared here so that a member can refer to them: "x:
    // body.destroy()" is then refused for the call and not for an unknown name. The text around
    // the member is sound, which leaves the member as the one cause of a refusal.
    return "import QtQuick\nimport QtQuick3D\n\nNode {\n    // Materials\n    PrincipledMaterial {\n"
           "        id: mat\n        baseColor: \"#ff808080\"\n    }\n\n    Model {\n        id: body\n"
           "        source: \"meshes/body.mesh\"\n"
           + member + "\n        materials: [\n            mat\n        ]\n    }\n}\n";
}

// A drawing that would read a file nobody chose, and block on a pipe.
const QByteArray kDrawing = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                            "<image xlink:href=\"/etc/passwd\" width=\"1\" height=\"1\"/></svg>";

} // namespace

TEST(ConvertedModelCheck, HostileComponentsAreRefusedWithAReason)
{
    // Opening and closing braces balance, 100000 of each, so depth is the one thing wrong with
    // this text. A reader that recursed without a limit could run out of stack here before it gave
    // an answer.
    QByteArray deep = "import QtQuick3D\n";
    for (int i = 0; i < 100000; ++i)
        deep += "Node {\n";
    deep += QByteArray(100000, '}');
    struct Case
    {
        const char *what;
        QByteArray qml;
        // A fragment of the expected message. It ties the refusal to its cause, so a component
        // turned away for some other fault does not pass the test.
        const char *reason;
    };
    // Several rows turn on how QML's script reads lines. No semicolon is inserted before "(" or
    // "-", so "body" followed by "(0)" on the next line would be a call, and U+2028 ends a line
    // comment, which brings the text after it back to life. The NUL row states its length, 26,
    // because a QByteArray made from a plain literal stops at the first zero byte.
    const Case cases[] = {
        {"script when loaded", componentWith("Component.onCompleted: console.log(\"marker\")"), "attached property"},
        {"a handler", componentWith("onVisibleChanged: console.log(\"marker\")"), "handler"},
        {"a handler after a group", componentWith("scale.onXChanged: 0"), "handler"},
        {"a function", componentWith("function run() { return 1 }"), "script word, function"},
        {"a property declaration", componentWith("property var request: 1"), "script word, property"},
        {"a signal", componentWith("signal hit()"), "script word, signal"},
        {"an expression", componentWith("x: 1 + 2"), "operator"},
        {"a call of a global", componentWith("x: Math.random()"), "names Math"},
        {"a call on an element", componentWith("x: body.destroy()"), "end of a member"},
        {"a request", componentWith("x: new XMLHttpRequest()"), "script word, new"},
        {"a Qt call that makes objects", componentWith("x: Qt.createQmlObject(\"\", body)"), "calls Qt.createQmlObject"},
        {"a Qt call that opens a URL", componentWith("x: Qt.openUrlExternally(\"http\")"), "calls Qt.openUrlExternally"},
        {"a value joined to the next line", componentWith("x: body\n(0)"), "a member"},
        {"a sum across lines", componentWith("x: 1\n- 2"), "a member"},
        {"an operator word across lines", componentWith("x: body\nin: 0"), "script word, in"},
        {"two members on a line", componentWith("x: 1 y: 2"), "end of a member"},
        {"a global read", componentWith("x: someGlobal"), "does not declare"},
        {"a single-quoted string", componentWith("objectName: 'x'"), "operator"},
        {"a template string", componentWith("objectName: `x`"), "operator"},
        {"an escape in a string", componentWith("source: \"meshes\\u002f..\\u002fx\""), "escape"},
        {"a string past its line", componentWith("objectName: \"x\n\""), "does not end"},
        {"a comment ended by a line separator", componentWith("// note\xe2\x80\xa8onCompleted: 0"), "U+2028"},
        {"a comment that does not end", componentWith("/* x: 1"), "comment"},
        {"a web source", componentWith("source: \"http://127.0.0.1:8000/x.mesh\""), "no colour, word or file"},
        {"a file URL", componentWith("source: \"file:///etc/passwd\""), "no colour, word or file"},
        {"an absolute path", componentWith("source: \"/etc/passwd\""), "no colour, word or file"},
        {"a path up", componentWith("source: \"meshes/../../x.mesh\""), "no colour, word or file"},
        {"an encoded path up", componentWith("source: \"meshes/%2e%2e\""), "no colour, word or file"},
        {"a hidden file", componentWith("source: \"maps/.x\""), "no colour, word or file"},
        {"a query", componentWith("source: \"maps/x.png?y=1\""), "no colour, word or file"},
        {"a fragment", componentWith("source: \"maps/x.png#y\""), "no colour, word or file"},
        {"a loader", componentWith("Loader3D { source: \"Evil.qml\" }"), "Loader3D element"},
        {"a timer", componentWith("Timer { running: true }"), "Timer element"},
        {"an item as a texture", componentWith("skin: Texture { sourceItem: Item { } }"), "Item element"},
        {"a behaviour", componentWith("Behavior on x { }"), "attached property"},
        {"a second id", componentWith("id: mat"), "twice"},
        {"an id of a script word", componentWith("x: 1\n    Node { id: eval }"), "an id"},
        {"a hex number", componentWith("x: 0x10"), "runs into"},
        {"another module", "import QtQml\nimport QtQuick3D\nNode {\n}\n", "imports QtQml"},
        {"a module by URL", "import \"http://127.0.0.1:8000/\"\nimport QtQuick3D\nNode {\n}\n", "a module name"},
        {"a folder of files", "import \"../evil\"\nNode {\n}\n", "a module name"},
        {"a module under another name", "import QtQuick3D as Q\nQ.Node {\n}\n", "end of the import"},
        {"controls", "import QtQuick.Controls\nNode {\n}\n", "imports QtQuick.Controls"},
        {"a pragma", "pragma Singleton\nimport QtQuick3D\nNode {\n}\n", "an element"},
        {"a script library", ".pragma library\nfunction f() {}\n", "an element"},
        {"two roots", "import QtQuick3D\nNode {\n}\nNode {\n}\n", "end of the component"},
        {"imports only", "import QtQuick\nimport QtQuick3D\n", "ends where an element"},
        {"empty", "", "ends where an element"},
        {"not UTF-8", "import QtQuick3D\nNode { objectName: \"\xff\" }\n", "UTF-8"},
        {"a NUL", QByteArray("import QtQuick3D\nNode {\0}\n", 26), "U+0000"},
        {"an element not closed", "import QtQuick3D\nNode {\n    x: 1\n", "a member"},
        {"nesting without end", deep, "nests deeper than 256"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument is the name the component's file would have, without its suffix.
        // "Source" is no element used in the table, so the rule about a file named as an element
        // stays out of these cases.
        const QString why = convertedmodel::componentProblem(c.qml, QStringLiteral("Source"));
        // An accepted component gives an empty text, which contains none of the reasons, so a
        // hostile row that slips through fails here too.
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
    }
    // A file named as an element would stand for that element in its folder.
    EXPECT_TRUE(convertedmodel::componentProblem("import QtQuick3D\nNode {\n    Model { }\n}\n", QStringLiteral("Model"))
                    .contains(QLatin1String("own file")));
}

// The other side of the table above: forms that lie close to refused ones and still have to pass,
// with an empty text as the answer. Tightening a rule in the check is likely to show here first.
TEST(ConvertedModelCheck, TheConvertersFormPasses)
{
    // Signs and exponents belong to a number although "1 + 2" is refused, and "|" may join two
    // named flags. A semicolon parts two members on one line. An id may be used before it is
    // declared, as "later" is in the joints, and a list may end in a comma. "property:" with a
    // value is a plain member, while "property var" is a declaration.
    const char *accepted[] = {
        "x: -1e-07\n        y: 5e+09\n        rotation: Qt.quaternion(0.9, 0.1, 0.2, 0.3)",
        "scale.x: 0.5; scale.y: 2",
        "MorphTarget {\n            id: node\n            attributes: MorphTarget.Position | MorphTarget.Normal\n"
        "        }\n        morphTargets: [\n            node,\n        ]",
        "skin: Skin {\n            joints: [ later ]\n            inverseBindPoses: [ Qt.matrix4x4(1, 0, 0, 0, 0, 1, 0, "
        "0, 0, 0, 1, 0, 0, 0, 0, 1) ]\n        }\n        Node { id: later }",
        "property: \"weight\"\n        objectName: \"\"",
        "/* a block\n comment */ castsShadows: true",
        "objectName: \"maps/wood (1) & co.png\"",
    };
    for (const char *member : accepted)
        EXPECT_EQ(convertedmodel::componentProblem(componentWith(member), QStringLiteral("Source")), QString())
            << member;
    // Animated models bring in one more module, QtQuick.Timeline, and elements that refer to other
    // parts: the keyframe group targets the id joint0 and names a file in the animations folder.
    // The component is checked without a file name this time.
    const QByteArray timeline = "import QtQuick\nimport QtQuick3D\nimport QtQuick.Timeline\n\nNode {\n"
                                "    Node { id: joint0 }\n    Timeline {\n        enabled: true\n"
                                "        animations: [\n            TimelineAnimation {\n"
                                "                loops: Animation.Infinite\n            }\n        ]\n"
                                "        KeyframeGroup {\n            target: joint0\n"
                                "            property: \"position\"\n"
                                "            keyframeSource: \"animations/joint0_position.qad\"\n        }\n"
                                "    }\n}\n";
    EXPECT_EQ(convertedmodel::componentProblem(timeline), QString());
}

// Every kind of model the converter reads, and one with textures, skin,
// morph targets, cameras, lights and animations: the folder the converter
// leaves passes as it is.
TEST(ConvertedModelCheck, EveryConversionOfTheConverterPasses)
{
    const struct
    {
        const char *file;
        const char *format;
    } models[] = {{"three.glb", "glb"}, {"rich.glb", "glb"}, {"cube.gltf", "gltf"}, {"cube.obj", "obj"},
                  {"cube.dae", "dae"},  {"cube.stl", "stl"}};
    for (const auto &m : models) {
        SCOPED_TRACE(m.file);
        // A fresh folder for each model, since a folder with two components is refused and the
        // previous model's component would count.
        QTemporaryDir dir;
        const InProcessConverter::Result r = InProcessConverter::convert(model(m.file), QLatin1String(m.format), dir.path());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QString component;
        // Besides its verdict the check hands back the path of the component it found, which has
        // to be the very file the converter reported.
        EXPECT_EQ(convertedmodel::folderProblem(dir.path(), &component), QString());
        EXPECT_EQ(component, r.qmlPath);
        // Makes sure the rich sample still produces what it is here for. If the converter left out
        // its skin or its timeline, the check above would pass without having seen one.
        if (QLatin1String(m.file) == QLatin1String("rich.glb")) {
            const QByteArray text = readFile(r.qmlPath);
            for (const char *part : {"Timeline", "KeyframeGroup", "Skin", "MorphTarget", "Texture", "SpotLight",
                                     "PerspectiveCamera"})
                EXPECT_TRUE(text.contains(part)) << part;
            EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/maps/0.png")));
        }
    }
}

// The same rules for files held in memory, given as a map from relative path to bytes. Names,
// folders, contents and the component's own text are all judged, and the answer is again empty for
// an accepted set.
TEST(ConvertedModelCheck, FilesBesideTheComponentAreTheConvertersOwn)
{
    // A sound component without an extra member, so that in the rows using it beside another file
    // the refusal comes from that other file.
    const QByteArray own = componentWith(QByteArray());
    struct Case
    {
        const char *what;
        QHash<QString, QByteArray> files;
        const char *reason; // empty: accepted
    };
    // A set without a component passes here, while an empty folder on disk is refused for having
    // none, and source.glb is refused here but allowed on disk. Contents are judged apart from
    // names: the single byte "p" passes as a map and JPEG bytes pass under a .png name, but a
    // drawing or gzip data is refused whatever its name. The PNG row states its length, 16,
    // because zero bytes follow the eight of the signature.
    const Case cases[] = {
        {"component, meshes, maps and animations",
         {{"Source.qml", own}, {"meshes/body.mesh", "m"}, {"maps/0.png", "p"}, {"animations/a.qad", "a"}}, ""},
        {"meshes only", {{"meshes/body.mesh", "m"}}, ""},
        {"a qmldir", {{"Source.qml", own}, {"qmldir", "plugin evil"}}, "\"qmldir\""},
        {"a script", {{"Source.qml", own}, {"helper.js", "0"}}, "\"helper.js\""},
        {"a second component", {{"Source.qml", own}, {"Other.qml", own}}, "more than one component"},
        {"a component among the maps", {{"Source.qml", own}, {"maps/x.qml", own}}, "maps/x.qml"},
        {"a script among the maps", {{"maps/x.JS", "0"}}, "maps/x.JS"},
        {"a deeper folder", {{"meshes/a/b.mesh", "m"}}, "meshes/a/b.mesh"},
        {"another folder", {{"plugins/x.so", "m"}}, "plugins/x.so"},
        {"not a mesh in meshes", {{"meshes/x.qml", "m"}}, "meshes/x.qml"},
        {"the source model", {{"source.glb", "m"}}, "source.glb"},
        {"a component of another name form", {{"my model.qml", own}}, "my model.qml"},
        {"a component with script", {{"Source.qml", componentWith("onVisibleChanged: 0")}}, "Source.qml: "},
        {"a component that loads itself", {{"Node.qml", own}}, "own file"},
        // Pictures are read by their bytes, and a drawing opens the files it names.
        {"a picture", {{"maps/0.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}}, ""},
        {"a drawing among the maps", {{"maps/x.svg", "<svg/>"}}, "maps/x.svg"},
        {"a picture named by the model", {{"maps/wood (1) & co.png", "\xff\xd8\xff"}}, ""},
        {"a picture name with a query", {{"maps/x.png?y", "\xff\xd8\xff"}}, "maps/x.png?y"},
        {"a picture name with an escape", {{"maps/%2e%2e", "\xff\xd8\xff"}}, "maps/%2e%2e"},
        {"a drawing named as a picture", {{"maps/0.png", kDrawing}}, "maps/0.png"},
        {"a drawing named as a mesh", {{"meshes/body.mesh", kDrawing}}, "meshes/body.mesh"},
        {"a drawing as keyframes", {{"animations/a.qad", "<?xml version=\"1.0\"?><svg/>"}}, "animations/a.qad"},
        {"a gzipped drawing", {{"maps/0.png", "\x1f\x8b\x08\x00"}}, "maps/0.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // QHash keeps no fixed order, so no row may depend on which of its files is looked at
        // first.
        const QString why = convertedmodel::filesProblem(c.files);
        // The empty reason needs its own branch, because contains() with an empty text is true for
        // any answer and an accepted row would then prove nothing.
        if (*c.reason) {
            EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
        } else {
            EXPECT_EQ(why, QString());
        }
    }
}

// On disk the folder may hold the converter's source file; a link or a
// special file in it is refused without being opened.
TEST(ConvertedModelCheck, FoldersOnDiskHoldOnlyPlainFilesOfTheConverter)
{
    const QByteArray own = componentWith(QByteArray());
    struct Case
    {
        const char *what;
        // Gets the path of a folder that is already sound and adds one thing to it.
        std::function<void(const QString &)> make;
        const char *reason;
    };
    // The linked folder can take the name maps because the sound folder has meshes but no maps.
    // Opening a pipe for reading waits until somebody writes to it, so a check that opened one
    // would hang here and not merely fail. The row with source.3ds leaves source.glb in place, so
    // two source models side by side are accepted.
    const Case cases[] = {
        {"sound", [](const QString &) {}, ""},
        {"a qmldir", [](const QString &d) { writeFile(d + "/qmldir", "plugin evil"); }, "\"qmldir\""},
        {"a linked component", [](const QString &d) { QFile::link("/etc/passwd", d + "/Link.qml"); }, "a link"},
        {"a linked folder", [](const QString &d) { QFile::link("/etc", d + "/maps"); }, "a link"},
        {"a linked map", [](const QString &d) { QDir(d).mkpath("maps"); QFile::link("/etc/passwd", d + "/maps/x.png"); },
         "maps/x.png"},
        {"a pipe as a map", [](const QString &d) { QDir(d).mkpath("maps"); ::mkfifo(qPrintable(d + "/maps/x.png"), 0600); },
         "maps/x.png"},
        {"a source named by a format that starts with a digit", [](const QString &d) { writeFile(d + "/source.3ds", "3"); },
         ""},
        {"a pipe as the source", [](const QString &d) { ::mkfifo(qPrintable(d + "/source.obj"), 0600); }, "source.obj"},
        {"a source that is no format", [](const QString &d) { writeFile(d + "/source.a.qml", "3"); }, "source.a.qml"},
        {"a hidden file", [](const QString &d) { writeFile(d + "/.x.qml", "x"); }, "\".x.qml\""},
        {"a second component", [](const QString &d) { writeFile(d + "/B.qml", "x"); }, "more than one"},
        {"a drawing as a picture", [](const QString &d) { writeFile(d + "/maps/0.png", kDrawing); }, "maps/0.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        // The sound folder is built with assertions, since a missing piece could bring a refusal
        // that has nothing to do with the row under test.
        ASSERT_TRUE(writeFile(dir.path() + "/Source.qml", own));
        ASSERT_TRUE(writeFile(dir.path() + "/source.glb", "glTF"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("meshes"));
        ASSERT_TRUE(writeFile(dir.path() + "/meshes/body.mesh", "m"));
        // The row's own step reports nothing back. If a link or pipe cannot be made, the folder
        // stays sound and the refused row fails on its missing reason.
        c.make(dir.path());
        // Filled beforehand to show that a refusal clears the path, so that a caller cannot go on
        // with an old one.
        QString component = QStringLiteral("stale");
        const QString why = convertedmodel::folderProblem(dir.path(), &component);
        if (*c.reason) {
            EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
            EXPECT_TRUE(component.isEmpty());
        } else {
            EXPECT_EQ(why, QString());
            EXPECT_EQ(component, dir.path() + "/Source.qml");
        }
    }
    // The path is optional: a caller that wants just the verdict passes null. An empty folder has
    // no forbidden file in it and is still refused, for want of a component.
    QTemporaryDir empty;
    EXPECT_TRUE(convertedmodel::folderProblem(empty.path(), nullptr).contains(QLatin1String("no component")));
}
