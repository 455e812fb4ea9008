#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace VRO {

class Document;
class DocumentObject;

// The small floating bar over the canvas that edits the stroke and fill of
// the selected 2D objects. For now it keeps its targets and its place; the
// editors come with the appearance editors.
class ContextStrokeFillBar : public QWidget
{
    Q_OBJECT

public:
    explicit ContextStrokeFillBar(QWidget *parent = nullptr);

    void setDocument(Document *document);
    // Keeps the objects whose stroke and fill it can edit (the 2D ones).
    void setObjects(const QList<DocumentObject *> &objects);
    QList<DocumentObject *> targetObjects() const;
    bool hasObjects() const { return !targets.isEmpty(); }
    void setAlwaysShowFill(bool on) { alwaysShowFill = on; }
    bool showsFillAlways() const { return alwaysShowFill; }
    // Top centre of the widget's area, 12 pixels down, in the parent's frame.
    void repositionOver(QWidget *area);

signals:
    void infoRequested(const QString &text);
    void errorRequested(const QString &text);
    void moreRequested();
    void assetsChanged();

private:
    QPointer<Document> document;
    QList<QPointer<DocumentObject>> targets;
    bool alwaysShowFill = false;
};

} // namespace VRO
