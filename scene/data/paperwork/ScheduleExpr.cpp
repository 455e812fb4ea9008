/*
 * Turns the text of a schedule filter into a tree and tests objects against that tree. The text
 * passes through tokenize and then through Parser, which descends from "or" to "and" to "not" to
 * single conditions. evalNode walks the finished tree and reads keys from the resolver through
 * Operand, so one parsed expression can be matched against many objects. Failures travel as null
 * nodes, and ScheduleExpr::parse turns them into an invalid expression that matches nothing.
 */
#include "scene/data/paperwork/ScheduleExpr.h"

#include <algorithm>

namespace VRO {

namespace {

using Node = ScheduleExpr::Node;
using NodeKind = ScheduleExpr::NodeKind;
using CompareOp = ScheduleExpr::CompareOp;
using NodePtr = std::shared_ptr<Node>;

enum class TokenKind : int {
    Ident = 0, String, Number, Compare, And, Or, Not, In, Contains, LParen, RParen, LBracket, RBracket, Comma, End
};

struct Token
{
    TokenKind kind = TokenKind::End;
    QString text;
    CompareOp op = CompareOp::Eq;
};

bool isDigit(QChar c)
{
    return c.isDigit();
}

bool startsWord(QChar c)
{
    return c == QLatin1Char('@') || c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetter()) || c.isLetter();
}

// A dot may continue a word but not start one, so "a.b" is one key. A hyphen ends the word: "a-b"
// fails on the '-'.
bool continuesWord(QChar c)
{
    if (c.unicode() < 128)
        return (c.isLetterOrNumber()) || c == QLatin1Char('.') || c == QLatin1Char('@') || c == QLatin1Char('_');
    return c.isLetterOrNumber();
}

// On success the list holds at least the End token, which Parser relies on to clamp its index. On
// failure error is set and tokens may hold a part of the text.
bool tokenize(const QString &text, QList<Token> &tokens, QString &error)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        switch (c.unicode()) {
        case '(': tokens.append({TokenKind::LParen, {}, {}}); ++i; continue;
        case ')': tokens.append({TokenKind::RParen, {}, {}}); ++i; continue;
        case '[': tokens.append({TokenKind::LBracket, {}, {}}); ++i; continue;
        case ']': tokens.append({TokenKind::RBracket, {}, {}}); ++i; continue;
        case ',': tokens.append({TokenKind::Comma, {}, {}}); ++i; continue;
        default: break;
        }
        // There is no escape character: the string runs to the next quote of the same kind, so an
        // apostrophe has to sit in double quotes, as in "it's".
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = text.indexOf(c, i + 1);
            if (close < 0) {
                error = QStringLiteral("Unterminated string in filter.");
                return false;
            }
            tokens.append({TokenKind::String, text.mid(i + 1, close - i - 1), {}});
            i = close + 1;
            continue;
        }
        const bool nextIsEq = i + 1 < n && text[i + 1] == QLatin1Char('=');
        if (c == QLatin1Char('=')) {
            tokens.append({TokenKind::Compare, {}, CompareOp::Eq});
            i += nextIsEq ? 2 : 1;
            continue;
        }
        if (c == QLatin1Char('!')) {
            if (!nextIsEq) {
                error = QStringLiteral("Expected '=' after '!'.");
                return false;
            }
            tokens.append({TokenKind::Compare, {}, CompareOp::Ne});
            i += 2;
            continue;
        }
        if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            const bool less = c == QLatin1Char('<');
            tokens.append({TokenKind::Compare, {},
                           less ? (nextIsEq ? CompareOp::Le : CompareOp::Lt) : (nextIsEq ? CompareOp::Ge : CompareOp::Gt)});
            i += nextIsEq ? 2 : 1;
            continue;
        }
        // A minus belongs to the number when a digit follows directly. One decimal point is taken,
        // so "1.2.3" yields 1.2 and then fails on the second point.
        if (isDigit(c) || (c == QLatin1Char('-') && i + 1 < n && isDigit(text[i + 1]))) {
            const qsizetype start = i;
            i += c == QLatin1Char('-') ? 2 : 1;
            bool point = false;
            while (i < n && (isDigit(text[i]) || (!point && text[i] == QLatin1Char('.')))) {
                point = point || text[i] == QLatin1Char('.');
                ++i;
            }
            tokens.append({TokenKind::Number, text.mid(start, i - start), {}});
            continue;
        }
        if (startsWord(c)) {
            const qsizetype start = i++;
            while (i < n && continuesWord(text[i]))
                ++i;
            const QString word = text.mid(start, i - start);
            // Keywords match in any letter case and as whole words, so "notes" stays a key. A key
            // spelled like a keyword can't be reached, since quoting it makes it a literal.
            const QString lower = word.toLower();
            TokenKind kind = TokenKind::Ident;
            if (lower == QLatin1String("and"))
                kind = TokenKind::And;
            else if (lower == QLatin1String("or"))
                kind = TokenKind::Or;
            else if (lower == QLatin1String("not"))
                kind = TokenKind::Not;
            else if (lower == QLatin1String("in"))
                kind = TokenKind::In;
            else if (lower == QLatin1String("contains"))
                kind = TokenKind::Contains;
            tokens.append({kind, kind == TokenKind::Ident ? word : QString(), {}});
            continue;
        }
        error = QStringLiteral("Unexpected character '%1' in filter.").arg(c);
        return false;
    }
    tokens.append({TokenKind::End, {}, {}});
    return true;
}

// Recursive descent over a token list that is held by reference and has to outlive the parser. The
// position moves forward without backtracking, so an instance serves one parse. A null result
// means failure and is passed straight up.
class Parser
{
public:
    explicit Parser(const QList<Token> &tokens) : m_tokens(tokens) {}

    // "or" binds loosest: "a or b and c" parses as a or (b and c).
    NodePtr parseOr(QString *message) { return parseChain(message, TokenKind::Or, NodeKind::Or); }
    NodePtr parseAnd(QString *message) { return parseChain(message, TokenKind::And, NodeKind::And); }

    NodePtr parseNot(QString *message)
    {
        // Recursion through "not" and "(" is bounded like the tree height,
        // so "((((a))))" cannot exhaust the stack either.
        if (++m_depth > ScheduleExpr::kMaxHeight) {
            // Both ways out undo the increment, so the count measures nesting and "(a) and (b)"
            // does not add up. No message is set here; parse supplies a general one.
            --m_depth;
            return nullptr;
        }
        NodePtr out = parseNotInner(message);
        --m_depth;
        return out;
    }

    bool atEnd() const { return current().kind == TokenKind::End; }

private:
    // The index is held at the End token, so reading past the end keeps giving End.
    const Token &current() const { return m_tokens[std::min(m_index, m_tokens.size() - 1)]; }
    void advance() { if (m_index + 1 < m_tokens.size()) ++m_index; }

    static void fail(QString *message, const char *text)
    {
        if (message && message->isEmpty())
            *message = QString::fromLatin1(text);
    }

    static NodePtr join(NodeKind kind, NodePtr left, NodePtr right)
    {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        // Read the heights before the moves below empty left and right. The right side is null for
        // "not" and counts as 0.
        node->height = 1 + std::max(left ? left->height : 0, right ? right->height : 0);
        node->left = std::move(left);
        node->right = std::move(right);
        return node->height > ScheduleExpr::kMaxHeight ? nullptr : node;
    }

    NodePtr parseChain(QString *message, TokenKind separator, NodeKind kind)
    {
        NodePtr left = separator == TokenKind::Or ? parseAnd(message) : parseNot(message);
        // Links nest to the left: "a and b and c" becomes (a and b) and c, one level taller per
        // link. A chain of 256 plain conditions has height 256 and passes; one more makes join
        // return null, which ends the loop and fails the parse.
        while (left && current().kind == separator) {
            advance();
            NodePtr right = separator == TokenKind::Or ? parseAnd(message) : parseNot(message);
            if (!right)
                return nullptr;
            left = join(kind, std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseNotInner(QString *message)
    {
        if (current().kind == TokenKind::Not) {
            advance();
            // "not" takes one operand, comparison included: "not a == 1 and b" is (not (a == 1))
            // and b.
            NodePtr operand = parseNot(message);
            return operand ? join(NodeKind::Not, std::move(operand), nullptr) : nullptr;
        }
        if (current().kind == TokenKind::LParen) {
            advance();
            NodePtr inner = parseOr(message);
            if (!inner)
                return nullptr;
            if (current().kind != TokenKind::RParen) {
                fail(message, "Expected ')' in filter.");
                return nullptr;
            }
            advance();
            return inner;
        }
        return parseCondition(message);
    }

    static Node::Literal literalNumber(const QString &text, bool isKey)
    {
        Node::Literal out;
        // A quoted '500' is read as a number as well, so it can compare by value. Text that is no
        // number leaves isNumber false.
        if (!isKey)
            out.number = text.toDouble(&out.isNumber);
        return out;
    }

    bool operand(QString *message, QString &text, bool &isKey)
    {
        const Token &token = current();
        if (token.kind != TokenKind::Ident && token.kind != TokenKind::String && token.kind != TokenKind::Number) {
            fail(message, "Expected a value or key in filter.");
            return false;
        }
        text = token.text;
        isKey = token.kind == TokenKind::Ident;
        advance();
        return true;
    }

    NodePtr parseCondition(QString *message)
    {
        auto node = std::make_shared<Node>();
        if (!operand(message, node->lhs, node->lhsIsKey))
            return nullptr;
        node->lhsNumber = literalNumber(node->lhs, node->lhsIsKey);
        switch (current().kind) {
        case TokenKind::Compare:
            node->kind = NodeKind::Compare;
            node->op = current().op;
            advance();
            if (!operand(message, node->rhs, node->rhsIsKey))
                return nullptr;
            node->rhsNumber = literalNumber(node->rhs, node->rhsIsKey);
            return node;
        case TokenKind::Contains:
            node->kind = NodeKind::Contains;
            advance();
            return operand(message, node->rhs, node->rhsIsKey) ? node : nullptr;
        case TokenKind::In: {
            node->kind = NodeKind::In;
            advance();
            if (current().kind != TokenKind::LBracket) {
                fail(message, "Expected '[' after 'in'.");
                return nullptr;
            }
            advance();
            // An empty list is accepted and matches nothing.
            if (current().kind == TokenKind::RBracket) {
                advance();
                return node;
            }
            for (;;) {
                QString item;
                bool isKey = false;
                if (!operand(message, item, isKey))
                    return nullptr;
                // These three lists grow together, since evalNode reads them by one index.
                node->items.append(item);
                node->itemIsKey.append(isKey);
                node->itemNumbers.append(literalNumber(item, isKey));
                if (current().kind == TokenKind::Comma) {
                    advance();
                    continue;
                }
                if (current().kind != TokenKind::RBracket) {
                    fail(message, "Expected ']' to close 'in' list.");
                    return nullptr;
                }
                advance();
                return node;
            }
        }
        default:
            // With no operator the operand itself is the condition. The next token stays unread
            // for the caller, so "a not in [1]" ends in trailing tokens; the accepted form is "not
            // a in [1]".
            node->kind = NodeKind::Value;
            return node;
        }
    }

    const QList<Token> &m_tokens;
    qsizetype m_index = 0;
    int m_depth = 0;
};

// One side of a comparison, read from the resolver only as far as the
// comparison needs: a key's text is not asked for where its number decides,
// nor its number where the other side has none.
class Operand
{
public:
    // Name and resolver are held by reference, so an Operand must not outlive the node and
    // resolver it was made from.
    Operand(const QString &name, bool isKey, Node::Literal literal, const ScheduleExprResolver &resolver)
        : m_name(name)
        , m_isKey(isKey)
        , m_literal(literal)
        , m_resolver(resolver)
    {
    }

    const QString &text()
    {
        if (!m_isKey)
            return m_name;
        if (!m_textRead) {
            // The flag makes a key's text be asked for once per Operand; an unset callback leaves
            // it empty.
            m_textRead = true;
            if (m_resolver.text)
                m_text = m_resolver.text(m_name);
        }
        return m_text;
    }
    bool hasNumber()
    {
        readNumber();
        return m_hasNumber;
    }
    double number()
    {
        readNumber();
        return m_number;
    }

private:
    void readNumber()
    {
        if (m_numberRead)
            return;
        m_numberRead = true;
        if (!m_isKey) {
            m_hasNumber = m_literal.isNumber;
            m_number = m_literal.number;
        } else if (m_resolver.number) {
            bool ok = false;
            const double value = m_resolver.number(m_name, ok);
            m_hasNumber = ok;
            m_number = ok ? value : 0.0;
        }
    }

    const QString &m_name;
    bool m_isKey;
    Node::Literal m_literal;
    const ScheduleExprResolver &m_resolver;
    bool m_textRead = false;
    bool m_numberRead = false;
    QString m_text;
    double m_number = 0.0;
    bool m_hasNumber = false;
};

// Recursion goes no deeper than the kMaxHeight bound that join enforces. "and" and "or" stop at
// the left side when it decides, so keys on the right may not be read.
bool evalNode(const Node *node, const ScheduleExprResolver &resolver)
{
    if (!node)
        return false;
    switch (node->kind) {
    case NodeKind::And:
        return evalNode(node->left.get(), resolver) && evalNode(node->right.get(), resolver);
    case NodeKind::Or:
        return evalNode(node->left.get(), resolver) || evalNode(node->right.get(), resolver);
    case NodeKind::Not:
        return !evalNode(node->left.get(), resolver);
    case NodeKind::Compare: {
        Operand a(node->lhs, node->lhsIsKey, node->lhsNumber, resolver);
        Operand b(node->rhs, node->rhsIsKey, node->rhsNumber, resolver);
        int order = 0;
        // Both sides need a number to compare by value: 1200 against 500 gives order 1. Otherwise
        // text decides, and a key with neither number nor text sorts below a non-empty literal, so
        // "<" holds for it.
        if (a.hasNumber() && b.hasNumber())
            order = a.number() < b.number() ? -1 : (a.number() > b.number() ? 1 : 0);
        else
            order = ScheduleExpr::naturalCompare(a.text(), b.text());
        switch (node->op) {
        case CompareOp::Eq: return order == 0;
        case CompareOp::Ne: return order != 0;
        case CompareOp::Lt: return order < 0;
        case CompareOp::Le: return order <= 0;
        case CompareOp::Gt: return order > 0;
        case CompareOp::Ge: return order >= 0;
        }
        return false;
    }
    case NodeKind::In: {
        Operand a(node->lhs, node->lhsIsKey, node->lhsNumber, resolver);
        for (qsizetype i = 0; i < node->items.size(); ++i) {
            Operand item(node->items[i], node->itemIsKey.value(i), node->itemNumbers.value(i), resolver);
            // Without two numbers, the whole text has to be equal apart from case, with no natural
            // comparison: "a01" == 'a1' holds, "a01" in ['a1'] does not.
            if (item.hasNumber() && a.hasNumber() ? a.number() == item.number()
                                                  : QString::compare(a.text(), item.text(), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    case NodeKind::Contains: {
        Operand a(node->lhs, node->lhsIsKey, node->lhsNumber, resolver);
        Operand b(node->rhs, node->rhsIsKey, node->rhsNumber, resolver);
        // Numbers are matched by their text, and an empty right side is found in any text.
        return a.text().contains(b.text(), Qt::CaseInsensitive);
    }
    case NodeKind::Value: {
        Operand operand(node->lhs, node->lhsIsKey, node->lhsNumber, resolver);
        const QString &text = operand.text();
        if (text.isEmpty())
            return false;
        // These words count as false in any letter case; other text, such as "0.0", counts as
        // true.
        const QString lower = text.toLower();
        return lower != QLatin1String("0") && lower != QLatin1String("false") && lower != QLatin1String("no");
    }
    }
    return false;
}

} // namespace

ScheduleExpr ScheduleExpr::parse(const QString &text, QString *error)
{
    if (error)
        error->clear();
    ScheduleExpr out;
    const QString trimmed = text.trimmed();
    // Blank text stays valid and empty, which matches() answers with true.
    if (trimmed.isEmpty())
        return out;
    out.empty = false;
    auto failWith = [&](const QString &message) {
        out.valid = false;
        out.error = message;
        if (error)
            *error = message;
        return out;
    };
    QList<Token> tokens;
    QString message;
    if (!tokenize(trimmed, tokens, message))
        return failWith(message);
    Parser parser(tokens);
    NodePtr root = parser.parseOr(&message);
    // A tree alone is not enough: parseOr stops at the first token it can't use, so "a b" yields a
    // tree for a with b left over.
    if (root && parser.atEnd()) {
        out.root = std::move(root);
        return out;
    }
    if (root)
        return failWith(QStringLiteral("Unexpected trailing tokens in filter."));
    // The message is still empty when the depth or height bound stopped the parse.
    return failWith(message.isEmpty() ? QStringLiteral("Invalid filter expression.") : message);
}

bool ScheduleExpr::matches(const ScheduleExprResolver &resolver) const
{
    if (empty && valid)
        return true;
    return valid && evalNode(root.get(), resolver);
}

// Returns -1, 0 or 1, with empty text first. The point is a plain character, so "1.5" comes before
// "1.25": after the point, 5 is less than 25.
int ScheduleExpr::naturalCompare(QStringView left, QStringView right)
{
    if (left.isEmpty() || right.isEmpty())
        return left.isEmpty() ? (right.isEmpty() ? 0 : -1) : 1;
    const qsizetype n = left.size(), m = right.size();
    qsizetype i = 0, j = 0;
    while (i < n && j < m) {
        if (left[i].isDigit() && right[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < n && left[ie].isDigit())
                ++ie;
            while (je < m && right[je].isDigit())
                ++je;
            qsizetype a = i, b = j;
            // Leading zeros are skipped down to the last digit, so "000" still leaves one 0 to
            // compare.
            while (a + 1 < ie && left[a] == QLatin1Char('0'))
                ++a;
            while (b + 1 < je && right[b] == QLatin1Char('0'))
                ++b;
            // Without leading zeros the longer run is the larger number: "a10" against "a9" has 2
            // digits to 1. Equal lengths are settled by the first differing digit, with no
            // conversion that a long run could overflow.
            if (ie - a != je - b)
                return ie - a < je - b ? -1 : 1;
            for (; a < ie; ++a, ++b) {
                if (left[a] != right[b])
                    return left[a].unicode() < right[b].unicode() ? -1 : 1;
            }
            i = ie;
            j = je;
            continue;
        }
        const char16_t x = left[i].toLower().unicode(), y = right[j].toLower().unicode();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // The text that still has characters left is the greater: "a1b" follows "a1".
    return i < n ? 1 : (j < m ? -1 : 0);
}

} // namespace VRO
