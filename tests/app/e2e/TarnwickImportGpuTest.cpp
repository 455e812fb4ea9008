// The built program tried as a new user tries it: started with no worker
// path in its environment, it imports an SVG, a DXF and a DWG through File ▸
// Import, and every import lands in view with what the drawing holds; 3D
// models and MVR scenes show in the plan and the 3D view at once, and one
// undo of an import takes back the files it stored.
#include "TarnwickEnvironment.h"
#include "exchange/ExchangeTestSupport.h"
#include "exchange/import/PdfTestFiles.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QRectF>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

const QString kTarnwick = QStringLiteral(VRO_TARNWICK);

const QString kData = QStringLiteral(VRO_TEST_DATA_DIR);

// 200 × 100 px: a red square and a blue circle.
const QByteArray kShapesSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)"
                              R"(<rect x="10" y="10" width="80" height="80" fill="#e02020"/>)"
                              R"(<circle cx="150" cy="50" r="40" fill="#2040e0"/></svg>)";

QRectF rectOf(const QJsonValue &value)
{
    const QJsonObject r = value.toObject();
    return QRectF(r.value("x").toDouble(), r.value("y").toDouble(), r.value("w").toDouble(), r.value("h").toDouble());
}

// The "objects :" count of every created block in the import log lines.
QList<int> loggedObjectCounts(const QJsonArray &lines)
{
    QList<int> counts;
    static const QRegularExpression objects(QStringLiteral("^  objects : (\\d+)$"));
    for (const QJsonValue &line : lines)
        if (const QRegularExpressionMatch m = objects.match(line.toString()); m.hasMatch())
            counts << m.captured(1).toInt();
    return counts;
}

// What the drawing reader beside the program reads from a drawing.
QJsonObject readDrawing(const QString &path)
{
    QProcess reader;
    reader.start(QFileInfo(kTarnwick).absolutePath() + QStringLiteral("/plotsift"), {path});
    if (!reader.waitForFinished(120000))
        return {};
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

QProcessEnvironment userEnvironment(const QString &script)
{
    return e2e::userEnvironment(QStringLiteral(VRO_IMPORT_DRIVER_DIR), QStringLiteral("tarnwickimportdriver"), script,
                                QStringLiteral(VRO_TSAN_SUPPRESSIONS));
}

// Runs the program on the driver's steps in `dir` and gives what each step
// made; empty, with the failure written down, when the run did not finish.
QJsonArray runSteps(const QTemporaryDir &dir, const QJsonArray &steps, QJsonObject *frameAll = nullptr)
{
    const QString reportPath = dir.filePath(QStringLiteral("report.json"));
    const QString script = dir.filePath(QStringLiteral("script.json"));
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            ADD_FAILURE() << "cannot write " << script.toStdString();
            return {};
        }
        file.write(QJsonDocument(QJsonObject{{"steps", steps}, {"report", reportPath}}).toJson());
    }
    QProcess tarnwick;
    QByteArray printed;
    if (!e2e::runToEnd(tarnwick, kTarnwick, userEnvironment(script), &printed)) {
        ADD_FAILURE() << printed.right(4000).toStdString();
        return {};
    }
    QFile reportFile(reportPath);
    if (!reportFile.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << printed.right(4000).toStdString();
        return {};
    }
    const QJsonObject report = QJsonDocument::fromJson(reportFile.readAll()).object();
    if (!report.value("ok").toBool()) {
        ADD_FAILURE() << report.value("error").toString().toStdString();
        return {};
    }
    EXPECT_EQ(tarnwick.exitCode(), 0);
    if (frameAll)
        *frameAll = report.value("frameAll").toObject();
    return report.value("imports").toArray();
}

} // namespace

TEST(TarnwickImport, WorkersSitBesideTheProgram)
{
    const QDir folder = QFileInfo(kTarnwick).dir();
    for (const char *worker : {"plotsift", "plotcast"}) {
        const QFileInfo program(folder.filePath(QString::fromLatin1(worker)));
        EXPECT_TRUE(program.isFile() && program.isExecutable()) << program.filePath().toStdString();
    }
}

TEST(TarnwickImport, MenuImportsReadDrawingsAndFrameWhatTheyMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString svg = dir.filePath(QStringLiteral("shapes.svg"));
    {
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(kShapesSvg), kShapesSvg.size());
    }
    const QString dxf = dir.filePath(QStringLiteral("hall.dxf"));
    const QString dwg = dir.filePath(QStringLiteral("stage.dwg"));
    {
        // One real drawing, kept compressed in the tree.
        QFile packed(kData + QStringLiteral("/dwg/sample_AC1015_ascii.dxf.qz"));
        ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
        const QByteArray text = qUncompress(packed.readAll());
        ASSERT_FALSE(text.isEmpty());
        QFile file(dxf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    ASSERT_TRUE(QFile::copy(kData + QStringLiteral("/dwg/sample_AC1015.dwg"), dwg));

    struct Step
    {
        const char *name;
        QStringList menu;
        QString file;
    };
    const Step steps[] = {
        {"svg", {"File", "Import", "SVG\u2026"}, svg},
        {"dxf", {"File", "Import", "DWG / DXF\u2026"}, dxf},
        {"dwg", {"File", "Import", "DWG / DXF\u2026"}, dwg},
    };
    QJsonArray scriptSteps;
    for (const Step &step : steps)
        scriptSteps.append(QJsonObject{{"menu", QJsonArray::fromStringList(step.menu)}, {"file", step.file}});
    const QString reportPath = dir.filePath(QStringLiteral("report.json"));
    const QString script = dir.filePath(QStringLiteral("script.json"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"steps", scriptSteps}, {"report", reportPath}}).toJson());
    }

    QProcess tarnwick;
    QByteArray printed;
    ASSERT_TRUE(e2e::runToEnd(tarnwick, kTarnwick, userEnvironment(script), &printed))
        << printed.right(4000).toStdString();

    QFile reportFile(reportPath);
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly)) << printed.right(4000).toStdString();
    const QJsonObject report = QJsonDocument::fromJson(reportFile.readAll()).object();
    const std::string seen = QJsonDocument(report.value("dialogs").toArray()).toJson().toStdString();
    ASSERT_TRUE(report.value("ok").toBool()) << report.value("error").toString().toStdString() << "\n" << seen
                                              << QJsonDocument(report.value("imports").toArray()).toJson().left(6000).toStdString();
    EXPECT_EQ(tarnwick.exitCode(), 0) << printed.right(4000).toStdString();
    for (const QJsonValue &dialog : report.value("dialogs").toArray())
        EXPECT_NE(dialog.toObject().value("title").toString(), QStringLiteral("Import Failed")) << seen;

    const QJsonArray imports = report.value("imports").toArray();
    ASSERT_EQ(imports.size(), qsizetype(std::size(steps)));
    QList<QRectF> contents;
    for (qsizetype i = 0; i < imports.size(); ++i) {
        const Step &step = steps[i];
        SCOPED_TRACE(step.name);
        const QJsonObject made = imports.at(i).toObject();
        const int created = made.value("created").toInt();
        const QRectF content = rectOf(made.value("content"));
        const QRectF visible = rectOf(made.value("visible"));
        const double zoom = made.value("zoom").toDouble();
        contents << content;

        // One created block per import, counting what the window selected
        // at least.
        const QList<int> logged = loggedObjectCounts(made.value("log").toArray());
        ASSERT_EQ(logged.size(), 1);
        const int selected = made.value("selected").toInt();
        ASSERT_GT(selected, 0);
        EXPECT_GE(logged.first(), selected);

        // Framed on that content: all of it in view, filling a good part of
        // it, at a zoom far from the camera's limits.
        EXPECT_TRUE(visible.contains(content)) << "content " << content.x() << "," << content.y() << " "
                                               << content.width() << "x" << content.height() << " visible "
                                               << visible.x() << "," << visible.y() << " " << visible.width() << "x"
                                               << visible.height();
        EXPECT_GT(std::max(content.width() / visible.width(), content.height() / visible.height()), 0.5);
        EXPECT_EQ(made.value("selectedInView").toInt(), selected);
        EXPECT_GT(zoom, 1e-4);
        EXPECT_LT(zoom, 1e3);
        // The view draws it: taking the import back changes the picture.
        EXPECT_GT(made.value("changedPixels").toInt(), 500);
        EXPECT_FALSE(made.value("unsettled").toBool());

        const QJsonObject types = made.value("types").toObject();
        if (QByteArrayView(step.name) == "svg") {
            EXPECT_EQ(types.value("Actor").toInt(), 1);
            EXPECT_EQ(selected, 1);
            continue;
        }
        // A drawing: every object it made is listed, each entity the reader
        // read is an object of the drawing's design layer, on the object
        // type of its drawing layer.
        EXPECT_EQ(logged.first(), created);
        const QJsonObject drawing = readDrawing(step.file);
        ASSERT_FALSE(drawing.isEmpty());
        EXPECT_EQ(made.value("designObjects").toInt(), drawing.value("entities").toArray().size());
        EXPECT_EQ(selected, made.value("designObjects").toInt());
        QSet<QString> drawingLayers;
        for (const QJsonValue &layer : drawing.value("layers").toArray())
            drawingLayers.insert(layer.toObject().value("name").toString());
        const QJsonObject objectTypes = made.value("objectTypes").toObject();
        ASSERT_FALSE(objectTypes.isEmpty());
        int onLayers = 0;
        for (auto it = objectTypes.begin(); it != objectTypes.end(); ++it) {
            EXPECT_TRUE(drawingLayers.contains(it.key())) << it.key().toStdString();
            onLayers += it.value().toInt();
        }
        EXPECT_EQ(onLayers, made.value("designObjects").toInt());
        const QString baseName = QFileInfo(step.file).completeBaseName();
        EXPECT_EQ(made.value("designLayers").toObject().value(baseName).toInt(), made.value("designObjects").toInt());
        EXPECT_TRUE(made.value("status").toString().startsWith(QStringLiteral("Imported ") + baseName));
    }

    // Framing everything afterwards shows the SVG and the drawings together.
    const QJsonObject all = report.value("frameAll").toObject();
    EXPECT_TRUE(all.value("framed").toBool());
    for (const QRectF &content : contents)
        EXPECT_TRUE(rectOf(all.value("visible")).contains(content));
}

// What the drawing hides, a layer switched off and one frozen, far from
// what it shows: the import selects and frames the shown line alone.
TEST(TarnwickImport, ADrawingsHiddenLayersAreNeitherSelectedNorFramed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray text;
    const auto group = [&text](int code, const QByteArray &value) { text += QByteArray::number(code) + "\n" + value + "\n"; };
    group(0, "SECTION"), group(2, "HEADER"), group(9, "$ACADVER"), group(1, "AC1015"), group(9, "$INSUNITS"),
        group(70, "4"), group(0, "ENDSEC");
    group(0, "SECTION"), group(2, "TABLES"), group(0, "TABLE"), group(2, "LAYER");
    for (const auto &[name, flags, colour] : {std::tuple{"Stage", "0", "7"}, std::tuple{"Off", "0", "-7"},
                                              std::tuple{"Frozen", "1", "7"}})
        group(0, "LAYER"), group(2, name), group(70, flags), group(62, colour);
    group(0, "ENDTAB"), group(0, "ENDSEC");
    group(0, "SECTION"), group(2, "ENTITIES");
    const auto line = [&group](const char *layer, const char *x1, const char *y1, const char *x2, const char *y2) {
        group(0, "LINE"), group(8, layer), group(10, x1), group(20, y1), group(11, x2), group(21, y2);
    };
    line("Stage", "0", "0", "10000", "6000");
    line("Off", "900000", "900000", "950000", "950000");
    line("Frozen", "-900000", "-900000", "-950000", "-950000");
    group(0, "ENDSEC"), group(0, "EOF");
    const QString drawing = dir.filePath(QStringLiteral("hidden.dxf"));
    {
        QFile file(drawing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    const QJsonArray imports =
        runSteps(dir, {QJsonObject{{"menu", QJsonArray{"File", "Import", "DWG / DXF\u2026"}}, {"file", drawing}}});
    ASSERT_EQ(imports.size(), 1);
    const QJsonObject made = imports.at(0).toObject();
    EXPECT_EQ(made.value("designObjects").toInt(), 3) << "every line is in the drawing";
    EXPECT_EQ(made.value("selected").toInt(), 1);
    const QRectF content = rectOf(made.value("content"));
    const QRectF visible = rectOf(made.value("visible"));
    EXPECT_NEAR(content.width(), 100000.0, 1.0) << "10 m in scene units";
    EXPECT_TRUE(visible.contains(content));
    EXPECT_LT(visible.width(), 3.0 * content.width()) << visible.width() << "x" << visible.height();
}

// A block holding an XLINE and a RAY (reaching kilometres away) is framed
// on what it draws: the drawing's line spans the whole finite content.
TEST(TarnwickImport, ConstructionLinesInABlockLeaveTheFrameOnTheDrawing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString drawing = dir.filePath(QStringLiteral("deck.dxf"));
    ASSERT_TRUE(QFile::copy(kData + QStringLiteral("/dwg/block_construction_lines.dxf"), drawing));
    const QJsonArray imports =
        runSteps(dir, {QJsonObject{{"menu", QJsonArray{"File", "Import", "DWG / DXF\u2026"}}, {"file", drawing}}});
    ASSERT_EQ(imports.size(), 1);
    const QJsonObject made = imports.at(0).toObject();
    EXPECT_EQ(made.value("types").toObject().value("Actor").toInt(), 1);
    // The line runs 10 000 by 6 000 drawing units and the deck lies inside it.
    const QRectF content = rectOf(made.value("content"));
    const QRectF visible = rectOf(made.value("visible"));
    ASSERT_GT(content.height(), 0.0);
    EXPECT_NEAR(content.width() / content.height(), 10000.0 / 6000.0, 0.01)
        << content.width() << "x" << content.height();
    EXPECT_TRUE(visible.contains(content));
    EXPECT_LT(visible.width(), 3.0 * content.width()) << visible.width() << "x" << visible.height();
}

// A venue drawing whose construction lines (an XLINE and a RAY) start 3 km
// from the room: the import and View All frame the room, not the kilometres.
TEST(TarnwickImport, ConstructionLinesFarFromTheRoomLeaveImportAndViewAllOnIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray text = vro_test::readFile(kData + QStringLiteral("/dwg/block_construction_lines.dxf"));
    ASSERT_EQ(text.count("\nENTITIES\n"), 1);
    const auto construction = [](const char *type, const char *subclass, const char *handle, double x, double y) {
        return QStringLiteral("  0\n%1\n  5\n%2\n330\n17\n100\nAcDbEntity\n  8\n0\n100\n%3\n"
                              " 10\n%4\n 20\n%5\n 30\n0.0\n 11\n0.6\n 21\n0.8\n 31\n0.0\n")
            .arg(QLatin1String(type), QLatin1String(handle), QLatin1String(subclass))
            .arg(x, 0, 'f', 1)
            .arg(y, 0, 'f', 1)
            .toLatin1();
    };
    text.replace("\nENTITIES\n", "\nENTITIES\n" + construction("XLINE", "AcDbXline", "3C", 3.0e6, -3.0e6)
                                       + construction("RAY", "AcDbRay", "3D", -3.0e6, 3.0e6));
    const QString drawing = dir.filePath(QStringLiteral("venue.dxf"));
    {
        QFile file(drawing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    QJsonObject all;
    const QJsonArray imports = runSteps(
        dir, {QJsonObject{{"menu", QJsonArray{"File", "Import", "DWG / DXF\u2026"}}, {"file", drawing}}}, &all);
    ASSERT_EQ(imports.size(), 1);
    const QJsonObject made = imports.at(0).toObject();
    EXPECT_EQ(made.value("types").toObject().value("ConstructionLineObject").toInt(), 2);
    // The room's line runs 10 000 by 6 000 drawing units, the construction
    // lines start 300 times as far away.
    const QRectF content = rectOf(made.value("content"));
    ASSERT_GT(content.height(), 0.0);
    EXPECT_NEAR(content.width() / content.height(), 10000.0 / 6000.0, 0.01)
        << content.width() << "x" << content.height();
    for (const auto &[what, visible] : {std::pair{"import", rectOf(made.value("visible"))},
                                        std::pair{"View All", rectOf(all.value("visible"))}}) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(visible.contains(content));
        EXPECT_LT(visible.width(), 3.0 * content.width()) << visible.width() << "x" << visible.height();
    }
    EXPECT_TRUE(all.value("framed").toBool());
}

// A model imported from GLB or OBJ is framed in the plan: seen whole, and
// not so small as to be lost nor so large that the view is all its inside
// (the OBJ is a cube a kilometre wide).
TEST(TarnwickImport, AnImportedModelIsFramedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char *const names[] = {"three.glb", "cube.obj"};
    QJsonArray steps;
    for (const char *name : names) {
        const QString model = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(QFile::copy(kData + QStringLiteral("/exchange/models/") + QLatin1String(name), model));
        steps.append(QJsonObject{{"menu", QJsonArray{"File", "Import", "3D Model\u2026"}}, {"file", model}});
    }
    const QJsonArray imports = runSteps(dir, steps);
    ASSERT_EQ(imports.size(), qsizetype(std::size(names)));
    for (qsizetype i = 0; i < imports.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const QJsonObject made = imports.at(i).toObject();
        const QRectF content = rectOf(made.value("content"));
        const QRectF visible = rectOf(made.value("visible"));
        ASSERT_GT(content.width() + content.height(), 0.0);
        EXPECT_TRUE(visible.contains(content)) << visible.x() << "," << visible.y() << " " << visible.width() << "x"
                                               << visible.height() << " for " << content.width() << "x"
                                               << content.height();
        // At least a fifth of the view, or the two metres a small thing is framed in.
        EXPECT_LT(std::min(visible.width(), visible.height()),
                  std::max(5.0 * std::max(content.width(), content.height()), 20000.0 * 1.1));
    }
}

// An MVR rig whose truss reaches far past where it is placed: the frame
// after the import holds the whole truss, not only its placement point.
TEST(TarnwickImport, AnMvrImportIsFramedWithTheWholeOfALongTruss)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The 0.2 m box model stretched to a 12 m truss centred 10 m right of a
    // crate at the origin.
    const QByteArray scene = R"(<?xml version="1.0" encoding="UTF-8"?>
<GeneralSceneDescription verMajor="1" verMinor="6" provider="test" providerVersion="1"><Scene><Layers>
<Layer name="Rig" uuid="11111111-1111-1111-1111-111111111111"><ChildList>
<SceneObject name="Crate" uuid="22222222-2222-2222-2222-222222222222">
<Matrix>{1,0,0}{0,1,0}{0,0,1}{0,0,0}</Matrix><Geometries><Geometry3D fileName="box.glb"/></Geometries>
</SceneObject>
<Truss name="Long" uuid="33333333-3333-3333-3333-333333333333">
<Matrix>{60,0,0}{0,1,0}{0,0,1}{10000,0,6500}</Matrix><Geometries><Geometry3D fileName="box.glb"/></Geometries>
</Truss></ChildList></Layer></Layers></Scene></GeneralSceneDescription>)";
    const QByteArray box = vro_test::gdtfFixture("box.glb");
    ASSERT_FALSE(box.isEmpty());
    const QString path = dir.filePath(QStringLiteral("rig.mvr"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray archive = vro_test::makeZip({{"GeneralSceneDescription.xml", scene, true}, {"box.glb", box}});
    ASSERT_EQ(file.write(archive), archive.size());
    file.close();
    const QJsonArray imports =
        runSteps(dir, {QJsonObject{{"menu", QJsonArray{"File", "Import", "MVR Scene\u2026"}}, {"file", path}}});
    ASSERT_EQ(imports.size(), 1);
    const QJsonObject made = imports.at(0).toObject();
    const QRectF content = rectOf(made.value("content"));
    const QRectF visible = rectOf(made.value("visible"));
    // From the crate's edge to the truss's far end at 16 m.
    EXPECT_GT(content.right(), 150000.0) << content.right();
    EXPECT_TRUE(visible.contains(content)) << visible.x() << "," << visible.y() << " " << visible.width() << "x"
                                           << visible.height() << " for " << content.x() << "," << content.y() << " "
                                           << content.width() << "x" << content.height();
}

TEST(TarnwickImport, AThreePartModelBecomesAGroupThePlanDraws)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("three.glb"));
    ASSERT_TRUE(QFile::copy(kData + QStringLiteral("/exchange/models/three.glb"), model));
    const QJsonArray imports =
        runSteps(dir, {QJsonObject{{"menu", QJsonArray{"File", "Import", "3D Model\u2026"}}, {"file", model}}});
    ASSERT_EQ(imports.size(), 1);
    const QJsonObject made = imports.at(0).toObject();
    const QJsonObject types = made.value("types").toObject();
    // One group at the top; the import log counts it with its three parts.
    EXPECT_EQ(types, (QJsonObject{{"SceneGroup", 1}})) << QJsonDocument(types).toJson().toStdString();
    EXPECT_EQ(loggedObjectCounts(made.value("log").toArray()), QList<int>{4});
    // The view draws it: taking the import back changes the picture.
    EXPECT_GT(made.value("changedPixels").toInt(), 500);
}

TEST(TarnwickImport, ImportedModelsShowInBothViewsAndAnUndoTakesTheirFilesBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    };
    auto model = [](const char *name) { return vro_test::readFile(kData + QStringLiteral("/exchange/models/") + QLatin1String(name)); };
    // One scene object on a layer of its own, drawn by the archive's model.
    const QByteArray scene = R"(<?xml version="1.0" encoding="UTF-8"?>
<GeneralSceneDescription verMajor="1" verMinor="6" provider="test" providerVersion="1"><Scene><Layers>
<Layer name="Set" uuid="11111111-1111-1111-1111-111111111111"><ChildList>
<SceneObject name="Crate" uuid="22222222-2222-2222-2222-222222222222">
<Matrix>{1,0,0}{0,1,0}{0,0,1}{1000,2000,0}</Matrix><Geometries><Geometry3D fileName="crate.glb"/></Geometries>
</SceneObject></ChildList></Layer></Layers></Scene></GeneralSceneDescription>)";
    const QByteArray crate = vro_test::gdtfFixture("box.glb");
    ASSERT_FALSE(crate.isEmpty());
    struct Step
    {
        const char *name;
        QStringList menu;
        QString file;
        bool model;
    };
    const QStringList modelMenu{"File", "Import", "3D Model\u2026"};
    // The OBJ, a cube a kilometre wide in metres, comes last: it would
    // hold everything placed after it.
    const Step steps[] = {
        {"mvr", {"File", "Import", "MVR Scene\u2026"},
         write("crate.mvr", vro_test::makeZip({{"GeneralSceneDescription.xml", scene, true}, {"crate.glb", crate}})), true},
        {"glb", modelMenu, write("three.glb", model("three.glb")), true},
        {"pdf", {"File", "Import", "PDF\u2026"}, write("plan.pdf", VRO::test::makePdf({{QStringLiteral("0 0 595 842")}})),
         false},
        {"obj", modelMenu, write("cube.obj", model("cube.obj")), true},
    };
    QJsonArray scriptSteps;
    for (const Step &step : steps)
        scriptSteps.append(QJsonObject{
            {"menu", QJsonArray::fromStringList(step.menu)}, {"file", step.file}, {"view3d", step.model}});
    QJsonObject all;
    const QJsonArray imports = runSteps(dir, scriptSteps, &all);
    ASSERT_EQ(imports.size(), qsizetype(std::size(steps)));
    // Framing everything afterwards shows every import whole.
    EXPECT_TRUE(all.value("framed").toBool());
    for (qsizetype i = 0; i < imports.size(); ++i) {
        const Step &step = steps[i];
        SCOPED_TRACE(step.name);
        const QJsonObject made = imports.at(i).toObject();
        // Drawn in the plan at once: taking the import back changes it, on
        // the screen too, without a click or a visit to the 3D view.
        EXPECT_GT(made.value("changedPixels").toInt(), 500);
        EXPECT_GT(made.value("screenChangedPixels").toInt(), 500);
        const QRectF content = rectOf(made.value("content"));
        EXPECT_GT(content.width(), 0.0);
        EXPECT_GT(content.height(), 0.0);
        EXPECT_TRUE(rectOf(all.value("visible")).contains(content)) << "View All leaves it out";
        EXPECT_FALSE(made.value("unsettled").toBool());
        // The stored file leaves the library with one undo, and comes back.
        const int stored = made.value("assetsAdded").toInt();
        EXPECT_GE(stored, 1);
        EXPECT_EQ(made.value("assetsAfterUndo").toInt(), 0);
        EXPECT_EQ(made.value("assetsAfterRedo").toInt(), stored);
        if (!step.model)
            continue;
        // Where the model takes clicks in the 3D view, it is drawn.
        EXPECT_TRUE(made.value("pickable3d").toBool());
        EXPECT_FALSE(made.value("unsettled3d").toBool());
        EXPECT_GT(made.value("changedPixels3d").toInt(), 500);
    }
}

// The example with a model, written as an MVR scene and read into a new
// saved drawing: what comes back shows in the plan and the 3D view at once.
TEST(TarnwickImport, AnMvrRoundTripShowsInThePlanAndThe3DView)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString model = dir.filePath(QStringLiteral("three.glb"));
    ASSERT_TRUE(QFile::copy(kData + QStringLiteral("/exchange/models/three.glb"), model));
    const QString scene = dir.filePath(QStringLiteral("round.mvr"));
    const QJsonArray steps = {
        QJsonObject{{"menu", QJsonArray{"File", "Import", "3D Model\u2026"}}, {"file", model}},
        QJsonObject{{"menu", QJsonArray{"File", "Export", "MVR Scene\u2026"}}, {"file", scene}, {"export", true}},
        QJsonObject{{"menu", QJsonArray{"File", "New"}}, {"newDocument", true}},
        QJsonObject{{"menu", QJsonArray{"File", "Save As\u2026"}},
                    {"file", dir.filePath(QStringLiteral("fresh.VRO"))},
                    {"export", true}},
        QJsonObject{{"menu", QJsonArray{"File", "Import", "MVR Scene\u2026"}},
                    {"file", scene},
                    {"view3d", true},
                    {"deselect", true}},
    };
    const QJsonArray done = runSteps(dir, steps);
    ASSERT_EQ(done.size(), steps.size());
    const QJsonObject back = done.last().toObject();
    // The model and the example's stage, truss and fixtures.
    EXPECT_GE(back.value("created").toInt(), 4) << QJsonDocument(back.value("types").toObject()).toJson().toStdString();
    EXPECT_GT(back.value("changedPixels").toInt(), 500) << "drawn in the plan, not selected";
    EXPECT_FALSE(back.value("unsettled").toBool());
    EXPECT_TRUE(back.value("pickable3d").toBool());
    EXPECT_GT(back.value("changedPixels3d").toInt(), 500);
    EXPECT_FALSE(back.value("unsettled3d").toBool());
}
