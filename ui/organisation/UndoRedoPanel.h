#pragma once

#include "widgets/panels/DocumentPanel.h"

#include <QList>

class QListWidget;

namespace VRO {

// "Undo / Redo Stack": the redo steps above a "current" marker and the undo
// steps below it, newest nearest the marker. It takes no input.
class UndoRedoPanel : public DocumentPanel
{
    Q_OBJECT

public:
    explicit UndoRedoPanel(QWidget *parent = nullptr);
    void setDocument(Document *document) override;
    QListWidget *list() const { return rows; }

public slots:
    void rebuild();

private:
    QListWidget *rows = nullptr;
    int shownRedo = 0;
    QList<QMetaObject::Connection> connections;
};

} // namespace VRO
