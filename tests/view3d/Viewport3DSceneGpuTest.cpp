// The 3D view and its scene: a scene kept in a working folder loads from
// there and reloads when its files change, a scene that does not load or
// lacks its geometries is reported, and the scene reads the lighting rig,
// the backdrop, the category fade and the ambient occlusion from the view
// and calls its cursor services.
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/CategoryVisibility.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"
#include "tests/view3d/RecordSource.h"
#include "view3d/Environment3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3D.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QPainterPath>
#include <QQuickItem>
#include <QQuickView>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace VRO;

namespace {

using VRO::test::RecordSource;

// Sets VRO_QUICK3D_SRC for one view's making.
struct SceneFolderVariable
{
    explicit SceneFolderVariable(const QString &folder) { qputenv("VRO_QUICK3D_SRC", folder.toUtf8()); }
    ~SceneFolderVariable() { qunsetenv("VRO_QUICK3D_SRC"); }
};

QByteArray builtInScene(const char *name)
{
    QFile file(QStringLiteral(":/vro_quick3d/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Written the way editors save: a new file put in the old one's place.
bool replaceFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

struct ShownView
{
    RecordSource source;
    std::unique_ptr<Viewport3D> view = std::make_unique<Viewport3D>();
    UniqueId square;

    ShownView()
    {
        square = source.addSquare(QRectF(0, 0, 1000, 1000), QColor(220, 30, 30));
        view->resize(400, 300);
        view->setSceneSource(&source);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->forceRebuildNow();
    }
    QQuickItem *root() const { return view->quickWindow() ? view->quickWindow()->rootObject() : nullptr; }
    // The square's chunk geometry in the scene as it stands now.
    SceneGeometry3D *squareFills() const
    {
        const int k = Viewport3DBakeCache::chunkOf(square);
        return root() ? root()->findChild<SceneGeometry3D *>(Viewport3D::chunkGeometryName(0, k)) : nullptr;
    }
};

// The process-wide rig as it was, put back after a test changed it.
struct RigRestore
{
    Environment3D *rig = Environment3D::instance();
    bool sun = rig->sunEnabled(), ambient = rig->ambientEnabled(), ao = rig->aoEnabled();
    double azimuth = rig->sunAzimuthDeg(), altitude = rig->sunAltitudeDeg();
    double brightness = rig->ambientBrightness(), strength = rig->aoStrength();
    ~RigRestore()
    {
        rig->setSunEnabled(sun);
        rig->setAmbientEnabled(ambient);
        rig->setAoEnabled(ao);
        rig->setSunAzimuthDeg(azimuth);
        rig->setSunAltitudeDeg(altitude);
        rig->setAmbientBrightness(brightness);
        rig->setAoStrength(strength);
    }
};

// The files the view watches; none without a watcher.
QStringList watchedFiles(const Viewport3D &view)
{
    const auto *watcher = view.findChild<QFileSystemWatcher *>();
    QStringList files = watcher ? watcher->files() : QStringList();
    files.sort();
    return files;
}

bool invoke(QObject *object, const char *method, QGenericArgument a = {}, QGenericArgument b = {})
{
    return QMetaObject::invokeMethod(object, method, a, b);
}

TEST(Viewport3DScene, OnlyAFolderHoldingTheSceneLoadsFromThereAndItReloadsWhenItsFilesChange)
{
    // A folder without the scene, or none, gives the built-in scene, unwatched.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    ASSERT_TRUE(replaceFile(other.filePath(QStringLiteral("TransformGizmo.qml")), builtInScene("TransformGizmo.qml")));
    for (const QString &value : {other.path(), QString(), QStringLiteral("   ")}) {
        SCOPED_TRACE(value.toStdString());
        SceneFolderVariable variable(value);
        RecordSource source;
        source.addSquare(QRectF(0, 0, 1000, 1000), Qt::red);
        Viewport3D view;
        view.setSceneSource(&source);
        view.forceRebuildNow();
        ASSERT_NE(view.quickWindow(), nullptr);
        EXPECT_EQ(view.quickWindow()->source(), QUrl(QStringLiteral("qrc:/vro_quick3d/Viewport3DScene.qml")));
        EXPECT_TRUE(watchedFiles(view).isEmpty());
    }

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString scenePath = folder.filePath(QStringLiteral("Viewport3DScene.qml"));
    const QString gizmoPath = folder.filePath(QStringLiteral("TransformGizmo.qml"));
    const QByteArray scene = builtInScene("Viewport3DScene.qml");
    ASSERT_TRUE(replaceFile(scenePath, scene));
    ASSERT_TRUE(replaceFile(gizmoPath, builtInScene("TransformGizmo.qml")));

    LogCapture log;
    SceneFolderVariable variable(folder.path());
    ShownView shown;
    Viewport3D &view = *shown.view;
    ASSERT_NE(view.quickWindow(), nullptr);
    EXPECT_EQ(view.quickWindow()->source(), QUrl::fromLocalFile(QFileInfo(scenePath).absoluteFilePath()));
    EXPECT_EQ(watchedFiles(view), QStringList({QFileInfo(gizmoPath).absoluteFilePath(), QFileInfo(scenePath).absoluteFilePath()}))
        << "only the scene's files that exist are watched";
    EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("[Viewport3D] QML hot-reload ON \u2014 watching")));
    ASSERT_NE(shown.squareFills(), nullptr);
    EXPECT_TRUE(shown.squareFills()->hasData());

    // Two saves in turn: each is seen, the file replaced by the first is
    // watched again for the second.
    for (int edit = 1; edit <= 2; ++edit) {
        SCOPED_TRACE(edit);
        QByteArray edited = scene;
        edited.replace("property bool framedOnce: false",
                       "property bool framedOnce: false\n    property int editMark: " + QByteArray::number(edit));
        ASSERT_NE(edited, scene);
        ASSERT_TRUE(replaceFile(scenePath, edited));
        ASSERT_TRUE(test::waitUntil([&] { return shown.root() && shown.root()->property("editMark").toInt() == edit; },
                                    20000))
            << "the edited file is what runs";
        ASSERT_NE(shown.squareFills(), nullptr);
        EXPECT_TRUE(shown.squareFills()->hasData()) << "the new scene's geometries hold the baked scene";
        EXPECT_TRUE(watchedFiles(view).contains(QFileInfo(scenePath).absoluteFilePath()));
    }
    EXPECT_EQ(log.lines().filter(QStringLiteral("[Viewport3D] hot-reloaded 3D scene")).size(), 2);
}

TEST(Viewport3DScene, ASceneThatFailsOrLacksItsGeometriesIsReportedAndBakesNothing)
{
    struct Case
    {
        const char *what;
        QByteArray text;
        QString warning;
    };
    const Case cases[] = {
        {"does not parse", "import QtQuick\nItem {\n",
         QStringLiteral("[Viewport3D] Viewport3DScene.qml not Ready, status=3 errors=")},
        {"has no geometries", "import QtQuick\nItem {}\n",
         QStringLiteral("[Viewport3D] scene geometry items not found \u2014 3D view will be empty")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(replaceFile(folder.filePath(QStringLiteral("Viewport3DScene.qml")), c.text));
        LogCapture log;
        SceneFolderVariable variable(folder.path());
        ShownView shown;
        EXPECT_FALSE(log.lines().filter(c.warning).isEmpty()) << log.lines().join('\n').toStdString();
        EXPECT_EQ(shown.view->lastBakedEntries(), 0);
        EXPECT_FALSE(shown.view->debugRecordHasBakedGeometry(shown.square));
    }
}

TEST(Viewport3DScene, TheSceneSetsAndReadsTheLightingRigThroughTheView)
{
    RigRestore restore;
    ShownView shown;
    Viewport3D &view = *shown.view;
    Environment3D *rig = Environment3D::instance();
    QSignalSpy changed(&view, &Viewport3D::environmentChanged);

    ASSERT_TRUE(invoke(&view, "setSunAngles", Q_ARG(double, -90.0), Q_ARG(double, 2.0)));
    EXPECT_EQ(rig->sunAzimuthDeg(), 270.0);
    EXPECT_EQ(rig->sunAltitudeDeg(), 5.0);
    ASSERT_TRUE(invoke(&view, "setAmbientBrightness", Q_ARG(double, 2.0)));
    ASSERT_TRUE(invoke(&view, "setAoStrength", Q_ARG(double, 500.0)));
    for (const char *setter : {"setSunEnabled", "setAmbientEnabled", "setAoEnabled"})
        ASSERT_TRUE(invoke(&view, setter, Q_ARG(bool, true))) << setter;
    struct Read
    {
        const char *property;
        QVariant value;
    };
    const Read reads[] = {{"sunAzimuth", 270.0},   {"sunAltitude", 5.0},      {"ambientBrightness", 1.0},
                          {"aoStrength", 200.0},   {"sunEnabled", true},      {"ambientEnabled", true},
                          {"aoEnabled", true},     {"lightingEnabled", true}};
    for (const Read &r : reads)
        EXPECT_EQ(view.property(r.property), r.value) << r.property;
    EXPECT_GE(changed.count(), 5);

    // What the scene draws the occlusion with: Qt's full strength at the
    // rig's strongest, nothing while it is off, the effects are off or a
    // sheet camera is edited.
    QObject *environment = shown.root()->findChild<QObject *>(QStringLiteral("sceneEnvironment"));
    ASSERT_NE(environment, nullptr);
    struct Case
    {
        const char *what;
        bool ao;
        double strength;
        bool effects;
        bool cameraEdit;
        double sceneStrength;
    };
    const Case cases[] = {
        {"strongest", true, 200, true, false, 100},
        {"default hundred", true, 100, true, false, 50},
        {"switched off", false, 200, true, false, 0},
        {"effects off", true, 200, false, false, 0},
        {"camera edit", true, 200, true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rig->setAoEnabled(c.ao);
        rig->setAoStrength(c.strength);
        view.setEffectsEnabled(c.effects);
        view.setCameraEditMode(c.cameraEdit);
        EXPECT_NEAR(environment->property("aoStrength").toDouble(), c.sceneStrength, 1e-6);
    }
    EXPECT_GT(environment->property("aoDistance").toDouble(), 0.0);
}

TEST(Viewport3DScene, TheBackdropFollowsTheThemeAndTheFadeFollowsTheCategoryModes)
{
    ShownView shown;
    Viewport3D &view = *shown.view;
    ThemeManager &themes = ThemeManager::instance();
    themes.setTheme("Dark");
    QSignalSpy backdrop(&view, SIGNAL(backgroundColorChanged()));
    ASSERT_TRUE(backdrop.isValid());
    for (const char *theme : {"Light", "Dark"}) {
        SCOPED_TRACE(theme);
        themes.setTheme(theme);
        const QColor now = view.property("backgroundColor").value<QColor>();
        EXPECT_EQ(now, themes.palette().background);
        EXPECT_EQ(shown.root()->property("backgroundColor").value<QColor>(), now);
        EXPECT_EQ(view.quickWindow()->color(), now);
    }
    EXPECT_EQ(backdrop.count(), 2);

    CategoryFilterSettings *filters = CategoryFilterSettings::instance();
    const int was = filters->mode(CategoryFilterSettings::ObjectTypes);
    QSignalSpy fade(&view, SIGNAL(categoryFadeActiveChanged()));
    ASSERT_TRUE(fade.isValid());
    struct Case
    {
        CategoryFilterSettings::Mode mode;
        bool active;
    };
    const Case cases[] = {{CategoryFilterSettings::ActiveAndTranslucentOthers, true},
                          {CategoryFilterSettings::ActiveOnly, false},
                          {CategoryFilterSettings::ActiveAndTranslucentOthers, true},
                          {CategoryFilterSettings::AllVisible, false}};
    for (const Case &c : cases) {
        filters->setMode(CategoryFilterSettings::ObjectTypes, c.mode);
        view.forceRebuildNow();
        EXPECT_EQ(view.property("categoryFadeActive").toBool(), c.active) << int(c.mode);
    }
    EXPECT_EQ(fade.count(), 4);
    filters->setMode(CategoryFilterSettings::ObjectTypes, CategoryFilterSettings::Mode(was));
}

TEST(Viewport3DScene, TheSceneProjectsPointsAndCallsTheCursorServices)
{
    ShownView shown;
    Viewport3D &view = *shown.view;
    QQuickItem *root = shown.root();
    ASSERT_NE(root, nullptr);

    // Straight down on the square's centre: it shows in the middle.
    // The camera reaches the scene's nodes at their next update: on a busy
    // machine the first answers may still come from the camera before.
    view.applyDocCamera(0, -89.99, 6000, {500, 500, 0}, true);
    QVector3D p;
    bool answered = true;
    const auto inFront = [&] {
        QVariant projected;
        answered = answered
                && QMetaObject::invokeMethod(root, "projectToScreen", Q_RETURN_ARG(QVariant, projected),
                                             Q_ARG(QVariant, QVariant::fromValue(view.bakedFromDoc(500, 500, 0))));
        p = projected.value<QVector3D>();
        return !answered || p.z() > 0.0f;
    };
    EXPECT_TRUE(test::waitUntil(inFront)) << "in front of the camera";
    ASSERT_TRUE(answered);
    EXPECT_GT(p.z(), 0.0f) << "in front of the camera";
    EXPECT_NEAR(p.x(), root->width() / 2, 2.0);
    EXPECT_NEAR(p.y(), root->height() / 2, 2.0);

    int threshold = -1;
    ASSERT_TRUE(QMetaObject::invokeMethod(&view, "dragThresholdPx", Q_RETURN_ARG(int, threshold)));
    EXPECT_EQ(threshold, QGuiApplication::styleHints()->startDragDistance());
    EXPECT_EQ(root->property("dragThreshold").toInt(), threshold);

    bool middle = true;
    ASSERT_TRUE(QMetaObject::invokeMethod(&view, "middleButtonPhysicallyDown", Q_RETURN_ARG(bool, middle)));
    EXPECT_FALSE(middle);

    ASSERT_TRUE(invoke(&view, "setCursorHidden", Q_ARG(bool, true)));
    EXPECT_EQ(view.quickWindow()->cursor().shape(), Qt::BlankCursor);
    ASSERT_TRUE(invoke(&view, "setCursorHidden", Q_ARG(bool, false)));
    EXPECT_NE(view.quickWindow()->cursor().shape(), Qt::BlankCursor);

    const QPoint global = view.quickWindow()->mapToGlobal(QPoint(120, 80));
    QPointF local;
    ASSERT_TRUE(QMetaObject::invokeMethod(&view, "warpCursorTo", Q_RETURN_ARG(QPointF, local), Q_ARG(int, global.x()),
                                          Q_ARG(int, global.y())));
    EXPECT_EQ(local, QPointF(120, 80));
    EXPECT_TRUE(test::waitUntil([&] { return QCursor::pos() == global; }));
}

TEST(Viewport3DScene, TurningTheEffectsOffOrOnBakesAfreshAndTellsTheScene)
{
    ShownView shown;
    Viewport3D &view = *shown.view;
    ASSERT_TRUE(view.debugRecordHasBakedGeometry(shown.square));
    view.forceRebuildNow();
    ASSERT_EQ(view.lastBakedEntries(), 0) << "nothing changed, nothing baked";
    QSignalSpy told(&view, SIGNAL(effectsEnabledChanged()));
    ASSERT_TRUE(told.isValid());
    for (bool on : {false, false, true}) {
        view.setEffectsEnabled(on);
        EXPECT_EQ(shown.root()->property("effectsOn").toBool(), on);
        view.forceRebuildNow();
    }
    EXPECT_EQ(told.count(), 2) << "only changes are told";
    view.setEffectsEnabled(false);
    view.forceRebuildNow();
    EXPECT_GT(view.lastBakedEntries(), 0) << "a change drops what was baked with the old setting";
}

} // namespace
