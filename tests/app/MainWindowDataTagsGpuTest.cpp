// The data tags window inside the main window: the style it starts with,
// each request carried out on the tool, the document and the other windows,
// and the detached-tag count kept current.
#include "app/DockArrangement.h"
#include "app/MainWindow.h"
#include "app/ToolWindows.h"
#include "app/ToolFollower.h"
#include "app/panels/LibraryPanel.h"
#include "app/panels/LibraryPanelWidgets.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "library/AssetEditorWindow.h"
#include "library/DataTagsWindow.h"
#include "ops/DataTagOps.h"
#include "ops/DrawingOps.h"
#include "platform/docking/DockWidget.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagPreviewState.h"
#include "scene/data/paperwork/DataTagStarter.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DrawnBounds.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/UserLibraryStore.h"
#include "tools/PaperworkTools.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"

#include "RegisteredTypes.h"
#include "ShownMainWindow.h"
#include "tests/ops/OpsTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WholeControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

using namespace VRO;

namespace {

// The shown main window with helpers that set up styles, targets and fixtures. The tool's active
// style is static and outlives a window, so it is cleared on both sides of a test: a leftover id
// would name a style of a document that is gone.
struct Window : ShownMainWindow
{
    Window() { DataTagsTool::setActiveStyle(UniqueId::createNull()); }
    ~Window() { DataTagsTool::setActiveStyle(UniqueId::createNull()); }

    // Takes the first data tags tool found in the current workbench's sets and chooses it as the
    // tool search does, so the window reacts as it would for a user. Gives null when no set has
    // one, which callers assert against.
    DataTagsTool *activateTags()
    {
        for (ToolSet *set : window.currentWorkbench()->toolSets())
            for (Tool *tool : set->tools())
                if (auto *tags = qobject_cast<DataTagsTool *>(tool)) {
                    window.onSearchedToolChosen(set, tags);
                    return tags;
                }
        return nullptr;
    }
    // Making and naming the style share one transaction, so they form a single change in the undo
    // history.
    Asset *style(const QString &name)
    {
        doc->openTransaction(QStringLiteral("Setup"));
        Asset *made = VRO::testing::addFramedTagStyle(doc);
        made->setName(name);
        doc->commitTransaction();
        return made;
    }
    // A square of 20 by 20 units with its corner at the given point. Its transaction is committed
    // here, so a later undo of a deletion does not take the target away as well.
    RectangleObject *target(const QPointF &at)
    {
        doc->openTransaction(QStringLiteral("Setup"));
        auto *made = Ops::drawRectangle(doc, at, at + QPointF(20, 20));
        doc->commitTransaction();
        return made;
    }
    // The starter style named `name`, made with the others as "From
    // Library" brings them in.
    Asset *starter(const QString &name)
    {
        // The whole set is built on each call and only the styles it returns are searched, not the
        // rest of the document. A name outside the set gives null.
        doc->openTransaction(QStringLiteral("Setup"));
        const QList<Asset *> made = DataTagStarter::build(doc);
        doc->commitTransaction();
        for (Asset *style : made)
            if (style->name() == name)
                return style;
        return nullptr;
    }
    // A fixture of 60 cm across, as a moving head's plan symbol, that the
    // starter styles have values of.
    LightingDevice *fixture(const QPointF &at)
    {
        doc->openTransaction(QStringLiteral("Setup"));
        LightingDevice *device = VRO::testing::makeFixture(doc, {at.x(), at.y(), 0.0});
        device->objectTypeLink().setLink(ensureEquipmentObjectType(doc, QStringLiteral("Lighting Device")));
        // The body runs from -3000 to 3000 around the device's own origin, so the 60 cm are 6000
        // units, or 100 units to a millimetre.
        auto *body = Ops::drawRectangle(doc, {-3000.0, -3000.0}, {3000.0, 3000.0});
        device->addChild(body);
        // An attribute that the device does not have is passed over without failing.
        for (const char *key : {"channel", "unitNumber", "universe", "address"})
            if (Attribute *value = device->attributeByName(QString::fromLatin1(key)))
                value->fromVariant(QStringLiteral("7"));
        doc->commitTransaction();
        return device;
    }
    // The style editor as "Edit Style..." in the data tags window opens it
    // on `style`, with nothing selected in the drawing.
    AssetEditorWindow *editStyle(Asset *style)
    {
        // The data tags window must already exist, so tests activate the tool before they call
        // this.
        DataTagsWindow *tags = window.windowParts().toolWindows->dataTagsWindow();
        tags->selectStyle(style->id());
        // The selection is cleared before the click because the editor previews the style on the
        // selected object when there is one.
        window.activeCanvas()->setSelectedObjects({});
        QTest::mouseClick(tags->editButton(), Qt::LeftButton);
        AssetEditorWindow *editor = window.windowParts().toolWindows->assetEditor();
        // The editor may need some turns of the event loop to show itself, so it is given up to
        // five seconds. No editor and one that never reaches style mode both end as null.
        if (!editor || !VRO::test::waitUntil([&] { return editor->isVisible() && editor->inStyleMode(); }, 5000))
            return nullptr;
        // An editor open on some other asset counts as a failure too, so a result that is not null
        // is known to show the requested style.
        return editor->currentAsset() == style ? editor : nullptr;
    }
    // Walks all the objects without stopping at the first match, so the style latest in document
    // order wins. The tests use it to find a style just made, which relies on new objects standing
    // behind older ones. Gives null when the document has no style.
    Asset *lastStyle() const
    {
        Asset *last = nullptr;
        for (const auto &object : doc->objects())
            if (auto *asset = qobject_cast<Asset *>(object.get()); asset && asset->isDataTagStyle())
                last = asset;
        return last;
    }
};

// Covers who gives way when the tool is activated: a tool without a style takes the window's, and
// a tool with one passes it to the window. With two styles and the tool on index 1, both must end
// on index 1 and not on the window's first row.
TEST(DataTagsWindowWiring, ActivationSettlesTheStyleBetweenToolAndWindow)
{
    struct Case
    {
        const char *what;
        int styles;      // styles in the document
        int active;      // index of the tool's style before, -1 none
        int expected;    // index of the style both end on, -1 none
    };
    const Case cases[] = {
        {"no style anywhere", 0, -1, -1},
        {"the window's first style is adopted", 2, -1, 0},
        {"the tool's style is selected in the window", 2, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        QList<UniqueId> ids;
        for (int i = 0; i < c.styles; ++i)
            ids << w.style(QStringLiteral("Style %1").arg(i))->id();
        // Set before the activation, since the activation is what settles the two sides.
        if (c.active != -1)
            DataTagsTool::setActiveStyle(ids.at(c.active));
        ASSERT_NE(w.activateTags(), nullptr);
        DataTagsWindow *window = w.window.windowParts().toolWindows->dataTagsWindow();
        ASSERT_NE(window, nullptr);
        const UniqueId expected = c.expected == -1 ? UniqueId::createNull() : ids.at(c.expected);
        EXPECT_EQ(DataTagsTool::activeStyle(), expected);
        EXPECT_EQ(window->currentStyle(), expected);
        // An empty document still gives one row, the placeholder, so zero styles are expected as a
        // count of 1.
        EXPECT_EQ(window->styleBox()->count(), std::max(1, c.styles));
    }
}

// Changes each control of the data tags window in turn and reads the result from the tool, then
// uses Tag All to show that the chosen style reaches the document.
TEST(DataTagsWindowWiring, ControlsDriveTheTool)
{
    Window w;
    const UniqueId first = w.style(QStringLiteral("First"))->id();
    const UniqueId second = w.style(QStringLiteral("Second"))->id();
    DataTagsTool *tool = w.activateTags();
    ASSERT_NE(tool, nullptr);
    DataTagsWindow *window = w.window.windowParts().toolWindows->dataTagsWindow();
    // The first style has to be the active one here, or choosing the second below would change
    // nothing and prove nothing.
    ASSERT_EQ(DataTagsTool::activeStyle(), first);

    // Rows are found by the style's id, which they carry as text, so the test does not depend on
    // their order.
    window->styleBox()->setCurrentIndex(window->styleBox()->findData(second.toString()));
    EXPECT_EQ(DataTagsTool::activeStyle(), second);
    window->placementBox()->setCurrentIndex(1);
    EXPECT_EQ(tool->insertionMode(), 1);
    window->placementBox()->setCurrentIndex(0);
    EXPECT_EQ(tool->insertionMode(), 0);
    window->modelScaleBox()->setValue(20.0);
    EXPECT_EQ(DataTagsTool::modelScale(), 20.0);
    // The scale is read from the class and not from this tool, so a value of 20 would carry over
    // beyond this test.
    window->modelScaleBox()->setValue(50.0);

    // Tag All labels the canvas's selection with the active style.
    RectangleObject *a = w.target({0, 0});
    RectangleObject *b = w.target({500, 0});
    Canvas2DView *canvas = w.window.activeCanvas();
    canvas->setSelectedObjects({a, b});
    window->tagAllButton()->click();
    int tags = 0;
    // Counts only the tags that carry the second style. Two selected rectangles must give 2; a tag
    // made with the first style would leave the count short.
    for (const auto &object : w.doc->objects())
        if (auto *tag = qobject_cast<DataTagInstance *>(object.get()))
            tags += tag->style() && tag->style()->id() == second ? 1 : 0;
    EXPECT_EQ(tags, 2);
}

// Both buttons add a style, make it active and select it in the window, but only a new one is
// opened for editing. The same editor is read after each step to show the difference.
TEST(DataTagsWindowWiring, NewAndDuplicatedStylesBecomeActive)
{
    Window w;
    Asset *source = w.style(QStringLiteral("Channel"));
    ASSERT_NE(w.activateTags(), nullptr);
    DataTagsWindow *window = w.window.windowParts().toolWindows->dataTagsWindow();

    window->newButton()->click();
    Asset *made = w.lastStyle();
    // When nothing was added, the last style would still be the source.
    ASSERT_NE(made, source);
    EXPECT_EQ(made->name(), QStringLiteral("Data Tag Style"));
    EXPECT_EQ(DataTagsTool::activeStyle(), made->id());
    EXPECT_EQ(window->currentStyle(), made->id());
    // Searching for the id gives -1 when the list was not filled again after the style was made.
    EXPECT_NE(window->styleBox()->findData(made->id().toString()), -1) << "listed after the refill";
    ASSERT_NE(w.window.windowParts().toolWindows->assetEditor(), nullptr);
    EXPECT_EQ(w.window.windowParts().toolWindows->assetEditor()->currentAsset(), made) << "opened for editing";
    EXPECT_EQ(w.doc->undoStackNames().last(), QStringLiteral("New Data Tag Style"));

    // The new style is current at this point, so the source has to be selected again for the copy
    // to be made from it.
    window->selectStyle(source->id());
    window->duplicateButton()->click();
    Asset *copy = w.lastStyle();
    ASSERT_NE(copy, made);
    EXPECT_EQ(copy->name(), QStringLiteral("Channel copy"));
    EXPECT_EQ(DataTagsTool::activeStyle(), copy->id());
    EXPECT_EQ(window->currentStyle(), copy->id());
    // The editor still holds the style from the first step, which shows that duplicating left it
    // alone.
    EXPECT_EQ(w.window.windowParts().toolWindows->assetEditor()->currentAsset(), made) << "a copy is not opened";
    EXPECT_EQ(w.doc->undoStackNames().last(), QStringLiteral("Duplicate Data Tag Style"));
}

// A style opened for editing shows the whole of its settings panel, and the
// editor stands over the main window rather than in the screen's corner.
TEST(DataTagsWindowWiring, TheStyleEditorOpensWholeOverTheMainWindow)
{
    Window w;
    ASSERT_NE(w.activateTags(), nullptr);
    DataTagsWindow *tags = w.window.windowParts().toolWindows->dataTagsWindow();
    tags->newButton()->click();
    AssetEditorWindow *editor = w.window.windowParts().toolWindows->assetEditor();
    ASSERT_NE(editor, nullptr);
    // Geometry means little before the window is shown and its style panel is in place, so both
    // are waited for first.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return editor->isVisible() && editor->inStyleMode(); }, 5000));
    ads::CDockWidget *dock = editor->styleDock();
    ASSERT_NE(dock, nullptr);
    // Looked up by object name, so renaming the widget breaks this test.
    QWidget *panel = editor->findChild<QWidget *>(QStringLiteral("asset-editor-tag-style"));
    ASSERT_NE(panel, nullptr);
    // Nothing of the panel is scrolled or clipped away once laid out.
    EXPECT_TRUE(VRO::test::waitUntil(
        [&] { return panel->isVisible() && panel->visibleRegion().boundingRect() == panel->rect(); }, 5000))
        << "panel " << panel->width() << "x" << panel->height() << ", shown "
        << panel->visibleRegion().boundingRect().width() << "x" << panel->visibleRegion().boundingRect().height();
    // The controls are checked one by one because a panel can be whole while something inside it
    // is clipped or pressed together.
    const QList<QWidget *> controls{editor->styleCombo(0), editor->styleCombo(1), editor->styleCombo(2),
                                    editor->styleCombo(3), editor->showTokensBox(), editor->tagFieldsPanel()};
    for (QWidget *control : controls) {
        ASSERT_NE(control, nullptr);
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_TRUE(control->isVisible());
        EXPECT_EQ(control->visibleRegion().boundingRect(), control->rect()) << "cut off";
        // A control squeezed below its minimum hint still shows its full rectangle, so the visible
        // region alone would not reveal it.
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << "squeezed";
    }
    // Over the main window, on its screen.
    const QRect screen = editor->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(editor->geometry()));
    const QPoint offset = editor->geometry().center() - w.window.geometry().center();
    // The distance adds the horizontal and vertical offsets of the two centres: 50 across and 30
    // down make 80 and pass, one pixel more fails.
    EXPECT_LE(offset.manhattanLength(), 80) << "stands at " << editor->x() << "," << editor->y();
}

// Done on the style editor gives back all it held: its window, its canvas
// and that canvas's device go, and the next Edit Style opens a fresh one on
// the style.
TEST(DataTagsWindowWiring, DoneGivesBackTheStyleEditorsCanvas)
{
    Window w;
    Asset *style = w.style(QStringLiteral("Channel"));
    ASSERT_NE(w.activateTags(), nullptr);
    // Counts the canvases of the whole application, the main window's own among them, so the
    // results are compared with the count taken before any editor opened.
    const auto canvases = [] {
        int count = 0;
        for (QWidget *widget : QApplication::allWidgets())
            count += qobject_cast<Canvas2DView *>(widget) != nullptr;
        return count;
    };
    const int before = canvases();
    // The second round shows that an editor opens again after the first was given back, and that
    // no canvas adds up from round to round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The guarded pointer turns null when the editor is destroyed, which is how the wait below
        // notices it; a plain pointer would dangle.
        QPointer<AssetEditorWindow> editor = w.editStyle(style);
        ASSERT_TRUE(editor);
        EXPECT_EQ(canvases(), before + 1);
        QPushButton *done = nullptr;
        ASSERT_TRUE(VRO::test::waitUntil(
            [&] {
                // Buttons are matched by their text and visibility, and the search is repeated
                // until one is shown.
                for (QPushButton *button : editor->findChildren<QPushButton *>())
                    if (button->text() == QStringLiteral("Done") && button->isVisible())
                        done = button;
                return done != nullptr;
            },
            5000));
        QTest::mouseClick(done, Qt::LeftButton);
        EXPECT_TRUE(VRO::test::waitUntil([&] { return editor.isNull(); }, 5000)) << "the closed editor is kept";
        // The editor's canvas has to go together with its window, which brings the count back to
        // where it started.
        EXPECT_EQ(canvases(), before);
        // The tool windows must forget the destroyed editor too, since later callers ask them for
        // it.
        EXPECT_EQ(w.window.windowParts().toolWindows->assetEditor(), nullptr);
    }
}

// The style editor opened from the data tags window, with the style's text
// picked on its canvas so the attributes show a text's rows: every control
// is whole at the size it opens at on this screen and at the smallest size
// it lets the user make it.
TEST(DataTagsWindowWiring, TheStyleEditorShowsEveryControlWhole)
{
    Window w;
    // The starter styles show values of a fixture, so one with filled attributes is put into the
    // drawing first.
    w.fixture({0.0, 0.0});
    Asset *style = w.starter(QStringLiteral("Channel"));
    ASSERT_NE(style, nullptr);
    ASSERT_NE(w.activateTags(), nullptr);
    AssetEditorWindow *editor = w.editStyle(style);
    ASSERT_NE(editor, nullptr);
    Canvas2DView *canvas = editor->canvas();
    TextObject *text = nullptr;
    // Keeps the first text among the style's children and ignores the rest.
    for (DocumentObject *child : style->childObjects().linkedObjects())
        text = text ? text : qobject_cast<TextObject *>(child);
    ASSERT_NE(text, nullptr);
    // Once framed, the text reads at its size on the canvas.
    const QRectF textBounds = DrawnBounds::of(text);
    const QPointF textAt = textBounds.center();
    ASSERT_TRUE(VRO::test::waitUntil(
        [&] {
            const QPointF a = canvas->camera.worldToScreen(textBounds.topLeft());
            const QPointF b = canvas->camera.worldToScreen(textBounds.bottomRight());
            // The height is taken without its sign, so it does not matter which way the vertical
            // axis runs on screen. The text must be at least 8 pixels high and its centre inside
            // the canvas, or the click could miss it.
            return std::abs(b.y() - a.y()) >= 8.0
                && canvas->rect().contains(canvas->camera.worldToScreen(textAt).toPoint());
        },
        5000));
    // The mouse is moved to the text before the press, so the canvas has seen the pointer there.
    // The point is worked out from the camera as it stands at that moment.
    QTest::mouseMove(canvas, canvas->camera.worldToScreen(textAt).toPoint());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->camera.worldToScreen(textAt).toPoint());
    // The selection must be exactly the text; a click that also picks something else fails.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return canvas->selectedObjects() == QList<DocumentObject *>{text}; }, 3000))
        << "clicked at " << canvas->camera.worldToScreen(textAt).x() << "," << canvas->camera.worldToScreen(textAt).y()
        << ", " << canvas->selectedObjects().size() << " selected";
    // The attributes show the text's rows.
    ASSERT_NE(editor->attributesPanel(), nullptr);
    // A font box among the attributes is the sign that the panel has changed over to the text's
    // rows.
    ASSERT_TRUE(VRO::test::waitUntil(
        [&] {
            auto *font = editor->attributesPanel()->findChild<QFontComboBox *>();
            return font && font->isVisibleTo(editor);
        },
        3000));

    const QRect screen = editor->screen()->availableGeometry();
    struct Case
    {
        const char *what;
        QSize size; // empty: as it opened
    };
    const Case cases[] = {{"as it opens", {}}, {"at its smallest", {1, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The first case has an empty size, so the editor keeps the one it opened with. The second
        // asks for 1 by 1 and is held at the editor's own minimum, which is the size under test.
        if (!c.size.isEmpty())
            editor->resize(c.size);
        EXPECT_TRUE(screen.contains(editor->frameGeometry())) << "fits the screen";
        QStringList cut;
        // The list is refilled on each try, so a failure names the controls that were still cut
        // off at the end.
        EXPECT_TRUE(VRO::test::waitUntil([&] { return (cut = VRO::test::cutOffControls(editor)).isEmpty(); }, 3000))
            << editor->width() << "x" << editor->height() << ":\n" << cut.join(QLatin1Char('\n')).toStdString();
    }
}

// Whatever the style, opened with nothing selected its editor shows the tag
// beside a fixture drawn where the style's tags stand to it: both within the
// canvas as it opens, the fixture large enough to see (24 px across) and
// drawn in pixels.
TEST(DataTagsWindowWiring, EditingAStyleShowsAFixtureBesideItsTag)
{
    Window w;
    // The fixture stands far from the origin, so an editor that merely shows the area around the
    // origin gains nothing from it.
    w.fixture({120000.0, 40000.0});
    ASSERT_NE(w.activateTags(), nullptr);
    for (const char *name : {"Channel", "Unit Number", "DMX Address", "Gobo", "Purpose"}) {
        SCOPED_TRACE(name);
        Asset *style = w.starter(QString::fromLatin1(name));
        ASSERT_NE(style, nullptr);
        AssetEditorWindow *editor = w.editStyle(style);
        ASSERT_NE(editor, nullptr);
        Canvas2DView *canvas = editor->canvas();
        // Starts as a null rectangle, which leaves the first child's bounds unchanged when united,
        // and grows to enclose the whole tag.
        QRectF tag;
        for (DocumentObject *child : style->childObjects().linkedObjects())
            tag = tag.united(DrawnBounds::of(qobject_cast<SceneObject *>(child)));
        ASSERT_FALSE(tag.isEmpty());
        // Maps two opposite corners and then normalises, because a flipped axis would give a
        // rectangle of negative height that no containment check handles well.
        const auto onScreen = [&](const QRectF &world) {
            const CanvasCamera &camera = canvas->camera;
            return QRectF(camera.worldToScreen(world.topLeft()), camera.worldToScreen(world.bottomRight())).normalized();
        };
        // Reads the camera and the preview rectangle on each try, since both can still change
        // while the editor lays itself out and frames the tag.
        const auto shown = [&] {
            const QRectF view(canvas->rect());
            const QRectF fixture = onScreen(editor->previewFixtureRect());
            return fixture.width() >= 24.0 && view.contains(fixture) && view.contains(onScreen(tag));
        };
        EXPECT_TRUE(VRO::test::waitUntil(shown, 3000))
            << "fixture " << onScreen(editor->previewFixtureRect()).width() << " px wide at "
            << onScreen(editor->previewFixtureRect()).x() << "," << onScreen(editor->previewFixtureRect()).y()
            << ", tag at " << onScreen(tag).x() << "," << onScreen(tag).y() << ", canvas " << canvas->width() << "x"
            << canvas->height();
        // The stand-in's grey outline is drawn within its place.
        const auto drawn = [&] {
            // The grabbed image is in device pixels and the canvas size in logical ones. With an
            // 800 wide canvas and a 1600 wide image the ratio is 2, and the fixture's place is
            // scaled by it.
            const QImage image = canvas->grabFramebuffer();
            const qreal ratio = image.width() / qreal(std::max(1, canvas->width()));
            const QRect place = QRectF(onScreen(editor->previewFixtureRect()).topLeft() * ratio,
                                       onScreen(editor->previewFixtureRect()).size() * ratio)
                                    .toAlignedRect()
                                    .adjusted(-2, -2, 2, 2)
                                    .intersected(image.rect());
            // A pixel counts as grey when each channel lies from 105 to 151. The place is widened
            // by 2 pixels for an outline on its edge and then clipped to the image, so no pixel
            // outside it is read.
            int grey = 0;
            for (int y = place.top(); y <= place.bottom(); ++y)
                for (int x = place.left(); x <= place.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    grey += std::abs(c.red() - 128) < 24 && std::abs(c.green() - 128) < 24
                        && std::abs(c.blue() - 128) < 24;
                }
            // Forty matching pixels are asked for, so a few stray grey ones do not pass as an
            // outline.
            return grey >= 40;
        };
        EXPECT_TRUE(VRO::test::waitUntil(drawn, 3000)) << "no fixture drawn";
        // Closed before the next style is built and opened, so one style's editor is not left
        // standing for the following one.
        editor->close();
    }
}

// Presses Edit Style first with a selected object and then with none, and reads which object the
// preview state holds for the style.
TEST(DataTagsWindowWiring, EditingAStylePreviewsItOnTheSelection)
{
    Window w;
    Asset *style = w.style(QStringLiteral("Channel"));
    ASSERT_NE(w.activateTags(), nullptr);
    DataTagsWindow *window = w.window.windowParts().toolWindows->dataTagsWindow();
    RectangleObject *picked = w.target({0, 0});

    struct Case
    {
        const char *what;
        QList<DocumentObject *> selection;
        UniqueId previewed;
    };
    // The order matters: the empty selection follows the picked one, so the null id shows that the
    // earlier preview is dropped and not kept.
    const Case cases[] = {
        {"the first selected object", {picked}, picked->id()},
        {"nothing selected", {}, UniqueId::createNull()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w.window.activeCanvas()->setSelectedObjects(c.selection);
        window->editButton()->click();
        // The preview is looked up by the style's id, so each style has an entry of its own.
        EXPECT_EQ(DataTagPreviewState::instance()->previewObject(style->id()), c.previewed);
        ASSERT_NE(w.window.windowParts().toolWindows->assetEditor(), nullptr);
        EXPECT_EQ(w.window.windowParts().toolWindows->assetEditor()->currentAsset(), style);
    }

    // An id that names no asset opens nothing new.
    w.window.windowParts().toolWindows->editDataTagStyle(picked->id());
    // The id passed above belongs to a rectangle, which is no style, and the editor must keep what
    // it was showing.
    EXPECT_EQ(w.window.windowParts().toolWindows->assetEditor()->currentAsset(), style);
}

TEST(DataTagsWindowWiring, FromLibraryBringsTheLibraryForward)
{
    Window w;
    ads::CDockWidget *library = w.window.dockArrangement()->dock(QStringLiteral("dock-library"));
    ASSERT_NE(library, nullptr);
    // The library is closed first, because a dock already open would pass the final check without
    // the button doing anything.
    library->toggleView(false);
    ASSERT_TRUE(library->isClosed());
    ASSERT_NE(w.activateTags(), nullptr);
    w.window.windowParts().toolWindows->dataTagsWindow()->libraryButton()->click();
    EXPECT_FALSE(library->isClosed());
}

// A new user has no style of their own: From Library shows the starter
// styles in the user library, once, and the one picked there is the tool's.
TEST(DataTagsWindowWiring, FromLibraryOffersTheStarterStyles)
{
    Window w;
    ASSERT_NE(w.activateTags(), nullptr);
    DataTagsWindow *window = w.window.windowParts().toolWindows->dataTagsWindow();
    // Confirms that the document starts with no style, so whatever the tool ends on came from the
    // library.
    ASSERT_TRUE(window->currentStyle().isNull()) << "no style yet";
    UserLibraryStore *store = w.window.userLibraryStore();
    ASSERT_NE(store, nullptr);
    // Collects the names of the library's tag styles and sorts them. Repeated names are kept, so a
    // starter added twice makes the list longer and the comparison fails.
    const auto libraryStyles = [&] {
        QStringList names;
        for (const UserLibraryEntry &entry : store->entries())
            if (entry.type == QLatin1String("data-tag-style"))
                names << entry.name;
        names.sort();
        return names;
    };
    QStringList starters = DataTagStarter::styleNames();
    // Sorted in the same way, so that the order in the store does not matter.
    starters.sort();

    // The second press finds the starters already in the library and must leave the list as it was
    // while still showing one.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press == 0 ? "first press" : "second press");
        window->libraryButton()->click();
        EXPECT_EQ(libraryStyles(), starters) << "the nine starters, never twice";
        QListWidgetItem *shown = w.window.sidePanels().library()->itemList()->currentItem();
        ASSERT_NE(shown, nullptr) << "a starter is shown in the library";
        EXPECT_EQ(shown->data(LibraryRoles::ContentTypeRole).toString(), QStringLiteral("data-tag-style"));
        EXPECT_EQ(shown->data(LibraryRoles::SourceIdRole).toString(), QStringLiteral("global"));
        EXPECT_EQ(shown->text(), QStringLiteral("Channel")) << "the first starter";
    }

    // Picked in the library, it comes into the document as the tool's style.
    QListWidget *grid = w.window.sidePanels().library()->itemList();
    // Emits the list's own signal, as activating the row would, so the import runs through the
    // panel's usual path.
    emit grid->itemActivated(grid->currentItem());
    QCoreApplication::processEvents();
    // The document had no style before, so the last one can only be the one just brought in.
    Asset *picked = w.lastStyle();
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->name(), QStringLiteral("Channel"));
    EXPECT_EQ(DataTagsTool::activeStyle(), picked->id());
    EXPECT_EQ(window->currentStyle(), picked->id());
    // The box must show the style as well as hold its id, so its text is compared too.
    EXPECT_EQ(window->styleBox()->currentText(), picked->name());
}

// A search left in the library from before hides no style: From Library
// shows one whatever the panel last looked for.
TEST(DataTagsWindowWiring, FromLibraryShowsAStylePastTheLastSearch)
{
    Window w;
    ASSERT_NE(w.activateTags(), nullptr);
    LibraryPanel *panel = w.window.sidePanels().library();
    // The three searches run in one window, so each press also starts from whatever the press
    // before it left in the panel.
    for (const char *searched : {"Standard", "no such thing", "Channel"}) {
        SCOPED_TRACE(searched);
        panel->searchField()->setText(QString::fromLatin1(searched));
        w.window.windowParts().toolWindows->dataTagsWindow()->libraryButton()->click();
        QListWidgetItem *shown = panel->itemList()->currentItem();
        ASSERT_NE(shown, nullptr) << "a style is shown";
        // A list can keep a hidden row as its current item, so having a current item does not yet
        // mean that the user sees it.
        EXPECT_FALSE(shown->isHidden());
        EXPECT_EQ(shown->data(LibraryRoles::ContentTypeRole).toString(), QStringLiteral("data-tag-style"));
    }
}

// Tags two rectangles, then deletes one, undoes and redoes. After each step the count the window
// object reports, the count shown and the state of the button must agree.
TEST(DataTagsWindowWiring, TheDetachedCountFollowsTargetsAndUndo)
{
    Window w;
    Asset *style = w.style(QStringLiteral("Channel"));
    RectangleObject *a = w.target({0, 0});
    RectangleObject *b = w.target({500, 0});
    Ops::TagAllRequest request;
    request.style = style;
    request.targets = {a, b};
    // One tag is made for each of the two targets, so deleting one target can detach one tag at
    // most.
    Ops::tagAll(w.doc, request);
    ASSERT_NE(w.activateTags(), nullptr);
    DataTagsWindow *window = w.window.windowParts().toolWindows->dataTagsWindow();
    // Calls the method by its name through the meta-object system. The count starts at -1, so a
    // call that fails is not taken for a count of zero.
    auto invokedCount = [&] {
        int count = -1;
        EXPECT_TRUE(QMetaObject::invokeMethod(&w.window, "detachedDataTagCount", Q_RETURN_ARG(int, count)));
        return count;
    };

    struct Step
    {
        const char *what;
        std::function<void()> act;
        int detached;
    };
    // The id is kept apart from the object, because the deletion step needs it and goes by id.
    const UniqueId bId = b->id();
    // The steps build on each other and cannot be reordered: undo needs the deletion before it,
    // and redo needs the undo. The count runs 0, 1, 0, 1.
    const Step steps[] = {
        {"every tag has its target", [] {}, 0},
        {"a target is deleted",
         [&] {
             w.doc->openTransaction(QStringLiteral("Delete"));
             w.doc->removeObjects({bId});
             w.doc->commitTransaction();
         },
         1},
        {"undo brings the target back", [&] { w.doc->undo(); }, 0},
        {"redo deletes it again", [&] { w.doc->redo(); }, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(invokedCount(), s.detached);
        EXPECT_EQ(window->detachedCount(), s.detached);
        EXPECT_EQ(window->detachedButton()->isEnabled(), s.detached > 0);
    }

    // Detached Tags selects them on the active canvas.
    window->detachedButton()->click();
    const QList<DocumentObject *> selected = w.window.activeCanvas()->selectedObjects();
    // The last step left one target deleted, so exactly its tag is selected and the tag of the
    // other rectangle is not.
    ASSERT_EQ(selected.size(), 1);
    auto *tag = qobject_cast<DataTagInstance *>(selected.first());
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->isDetached());
}

TEST(DataTagsWindowWiring, ADoubleClickedStyleIsSelectedInTheOpenWindow)
{
    Window w;
    const UniqueId first = w.style(QStringLiteral("First"))->id();
    Asset *second = w.style(QStringLiteral("Second"));
    ASSERT_NE(w.activateTags(), nullptr);
    DataTagsWindow *window = w.window.windowParts().toolWindows->dataTagsWindow();
    // The first style is current, so the double click has to change both the tool and the window.
    ASSERT_EQ(window->currentStyle(), first);
    w.window.onActorDoubleClicked(second);
    EXPECT_EQ(DataTagsTool::activeStyle(), second->id());
    EXPECT_EQ(window->currentStyle(), second->id());
    EXPECT_EQ(window->styleBox()->currentText(), QStringLiteral("Second"));
}

// Leaves the first document with one style and one detached tag, then opens an empty one. The
// window must stay open and drop both, since neither belongs to the new document.
TEST(DataTagsWindowWiring, AnotherDocumentBringsItsOwnStylesAndCount)
{
    Window w;
    const UniqueId first = w.style(QStringLiteral("First"))->id();
    RectangleObject *target = w.target({0, 0});
    Ops::TagAllRequest request;
    request.style = qobject_cast<Asset *>(w.doc->objectById(first));
    request.targets = {target};
    Ops::tagAll(w.doc, request);
    w.doc->openTransaction(QStringLiteral("Delete"));
    w.doc->removeObjects({target->id()});
    // Removing the only target detaches its tag, which gives the first document a count of 1 to
    // lose in the switch.
    w.doc->commitTransaction();
    ASSERT_NE(w.activateTags(), nullptr);
    DataTagsWindow *window = w.window.windowParts().toolWindows->dataTagsWindow();
    ASSERT_EQ(window->detachedCount(), 1);
    ASSERT_EQ(window->currentStyle(), first);

    w.window.onNewDocument();
    QCoreApplication::processEvents();
    // The helper's document pointer still names the first document, so the comparison shows that
    // the window has moved on to another.
    ASSERT_NE(w.window.document(), w.doc);
    ASSERT_TRUE(qobject_cast<DataTagsTool *>(w.window.windowParts().follower->followed())) << "the tool stays through the switch";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->detachedCount(), 0);
    // The one row is the placeholder; the first document's style would have made itself known by
    // an id in the row's data.
    EXPECT_EQ(window->styleBox()->count(), 1);
    EXPECT_TRUE(window->styleBox()->itemData(0).toString().isEmpty()) << "only the placeholder";
}

} // namespace
