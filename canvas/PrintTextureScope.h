#pragma once

#include "scene/data/document/UniqueId.h"

#include <QHash>

namespace VRO {

class Scene2DRenderer;

// While it lasts, a print of a canvas paints the pictures its records ask
// for (a text's glyphs) at the print's resolution, often many times what the
// screen holds. When it ends, each record whose picture the print painted
// anew is painted again at the scale the canvas last drew at; on a canvas
// that has not drawn, it holds none until it draws.
class PrintTextureScope
{
public:
    // `renderer` holds the records the print paints.
    explicit PrintTextureScope(Scene2DRenderer &renderer);
    ~PrintTextureScope();
    PrintTextureScope(const PrintTextureScope &) = delete;
    PrintTextureScope &operator=(const PrintTextureScope &) = delete;

private:
    Scene2DRenderer &renderer;
    // The picture each record that asks for one held before the print.
    QHash<UniqueId, qint64> held;
};

} // namespace VRO
