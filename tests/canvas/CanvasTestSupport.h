#pragma once

// A document with a model space and a canvas bound to it the way the main
// window binds one: document, then content container.

#include "canvas/Canvas2DView.h"
#include "render2d/providers/ViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/PaperProperties.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>

#include <memory>

namespace VRO::test {

inline void processEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

inline QPoint px(const Canvas2DView &view, QPointF world)
{
    return view.camera.worldToScreen(world).toPoint();
}

// Straight to the widget, which needs no shown window.
inline void send(Canvas2DView &view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(view.mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

struct CanvasDoc
{
    CanvasDoc()
    {
        registerDocumentTypes();
        space = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        view = std::make_unique<Canvas2DView>();
        view->resize(400, 300);
        view->camera.viewportSize = QSizeF(400, 300);
        view->camera.center = QPointF(200, 150);
        view->camera.zoom = 1.0;
        view->setDocument(&doc);
        view->setContentContainer(space);
    }

    ~CanvasDoc()
    {
        view.reset(); // the canvas goes before the document it shows
    }

    // Joins the space first, as objects made by tools and imports do.
    template <typename T>
    T *add(std::unique_ptr<T> object, GeneralSceneDescription *into = nullptr)
    {
        (into ? into : space)->addMember(object.get());
        return static_cast<T *>(doc.addObject(std::move(object)));
    }

    RectangleObject *rect(const QRectF &r, GeneralSceneDescription *into = nullptr)
    {
        auto o = std::make_unique<RectangleObject>();
        o->setLocation({r.left(), r.top(), 0});
        o->setCorner2({r.width(), r.height(), 0});
        return add(std::move(o), into);
    }

    LineObject *line(QPointF a, QPointF b)
    {
        auto o = std::make_unique<LineObject>();
        o->setStartPoint({a.x(), a.y(), 0});
        o->setEndPoint({b.x(), b.y(), 0});
        return add(std::move(o));
    }

    ViewProvider *provider(const DocumentObject *o) const { return view->viewProviders.value(o->id()); }

    Document doc;
    GeneralSceneDescription *space = nullptr;
    std::unique_ptr<Canvas2DView> view;
};

// A sheet of 420 x 297 mm shown by a canvas of its own in paperwork mode,
// whose viewports show the model space through a hidden render host.
struct SheetCanvasDoc : CanvasDoc
{
    SheetCanvasDoc()
    {
        host.offscreenRenderHost = true;
        host.setDocument(&doc);
        host.setContentContainer(space);
        paper = static_cast<PaperProperties *>(doc.addObject(std::make_unique<PaperProperties>()));
        paper->setCustomSize(420.0, 297.0);
        sheetSpace =
            static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        sheetSpace->paperSetupLink().setLink(paper);
        sheet = std::make_unique<Canvas2DView>();
        sheet->resize(400, 300);
        sheet->camera.viewportSize = QSizeF(400, 300);
        sheet->setViewportSourceCanvas(&host);
        sheet->setDocument(&doc);
        sheet->setContentContainer(sheetSpace);
        sheet->setPaperworkMode(true);
    }

    ~SheetCanvasDoc()
    {
        sheet.reset();
        hostCanvas.reset();
    }

    std::unique_ptr<Canvas2DView> hostCanvas = std::make_unique<Canvas2DView>();
    Canvas2DView &host = *hostCanvas;
    PaperProperties *paper = nullptr;
    GeneralSceneDescription *sheetSpace = nullptr;
    std::unique_ptr<Canvas2DView> sheet;
};

// A tool that counts the presses it receives and takes them.
template <typename Base>
class Counting : public Base
{
public:
    bool mousePressEvent(QMouseEvent *, const QPointF &, Document *) override
    {
        ++presses;
        return true;
    }
    int presses = 0;
};

} // namespace VRO::test
