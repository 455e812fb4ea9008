/*
 * Finds the object that carries a tagged object's fields, lists and reads those fields, writes
 * edits back, and resolves the tokens of a tag text. Reading, listing and editing all go through
 * fieldHost first, so they agree on which object is meant. resolveHtml walks a text split once by
 * templateOf and fills each token from an override, a hidden field's empty rule or a live value,
 * in that order. Paragraphs marked for removal are cut only after the whole text is built. The
 * epoch counter at the end lets cached results notice changes that they cannot see for themselves.
 */
#include "scene/data/paperwork/DataTagFields.h"

#include "scene/data/document/AttributeDisplay.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SchemaCatalog.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/EquipmentSchemaCatalog.h"
#include "scene/data/rig/RiggedLoad.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace VRO::DataTagFields {

namespace {

// GUI thread only; a document's entry goes when the document does, so a
// later document at the same address starts at 0.
QHash<const Document *, quint64> &epochStore()
{
    static QHash<const Document *, quint64> store;
    return store;
}

bool hasSchema(const DocumentObject *object)
{
    return object && !object->schema().empty();
}

// A hidden group is not entered, so visible leaves below it do not count. A visible group counts
// only when something below it does.
bool anyShownLeaf(const std::vector<AttributeDefinition> &definitions)
{
    for (const AttributeDefinition &definition : definitions)
        if (definition.editorVisible && (definition.children.empty() || anyShownLeaf(definition.children)))
            return true;
    return false;
}

// Hidden groups alone (the "mvr" group an import stamps on a rig member)
// do not make an object the host of its pair's or group's fields.
bool hasShownSchema(const DocumentObject *object)
{
    return object && anyShownLeaf(object->schema());
}

// Searches depth first and matches leaves only; a group's own key is never compared. The result
// points into the given vector, so callers keep that vector in a local for as long as they use it.
const AttributeDefinition *findDef(const std::vector<AttributeDefinition> &definitions, const QString &key)
{
    for (const AttributeDefinition &definition : definitions) {
        if (!definition.children.empty()) {
            if (const AttributeDefinition *found = findDef(definition.children, key))
                return found;
            continue;
        }
        if (definition.key == key)
            return &definition;
    }
    return nullptr;
}

// Judges the described type, where writableType judges the class that stores the value; isEditable
// asks both.
bool editableType(AttributeType type)
{
    return type == AttributeType::Text || type == AttributeType::Int || type == AttributeType::Float
        || type == AttributeType::Bool;
}

// Turns the definition tree into a flat list. The innermost labelled group names a field's group
// and labels are not joined: a leaf in an unlabelled group inside "Address" is listed under
// "Address", and a leaf under no label at all goes to "General".
void flatten(const std::vector<AttributeDefinition> &definitions, const QString &group, QList<ObjectField> &out,
             QSet<QString> &taken)
{
    for (const AttributeDefinition &definition : definitions) {
        if (!definition.children.empty()) {
            flatten(definition.children, definition.label.isEmpty() ? group : definition.label, out, taken);
            continue;
        }
        // A key is marked as taken only when it is listed, so a hidden definition does not block a
        // later visible one with the same key. Among visible ones the first wins.
        if (!definition.editorVisible || definition.key.isEmpty() || taken.contains(definition.key))
            continue;
        taken.insert(definition.key);
        out.append({definition.key, definition.label.isEmpty() ? definition.key : definition.label,
                    group.isEmpty() ? QStringLiteral("General") : group, definition.quantity,
                    editableType(definition.type) && !definition.readOnly});
    }
}

void appendPseudoFields(QList<ObjectField> &out)
{
    const QString general = QStringLiteral("General");
    out.append({QStringLiteral("@name"), QStringLiteral("Name"), general, QuantityKind::None, false});
    out.append({QStringLiteral("@type"), QStringLiteral("Type"), general, QuantityKind::None, false});
    out.append({QStringLiteral("@layer"), QStringLiteral("Layer"), general, QuantityKind::None, false});
}

// Takes a copy because it edits it: "Dmx_Channel" becomes "dmxchannel".
QString looseName(QString name)
{
    name.remove(QLatin1Char('_'));
    return name.toLower();
}

} // namespace

const DocumentObject *fieldHost(const DocumentObject *object)
{
    if (!object || hasShownSchema(object))
        return object;
    // The fallbacks accept any schema, even one with hidden groups alone, while the object itself
    // had to show a field. If no fallback fits, the object is returned, so the result is null only
    // for null input.
    if (const auto *pair = qobject_cast<const ComputedGeometryObject *>(object)) {
        if (hasSchema(pair->twoD()))
            return pair->twoD();
    }
    if (const auto *group = qobject_cast<const SceneGroup *>(object)) {
        for (const DocumentObject *child : group->childrenLink().linkedObjects()) {
            if (hasSchema(child))
                return child;
        }
    }
    return object;
}

DocumentObject *fieldHost(DocumentObject *object)
{
    // The cast to const selects the other overload; without it this function would call itself
    // without end.
    return const_cast<DocumentObject *>(fieldHost(static_cast<const DocumentObject *>(object)));
}

QList<ObjectField> fieldsForType(const QString &typeName)
{
    QList<ObjectField> out;
    if (typeName.isEmpty())
        return out;
    QSet<QString> taken;
    flatten(equipmentSeedCatalog().resolvedSchema(typeName), QString(), out, taken);
    appendPseudoFields(out);
    return out;
}

QList<ObjectField> objectFields(const DocumentObject *object)
{
    QList<ObjectField> out;
    const DocumentObject *host = fieldHost(object);
    if (!host)
        return out;
    QSet<QString> taken;
    flatten(host->attributeDescriptions(), QString(), out, taken);
    appendPseudoFields(out);
    return out;
}

// Settles the attribute name first, then the quantity, then the text. A null object or empty key
// gives an empty text and no quantity.
QString rawValue(const DocumentObject *object, const QString &key, QuantityKind *kind)
{
    if (kind)
        *kind = QuantityKind::None;
    if (!object || key.isEmpty())
        return QString();
    const DocumentObject *host = fieldHost(object);
    QString name = key;
    // The loose search runs only when no attribute has the exact name, so an exact match cannot
    // lose to a similar one. The first loose match in attribute order is taken; with none, the key
    // goes on unchanged.
    if (!key.startsWith(QLatin1Char('@')) && !host->attributeByName(key)) {
        const QString wanted = looseName(key);
        for (const Attribute *attribute : host->attributes()) {
            if (looseName(attribute->name()) == wanted) {
                name = attribute->name();
                break;
            }
        }
    }
    // Uses the matched name rather than the key as typed, since findDef compares exactly.
    if (kind && !name.startsWith(QLatin1Char('@'))) {
        const std::vector<AttributeDefinition> descriptions = host->attributeDescriptions();
        if (const AttributeDefinition *definition = findDef(descriptions, name))
            *kind = definition->quantity;
    }
    // Load fields are asked for first: their text follows what hangs on the member, not a stored
    // attribute.
    if (const std::optional<LoadField> load = loadField(host, name))
        return load->text;
    return attributeDisplayText(host, name);
}

// Consoles count channels from 1: a 0 is shown as what the field shows
// when empty.
bool isUnsetChannel(const DocumentObject *object, const QString &key, const QString &raw)
{
    // Compares the text before options are applied, so raw must come straight from rawValue.
    if (raw != QLatin1String("0") || looseName(key) != QLatin1String("channel"))
        return false;
    const DocumentObject *host = object ? fieldHost(object) : nullptr;
    if (!host)
        return false;
    // The first attribute that loosely matches decides. An integer 0 counts as unset, while a text
    // attribute holding "0" is shown as it is.
    for (const Attribute *attribute : host->attributes()) {
        if (looseName(attribute->name()) == QLatin1String("channel"))
            return dynamic_cast<const AttributeInt *>(attribute) != nullptr;
    }
    return false;
}

namespace {

bool writableType(const Attribute *attribute)
{
    return dynamic_cast<const AttributeString *>(attribute) || dynamic_cast<const AttributeInt *>(attribute)
        || dynamic_cast<const AttributeFloat *>(attribute) || dynamic_cast<const AttributeBool *>(attribute);
}

// Returns false so that callers can refuse and report in one statement. The translation context
// has to equal the one in the QT_TRANSLATE_NOOP marks, or the lookup finds no translation.
bool fail(QString *error, const char *message)
{
    if (error)
        *error = QCoreApplication::translate("DataTagFields", message);
    return false;
}

} // namespace

// The checks run from the key, through the attribute and its description, to the storage class. An
// attribute with no description is judged by its storage class alone.
bool isEditable(const DocumentObject *object, const QString &key)
{
    if (key.isEmpty() || key.startsWith(QLatin1Char('@')))
        return false;
    const DocumentObject *host = fieldHost(object);
    const Attribute *attribute = host ? host->attributeByName(key) : nullptr;
    // A load field is worked out from the rig, so a typed value would have nothing to stand for.
    if (!attribute || loadFieldMember(host, key))
        return false;
    const std::vector<AttributeDefinition> descriptions = host->attributeDescriptions();
    // A colour is stored as an int but typed as no number.
    if (const AttributeDefinition *definition = findDef(descriptions, key);
        definition && (definition->readOnly || !editableType(definition->type)))
        return false;
    return writableType(attribute);
}

// Each branch parses completely before it calls setValue, which is why a refused text leaves the
// attribute as it was. An error text is written only on refusal; success does not clear an earlier
// one.
bool writeBack(DocumentObject *object, const QString &key, const QString &text, QString *error)
{
    static const char *const readOnly = QT_TRANSLATE_NOOP("DataTagFields", "This field is read-only.");
    if (key.startsWith(QLatin1Char('@')))
        return fail(error, readOnly);
    DocumentObject *host = fieldHost(object);
    if (!host)
        return fail(error, QT_TRANSLATE_NOOP("DataTagFields", "No object to edit."));
    if (!isEditable(host, key))
        return fail(error, readOnly);
    Attribute *attribute = host->attributeByName(key);
    const QString trimmed = text.trimmed();
    if (auto *string = dynamic_cast<AttributeString *>(attribute)) {
        // Text is stored untrimmed, so leading and trailing spaces are kept; the number and bool
        // branches use the trimmed copy.
        string->setValue(text);
    } else if (auto *integer = dynamic_cast<AttributeInt *>(attribute)) {
        bool ok = false;
        // Base 10 is fixed, so " 12 " gives 12 and "010" gives 10, while "0x10", "1.5" and an
        // empty text are refused.
        const int value = trimmed.toInt(&ok, 10);
        if (!ok)
            return fail(error, QT_TRANSLATE_NOOP("DataTagFields", "Enter a whole number."));
        integer->setValue(value);
    } else if (auto *flag = dynamic_cast<AttributeBool *>(attribute)) {
        const QString lower = trimmed.toLower();
        // A bool is never refused: "1", "true" and "yes" in any letter case give true, and all
        // other text, empty included, gives false.
        flag->setValue(lower == QLatin1String("1") || lower == QLatin1String("true") || lower == QLatin1String("yes"));
    } else if (auto *real = dynamic_cast<AttributeFloat *>(attribute)) {
        const std::vector<AttributeDefinition> descriptions = host->attributeDescriptions();
        const AttributeDefinition *definition = findDef(descriptions, key);
        double value = 0.0;
        // Lengths go through the unit parser. A number without the Length quantity, or without a
        // description, is read as a plain decimal.
        if (definition && definition->quantity == QuantityKind::Length) {
            if (!SceneUnits::instance()->parse(text, value) || !std::isfinite(value))
                return fail(error, QT_TRANSLATE_NOOP("DataTagFields", "Enter a length."));
        } else {
            // QString::toDouble reads the C locale whatever the user's is.
            bool ok = false;
            value = trimmed.toDouble(&ok);
            // "inf" and "nan" read as numbers but are no value a field can hold.
            if (!ok || !std::isfinite(value))
                return fail(error, QT_TRANSLATE_NOOP("DataTagFields", "Enter a number."));
        }
        real->setValue(value);
    } else {
        return fail(error, readOnly);
    }
    return true;
}

namespace {

const QString &hideLineMarker()
{
    // The control characters on both sides keep the plain word HIDELINE in a text from being taken
    // for the marker.
    static const QString marker = QChar(0x0001) + QStringLiteral("HIDELINE") + QChar(0x0001);
    return marker;
}

bool hasMarker(QStringView text)
{
    return text.contains(hideLineMarker());
}

// The first `tag` (ASCII, lower case) at or after `from`, letters in any
// case. No other character folds to an ASCII letter or to "<", "/" or ">",
// so this finds what a case-blind search finds, without folding the text.
qsizetype findTag(QStringView text, QLatin1String tag, qsizetype from)
{
    // Comparing at + tag.size() with the text size keeps text[at + k] in range and ends the loop
    // at once when the text is shorter than the tag.
    for (qsizetype at = std::max<qsizetype>(from, 0); at + tag.size() <= text.size(); ++at) {
        qsizetype k = 0;
        for (; k < tag.size(); ++k) {
            const char16_t c = text[at + k].unicode();
            const char t = tag[k].toLatin1();
            if (c != char16_t(t) && !(t >= 'a' && t <= 'z' && c == char16_t(t - 'a' + 'A')))
                break;
        }
        if (k == tag.size())
            return at;
    }
    return -1;
}

// Copies the text paragraph by paragraph and leaves out those that hold the marker. With M as the
// marker, "<p>A</p><p>M</p>" has its first paragraph from 0 to 8, which is kept, and its second
// from 8 on, which is dropped, leaving "<p>A</p>".
QString dropMarkedParagraphs(const QString &text)
{
    const QString &marker = hideLineMarker();
    QString out;
    out.reserve(text.size());
    qsizetype g = 0;
    while (g < text.size()) {
        const qsizetype start = findTag(text, QLatin1String("<p"), g);
        const qsizetype end = start < 0 ? -1 : findTag(text, QLatin1String("</p>"), start);
        // With no complete paragraph left, the rest is copied as it stands.
        if (end < 0) {
            out += QStringView(text).mid(g);
            break;
        }
        // The 4 is the length of "</p>", so the closing tag goes or stays with its paragraph.
        const qsizetype stop = end + 4;
        out += QStringView(text).mid(g, start - g);
        const QStringView paragraph = QStringView(text).mid(start, stop - start);
        if (!hasMarker(paragraph))
            out += paragraph;
        g = stop;
    }
    // A marker outside any complete paragraph has no line to hide, so only the marker itself is
    // removed.
    if (hasMarker(out))
        out.remove(marker);
    return out;
}

} // namespace

namespace {

// A text split once into its plain runs and parsed tokens: thousands of tags
// share a few style texts, so the scan and the parse are done per text, not
// per tag.
struct TemplatePiece
{
    QString plain;
    bool isToken = false;
    QString content;
    ParsedToken token;
    // The key an override, a hidden field or the object reads it by.
    bool objectToken = false;
    QString fieldKey;
};

// Shared, so a resolve that reaches another text while this one is read
// cannot free the pieces under it.
std::shared_ptr<const std::vector<TemplatePiece>> templateOf(const QString &html)
{
    constexpr qsizetype kMaxTemplates = 256;
    thread_local QHash<QString, std::shared_ptr<const std::vector<TemplatePiece>>> templates;
    if (const auto found = templates.constFind(html); found != templates.constEnd())
        return *found;
    // The cache is emptied as a whole when full: the 257th distinct text clears the other 256 and
    // is then stored alone. Callers that still hold pieces keep them through the shared pointer.
    if (templates.size() >= kMaxTemplates)
        templates.clear();
    auto pieces = std::make_shared<std::vector<TemplatePiece>>();
    // The callbacks get views into html, so runs and contents are copied into strings that can
    // outlive it.
    forEachFieldToken(
        html, [&](QStringView run) { pieces->push_back({run.toString(), false, {}, {}, false, {}}); },
        [&](QStringView content) {
            ParsedToken token = FieldResolver::parseToken(content);
            const bool objectToken = token.key.startsWith(QLatin1String("object."));
            // 7 is the length of "object.", so "object.channel" gives the field key "channel". The
            // key has to be taken before the token is moved into the piece below.
            QString fieldKey = objectToken ? token.key.mid(7) : token.key;
            pieces->push_back({{}, true, content.toString(), std::move(token), objectToken, std::move(fieldKey)});
        });
    templates.insert(html, pieces);
    return pieces;
}

// What QString::toHtmlEscaped gives, written straight into the text: most
// values have nothing to escape, and a copy per value was a large part of
// a tag text's cost.
void appendHtmlEscaped(QString &out, QStringView value)
{
    // The start of the stretch not yet written. For "a<b" the "<" at 1 writes "a" and "&lt;" and
    // sets this to 2; the last append then adds "b".
    qsizetype run = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        const char *entity = c == u'<' ? "&lt;" : c == u'>' ? "&gt;" : c == u'&' ? "&amp;" : c == u'"' ? "&quot;" : nullptr;
        if (!entity)
            continue;
        out += value.sliced(run, i - run);
        out += QLatin1String(entity);
        run = i + 1;
    }
    out += value.sliced(run);
}

} // namespace

// Plain runs are copied as they are, because they are already HTML; overrides and values are
// escaped, because they are plain text.
ResolvedHtml resolveHtml(const QString &html, const ResolveInputs &inputs)
{
    ResolvedHtml result;
    if (!html.contains(QLatin1Char('{'))) {
        result.html = html;
        return result;
    }
    QString out;
    out.reserve(html.size());
    bool marked = false;
    // Rule 1 writes a dash, 2 marks the paragraph for removal, 3 reports the empty shape to the
    // caller, and any other number writes nothing.
    const auto emptyRule = [&](int whenEmpty) {
        if (whenEmpty == 1) {
            out += QChar(0x2014);
        } else if (whenEmpty == 2) {
            out += hideLineMarker();
            marked = true;
        } else if (whenEmpty == 3)
            result.emptyShape = true;
    };
    const auto resolveToken = [&](const TemplatePiece &piece) {
            if (inputs.showTokens) {
                out += QLatin1Char('{');
                out += piece.content;
                out += QLatin1Char('}');
                return;
            }
            const ParsedToken &token = piece.token;
            // A token without a key leaves nothing behind and does not set off its empty rule.
            if (token.key.isEmpty())
                return;
            const bool objectToken = piece.objectToken;
            const QString &fieldKey = piece.fieldKey;
            // Overrides come before the hidden check, so an overridden field shows even when it is
            // also hidden. Its text skips the token's options, and an empty override acts as an
            // empty field.
            if (inputs.overrides) {
                const auto found = inputs.overrides->constFind(fieldKey);
                if (found != inputs.overrides->constEnd()) {
                    if (found.value().isEmpty())
                        emptyRule(token.options.whenEmpty);
                    else
                        appendHtmlEscaped(out, found.value());
                    return;
                }
            }
            if (inputs.hiddenFields && inputs.hiddenFields->contains(fieldKey)) {
                emptyRule(token.options.whenEmpty);
                return;
            }
            QuantityKind kind = QuantityKind::None;
            // Other tokens are always resolved in Blank mode; inputs.mode matters only for the
            // placeholder below.
            QString raw = objectToken ? rawValue(inputs.context.object, fieldKey, &kind)
                                      : FieldResolver::resolveToken(token.key, inputs.context, FieldMode::Blank);
            // Cleared before the options are applied, so that they see an empty text and not "0".
            if (objectToken && isUnsetChannel(inputs.context.object, fieldKey, raw))
                raw.clear();
            const QString value = FieldResolver::applyOptions(raw, token.options, kind);
            if (!value.isEmpty()) {
                appendHtmlEscaped(out, value);
            } else if (objectToken && !inputs.context.object && inputs.mode == FieldMode::Placeholder) {
                appendHtmlEscaped(out, FieldResolver::displayNameForKey(token.key, inputs.context.document));
            } else {
                emptyRule(token.options.whenEmpty);
            }
        };
    // Holding the shared pointer here keeps the pieces alive for the loop even if the template
    // cache is cleared meanwhile.
    const auto pieces = templateOf(html);
    for (const TemplatePiece &piece : *pieces) {
        if (piece.isToken)
            resolveToken(piece);
        else
            out += piece.plain;
    }
    // The text is searched even when no rule set the mark, since a marker can also arrive inside
    // the html or a value.
    result.html = marked || hasMarker(out) ? dropMarkedParagraphs(out) : out;
    return result;
}

// Keys keep their "object." prefix, unlike the keys of overrides and hidden fields. "{object.a}
// {b} {object.a}" gives "object.a" and "b".
QList<QString> tokenKeys(const QString &text)
{
    QList<QString> keys;
    forEachFieldToken(
        text, [](QStringView) {},
        [&](QStringView content) {
            const QString key = FieldResolver::parseToken(content).key;
            if (!key.isEmpty() && !keys.contains(key))
                keys.append(key);
        });
    return keys;
}

quint64 fieldEpoch(const Document *document)
{
    // Reading adds no entry, so asking about a document that was never bumped connects nothing.
    return document ? epochStore().value(document, 0) : 0;
}

void bumpFieldEpoch(Document *document)
{
    if (!document)
        return;
    auto found = epochStore().find(document);
    // The signal is connected only along with a new entry, so repeated bumps do not pile up
    // connections.
    if (found == epochStore().end()) {
        QObject::connect(document, &QObject::destroyed, [document] { epochStore().remove(document); });
        found = epochStore().insert(document, 0);
    }
    ++*found;
}

} // namespace VRO::DataTagFields
