#pragma once

// The least forms of the dock panels and controls the main window places
// and binds. Each keeps what the window hands it, under the names the
// window calls, so the panels' own subsystems can fill them in.
#include "widgets/panels/DocumentPanel.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/Scene.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "ui/attributes/AttributesPanel.h"
#include "ui/attributes/ObjectAttributesPanel.h"
#include "ui/organisation/DocumentControlsPanel.h"
#include "ui/organisation/ModeSwitchWidget.h"
#include "ui/organisation/ObjectOrganizationPanel.h"
#include "ui/organisation/ObjectStackPanel.h"
#include "ui/organisation/UndoRedoPanel.h"
#include "ui/dmx/DmxPatchPanel.h"
#include "ui/schedule/SchedulePanel.h"
#include "tools/snapping/SnapControls.h"
#include "paperwork/ui/SheetControls.h"
#include "app/panels/LibraryPanel.h"
#include "library/LibraryItem.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace VRO {

class Canvas2DView;
class Document;
class DocumentObject;
class Asset;
class DocumentAssetStore;
class CloudCatalogSource;
class DocumentAssetCatalog;
class DocumentSource;
class GeneralSceneDescription;
class GlobalLibrarySource;
class LibrarySource;
class LibraryTypeFilter;
class TitleBlockLayout;
class VROFolderSource;
class PaperProperties;
class Scene;
class SnapEngine;
class TextViewProvider;
class UserLibraryStore;

// The built-in questions under a search field (bodies in HelpFaqPanel.cpp).
class HelpFaqPanel : public PanelBase
{
    Q_OBJECT
public:
    struct Row
    {
        QWidget *container = nullptr;
        QToolButton *header = nullptr;
        QLabel *answerLabel = nullptr;
        QString question;
        QString answer;
    };

    explicit HelpFaqPanel(QWidget *parent = nullptr);
    QString helpDescription() const override;
    QString answerHtml(const QString &answer) const;
    const QList<Row> &rows() const { return entries; }
    QLineEdit *searchField() const { return search; }

public slots:
    void applyFilter(const QString &text);
    void onThemeChanged();
    // Opens the help card of a "topic:" link at the pointer; other links
    // and unknown topics do nothing.
    void openGlossaryTopic(const QString &link);

private:
    void buildEntries();
    void applyHeaderStyle(QToolButton *header) const;
    void applyLinkColour(QLabel *label) const;

    QLineEdit *search = nullptr;
    QList<Row> entries;
};

} // namespace VRO
