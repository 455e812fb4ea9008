#include "platform/rhi/Rhi.h"
#include "platform/rhi/RhiWidget.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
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
