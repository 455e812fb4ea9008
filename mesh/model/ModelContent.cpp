/*
 * Recognises a model's format from its bytes and looks for structures that would make reading it
 * too deep or too large, before a full reader runs. Detection tries firm signatures first and
 * looser text tests last. The checks walk each format's own structure and compare stated lengths,
 * counts and nesting with the bytes present and with the limits in ModelContent. Each checker
 * returns an empty string when it finds nothing and otherwise a phrase for the user, and nested
 * walks pass the first such phrase straight up.
 */
#include "mesh/model/ModelContent.h"

#include "mesh/model/GlbCheck.h"
#include "mesh/model/GltfCompliance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace VRO {

namespace {

// The length is compared first, so memcmp does not read beyond end; p must not lie past end.
bool startsWithText(const char *p, const char *end, const char *text)
{
    const size_t n = std::strlen(text);
    return size_t(end - p) >= n && std::memcmp(p, text, n) == 0;
}

const char *skipBlanks(const char *p, const char *end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    return p;
}

// Returns end when the text does not occur, so an unterminated comment or CDATA section finishes
// the caller's loop.
const char *find(const char *p, const char *end, const char *text)
{
    while (p < end) {
        const void *hit = std::memchr(p, text[0], size_t(end - p));
        if (!hit)
            return end;
        p = static_cast<const char *>(hit);
        if (startsWithText(p, end, text))
            return p;
        ++p;
    }
    return end;
}

// Builds the value from the last byte down, whatever the machine's byte order: 4C 1D 00 00 gives
// 0x1D4C, which is 7500. Takes at most eight bytes, and the caller must have checked that they
// exist.
quint64 le(const char *p, int bytes)
{
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | quint8(p[i]);
    return v;
}

// --- signatures ----------------------------------------------------------

bool isBinaryStl(const QByteArray &bytes)
{
    if (bytes.size() < 84)
        return false;
    // 64-bit product: a count near 2^32 must not wrap onto a short file.
    return quint64(bytes.size()) - 84 == 50 * quint64(qFromLittleEndian<quint32>(bytes.constData() + 80));
}

// The length field backs up the two letters: text that starts with "MM" and four spaces would
// state 538976288 bytes, more than a small file has.
bool is3ds(const QByteArray &bytes)
{
    return bytes.size() >= 6 && quint8(bytes[0]) == 0x4D && quint8(bytes[1]) == 0x4D
        && le(bytes.constData() + 2, 4) >= 6 && le(bytes.constData() + 2, 4) <= quint64(bytes.size());
}

// Needs a blank after the word, so "vt" is not taken for "v" and "format" not for "f". The strict
// size test keeps p[n] in range.
bool isObjStatement(const char *p, const char *end)
{
    for (const char *word : {"v", "vt", "vn", "vp", "f", "l", "p", "o", "g", "s", "mtllib", "usemtl"}) {
        const size_t n = std::strlen(word);
        if (size_t(end - p) > n && std::memcmp(p, word, n) == 0 && (p[n] == ' ' || p[n] == '\t'))
            return true;
    }
    return false;
}

// The first line that is not blank or a comment begins an OBJ statement, in
// text without NUL bytes.
bool looksLikeObj(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    // Only the first 64 KiB are examined, which bounds the cost on large files; a longer run of
    // comments gives no match.
    const char *end = p + std::min<qsizetype>(bytes.size(), 64 << 10);
    if (std::memchr(p, 0, size_t(end - p)))
        return false;
    while (p < end) {
        p = skipBlanks(p, end);
        if (p < end && *p != '#')
            return isObjStatement(p, end);
        const void *eol = std::memchr(p, '\n', size_t(end - p));
        p = eol ? static_cast<const char *>(eol) + 1 : end;
    }
    return false;
}

// --- Collada: element nesting ---------------------------------------------

QString xmlDepthProblem(const QByteArray &bytes)
{
    // Tracks depth without building a document: an opening tag adds one, a closing tag takes one
    // away. For <a><b/></a> the depth goes 1, 1, 0. Tag names are not compared, since only the
    // nesting matters here.
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    int depth = 0;
    while (p < end) {
        const void *open = std::memchr(p, '<', size_t(end - p));
        if (!open)
            break;
        p = static_cast<const char *>(open) + 1;
        // Comments and CDATA are passed over as a whole, because a '<' inside them opens no
        // element.
        if (startsWithText(p, end, "!--")) {
            p = find(p + 3, end, "-->");
            continue;
        }
        if (startsWithText(p, end, "![CDATA[")) {
            p = find(p + 8, end, "]]>");
            continue;
        }
        const bool closing = p < end && *p == '/';
        const bool declaration = p < end && (*p == '!' || *p == '?');
        // To the tag's end, over quoted attribute values.
        char quote = 0;
        // A '>' inside quotes does not end the tag: in <a b="x>y"> the scan stops at the second
        // one. A tag that is never closed runs to the end of the bytes.
        const char *q = p;
        for (; q < end; ++q) {
            if (quote) {
                if (*q == quote)
                    quote = 0;
            } else if (*q == '"' || *q == '\'') {
                quote = *q;
            } else if (*q == '>') {
                break;
            }
        }
        const bool selfClosing = q < end && q > p && q[-1] == '/';
        p = q;
        if (declaration || selfClosing)
            continue;
        if (closing) {
            // Surplus closing tags stop at 0, otherwise they would give later elements extra room
            // below the limit.
            depth = std::max(0, depth - 1);
        } else if (++depth > ModelContent::kMaxXmlDepth) {
            return QStringLiteral("the Collada file nests elements deeper than %1").arg(ModelContent::kMaxXmlDepth);
        }
    }
    return {};
}

// --- FBX: the binary record tree, the text form's braces -------------------

struct FbxWalk
{
    // Borrowed from the caller's byte array, which must outlive the walk.
    const char *data;
    quint64 size;
    bool wide; // 64-bit record fields (version 7500 and later)
};

// Steps over count properties between at and end without decoding them. Because at never passes
// end, the unsigned differences end - at cannot wrap. A count far above the real number costs
// little, as every property uses up bytes and the walk fails once they run out.
QString fbxPropertiesProblem(const FbxWalk &w, quint64 at, quint64 end, quint64 count)
{
    for (quint64 i = 0; i < count; ++i) {
        if (at >= end)
            return QStringLiteral("the FBX file's properties run past their record");
        const char type = w.data[at++];
        quint64 fixed = 0, element = 0;
        switch (type) {
        case 'C': fixed = 1; break;
        case 'Y': fixed = 2; break;
        case 'I': case 'F': fixed = 4; break;
        case 'D': case 'L': fixed = 8; break;
        case 'b': element = 1; break;
        case 'i': case 'f': element = 4; break;
        case 'd': case 'l': element = 8; break;
        // Strings and raw data carry a 32-bit byte length ahead of their content.
        case 'S': case 'R': {
            if (end - at < 4)
                return QStringLiteral("the FBX file's properties run past their record");
            const quint64 length = le(w.data + at, 4);
            at += 4;
            if (length > end - at)
                return QStringLiteral("the FBX file's properties run past their record");
            at += length;
            continue;
        }
        default:
            return QStringLiteral("the FBX file holds a property of unknown type");
        }
        if (fixed) {
            if (end - at < fixed)
                return QStringLiteral("the FBX file's properties run past their record");
            at += fixed;
            continue;
        }
        if (end - at < 12)
            return QStringLiteral("the FBX file's properties run past their record");
        // An array states its number of elements, its encoding and its stored size in bytes, four
        // bytes each.
        const quint64 length = le(w.data + at, 4), encoding = le(w.data + at + 4, 4), stored = le(w.data + at + 8, 4);
        at += 12;
        // Both factors are small enough for 64 bits: a 32-bit length times at most 8. A 'd' array
        // of 1000 elements unpacks to 8000 bytes, so unencoded it must store exactly 8000, while
        // 100 deflated bytes may state up to 100 * 1032 + 64 = 103264.
        const quint64 unpacked = length * element;
        if (stored > end - at)
            return QStringLiteral("the FBX file's properties run past their record");
        // Deflate packs at most about 1032 to 1: a larger stated length lies.
        if (unpacked > ModelContent::kMaxFbxArrayBytes || (encoding == 0 && unpacked != stored)
            || (encoding == 1 && unpacked > stored * 1032 + 64) || encoding > 1)
            return QStringLiteral("the FBX file states an array larger than its bytes hold");
        at += stored;
    }
    return {};
}

QString fbxRecordsProblem(const FbxWalk &w, quint64 at, quint64 end, int depth)
{
    // Three fields and one byte for the name's length: 3 * 4 + 1 = 13, or 3 * 8 + 1 = 25 in the
    // wide form.
    const quint64 header = w.wide ? 25 : 13;
    while (end - at >= header) {
        const char *r = w.data + at;
        const int field = w.wide ? 8 : 4;
        const quint64 recordEnd = le(r, field), count = le(r + field, field), listLength = le(r + 2 * field, field);
        const quint64 nameLength = quint8(r[3 * field]);
        if (recordEnd == 0)
            return {}; // the list's closing record
        // recordEnd is an offset from the start of the file, not a length. Requiring it to lie
        // beyond at makes each round advance, and keeping it within end confines children to their
        // parent.
        if (recordEnd <= at || recordEnd > end)
            return QStringLiteral("the FBX file's records run past their bounds");
        const quint64 properties = at + header + nameLength;
        // The first half must be tested first, as the subtraction in the second would wrap if the
        // properties began after the record's end.
        if (properties > recordEnd || listLength > recordEnd - properties)
            return QStringLiteral("the FBX file's records run past their bounds");
        if (QString why = fbxPropertiesProblem(w, properties, properties + listLength, count); !why.isEmpty())
            return why;
        const quint64 children = properties + listLength;
        // Bytes left between the properties and the record's end are a list of child records,
        // walked with this record's end as their bound.
        if (children < recordEnd) {
            if (depth >= ModelContent::kMaxFbxDepth)
                return QStringLiteral("the FBX file nests records deeper than %1").arg(ModelContent::kMaxFbxDepth);
            if (QString why = fbxRecordsProblem(w, children, recordEnd, depth + 1); !why.isEmpty())
                return why;
        }
        at = recordEnd;
    }
    return {};
}

// Picks the walk by the binary signature. The binary form is followed record by record, while the
// text form only has its braces counted.
QString fbxProblem(const QByteArray &bytes)
{
    if (bytes.startsWith("Kaydara FBX Binary")) {
        if (bytes.size() < 27)
            return QStringLiteral("the FBX file's header is cut short");
        // The version is the 32-bit number at offset 23, so the records begin at 27; the size test
        // above guarantees that these bytes exist.
        const FbxWalk w{bytes.constData(), quint64(bytes.size()), le(bytes.constData() + 23, 4) >= 7500};
        return fbxRecordsProblem(w, 27, w.size, 0);
    }
    // Braces count only outside strings and comments. The order of the branches decides which
    // state wins: a quote within a comment opens no string, and a semicolon within a string opens
    // no comment.
    int depth = 0;
    bool quoted = false, comment = false;
    for (const char c : bytes) {
        if (comment) {
            comment = c != '\n';
        } else if (quoted) {
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            comment = true;
        } else if (c == '{') {
            if (++depth > ModelContent::kMaxFbxDepth)
                return QStringLiteral("the FBX file nests blocks deeper than %1").arg(ModelContent::kMaxFbxDepth);
        } else if (c == '}') {
            depth = std::max(0, depth - 1);
        }
    }
    return {};
}

// --- OBJ: corners per face --------------------------------------------------

QString objProblem(const QByteArray &bytes)
{
    // Counts blank-separated words per statement and judges only face, line and point statements.
    // Other lines are still consumed word by word, so that a continued line is not mistaken for a
    // new statement.
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        const bool polygon = end - p > 1 && (p[0] == 'f' || p[0] == 'l' || p[0] == 'p') && (p[1] == ' ' || p[1] == '\t');
        qint64 words = 0;
        bool inWord = false;
        // One statement, over lines joined by a trailing backslash.
        while (p < end) {
            const char c = *p;
            // A joined line also ends the current word, so "f 1 2\" followed by "3 4" has four
            // corners, not three. The step is 2 characters for a bare newline and 3 with a
            // carriage return.
            if (c == '\\' && (startsWithText(p + 1, end, "\n") || startsWithText(p + 1, end, "\r\n"))) {
                p += p[1] == '\r' ? 3 : 2;
                inWord = false;
                continue;
            }
            ++p;
            if (c == '\n')
                break;
            if (c == ' ' || c == '\t' || c == '\r') {
                inWord = false;
            } else if (!inWord) {
                inWord = true;
                ++words;
            }
        }
        // The keyword is one of the words: "f 1 2 3 4" has five, hence four corners. A face with
        // exactly the maximum passes.
        if (polygon && words - 1 > ModelContent::kMaxFaceCorners)
            return QStringLiteral("the OBJ file has a face of more than %1 corners").arg(ModelContent::kMaxFaceCorners);
    }
    return {};
}

// --- PLY: the header's counts against the bytes that follow it --------------

int plyTypeSize(const QByteArray &type)
{
    // Both naming styles of PLY are listed; 0 stands for an unknown name, which the caller turns
    // into a problem.
    static const struct
    {
        const char *name;
        int size;
    } types[] = {{"char", 1},   {"int8", 1},   {"uchar", 1},  {"uint8", 1},   {"short", 2},   {"int16", 2},
                 {"ushort", 2}, {"uint16", 2}, {"int", 4},    {"int32", 4},   {"uint", 4},    {"uint32", 4},
                 {"float", 4},  {"float32", 4}, {"double", 8}, {"float64", 8}};
    for (const auto &t : types)
        if (type == t.name)
            return t.size;
    return 0;
}

// Sums up from the header the fewest bytes one item of each element can take, then subtracts count
// times that from the body, element by element. The values themselves are not read.
QString plyProblem(const QByteArray &bytes)
{
    const qsizetype headerEnd = bytes.indexOf("end_header");
    if (headerEnd < 0 || headerEnd > ModelContent::kMaxPlyHeaderBytes)
        return QStringLiteral("the PLY file has no header end");
    // The body begins after the newline that ends the end_header line; without one it is empty.
    qsizetype body = bytes.indexOf('\n', headerEnd);
    body = body < 0 ? bytes.size() : body + 1;
    bool binary = false, haveFormat = false;
    struct Element
    {
        quint64 count = 0;
        quint64 minBytes = 0;
    };
    std::vector<Element> elements;
    for (const QByteArray &raw : bytes.left(headerEnd).split('\n')) {
        // simplified() also removes the carriage return of a CRLF line, so the last word compares
        // cleanly.
        const QList<QByteArray> words = raw.simplified().split(' ');
        if (words.isEmpty() || words[0].isEmpty() || words[0] == "ply" || words[0] == "comment" || words[0] == "obj_info")
            continue;
        if (words[0] == "format" && words.size() >= 2) {
            haveFormat = true;
            binary = words[1] != "ascii";
            if (binary && words[1] != "binary_little_endian" && words[1] != "binary_big_endian")
                return QStringLiteral("the PLY file's format is unknown");
        } else if (words[0] == "element" && words.size() >= 3) {
            bool ok = false;
            const quint64 count = words[2].toULongLong(&ok);
            // Text that is not an unsigned number, such as -1, fails the conversion. The 32-bit
            // cap also keeps the count well within the arithmetic below.
            if (!ok || count > 0xFFFFFFFFull)
                return QStringLiteral("the PLY file states an element count it cannot hold");
            elements.push_back({count, 0});
        } else if (words[0] == "property" && !elements.empty()) {
            const bool list = words.size() >= 2 && words[1] == "list";
            // "property list <count type> <item type> <name>" names two types.
            if (list && words.size() < 4)
                return QStringLiteral("the PLY file has a property of unknown type");
            // For a list this is the size of its count field alone, because a list may be empty;
            // the item type is only checked for being known.
            const int size = plyTypeSize(words.size() >= 2 ? words[list ? 2 : 1] : QByteArray());
            if (size == 0 || (list && plyTypeSize(words[3]) == 0))
                return QStringLiteral("the PLY file has a property of unknown type");
            // A value takes at least a digit and a separator in text.
            elements.back().minBytes += binary ? quint64(size) : 2;
        }
    }
    if (!haveFormat)
        return QStringLiteral("the PLY file names no format");
    // The extra byte allows for a last text value with no separator after it.
    quint64 left = quint64(bytes.size() - body) + 1;
    for (const Element &e : elements) {
        // An element without properties is still charged one byte per item, so its count stays
        // bounded by the file size.
        const quint64 each = std::max<quint64>(e.minBytes, 1);
        // Dividing avoids an overflowing product and keeps the subtraction below from wrapping.
        // With three binary floats an item takes 12 bytes, so a body of 1200 admits 1201 / 12 =
        // 100 items and refuses 101.
        if (e.count > left / each)
            return QStringLiteral("the PLY file states more elements than its bytes hold");
        left -= e.count * each;
    }
    return {};
}

// --- 3DS: the chunk tree ----------------------------------------------------

bool is3dsContainer(unsigned id)
{
    switch (id) {
    case 0x4D4D: case 0x3D3D: case 0x4100: case 0xAFFF: case 0xB000:
        return true;
    default:
        return false;
    }
}

// Follows only chunks that can hold others and measures how deep they nest; the remaining chunks
// are stepped over by their length. The depth is tested on entry, before any byte of the level is
// read.
QString chunks3dsProblem(const char *data, quint64 length, int depth)
{
    if (depth > ModelContent::k3dsMaxDepth)
        return QStringLiteral("the 3DS file nests chunks deeper than %1").arg(ModelContent::k3dsMaxDepth);
    quint64 at = 0;
    // at never exceeds length, since a chunk longer than the remainder returns below, so this
    // unsigned difference cannot wrap.
    while (length - at >= 6) {
        const unsigned id = unsigned(le(data + at, 2));
        const quint64 chunk = le(data + at + 2, 4);
        // The model library reads on past a chunk that overruns; so does this
        // walk, which ends the level there.
        if (chunk < 6 || chunk > length - at)
            return {};
        const char *body = data + at + 6;
        quint64 bodyLength = chunk - 6;
        if (id == 0x4000) {
            // Child chunks start after the zero-terminated name. With no terminator the name takes
            // the whole body and the recursion gets nothing to walk.
            const void *zero = std::memchr(body, 0, size_t(bodyLength));
            const quint64 name = zero ? quint64(static_cast<const char *>(zero) - body) + 1 : bodyLength;
            body += name;
            bodyLength -= name;
        }
        if (id == 0x4000 || is3dsContainer(id))
            if (QString why = chunks3dsProblem(body, bodyLength, depth + 1); !why.isEmpty())
                return why;
        at += chunk;
    }
    return {};
}

// --- glTF: what converting costs ---------------------------------------------

QString gltfProblem(const QByteArray &bytes)
{
    // The structural check comes first; the totals below are worked out only for a file that
    // passed it.
    if (QString why = GlbCheck::problem(bytes); !why.isEmpty())
        return why;
    const QJsonObject root =
        bytes.startsWith("glTF") ? GltfCompliance::glbJson(bytes) : QJsonDocument::fromJson(bytes).object();
    const QJsonArray accessors = root.value(QLatin1String("accessors")).toArray();
    const QJsonArray meshes = root.value(QLatin1String("meshes")).toArray();
    // Position counts summed over each mesh's primitives. Two primitives that share an accessor
    // count it twice.
    std::vector<quint64> meshVertices(size_t(meshes.size()), 0);
    for (qsizetype m = 0; m < meshes.size(); ++m)
        for (const QJsonValue &prim : meshes.at(m).toObject().value(QLatin1String("primitives")).toArray()) {
            const int a =
                prim.toObject().value(QLatin1String("attributes")).toObject().value(QLatin1String("POSITION")).toInt(-1);
            if (a < 0 || a >= accessors.size())
                continue;
            // Beyond 2^40 is more than any conversion takes, and stays far
            // from the top of 64 bits when summed.
            const double count = accessors.at(a).toObject().value(QLatin1String("count")).toDouble(0);
            if (count > 0)
                meshVertices[size_t(m)] += quint64(std::min(count, 1099511627776.0));
        }
    quint64 instances = 0, vertices = 0;
    // A mesh costs its vertices once per node that uses it: 1000 vertices on 50 nodes count as
    // 50000. Every node in the list counts, whether or not a scene reaches it.
    for (const QJsonValue &node : root.value(QLatin1String("nodes")).toArray()) {
        const int mesh = node.toObject().value(QLatin1String("mesh")).toInt(-1);
        if (mesh < 0 || mesh >= meshes.size())
            continue;
        ++instances;
        // The running total is held at 2^62, so that adding up many nodes cannot wrap round to a
        // small number.
        vertices = std::min<quint64>(vertices + meshVertices[size_t(mesh)], 1ull << 62);
    }
    if (instances > quint64(ModelContent::kMaxMeshInstances))
        return QStringLiteral("the glTF places meshes more than %1 times").arg(ModelContent::kMaxMeshInstances);
    if (vertices > ModelContent::kMaxInstancedVertices)
        return QStringLiteral("the glTF's placed meshes have more than %1 million vertices")
            .arg(ModelContent::kMaxInstancedVertices >> 20);
    return {};
}

} // namespace

// The order of tests matters. Signatures and exact sizes come before the text tests, and OBJ is
// last because a single short word at the start of a line is enough for it. The result is a
// lower-case name that problem() accepts, or empty when nothing matches.
QString ModelContent::formatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("glTF"))
        return QStringLiteral("glb");
    if (GlbCheck::looksLikeGltf(bytes))
        return QStringLiteral("gltf");
    if (bytes.startsWith("Kaydara FBX Binary"))
        return QStringLiteral("fbx");
    if (bytes.startsWith("ply\n") || bytes.startsWith("ply\r\n"))
        return QStringLiteral("ply");
    if (is3ds(bytes))
        return QStringLiteral("3ds");
    // A binary STL's header is free text and may begin with "solid" too.
    if (isBinaryStl(bytes))
        return QStringLiteral("stl");
    // The text tests below, apart from the OBJ one, see only these first 4096 bytes, so a marker
    // further in is not found.
    const QByteArray head = bytes.left(4096);
    const char *p = skipBlanks(head.constData(), head.constData() + head.size());
    const char *end = head.constData() + head.size();
    // A UTF-8 byte order mark is stepped over, otherwise it would hide the '<' or the keyword that
    // follows.
    if (startsWithText(p, end, "\xEF\xBB\xBF"))
        p = skipBlanks(p + 3, end);
    // Collada is the XML model format offered; any other XML goes to the
    // same reader, under the same nesting bound.
    if (p < end && *p == '<')
        return QStringLiteral("dae");
    if (head.contains("FBXHeaderExtension") || startsWithText(p, end, "; FBX"))
        return QStringLiteral("fbx");
    if (startsWithText(p, end, "solid"))
        return QStringLiteral("stl");
    if (looksLikeObj(bytes))
        return QStringLiteral("obj");
    return {};
}

// Sends the bytes to the checker for the format, which must be given in lower case as formatOf
// returns it. A format with no branch, such as stl, also yields an empty string, so an empty
// answer does not show that a check ran.
QString ModelContent::problem(const QByteArray &bytes, const QString &format)
{
    if (format == QLatin1String("glb") || format == QLatin1String("gltf"))
        return gltfProblem(bytes);
    if (format == QLatin1String("dae"))
        return xmlDepthProblem(bytes);
    if (format == QLatin1String("fbx"))
        return fbxProblem(bytes);
    if (format == QLatin1String("obj"))
        return objProblem(bytes);
    if (format == QLatin1String("ply"))
        return plyProblem(bytes);
    if (format == QLatin1String("3ds"))
        return chunks3dsProblem(bytes.constData(), quint64(bytes.size()), 0);
    return {};
}

} // namespace VRO
