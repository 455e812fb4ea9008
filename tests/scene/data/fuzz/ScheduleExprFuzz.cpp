// libFuzzer target: arbitrary text through the schedule filter expression
// tokenizer, parser and evaluator, and the natural ordering it compares with.
#include "scene/data/paperwork/ScheduleExpr.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const VRO::ScheduleExpr expr = VRO::ScheduleExpr::parse(text, &error);
    if (expr.valid != error.isEmpty() || (expr.valid && !expr.empty && !expr.root))
        __builtin_trap();
    // Every key reads as the text itself, so comparisons, lists and truth
    // tests all run.
    VRO::ScheduleExprResolver resolver;
    resolver.text = [&text](const QString &key) { return key.size() % 2 ? text : key; };
    resolver.number = [](const QString &key, bool &ok) { return key.toDouble(&ok); };
    expr.matches(resolver);
    const qsizetype half = text.size() / 2;
    const int order = VRO::ScheduleExpr::naturalCompare(QStringView(text).left(half), QStringView(text).mid(half));
    if (order != -VRO::ScheduleExpr::naturalCompare(QStringView(text).mid(half), QStringView(text).left(half)))
        __builtin_trap();
    return 0;
}
