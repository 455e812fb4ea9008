#pragma once

#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/paperwork/FieldResolver.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

namespace VRO {

class Document;
class DocumentObject;

// The fields of tagged objects: which object carries them (the field host),
// their catalogue by object and by type, their display values, and the
// per-document field epoch that cached tag texts compare against.
namespace DataTagFields {

struct ObjectField
{
    QString key;
    QString displayName;
    QString group;
    QuantityKind kind = QuantityKind::None;
    bool editable = false;
};

// The object itself when its schema shows a field; else the 2D half of a
// computed pair, or the first direct child of a group, that has a schema;
// else itself.
DocumentObject *fieldHost(DocumentObject *object);
const DocumentObject *fieldHost(const DocumentObject *object);
// Schema fields of the type (ancestors first), then "@name", "@type",
// "@layer"; empty for an empty name.
QList<ObjectField> fieldsForType(const QString &typeName);
// The host's described fields, then the three pseudo fields.
QList<ObjectField> objectFields(const DocumentObject *object);
// The field's display text without options; a key matching no attribute
// exactly is matched ignoring "_" and letter case. `kind` (optional) gets
// the field's quantity.
QString rawValue(const DocumentObject *object, const QString &key, QuantityKind *kind = nullptr);
// Whether `raw`, the display text of `key` on `object`, is a fixture's console
// channel 0: no channel, shown as an empty field by tags and schedules alike.
bool isUnsetChannel(const DocumentObject *object, const QString &key, const QString &raw);
// Whether writeBack may write the key: an exact attribute name of the host
// (never a loose match, never "@..."), of text, int, float or bool type, not
// described read-only.
bool isEditable(const DocumentObject *object, const QString &key);
// Parses the text by the attribute's type and quantity (lengths in the
// display unit) and stores it inside the caller's transaction; a refused
// text changes nothing and leaves the message in `error` (optional).
bool writeBack(DocumentObject *object, const QString &key, const QString &text, QString *error = nullptr);

// What a tag text's resolution reads; the maps are the tag's own, keyed by
// field key ("channel" for "{object.channel}", the whole key otherwise).
struct ResolveInputs
{
    FieldContext context;
    FieldMode mode = FieldMode::Placeholder;
    const QHash<QString, QString> *overrides = nullptr;
    const QSet<QString> *hiddenFields = nullptr;
    bool showTokens = false;
};

struct ResolvedHtml
{
    QString html;
    // A field with the empty rule "shape" came out empty.
    bool emptyShape = false;
};

// The tokens of a tag's rich text replaced by overrides or values, with the
// empty rules applied ("line" drops the whole paragraph).
ResolvedHtml resolveHtml(const QString &html, const ResolveInputs &inputs);
// The distinct token keys of a text, options stripped, in order.
QList<QString> tokenKeys(const QString &text);

// 0 for a document that was never bumped, and for null.
quint64 fieldEpoch(const Document *document);
// Nothing for null; the first bump makes the epoch 1.
void bumpFieldEpoch(Document *document);

} // namespace DataTagFields

} // namespace VRO
