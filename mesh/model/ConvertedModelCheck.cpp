/*
 * Decides whether a conversion holds nothing beyond the narrow form the converter writes, and
 * answers with an empty string or the reason for refusal. Files in memory and folders on disk are
 * both sorted by fileKind, and their single component goes through componentProblem: size, UTF-8,
 * characters, then the Reader. The Reader takes the text token by token and accepts a small
 * grammar of imports, elements, literal values, enums and references to declared ids. What the
 * lists and the grammar do not name is refused, so a new converter output needs an entry here
 * before it is accepted.
 */
#include "mesh/model/ConvertedModelCheck.h"

#include "platform/files/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringConverter>
#include <QStringList>

#include <algorithm>

namespace VRO::convertedmodel {

namespace {

// An element whose type is not in this list is refused by readElement, whatever its members are.
// The set is built at first use, which is thread-safe for a function's static; the cache runs
// these checks on pool threads.
const QSet<QString> &elementTypes()
{
    static const QSet<QString> types = {
        QStringLiteral("Node"),          QStringLiteral("Model"),
        QStringLiteral("PrincipledMaterial"), QStringLiteral("DefaultMaterial"),
        QStringLiteral("SpecularGlossyMaterial"), QStringLiteral("Texture"),
        QStringLiteral("Skin"),          QStringLiteral("Skeleton"),
        QStringLiteral("Joint"),         QStringLiteral("MorphTarget"),
        QStringLiteral("PerspectiveCamera"), QStringLiteral("OrthographicCamera"),
        QStringLiteral("FrustumCamera"), QStringLiteral("DirectionalLight"),
        QStringLiteral("PointLight"),    QStringLiteral("SpotLight"),
        QStringLiteral("Timeline"),      QStringLiteral("KeyframeGroup"),
        QStringLiteral("Keyframe"),      QStringLiteral("TimelineAnimation"),
    };
    return types;
}

// Types whose enums the converter names besides the element types.
const QSet<QString> &enumScopes()
{
    static const QSet<QString> scopes = [] {
        QSet<QString> s = elementTypes();
        s << QStringLiteral("Material") << QStringLiteral("Animation") << QStringLiteral("Light")
          << QStringLiteral("Camera");
        return s;
    }();
    return scopes;
}

// The functions allowed after "Qt.", all of which build a plain value. Qt.rgba(1, 0, 0, 1) passes,
// Qt.createQmlObject does not, and readCall lets numbers alone in as arguments.
const QSet<QString> &valueCalls()
{
    static const QSet<QString> calls = {QStringLiteral("vector2d"),   QStringLiteral("vector3d"),
                                        QStringLiteral("vector4d"),   QStringLiteral("quaternion"),
                                        QStringLiteral("matrix4x4"), QStringLiteral("rgba"),
                                        QStringLiteral("point"),      QStringLiteral("size"),
                                        QStringLiteral("rect")};
    return calls;
}

// Compared as whole dotted names, so "QtQuick.Controls" is refused although "QtQuick" is listed.
const QSet<QString> &modules()
{
    static const QSet<QString> names = {QStringLiteral("QtQuick"), QStringLiteral("QtQuick3D"),
                                        QStringLiteral("QtQuick.Timeline")};
    return names;
}

// Words of script and QML that are never a name here: several would join
// the next line to a value ("in", "instanceof") or declare something.
const QSet<QString> &reservedWords()
{
    // "property" is in the list, yet readProperty lets it pass as a member name when a colon
    // follows. "true" and "false" are taken by readValue before this list is asked.
    static const QSet<QString> words = {
        QStringLiteral("alias"),    QStringLiteral("as"),         QStringLiteral("async"),
        QStringLiteral("await"),    QStringLiteral("break"),      QStringLiteral("case"),
        QStringLiteral("catch"),    QStringLiteral("class"),      QStringLiteral("component"),
        QStringLiteral("const"),    QStringLiteral("continue"),   QStringLiteral("debugger"),
        QStringLiteral("default"),  QStringLiteral("delete"),     QStringLiteral("do"),
        QStringLiteral("else"),     QStringLiteral("enum"),       QStringLiteral("export"),
        QStringLiteral("extends"),  QStringLiteral("false"),      QStringLiteral("finally"),
        QStringLiteral("for"),      QStringLiteral("function"),   QStringLiteral("if"),
        QStringLiteral("implements"), QStringLiteral("import"),   QStringLiteral("in"),
        QStringLiteral("instanceof"), QStringLiteral("interface"), QStringLiteral("let"),
        QStringLiteral("new"),      QStringLiteral("null"),       QStringLiteral("of"),
        QStringLiteral("on"),       QStringLiteral("package"),    QStringLiteral("pragma"),
        QStringLiteral("private"),  QStringLiteral("property"),   QStringLiteral("protected"),
        QStringLiteral("public"),
        QStringLiteral("readonly"), QStringLiteral("required"),   QStringLiteral("return"),
        QStringLiteral("signal"),   QStringLiteral("static"),     QStringLiteral("super"),
        QStringLiteral("switch"),   QStringLiteral("this"),       QStringLiteral("throw"),
        QStringLiteral("true"),     QStringLiteral("try"),        QStringLiteral("typeof"),
        QStringLiteral("undefined"), QStringLiteral("var"),       QStringLiteral("void"),
        QStringLiteral("while"),    QStringLiteral("with"),       QStringLiteral("yield"),
        QStringLiteral("parent"),   QStringLiteral("eval"),       QStringLiteral("arguments"),
    };
    return words;
}

// ASCII on purpose of the grammar: a letter of another script that looks the same does not make a
// name, and lex refuses it outside strings and comments.
bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
// "$" is left out although script allows it in names; lex then refuses it as a foreign character.
bool isIdentStart(char16_t c)
{
    return isAsciiLetter(c) || c == u'_';
}
bool isIdentPart(char16_t c)
{
    return isIdentStart(c) || isAsciiDigit(c);
}
// The first letter sorts names as QML does: upper case for types and enum values, lower case or
// underscore for properties and ids. With isIdentStart as the rule for a first character, a name
// token is always one or the other.
bool startsUpper(QStringView s)
{
    return !s.isEmpty() && s.front().unicode() >= u'A' && s.front().unicode() <= u'Z';
}
bool startsLower(QStringView s)
{
    return !s.isEmpty() && ((s.front().unicode() >= u'a' && s.front().unicode() <= u'z') || s.front() == u'_');
}
// "onCompleted", "onXChanged": a handler, which holds script.
bool isHandlerName(QStringView s)
{
    // "on" and "once" are no handlers; "onX" is the shortest name that is one.
    return s.size() > 2 && s.startsWith(u"on") && s.at(2).unicode() >= u'A' && s.at(2).unicode() <= u'Z';
}
// Accepts "Armature_1" but not "1a", "a b" or an empty text. It serves both for strings and for
// the base name of the component file.
bool isPlainWord(QStringView s)
{
    if (s.isEmpty() || !isIdentStart(s.front().unicode()))
        return false;
    for (const QChar c : s)
        if (!isIdentPart(c.unicode()))
            return false;
    return true;
}

// One name of a converted file (texture names come from the model): never a
// hidden name or a step up, nor anything a URL or a string would read as
// more than a name (scheme, escape, query, fragment, quote, line break).
bool isSafeSegment(QStringView s)
{
    // The leading dot covers ".", ".." and hidden names in one test. The length counts UTF-16
    // units.
    if (s.isEmpty() || s.size() > 255 || s.front() == u'.')
        return false;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029 || u == 0xfeff
            || QStringView(u"/\\:%#?\"").contains(c))
            return false;
    }
    return true;
}

// Takes the lengths QML knows for colours, counted without the "#": "#fff" has 3 digits and
// "#ff8000" has 6, while "#12345" with 5 is refused.
bool isHexColour(QStringView s)
{
    if (s.size() < 2 || s.front() != u'#')
        return false;
    const qsizetype digits = s.size() - 1;
    if (digits != 3 && digits != 4 && digits != 6 && digits != 8)
        return false;
    for (const QChar c : s.mid(1)) {
        const char16_t u = c.unicode();
        if (!isAsciiDigit(u) && !(u >= u'a' && u <= u'f') && !(u >= u'A' && u <= u'F'))
            return false;
    }
    return true;
}

// A file of the conversion a string may name: "meshes/x.mesh",
// "maps/x.png", "animations/x.qad", resolved beside the component.
bool isOwnDataPath(QStringView s)
{
    // Splits at the first slash: "maps/a/b.png" leaves the name "a/b.png", which is refused for
    // its second slash, and "maps/" leaves an empty name, which isSafeSegment refuses. The suffix
    // is not looked at here; fileKind does that for the files themselves.
    const qsizetype slash = s.indexOf(u'/');
    if (slash < 0)
        return false;
    const QStringView folder = s.left(slash), name = s.mid(slash + 1);
    if (folder != u"meshes" && folder != u"maps" && folder != u"animations")
        return false;
    return !name.contains(u'/') && isSafeSegment(name);
}

// Text quoted in a reason comes from the model and may be long; 40 characters and an ellipsis are
// enough to find it.
QString shortened(QStringView s)
{
    return s.size() <= 40 ? s.toString() : s.left(40).toString() + QStringLiteral("\u2026");
}

// An Error token carries its message as text. End comes back again at each further call, since the
// position stays at the end of the text.
enum class Kind { End, Ident, Number, String, Punct, Error };

// The text is a view into the source or a literal, not a copy, so a token must not outlive the
// text being read.
struct Token
{
    Kind kind = Kind::End;
    QStringView text; // a string's text without its quotes
    int line = 1;
    // Stands in for a ";": members and imports may end by a line break, and this is how the
    // grammar sees one.
    bool newlineBefore = false;

    bool is(char16_t punct) const { return kind == Kind::Punct && text.size() == 1 && text.front() == punct; }
    bool isWord(QStringView word) const { return kind == Kind::Ident && text == word; }
};

// Kept apart from the Reader's other state so that looking ahead can run on a copy and leave the
// real position alone.
struct LexState
{
    qsizetype pos = 0;
    int line = 1;
};

// The text must hold only what both this reader and the QML engine's read
// the same way: no control characters, and none of the line separators
// that end a comment for the engine but not for a plain line reader.
QString characterProblem(QStringView s)
{
    // Counted from line feeds, so a message gives the line an editor shows, also for text with
    // carriage return and line feed.
    int line = 1;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            ++line;
        const bool control = (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7f;
        // The code is written with at least four hexadecimal digits: a zero character is reported
        // as U+0000, a next-line character as U+0085.
        if (control || u == 0x2028 || u == 0x2029 || u == 0xfeff || (u >= 0x80 && u < 0xa0))
            return QStringLiteral("the component holds character U+%1 (line %2)")
                .arg(uint(u), 4, 16, QLatin1Char('0'))
                .arg(line);
    }
    return {};
}

// A recursive descent reader for one text and one call of read(), since nothing resets its state.
// Its methods return false once a reason is recorded, and callers pass that straight up, so the
// first problem ends the whole read.
class Reader
{
public:
    Reader(QStringView text, const QString &ownType) : src(text), ownType(ownType) {}

    QString read()
    {
        readDocument();
        // Checked after the whole document because QML lets a value refer to an id that is
        // declared further down.
        if (error.isEmpty())
            for (const auto &[name, line] : references)
                if (!ids.contains(name)) {
                    fail(QStringLiteral("the component refers to \"%1\", which it does not declare").arg(name), line);
                    break;
                }
        return error;
    }

private:
    // A view only: the text given to the constructor must live until read() returns.
    QStringView src;
    QString ownType;
    LexState state;
    QString error;
    // Shared by elements and lists, as both recurse. It is lowered on success alone; after a
    // failure nothing reads it any more.
    int depth = 0;
    QSet<QString> ids;
    // The names of ids that values used, each with its line for the message.
    QList<std::pair<QString, int>> references;

    // Keeps the first reason and returns false in any case, so that a caller can write "return
    // fail(...)". Later, less exact reasons do not replace it.
    bool fail(const QString &why, int line)
    {
        if (error.isEmpty())
            error = QStringLiteral("%1 (line %2)").arg(why).arg(line);
        return false;
    }
    // An Error token already says what is wrong, and its message wins over what the grammar
    // expected at this place.
    bool failAt(const Token &t, const QString &what)
    {
        if (t.kind == Kind::Error)
            return fail(t.text.toString(), t.line);
        if (t.kind == Kind::End)
            return fail(QStringLiteral("the component ends where %1 should be").arg(what), t.line);
        return fail(QStringLiteral("the component has \"%1\" where %2 should be").arg(shortened(t.text), what),
                    t.line);
    }

    // Reads one token from the given state and moves nothing but that state, which lets take, peek
    // and peek2 share it. Blanks and comments are skipped first, in a loop because they may follow
    // each other in any order.
    Token lex(LexState &st) const
    {
        Token t;
        const qsizetype n = src.size();
        qsizetype i = st.pos;
        for (;;) {
            while (i < n && (src[i] == u' ' || src[i] == u'\t' || src[i] == u'\r' || src[i] == u'\n')) {
                // A lone carriage return ends a line for the grammar but is not counted, so the
                // pair of carriage return and line feed adds one line and not two.
                if (src[i] == u'\n' || src[i] == u'\r')
                    t.newlineBefore = true;
                if (src[i] == u'\n')
                    ++st.line;
                ++i;
            }
            if (i + 1 < n && src[i] == u'/' && src[i + 1] == u'/') {
                // Stops in front of the line end, so that the blank loop above sees it and sets
                // newlineBefore.
                while (i < n && src[i] != u'\n' && src[i] != u'\r')
                    ++i;
                continue;
            }
            if (i + 1 < n && src[i] == u'/' && src[i + 1] == u'*') {
                const qsizetype close = src.indexOf(u"*/", i + 2);
                if (close < 0) {
                    t.kind = Kind::Error;
                    t.text = u"the component has a comment that does not end";
                    t.line = st.line;
                    st.pos = n;
                    return t;
                }
                // A line break inside a block comment also ends a member, as it does for script,
                // so it must be noted like one outside.
                for (qsizetype k = i; k < close; ++k)
                    if (src[k] == u'\n' || src[k] == u'\r') {
                        t.newlineBefore = true;
                        if (src[k] == u'\n')
                            ++st.line;
                    }
                i = close + 2;
                continue;
            }
            break;
        }
        t.line = st.line;
        if (i >= n) {
            st.pos = n;
            t.kind = Kind::End;
            return t;
        }
        const char16_t c = src[i].unicode();
        const qsizetype start = i;
        // Keywords come out as plain names too; the reading methods judge them by where they
        // stand.
        if (isIdentStart(c)) {
            while (i < n && isIdentPart(src[i].unicode()))
                ++i;
            t.kind = Kind::Ident;
            t.text = src.mid(start, i - start);
        } else if (isAsciiDigit(c)) {
            while (i < n && isAsciiDigit(src[i].unicode()))
                ++i;
            // The point belongs to the number only when a digit follows. For "1." it is left over
            // and makes the number an error below.
            if (i + 1 < n && src[i] == u'.' && isAsciiDigit(src[i + 1].unicode())) {
                ++i;
                while (i < n && isAsciiDigit(src[i].unicode()))
                    ++i;
            }
            // The position moves past the "e" only when digits follow. "1e-7" is read whole; for
            // "1e" it stays at the "e", which then counts as text run into the number.
            if (i < n && (src[i] == u'e' || src[i] == u'E')) {
                qsizetype k = i + 1;
                if (k < n && (src[k] == u'+' || src[k] == u'-'))
                    ++k;
                if (k < n && isAsciiDigit(src[k].unicode())) {
                    i = k;
                    while (i < n && isAsciiDigit(src[i].unicode()))
                        ++i;
                }
            }
            t.text = src.mid(start, i - start);
            // "1.x", "0x1f", "2in": not a number of the converter's.
            t.kind = i < n && (isIdentPart(src[i].unicode()) || src[i] == u'.' || src[i] == u'$') ? Kind::Error
                                                                                                   : Kind::Number;
            if (t.kind == Kind::Error)
                t.text = u"the component has a number that runs into other text";
        } else if (c == u'"') {
            ++i;
            // No escapes are allowed, so the text between the quotes is exactly the string the
            // engine will use, and readString can judge it as it stands. Single quotes and
            // backticks are not taken as strings and end as errors.
            while (i < n && src[i] != u'"' && src[i] != u'\\' && src[i] != u'\n' && src[i] != u'\r')
                ++i;
            if (i >= n || src[i] != u'"') {
                t.kind = Kind::Error;
                t.text = i < n && src[i] == u'\\' ? u"the component has an escape in a string"
                                                  : u"the component has a string that does not end on its line";
            } else {
                t.kind = Kind::String;
                t.text = src.mid(start + 1, i - start - 1);
                ++i;
            }
        } else if (c == u'{' || c == u'}' || c == u'[' || c == u']' || c == u'(' || c == u')' || c == u':'
                   || c == u';' || c == u',' || c == u'.' || c == u'|' || c == u'-') {
            // The complete set of signs. Without "=", "+", "<", "?" or "!" an expression cannot be
            // written; "-" is accepted only before a number and "|" only between references.
            ++i;
            t.kind = Kind::Punct;
            t.text = src.mid(start, 1);
        } else {
            t.kind = Kind::Error;
            t.text = c < 0x80 ? u"the component holds script or an operator the converter does not write"
                              : u"the component holds a character outside strings and comments";
        }
        // After an error the position goes to the end, so nothing behind it is read as if it were
        // in order.
        st.pos = t.kind == Kind::Error ? n : i;
        return t;
    }

    Token take() { return lex(state); }
    // Lexes on a copy of the state, so the same token comes again from the next take().
    Token peek() const
    {
        LexState st = state;
        return lex(st);
    }
    // The second token ahead, needed to tell a type that opens an element, "Model {", from one
    // that begins an enum, "Model.X".
    Token peek2() const
    {
        LexState st = state;
        lex(st);
        return lex(st);
    }
    // Takes the token even when it is the wrong one, which does no harm because the read ends
    // there.
    bool expect(char16_t punct, const QString &what)
    {
        const Token t = take();
        return t.is(punct) || failAt(t, what);
    }

    // Accepts imports, exactly one root element and then the end. An import after the element, or
    // a second root element, is text behind the end and is refused.
    void readDocument()
    {
        while (error.isEmpty() && peek().isWord(u"import"))
            readImport();
        if (!error.isEmpty())
            return;
        if (!readElement())
            return;
        const Token end = take();
        if (end.kind != Kind::End)
            failAt(end, QStringLiteral("the end of the component"));
    }

    // Called with "import" as the next word. Accepts "import QtQuick.Timeline 1.0": the parts
    // around the dots are joined to the module name and the version is one number token. A quoted
    // path fails at the first part, since a string is no name.
    bool readImport()
    {
        const Token keyword = take();
        Token part = take();
        if (part.kind != Kind::Ident)
            return failAt(part, QStringLiteral("a module name"));
        QString module = part.text.toString();
        while (peek().is(u'.')) {
            take();
            part = take();
            if (part.kind != Kind::Ident)
                return failAt(part, QStringLiteral("a module name"));
            module += QLatin1Char('.');
            module += part.text;
        }
        if (!modules().contains(module))
            return fail(QStringLiteral("the component imports %1").arg(shortened(module)), keyword.line);
        Token next = peek();
        // A version must stand on the line of its import.
        if (next.kind == Kind::Number && !next.newlineBefore) {
            take();
            next = peek();
        }
        if (next.is(u';')) {
            take();
            return true;
        }
        // Anything else on the same line is refused, which includes an "as" with a name for the
        // module.
        if (!next.newlineBefore)
            return failAt(next, QStringLiteral("the end of the import"));
        return true;
    }

    // Bounds the recursion of elements and lists, so that the depth of a file cannot use up the
    // stack. A depth equal to kMaxNesting still passes; the next level fails.
    bool enter(int line)
    {
        if (++depth > kMaxNesting)
            return fail(QStringLiteral("the component nests deeper than %1").arg(kMaxNesting), line);
        return true;
    }

    // Used for the root, for children and for elements given as values, so the same type list
    // holds in all three places.
    bool readElement()
    {
        const Token type = take();
        if (type.kind != Kind::Ident || !startsUpper(type.text))
            return failAt(type, QStringLiteral("an element"));
        if (!elementTypes().contains(type.text.toString()))
            return fail(QStringLiteral("the component has a %1 element, which the converter does not write")
                            .arg(shortened(type.text)),
                        type.line);
        // QML makes a file usable as a type under its base name to files in the same folder. A
        // component in Model.qml with a Model element could therefore mean itself, and is refused
        // even though Model is an allowed type.
        if (!ownType.isEmpty() && type.text == ownType)
            return fail(QStringLiteral("the component uses its own file as an element"), type.line);
        if (!expect(u'{', QStringLiteral("the element's \"{\"")) || !enter(type.line))
            return false;
        for (;;) {
            const Token next = peek();
            if (next.is(u'}')) {
                take();
                break;
            }
            if (next.is(u';')) {
                take();
                continue;
            }
            // A member has to begin with a name. A line starting with "(" or "-" is therefore
            // refused here, where script might read it as the continuation of the value above.
            if (next.kind != Kind::Ident)
                return failAt(next, QStringLiteral("a member"));
            // An upper-case name without "{" goes to readProperty, which refuses it as an attached
            // property.
            const bool child = startsUpper(next.text) && peek2().is(u'{');
            if (!(child ? readElement() : readProperty()))
                return false;
            const Token after = peek();
            // Members need a line break, a ";" or the closing brace between them: "x: 1 y: 2" on
            // one line fails. This also catches whatever follows a value on its line, such as the
            // "(" of a call.
            if (!after.is(u'}') && !after.is(u';') && !after.newlineBefore)
                return failAt(after, QStringLiteral("the end of a member"));
        }
        --depth;
        return true;
    }

    // Judges one part of a member name. Attached properties, handlers and declarations are told
    // apart only to give a fitting reason; all three are refused.
    bool checkName(const Token &name)
    {
        if (name.kind != Kind::Ident)
            return failAt(name, QStringLiteral("a property name"));
        if (!startsLower(name.text))
            return fail(QStringLiteral("the component sets %1, an attached property").arg(shortened(name.text)),
                        name.line);
        if (isHandlerName(name.text))
            return fail(QStringLiteral("the component has a handler, %1").arg(shortened(name.text)), name.line);
        if (reservedWords().contains(name.text.toString()))
            return fail(QStringLiteral("the component has a declaration or script word, %1").arg(name.text),
                        name.line);
        return true;
    }

    // Reads "name: value", "group.name: value" or "id: name". Longer paths such as "a.b.c: 1"
    // fail, because after one dot and a name the colon must follow.
    bool readProperty()
    {
        const Token name = take();
        // "property" names the animated property of a keyframe group;
        // anywhere it is not followed by ":" it would declare one.
        if (!(name.isWord(u"property") && peek().is(u':')) && !checkName(name))
            return false;
        // Only a bare "id" declares one; with a dot behind it the word is read as the name of a
        // group.
        const bool isId = name.isWord(u"id");
        if (peek().is(u'.')) {
            take();
            if (!checkName(take()))
                return false;
        } else if (isId) {
            if (!expect(u':', QStringLiteral("\":\"")))
                return false;
            const Token id = take();
            if (id.kind != Kind::Ident || !startsLower(id.text) || reservedWords().contains(id.text.toString()))
                return failAt(id, QStringLiteral("an id"));
            // An id names one element, so a second declaration would leave open which one a
            // reference means.
            if (ids.contains(id.text.toString()))
                return fail(QStringLiteral("the component declares id %1 twice").arg(id.text), id.line);
            // Collected for the comparison with the references at the end of read().
            ids.insert(id.text.toString());
            return true;
        }
        // Passes false since a property's value may be a list, even when its element itself stands
        // inside one.
        return expect(u':', QStringLiteral("\":\"")) && readValue(false);
    }

    // Takes one minus at most: in "--1" the second sign stands where the number should be and
    // fails.
    bool readNumber()
    {
        Token t = take();
        if (t.is(u'-'))
            t = take();
        return t.kind == Kind::Number || failAt(t, QStringLiteral("a number"));
    }

    // The token has already been taken. An empty string, "#ff8000", "Armature" and "maps/a.png"
    // pass; "file:a.png" and "../a.png" match none of the four forms.
    bool readString(const Token &t)
    {
        if (t.text.isEmpty() || isHexColour(t.text) || isPlainWord(t.text) || isOwnDataPath(t.text))
            return true;
        return fail(QStringLiteral("the component has the string \"%1\", which is no colour, word or file of the "
                                   "conversion")
                        .arg(shortened(t.text)),
                    t.line);
    }

    // Reads "Qt.", an allowed function and its numbers. Arguments cannot be calls, names or
    // strings, so a call does not nest.
    bool readCall()
    {
        const Token qt = take();
        if (!expect(u'.', QStringLiteral("\".\" after Qt")))
            return false;
        const Token fn = take();
        if (fn.kind != Kind::Ident || !valueCalls().contains(fn.text.toString()))
            return fail(QStringLiteral("the component calls Qt.%1").arg(shortened(fn.text)), qt.line);
        if (!expect(u'(', QStringLiteral("\"(\"")))
            return false;
        // A call without values, such as Qt.matrix4x4(), is accepted.
        if (peek().is(u')')) {
            take();
            return true;
        }
        for (int args = 0;; ++args) {
            // args counts the values already read, so 16 pass, as many as a 4 by 4 matrix has, and
            // a seventeenth is refused before it is read.
            if (args == 16)
                return fail(QStringLiteral("the component calls Qt.%1 with too many values").arg(fn.text), fn.line);
            if (!readNumber())
                return false;
            const Token sep = take();
            if (sep.is(u')'))
                return true;
            if (!sep.is(u','))
                return failAt(sep, QStringLiteral("\",\" or \")\""));
        }
    }

    // Reads enum values and references to ids, joined by "|" when there are several: each turn of
    // the loop takes one operand.
    bool readReference()
    {
        for (;;) {
            const Token base = take();
            if (base.kind != Kind::Ident)
                return failAt(base, QStringLiteral("a value"));
            if (startsUpper(base.text)) {
                // An enum: Texture.ClampToEdge, Material.NoCulling.
                if (!enumScopes().contains(base.text.toString()))
                    return fail(QStringLiteral("the component names %1").arg(shortened(base.text)), base.line);
                if (!expect(u'.', QStringLiteral("\".\" of an enum")))
                    return false;
                const Token value = take();
                if (value.kind != Kind::Ident || !startsUpper(value.text))
                    return failAt(value, QStringLiteral("an enum value"));
            } else {
                if (reservedWords().contains(base.text.toString()))
                    return fail(QStringLiteral("the component has a script word, %1").arg(base.text), base.line);
                // Only recorded here; whether the id exists is decided in read(), when all
                // declarations are known.
                references.append({base.text.toString(), base.line});
                // Steps into an element: skinned.morphTargets[0].
                for (;;) {
                    // A step is a member name or an index. A "(" is neither, so it ends the
                    // reference and the caller refuses it: a member can be named but not called.
                    const Token step = peek();
                    if (step.is(u'.')) {
                        take();
                        const Token member = take();
                        if (member.kind != Kind::Ident || !startsLower(member.text) || isHandlerName(member.text)
                            || reservedWords().contains(member.text.toString()))
                            return failAt(member, QStringLiteral("a member name"));
                    } else if (step.is(u'[')) {
                        take();
                        const Token index = take();
                        // A number token may hold a point or an exponent, so the digits are tested
                        // one by one: "0" passes, "1.5" and "1e3" do not.
                        if (index.kind != Kind::Number || !std::all_of(index.text.begin(), index.text.end(),
                                                                        [](QChar c) { return c.isDigit(); }))
                            return failAt(index, QStringLiteral("an index"));
                        if (!expect(u']', QStringLiteral("\"]\"")))
                            return false;
                    } else {
                        break;
                    }
                }
            }
            if (!peek().is(u'|'))
                return true;
            take();
        }
    }

    // Chooses by the next token without taking it, so that the method chosen finds its own
    // beginning. inList is true for the direct entries of a list.
    bool readValue(bool inList)
    {
        const Token t = peek();
        if (t.is(u'-') || t.kind == Kind::Number)
            return readNumber();
        if (t.kind == Kind::String) {
            take();
            return readString(t);
        }
        // A list directly inside a list does not enter this branch and fails below as no value. A
        // list in a property of an element inside the list is accepted.
        if (t.is(u'[') && !inList) {
            take();
            if (!enter(t.line))
                return false;
            if (peek().is(u']')) {
                take();
            } else {
                for (;;) {
                    if (!readValue(true))
                        return false;
                    const Token sep = take();
                    if (sep.is(u']'))
                        break;
                    if (!sep.is(u','))
                        return failAt(sep, QStringLiteral("\",\" or \"]\""));
                    // A comma before the closing bracket is accepted, as in "[a, ]". A comma with
                    // no entry before it is not, because readValue finds no value there.
                    if (peek().is(u']')) {
                        take();
                        break;
                    }
                }
            }
            --depth;
            return true;
        }
        if (t.kind != Kind::Ident)
            return failAt(t, QStringLiteral("a value"));
        // Must come before readReference, which refuses both as reserved words.
        if (t.isWord(u"true") || t.isWord(u"false")) {
            take();
            return true;
        }
        // Asked before the upper-case branches, since "Qt" would otherwise be looked up as the
        // type of an enum and refused.
        if (t.isWord(u"Qt"))
            return readCall();
        // With "{" behind it the name opens an element; without it readReference takes it as the
        // start of an enum.
        if (startsUpper(t.text) && peek2().is(u'{'))
            return readElement();
        return readReference();
    }
};

// What a file of a conversion folder is, by its path relative to it.
enum class FileKind { Component, Source, Data, Refused };

// Sorts by the path alone; callers look at the contents of data files themselves. sourceAllowed is
// true for top-level entries of a folder on disk, where the converter's input lies beside its
// output, and false for files held in memory.
FileKind fileKind(QStringView rel, bool sourceAllowed)
{
    const qsizetype slash = rel.indexOf(u'/');
    if (slash < 0) {
        // The base name must be a plain word, so "my-model.qml" is refused; the length test
        // excludes a file called just ".qml".
        if (rel.endsWith(u".qml") && rel.size() > 4) {
            const QStringView base = rel.left(rel.size() - 4);
            return isPlainWord(base) ? FileKind::Component : FileKind::Refused;
        }
        // The converter's input, named by the cleaned format ("3ds", "glb").
        if (sourceAllowed && rel.startsWith(u"source.") && rel.size() > 7
            && std::all_of(rel.begin() + 7, rel.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            return FileKind::Source;
        return FileKind::Refused;
    }
    const QStringView folder = rel.left(slash), name = rel.mid(slash + 1);
    // One folder level and no more: a second slash refuses the path whatever the folder is.
    if (name.contains(u'/') || !isSafeSegment(name))
        return FileKind::Refused;
    if (folder == u"meshes")
        return name.endsWith(u".mesh") ? FileKind::Data : FileKind::Refused;
    if (folder == u"animations")
        return name.endsWith(u".qad") ? FileKind::Data : FileKind::Refused;
    // Pictures come with many suffixes, so here the unwanted ones are listed, unlike in the other
    // two folders. Names are compared in lower case, so "A.QML" is refused like "a.qml".
    if (folder == u"maps") {
        const QString lower = name.toString().toLower();
        const bool script = lower.endsWith(QLatin1String(".qml")) || lower.endsWith(QLatin1String(".js"))
            || lower.endsWith(QLatin1String(".mjs")) || lower == QLatin1String("qmldir");
        const bool vector = lower.endsWith(QLatin1String(".svg")) || lower.endsWith(QLatin1String(".svgz"));
        return script || vector ? FileKind::Refused : FileKind::Data;
    }
    return FileKind::Refused;
}

// How many leading bytes of a data file the drawing picture test looks at.
constexpr qsizetype kDataHead = 64;

// Images are read by what their bytes look like, whatever their name, and
// a drawing (SVG, also gzipped) opens the files its elements name: no file
// of a conversion may look like one.
bool looksLikeDrawing(const QByteArray &head)
{
    // The marks are looked for anywhere in the first 64 bytes, so blanks before them do not
    // matter; the two bytes of gzip count only at the very start.
    const QByteArray h = head.left(kDataHead);
    return h.startsWith("\x1f\x8b") || h.contains("<?xml") || h.contains("<svg") || h.contains("<!--")
        || h.contains("<!DOCTYPE");
}

QString refusedFile(QStringView rel)
{
    return QStringLiteral("the conversion holds \"%1\", which is no file the converter writes").arg(shortened(rel));
}

// Expects a name that fileKind took as a component, so cutting four characters removes ".qml":
// "Robot.qml" is read with "Robot" as its own type. The reason gets the file name in front.
QString componentFileProblem(const QString &rel, const QByteArray &text)
{
    if (text.size() > kMaxComponentBytes)
        return QStringLiteral("the component is larger than %1 MB").arg(kMaxComponentBytes >> 20);
    const QString why = componentProblem(text, rel.left(rel.size() - 4));
    return why.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(shortened(rel), why);
}

} // namespace

QString componentProblem(const QByteArray &qml, const QString &ownType)
{
    // Size first, so that decoding and reading work on a bounded text. The shift by 20 turns bytes
    // into the megabytes of the message.
    if (qml.size() > kMaxComponentBytes)
        return QStringLiteral("the component is larger than %1 MB").arg(kMaxComponentBytes >> 20);
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decode(qml);
    // Has a meaning only after the line above, where the assignment to a QString does the
    // decoding.
    if (decode.hasError())
        return QStringLiteral("the component is not UTF-8 text");
    if (const QString why = characterProblem(text); !why.isEmpty())
        return why;
    // The Reader views the text without copying it; the local variable outlives this call, as it
    // must.
    return Reader(text, ownType).read();
}

// Judges files before they are written. A set without a component gives no reason here, unlike
// folderProblem, so a caller that needs one has to look for it; seed does. The hash has no order,
// so with several problems the one reported may differ.
QString filesProblem(const QHash<QString, QByteArray> &files)
{
    if (files.size() > kMaxFiles)
        return QStringLiteral("the conversion holds more than %1 files").arg(kMaxFiles);
    QString component;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const FileKind kind = fileKind(it.key(), false);
        if (kind == FileKind::Refused || (kind == FileKind::Data && looksLikeDrawing(it.value())))
            return refusedFile(it.key());
        if (kind != FileKind::Component)
            continue;
        // More than one component would leave open which one is to be loaded.
        if (!component.isEmpty())
            return QStringLiteral("the conversion holds more than one component");
        component = it.key();
    }
    return component.isEmpty() ? QString() : componentFileProblem(component, files.value(component));
}

// The out parameter is emptied first and set after the last test, so a refusal cannot leave a
// usable path behind. Folder, names and contents are judged in one pass, and the component's text
// is read last.
QString folderProblem(const QString &folder, QString *component)
{
    if (component)
        component->clear();
    const QDir root(folder);
    // Hidden and system entries are listed as well, so that dot files, broken links, pipes and
    // sockets are met and refused and do not go unseen.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    int count = 0;
    QString found;
    // Sorted by name, so the same folder reports the same first problem each time.
    const QFileInfoList top = root.entryInfoList(all, QDir::Name);
    for (const QFileInfo &entry : top) {
        // Subfolders count as entries too, and the inner loop goes on with the same counter, so
        // the limit holds for the folder as a whole.
        if (++count > kMaxFiles)
            return QStringLiteral("the conversion holds more than %1 files").arg(kMaxFiles);
        const QString name = entry.fileName();
        // Asked before isDir, which follows a link and would take one to a folder for the folder
        // itself.
        if (entry.isSymLink())
            return QStringLiteral("the conversion holds a link, \"%1\"").arg(shortened(name));
        if (entry.isDir()) {
            if (name != QLatin1String("meshes") && name != QLatin1String("maps") && name != QLatin1String("animations"))
                return refusedFile(name);
            for (const QFileInfo &inner : QDir(entry.filePath()).entryInfoList(all, QDir::Name)) {
                if (++count > kMaxFiles)
                    return QStringLiteral("the conversion holds more than %1 files").arg(kMaxFiles);
                const QString rel = name + QLatin1Char('/') + inner.fileName();
                // Not being a plain file refuses folders inside the three data folders, which
                // keeps the walk at two levels without recursion.
                if (inner.isSymLink() || !inner.isFile() || fileKind(rel, false) != FileKind::Data)
                    return refusedFile(rel);
                QFile data(inner.filePath());
                // Reads no more than the 64 bytes that the picture test looks at. A file that
                // cannot be opened is refused, since its contents cannot be judged.
                if (!data.open(QIODevice::ReadOnly) || looksLikeDrawing(data.read(kDataHead)))
                    return refusedFile(rel);
            }
            continue;
        }
        // Passing true lets the "source." file pass, which is the model as it was handed to the
        // converter.
        const FileKind kind = entry.isFile() ? fileKind(name, true) : FileKind::Refused;
        if (kind == FileKind::Refused)
            return refusedFile(name);
        if (kind == FileKind::Component) {
            if (!found.isEmpty())
                return QStringLiteral("the conversion holds more than one component");
            found = name;
        }
    }
    // A folder that does not exist lists no entries and ends here too.
    if (found.isEmpty())
        return QStringLiteral("the conversion holds no component");
    QByteArray text;
    // The limit goes into the read itself, so a file too large is reported as such and not as
    // unreadable.
    const Files::PlainRead read = Files::readPlainFile(root.filePath(found), kMaxComponentBytes, &text);
    if (read == Files::PlainRead::TooLarge)
        return QStringLiteral("the component is larger than %1 MB").arg(kMaxComponentBytes >> 20);
    if (read != Files::PlainRead::Ok)
        return QStringLiteral("the component cannot be read");
    if (const QString why = componentFileProblem(found, text); !why.isEmpty())
        return why;
    // Absolute, because the path is kept and loaded later, independent of the working directory.
    if (component)
        *component = root.absoluteFilePath(found);
    return {};
}

} // namespace VRO::convertedmodel
