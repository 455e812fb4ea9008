#pragma once

// The sheet bar of the document controls and the Sheets dock: the
// paperwork side's notion of the active sheet and its sheet edits.
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QPointer>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QTimer;
class QToolButton;

namespace VRO {

class Canvas2DView;
class Document;
class DocumentObject;
class GeneralSceneDescription;
class PaperProperties;

// Paper size, orientation and page setup of the active sheet, and the
// sheet list the Sheets dock edits through it.
class SheetControlsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SheetControlsWidget(QWidget *parent = nullptr);
    Document *document() const;
    PaperProperties *activeSheet() const { return sheet; }
    const QList<PaperProperties *> &sheetList() const { return sheetsListed; }
    // The canvas shows `sheet`: follow it without signalling back.
    void setActiveSheetExternally(PaperProperties *sheet);
    // An open transaction: the list is not rebuilt before it is committed.
    bool documentBusy() const;

    void selectSheet(PaperProperties *sheet);
    void renameSheet(PaperProperties *sheet, const QString &name);
    void addSheet();
    void removeSheet();
    void openPageSetupDialog();

    QComboBox *sizeCombo() const { return sizeBox; }
    QComboBox *orientationCombo() const { return orientationBox; }
    QToolButton *pageSetupButton() const { return pageSetup; }
    QToolButton *autoSheetsToolButton() const { return autoSheetsButton; }

public slots:
    void setDocument(VRO::Document *document);
signals:
    void sheetsChanged();
    void activeSheetChanged(VRO::PaperProperties *sheet);
    void autoSheetsRequested();

private:
    void restampIcons();
    void scheduleSheetListRebuild();
    void flushSheetListRebuild();
    void rebuildSheetList();
    GeneralSceneDescription *containerForSheet(PaperProperties *sheet) const;
    void rebindPaper();
    void refreshFromObject();
    void updateEnabledState();
    void writeSheetInt(const QString &step, const char *attribute, int value);

    QPointer<QObject> boundDocument;
    QList<QMetaObject::Connection> documentConnections;
    QMetaObject::Connection paperConnection;
    PaperProperties *sheet = nullptr;
    QList<PaperProperties *> sheetsListed;
    bool updating = false;
    bool rebuildScheduled = false;
    QComboBox *sizeBox = nullptr;
    QComboBox *orientationBox = nullptr;
    QToolButton *pageSetup = nullptr;
    QToolButton *autoSheetsButton = nullptr;
};

// The document's sheets as page pictures; every edit goes through the bar.
class SheetsPanel : public PanelBase
{
    Q_OBJECT
public:
    explicit SheetsPanel(QWidget *parent = nullptr);
    Document *document() const;
    SheetControlsWidget *sheetControls() const { return controls; }
    Canvas2DView *previewCanvas() const;
    void setSheetControls(SheetControlsWidget *controls);
    void setPreviewCanvas(Canvas2DView *canvas);

    QListWidget *listWidget() const { return list; }
    QToolButton *addSheetButton() const { return addButton; }
    QToolButton *removeSheetButton() const { return removeButton; }
    // The cached picture of a sheet; null when none was taken yet.
    QImage cachedPicture(const PaperProperties *sheet) const { return pictures.value(sheet); }
    // Takes the active sheet's picture from the canvas when it shows that
    // sheet and the panel is visible; true when one was taken.
    bool capturePicture();

private:
    int pagePx() const;
    QIcon pageIcon(const PaperProperties *sheet) const;
    void refresh();
    void scheduleRefresh();
    void schedulePreview();
    void restampIcons();
    void showContextMenu(const QPoint &pos);
    PaperProperties *listedSheet(const QListWidgetItem *item) const;

    QPointer<SheetControlsWidget> controls;
    QPointer<Canvas2DView> preview;
    QListWidget *list = nullptr;
    QToolButton *addButton = nullptr;
    QToolButton *removeButton = nullptr;
    QTimer *previewTimer = nullptr;
    QHash<const PaperProperties *, QImage> pictures;
    QList<QMetaObject::Connection> sheetConnections;
    bool filling = false;
    bool refreshQueued = false;
};

} // namespace VRO
