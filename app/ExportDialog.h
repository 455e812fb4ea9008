#pragma once

#include <QColor>
#include <QString>

#include <functional>

namespace VRO {

class Canvas2DView;
class PaperProperties;

// Sheet export. For now the single-sheet PDF writer that scripts use.
class ExportDialog
{
public:
    // Shows the sheet on the paperwork canvas through `showSheet`, then
    // writes it as one PDF page of the sheet's size at `dpi`. The error
    // text, empty on success.
    static QString exportSheetPdf(Canvas2DView *paperCanvas, PaperProperties *sheet,
                                  const std::function<void(PaperProperties *)> &showSheet, const QString &path,
                                  int dpi, const QColor &background, const QString &documentName);
};

} // namespace VRO
