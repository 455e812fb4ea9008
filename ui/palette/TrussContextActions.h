#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace VRO {

class Document;
class DocumentObject;

// The floating "Select Connected" pill the window shows under the
// stroke-and-fill bar while the selection holds a joined rig member. It only
// decides whether the action applies; the window shows, places and acts.
class TrussContextActions : public QWidget
{
    Q_OBJECT

public:
    explicit TrussContextActions(QWidget *parent = nullptr);

    void setDocument(Document *document);
    void setObjects(const QList<DocumentObject *> &objects);
    // One of the objects is a rig member with an end joined to another.
    bool hasConnections = false;

public slots:
    void onThemeChanged();

signals:
    void selectConnectedRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onClicked();

    QPointer<Document> document;
    QList<DocumentObject *> objects;
};

} // namespace VRO
