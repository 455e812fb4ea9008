#pragma once

#include "scene/data/document/UniqueId.h"

#include <QColor>
#include <QImage>
#include <QMetaObject>
#include <QRectF>
#include <QSize>

#include <functional>

class QObject;

namespace VRO {

class GeneralSceneDescription;
class PaperProperties;
class Scene2DRenderer;

// The space a canvas shows and, on a sheet, its paper: the record that
// draws the sheet under everything, and the watch on the paper's size.
class PaperSpace
{
public:
    explicit PaperSpace(Scene2DRenderer &records);
    ~PaperSpace();
    PaperSpace(const PaperSpace &) = delete;
    PaperSpace &operator=(const PaperSpace &) = delete;

    // Whether the canvas shows a sheet, which paper and which space; the
    // canvas's own fields of the same names refer to these.
    bool &paperwork() { return onPaper; }
    PaperProperties *&paper() { return shownPaper; }
    GeneralSceneDescription *&container() { return shownContainer; }

    // Shows and watches `paper` instead: `changed` runs in `context` on
    // each change of it. False when it is the one shown.
    bool watchPaper(PaperProperties *paper, QObject *context, std::function<void()> changed);
    // The sheet in scene units; empty without a paper.
    QRectF sheetRect() const;
    // Draws the sheet's record while a sized paper shows on paper; removes
    // it otherwise.
    void drawSheet();
    const UniqueId &recordId() const { return record; }
    // Renders `rect` with the sheet on pure white and without its edge, as
    // it prints.
    QImage rasterizeForPrint(const QRectF &rect, const QSize &size, const QColor &background);
    // Rows `firstRow` to `firstRow + rowCount` of that print alone.
    QImage rasterizeRowsForPrint(const QRectF &rect, const QSize &size, int firstRow, int rowCount,
                                 const QColor &background);

private:
    Scene2DRenderer &records;
    bool onPaper = false;
    PaperProperties *shownPaper = nullptr;
    GeneralSceneDescription *shownContainer = nullptr;
    QMetaObject::Connection paperWatch;
    UniqueId record;
};

} // namespace VRO
