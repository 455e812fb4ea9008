// libFuzzer target: arbitrary text through the hand-written field token
// scanners (tokens, plain and rich text, tag HTML with its empty rules, title
// block texts with overrides) and the slot reader and layout resolution it feeds.
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/FieldResolver.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockLayoutResolve.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    VRO::FieldResolver::parseToken(text);
    const VRO::FieldContext context;
    VRO::FieldResolver::resolve(text, context, VRO::FieldMode::Placeholder);
    VRO::FieldResolver::applyOptions(text, VRO::FieldResolver::parseToken(text).options, VRO::QuantityKind::Angle);

    // A plain-text scan (schedule column formats) splits the text without
    // losing or adding a character.
    QString rebuilt;
    VRO::forEachFieldToken(
        text, [&](QStringView plain) { rebuilt += plain; },
        [&](QStringView token) {
            VRO::FieldResolver::parseToken(token);
            rebuilt += QLatin1Char('{') + token.toString() + QLatin1Char('}');
        },
        false);
    if (rebuilt != text)
        std::abort();

    VRO::DataTagFields::ResolveInputs inputs;
    const QHash<QString, QString> overrides{{QStringLiteral("a"), QString()}};
    inputs.overrides = &overrides;
    VRO::DataTagFields::resolveHtml(text, inputs);
    VRO::DataTagFields::tokenKeys(text);

    static VRO::TitleBlockInstance instance;
    instance.resolveText(text, context, VRO::FieldMode::Blank);

    const QList<VRO::tbl::Slot> slotList = VRO::tbl::parseSlots(text);
    VRO::tbl::validateSlots(slotList);
    VRO::tbl::resolveLayout(QRectF(0, 0, 420, 297), slotList, {});
    return 0;
}
