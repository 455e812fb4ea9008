/*
 * Feeds filter texts to ScheduleExpr::parse and checks what the parsed result matches, which
 * message a malformed text gives, and how deep a text may nest. A QHash stands in for a scene
 * object, and resolverOf turns it into the text and number callbacks that matches reads keys
 * through. Most checks run from tables, with SCOPED_TRACE naming the failing row. naturalCompare,
 * the ordering for texts that hold digits, is also tested directly.
 */
#include "scene/data/paperwork/ScheduleExpr.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// One object's keys: its texts, and its numbers where the text reads as one.
ScheduleExprResolver resolverOf(const QHash<QString, QString> &values)
{
    ScheduleExprResolver resolver;
    // Both lambdas capture the hash by value, so the resolver stays usable after a temporary hash
    // is gone. A missing key reads as an empty text, the same as a key stored with "".
    resolver.text = [values](const QString &key) { return values.value(key); };
    resolver.number = [values](const QString &key, bool &ok) {
        ok = false;
        return values.contains(key) ? values.value(key).toDouble(&ok) : 0.0;
    };
    return resolver;
}

TEST(ScheduleExprTest, ExpressionsMatchByPrecedenceKeywordsAndComparisons)
{
    // Some keys are named against their values on purpose: off holds "No" and on holds "off".
    // Swapping them would change what the lone-key cases prove.
    const QHash<QString, QString> object{{"purpose", "FRT"},    {"watts", "750"},     {"Name", "Spot 010"},
                                         {"Model", "WASH B"},   {"Channel", "2"},     {"Notes", "led wash"},
                                         {"code", "a01"},       {"label", "abc"},     {"zero", "0"},
                                         {"off", "No"},         {"blank", ""},        {"on", "off"},
                                         {"a", "1"},            {"b", "2"},           {"c", "3"},
                                         {"big", "1200"},       {"@type", "Lighting"}, {"object.Name", "x"}};
    // A lone key is judged by its value: 750 and the text "off" count as true, while "0", "No", an
    // empty text and a missing key count as false. A quoted literal such as '0.0' is true even
    // though it reads as zero. Equality is looser than in: code holds "a01", so = 'a1' matches but
    // in ['a1'] does not.
    const struct
    {
        const char *expression;
        bool matches;
    } cases[] = {
        {"", true},
        {"   \t ", true},
        {"purpose == 'FRT' and watts > 500", true},
        {"purpose = \"frt\"", true},
        {"watts > '500'", true},
        {"watts >= 750 AND watts <= 750", true},
        {"watts < 750", false},
        {"watts != 750", false},
        {"big > 500", true},                    // numbers, not texts
        {"label > 500", true},                  // a letter sorts after a digit
        {"Name = 'spot 10'", true},             // case and leading zeros ignored
        {"Name = 'Spot 10a'", false},
        {"Model in ['Spot A', 'wash b']", true},
        {"Channel in [1, 2.0, 3]", true},
        {"Channel in []", false},
        {"code in ['a1']", false},              // plain equality, no natural order
        {"code = 'a1'", true},
        {"Notes contains ''", true},
        {"Notes contains 'LED'", true},
        {"Notes CONTAINS 'spot'", false},
        {"watts", true},
        {"zero", false},
        {"off", false},
        {"blank", false},
        {"missing", false},
        {"on", true},
        {"'0.0'", true},
        {"' 0'", true},
        {"not a = 1 and b = 2", false},         // (not a = 1) and b = 2
        {"not (a = 1 and b = 3)", true},
        {"a = 1 or b = 2 and c = 4", true},     // a = 1 or (b = 2 and c = 4)
        {"a = 2 or b = 2 and c = 4", false},
        {"not not a", true},
        {"a = 1 Or a = 2", true},
        {"@type = 'Lighting'", true},
        {"object.Name = 'x'", true},
        {"-1 < a", true},
        {"5. = 5", true},
        {"a = -1", false},
        {"((a = 1))", true},
    };
    const ScheduleExprResolver resolver = resolverOf(object);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression);
        // Starting from a non-empty text proves that a successful parse clears the message; an
        // empty start would pass even if parse never touched it.
        QString error = QStringLiteral("stale");
        const ScheduleExpr expr = ScheduleExpr::parse(QString::fromUtf8(c.expression), &error);
        EXPECT_TRUE(expr.valid) << expr.error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << "the message text is cleared";
        EXPECT_EQ(expr.matches(resolver), c.matches);
    }
}

TEST(ScheduleExprTest, EveryMalformedExpressionGivesItsMessageAndMatchesNothing)
{
    // Several rows pin down which problem is reported. In "a <> 1" the < is taken as the operator,
    // so the > stands where a value should. In "(a = 1 or (b = 2 and" the missing operand is
    // reported, not the two unclosed parentheses. "a = 1 = 2" shows that comparisons do not chain.
    const struct
    {
        const char *expression;
        const char *message;
    } cases[] = {
        {"a = 'x", "Unterminated string in filter."},
        {"a ! b", "Expected '=' after '!'."},
        {"a = #", "Unexpected character '#' in filter."},
        {"a = -", "Unexpected character '-' in filter."},
        {".5", "Unexpected character '.' in filter."},
        {"a =", "Expected a value or key in filter."},
        {"a <> 1", "Expected a value or key in filter."},
        {"and", "Expected a value or key in filter."},
        {"(a = 1", "Expected ')' in filter."},
        {"a in 1", "Expected '[' after 'in'."},
        {"a in [1 2]", "Expected ']' to close 'in' list."},
        {"a in [1,]", "Expected a value or key in filter."},
        {"a = 1 = 2", "Unexpected trailing tokens in filter."},
        {"a = 1 b", "Unexpected trailing tokens in filter."},
        {"a = 1)", "Unexpected trailing tokens in filter."},
        {"a not b", "Unexpected trailing tokens in filter."},
        {"(a = 1 or (b = 2 and", "Expected a value or key in filter."},
    };
    // Whatever the object says, an invalid expression lets nothing through.
    const ScheduleExprResolver everything = resolverOf({{"a", "1"}, {"b", "1"}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression);
        QString error;
        const ScheduleExpr expr = ScheduleExpr::parse(QString::fromUtf8(c.expression), &error);
        EXPECT_FALSE(expr.valid);
        // A blank filter is valid and matches everything, so a malformed one must not be mistaken
        // for it.
        EXPECT_FALSE(expr.empty);
        EXPECT_EQ(expr.root, nullptr);
        EXPECT_EQ(expr.error, QString::fromUtf8(c.message));
        // The message reaches the caller twice, through the out parameter and in the result, and
        // both must agree.
        EXPECT_EQ(error, expr.error);
        EXPECT_FALSE(expr.matches(everything));
    }
}

TEST(ScheduleExprTest, UnsetCallbacksGiveEmptyTextsAndNoNumbers)
{
    // Neither callback is set here, so matches has to manage without calling them.
    const ScheduleExprResolver none;
    EXPECT_FALSE(ScheduleExpr::parse("watts").matches(none));
    // The key reads as an empty text, which equals the empty literal, although the same key alone
    // is false.
    EXPECT_TRUE(ScheduleExpr::parse("watts = ''").matches(none));
    EXPECT_TRUE(ScheduleExpr::parse("watts < 1").matches(none)) << "empty text sorts before any other";
}

TEST(ScheduleExprTest, DeepNestingAndLongChainsFailInsteadOfOverflowingTheStack)
{
    // Far more levels than a recursive parser or evaluator could be expected to survive, so the
    // refusal has to come from a limit and not from running out of stack.
    const int n = 100000;
    const QString parens = QString(n, QLatin1Char('(')) + QStringLiteral("a = 1") + QString(n, QLatin1Char(')'));
    QString nots;
    for (int i = 0; i < n; ++i)
        nots += QStringLiteral("not ");
    nots += QStringLiteral("a");
    QStringList terms;
    // These chains have no parentheses, yet they must be refused too, because joining terms also
    // makes the tree higher.
    for (int i = 0; i < 1000000; ++i)
        terms.append(QStringLiteral("a"));
    const QString ors = terms.join(QStringLiteral(" or "));
    const QString ands = terms.mid(0, 100000).join(QStringLiteral(" and "));
    for (const QString *text : std::initializer_list<const QString *>{&parens, &nots, &ors, &ands}) {
        const ScheduleExpr expr = ScheduleExpr::parse(*text);
        EXPECT_FALSE(expr.valid);
        EXPECT_EQ(expr.error, QStringLiteral("Invalid filter expression."));
    }
    // Right at the bound both still parse and evaluate.
    const int depth = ScheduleExpr::kMaxHeight - 1;
    const ScheduleExpr nested = ScheduleExpr::parse(QString(depth, QLatin1Char('(')) + QStringLiteral("a = 1") +
                                                    QString(depth, QLatin1Char(')')));
    EXPECT_TRUE(nested.valid) << nested.error.toStdString();
    EXPECT_TRUE(nested.matches(resolverOf({{"a", "1"}})));
    // Exactly kMaxHeight terms give a root of height kMaxHeight, the largest chain accepted.
    const ScheduleExpr chain = ScheduleExpr::parse(terms.mid(0, ScheduleExpr::kMaxHeight).join(" or "));
    EXPECT_TRUE(chain.valid) << chain.error.toStdString();
    EXPECT_EQ(chain.root->height, ScheduleExpr::kMaxHeight);
}

TEST(ScheduleExprTest, NaturalOrderComparesDigitRunsByValueAndIgnoresCase)
{
    // Digit runs compare by value: "a2" comes before "a10" because 2 < 10, though plain text order
    // would put "a10" first. A dot only separates runs, so "1.5" comes before "1.10" (5 < 10),
    // unlike decimals.
    const struct
    {
        const char *left;
        const char *right;
        int order;
    } cases[] = {
        {"", "", 0},           {"", "a", -1},        {"a", "", 1},         {"a2", "a10", -1},
        {"a010", "a10", 0},    {"a01", "a1", 0},     {"B", "a", 1},        {"a", "a0", -1},
        {"Item 2", "Item 10", -1}, {"ABC", "abc", 0}, {"x", "x1", -1},     {"1.5", "1.10", -1},
        {"000", "0", 0},       {"abc", "500", 1},    {"1200", "500", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        // The result must be exactly -1, 0 or 1; another value of the right sign fails.
        EXPECT_EQ(ScheduleExpr::naturalCompare(QString::fromUtf8(c.left), QString::fromUtf8(c.right)), c.order);
        // Swapping the arguments must negate the result, which sorting relies on for a consistent
        // order.
        EXPECT_EQ(ScheduleExpr::naturalCompare(QString::fromUtf8(c.right), QString::fromUtf8(c.left)), -c.order);
    }
    // Arabic-Indic digits are digits too: ٢ (2) before ١٠ (10).
    EXPECT_EQ(ScheduleExpr::naturalCompare(QStringLiteral("a\u0662"), QStringLiteral("a\u0661\u0660")), -1);
}

} // namespace
