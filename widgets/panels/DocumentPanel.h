#pragma once

#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"

#include <QPointer>

namespace VRO {

class Document;

// A panel that shows one document: it drops the document when it goes.
// Panels that follow the document's signals override setDocument and call
// this one first.
class DocumentPanel : public PanelBase
{
    Q_OBJECT
public:
    using PanelBase::PanelBase;
    Document *document() const;

public slots:
    virtual void setDocument(VRO::Document *document);

private:
    QPointer<QObject> boundDocument;
};

} // namespace VRO
