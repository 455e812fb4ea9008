#pragma once

#include <QByteArray>
#include <QString>

namespace VRO {

struct ScheduleTableResult;

// An evaluated schedule table as RFC 4180 CSV: UTF-8 without a byte order
// mark, every record ended by CR LF.
class ScheduleCsv
{
public:
    struct Options
    {
        bool includeHeader = true;
        bool rawValues = false;
        bool includeGroupRows = true;
        bool includeTotals = true;
    };

    static QByteArray write(const ScheduleTableResult &table, const Options &options);
    // Replaces the file at `path` with `bytes` as a whole or not at all: a
    // failed open, a short write or a failed commit leaves any earlier file
    // as it was and answers false.
    static bool saveFile(const QString &path, const QByteArray &bytes);
};

} // namespace VRO
