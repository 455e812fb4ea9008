#pragma once

#include "scene/data/document/UniqueId.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"

#include <QHash>
#include <QPointer>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace VRO {

class Canvas2DView;
class Document;
class DocumentObject;

// "Scene Objects": an inspection tree of the document's objects with their
// type, label and id, nested by group, the organisation records gathered
// under "Document Data". It changes nothing; Details selects the row's
// object on the canvas.
class ProjectObjectsPanel : public PanelBase
{
    Q_OBJECT

public:
    explicit ProjectObjectsPanel(QWidget *parent = nullptr);

    void setCanvas(Canvas2DView *canvas);
    void setDocument(Document *document);

    static bool isDocumentData(const DocumentObject *object);
    bool shouldList(const DocumentObject *object) const;
    QTreeWidget *tree() const { return m_tree; }
    QPushButton *detailsButton() const { return m_details; }
    // Lists the whole document again at once.
    void rebuild();

public Q_SLOTS:
    void onShowDetails();

private:
    void scheduleRebuild();

    QPointer<Document> m_document;
    Canvas2DView *m_canvas = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_details = nullptr;
    QHash<QTreeWidgetItem *, UniqueId> m_idsByItem;
    QList<QMetaObject::Connection> m_connections;
    bool m_rebuildPending = false;
};

} // namespace VRO
