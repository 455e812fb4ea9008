// The appearance swatch: what it reads from its object, and how each state
// looks in both themes (grabs against reference images).
#include "ui/appearance/AppearanceSwatch.h"

#include "../UiTestSupport.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "storage/DocumentAssetStore.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>

#include <functional>
#include <memory>

using namespace VRO;

namespace {

// The PNG is encoded in memory, because the asset store's import takes encoded image bytes rather
// than a QImage. QBuffer writes straight into `bytes`, so the array is complete once the save
// returns.
QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every state the swatch tells apart, one swatch each, in one row.
struct Row
{
    // The order of the members matters. `type` is created from `doc`, so the document must come
    // first, and `strip` is destroyed before the store and the document, taking its child swatches
    // with it while what they point at still exists. `swatches` holds plain pointers and owns
    // nothing.
    Document doc;
    DocumentAssetStore store;
    ObjectType *type = doc.addObject<ObjectType>();
    QWidget strip;
    QList<AppearanceSwatch *> swatches;

    // Appends to the row, so the position in `swatches` is the order of the calls in the
    // constructor. The tests pick swatches by that index (1 is the solid fill, 2 the half opaque
    // one, 8 the linked fill), and a state inserted in the middle shifts them as well as the
    // reference images.
    AppearanceSwatch *add(AppearanceSwatch::Mode mode, SceneObject2D *object, bool mixed = false)
    {
        auto *swatch = new AppearanceSwatch(mode, &strip);
        swatch->setFixedSize(32, 32);
        swatch->setAssetStore(&store);
        swatch->setSource(object);
        swatch->setMixed(mixed);
        strip.layout()->addWidget(swatch);
        swatches << swatch;
        return swatch;
    }

    // Runs `set` before returning, so a lambda that captures local variables by reference is fine
    // here. The rectangle belongs to `doc`, and the swatch that takes it as its source sees the
    // finished appearance.
    RectangleObject *rect(const std::function<void(Appearance2D &)> &set)
    {
        RectangleObject *r = Ops::drawRectangle(&doc, QPointF(0, 0), QPointF(10, 10));
        set(r->appearance());
        return r;
    }

    Row()
    {
        // The layout has to be installed before the first `add`, which dereferences
        // `strip.layout()`.
        auto *layout = new QHBoxLayout(&strip);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        QImage image(16, 16, QImage::Format_RGB32);
        // The yellow diagonal on blue makes the scaling and placing of the texture visible in the
        // grab; an image of one colour would look like a solid fill.
        image.fill(QColor(30, 120, 220));
        for (int i = 0; i < 16; ++i)
            image.setPixelColor(i, i, Qt::yellow);
        const QString textureId = store.importImageData(pngOf(image), QStringLiteral("tex"));
        // Colours are stored as a signed int holding 0xAARRGGBB. The cast keeps the bits, and
        // readers convert back through QRgb.
        type->setFillColour(int(0xff20c040u));
        type->setStrokeColour(int(0xffd04020u));

        add(AppearanceSwatch::Fill, nullptr); // no source: outline only
        add(AppearanceSwatch::Fill, rect([](Appearance2D &a) { a.fillColor.setValue(int(0xffe03030u)); }));
        add(AppearanceSwatch::Fill, rect([](Appearance2D &a) {
                a.fillColor.setValue(int(0xffe03030u));
                a.fillOpacity.setValue(0.5);
            }));
        add(AppearanceSwatch::Fill, rect([](Appearance2D &a) {
                a.fillType.setValue(2);
                a.fillGradient.setValue(GradientSpec::makeDefault(Qt::blue, Qt::yellow).toJson());
            }));
        add(AppearanceSwatch::Fill, rect([&](Appearance2D &a) {
                a.fillType.setValue(1);
                a.fillTextureId.setValue(textureId);
                a.fillTextureFit.setValue(3);
            }));
        add(AppearanceSwatch::Fill, rect([](Appearance2D &a) {
                a.fillType.setValue(1);
                a.fillTextureId.setValue(QStringLiteral("no-such-asset"));
            }));
        TextObject *open = Ops::drawText(&doc, QRectF(0, 0, 10, 10), QStringLiteral("t"));
        // An open text object has no fill to show, whatever its fill colour is.
        open->appearance().isClosed.setValue(false);
        add(AppearanceSwatch::Fill, open); // no fill
        LineObject *weightless = Ops::drawLine(&doc, QPointF(0, 0), QPointF(1, 0));
        weightless->appearance().strokeWidth.setValue(0.0);
        add(AppearanceSwatch::Stroke, weightless); // no stroke
        // One rectangle feeds two swatches, so the fill and the stroke are both read through the
        // same type link. The flags ask for the type's colours and the link supplies them, and
        // both are in place before the swatches take the object.
        RectangleObject *linked = rect([](Appearance2D &a) {
            a.useClassFillColor.setValue(true);
            a.useClassStrokeColor.setValue(true);
            a.strokeWidth.setValue(1.0);
        });
        linked->objectTypeLink().setLink(type);
        add(AppearanceSwatch::Fill, linked);
        add(AppearanceSwatch::Stroke, linked);
        add(AppearanceSwatch::Stroke, rect([](Appearance2D &a) {
                a.strokeColor.setValue(int(0xff2060e0u));
                a.strokeWidth.setValue(0.6);
                a.strokeStyle.setValue(1);
            }),
            true); // mixed
        TextObject *text = Ops::drawText(&doc, QRectF(0, 0, 10, 10), QStringLiteral("t"));
        text->setTextColor(int(0x80e03030u));
        add(AppearanceSwatch::Text, text);
        // Gives the strip the size its layout asks for, so the grab has fixed dimensions: 12
        // swatches of 32 px, 11 gaps of 2 and two margins of 2 make 410 by 36.
        strip.adjustSize();
    }
};

} // namespace

TEST(AppearanceSwatch, ReadsTheEncodingsOfItsObject)
{
    Row row;
    // The stored colour is opaque 0xffe03030 with an opacity of 0.5, and 0.5 * 255 = 127.5 rounds
    // to the alpha of 128 expected below.
    AppearanceSwatch *half = row.swatches[2];
    // The opacity replaces the colour's own alpha.
    EXPECT_EQ(half->shownColor().rgba(), qRgba(0xe0, 0x30, 0x30, 128));
    // A linked solid fill keeps the type's colour and alpha.
    AppearanceSwatch *linkedFill = row.swatches[8];
    EXPECT_TRUE(linkedFill->isClassLinked());
    EXPECT_EQ(linkedFill->shownColor().rgba(), qRgba(0x20, 0xc0, 0x40, 255));

    // A gradient without stops shows the fill colour as the canvas does,
    // not what an earlier source left behind.
    RectangleObject *empty = row.rect([](Appearance2D &a) {
        // Selects the gradient type but leaves `fillGradient` as a new rectangle has it, which is
        // the case of a gradient without stops.
        a.fillType.setValue(2);
        a.fillColor.setValue(int(0xff40a0f0u));
    });
    // The red source is set first on purpose: if the second call left the old colour in place,
    // 0xe03030 would show instead of 0x40a0f0.
    AppearanceSwatch swatch(AppearanceSwatch::Fill);
    swatch.setSource(row.swatches[1]->source());
    swatch.setSource(empty);
    EXPECT_EQ(swatch.shownColor().rgba(), qRgba(0x40, 0xa0, 0xf0, 255));
    // The centre pixel lies well away from the outline, so the grab checks that the painted colour
    // agrees with `shownColor`.
    swatch.resize(32, 32);
    const QImage grabbed = swatch.grab().toImage();
    EXPECT_EQ(grabbed.pixelColor(16, 16).rgb(), QColor(0x40, 0xa0, 0xf0).rgb());
}

// The stroke preview's line: its width is five times the weight within
// 1.5 px and the inner height less 2, and unknown styles draw solid.
TEST(AppearanceSwatch, StrokeLineWidthIsBoundedAndUnknownStylesAreSolid)
{
    // The theme is set before the palette is read, since `panel` is the exact background expected
    // wherever a probe finds no line.
    ThemeManager::instance().setTheme("Light");
    const QColor panel = ThemeManager::instance().palette().panel;
    Document doc;
    // At five times the weight, 0.1 gives 0.5 px and is raised to 1.5, while 100 gives 500 px and
    // is cut to the height allowed. The last two rows share weight and probe, so the style alone
    // decides whether the point is inked.
    const struct
    {
        const char *label;
        double width;
        int style;
        QPoint probe;
        bool inked;
    } cases[] = {
        // 32 px swatch: the line runs at y 16 from x 2.5 to 29.5.
        {"hairline is 1.5 px: centre inked", 0.1, 0, {16, 16}, true},
        {"hairline is 1.5 px: 10 px off the centre blank", 0.1, 0, {16, 6}, false},
        {"heavy weight fills the inner height", 100, 0, {16, 6}, true},
        {"heavy weight stops 2 px inside it", 100, 0, {16, 1}, false},
        {"style 7 draws solid to the end", 1.0, 7, {26, 16}, true},
        {"dashed leaves its first gap there", 1.0, 1, {26, 16}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        RectangleObject *r = Ops::drawRectangle(&doc, QPointF(0, 0), QPointF(10, 10));
        r->appearance().strokeColor.setValue(int(0xffff0000u));
        r->appearance().strokeWidth.setValue(c.width);
        r->appearance().strokeStyle.setValue(c.style);
        AppearanceSwatch swatch(AppearanceSwatch::Stroke);
        swatch.resize(32, 32);
        swatch.setSource(r);
        const QColor seen = swatch.grab().toImage().pixelColor(c.probe);
        // Ink is judged by red minus green, which tolerates antialiasing and also tells red from a
        // light grey ground, where red alone is high too. A blank point must match the panel
        // exactly.
        if (c.inked) {
            EXPECT_GT(seen.red() - seen.green(), 100) << seen.name().toStdString();
        } else {
            EXPECT_EQ(seen.rgb(), panel.rgb()) << seen.name().toStdString();
        }
    }
}

TEST(AppearanceSwatch, EveryStateMatchesItsReferenceInBothThemes)
{
    for (const UiTheme::Palette &p : UiTheme::k_themes) {
        SCOPED_TRACE(p.name.data());
        // Set before the row is built, so construction and painting both happen under the theme
        // whose name picks the reference image.
        ThemeManager::instance().setTheme(p.name);
        Row row;
        row.strip.show();
        EXPECT_TRUE(matchesReference(&row.strip, QStringLiteral("appearance-swatches-") + QString::fromLatin1(p.name.data())));
    }
    // The theme manager is shared by the whole process, so the last theme of the loop would
    // otherwise carry over into later tests.
    ThemeManager::instance().setTheme("Light");
}
