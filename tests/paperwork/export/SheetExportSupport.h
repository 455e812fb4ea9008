#pragma once

// A document with sheets, one shown by a paper canvas the way the main window
// shows it, and an export dialog that records its warnings instead of showing
// them and never hands a file to the desktop.

#include "canvas/Canvas2DView.h"
#include "paperwork/export/ExportDialog.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/PaperProperties.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace VRO::test {

struct SheetDoc
{
    SheetDoc()
    {
        registerDocumentTypes();
        view = std::make_unique<Canvas2DView>();
        view->resize(400, 300);
        view->camera.viewportSize = QSizeF(400, 300);
        view->setDocument(&doc);
        view->setPaperworkMode(true);
    }

    ~SheetDoc() { view.reset(); }

    // A sheet with its own space; `size` 8 takes the custom millimetres.
    PaperProperties *addSheet(const QString &name, int size = 1, int orientation = 1, double w = 0, double h = 0)
    {
        auto *paper = static_cast<PaperProperties *>(doc.addObject(std::make_unique<PaperProperties>()));
        paper->setLabel(name);
        paper->setPaperSize(size);
        paper->setOrientation(orientation);
        if (size == 8)
            paper->setCustomSize(w, h);
        auto *space =
            static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        space->paperSetupLink().setLink(paper);
        spaces.append(space);
        sheets.append(paper);
        return paper;
    }

    void show(PaperProperties *paper)
    {
        const int index = int(sheets.indexOf(paper));
        view->setContentContainer(index >= 0 ? spaces.at(index) : nullptr);
        view->setPaperProperties(paper);
    }

    // A solid black rectangle in sheet scene units (tenths of a millimetre).
    RectangleObject *addRectangle(PaperProperties *paper, const QRectF &r)
    {
        auto o = std::make_unique<RectangleObject>();
        o->setLocation({r.left(), r.top(), 0});
        o->setCorner2({r.width(), r.height(), 0});
        o->appearance().fillColor.setValue(int(0xFF000000u));
        o->appearance().fillOpacity.setValue(1.0);
        o->appearance().useClassFillColor.setValue(false);
        o->appearance().strokeColor.setValue(int(0xFF000000u));
        o->appearance().useClassStrokeColor.setValue(false);
        spaces.at(sheets.indexOf(paper))->addMember(o.get());
        return static_cast<RectangleObject *>(doc.addObject(std::move(o)));
    }

    TextObject *addText(PaperProperties *paper, QPointF topLeft, const QString &html)
    {
        auto o = std::make_unique<TextObject>();
        o->setRichText(html);
        o->setTextColor(int(0xFF000000u));
        o->setTopLeft({topLeft.x(), topLeft.y(), 0});
        spaces.at(sheets.indexOf(paper))->addMember(o.get());
        return static_cast<TextObject *>(doc.addObject(std::move(o)));
    }

    std::function<void(PaperProperties *)> activator()
    {
        return [this](PaperProperties *paper) { show(paper); };
    }

    Document doc;
    QList<PaperProperties *> sheets;
    QList<GeneralSceneDescription *> spaces;
    std::unique_ptr<Canvas2DView> view;
};

class RecordingExportDialog : public ExportDialog
{
public:
    using ExportDialog::ExportDialog;

    QStringList warnings;
    QStringList opened;

protected:
    void warn(const QString &title, const QString &text) override { warnings.append(title + QLatin1Char('|') + text); }
    void openExportedFile(const QString &path) override { opened.append(path); }
};

// Every case starts from no remembered export settings.
inline void clearExportSettings()
{
    QSettings settings;
    settings.remove(QStringLiteral("Export"));
    settings.sync();
}

} // namespace VRO::test
