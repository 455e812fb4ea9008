#pragma once

#include <QByteArray>

#include <functional>

namespace VRO::relay {

// Splits what a client writes into lines at line feeds, holding at most one
// line of maxLineBytes (and what the last read brought): a longer line is
// read to its end and dropped, not kept in memory. The source reads up to
// the given count of bytes and returns how many it read, 0 at the end of
// input and below 0 on an error, which also ends it.
class LineReader
{
public:
    using Source = std::function<qsizetype(char *buffer, qsizetype capacity)>;
    enum class Result {
        Line,    // *line holds the line, without its line feed
        TooLong, // a line beyond the bound was dropped
        End,     // no more input
    };
    LineReader(Source source, qsizetype maxLineBytes);
    Result next(QByteArray *line);

private:
    Source source;
    qsizetype maxLineBytes;
    QByteArray pending;
    bool ended = false;
};

// A reply body as one output line: the client reads one message per line,
// so a line break the body holds would start a message of its own. Outside
// a JSON string a line break is white space, and inside one it is not valid
// JSON, so a space in its place keeps every valid body's meaning.
QByteArray asOneLine(QByteArray body);

} // namespace VRO::relay
