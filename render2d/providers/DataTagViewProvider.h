#pragma once

#include "render2d/providers/TextViewProvider.h"

#include <QMetaObject>
#include <QPointer>

namespace VRO {

class DataTag;

// The single-field data tag: a text bound to an attribute of its target,
// with a leader to the target (or, through a sheet viewport whose view lost
// the target, a warning frame) kept as extra records of the text.
class DataTagViewProvider : public TextViewProvider
{
    Q_OBJECT

public:
    DataTagViewProvider(DataTag *tag, Scene2DRenderer *renderer, QObject *parent = nullptr);
    ~DataTagViewProvider() override;

    void doUpdate2DRepresentation() override;
    void refreshTargetConnection();
    void updateLeader();
    void captureEdit();

private:
    // The bound text is not put back while the user edits the tag in place:
    // the edit must survive until it is captured as an override.
    void refreshBoundTextUnlessEditing();

    QPointer<DataTag> m_tag;
    QPointer<DocumentObject> m_boundTarget;
    QPointer<DocumentObject> m_boundViewport;
    QMetaObject::Connection m_targetConnection;
    QMetaObject::Connection m_viewportConnection;
    QList<QMetaObject::Connection> m_loadConnections;
};

} // namespace VRO
