#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace VRO {

// How a filter expression reads one object: a key's display text and, when
// it has one, its number. Either callback may be unset.
struct ScheduleExprResolver
{
    std::function<QString(const QString &key)> text;
    std::function<double(const QString &key, bool &ok)> number;
};

// A parsed schedule filter expression ("purpose == 'FRT' and watts > 500").
// Immutable; copies share the tree.
struct ScheduleExpr
{
    enum class NodeKind : int { And = 0, Or, Not, Compare, In, Contains, Value };
    enum class CompareOp : int { Eq = 0, Ne, Lt, Le, Gt, Ge };

    struct Node
    {
        NodeKind kind = NodeKind::Value;
        QString lhs;
        bool lhsIsKey = false;
        QString rhs;
        bool rhsIsKey = false;
        CompareOp op = CompareOp::Eq;
        QList<QString> items;
        QList<bool> itemIsKey;
        std::shared_ptr<Node> left;
        std::shared_ptr<Node> right;
        // Literal operands read as numbers once, at parsing.
        struct Literal
        {
            double number = 0.0;
            bool isNumber = false;
        };
        Literal lhsNumber;
        Literal rhsNumber;
        QList<Literal> itemNumbers;
        // Leaf 1, else one more than the taller operand: evaluation and
        // freeing recurse this deep, so parsing refuses trees above a bound.
        int height = 1;
    };

    std::shared_ptr<const Node> root;
    bool valid = true;
    bool empty = true;
    QString error;

    // Deeper nesting, or a longer chain of "and"/"or", fails to parse.
    static constexpr int kMaxHeight = 256;

    static ScheduleExpr parse(const QString &text, QString *error = nullptr);
    bool matches(const ScheduleExprResolver &resolver) const;

    // Case-insensitive; digit runs compare by value, so "a01" equals "a1".
    static int naturalCompare(QStringView left, QStringView right);
};

} // namespace VRO
