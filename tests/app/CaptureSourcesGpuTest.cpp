// The hidden capture canvas drawing a sheet on the GPU, no window.
#include "CaptureSourcesFixture.h"

#include "scene/data/document/Attribute.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>

using namespace VRO;

// A sheet captured as soon as it is made, its viewport's render never
// stored, shows what the viewport sees: not the placeholder of a render
// still waiting in the queue.
TEST(CaptureSourcesGpu, ASheetCapturedAtOnceShowsWhatItsViewportsSee)
{
    test::CaptureSourcesFixture f;
    f.sources.makeCanvas();
    auto *sheet = f.document.addObject<PaperProperties>();
    sheet->setCustomSize(420.0, 297.0);
    auto *sheetSpace =
        static_cast<GeneralSceneDescription *>(f.document.addObject(std::make_unique<GeneralSceneDescription>()));
    sheetSpace->paperSetupLink().setLink(sheet);

    auto vp = std::make_unique<Viewport>();
    vp->setSourceKind(QStringLiteral("2d"));
    vp->setSourceScale(10.0);
    vp->setSourceCenter({5000.0, 5000.0, 0.0});
    static_cast<AttributeFloat *>(vp->attributeByName(QStringLiteral("DPI")))->setValue(50.0);
    static_cast<AttributeInt *>(vp->attributeByName(QStringLiteral("BackgroundColor")))->setValue(0xFFFFFF);
    sheetSpace->addMember(vp.get());
    auto *viewport = static_cast<Viewport *>(f.document.addObject(std::move(vp)));

    // Filled and unstroked, under the middle half of the viewport's frame.
    const QColor red(0xD0, 0x20, 0x20);
    const QRectF shown = QRectF(viewport->paperToSourceWorld(QPointF(-500, -400)),
                                viewport->paperToSourceWorld(QPointF(500, 400)))
                             .normalized();
    auto rect = std::make_unique<RectangleObject>();
    rect->setLocation({shown.left(), shown.top(), 0.0});
    rect->setCorner2({shown.width(), shown.height(), 0.0});
    rect->appearance().fillColor.setValue(int(red.rgba()));
    rect->appearance().strokeWidth.setValue(0);
    f.design->addMember(rect.get());
    f.document.addObject(std::move(rect));
    f.sources.follow(); // as the window does once the document holds a viewport

    const QSize size(200, 150);
    const QImage image = f.sources.captureSheet(sheet, QRectF(-1000, -750, 2000, 1500), size, Qt::white);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), size);
    const QColor centre = image.pixelColor(size.width() / 2, size.height() / 2);
    const int distance =
        std::abs(centre.red() - red.red()) + std::abs(centre.green() - red.green()) + std::abs(centre.blue() - red.blue());
    EXPECT_LE(distance, 60) << "drawn " << centre.name().toStdString() << " where the rectangle is";
}
