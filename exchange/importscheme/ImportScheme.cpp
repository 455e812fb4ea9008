/*
 * Gives importers empty defaults for the review and options steps, and turns a list of options
 * into the parameters for apply.
 */
#include "exchange/importscheme/ImportScheme.h"

#include <algorithm>

namespace VRO {

void Importer::reviewOnGuiThread(ImportReport &, const ImportContext &) {}

QList<ImportOption> Importer::options(const ImportReport &) const
{
    return {};
}

ImportParams defaultImportParams(const QList<ImportOption> &options, const QMap<QString, QVariant> &overrides)
{
    ImportParams params;
    for (const ImportOption &option : options) {
        if (option.kind == ImportOption::Toggle) {
            params.insert(option.key, option.defaultOn);
        } else if (!option.choiceValues.isEmpty()) {
            // Clamping keeps a bad default in range: with three choices, index 5 picks the last
            // and -1 the first. An option without choices gets no entry.
            const int last = int(option.choiceValues.size()) - 1;
            params.insert(option.key, option.choiceValues.at(std::clamp(option.defaultIndex, 0, last)));
        }
    }
    // Applied last so that overrides win; keys that match no option are passed on too.
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        params.insert(it.key(), it.value());
    return params;
}

} // namespace VRO
