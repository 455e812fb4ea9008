// libFuzzer target: arbitrary text as a library search, parsed and matched
// against a few items; a term that breaks the parser's promises traps.
#include "library/LibraryQuery.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const VRO::LibraryQuery query = VRO::LibraryQuery::parse(text);
    for (const VRO::LibraryQuery::Term &term : query.terms) {
        const bool knownField = term.field.isEmpty() || term.field == QLatin1String("type")
                                || term.field == QLatin1String("tag") || term.field == QLatin1String("folder");
        if (!knownField || term.text.isEmpty() || term.text != term.text.toLower())
            __builtin_trap();
    }
    VRO::LibraryItem item;
    item.name = text;
    item.tags = {text.left(8), text.right(8)};
    item.folder = text.mid(3);
    item.contentType = QStringLiteral("2d-object");
    query.matches(item, text);
    query.matches(VRO::LibraryItem(), QString());
    return 0;
}
