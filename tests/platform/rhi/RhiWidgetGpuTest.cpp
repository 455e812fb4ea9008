#include "platform/rhi/Rhi.h"
#include "platform/rhi/RhiWidget.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>
#include <QtWidgets/private/qwidget_p.h>

using VRO::platform::RhiWidget;
using VRO::test::waitUntil;

namespace {

class Cleared : public RhiWidget
{
public:
    int frames = 0;

protected:
    void render(QRhiCommandBuffer *cb) override
    {
        cb->beginPass(renderTarget(), Qt::darkCyan, {1.0f, 0});
        cb->endPass();
        ++frames;
    }
};

// What the window's compositor is handed for the widget.
QRhiTexture *composed(QWidget *w)
{
    return QWidgetPrivate::get(w)->texture();
}

} // namespace

// A texture is handed to the compositor only at the widget's own size: one
// left at the old size (the widget was resized while its frame could not be
// drawn) would be shown stretched.
TEST(RhiWidgetGpu, TextureGoesToTheCompositorOnlyAtTheWidgetsSize)
{
    struct Case {
        const char *name;
        bool viaStack; // resized while on a hidden page, then shown by the stack
    };
    const Case cases[] = {{"resized while shown", false}, {"resized on a hidden page", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *stack = new QStackedWidget;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        auto *widget = new Cleared;
        auto *other = new QLabel(QStringLiteral("other page"));
        stack->addWidget(widget);
        stack->addWidget(other);
        window.resize(320, 240);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(waitUntil([&] { return widget->frames > 0 && composed(widget); }));

        if (c.viaStack)
            stack->setCurrentWidget(other);
        window.resize(480, 360);
        QApplication::processEvents();
        if (c.viaStack)
            stack->setCurrentWidget(widget);

        const QSize wanted = widget->size() * widget->devicePixelRatio();
        if (QRhiTexture *now = composed(widget)) {
            EXPECT_EQ(now->pixelSize(), wanted);
        }
        ASSERT_TRUE(waitUntil([&] { return composed(widget) && composed(widget)->pixelSize() == wanted; }));
    }
}

namespace {

// Changes its own target while a frame renders, as a canvas does when its
// renderer asks for samples in the target or a handler resizes it.
class Restless : public Cleared
{
public:
    std::function<void(Restless &)> duringFrame;

protected:
    void render(QRhiCommandBuffer *cb) override
    {
        Cleared::render(cb);
        if (duringFrame) {
            // Once: the next frame draws into the target as it now is.
            auto change = std::move(duringFrame);
            duringFrame = nullptr;
            change(*this);
        }
    }
};

} // namespace

// A grab reads back only the target its frame drew into: one dropped or
// replaced during the frame is never read, and what comes back is a whole
// image at the widget's size, or none.
TEST(RhiWidgetGpu, AGrabNeverReadsATargetTheFrameDropped)
{
    struct Case
    {
        const char *name;
        int samplesBefore;
        std::function<void(Restless &)> change;
    };
    const Case cases[] = {
        {"samples raised", 1, [](Restless &w) { w.setSampleCount(4); }},
        {"samples lowered", 4, [](Restless &w) { w.setSampleCount(1); }},
        {"resized", 1, [](Restless &w) { w.resize(96, 40); }},
        {"resized with samples", 4, [](Restless &w) { w.resize(50, 70); }},
        {"samples raised and resized", 1,
         [](Restless &w) {
             w.setSampleCount(4);
             w.resize(33, 17);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Restless widget;
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.setSampleCount(c.samplesBefore);
        widget.resize(64, 48);
        ASSERT_FALSE(widget.grabFramebuffer().isNull());
        widget.duringFrame = c.change;
        const QImage image = widget.grabFramebuffer();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), widget.size() * widget.devicePixelRatio());
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::darkCyan));
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::darkCyan));
    }
}
