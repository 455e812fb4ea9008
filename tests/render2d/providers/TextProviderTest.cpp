#include "ProviderTestSupport.h"

#include "../ReferenceScene.h"
#include "render2d/providers/TextLayout.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "tests/support/FifoReaderWatch.h"
#include "tests/support/FileNamingHtml.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

constexpr double kFontSu12 = 3048.0; // 12 pt of design text

void setString(DocumentObject *o, const char *name, const QString &value)
{
    static_cast<AttributeString *>(o->attributeByName(QLatin1String(name)))->setValue(value);
}

// An editor that records the calls the provider makes.
class FakeEditor : public InPlaceTextEditor
{
public:
    TextObject *editedObject() const override { return edited; }
    void begin(TextObject *text, const QPointF &point) override
    {
        if (edited && edited != text)
            finish(true);
        edited = text;
        lastPoint = point;
    }
    void finish(bool commit) override
    {
        if (!edited)
            return;
        commits += commit ? 1 : 0;
        edited = nullptr;
        Q_EMIT finished();
    }
    void applyCharFormatToAll(const QTextCharFormat &) override { ++formatCalls; }
    void applySelectionCharFormat(const QTextCharFormat &) override { ++formatCalls; }
    std::pair<int, int> saveSelection() const override { return {3, 7}; }
    void restoreSelection(int, int) override { ++formatCalls; }

    TextObject *edited = nullptr;
    QPointF lastPoint;
    int commits = 0;
    int formatCalls = 0;
};

class TextProviderTest : public ::testing::Test
{
protected:
    void TearDown() override { TextViewProvider::s_disableGreeking = false; }

    TextObject *text(const QString &html = QStringLiteral("<p>Hello</p>"))
    {
        auto *t = h.add<TextObject>();
        t->setRichText(html);
        t->setTextColor(int(0xFF000000u));
        t->setFontSize(0);
        t->setTopLeft({0, 0, 0});
        return t;
    }
    // A schedule cell's text: 12 pt in a box 10 font sizes wide.
    TextObject *cell()
    {
        TextObject *t = text(QStringLiteral("<p>Lighting Device</p>"));
        t->setWidth(10 * kFontSu12);
        t->setHeight(1.5 * kFontSu12);
        return t;
    }
    // A picture of a cell's whole box with its font at `fontPx` pixels.
    static void expectCellPicture(const QImage &image, double fontPx)
    {
        const double k = fontPx / kFontSu12;
        EXPECT_NEAR(image.width(), std::ceil(10 * kFontSu12 * k), 1.0);
        EXPECT_NEAR(image.height(), std::ceil(1.5 * kFontSu12 * k), 1.0);
    }
    TextViewProvider *provider(TextObject *t) { return qobject_cast<TextViewProvider *>(h.provider(t)); }
    // What the renderer does when it draws the record.
    void draw(TextObject *t, double scale)
    {
        Renderable2D *r = h.record(t);
        ASSERT_TRUE(r->rasterCallback);
        r->rasterCallback(scale);
    }

    ProviderHarness h;
};

TEST_F(TextProviderTest, TheProvisionalBoxFollowsTheFontSizeUntilTheFirstPainting)
{
    // An automatic side stands at the estimated extent of "Hello" (about
    // 2.5 font sizes wide, 1.2 high) until the glyphs are laid out.
    struct Case
    {
        double width, height;
    };
    const Case table[] = {{0, 0}, {50000, 0}, {0, 4000}, {50000, 4000}};
    for (const Case &c : table) {
        SCOPED_TRACE(c.width * 10 + c.height);
        TextObject *t = text();
        t->setWidth(c.width);
        t->setHeight(c.height);
        Renderable2D *r = h.record(t);
        if (c.width > 0) {
            EXPECT_NEAR(r->worldBounds.width(), c.width, 1e-6);
        } else {
            EXPECT_GT(r->worldBounds.width(), 1.5 * kFontSu12);
            EXPECT_LT(r->worldBounds.width(), 4 * kFontSu12);
        }
        if (c.height > 0) {
            EXPECT_NEAR(r->worldBounds.height(), c.height, 1e-6);
        } else {
            EXPECT_GT(r->worldBounds.height(), 0.8 * kFontSu12);
            EXPECT_LT(r->worldBounds.height(), 2 * kFontSu12);
        }
        EXPECT_TRUE(r->textureImage.isNull());
        EXPECT_TRUE(r->rasterPending);
        EXPECT_TRUE(r->rasterEveryPass);
        EXPECT_TRUE(r->textureIsInk);
        EXPECT_EQ(r->textDocument, nullptr);
        EXPECT_FALSE(r->textEditing);

        draw(t, 1.0);
        EXPECT_FALSE(r->textureImage.isNull());
        if (c.height > 0) {
            EXPECT_NEAR(r->worldBounds.height(), c.height, 1e-6);
        } else {
            EXPECT_LT(r->worldBounds.height(), 2 * kFontSu12);
        }
        if (c.width > 0) {
            EXPECT_NEAR(r->worldBounds.width(), c.width, 1e-6);
        } else {
            EXPECT_LT(r->worldBounds.width(), 8 * kFontSu12);
        }
    }
}

TEST_F(TextProviderTest, TheTextureFollowsTheZoomWithGreekingAndHysteresis)
{
    TextObject *t = text();
    TextViewProvider *p = provider(t);
    Renderable2D *r = h.record(t);
    // The on-screen font is fontSu x scale pixels.
    struct Step
    {
        const char *name;
        double scale;
        bool disableGreeking;
        bool greeked;
        double texturePx; // 0: the 1 x 1 placeholder
    };
    const Step steps[] = {
        {"1.5 px is greeked", 1.5 / kFontSu12, false, true, 0},
        {"2 px paints at the 12 px floor", 2.0 / kFontSu12, false, false, 12},
        {"scale 0 paints at 192 px", 0.0, false, false, 192},
        {"300 px paints", 300.0 / kFontSu12, false, false, 300},
        {"+20 % keeps", 360.0 / kFontSu12, false, false, 300},
        {"+30 % repaints", 390.0 / kFontSu12, false, false, 390},
        {"zooming out keeps", 100.0 / kFontSu12, false, false, 390},
        {"the ceiling is 1536 px", 9000.0 / kFontSu12, false, false, 1536},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        TextViewProvider::s_disableGreeking = s.disableGreeking;
        draw(t, s.scale);
        EXPECT_EQ(p->isGreeked(), s.greeked);
        if (s.greeked) {
            EXPECT_EQ(r->textureImage.size(), QSize(1, 1));
            // No fill: the text colour at 35 % alpha.
            EXPECT_NEAR(r->textureImage.pixelColor(0, 0).alphaF(), 0.35, 0.01);
            EXPECT_EQ(p->lastTexturePx(), 0.0);
        } else {
            EXPECT_DOUBLE_EQ(p->lastTexturePx(), s.texturePx);
            // The painted font's pixels per 3048 scene units, and at most 1 px per scene unit.
            const double k = std::min(1.0, s.texturePx / kFontSu12);
            EXPECT_NEAR(r->textureImage.width(), std::ceil(r->worldBounds.width() * k), 1.0);
        }
    }
    // With greeking off the same small text paints at the floor.
    t->setFontSize(12); // a change returns the record to empty
    TextViewProvider::s_disableGreeking = true;
    draw(t, 1.5 / kFontSu12);
    EXPECT_FALSE(p->isGreeked());
    EXPECT_DOUBLE_EQ(p->lastTexturePx(), 12);
}

TEST_F(TextProviderTest, TheTextureHoldsThePixelsTheTextCoversOnScreen)
{
    // The whole texture is what the cell's box covers on screen.
    TextObject *t = cell();
    TextViewProvider *p = provider(t);
    Renderable2D *r = h.record(t);
    struct Step
    {
        const char *name;
        double scale;   // 0: the 3D scene's request, no zoom
        double texturePx;
    };
    const Step steps[] = {
        {"a sheet at fit, 5 px on screen, paints at the floor", 5.0 / kFontSu12, 12},
        {"small text paints at twice its size: 7 px keeps 12", 7.0 / kFontSu12, 12},
        {"zooming in repaints sharper", 20.0 / kFontSu12, 40},
        {"and again", 60.0 / kFontSu12, 120},
        {"zooming out keeps", 20.0 / kFontSu12, 120},
        {"the 3D scene asks for its base size", 0.0, 192},
        {"the screen does not hold the base size", 15.0 / kFontSu12, 30},
        {"the base size again", 0.0, 192},
        {"from half the base up the screen keeps it", 100.0 / kFontSu12, 192},
        {"beyond the base the screen repaints at its size", 400.0 / kFontSu12, 400},
        {"and the 3D scene keeps what is finer", 0.0, 400},
        {"as does the screen after it", 300.0 / kFontSu12, 400},
        {"and on zooming out to a quarter", 100.0 / kFontSu12, 400},
        {"well out it repaints at what it shows", 40.0 / kFontSu12, 80},
        {"as far out as the sheet at fit", 5.0 / kFontSu12, 12},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        draw(t, s.scale);
        ASSERT_FALSE(p->isGreeked());
        EXPECT_DOUBLE_EQ(p->lastTexturePx(), s.texturePx);
        expectCellPicture(r->textureImage, s.texturePx);
    }
}

// The 3D scene keeps its own copy of a text at the base size: painted
// apart, it leaves the texture the plan shows as it was.
TEST_F(TextProviderTest, TheSceneCopyIsPaintedApartFromThePlansTexture)
{
    TextObject *t = cell();
    TextViewProvider *p = provider(t);
    Renderable2D *r = h.record(t);
    ASSERT_TRUE(r->pictureCallback);
    draw(t, 15.0 / kFontSu12);
    const qint64 shown = r->textureImage.cacheKey();
    expectCellPicture(r->pictureCallback(0.0), 192);
    EXPECT_EQ(r->textureImage.cacheKey(), shown);
    EXPECT_DOUBLE_EQ(p->lastTexturePx(), 30);
    draw(t, 15.0 / kFontSu12);
    EXPECT_EQ(r->textureImage.cacheKey(), shown) << "the plan does not repaint after it";

    draw(t, 400.0 / kFontSu12);
    EXPECT_TRUE(r->pictureCallback(0.0).isNull()) << "the plan's is finer: the scene takes that";
    draw(t, 1.0 / kFontSu12);
    ASSERT_TRUE(p->isGreeked());
    const qint64 greekBlock = r->textureImage.cacheKey();
    expectCellPicture(r->pictureCallback(0.0), 192);
    EXPECT_EQ(r->textureImage.cacheKey(), greekBlock) << "the plan keeps its greek block";

    // Over a fill the record's flag tells the scene the picture is no ink,
    // which a greek block's does not: the record is painted as ever.
    t->appearance().isClosed.setValue(true);
    t->appearance().fillType.setValue(0);
    t->appearance().fillColor.setValue(int(0xFFF0E8D0u));
    t->appearance().fillOpacity.setValue(1.0);
    draw(t, 1.0 / kFontSu12);
    ASSERT_TRUE(p->isGreeked());
    EXPECT_TRUE(r->pictureCallback(0.0).isNull());
}

// A view that names its scale keeps the picture it takes: one from a plan
// painted far finer is painted again at that scale, a close one is shared.
TEST_F(TextProviderTest, AViewAtItsOwnScaleTakesNoTextureMuchFinerThanItShows)
{
    TextObject *t = cell();
    Renderable2D *r = h.record(t);
    ASSERT_TRUE(r->pictureCallback);
    draw(t, 400.0 / kFontSu12);
    const qint64 plan = r->textureImage.cacheKey();
    struct Case
    {
        const char *name;
        double fontPx;  // the view's scale, in pixels of the font
        double painted; // the picture's font, 0 where the plan's is shared
    };
    const Case cases[] = {{"a capture showing the text small", 30, 60},
                          {"one at a tenth", 40, 80},
                          {"one at half", 200, 0},
                          {"one at the plan's", 400, 0},
                          {"one at a third, small text painted twice over up to the base", 130, 192}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = r->pictureCallback(c.fontPx / kFontSu12);
        if (c.painted > 0)
            expectCellPicture(picture, c.painted);
        else
            EXPECT_TRUE(picture.isNull());
        EXPECT_EQ(r->textureImage.cacheKey(), plan) << "the plan keeps its texture";
    }
}

// Exports paint at their own resolution, whatever the screen painted.
TEST_F(TextProviderTest, ExportsPaintAtTheirOwnResolution)
{
    const auto place = [this] {
        TextObject *t = text(QStringLiteral("<p>Address 1.106</p>"));
        t->setFontFamily(QStringLiteral("DejaVu Sans"));
        t->setWidth(8 * kFontSu12);
        t->setHeight(1.5 * kFontSu12);
        return t;
    };
    const QRectF world(0, 0, 8 * kFontSu12, 1.5 * kFontSu12);
    struct Case
    {
        const char *name;
        int imageWidth; // pixels across the box: 12 pt reads at width / 8 px
    };
    const Case cases[] = {{"a 150 dpi sheet", 600}, {"a 300 dpi sheet", 1600}, {"a 600 dpi sheet", 3200}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QSize size(c.imageWidth, int(c.imageWidth * 1.5 / 8));
        TextObject *fresh = place();
        const QSet<UniqueId> freshOnly{fresh->id()};
        const QImage direct = h.renderer.rasterize(world, size, Qt::white, &freshOnly);
        TextObject *seen = place();
        draw(seen, 5.0 / kFontSu12); // the sheet at fit on screen
        ASSERT_LT(h.record(seen)->textureImage.width(), 200);
        const QSet<UniqueId> seenOnly{seen->id()};
        const QImage exported = h.renderer.rasterize(world, size, Qt::white, &seenOnly);
        EXPECT_GE(h.record(seen)->textureImage.width(), c.imageWidth - 1) << "a texel or more to an image pixel";
        EXPECT_EQ(exported, direct) << "the export is the same as one made before the screen painted";
        draw(seen, 5.0 / kFontSu12);
        EXPECT_LT(h.record(seen)->textureImage.width(), 200) << "the screen does not keep the export's texture";
    }
}

TEST_F(TextProviderTest, AGreekedAutomaticBoxUploadsItsEstimatedQuad)
{
    TextObject *t = text();
    Renderable2D *r = h.record(t);
    const QRectF provisional = r->worldBounds;
    // The renderer uploaded the provisional quad before it got to the
    // request (a frame whose budget was spent, or a zoom in progress).
    r->buffersDirty = false;
    draw(t, 1.5 / kFontSu12);
    ASSERT_TRUE(provider(t)->isGreeked());
    const double quadWidth = r->textureQuad[1].x() - r->textureQuad[0].x();
    EXPECT_GT(quadWidth, 0.0);
    EXPECT_NEAR(quadWidth, provisional.width(), 1e-6) << "the greek block covers the box that is selected";
    EXPECT_EQ(r->worldBounds, provisional) << "the world path is left as it was";
    EXPECT_TRUE(r->buffersDirty) << "the quad travels with the buffers, so they are uploaded again";
}

TEST_F(TextProviderTest, AZeroLengthDimensionsLabelBoxHugsItsText)
{
    // Both measured points in one place: the label reads "0.0" or "R0.0",
    // about two font sizes wide. Its box is what selecting the dimension
    // outlines, before the first painting, once painted at a drawing scale
    // and when too small to read.
    const auto place = [this](int kind) -> DimensionObject * {
        if (kind == 2) {
            auto *radius = h.add<DimensionRadiusObject>();
            radius->setArcPoint({0, 0, 0});
            radius->buildChildren(&h.doc);
            return radius;
        }
        DimensionLinearObject *linear = kind == 0 ? h.add<DimensionLinearObject>() : h.add<DimensionAlignedObject>();
        linear->setPoint1({0, 0, 0});
        linear->setPoint2({0, 0, 0});
        linear->setLinePoint({0, 0, 0});
        linear->buildChildren(&h.doc);
        return linear;
    };
    // Screen pixels per scene unit of a 96 dpi screen showing 1 : n.
    const auto atScale = [](double n) { return 0.1 / n * 96.0 / 25.4; };
    const struct
    {
        const char *name;
        double scale;
    } scales[] = {{"1:1", atScale(1)}, {"1:50", atScale(50)}, {"1:100", atScale(100)}, {"1:1000, greeked", atScale(1000)}};
    const char *kinds[] = {"linear", "aligned", "radius"};
    for (int kind = 0; kind < 3; ++kind) {
        for (const auto &s : scales) {
            SCOPED_TRACE(std::string(kinds[kind]) + " at " + s.name);
            DimensionObject *dimension = place(kind);
            TextObject *label = dimension->labelObject();
            ASSERT_NE(label, nullptr);
            Renderable2D *r = h.record(label);
            ASSERT_NE(r, nullptr);
            const auto expectHugs = [&](const char *when) {
                SCOPED_TRACE(when);
                EXPECT_GT(r->worldBounds.width(), 0.5 * kFontSu12);
                EXPECT_LT(r->worldBounds.width(), 3 * kFontSu12);
                EXPECT_GT(r->worldBounds.height(), 0.5 * kFontSu12);
                EXPECT_LT(r->worldBounds.height(), 2 * kFontSu12);
            };
            expectHugs("before the first painting");
            draw(label, s.scale);
            expectHugs("painted");
        }
    }
}

TEST_F(TextProviderTest, TexturesAreCappedAtTheirSideLimit)
{
    TextObject *t = text();
    t->setWidth(100000);
    t->setHeight(1000);
    // 0.01 px per unit covers 1000 px on screen, 30 px fonts painted at twice that.
    const struct
    {
        double scale;
        int width;
    } cases[] = {{0.0, 4096}, {0.01, 2000}, {0.05, 4096}, {1.0, 4096}, {50.0, 4096}};
    for (const auto &[scale, width] : cases) {
        SCOPED_TRACE(scale);
        t->setTopLeft({scale, 0, 0}); // a change: the next request paints again
        draw(t, scale);
        EXPECT_NEAR(h.record(t)->textureImage.width(), width, 1);
        EXPECT_LE(h.record(t)->textureImage.height(), 4096);
    }
}

// A text's texture follows its size on screen however small the text is in
// the scene: text 0.35 mm tall (3.5 units) drawn in millimetres reads as
// crisply as the same drawing in metres, and a 1 pt text zoomed far in is
// held at the side limit, not at one pixel per unit.
TEST_F(TextProviderTest, TinyTextsArePaintedAtTheirSizeOnScreen)
{
    const struct
    {
        const char *name;
        double fontSu;
        double width, height;
        double scale;
        double texturePx; // the font's size in the texture
        QSize size;
    } cases[] = {
        {"0.35 mm text 20 px on screen, painted at twice", 3.5, 35, 5, 20 / 3.5, 40, {400, 58}},
        {"and 100 px on screen", 3.5, 35, 5, 100 / 3.5, 192, {1920, 275}},
        {"and 1000 px on screen", 3.5, 35, 5, 1000 / 3.5, 1000, {4096, 586}},
        {"the 3D scene's base size", 3.5, 35, 5, 0.0, 192, {1920, 275}},
        {"1 pt text zoomed in twice", 254, 2000, 400, 2.0, 508, {4000, 800}},
        {"and forty times, at the side limit", 254, 2000, 400, 40.0, 1536, {4096, 820}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TextObject *t = text();
        t->setFontSize(c.fontSu / 254.0);
        t->setWidth(c.width);
        t->setHeight(c.height);
        draw(t, c.scale);
        EXPECT_DOUBLE_EQ(provider(t)->lastTexturePx(), c.texturePx);
        const QSize got = h.record(t)->textureImage.size();
        EXPECT_NEAR(got.width(), c.size.width(), 1);
        EXPECT_NEAR(got.height(), c.size.height(), 1);
    }
}

// A tab advances by a step of the text's own size: a fixed step in scene
// units put the next word of a text 0.35 mm tall two dozen letters away and
// left none between the words of the same text drawn in metres.
TEST_F(TextProviderTest, TabsStepWithTheTextsSize)
{
    for (const double fontSu : {3.5, 31.75, 3048.0, 3500.0}) {
        SCOPED_TRACE(fontSu);
        TextObject *t = text(QStringLiteral("<p>a<span style=\"white-space:pre\">\t</span>b</p>"));
        t->setFontSize(fontSu / 254.0);
        draw(t, 20 / fontSu);
        const QTextDocument *layout = provider(t)->layoutDocument();
        ASSERT_NE(layout, nullptr);
        ASSERT_EQ(layout->toPlainText(), QStringLiteral("a\tb"));
        const QTextLayout *line = layout->begin().layout();
        ASSERT_GT(line->lineCount(), 0);
        const double gap = line->lineAt(0).cursorToX(2) - line->lineAt(0).cursorToX(1);
        const double em = TextLayout::scenePixelSize(fontSu / 254.0);
        EXPECT_GE(gap, 1.0 * em);
        EXPECT_LE(gap, 4.0 * em);
    }
}

TEST_F(TextProviderTest, PaperTextLaysOutInPrintedPoints)
{
    auto *part = h.add<Asset>();
    static_cast<AttributeBool *>(part->attributeByName(QStringLiteral("IsTitleBlockPart")))->setValue(true);
    TextObject *t = text();
    t->parentAssetLink().setLink(part);
    Q_EMIT t->objectChanged();
    TextViewProvider *p = provider(t);
    EXPECT_DOUBLE_EQ(p->canvasFactor(), 1.0 / 72.0);
    // The provisional box is one printed line of the text.
    EXPECT_GT(h.record(t)->worldBounds.height(), 0.8 * kFontSu12 / 72.0);
    EXPECT_LT(h.record(t)->worldBounds.height(), 2 * kFontSu12 / 72.0);
    draw(t, 1000.0);
    // 72 texture pixels per scene unit at most.
    EXPECT_LE(h.record(t)->textureImage.height(), std::ceil(h.record(t)->worldBounds.height() * 72.0) + 1);
}

TEST_F(TextProviderTest, TagTextsLayOutWithTheirFieldsResolved)
{
    auto *target = h.add<TextObject>();
    target->setLabel(QStringLiteral("Spot 7"));
    auto *tag = h.add<DataTagInstance>();
    tag->targetLink().setLink(target);
    struct Case
    {
        const char *html;
        bool inTag;
        const char *shown;
    };
    const Case cases[] = {
        {"<p>{object.@name}</p>", true, "Spot 7"},
        {"<p>{object.@name}</p>", false, "{object.@name}"},
        {"<p>No fields</p>", true, "No fields"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html);
        TextObject *t = text(QString::fromUtf8(c.html));
        if (c.inTag)
            tag->addChild(t);
        draw(t, 1.0);
        ASSERT_NE(provider(t)->layoutDocument(), nullptr);
        EXPECT_EQ(provider(t)->layoutDocument()->toPlainText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(t->richText(), QString::fromUtf8(c.html)) << "the stored text keeps its tokens";
    }
}

TEST_F(TextProviderTest, TheVerticalAnchorPlacesTheBoxOrTheTextInIt)
{
    for (const int anchor : {-1, 0, 1, 2, 7}) {
        SCOPED_TRACE(anchor);
        TextObject *t = text();
        t->setVerticalAnchor(anchor);
        t->setTopLeft({0, 10000, 0});
        draw(t, 1.0);
        const QRectF box = h.record(t)->worldBounds;
        const double a = std::clamp(anchor, 0, 2) * 0.5;
        EXPECT_NEAR(box.top(), 10000 - a * box.height(), 1e-6);
    }
}

// Which image columns hold ink.
std::pair<int, int> inkColumns(const QImage &image)
{
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// A tag's field shows its whole text at the style's size: where its box is
// too narrow the text stays on one line and the box grows about the text's
// alignment; other boxed texts wrap and keep their box.
TEST_F(TextProviderTest, TagFieldsTooWideForTheirBoxKeepTheirWholeTextOnOneLine)
{
    auto *target = h.add<TextObject>();
    auto *tag = h.add<DataTagInstance>();
    tag->targetLink().setLink(target);
    struct Case
    {
        const char *name;
        const char *value;
        const char *html;
        bool inTag;
        int alignment;
        bool grows;
    };
    const Case cases[] = {
        {"a three-digit address, centred", "1.106", "<p>{object.@name}</p>", true, 1, true},
        {"a long field, left", "Universe 12.106", "<p>{object.@name}</p>", true, 0, true},
        {"a long field, right", "Universe 12.106", "<p>{object.@name}</p>", true, 2, true},
        {"a field that fits", "7", "<p>{object.@name}</p>", true, 1, false},
        {"plain text wrapped in a box", "", "<p>Universe 12.106</p>", false, 1, false},
    };
    constexpr double kWidth = 84.0;
    constexpr double kSize = 30.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        target->setLabel(QString::fromUtf8(c.value));
        TextObject *t = text(QString::fromUtf8(c.html));
        t->setFontSize(kSize / 3.5277777777777777);
        t->setWidth(kWidth);
        t->setHeight(kSize);
        t->setAlignment(c.alignment);
        t->setVerticalAnchor(1);
        t->setTopLeft({-42, -15, 0});
        if (c.inTag)
            tag->addChild(t);
        draw(t, 40.0);
        const QTextDocument *layout = provider(t)->layoutDocument();
        ASSERT_NE(layout, nullptr);
        const QRectF box = h.record(t)->worldBounds;
        if (!c.grows) {
            EXPECT_NEAR(box.width(), kWidth, 1e-6);
            // Lines wrapped past the box are drawn, the box growing down to
            // them; one line is never cut by a box lower than its leading.
            const int lines = layout->begin().layout()->lineCount();
            const bool wraps = lines > 1;
            EXPECT_NEAR(box.height(), wraps ? provider(t)->canvasFactor() * layout->size().height() : kSize, 1e-6)
                << lines << " lines";
            continue;
        }
        EXPECT_EQ(layout->begin().layout()->lineCount(), 1) << "not wrapped";
        const double natural = provider(t)->canvasFactor() * layout->idealWidth();
        ASSERT_GT(natural, kWidth) << "the case needs a text wider than its box";
        EXPECT_NEAR(box.width(), natural, 1e-6);
        const double anchorX[3] = {box.left(), box.center().x(), box.right()};
        const double styleX[3] = {-42.0, 0.0, 42.0};
        EXPECT_NEAR(anchorX[c.alignment], styleX[c.alignment], 1e-6) << "grown about its alignment";
        EXPECT_GE(box.height(), kSize - 1e-6);
        // Every glyph is inside the texture: no ink on its outer columns.
        const auto [first, last] = inkColumns(h.record(t)->textureImage);
        EXPECT_GT(first, 0);
        EXPECT_LT(last, h.record(t)->textureImage.width() - 1);
    }
}

TEST_F(TextProviderTest, AlignmentIsClampedAndBlocksMetadataAlignsParagraphs)
{
    struct Case
    {
        int alignment;
        const char *blocks;
        char expected; // l, c or r: where the ink sits in a wide box
    };
    const Case table[] = {
        {-1, "", 'l'},
        {0, "", 'l'},
        {1, "", 'c'},
        {7, "", 'r'},
        {0, R"([{"index":0,"alignment":"c"}])", 'c'},
        {0, R"([{"index":0,"alignment":"C"}])", 'l'},
        {0, R"([{"index":3,"alignment":"r"}])", 'l'},
        {2, R"([{"index":0,"alignment":"l"}])", 'l'},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(std::string(1, c.expected) + " " + c.blocks);
        TextObject *t = text(QStringLiteral("<p>Hi</p>"));
        t->setWidth(100000);
        t->setHeight(4000);
        t->setAlignment(c.alignment);
        setString(t, "BlocksMetadata", QString::fromUtf8(c.blocks));
        draw(t, 0.01);
        const QImage &image = h.record(t)->textureImage;
        const auto [first, last] = inkColumns(image);
        ASSERT_LE(first, last);
        const double middle = (first + last) / 2.0 / image.width();
        if (c.expected == 'l') {
            EXPECT_LT(middle, 0.1);
        } else if (c.expected == 'c') {
            EXPECT_NEAR(middle, 0.5, 0.05);
        } else {
            EXPECT_GT(middle, 0.9);
        }
    }
}

TEST_F(TextProviderTest, ListsBoldAndRunsFollowTheObject)
{
    TextObject *t = text(QStringLiteral("<ul><li>one</li><li>two <span style=\"font-weight:400\">three</span></li></ul>"));
    TextViewProvider *p = provider(t);
    struct Case
    {
        int listType;
        bool numbered, bulleted;
    };
    for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}}) {
        SCOPED_TRACE(c.listType);
        t->setListType(c.listType);
        t->setFontBold(true);
        draw(t, 0.1);
        QTextDocument *doc = p->layoutDocument();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            QTextList *list = b.textList();
            EXPECT_EQ(list != nullptr, c.numbered || c.bulleted);
            if (list) {
                EXPECT_EQ(list->format().style(), c.numbered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
            }
            for (auto it = b.begin(); !it.atEnd(); ++it)
                EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Bold);
        }
    }

    struct Run
    {
        const char *json;
        int stretch; // expected on the first character, 0 for none
        double tracking;
    };
    const Run runs[] = {
        {R"([{"start":0,"length":2,"stretch":10}])", 50, 0},
        {R"([{"start":0,"length":2,"stretch":500}])", 200, 0},
        {R"([{"start":0,"length":2,"stretch":0,"tracking":0}])", 0, 0},
        {R"([{"start":0,"length":2,"tracking":120}])", 0, 120},
        {R"([{"start":0,"length":0,"stretch":120}])", 0, 0},
    };
    for (const Run &run : runs) {
        SCOPED_TRACE(run.json);
        setString(t, "RunsMetadata", QString::fromUtf8(run.json));
        draw(t, 0.1);
        const QTextCharFormat f = p->layoutDocument()->begin().begin().fragment().charFormat();
        EXPECT_EQ(f.hasProperty(QTextFormat::FontStretch) ? f.fontStretch() : 0, run.stretch);
        EXPECT_EQ(f.hasProperty(QTextFormat::FontLetterSpacing) ? f.fontLetterSpacing() : 0.0, run.tracking);
    }
}

TEST_F(TextProviderTest, DamagedMetadataAppliesNothingAndNeverFails)
{
    const char *hostile[] = {
        "{",
        "not json",
        R"({"start":0})",
        R"([1, "x", null, []])",
        R"([{"start":-5,"length":3,"stretch":120}])",
        R"([{"start":99999,"length":3,"stretch":120}])",
        R"([{"start":1,"length":2147483647,"tracking":50}])",
        R"([{"index":-1,"alignment":"c"},{"index":2147483647,"leftMargin":5}])",
        R"([{"index":0,"tabStops":["a",null,{}],"textIndent":"x"}])",
        R"([{"start":"0","length":"2","stretch":"120"}])",
    };
    for (const char *json : hostile) {
        SCOPED_TRACE(json);
        TextObject *t = text();
        setString(t, "RunsMetadata", QString::fromUtf8(json));
        setString(t, "BlocksMetadata", QString::fromUtf8(json));
        draw(t, 0.1);
        EXPECT_FALSE(h.record(t)->textureImage.isNull());
        EXPECT_EQ(provider(t)->layoutDocument()->toPlainText(), QStringLiteral("Hello"));
    }
}

TEST_F(TextProviderTest, EditingInPlaceHidesTheRecordAndCommitsAnOtherEditFirst)
{
    FakeEditor editor;
    TextObject *a = text();
    TextObject *b = text();
    TextViewProvider *pa = provider(a);
    TextViewProvider *pb = provider(b);
    EXPECT_EQ(pa->saveSelection(), (std::pair<int, int>{0, 0}));
    pa->beginEditing(); // without an editor
    EXPECT_FALSE(pa->isEditing());
    pa->setEditor(&editor);
    pb->setEditor(&editor);

    int started = 0;
    int finished = 0;
    QObject::connect(pa, &TextViewProvider::editingStarted, [&] { ++started; });
    QObject::connect(pa, &TextViewProvider::editingFinished, [&] { ++finished; });
    pa->beginEditing(QPointF(5, 6));
    EXPECT_TRUE(pa->isEditing());
    EXPECT_EQ(editor.edited, a);
    EXPECT_EQ(editor.lastPoint, QPointF(5, 6));
    EXPECT_FALSE(h.record(a)->visible);
    EXPECT_EQ(pa->saveSelection(), (std::pair<int, int>{3, 7}));
    pa->applyCharFormatToAll({});
    EXPECT_EQ(editor.formatCalls, 1);

    pb->beginEditing();
    EXPECT_EQ(editor.commits, 1);
    EXPECT_FALSE(pa->isEditing());
    EXPECT_TRUE(h.record(a)->visible);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(pb->isEditing());
    pa->applyCharFormatToAll({}); // a's edit is over
    EXPECT_EQ(editor.formatCalls, 1);

    editor.finish(false);
    EXPECT_FALSE(pb->isEditing());
    EXPECT_TRUE(h.record(b)->visible);
    EXPECT_EQ(finished, 1);
}

TEST_F(TextProviderTest, BoxedTextRastersLikeItsReferenceImage)
{
    TextObject *t = text(QStringLiteral("<p>VRO <span style=\"color:#c03020\">Quillet</span></p><p>Stage left</p>"));
    t->setTopLeft({1000, 1000, 0});
    t->setWidth(30000);
    t->setHeight(9000);
    t->setAlignment(1);
    t->setVerticalAnchor(1);
    t->setFontFamily(QStringLiteral("DejaVu Sans"));
    t->appearance().isClosed.setValue(true);
    t->appearance().fillType.setValue(0);
    t->appearance().fillColor.setValue(int(0xFFF0E8D0u));
    t->appearance().fillOpacity.setValue(1.0);
    t->appearance().strokeColor.setValue(int(0xFF203040u));
    t->appearance().strokeWidth.setValue(8);
    const QRectF world(0, 0, 32000, 11000);
    const QSize size(640, 220);
    const QImage image = h.renderer.rasterize(world, size, Qt::white, nullptr);
    const QString path = QStringLiteral(VRO_TEST_DATA_DIR "/render2d/providers_text.png");
    const QImage reference(path);
    const int differing = VRO::test::pixelsDifferingBy(image, reference, 24, 1);
    if (differing < 0 || differing > image.width() * image.height() / 500) {
        const QString actual = QDir::temp().filePath(QStringLiteral("providers_text_actual.png"));
        image.save(actual);
        ADD_FAILURE() << differing << " pixels differ from " << path.toStdString() << "; this run's image is "
                      << actual.toStdString();
    }
    EXPECT_EQ(image.pixelColor(40, 40), QColor(0xF0, 0xE8, 0xD0)); // box fill, off the glyphs
    EXPECT_EQ(image.pixelColor(630, 210), QColor(Qt::white));      // outside the box
}

} // namespace

// A text's rich text comes from the file: the backgrounds, images and style
// sheets it names are never read while it is laid out and drawn, so a text
// naming a pipe or a device cannot stall the plan.
TEST_F(TextProviderTest, FilesNamedInTheRichTextAreNeverOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("named.png"));
    for (const test::FileNamingHtml &c : test::htmlNamingFile(pipe)) {
        SCOPED_TRACE(c.what);
        test::FifoReaderWatch watch(pipe);
        ASSERT_TRUE(watch.made());
        TextObject *t = text(c.html);
        ASSERT_NO_FATAL_FAILURE(draw(t, 1.0));
        EXPECT_FALSE(h.record(t)->textureImage.isNull());
        EXPECT_FALSE(watch.opened());
    }
}

TEST_F(TextProviderTest, FontSizesBeyondAnyPixelSizeStillPaint)
{
    // A damaged file or a script can hold any number as a size.
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double fontSize;
        const char *html;
    } cases[] = {
        {1e300, "<p>Hello</p>"},
        {inf, "<p>Hello</p>"},
        {1e12, "<p>Hello</p>"},
        {0, "<p><span style='font-size:1e300pt'>big</span> small</p>"},
        {0, "<p><span style='font-size:99999999999pt'>big</span></p>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fontSize);
        SCOPED_TRACE(c.html);
        TextObject *t = text(QString::fromLatin1(c.html));
        t->setFontSize(c.fontSize);
        for (const double scale : {1e-9, 1.0 / kFontSu12, 1.0}) {
            t->setTopLeft({scale, 0, 0}); // a change: the next request paints again
            draw(t, scale);
        }
        Renderable2D *r = h.record(t);
        ASSERT_NE(r, nullptr);
        EXPECT_LE(r->textureImage.width(), 4096);
        EXPECT_LE(r->textureImage.height(), 4096);
    }
}
