#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace VRO {

class Document;

// The fields of tagged objects. So far: the per-document field epoch that
// cached tag texts compare against to know they must resolve again.
namespace DataTagFields {

// 0 for a document that was never bumped, and for null.
quint64 fieldEpoch(const Document *document);
// Nothing for null; the first bump makes the epoch 1.
void bumpFieldEpoch(Document *document);

// The distinct keys of the "{key|options}" tokens of a text, in order of
// first appearance; empty when the text has none.
QStringList tokenKeys(const QString &text);

} // namespace DataTagFields

} // namespace VRO
