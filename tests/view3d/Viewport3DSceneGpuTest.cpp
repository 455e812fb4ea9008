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
#include "view3d/BakePipeline.h"
#include "view3d/Environment3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/SceneHost.h"
#include "view3d/View3DParts.h"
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
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickView>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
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
        // The scene's own window is exposed later than the widget holding
        // it; grabbed before, it renders through Qt's offscreen path, where
        // Qt Quick 3D 6.4 can crash on a loaded machine.
        EXPECT_TRUE(view->quickWindow() && QTest::qWaitForWindowExposed(view->quickWindow()));
        // Its first frame draws only the backdrop; a grab comes after it.
        EXPECT_TRUE(test::waitUntil([&] { return !view->contentHeld(); }));
        view->forceRebuildNow();
    }
    QQuickItem *root() const { return view->quickWindow() ? view->quickWindow()->rootObject() : nullptr; }
    // The square's chunk geometry in the scene as it stands now.
    SceneGeometry3D *squareFills() const
    {
        const int k = Viewport3DBakeCache::chunkOf(square);
        return root() ? root()->findChild<SceneGeometry3D *>(SceneBindings::chunkName(0, k)) : nullptr;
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
        EXPECT_EQ(shown.view->parts().bake->stats().lastBakedEntries, 0);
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
    // The suite's other views are drawn in the default theme.
    const auto lightAgain = qScopeGuard([&themes] { themes.setTheme("Light"); });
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
    ASSERT_EQ(view.parts().bake->stats().lastBakedEntries, 0) << "nothing changed, nothing baked";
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
    EXPECT_GT(view.parts().bake->stats().lastBakedEntries, 0) << "a change drops what was baked with the old setting";
}

// The view as it shows now, and where the square's plain red fill lies.
struct Picture
{
    QImage image;
    QRect fill;

    explicit Picture(Viewport3D &view)
        : image(view.quickWindow()->grabWindow().convertToFormat(QImage::Format_ARGB32))
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (near(image.pixelColor(x, y), QColor(220, 30, 30)))
                    fill |= QRect(x, y, 1, 1);
    }
    static bool near(const QColor &a, const QColor &b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
    }
    int translucent() const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qAlpha(image.pixel(x, y)) < 255;
        return n;
    }
};

// How two pictures differ: the pixels changed, those of them that showed
// the backdrop before, how far the deepest of them lies from the backdrop
// and how many fill pixels within `near` of it stayed as they were.
struct Change
{
    int changed = 0;
    int outside = 0;
    double deepest = 0;
    int missed = 0;
};

Change changeBetween(const Picture &a, const Picture &b, const QColor &backdrop, double near = 0)
{
    const auto isBackdrop = [&](int x, int y) {
        return x < 0 || y < 0 || x >= a.image.width() || y >= a.image.height()
            || Picture::near(a.image.pixelColor(x, y), backdrop);
    };
    const auto depth = [&](int x, int y) {
        double d = 13.0;
        for (int dy = -12; dy <= 12; ++dy)
            for (int dx = -12; dx <= 12; ++dx)
                if (isBackdrop(x + dx, y + dy))
                    d = std::min(d, std::hypot(double(dx), double(dy)));
        return d;
    };
    Change c;
    for (int y = 0; y < a.image.height(); ++y)
        for (int x = 0; x < a.image.width(); ++x) {
            const bool same = Picture::near(a.image.pixelColor(x, y), b.image.pixelColor(x, y));
            if (same) {
                if (a.fill.contains(x, y) && Picture::near(a.image.pixelColor(x, y), QColor(220, 30, 30))
                    && depth(x, y) <= near)
                    ++c.missed;
                continue;
            }
            ++c.changed;
            if (isBackdrop(x, y))
                ++c.outside;
            else
                c.deepest = std::max(c.deepest, depth(x, y));
        }
    return c;
}

// In hidden line with effects a fill is inked along its rim where it meets
// the backdrop: as wide as its own stroke, or, unstroked, 1.2 times the
// view's edge width. Shaded, or without effects, the width draws nothing.
TEST(Viewport3DScene, HiddenLineRimsAreInkedAsWideAsTheFillsStrokeOrTheViewsEdgeWidth)
{
    ShownView shown;
    Viewport3D &view = *shown.view;
    view.setGridEnabled(false);
    Renderable2D *square = shown.source.renderer.records.value(shown.square);
    ASSERT_NE(square, nullptr);
    const auto restyle = [&](bool stroked, double width) {
        square->hasStroke = stroked;
        square->strokeWidthPx = width;
        shown.source.renderer.touch(shown.square);
        view.forceRebuildNow();
    };
    restyle(false, 1.0);
    view.frameSceneNow();
    ASSERT_TRUE(view.hiddenLineMode());
    view.setEdgeWidthPx(1.0);
    const Picture thin(view);
    ASSERT_GT(thin.fill.width(), 60) << "the square is not in the picture";
    ASSERT_GT(thin.fill.height(), 30) << "the square is not in the picture";
    EXPECT_EQ(thin.translucent(), 0) << "the fills' stamps show through";

    // An edge width of 6 inks 7.2 pixels into the rim, and nothing beyond it.
    view.setEdgeWidthPx(6.0);
    const Picture wide(view);
    const QColor backdrop = view.backgroundColor();
    const Change inked = changeBetween(thin, wide, backdrop, 6.0);
    EXPECT_EQ(inked.outside, 0) << "the ink runs off the fill";
    EXPECT_GT(inked.changed, thin.fill.width() * 4);
    EXPECT_LT(inked.missed, inked.changed / 20) << "fill within 6 pixels of the backdrop is not inked";
    EXPECT_LE(inked.deepest, 8.0) << "inked deeper than 1.2 times the edge width";
    EXPECT_EQ(wide.translucent(), 0);
    int dark = 0;
    for (int y = 0; y < wide.image.height(); ++y)
        for (int x = 0; x < wide.image.width(); ++x)
            if (const QColor c = wide.image.pixelColor(x, y);
                !Picture::near(thin.image.pixelColor(x, y), c) && c.red() < 160 && c.green() < 40)
                ++dark;
    EXPECT_GT(dark, inked.changed * 9 / 10) << "the rim is not inked with the fill turned darker";

    // A stroked fill carries its own width: the view's does not change it,
    // its stroke's does.
    restyle(true, 1.0);
    view.setEdgeWidthPx(1.0);
    const Picture ownThin(view);
    view.setEdgeWidthPx(6.0);
    EXPECT_EQ(changeBetween(ownThin, Picture(view), backdrop).changed, 0) << "the view's width changed a stroked fill";
    restyle(true, 5.0);
    const Change own = changeBetween(ownThin, Picture(view), backdrop, 3.5);
    EXPECT_EQ(own.outside, 0);
    EXPECT_GT(own.changed, ownThin.fill.width() * 2);
    EXPECT_LT(own.missed, own.changed / 20) << "a wider stroke inks no deeper";
    EXPECT_LE(own.deepest, 6.5);

    struct Case
    {
        const char *what;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"without effects", [&] { view.setEffectsEnabled(false); }},
        {"shaded", [&] {
             view.setEffectsEnabled(true);
             view.setRenderMode3D(0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        restyle(false, 1.0);
        view.setEdgeWidthPx(1.0);
        const Picture before(view);
        ASSERT_GT(before.fill.width(), 60);
        view.setEdgeWidthPx(6.0);
        EXPECT_EQ(changeBetween(before, Picture(view), view.backgroundColor()).changed, 0);
    }
}

// The rims are drawn where the view's picture is shown, not by a pass of
// the view's own: the scene keeps no post effect, the picture stands where
// it stands without the rims, and a fill is inked away from the backdrop on
// a light backdrop and a dark one alike.
TEST(Viewport3DScene, HiddenLineRimsDrawInTheViewsPlaceOnLightAndDarkBackdropsWithoutAPassOfTheirOwn)
{
    ThemeManager &themes = ThemeManager::instance();
    const std::string themeWas(themes.palette().name);
    ShownView shown;
    Viewport3D &view = *shown.view;
    view.setGridEnabled(false);
    // A second square off to one side: a picture turned or mirrored moves it.
    const QColor green(30, 160, 60);
    const UniqueId side = shown.source.addSquare(QRectF(1300, 200, 400, 300), green);
    // Unstroked, so that their rims take the view's edge width.
    for (const UniqueId &id : {shown.square, side}) {
        Renderable2D *record = shown.source.renderer.records.value(id);
        ASSERT_NE(record, nullptr);
        record->hasStroke = false;
        shown.source.renderer.touch(id);
    }
    view.forceRebuildNow();
    view.frameSceneNow();
    ASSERT_TRUE(view.hiddenLineMode());
    QObject *environment = shown.root()->findChild<QObject *>(QStringLiteral("sceneEnvironment"));
    auto *rims = shown.root()->findChild<QQuickItem *>(QStringLiteral("hlSilhouette"));
    ASSERT_NE(environment, nullptr);
    ASSERT_NE(rims, nullptr);
    const auto effectCount = [&] { return QQmlListReference(environment, "effects").count(); };
    const auto boundsOf = [](const Picture &p, const QColor &c) {
        QRect r;
        for (int y = 0; y < p.image.height(); ++y)
            for (int x = 0; x < p.image.width(); ++x)
                if (Picture::near(p.image.pixelColor(x, y), c))
                    r |= QRect(x, y, 1, 1);
        return r;
    };
    const auto within = [](const QRect &a, const QRect &b, int slack) {
        return std::abs(a.left() - b.left()) <= slack && std::abs(a.right() - b.right()) <= slack
            && std::abs(a.top() - b.top()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
    };

    struct Case
    {
        const char *theme;
        bool inkDarker;
    };
    for (const Case &c : {Case{"Light", true}, Case{"Dark", false}}) {
        SCOPED_TRACE(c.theme);
        themes.setTheme(c.theme);
        view.setEffectsEnabled(false);
        view.setEdgeWidthPx(1.0);
        view.forceRebuildNow();
        const Picture plain(view);
        EXPECT_FALSE(rims->isVisible());
        view.setEffectsEnabled(true);
        view.forceRebuildNow();
        const Picture thin(view);
        EXPECT_TRUE(rims->isVisible());
        EXPECT_EQ(effectCount(), 0) << "the rims cost the view a pass of its own";
        EXPECT_EQ(thin.translucent(), 0) << "the fills' stamps show through";
        // Where the squares stand: the rims take a pixel off their edges.
        ASSERT_GT(plain.fill.width(), 60) << "the square is not in the picture";
        EXPECT_TRUE(within(thin.fill, plain.fill, 2)) << "the picture moved";
        const QRect aside = boundsOf(plain, green);
        ASSERT_GT(aside.width(), 20) << "the second square is not in the picture";
        EXPECT_TRUE(within(boundsOf(thin, green), aside, 2)) << "the picture moved";

        view.setEdgeWidthPx(6.0);
        const Picture wide(view);
        const QColor backdrop = view.backgroundColor();
        const Change inked = changeBetween(thin, wide, backdrop, 6.0);
        EXPECT_EQ(inked.outside, 0) << "the ink runs off the fill";
        EXPECT_GT(inked.changed, thin.fill.width() * 4) << "the rim is not inked on this backdrop";
        int away = 0;
        for (int y = 0; y < wide.image.height(); ++y)
            for (int x = 0; x < wide.image.width(); ++x) {
                const int before = qGray(thin.image.pixel(x, y)), after = qGray(wide.image.pixel(x, y));
                away += c.inkDarker ? after < before - 20 : after > before + 20;
            }
        EXPECT_GT(away, inked.changed * 9 / 10) << "the rim is not inked away from the backdrop";
    }
    EXPECT_EQ(effectCount(), 0);
    view.setRenderMode3D(0);
    EXPECT_FALSE(rims->isVisible()) << "a shaded view shows rims";
    themes.setTheme(themeWas);
}

} // namespace
