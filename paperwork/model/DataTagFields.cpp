#include "paperwork/model/DataTagFields.h"

#include <QHash>

namespace VRO::DataTagFields {

namespace {

// GUI thread only; entries live until the program ends.
QHash<const Document *, quint64> &epochStore()
{
    static QHash<const Document *, quint64> store;
    return store;
}

} // namespace

quint64 fieldEpoch(const Document *document)
{
    return document ? epochStore().value(document, 0) : 0;
}

void bumpFieldEpoch(Document *document)
{
    if (document)
        ++epochStore()[document];
}

} // namespace VRO::DataTagFields
