// A converted component read far enough to tell whether it is one model on
// one mesh with one plain material; anything else is left to the loader.
#include "view3d/SingleMeshComponent.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <cmath>
#include <vector>

namespace VRO {

namespace {

// Larger files are not the converter's single-model form.
constexpr qint64 kMaxComponentBytes = 1 << 20;

// The smallest piece the Reader works on. A String token holds its text without the quotes.
struct Token
{
    enum Kind { Ident, String, Number, Punct } kind = Punct;
    QByteArray text;
};

bool isIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Strings with escapes, stray characters and open comments end the read.
bool tokenize(const QByteArray &text, std::vector<Token> &out)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        // Semicolons count as blanks, so properties need no separator between them and the Reader
        // does not have to know about line ends.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';') {
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const qsizetype end = text.indexOf("*/", i + 2);
            if (end < 0)
                return false;
            i = end + 2;
        } else if (isIdentStart(c)) {
            const qsizetype start = i;
            while (i < n && (isIdentStart(text[i]) || isDigit(text[i])))
                ++i;
            out.push_back({Token::Ident, text.mid(start, i - start)});
        } else if (c == '"') {
            const qsizetype start = ++i;
            while (i < n && text[i] != '"' && text[i] != '\\' && text[i] != '\n')
                ++i;
            // The scan also stops at a backslash, a line end or the end of the text, and each of
            // these fails here.
            if (i >= n || text[i] != '"')
                return false;
            out.push_back({Token::String, text.mid(start, i - start)});
            ++i;
        } else if (isDigit(c) || c == '-' || c == '.') {
            // The first character is taken unseen, so a lone dot becomes a Number token "." and
            // "Material.NoCulling" gives three tokens, which Reader::value joins again. A sign is
            // taken only right after an exponent letter: "1e-3" is one token, while "1-3" is two.
            // Malformed text such as "1.2.3" gets through here and is refused by number().
            const qsizetype start = i++;
            while (i < n && (isDigit(text[i]) || text[i] == '.' || text[i] == 'e' || text[i] == 'E'
                             || ((text[i] == '-' || text[i] == '+') && (text[i - 1] == 'e' || text[i - 1] == 'E'))))
                ++i;
            out.push_back({Token::Number, text.mid(start, i - start)});
        } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',') {
            out.push_back({Token::Punct, QByteArray(1, c)});
            ++i;
        } else {
            // Parentheses, operators and the like end up here, so a component with calls or
            // computed expressions is refused.
            return false;
        }
    }
    return true;
}

// What stands to the right of a property's colon. A default Value has the kind Punct, which
// value() gives to no single value, so looking up an absent property yields something that fails
// the String, Number and Ident checks in parse.
struct Value
{
    Token::Kind kind = Token::Punct;
    QByteArray text;              // a string, a number or a dotted name
    std::vector<QByteArray> list; // the names of a list
    bool isList = false;
};

// A type name with its properties, as flatBody reads them; child objects have no place in it.
struct Object
{
    QByteArray type;
    QHash<QByteArray, Value> props;
};

// Walks the tokens forward by one and does not step back. punct and ident move on only when they
// match, but value and flatBody may stop midway, so after a failure the whole read has to be given
// up. The token vector is held by reference and must outlive the Reader.
class Reader
{
public:
    explicit Reader(const std::vector<Token> &tokens) : m_t(tokens) {}

    bool atEnd() const { return m_at >= m_t.size(); }
    bool punct(char c)
    {
        if (atEnd() || m_t[m_at].kind != Token::Punct || m_t[m_at].text[0] != c)
            return false;
        ++m_at;
        return true;
    }
    bool ident(QByteArray &out)
    {
        if (atEnd() || m_t[m_at].kind != Token::Ident)
            return false;
        out = m_t[m_at++].text;
        return true;
    }
    // Looks without consuming, so that parse can tell an import from the root type.
    bool peekIdent(const char *word) const
    {
        return !atEnd() && m_t[m_at].kind == Token::Ident && m_t[m_at].text == word;
    }
    bool value(Value &v)
    {
        // In a list only bare names are accepted: "[a, b]" reads, while "[a, ]" fails because a
        // name must follow each comma. The kind stays Punct, so callers tell a list by isList.
        if (punct('[')) {
            v.isList = true;
            QByteArray name;
            if (punct(']'))
                return true;
            do {
                if (!ident(name))
                    return false;
                v.list.push_back(name);
            } while (punct(','));
            return punct(']');
        }
        if (atEnd())
            return false;
        const Token &t = m_t[m_at];
        if (t.kind == Token::String || t.kind == Token::Number) {
            v.kind = t.kind, v.text = t.text;
            ++m_at;
            return true;
        }
        if (t.kind != Token::Ident)
            return false;
        v.kind = Token::Ident;
        v.text = t.text;
        ++m_at;
        // An enum: a name, then ".Value" read as a number token's dot.
        if (!atEnd() && m_t[m_at].kind == Token::Number && m_t[m_at].text == ".") {
            ++m_at;
            QByteArray member;
            if (!ident(member))
                return false;
            // Text is stored as the full dotted name, the form in which readLook looks up its
            // modes. One dot is the limit: in "A.B.C" the second dot is left over and makes the
            // next read fail.
            v.text += '.' + member;
        }
        return true;
    }
    // The properties of an object whose body holds no objects.
    bool flatBody(Object &o)
    {
        if (!punct('{'))
            return false;
        // Running out of tokens ends the loop too, since ident fails at the end. A nested object
        // fails in the round after its type name, where "{" stands in place of a property name.
        while (!punct('}')) {
            QByteArray name;
            Value v;
            // A property set twice is refused rather than letting one value win.
            if (!ident(name) || !punct(':') || !value(v) || o.props.contains(name))
                return false;
            o.props.insert(name, v);
        }
        return true;
    }

private:
    const std::vector<Token> &m_t;
    size_t m_at = 0;
};

// Reads a number within lo and hi, both included. `out` may be overwritten even when the result is
// false, so callers must drop it then.
bool number(const Value &v, double lo, double hi, double &out)
{
    if (v.isList || v.kind != Token::Number)
        return false;
    bool ok = false;
    out = v.text.toDouble(&ok);
    return ok && std::isfinite(out) && out >= lo && out <= hi;
}

// Takes over the properties of the material. Each one stands alone, so the hash's arbitrary order
// does not matter. On failure `look` may be half filled, and parse then throws it away.
bool readLook(const Object &m, SingleMeshLook &look)
{
    for (auto it = m.props.cbegin(); it != m.props.cend(); ++it) {
        const QByteArray &name = it.key();
        const Value &v = it.value();
        // The id only links the model to the material, and parse has matched it already.
        if (name == "id")
            continue;
        if (name == "baseColor") {
            if (v.isList || v.kind != Token::String)
                return false;
            // QColor takes both "#ff8040" and colour names such as "red"; a text it cannot read
            // leaves the colour invalid.
            look.baseColor = QColor(QString::fromLatin1(v.text));
            if (!look.baseColor.isValid())
                return false;
        } else if (name == "roughness") {
            if (!number(v, 0.0, 1.0, look.roughness))
                return false;
        } else if (name == "metalness") {
            if (!number(v, 0.0, 1.0, look.metalness))
                return false;
        } else if (name == "opacity") {
            if (!number(v, 0.0, 1.0, look.opacity))
                return false;
        } else if (name == "cullMode") {
            // The numbers are those SingleMeshLook keeps, where 1 is its default of culled back
            // faces.
            static const QHash<QByteArray, int> modes{
                {"Material.NoCulling", 0}, {"Material.BackFaceCulling", 1}, {"Material.FrontFaceCulling", 2}};
            if (v.isList || !modes.contains(v.text))
                return false;
            look.cullMode = modes.value(v.text);
        } else if (name == "alphaMode") {
            // A cut-out needs its cut-off and a texture: not this form.
            static const QHash<QByteArray, int> modes{{"PrincipledMaterial.Default", 0},
                                                      {"PrincipledMaterial.Blend", 2},
                                                      {"PrincipledMaterial.Opaque", 3}};
            if (v.isList || !modes.contains(v.text))
                return false;
            look.alphaMode = modes.value(v.text);
        } else {
            // A property not handled above, such as a texture map, would be lost in a
            // SingleMeshLook, so the whole component is refused.
            return false;
        }
    }
    return true;
}

// Accepts a path that goes down from the component's folder, as "meshes/part.mesh" does. The colon
// test turns away urls and drive letters, and the segment test turns away "../part.mesh" and
// "a//part.mesh".
bool plainRelativeMesh(const QByteArray &path)
{
    if (path.isEmpty() || !path.endsWith(".mesh") || path.startsWith('/') || path.contains(':'))
        return false;
    for (const QByteArray &segment : path.split('/'))
        if (segment.isEmpty() || segment == "." || segment == "..")
            return false;
    return true;
}

} // namespace

// Works in stages: split into tokens, skip the imports, read the root's children, then check that
// they fit together. Each mismatch ends the read at once.
std::optional<SingleMeshComponent> SingleMeshComponent::parse(const QByteArray &text)
{
    if (text.size() > kMaxComponentBytes)
        return std::nullopt;
    std::vector<Token> tokens;
    if (!tokenize(text, tokens))
        return std::nullopt;
    Reader r(tokens);
    QByteArray word;
    while (r.peekIdent("import")) {
        r.ident(word);
        Value module;
        // An import must be a bare module name. A quoted path is refused here, and a version
        // number is left over for the root check below to refuse.
        if (!r.value(module) || module.isList || module.kind != Token::Ident)
            return std::nullopt;
    }
    if (!r.ident(word) || word != "Node" || !r.punct('{'))
        return std::nullopt;
    std::vector<Object> materials, models;
    while (!r.punct('}')) {
        Object o;
        // The root may hold only child objects. A property of its own, such as a scale, has a
        // colon where flatBody wants "{" and so fails, which keeps a transform on the root from
        // being dropped unnoticed.
        if (!r.ident(o.type) || !r.flatBody(o))
            return std::nullopt;
        if (o.type == "PrincipledMaterial")
            materials.push_back(std::move(o));
        else if (o.type == "Model")
            models.push_back(std::move(o));
        else
            return std::nullopt;
    }
    // Nothing may follow the root's closing brace.
    if (!r.atEnd() || models.size() != 1 || materials.size() != 1)
        return std::nullopt;
    const Object &model = models.front(), &material = materials.front();
    // Properties beyond these three, a position for instance, would change the drawing without
    // showing in the result.
    for (auto it = model.props.cbegin(); it != model.props.cend(); ++it)
        if (it.key() != "id" && it.key() != "source" && it.key() != "materials")
            return std::nullopt;
    const Value source = model.props.value("source");
    const Value used = model.props.value("materials");
    const Value materialId = material.props.value("id");
    if (source.isList || source.kind != Token::String || !plainRelativeMesh(source.text))
        return std::nullopt;
    // Both "materials: [mat]" and "materials: mat" are taken. A list of two names or none gives an
    // empty id, which the next check refuses.
    const QByteArray usedId = used.isList ? (used.list.size() == 1 ? used.list.front() : QByteArray())
                                          : (used.kind == Token::Ident ? used.text : QByteArray());
    if (usedId.isEmpty() || materialId.isList || materialId.kind != Token::Ident || materialId.text != usedId)
        return std::nullopt;
    SingleMeshComponent out;
    out.mesh = QString::fromUtf8(source.text);
    if (!readLook(material, out.look))
        return std::nullopt;
    return out;
}

// Turns the relative mesh name from parse into a url, and gives nothing when the mesh file does
// not exist.
std::optional<SingleMeshComponent> SingleMeshComponent::readUrl(const QString &componentUrl)
{
    const QUrl url(componentUrl);
    if (!url.isLocalFile())
        return std::nullopt;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxComponentBytes)
        return std::nullopt;
    // One byte more than allowed is asked for, so a file that has grown since the size check
    // exceeds the limit and parse refuses it.
    std::optional<SingleMeshComponent> out = parse(file.read(kMaxComponentBytes + 1));
    if (!out)
        return std::nullopt;
    // The mesh is looked up beside the component and not in the working directory.
    const QString meshFile = QFileInfo(file.fileName()).absolutePath() + QLatin1Char('/') + out->mesh;
    if (!QFileInfo(meshFile).isFile())
        return std::nullopt;
    out->mesh = QUrl::fromLocalFile(meshFile).toString();
    return out;
}

} // namespace VRO
