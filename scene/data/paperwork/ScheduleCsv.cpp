/*
 * Builds CSV text from an evaluated schedule table and puts finished bytes on disk. The two steps
 * share no state: write assembles the records in one string through appendRow and encodes it once
 * at the end, while saveFile takes whatever bytes it is given. The column count of the table, not
 * the cells of a row, sets how many fields a record has.
 */
#include "scene/data/paperwork/ScheduleCsv.h"

#include "platform/files/SaveFile.h"
#include "scene/data/paperwork/ScheduleTableResult.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cmath>

namespace VRO {

namespace {

// A field holding a comma, a quote or a line break is wrapped in quotes and its inner quotes are
// doubled: 5" pipe becomes "5"" pipe".
void appendRow(QString &out, const QStringList &fields)
{
    // A lone empty field is written quoted: an empty line is no record to
    // CSV readers, which would drop the row.
    if (fields.size() == 1 && fields.first().isEmpty()) {
        out += QLatin1String("\"\"\r\n");
        return;
    }
    QStringList written;
    written.reserve(fields.size());
    for (const QString &field : fields) {
        if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n'))
            || field.contains(QLatin1Char('\r'))) {
            QString quoted = field;
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            written.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
        } else {
            written.append(field);
        }
    }
    out += written.join(QLatin1Char(','));
    out += QLatin1String("\r\n");
}

QString rawText(const QVariant &value)
{
    // An unset value exports as a blank field, so it can't be mistaken for 0.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::Int:
        return QString::number(value.toInt());
    case QMetaType::Double: {
        // Whole numbers keep their digits: 1234567890123.0 prints in full, where the 'g' format
        // below would give 1.23456789e+12.
        const double number = value.toDouble();
        // Only where the truncation is defined and exact.
        if (std::isfinite(number) && std::abs(number) < 9.2e18 && number == double(qint64(number)))
            return QString::number(qint64(number));
        return QString::number(number, 'g', 10);
    }
    default:
        return value.toString();
    }
}

} // namespace

QByteArray ScheduleCsv::write(const ScheduleTableResult &table, const Options &options)
{
    const qsizetype n = table.columns.size();
    QString out;
    if (options.includeHeader) {
        QStringList headers;
        for (const ScheduleTableColumnOut &column : table.columns)
            headers.append(column.header);
        appendRow(out, headers);
    }
    for (const ScheduleTableRow &row : table.rows) {
        QStringList fields;
        if (row.kind == ScheduleRowKind::GroupHeader) {
            if (!options.includeGroupRows)
                continue;
            // Padded to the full width: label "A" with three columns gives A,, as its record.
            if (n > 0) {
                fields.append(row.label);
                for (qsizetype i = 1; i < n; ++i)
                    fields.append(QString());
            }
            appendRow(out, fields);
            continue;
        }
        if ((row.kind == ScheduleRowKind::Subtotal || row.kind == ScheduleRowKind::Total) && !options.includeTotals)
            continue;
        // Short rows are filled with blanks, and cells past the last column are left out.
        for (qsizetype i = 0; i < n; ++i) {
            if (i >= row.cells.size())
                fields.append(QString());
            else
                fields.append(options.rawValues ? rawText(row.cells[i].value) : row.cells[i].text);
        }
        appendRow(out, fields);
    }
    return out.toUtf8();
}

bool ScheduleCsv::saveFile(const QString &path, const QByteArray &bytes)
{
    // A device or pipe is written in place: renaming a finished copy over it
    // would replace the device with a plain file.
    const QFileInfo target(path);
    // A directory goes on to QSaveFile, whose open refuses it.
    if (target.exists() && !target.isFile() && !target.isDir()) {
        QFile device(path);
        // The write may only fill a buffer, so flush has to succeed before the answer is true.
        return device.open(QIODevice::WriteOnly) && device.write(bytes) == bytes.size() && device.flush();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return Files::commitWhole(file);
}

} // namespace VRO
