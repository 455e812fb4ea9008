#pragma once

#include <QLoggingCategory>
#include <QString>

namespace VRO {

class Importer;
struct ImportContext;
struct ImportOutcome;
struct ImportReport;

// "vro.import", information and above on by default.
const QLoggingCategory &lcImport();

// The boxed trace of an interactive import: which file with which importer,
// what the scan found, what the apply created.
class ImportLog
{
public:
    ImportLog() = delete;
    static void source(const QString &path, const Importer &importer, const ImportContext &context);
    static void report(const QString &path, const ImportReport &report);
    static void outcome(const QString &path, const ImportOutcome &outcome);
};

} // namespace VRO
