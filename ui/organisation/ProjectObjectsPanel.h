#pragma once

#include "scene/data/document/UniqueId.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"

#include <QHash>
#include <QSet>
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
// under "Document Data". Listed in full once, the first time the panel is
// shown for a document; after that each add, change and remove touches its
// own row only. It changes nothing; Details selects the row's object on the
// canvas.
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
    QTreeWidgetItem *itemFor(const UniqueId &id) const { return m_itemsById.value(id); }
    bool isStale() const { return m_stale; }
    int rebuildCount() const { return m_rebuilds; }

    QTreeWidgetItem *ensureSynced(DocumentObject *object, int depth);
    void forgetSubtree(QTreeWidgetItem *item);
    QTreeWidgetItem *dataSectionItem();
    void refreshAll();
    // Lists the whole document again at once.
    void rebuild();
    void scheduleRebuild();

public Q_SLOTS:
    void onObjectAdded(VRO::DocumentObject *object);
    void onObjectRemoved(const VRO::UniqueId &id);
    void onShowDetails();

private:
    void clearRows();
    void follow(DocumentObject *object);

    QPointer<Document> m_document;
    Canvas2DView *m_canvas = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_details = nullptr;
    QTreeWidgetItem *m_dataSection = nullptr;
    QHash<UniqueId, QTreeWidgetItem *> m_itemsById;
    QHash<QTreeWidgetItem *, DocumentObject *> m_objectsByItem;
    QList<QMetaObject::Connection> m_connections;
    // While rebuilding, top-level rows are gathered and added at once.
    bool m_batching = false;
    QList<QTreeWidgetItem *> m_pendingTop;
    QSet<QTreeWidgetItem *> m_pendingTopSet;
    bool m_stale = false;
    bool m_rebuildPending = false;
    int m_rebuilds = 0;
};

} // namespace VRO
