#pragma once

#include <QMap>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QMainWindow;
class QMenu;

namespace VRO {

namespace Scripting {
struct ImportPlan;
} // namespace Scripting

class Canvas2DView;
class Document;
class DocumentStore;
class FileDropRouter;
class ImportedAssets;
class Importer;
class LibraryPanel;
class StatusOverlay;
class StatusProgressBar;
class UserLibraryStore;
struct ImportContext;
struct ImportReport;

// File imports into the active document: the importer of a file, the scan
// (in the background behind a busy dialog, or on the GUI thread), the
// review and the apply with its progress, images, files dropped from the
// desktop and merges from another project. The window it reports to is
// the dialogs' parent; everything else it reads through its port.
class ImportRunner : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        std::function<Document *()> document;
        std::function<DocumentStore *()> store;
        std::function<UserLibraryStore *()> userLibrary;
        // The design canvas: its centre is where an import without a drop
        // point lands, and a merge previews on it.
        std::function<Canvas2DView *()> designCanvas;
        // The canvases new objects are shown on, the first one holding them.
        std::function<QList<Canvas2DView *>()> shownCanvases;
        std::function<LibraryPanel *()> library;
        std::function<StatusOverlay *()> overlay;
        std::function<StatusProgressBar *()> progressBar;
        std::function<bool()> compressedDwgImport;
        // The stored undo history goes in before an import's own step.
        std::function<void()> flushPostOpenInit;
        // A project file dropped on the window opens in a tab.
        std::function<void(const QString &)> openProject;
    };

    ImportRunner(QMainWindow *window, Port port);
    ~ImportRunner() override;

    // Imports one file with the importer of its suffix; false when there is
    // no document or no importer.
    bool importFileAtPath(const QString &path);
    // Asks for the file, then imports it.
    void runImport(std::unique_ptr<Importer> importer);
    void runImportWithPath(std::unique_ptr<Importer> importer, const QString &path,
                           std::optional<QPointF> dropPoint = std::nullopt);
    // Adds the image to the document's assets; false on failure.
    bool importImageFile(const QString &path);
    // A script's import: interactive as a command, else scanned and applied
    // with the given options and no dialog; errors go to the status overlay.
    void importConfigured(const QString &path, bool interactive, const QMap<QString, QVariant> &options);
    // The same import taken at a script's call: checked and scanned now,
    // reviewed and applied by the plan's finish once the run has ended.
    Scripting::ImportPlan planScriptImport(const QString &path, bool interactive,
                                           const QMap<QString, QVariant> &options);
    // Context of an import step from the window's state now.
    ImportContext importContext(std::optional<QPointF> dropPoint) const;
    // What ties the assets an import stores to its undo step; made once per
    // document, for the active one only.
    ImportedAssets *importedAssetsOf(Document *document);

    // The File menu's Import submenu.
    void buildMenu(QMenu *file);
    QMenu *menu() const { return importMenu; }
    // The commands: each asks for its file.
    void importAnyFile();
    void importDwg();
    void importPdf();
    void importSvg();
    void importGdtf();
    void importMvr();
    void importModel3d();
    void importImage();
    void mergeFromFile();

    // Routes files dropped on the window; unhandled ones are reported.
    void setupFileDrop();
    void reportUnsupportedFiles(const QList<QString> &files);

private:
    void continueImport(const std::shared_ptr<Importer> &importer, const QString &path,
                        std::optional<QPointF> dropPoint, const ImportReport &report);
    bool storeOpen() const;
    // What stops a script's import before its scan; empty when nothing does.
    QString scriptImportRefusal(const QString &path, bool interactive) const;
    // A script's scanned import, reviewed and applied without a dialog.
    void finishScriptImport(Importer &importer, const ImportReport &scanned, const QString &path,
                            const QMap<QString, QVariant> &options);

    QMainWindow *window;
    Port port;
    FileDropRouter *dropRouter = nullptr;
    QMenu *importMenu = nullptr;
};

} // namespace VRO
