/*
 * Gives an operation one undo step of its own, or lets it run inside a transaction that is already
 * open, which stays the caller's to commit or roll back.
 */
#include "ops/OperationTransaction.h"

#include "scene/data/document/Document.h"

namespace VRO::Ops {

OperationTransaction::OperationTransaction(Document *document, const QString &label)
    : m_document(document)
{
    if (m_document && !m_document->hasActiveTransaction()) {
        m_document->openTransaction(label);
        m_owned = true;
    }
}

OperationTransaction::~OperationTransaction()
{
    if (m_owned && !m_finished)
        m_document->commitTransaction();
}

void OperationTransaction::fail()
{
    if (m_owned && !m_finished)
        m_document->rollbackTransaction();
    m_finished = true;
}

} // namespace VRO::Ops
