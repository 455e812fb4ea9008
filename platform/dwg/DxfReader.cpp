// ASCII DXF reader: fills the drawing model from the group pairs of a file.
// Outside data throughout: every number is checked, every reference is
// resolved through the handle index (never trusted), counts are what was
// stored, and a damaged tail leaves what came before it readable.
#include "platform/dwg/dwg.h"

#include "platform/dwg/DwgStorage.h"
#include "platform/dwg/Windows1252.h"
#include "platform/dwg/DrawingFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <unordered_set>

namespace {

// One code and value pair. The value is a view into the input buffer, not a copy, so the buffer
// must outlive the groups.
struct Group {
    int code = 0;
    std::string_view value;
};

// Strips blanks, tabs and carriage returns at both ends. Used for codes, names and numbers;
// drawing text keeps its blanks.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Changes ASCII letters alone, so bytes of accented characters stay as they are. This is the key
// form for the layer and block name maps, and both sides of a lookup must go through it.
std::string upper(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Reads group pairs: a code line and a value line.
class GroupCursor {
public:
    GroupCursor(const char *data, size_t size) : p_(data), end_(data + size) {}

    enum class Status { Ok, End, BadCode, Truncated };

    // The 1-based number of the last line read.
    size_t lineNumber() const { return line_; }

    // Reads one pair and moves past it. The group is written only when the result is Ok, so after
    // any other status it still holds the previous pair. The code must be a whole decimal number
    // once trimmed: "  10" is accepted, "10a" is BadCode.
    Status next(Group &g)
    {
        if (p_ >= end_)
            return Status::End;
        std::string_view codeLine = line();
        // A blank last line is an ordinary end of file. The same blank line with more data after
        // it fails as a bad code.
        if (p_ >= end_ && trimmed(codeLine).empty())
            return Status::End;
        const std::string_view code = trimmed(codeLine);
        int value = 0;
        const auto [ptr, ec] = std::from_chars(code.data(), code.data() + code.size(), value);
        if (code.empty() || ec != std::errc() || ptr != code.data() + code.size())
            return Status::BadCode;
        // A code was read but the data stops there, so there is no value to pair it with.
        if (p_ >= end_)
            return Status::Truncated;
        std::string_view v = line();
        // Only the carriage return of a CRLF line end goes; blanks inside a text value belong to
        // the text.
        if (!v.empty() && v.back() == '\r')
            v.remove_suffix(1);
        g.code = value;
        g.value = v;
        return Status::Ok;
    }

private:
    const char *p_;
    const char *end_;
    size_t line_ = 0;

    // Returns the next line without its newline and steps over it. Callers make sure that p_ is
    // before end_. A last line without a newline runs to the end of the data.
    std::string_view line()
    {
        ++line_;
        const char *nl = static_cast<const char *>(std::memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
        const char *stop = nl ? nl : end_;
        std::string_view out(p_, static_cast<size_t>(stop - p_));
        p_ = nl ? nl + 1 : end_;
        return out;
    }
};

enum class Section { None, Header, Tables, Blocks, Entities, Objects, Other };

// These marks are negative so that they cannot be mistaken for an object index, which starts at 0.
// The two space marks are replaced by the index of a block header in finish(), for records that
// name no owner.
constexpr int32_t kNoOwner = -1;
constexpr int32_t kModelSpace = -2;
constexpr int32_t kPaperSpace = -3;

// What a record says about its links before handles are settled.
struct Links {
    uint64_t fileHandle = 0;
    bool hasOwner = false;
    uint64_t ownerHandle = 0;
    int32_t defaultOwner = kNoOwner; // object index, or model / paper space
    bool isEntity = false;
    // A view into the input, kept until finish() looks the layer up, so the file's bytes must stay
    // in place for the whole run. Empty means that the entity named no layer, which finish() reads
    // as layer "0".
    std::string_view layerName;
};

// A reference by block name, to be written into the slot once all block headers are known. The
// slot lies inside a record of the storage's blocks, which do not move when the object list grows.
struct NamedRef {
    Dwg_Object_Ref **slot;
    std::string name; // upper case
};
// A reference by handle, settled in finish(). The value 0 leaves the slot as it was.
struct HandleRef {
    Dwg_Object_Ref **slot;
    uint64_t value;
};

// An object's type number with the name that is stored beside it. A null name stands for an entity
// this reader does not know, and the file's own name is used instead.
struct Kind {
    uint32_t type;
    const char *name;
};

// Both older names count as release 12; the rest go through the shared release table, where an
// unknown name gives R_INVALID.
DWG_VERSION_TYPE versionFromAcadver(std::string_view v)
{
    v = trimmed(v);
    if (v == "AC1009" || v == "AC1006")
        return R_12;
    return VRO::DwgModel::versionFromRelease(v);
}

// Reads in two phases. parse() collects the groups of a record and turns the record into an object
// as soon as the next code 0 closes it; links to layers, blocks, owners and handles are merely
// noted. finish() then adds missing layers and space headers, gives out handles and fills the
// noted slots. The split is needed because a record may refer to one that comes later in the file.
// Object positions are kept as indices, since the object list moves as it grows.
class DxfParser {
public:
    DxfParser(Dwg_Data *dwg, Dwg_Storage &st) : dwg_(dwg), st_(st) {}

    // The binary form is recognised by its opening text and refused before any pair is read.
    // Otherwise the result is the set of error bits gathered on the way, which may be non-zero for
    // a drawing that is still usable.
    int run(const char *data, size_t size)
    {
        static constexpr std::string_view binaryMagic = "AutoCAD Binary DXF";
        if (size >= binaryMagic.size() && std::string_view(data, binaryMagic.size()) == binaryMagic) {
            dwg_->error_detail = "Binary DXF files are not supported. Save the drawing as ASCII DXF and import that.";
            return DWG_ERR_NOTYETSUPPORTED | DWG_ERR_INVALIDDWG;
        }
        GroupCursor cursor(data, size);
        parse(cursor);
        // Without a single SECTION mark this is no DXF file, so finish() is not run and no objects
        // are published in the drawing.
        if (!sawSection_)
            return err_ | DWG_ERR_INVALIDDWG;
        finish();
        return err_;
    }

private:
    Dwg_Data *dwg_;
    Dwg_Storage &st_;
    // Bits are added and not cleared during a run, so one bad value marks the result while reading
    // goes on.
    int err_ = 0;
    bool sawSection_ = false;

    // Runs parallel to the object list: entry i describes object i. newObject() extends both
    // together, and nothing else may add to either.
    std::vector<Links> links_;
    // Block names used by inserts, resolved in finish() through the same upper-case keys as the
    // block headers.
    std::vector<NamedRef> blockRefs_;
    std::vector<std::pair<Dwg_Object_Ref **, uint32_t>> layerRefs_; // to the layer object, filled in finish()
    std::vector<HandleRef> handleRefs_;
    // registerBlockHeader() fills this, so it knows block headers and no other kinds of object;
    // blockHeaderFor() uses it to find the record a BLOCK names as its owner.
    std::unordered_map<uint64_t, uint32_t> fileHandles_; // first object per file handle
    std::unordered_map<std::string, uint32_t> blockHeadersByName_;
    std::unordered_map<std::string, uint32_t> layersByName_;

    // Sequence (polyline vertices, insert attributes) being read.
    int32_t seqOwner_ = -1;
    // The type of the object at seqOwner_. It has meaning only while seqOwner_ is 0 or more;
    // vertexKind() checks that before using it.
    uint32_t seqKind_ = 0;
    // Index of the block header whose BLOCK is open, or -1 outside a block. Members without an
    // owner of their own are given to it.
    int32_t currentBlock_ = -1;

    // The groups of the record now open, without its leading code 0. The methods below read this
    // one buffer, so a record must be dealt with completely before parse() clears it for the next.
    std::vector<Group> record_;

    // Vertices and faces that follow each mesh or polyface polyline.
    struct SequenceCount {
        uint32_t vertices = 0, faces = 0;
    };
    std::unordered_map<uint32_t, SequenceCount> meshCounts_;

    // The declared sizes of meshes and polyfaces never exceed what follows them.
    void settleMeshCounts()
    {
        for (size_t i = 0; i < st_.objects.size(); ++i) {
            const Dwg_Object &o = st_.objects[i];
            // Entities of kinds that get no record of their own have a null pointer here and are
            // passed over.
            if (o.supertype != DWG_SUPERTYPE_ENTITY || !o.tio.entity->tio.any)
                continue;
            // A polyline that no vertex followed has no entry, and its counts are then taken as
            // zero.
            const auto found = meshCounts_.find(static_cast<uint32_t>(i));
            const SequenceCount n = found == meshCounts_.end() ? SequenceCount() : found->second;
            if (o.type == DWG_TYPE_POLYLINE_PFACE) {
                Dwg_Entity_POLYLINE_PFACE &p = *o.tio.entity->tio.POLYLINE_PFACE;
                // The smaller number wins: 8 declared vertices with 6 read gives 6, while 8
                // declared with 10 read stays 8.
                p.numverts = static_cast<uint16_t>(std::min<uint32_t>(p.numverts, n.vertices));
                p.numfaces = static_cast<uint16_t>(std::min<uint32_t>(p.numfaces, n.faces));
            } else if (o.type == DWG_TYPE_POLYLINE_MESH) {
                Dwg_Entity_POLYLINE_MESH &m = *o.tio.entity->tio.POLYLINE_MESH;
                // The product is taken in 32 bits, as two 16-bit counts can exceed a signed int. A
                // 4 by 5 mesh declares 20 vertices; with 13 read it is cut to 13 / 5 = 2 rows, so
                // 10 are used. A row length of 0 multiplies to 0 and does not get here.
                if (uint32_t(m.num_m_verts) * m.num_n_verts > n.vertices) {
                    // Keep whole rows of the declared length.
                    m.num_m_verts = m.num_n_verts ? static_cast<uint16_t>(n.vertices / m.num_n_verts) : 0;
                }
            }
        }
    }

    // ---- values ----

    enum class RealForm { Number, Malformed, NotFinite };

    // from_chars reads "nan" and "inf" and says out of range for both a
    // too large and a too small magnitude; only the first has no value.
    static RealForm readReal(std::string_view s, double &v)
    {
        s = trimmed(s);
        // from_chars does not accept a leading plus sign, which a file may carry, so it is taken
        // off first.
        if (!s.empty() && s.front() == '+')
            s.remove_prefix(1);
        v = 0;
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // Must come before the range test: an out-of-range number is still matched to its end,
        // whereas trailing characters make the whole text malformed.
        if (s.empty() || ptr != s.data() + s.size())
            return RealForm::Malformed;
        if (ec == std::errc::result_out_of_range) {
            // The sign of the exponent tells the two range errors apart. "1e-999" becomes 0 and
            // counts as a number; "1e999" becomes infinity and "-1e999" minus infinity, both
            // reported as NotFinite.
            const size_t e = s.find_first_of("eE");
            const bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
            v = tiny ? 0.0 : (s.front() == '-' ? -HUGE_VAL : HUGE_VAL);
            return tiny ? RealForm::Number : RealForm::NotFinite;
        }
        if (ec != std::errc())
            return RealForm::Malformed;
        return std::isfinite(v) ? RealForm::Number : RealForm::NotFinite;
    }

    // A value that is no finite number passes on as it is: the converters
    // refuse what they cannot place (a spline's knots, a size), and entities
    // with such a coordinate were left out before this.
    double real(std::string_view s)
    {
        double v = 0;
        // Malformed text gives 0 and an error bit. NaN and infinities are returned as they are and
        // set no bit here.
        if (readReal(s, v) == RealForm::Malformed) {
            err_ |= DWG_ERR_VALUEOUTOFBOUNDS;
            return 0;
        }
        return v;
    }

    // Reads a whole number held to lo..hi. Plain digits beyond the range are clamped, so "70000"
    // read by i16() gives 32767, and the error bit records it.
    long long integer(std::string_view s, long long lo, long long hi)
    {
        s = trimmed(s);
        if (!s.empty() && s.front() == '+')
            s.remove_prefix(1);
        long long v = 0;
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) {
            // Text that is not a plain integer gets a second chance as a real: "12.0" gives 12 and
            // "3.7" is cut to 3. The range is tested before the cast, because converting a double
            // that does not fit is undefined; such a value gives 0, not the nearest limit.
            const double d = real(s);
            if (!std::isfinite(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi)) {
                err_ |= DWG_ERR_VALUEOUTOFBOUNDS;
                return 0;
            }
            v = static_cast<long long>(d);
        }
        if (v < lo || v > hi) {
            err_ |= DWG_ERR_VALUEOUTOFBOUNDS;
            return std::clamp(v, lo, hi);
        }
        return v;
    }
    int16_t i16(std::string_view s) { return static_cast<int16_t>(integer(s, INT16_MIN, INT16_MAX)); }
    // The lower limit is negative because a file may write a 16-bit word as a signed number. "-1"
    // and "65535" both end up as 65535 after the cast.
    uint16_t u16(std::string_view s) { return static_cast<uint16_t>(integer(s, INT16_MIN, UINT16_MAX)); }
    // The same allowance for 32 bits: "-1" becomes 4294967295.
    uint32_t u32(std::string_view s) { return static_cast<uint32_t>(integer(s, INT32_MIN, UINT32_MAX)); }

    // Hexadecimal text without a prefix: "1F" gives 31. The entire trimmed text must be digits. A
    // failure returns 0, which the rest of the reader treats as no handle, and sets the error bit.
    uint64_t handle(std::string_view s)
    {
        s = trimmed(s);
        uint64_t v = 0;
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
        if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) {
            err_ |= DWG_ERR_INVALIDHANDLE;
            return 0;
        }
        return v;
    }

    // Characters outside the file's code page are written as \U+XXXX before
    // release 2007; those that Windows-1252 holds become that byte again.
    std::string_view text(std::string_view s, std::string &scratch)
    {
        // Common case first: nothing to translate, so the input view is returned without a copy.
        // Otherwise the result is a view of scratch, which the caller must keep alive as long as
        // the view.
        if (dwg_->header.from_version >= R_2007 || s.find("\\U+") == std::string_view::npos)
            return s;
        scratch.clear();
        for (size_t i = 0; i < s.size();) {
            // An escape is exactly seven characters, the mark and four hexadecimal digits. With
            // \U+00E9 the digits give 0xE9, so those seven characters turn into the single byte
            // 0xE9.
            if (i + 7 <= s.size() && s.compare(i, 3, "\\U+") == 0) {
                unsigned cp = 0;
                const auto [ptr, ec] = std::from_chars(s.data() + i + 3, s.data() + i + 7, cp, 16);
                const int byte = (ec == std::errc() && ptr == s.data() + i + 7) ? cp1252Byte(cp) : -1;
                // Refuses -1 for a character the code page lacks, and 0, which would end the
                // stored string early. The escape then stays in the text as written, copied
                // character by character.
                if (byte > 0) {
                    scratch.push_back(static_cast<char>(byte));
                    i += 7;
                    continue;
                }
            }
            scratch.push_back(s[i++]);
        }
        return scratch;
    }

    // Maps a code point to its Windows-1252 byte. ASCII and 0xA0 to 0xFF are the same in both; the
    // 32 places from 0x80 to 0x9F come from the table, where slot i stands for byte 0x80 + i.
    // Returns -1 when there is no such byte.
    static int cp1252Byte(unsigned cp)
    {
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
            return static_cast<int>(cp);
        for (int i = 0; i < 32; ++i)
            if (VRO::dwg::kWindows1252High[i] == cp)
                return 0x80 + i;
        return -1;
    }

    // The form in which drawing strings are stored: escapes translated, then copied into the
    // drawing's storage, which owns the bytes. The scratch string can go as soon as the copy is
    // made.
    char *str(std::string_view s)
    {
        std::string scratch;
        return st_.copyString(text(s, scratch));
    }

    // ---- parse loop ----

    void parse(GroupCursor &cursor)
    {
        // Besides the section, the loop tracks whether a SECTION still lacks its ENDSEC, whether
        // the name of a section is due next, and whether a record is collecting groups. Values
        // with code 0 drive all changes of state; other codes are handed to the header or to the
        // open record.
        Section section = Section::None;
        bool recordOpen = false;
        std::string_view recordName;
        bool sectionOpen = false;
        bool expectSectionName = false;
        bool ended = false;
        Group g;
        for (;;) {
            const GroupCursor::Status status = cursor.next(g);
            // All endings other than an EOF mark leave through here. What has been read so far is
            // kept: the code after the loop still closes the open record and section.
            if (status != GroupCursor::Status::Ok) {
                if (status == GroupCursor::Status::BadCode) {
                    err_ |= DWG_ERR_INVALIDTYPE;
                    damaged("DXF line " + std::to_string(cursor.lineNumber()) +
                            " is not a group code; the drawing was read up to that line");
                }
                if (status == GroupCursor::Status::Truncated) {
                    err_ |= DWG_ERR_SECTIONNOTFOUND;
                    damaged("DXF line " + std::to_string(cursor.lineNumber()) +
                            " is a group code without a value; the drawing was read up to that line");
                }
                break;
            }
            // The pair right after SECTION should be code 2 with the section's name. If it is
            // something else, the section counts as Other, and that pair goes on through the
            // ordinary handling below instead of being lost.
            if (expectSectionName) {
                expectSectionName = false;
                if (g.code == 2) {
                    section = sectionFor(trimmed(g.value));
                    if (section == Section::Header)
                        headerVar_ = {};
                    continue;
                }
                section = Section::Other;
            }
            if (g.code != 0) {
                if (section == Section::Header)
                    headerGroup(g);
                else if (recordOpen)
                    record_.push_back(g);
                continue;
            }
            // A new record, section mark or end mark.
            if (recordOpen) {
                // The section must still be the one the record was read in, so the record is
                // closed before the new mark is looked at.
                closeRecord(section, recordName);
                recordOpen = false;
            }
            const std::string_view name = trimmed(g.value);
            if (name == "SECTION") {
                // A SECTION without an ENDSEC before it closes the earlier section itself, so no
                // open block or polyline carries over.
                if (sectionOpen)
                    endSection();
                sawSection_ = true;
                sectionOpen = true;
                expectSectionName = true;
                continue;
            }
            if (name == "ENDSEC") {
                endSection();
                section = Section::None;
                sectionOpen = false;
                continue;
            }
            if (name == "EOF") {
                ended = true;
                break;
            }
            // Records of other sections are not opened, which makes the loop drop their groups.
            if (section == Section::Tables || section == Section::Blocks || section == Section::Entities ||
                section == Section::Objects) {
                recordOpen = true;
                recordName = name;
                record_.clear();
            }
        }
        // Only a file that stopped without its EOF mark gets here with a record open. Its groups
        // up to the break are stored like any other record.
        if (recordOpen)
            closeRecord(section, recordName);
        // Also reached when EOF comes before ENDSEC. The message is set only if none is there yet,
        // because a bad code or missing value has already named its line more precisely.
        if (sectionOpen) {
            endSection();
            err_ |= DWG_ERR_SECTIONNOTFOUND;
            if (!dwg_->damage_detail)
                damaged("The DXF file ends inside a section after line " + std::to_string(cursor.lineNumber()) +
                        "; the drawing was read up to that line");
        } else if (!ended && sawSection_) {
            // The sections were all closed, but the file stopped without EOF. An input with no
            // section at all is left to run(), which refuses it.
            err_ |= DWG_ERR_SECTIONNOTFOUND;
            if (!dwg_->damage_detail)
                damaged("The DXF file ends without its end mark after line " + std::to_string(cursor.lineNumber()) +
                        "; the drawing was read up to that line");
        }
    }

    static Section sectionFor(std::string_view name)
    {
        if (name == "HEADER") return Section::Header;
        if (name == "TABLES") return Section::Tables;
        if (name == "BLOCKS") return Section::Blocks;
        if (name == "ENTITIES") return Section::Entities;
        if (name == "OBJECTS") return Section::Objects;
        return Section::Other;
    }

    // Forgets the open polyline, insert and block, so that vertices or attributes of the next
    // section are not attached to an object of this one.
    void endSection()
    {
        seqOwner_ = -1;
        currentBlock_ = -1;
    }

    // ---- header ----

    std::string headerVar_;
    bool sawRelease_ = false;

    // Code 9 names a variable and the groups after it hold its values, so the name is remembered
    // between calls. A variable counts only with its expected code; the others are ignored.
    void headerGroup(const Group &g)
    {
        if (g.code == 9) {
            headerVar_ = std::string(trimmed(g.value));
            return;
        }
        if (headerVar_ == "$ACADVER" && g.code == 1) {
            // from_version decides how text() treats escapes in the strings read after this point.
            // sawRelease_ is set even for a release the table does not know, so finish() leaves
            // R_INVALID in place rather than assuming release 12.
            const DWG_VERSION_TYPE v = versionFromAcadver(g.value);
            sawRelease_ = true;
            dwg_->header.version = v;
            dwg_->header.from_version = v;
        } else if (headerVar_ == "$INSUNITS" && g.code == 70) {
            dwg_->header_vars.INSUNITS = u16(g.value);
        } else if (headerVar_ == "$HANDSEED" && g.code == 5) {
            dwg_->header_vars.HANDSEED = handle(g.value);
        }
    }

    // `sentence` ("DXF line …; …") goes to the user with what was read; a
    // file that held nothing before the damage is refused with the line named.
    void damaged(const std::string &sentence)
    {
        dwg_->damage_detail = st_.copyString(sentence);
        if (!sawSection_)
            dwg_->error_detail = st_.copyString("Failed to read DXF: " + sentence.substr(4, sentence.find(';') - 4));
    }

    // ---- records ----

    // Points and extrusion directions; sizes, angles and knots are checked
    // where they are converted.
    static bool isCoordinateCode(int code)
    {
        // The first range also takes in elevation and thickness, codes 38 and 39, so an entity
        // with an infinite thickness is left out too.
        return (code >= 10 && code <= 39) || (code >= 210 && code <= 239);
    }

    // NaN, an infinity or a value beyond the double range: there is no
    // position to give it, and 0 would be a silent wrong one.
    static bool notFinite(std::string_view s)
    {
        double v = 0;
        // Malformed text does not count here. An entity with such a coordinate is kept, and real()
        // later reads the value as 0 and sets the error bit.
        return readReal(s, v) == RealForm::NotFinite;
    }

    bool hasNonFiniteCoordinate() const
    {
        return std::any_of(record_.begin(), record_.end(),
                           [](const Group &g) { return isCoordinateCode(g.code) && notFinite(g.value); });
    }

    void closeRecord(Section section, std::string_view name)
    {
        // A block's own frame stays so its members keep their owner; its
        // base point then reads as out of bounds below.
        const bool entity = (section == Section::Blocks || section == Section::Entities) && name != "BLOCK" &&
                            name != "ENDBLK";
        // Decided before an object exists, so leaving the entity out needs nothing undone. The
        // count lets the caller learn how many were skipped.
        if (entity && hasNonFiniteCoordinate()) {
            ++dwg_->num_nonfinite_skipped;
            return;
        }
        switch (section) {
        case Section::Tables: tableRecord(name); break;
        case Section::Blocks:
        case Section::Entities: entityRecord(name, section); break;
        case Section::Objects: objectRecord(name); break;
        default: break;
        }
    }

    // Adds an object with its empty entity or object part and a matching Links entry, and returns
    // its index. Growing the two lists moves their elements, so references into them do not
    // outlast the next call; the parts themselves lie in the storage's blocks and stay where they
    // are. The name pointer is kept, not copied, so it must be a literal or a string in the
    // storage.
    uint32_t newObject(uint32_t type, const char *name, bool entity)
    {
        Dwg_Object obj;
        obj.type = type;
        obj.fixedtype = type;
        obj.name = name;
        obj.supertype = entity ? DWG_SUPERTYPE_ENTITY : DWG_SUPERTYPE_OBJECT;
        if (entity)
            obj.tio.entity = st_.make<Dwg_Object_Entity>();
        else
            obj.tio.object = st_.make<Dwg_Object_Object>();
        st_.objects.push_back(obj);
        Links l;
        l.isEntity = entity;
        links_.push_back(l);
        return static_cast<uint32_t>(st_.objects.size() - 1);
    }

    // Handle, owner and (for entities) the common entity groups.
    void readCommon(uint32_t index, bool ownerBeforeSubclassOnly)
    {
        // Both references point into lists that newObject() extends; nothing in this method may
        // create an object.
        Links &l = links_[index];
        Dwg_Object &obj = st_.objects[index];
        Dwg_Object_Entity *ent = obj.supertype == DWG_SUPERTYPE_ENTITY ? obj.tio.entity : nullptr;
        bool subclassSeen = false;
        bool has62 = false, has420 = false;
        forEachGroup([&](const Group &g) {
            switch (g.code) {
            case 5:
            case 105:
                // A dimension style's handle is 105; its 5 names an arrow block.
                if (l.fileHandle == 0 && (g.code == 105) == (obj.type == DWG_TYPE_DIMSTYLE))
                    l.fileHandle = handle(g.value);
                break;
            case 100: subclassSeen = true; break;
            case 330:
                // The first 330 wins. In a layout a later 330, past the subclass marker, names its
                // block record instead, and the flag keeps that one from being taken as the owner.
                // An owner of 0 still counts as given, so no default replaces it.
                if (!l.hasOwner && !(ownerBeforeSubclassOnly && subclassSeen)) {
                    l.hasOwner = true;
                    l.ownerHandle = handle(g.value);
                }
                break;
            default:
                if (!ent)
                    break;
                switch (g.code) {
                case 8: l.layerName = g.value; break;
                case 62: ent->color.index = i16(g.value); has62 = true; break;
                // The low 24 bits are the colour and the top byte is set to 0xC2: 0x00FF8000 is
                // stored as 0xC2FF8000.
                case 420: ent->color.rgb = 0xC2000000u | (u32(g.value) & 0xFFFFFFu); has420 = true; break;
                case 440: setTransparency(ent->color, u32(g.value)); break;
                case 370: ent->linewt = dxf_revcvt_lweight(i16(g.value)); break;
                case 67: ent->entmode = i16(g.value) == 1 ? 1 : 2; break;
                case 60: ent->invisible = i16(g.value) != 0; break;
                default: break;
                }
            }
        });
        // Decided after the loop because the two colour groups may come in either order. An index
        // the file gives is kept even beside a true colour.
        if (ent && has420 && !has62)
            ent->color.index = 257;
    }

    // Splits the raw word: 0x0200007F has type 2 in its top byte and alpha 127 in its lowest. The
    // raw value is kept as well.
    static void setTransparency(Dwg_Color &c, uint32_t raw)
    {
        c.alpha_raw = raw;
        c.alpha_type = static_cast<uint8_t>(raw >> 24);
        c.alpha = static_cast<uint8_t>(raw & 0xFF);
    }

    // Groups of the record outside reactor braces and extended data.
    template <class F> void forEachGroup(F &&f)
    {
        // Code 102 opens a braced list with "{..." and closes it with "}". The 330 groups inside
        // name reactors; without this skip, the first of them would be taken for the record's
        // owner.
        bool inBraces = false;
        for (const Group &g : record_) {
            if (g.code == 102) {
                const std::string_view v = trimmed(g.value);
                inBraces = !v.empty() && v.front() == '{';
                continue;
            }
            // Codes from 1000 on are extended data, which ends a record, so the walk can stop.
            // Methods that need extended data go through record_ themselves.
            if (g.code >= 1000)
                break;
            if (!inBraces)
                f(g);
        }
    }

    // ---- tables ----

    void tableRecord(std::string_view name)
    {
        // These marks frame a table and are not entries of it.
        if (name == "TABLE" || name == "ENDTAB")
            return;
        if (name == "LAYER")
            return layerRecord();
        if (name == "STYLE")
            return styleRecord();
        if (name == "DIMSTYLE")
            return dimstyleRecord();
        if (name == "BLOCK_RECORD")
            return blockRecord();
        // Entries of these tables are kept without their own fields, so that handles pointing at
        // them still find an object.
        static const std::pair<std::string_view, Kind> others[] = {
            {"LTYPE", {DWG_TYPE_LTYPE, "LTYPE"}}, {"VIEW", {DWG_TYPE_VIEW, "VIEW"}},
            {"UCS", {DWG_TYPE_UCS, "UCS"}},       {"VPORT", {DWG_TYPE_VPORT, "VPORT"}},
            {"APPID", {DWG_TYPE_APPID, "APPID"}},
        };
        recordWithoutFields(name, others);
    }

    // A non-graphical record whose fields nothing reads: kind, handle and owner.
    template <size_t N> void recordWithoutFields(std::string_view name, const std::pair<std::string_view, Kind> (&known)[N])
    {
        for (const auto &[text, kind] : known)
            if (name == text) {
                // Only the common groups are read, and the object's own record stays unset.
                readCommon(newObject(kind.type, kind.name, false), false);
                return;
            }
        // An unknown kind is kept under the file's name for it. The name is copied into the
        // storage, because the view into the input ends with the read.
        readCommon(newObject(DWG_TYPE_UNKNOWN_OBJ, st_.copyString(name), false), false);
    }

    // Reads a layer from its plain groups and then from its extended data, and enters it in the
    // name map through which entities find their layer.
    void layerRecord()
    {
        const uint32_t index = newObject(DWG_TYPE_LAYER, "LAYER", false);
        readCommon(index, false);
        auto *layer = st_.make<Dwg_Object_LAYER>();
        st_.objects[index].tio.object->tio.LAYER = layer;
        bool has62 = false;
        forEachGroup([&](const Group &g) {
            switch (g.code) {
            case 2: layer->name = str(g.value); break;
            case 70:
                layer->flag = u16(g.value);
                layer->frozen = layer->flag & 1;
                layer->locked = layer->flag & 4;
                break;
            case 62: {
                // A negative colour means that the layer is off: -3 gives off with colour 3. The
                // lowest 16-bit value has no positive counterpart, so it is set to the highest one
                // instead.
                const int16_t v = i16(g.value);
                layer->off = v < 0;
                layer->color.index = v == INT16_MIN ? INT16_MAX : static_cast<int16_t>(v < 0 ? -v : v);
                has62 = true;
                break;
            }
            case 420: layer->color.rgb = 0xC2000000u | (u32(g.value) & 0xFFFFFFu); break;
            case 370: layer->linewt = dxf_revcvt_lweight(i16(g.value)); break;
            default: break;
            }
        });
        // A layer record without a colour number gets 7, even if it has a true colour.
        if (!has62)
            layer->color.index = 7;
        // Layer transparency travels as extended data of one application.
        bool transparencyApp = false;
        // A 1001 group names the application that the extended data after it belongs to, so a 1071
        // counts only while the last name seen is the transparency one. forEachGroup() stops short
        // of these codes, hence the walk over record_.
        for (const Group &g : record_) {
            if (g.code == 1001)
                transparencyApp = trimmed(g.value) == "AcCmTransparency";
            else if (transparencyApp && g.code == 1071)
                setTransparency(layer->color, u32(g.value));
        }
        // emplace keeps the first entry, so of two layers whose names differ only in ASCII case,
        // entities get the earlier one. A layer without a name cannot be found by name.
        if (layer->name)
            layersByName_.emplace(upper(layer->name), index);
    }

    void styleRecord()
    {
        const uint32_t index = newObject(DWG_TYPE_STYLE, "STYLE", false);
        readCommon(index, false);
        auto *style = st_.make<Dwg_Object_STYLE>();
        st_.objects[index].tio.object->tio.STYLE = style;
        forEachGroup([&](const Group &g) {
            switch (g.code) {
            case 2: style->name = str(g.value); break;
            case 70: style->flag = u16(g.value); break;
            case 40: style->text_size = real(g.value); break;
            case 3: style->font_file = str(g.value); break;
            case 4: style->bigfont_file = str(g.value); break;
            default: break;
            }
        });
    }

    // Fills a dimension style. The defaults must be set before the groups are read, as a group in
    // the file replaces them.
    void dimstyleRecord()
    {
        const uint32_t index = newObject(DWG_TYPE_DIMSTYLE, "DIMSTYLE", false);
        readCommon(index, false);
        auto *ds = st_.make<Dwg_Object_DIMSTYLE>();
        st_.objects[index].tio.object->tio.DIMSTYLE = ds;
        ds->DIMCLRT.index = 0;
        ds->DIMCLRD.index = 0;
        // A style record leaves out every value equal to the format's
        // default; those defaults are not zero.
        ds->DIMSCALE = 1;
        ds->DIMASZ = 0.18;
        ds->DIMTXT = 0.18;
        ds->DIMLFAC = 1;
        ds->DIMDEC = 4;
        ds->DIMLUNIT = 2;
        forEachGroup([&](const Group &g) {
            switch (g.code) {
            case 2: ds->name = str(g.value); break;
            case 140: ds->DIMTXT = real(g.value); break;
            case 40: ds->DIMSCALE = real(g.value); break;
            case 41: ds->DIMASZ = real(g.value); break;
            case 144: ds->DIMLFAC = real(g.value); break;
            case 45: ds->DIMRND = real(g.value); break;
            case 271: ds->DIMDEC = i16(g.value); break;
            case 78: ds->DIMZIN = i16(g.value); break;
            case 277: ds->DIMLUNIT = i16(g.value); break;
            case 178: ds->DIMCLRT.index = i16(g.value); break;
            case 176: ds->DIMCLRD.index = i16(g.value); break;
            case 3: ds->DIMPOST = str(g.value); break;
            // The text style may come later in the file, so the handle is noted and resolved in
            // finish().
            case 340: handleRefs_.push_back({&ds->DIMTXSTY, handle(g.value)}); break;
            default: break;
            }
        });
        // True colours, from the extended data a converted DWG writes.
        bool colourApp = false;
        Dwg_Color *colour = nullptr;
        // The colours come as pairs: a 1070 holding 176 or 178 picks the dimension line or the
        // text colour, and the next 1071 gives its value. The pointer is cleared after use and at
        // each new application name, so a 1071 without its 1070 changes nothing.
        for (const Group &g : record_) {
            if (g.code == 1001) {
                colourApp = trimmed(g.value) == kDimStyleColourApp;
                colour = nullptr;
            } else if (colourApp && g.code == 1070) {
                const int16_t code = i16(g.value);
                colour = code == 176 ? &ds->DIMCLRD : code == 178 ? &ds->DIMCLRT : nullptr;
            } else if (colourApp && g.code == 1071 && colour) {
                colour->rgb = 0xC2000000u | (u32(g.value) & 0xFFFFFFu);
                colour->method = 0xC2;
                // An index from 1 to 255 is a real palette colour and stays; others become 257,
                // the same mark that readCommon() gives an entity with a true colour alone.
                if (colour->index < 1 || colour->index > 255)
                    colour->index = 257;
                colour = nullptr;
            }
        }
    }

    // Creates the block header from the table entry. The flags and base point come later, from the
    // BLOCK entity that finds this header again.
    void blockRecord()
    {
        const uint32_t index = newObject(DWG_TYPE_BLOCK_HEADER, "BLOCK_HEADER", false);
        readCommon(index, false);
        auto *bh = st_.make<Dwg_Object_BLOCK_HEADER>();
        st_.objects[index].tio.object->tio.BLOCK_HEADER = bh;
        forEachGroup([&](const Group &g) {
            switch (g.code) {
            case 2: bh->name = str(g.value); break;
            case 340: handleRefs_.push_back({&bh->layout, handle(g.value)}); break;
            default: break;
            }
        });
        registerBlockHeader(index);
    }

    // Makes a header findable by name and by file handle. Call it once the name and the common
    // groups are set; of several headers with the same key, the first is kept in both maps.
    void registerBlockHeader(uint32_t index)
    {
        const Dwg_Object_BLOCK_HEADER *bh = st_.objects[index].tio.object->tio.BLOCK_HEADER;
        if (bh->name)
            blockHeadersByName_.emplace(upper(bh->name), index);
        if (links_[index].fileHandle)
            fileHandles_.emplace(links_[index].fileHandle, index);
    }

    // ---- entities ----

    static Kind entityKind(std::string_view name)
    {
        // POLYLINE, VERTEX, INSERT and DIMENSION map to a first guess, which entityRecord()
        // refines from the flags of the record. The keys are views of literals, so the table can
        // be built once and kept.
        static const std::unordered_map<std::string_view, Kind> kinds = {
            {"TEXT", {DWG_TYPE_TEXT, "TEXT"}},
            {"ATTRIB", {DWG_TYPE_ATTRIB, "ATTRIB"}},
            {"ATTDEF", {DWG_TYPE_ATTDEF, "ATTDEF"}},
            {"BLOCK", {DWG_TYPE_BLOCK, "BLOCK"}},
            {"ENDBLK", {DWG_TYPE_ENDBLK, "ENDBLK"}},
            {"SEQEND", {DWG_TYPE_SEQEND, "SEQEND"}},
            {"INSERT", {DWG_TYPE_INSERT, "INSERT"}},
            {"VERTEX", {DWG_TYPE_VERTEX_2D, "VERTEX_2D"}},
            {"POLYLINE", {DWG_TYPE_POLYLINE_2D, "POLYLINE_2D"}},
            {"ARC", {DWG_TYPE_ARC, "ARC"}},
            {"CIRCLE", {DWG_TYPE_CIRCLE, "CIRCLE"}},
            {"LINE", {DWG_TYPE_LINE, "LINE"}},
            {"DIMENSION", {DWG_TYPE_DIMENSION_LINEAR, "DIMENSION_LINEAR"}},
            {"POINT", {DWG_TYPE_POINT, "POINT"}},
            {"3DFACE", {DWG_TYPE_3DFACE, "3DFACE"}},
            {"SOLID", {DWG_TYPE_SOLID, "SOLID"}},
            {"TRACE", {DWG_TYPE_TRACE, "TRACE"}},
            {"SHAPE", {DWG_TYPE_SHAPE, "SHAPE"}},
            {"VIEWPORT", {DWG_TYPE_VIEWPORT, "VIEWPORT"}},
            {"ELLIPSE", {DWG_TYPE_ELLIPSE, "ELLIPSE"}},
            {"SPLINE", {DWG_TYPE_SPLINE, "SPLINE"}},
            {"REGION", {DWG_TYPE_REGION, "REGION"}},
            {"3DSOLID", {DWG_TYPE_3DSOLID, "3DSOLID"}},
            {"BODY", {DWG_TYPE_BODY, "BODY"}},
            {"RAY", {DWG_TYPE_RAY, "RAY"}},
            {"XLINE", {DWG_TYPE_XLINE, "XLINE"}},
            {"OLEFRAME", {DWG_TYPE_OLEFRAME, "OLEFRAME"}},
            {"MTEXT", {DWG_TYPE_MTEXT, "MTEXT"}},
            {"LEADER", {DWG_TYPE_LEADER, "LEADER"}},
            {"TOLERANCE", {DWG_TYPE_TOLERANCE, "TOLERANCE"}},
            {"MLINE", {DWG_TYPE_MLINE, "MLINE"}},
            {"OLE2FRAME", {DWG_TYPE_OLE2FRAME, "OLE2FRAME"}},
            {"LWPOLYLINE", {DWG_TYPE_LWPOLYLINE, "LWPOLYLINE"}},
            {"HATCH", {DWG_TYPE_HATCH, "HATCH"}},
            {"IMAGE", {DWG_TYPE_IMAGE, "IMAGE"}},
            {"MULTILEADER", {DWG_TYPE_MULTILEADER, "MULTILEADER"}},
            {"MLEADER", {DWG_TYPE_MULTILEADER, "MULTILEADER"}},
            {"PDFUNDERLAY", {DWG_TYPE_PDFUNDERLAY, "PDFUNDERLAY"}},
            {"WIPEOUT", {DWG_TYPE_WIPEOUT, "WIPEOUT"}},
        };
        const auto it = kinds.find(name);
        if (it == kinds.end())
            return {DWG_TYPE_UNKNOWN_ENT, nullptr};
        return it->second;
    }

    // Looks ahead in the record for the first group with this code, before the entity's type is
    // settled. Groups in braces or extended data do not count, and without a match the fallback is
    // returned.
    int16_t firstInt(int code, int16_t fallback)
    {
        int16_t v = fallback;
        bool found = false;
        forEachGroup([&](const Group &g) {
            if (!found && g.code == code) {
                v = i16(g.value);
                found = true;
            }
        });
        return v;
    }

    // Turns one entity record into an object: settle its exact type, read the common groups,
    // choose a default owner, fill the fields, then update the open block and sequence. The
    // default owner matters only if the record has no 330 group.
    void entityRecord(std::string_view name, Section section)
    {
        Kind kind = entityKind(name);
        if (kind.type == DWG_TYPE_POLYLINE_2D) {
            const int16_t flag = firstInt(70, 0);
            // The order of the tests decides when several bits are set: 64 + 16 = 80 is a
            // polyface, not a mesh. With none of them set the polyline stays two-dimensional.
            if (flag & 64) kind = {DWG_TYPE_POLYLINE_PFACE, "POLYLINE_PFACE"};
            else if (flag & 16) kind = {DWG_TYPE_POLYLINE_MESH, "POLYLINE_MESH"};
            else if (flag & 8) kind = {DWG_TYPE_POLYLINE_3D, "POLYLINE_3D"};
        } else if (kind.type == DWG_TYPE_VERTEX_2D) {
            kind = vertexKind(static_cast<uint16_t>(firstInt(70, 0)));
        } else if (kind.type == DWG_TYPE_INSERT) {
            // An insert with more than one column or row is an array of inserts and gets its own
            // type. Both counts are 1 when the file leaves them out.
            if (firstInt(70, 1) > 1 || firstInt(71, 1) > 1)
                kind = {DWG_TYPE_MINSERT, "MINSERT"};
        } else if (kind.type == DWG_TYPE_DIMENSION_LINEAR) {
            static const Kind dims[7] = {
                {DWG_TYPE_DIMENSION_LINEAR, "DIMENSION_LINEAR"}, {DWG_TYPE_DIMENSION_ALIGNED, "DIMENSION_ALIGNED"},
                {DWG_TYPE_DIMENSION_ANG2LN, "DIMENSION_ANG2LN"}, {DWG_TYPE_DIMENSION_DIAMETER, "DIMENSION_DIAMETER"},
                {DWG_TYPE_DIMENSION_RADIUS, "DIMENSION_RADIUS"}, {DWG_TYPE_DIMENSION_ANG3PT, "DIMENSION_ANG3PT"},
                {DWG_TYPE_DIMENSION_ORDINATE, "DIMENSION_ORDINATE"}};
            // The low three bits hold the kind and the higher ones are flags: 33 & 7 = 1 is an
            // aligned dimension. The value 7 has no kind, lies past the table's end and falls back
            // to linear.
            const int t = firstInt(70, 0) & 7;
            kind = t < 7 ? dims[t] : dims[0];
        }
        // Runs before this entity's object is made, because it may add a header of its own. From
        // here on the block is open.
        if (kind.type == DWG_TYPE_BLOCK)
            currentBlock_ = blockHeaderFor();
        const char *kindName = kind.name ? kind.name : st_.copyString(name);
        const uint32_t index = newObject(kind.type, kindName, true);
        readCommon(index, false);
        Dwg_Object_Entity *ent = st_.objects[index].tio.entity;
        // This reference is good only until the next newObject(), so it must be taken after the
        // header and the entity have been created.
        Links &l = links_[index];

        // Where the entity lives when the file does not say.
        const bool inSequence = kind.type == DWG_TYPE_SEQEND || kind.type == DWG_TYPE_ATTRIB ||
                                (kind.type >= DWG_TYPE_VERTEX_2D && kind.type <= DWG_TYPE_VERTEX_PFACE_FACE);
        // The nearest container wins: the block header for BLOCK itself, the open polyline or
        // insert for its vertices, attributes and SEQEND, then the open block, and last the model
        // or paper space. A member of the BLOCKS section with no open block gets no default at
        // all.
        if (kind.type == DWG_TYPE_BLOCK) {
            l.defaultOwner = currentBlock_;
        } else if (inSequence && seqOwner_ >= 0) {
            l.defaultOwner = seqOwner_;
        } else if (section == Section::Blocks && currentBlock_ >= 0) {
            l.defaultOwner = currentBlock_;
        } else if (section == Section::Entities) {
            l.defaultOwner = ent->entmode == 1 ? kPaperSpace : kModelSpace;
        }
        if (section == Section::Blocks && kind.type != DWG_TYPE_BLOCK)
            ent->entmode = 0;

        fillEntity(index, kind.type);
        // Counts what really follows the open mesh or polyface; settleMeshCounts() later limits
        // the declared sizes to these numbers. The test relies on the mesh, polyface and
        // polyface-face vertex types being numbered in one run.
        if (inSequence && seqOwner_ >= 0 && kind.type >= DWG_TYPE_VERTEX_MESH &&
            kind.type <= DWG_TYPE_VERTEX_PFACE_FACE) {
            SequenceCount &n = meshCounts_[static_cast<uint32_t>(seqOwner_)];
            ++(kind.type == DWG_TYPE_VERTEX_PFACE_FACE ? n.faces : n.vertices);
        }

        // Comes after fillEntity(), because filling a BLOCK needs currentBlock_, and after the
        // default owner was chosen, because SEQEND still belongs to the sequence that it ends.
        if (kind.type == DWG_TYPE_SEQEND || kind.type == DWG_TYPE_ENDBLK || kind.type == DWG_TYPE_BLOCK)
            seqOwner_ = -1;
        if (kind.type == DWG_TYPE_ENDBLK)
            currentBlock_ = -1;
        // Opens the sequence for the records that follow. An insert opens one only when its record
        // says that attributes follow, which is known only after fillEntity() has read it.
        if (kind.type == DWG_TYPE_POLYLINE_2D || kind.type == DWG_TYPE_POLYLINE_3D ||
            kind.type == DWG_TYPE_POLYLINE_PFACE || kind.type == DWG_TYPE_POLYLINE_MESH) {
            seqOwner_ = static_cast<int32_t>(index);
            seqKind_ = kind.type;
        } else if ((kind.type == DWG_TYPE_INSERT || kind.type == DWG_TYPE_MINSERT) &&
                   ent->tio.INSERT->has_attribs) {
            seqOwner_ = static_cast<int32_t>(index);
            seqKind_ = kind.type;
        }
    }

    // The open polyline decides what a vertex is. Outside one, or under an insert, the vertex's
    // own flags are the only evidence. If they say nothing either, it is a 2D vertex.
    Kind vertexKind(uint16_t flag) const
    {
        uint32_t parent = seqOwner_ >= 0 ? seqKind_ : 0;
        if (parent == DWG_TYPE_INSERT || parent == DWG_TYPE_MINSERT)
            parent = 0;
        if (parent == 0) {
            if (flag & 128) parent = DWG_TYPE_POLYLINE_PFACE;
            else if (flag & 64) parent = DWG_TYPE_POLYLINE_MESH;
            else if (flag & 32) parent = DWG_TYPE_POLYLINE_3D;
        }
        switch (parent) {
        case DWG_TYPE_POLYLINE_3D: return {DWG_TYPE_VERTEX_3D, "VERTEX_3D"};
        case DWG_TYPE_POLYLINE_MESH: return {DWG_TYPE_VERTEX_MESH, "VERTEX_MESH"};
        case DWG_TYPE_POLYLINE_PFACE:
            // In a polyface, bit 64 marks a position and its absence a face: flag 192 (128 + 64)
            // is a position, 128 alone is a face made of vertex numbers.
            return (flag & 64) ? Kind{DWG_TYPE_VERTEX_PFACE, "VERTEX_PFACE"}
                               : Kind{DWG_TYPE_VERTEX_PFACE_FACE, "VERTEX_PFACE_FACE"};
        default: return {DWG_TYPE_VERTEX_2D, "VERTEX_2D"};
        }
    }

    // Release 12 names the two space blocks with a dollar sign.
    static std::string_view releaseTwelveSpaceName(std::string_view name)
    {
        // The result is a view of a literal or of the argument, so no copy is made. The comparison
        // ignores ASCII case.
        const std::string key = upper(trimmed(name));
        if (key == "$MODEL_SPACE")
            return "*Model_Space";
        if (key == "$PAPER_SPACE")
            return "*Paper_Space";
        return name;
    }

    // A BLOCK entity names its block record by owner or, before release 13,
    // by name only; a record is made (ahead of the BLOCK) for blocks that have none.
    int32_t blockHeaderFor()
    {
        // Only the first name and the first owner of the record count.
        std::string_view name;
        uint64_t owner = 0;
        bool hasOwner = false;
        forEachGroup([&](const Group &g) {
            if (g.code == 2 && name.empty())
                name = releaseTwelveSpaceName(g.value);
            else if (g.code == 330 && !hasOwner) {
                hasOwner = true;
                owner = handle(g.value);
            }
        });
        // An owner handle that matches no known header is not an error here; the search goes on by
        // name.
        if (hasOwner) {
            const auto it = fileHandles_.find(owner);
            if (it != fileHandles_.end())
                return static_cast<int32_t>(it->second);
        }
        std::string scratch;
        // The name is translated before it is upper-cased, exactly as the stored header name was,
        // or an escaped name would miss its own record.
        const std::string key = upper(text(name, scratch));
        if (!name.empty()) {
            const auto it = blockHeadersByName_.find(key);
            if (it != blockHeadersByName_.end())
                return static_cast<int32_t>(it->second);
        }
        // No header was found, so one is made under the block's name and registered; a later BLOCK
        // or insert with that name then finds it. It has no file handle and gets a fresh one in
        // finish().
        const uint32_t header = newObject(DWG_TYPE_BLOCK_HEADER, "BLOCK_HEADER", false);
        auto *bh = st_.make<Dwg_Object_BLOCK_HEADER>();
        bh->name = str(name);
        st_.objects[header].tio.object->tio.BLOCK_HEADER = bh;
        registerBlockHeader(header);
        return static_cast<int32_t>(header);
    }

    // Makes the record for the type, hangs it on the entity and copies the groups that the model
    // uses. Records start out value-initialised, so a group missing from the file leaves the
    // field's initial value. Kinds without a case, such as REGION or SEQEND, keep just their
    // common data.
    void fillEntity(uint32_t index, uint32_t type)
    {
        Dwg_Object_Entity *ent = st_.objects[index].tio.entity;
        switch (type) {
        case DWG_TYPE_LINE: {
            auto *r = st_.make<Dwg_Entity_LINE>();
            ent->tio.LINE = r;
            forEachGroup([&](const Group &g) {
                switch (g.code) {
                case 10: case 20: case 30: coordinate(g, 10, r->start); break;
                case 11: case 21: case 31: coordinate(g, 11, r->end); break;
                case 39: r->thickness = real(g.value); break;
                // Codes that no case takes go to extrusion(), which picks out its three and
                // ignores the others.
                default: extrusion(g, r->extrusion); break;
                }
            });
            break;
        }
        case DWG_TYPE_POINT: {
            auto *r = st_.make<Dwg_Entity_POINT>();
            ent->tio.POINT = r;
            forEachGroup([&](const Group &g) {
                switch (g.code) {
                case 10: r->x = real(g.value); break;
                case 20: r->y = real(g.value); break;
                case 30: r->z = real(g.value); break;
                case 39: r->thickness = real(g.value); break;
                default: extrusion(g, r->extrusion); break;
                }
            });
            break;
        }
        case DWG_TYPE_RAY:
        case DWG_TYPE_XLINE: {
            // Both kinds are a point and a direction and share one record type; the object's type
            // still tells them apart.
            auto *r = st_.make<Dwg_Entity_RAY>();
            ent->tio.RAY = r;
            forEachGroup([&](const Group &g) {
                switch (g.code) {
                case 10: case 20: case 30: coordinate(g, 10, r->point); break;
                case 11: case 21: case 31: coordinate(g, 11, r->vector); break;
                default: break;
                }
            });
            break;
        }
        case DWG_TYPE_CIRCLE: {
            auto *r = st_.make<Dwg_Entity_CIRCLE>();
            ent->tio.CIRCLE = r;
            forEachGroup([&](const Group &g) {
                switch (g.code) {
                case 10: case 20: case 30: coordinate(g, 10, r->center); break;
                case 40: r->radius = real(g.value); break;
                case 39: r->thickness = real(g.value); break;
                default: extrusion(g, r->extrusion); break;
                }
            });
            break;
        }
        case DWG_TYPE_ARC: {
            auto *r = st_.make<Dwg_Entity_ARC>();
            ent->tio.ARC = r;
            forEachGroup([&](const Group &g) {
                switch (g.code) {
                case 10: case 20: case 30: coordinate(g, 10, r->center); break;
                case 40: r->radius = real(g.value); break;
                case 39: r->thickness = real(g.value); break;
                // The file gives arc angles in degrees, the model holds radians: 90 becomes about
                // 1.5708.
                case 50: r->start_angle = radians(real(g.value)); break;
                case 51: r->end_angle = radians(real(g.value)); break;
                default: extrusion(g, r->extrusion); break;
                }
            });
            break;
        }
        case DWG_TYPE_ELLIPSE: {
            auto *r = st_.make<Dwg_Entity_ELLIPSE>();
            // Set before the groups are read, so an ellipse without end parameter is a full one.
            // Its two parameters are already in radians in the file, which is why no conversion
            // follows below.
            r->end_angle = 2 * std::numbers::pi;
            ent->tio.ELLIPSE = r;
            forEachGroup([&](const Group &g) {
                switch (g.code) {
                case 10: case 20: case 30: coordinate(g, 10, r->center); break;
                case 11: case 21: case 31: coordinate(g, 11, r->sm_axis); break;
                case 40: r->axis_ratio = real(g.value); break;
                case 41: r->start_angle = real(g.value); break;
                case 42: r->end_angle = real(g.value); break;
                default: extrusion(g, r->extrusion); break;
                }
            });
            break;
        }
        case DWG_TYPE_SOLID:
        case DWG_TYPE_TRACE: {
            auto *r = st_.make<Dwg_Entity_SOLID>();
            ent->tio.SOLID = r;
            // Remembers whether the file gave a fourth corner at all, since a corner at (0, 0)
            // cannot be told from a missing one by its values.
            bool fourth = false;
            forEachGroup([&](const Group &g) {
                switch (g.code) {
                case 10: r->corner1.x = real(g.value); break;
                case 20: r->corner1.y = real(g.value); break;
                case 30: r->elevation = real(g.value); break;
                case 11: r->corner2.x = real(g.value); break;
                case 21: r->corner2.y = real(g.value); break;
                case 12: r->corner3.x = real(g.value); break;
                case 22: r->corner3.y = real(g.value); break;
                case 13: r->corner4.x = real(g.value); fourth = true; break;
                case 23: r->corner4.y = real(g.value); fourth = true; break;
                case 39: r->thickness = real(g.value); break;
                default: extrusion(g, r->extrusion); break;
                }
            });
            // A solid given with three corners is a triangle.
            if (!fourth)
                r->corner4 = r->corner3;
            break;
        }
        case DWG_TYPE_LWPOLYLINE: fillLwpolyline(ent); break;
        case DWG_TYPE_POLYLINE_2D: {
            auto *r = st_.make<Dwg_Entity_POLYLINE_2D>();
            ent->tio.POLYLINE_2D = r;
            forEachGroup([&](const Group &g) {
                switch (g.code) {
                case 70: r->flag = u16(g.value); break;
                case 75: r->curve_type = u16(g.value); break;
                case 40: r->start_width = real(g.value); break;
                case 41: r->end_width = real(g.value); break;
                case 39: r->thickness = real(g.value); break;
                // The 30 of a polyline's dummy point carries its elevation; the 10 and 20 beside
                // it hold no position and are not read.
                case 30: r->elevation = real(g.value); break;
                default: extrusion(g, r->extrusion); break;
                }
            });
            break;
        }
        case DWG_TYPE_POLYLINE_3D: {
            auto *r = st_.make<Dwg_Entity_POLYLINE_3D>();
            ent->tio.POLYLINE_3D = r;
            forEachGroup([&](const Group &g) {
                if (g.code == 70) r->flag = u16(g.value);
                else if (g.code == 75) r->curve_type = u16(g.value);
            });
            break;
        }
        case DWG_TYPE_POLYLINE_PFACE: {
            auto *r = st_.make<Dwg_Entity_POLYLINE_PFACE>();
            ent->tio.POLYLINE_PFACE = r;
            forEachGroup([&](const Group &g) {
                if (g.code == 71) r->numverts = u16(g.value);
                else if (g.code == 72) r->numfaces = u16(g.value);
            });
            break;
        }
        case DWG_TYPE_POLYLINE_MESH: {
            auto *r = st_.make<Dwg_Entity_POLYLINE_MESH>();
            ent->tio.POLYLINE_MESH = r;
            forEachGroup([&](const Group &g) {
                if (g.code == 70) r->flag = u16(g.value);
                else if (g.code == 71) r->num_m_verts = u16(g.value);
                else if (g.code == 72) r->num_n_verts = u16(g.value);
            });
            break;
        }
        case DWG_TYPE_VERTEX_2D: {
            auto *r = st_.make<Dwg_Entity_VERTEX_2D>();
            ent->tio.VERTEX_2D = r;
            forEachGroup([&](const Group &g) {
                switch (g.code) {
                case 70: r->flag = u16(g.value); break;
                case 10: case 20: case 30: coordinate(g, 10, r->point); break;
                case 40: r->start_width = real(g.value); break;
                case 41: r->end_width = real(g.value); break;
                case 42: r->bulge = real(g.value); break;
                case 50: r->tangent_dir = radians(real(g.value)); break;
                default: break;
                }
            });
            break;
        }
        case DWG_TYPE_VERTEX_3D:
        case DWG_TYPE_VERTEX_MESH:
        case DWG_TYPE_VERTEX_PFACE: {
            // The three kinds need just a flag and a point, so one record type serves them all.
            auto *r = st_.make<Dwg_Entity_VERTEX_3D>();
            ent->tio.VERTEX_3D = r;
            forEachGroup([&](const Group &g) {
                switch (g.code) {
                case 70: r->flag = u16(g.value); break;
                case 10: case 20: case 30: coordinate(g, 10, r->point); break;
                default: break;
                }
            });
            break;
        }
        case DWG_TYPE_VERTEX_PFACE_FACE: {
            auto *r = st_.make<Dwg_Entity_VERTEX_PFACE_FACE>();
            ent->tio.VERTEX_PFACE_FACE = r;
            forEachGroup([&](const Group &g) {
                if (g.code == 70) r->flag = u16(g.value);
                else if (g.code >= 71 && g.code <= 74) r->vertind[g.code - 71] = i16(g.value);
            });
            break;
        }
        case DWG_TYPE_INSERT:
        case DWG_TYPE_MINSERT: {
            auto *r = st_.make<Dwg_Entity_INSERT>();
            ent->tio.INSERT = r;
            forEachGroup([&](const Group &g) {
                switch (g.code) {
                case 2: {
                    std::string scratch;
                    // The block may be defined later, so its name is stored in key form and
                    // resolved in finish(). The name goes through text() first, as header names
                    // do.
                    blockRefs_.push_back({&r->block_header, upper(text(g.value, scratch))});
                    break;
                }
                case 10: case 20: case 30: coordinate(g, 10, r->ins_pt); break;
                case 41: r->scale.x = real(g.value); break;
                case 42: r->scale.y = real(g.value); break;
                case 43: r->scale.z = real(g.value); break;
                case 50: r->rotation = radians(real(g.value)); break;
                case 66: r->has_attribs = i16(g.value) != 0; break;
                case 70: r->num_cols = u16(g.value); break;
                case 71: r->num_rows = u16(g.value); break;
                case 44: r->col_spacing = real(g.value); break;
                case 45: r->row_spacing = real(g.value); break;
                default: extrusion(g, r->extrusion); break;
                }
            });
            break;
        }
        case DWG_TYPE_ATTDEF:
        case DWG_TYPE_ATTRIB: {
            auto *r = st_.make<Dwg_Entity_ATTDEF>();
            ent->tio.ATTDEF = r;
            // Group 70 is the attribute flag word only in the attribute's own part.
            const bool subclasses = hasSubclasses();
            // Follows the subclass markers: it is true only while the groups belong to the
            // attribute's own part. A file without any marker cannot separate the parts, so there
            // each 70 counts.
            bool own = false;
            bool embedded = false;
            forEachGroup([&](const Group &g) {
                if (g.code == 101)
                    embedded = true; // an embedded multi-line text follows; its groups are not ours
                // Once set, this stays set for the rest of the record, so the groups of the
                // embedded text cannot overwrite those of the attribute.
                if (embedded)
                    return;
                if (g.code == 100)
                    own = trimmed(g.value) == "AcDbAttributeDefinition" || trimmed(g.value) == "AcDbAttribute";
                else if (g.code == 70 && (own || !subclasses))
                    r->flags = static_cast<uint8_t>(u16(g.value));
                else
                    attributeGroup(g, *r, type == DWG_TYPE_ATTDEF);
            });
            textStyleRef(&r->style, std::any_of(record_.begin(), record_.end(),
                                                [](const Group &g) { return g.code == 7; }));
            break;
        }
        case DWG_TYPE_BLOCK: {
            auto *r = st_.make<Dwg_Entity_BLOCK>();
            ent->tio.BLOCK = r;
            // Flags and base point belong to the block as a whole, so they are written to its
            // header and not to this record, which keeps just the name.
            Dwg_Object_BLOCK_HEADER *bh =
                currentBlock_ >= 0 ? st_.objects[static_cast<size_t>(currentBlock_)].tio.object->tio.BLOCK_HEADER
                                   : nullptr;
            forEachGroup([&](const Group &g) {
                switch (g.code) {
                case 2: r->name = str(releaseTwelveSpaceName(g.value)); break;
                case 70: if (bh) bh->flag = u16(g.value); break;
                case 10: if (bh) bh->base_pt.x = real(g.value); break;
                case 20: if (bh) bh->base_pt.y = real(g.value); break;
                case 30: if (bh) bh->base_pt.z = real(g.value); break;
                default: break;
                }
            });
            break;
        }
        case DWG_TYPE_VIEWPORT: {
            auto *r = st_.make<Dwg_Entity_VIEWPORT>();
            ent->tio.VIEWPORT = r;
            forEachGroup([&](const Group &g) {
                // The status word may be written signed or unsigned; u32() takes both. The
                // clipping boundary is noted for finish().
                if (g.code == 90) r->status_flag = u32(g.value);
                else if (g.code == 340) handleRefs_.push_back({&r->clip_boundary, handle(g.value)});
            });
            break;
        }
        case DWG_TYPE_TEXT: fillText(ent); break;
        case DWG_TYPE_MTEXT: fillMtext(ent); break;
        case DWG_TYPE_SPLINE: fillSpline(ent); break;
        case DWG_TYPE_DIMENSION_ORDINATE:
        case DWG_TYPE_DIMENSION_LINEAR:
        case DWG_TYPE_DIMENSION_ALIGNED:
        case DWG_TYPE_DIMENSION_ANG3PT:
        case DWG_TYPE_DIMENSION_ANG2LN:
        case DWG_TYPE_DIMENSION_RADIUS:
        case DWG_TYPE_DIMENSION_DIAMETER: fillDimension(ent); break;
        case DWG_TYPE_HATCH: fillHatch(ent); break;
        case DWG_TYPE_LEADER: fillLeader(ent); break;
        case DWG_TYPE_MULTILEADER: fillMultileader(ent); break;
        case DWG_TYPE_IMAGE:
        case DWG_TYPE_WIPEOUT: fillImage(ent); break;
        case DWG_TYPE_PDFUNDERLAY: fillUnderlay(ent); break;
        default:
            break;
        }
        // Works on the record that the switch has just made, so it must come after it.
        if (type == DWG_TYPE_VIEWPORT)
            fillViewportView(*ent->tio.VIEWPORT);
    }

#include "platform/dwg/DxfAnnotationReader.inc"

    // True if the record has a 100 group. It looks at the whole record, including groups that
    // forEachGroup() would skip.
    bool hasSubclasses() const
    {
        for (const Group &g : record_)
            if (g.code == 100)
                return true;
        return false;
    }

    // Groups base, base + 10 and base + 20 are the X, Y and Z of one point.
    template <class Point> void coordinate(const Group &g, int base, Point &p)
    {
        // With base 11, code 21 sets Y and 31 sets Z. For a point type without a z member the Z
        // value is read and then dropped, though a malformed one still sets the error bit.
        const double v = real(g.value);
        if (g.code == base)
            p.x = v;
        else if (g.code == base + 10)
            p.y = v;
        else if constexpr (requires { p.z; })
            p.z = v;
    }

    static double radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }

    // Takes the three direction groups and leaves the vector alone for other codes, so it can be
    // called with any leftover group.
    void extrusion(const Group &g, dwg_point_3d &e)
    {
        if (g.code == 210 || g.code == 220 || g.code == 230)
            coordinate(g, 210, e);
    }

    // Collects the vertices in growing lists first, because the number the file declares is not
    // used, and then copies them into arrays owned by the drawing. The three lists stay equally
    // long while reading.
    void fillLwpolyline(Dwg_Object_Entity *ent)
    {
        auto *r = st_.make<Dwg_Entity_LWPOLYLINE>();
        ent->tio.LWPOLYLINE = r;
        std::vector<dwg_point_2d> points;
        std::vector<double> bulges;
        std::vector<Dwg_LWPOLYLINE_width> widths;
        size_t bulgeCount = 0, widthCount = 0;
        uint16_t dxfFlag = 0;
        forEachGroup([&](const Group &g) {
            switch (g.code) {
            case 70: dxfFlag = u16(g.value); break;
            case 43: r->const_width = real(g.value); break;
            case 38: r->elevation = real(g.value); break;
            case 39: r->thickness = real(g.value); break;
            case 10:
                // Code 10 starts a vertex. The bulge and width lists get an empty entry at the
                // same moment, so later groups can write to the last one. Groups of a vertex that
                // come before the first code 10 are ignored.
                points.push_back({real(g.value), 0});
                bulges.push_back(0);
                widths.push_back({});
                break;
            case 20: if (!points.empty()) points.back().y = real(g.value); break;
            case 42:
                if (!points.empty()) {
                    bulges.back() = real(g.value);
                    // Remembers the last vertex that had a bulge, so the stored list ends there.
                    // With five vertices and a bulge on the second alone, the count is 2 and the
                    // list holds 0 and that bulge. Widths work the same way.
                    bulgeCount = points.size();
                }
                break;
            case 40:
                if (!points.empty()) { widths.back().start = real(g.value); widthCount = points.size(); }
                break;
            case 41:
                if (!points.empty()) { widths.back().end = real(g.value); widthCount = points.size(); }
                break;
            default: extrusion(g, r->extrusion); break;
            }
        });
        // The file's closed bit (1) and linetype-generation bit (128) are held
        // as 512 and 256, with the bits saying which lists are present.
        r->flag = static_cast<uint16_t>(((dxfFlag & 1) ? 512 : 0) | ((dxfFlag & 128) ? 256 : 0) |
                                        (r->const_width != 0 ? 4 : 0) | (bulgeCount ? 16 : 0) |
                                        (widthCount ? 32 : 0));
        // Counts come from what was read. An empty list gives a null array with count 0, and the
        // copy then touches nothing.
        r->num_points = static_cast<uint32_t>(points.size());
        r->points = st_.makeArray<dwg_point_2d>(points.size());
        std::copy(points.begin(), points.end(), r->points);
        r->num_bulges = static_cast<uint32_t>(bulgeCount);
        r->bulges = st_.makeArray<double>(bulgeCount);
        std::copy_n(bulges.begin(), bulgeCount, r->bulges);
        r->num_widths = static_cast<uint32_t>(widthCount);
        r->widths = st_.makeArray<Dwg_LWPOLYLINE_width>(widthCount);
        std::copy_n(widths.begin(), widthCount, r->widths);
    }

    // ---- objects ----

    void objectRecord(std::string_view name)
    {
        // Layouts and the two definition kinds with a file path have fields worth reading. The
        // rest are kept as bare objects, known or not, so that handles to them resolve.
        if (name == "LAYOUT")
            return layoutRecord();
        if (name == "IMAGEDEF") {
            const uint32_t index = newObject(DWG_TYPE_IMAGEDEF, "IMAGEDEF", false);
            readCommon(index, false);
            auto *r = st_.make<Dwg_Object_IMAGEDEF>();
            st_.objects[index].tio.object->tio.IMAGEDEF = r;
            forEachGroup([&](const Group &g) {
                if (g.code == 1) r->file_path = str(g.value);
            });
            return;
        }
        if (name == "PDFDEFINITION") {
            const uint32_t index = newObject(DWG_TYPE_PDFDEFINITION, "PDFDEFINITION", false);
            readCommon(index, false);
            auto *r = st_.make<Dwg_Object_PDFDEFINITION>();
            st_.objects[index].tio.object->tio.PDFDEFINITION = r;
            forEachGroup([&](const Group &g) {
                if (g.code == 1) r->filename = str(g.value);
                else if (g.code == 2) r->name = str(g.value);
            });
            return;
        }
        static const std::pair<std::string_view, Kind> known[] = {
            {"DICTIONARY", {DWG_TYPE_DICTIONARY, "DICTIONARY"}}, {"XRECORD", {DWG_TYPE_XRECORD, "XRECORD"}},
            {"GROUP", {DWG_TYPE_GROUP, "GROUP"}},                {"MLINESTYLE", {DWG_TYPE_MLINESTYLE, "MLINESTYLE"}},
            {"ACDBPLACEHOLDER", {DWG_TYPE_PLACEHOLDER, "PLACEHOLDER"}},
        };
        recordWithoutFields(name, known);
    }

    void layoutRecord()
    {
        const uint32_t index = newObject(DWG_TYPE_LAYOUT, "LAYOUT", false);
        // Passing true limits the owner to a 330 before the first subclass marker; the one in the
        // layout's part is picked up below.
        readCommon(index, true);
        auto *r = st_.make<Dwg_Object_LAYOUT>();
        st_.objects[index].tio.object->tio.LAYOUT = r;
        Dwg_Object_PLOTSETTINGS &ps = r->plotsettings;
        // The same codes mean different things in the parts of a layout: code 1 is the page setup
        // name under the plot settings and the layout's name under its own marker. An unknown
        // marker leaves the part unchanged, and groups before the first known marker are ignored.
        enum { Common, Plot, Layout } part = Common;
        forEachGroup([&](const Group &g) {
            if (g.code == 100) {
                const std::string_view v = trimmed(g.value);
                part = v == "AcDbLayout" ? Layout : v == "AcDbPlotSettings" ? Plot : part;
                return;
            }
            if (part == Plot) {
                switch (g.code) {
                case 1: ps.page_setup_name = str(g.value); break;
                case 2: ps.printer_cfg_file = str(g.value); break;
                case 4: ps.paper_size = str(g.value); break;
                case 40: ps.left_margin = real(g.value); break;
                case 41: ps.bottom_margin = real(g.value); break;
                case 42: ps.right_margin = real(g.value); break;
                case 43: ps.top_margin = real(g.value); break;
                case 44: ps.paper_width = real(g.value); break;
                case 45: ps.paper_height = real(g.value); break;
                case 46: ps.plot_origin.x = real(g.value); break;
                case 47: ps.plot_origin.y = real(g.value); break;
                case 70: ps.plot_layout_flags = u16(g.value); break;
                case 72: ps.plot_paper_unit = u16(g.value); break;
                case 73: ps.plot_rotation_mode = u16(g.value); break;
                case 142: ps.paper_units = real(g.value); break;
                case 143: ps.drawing_units = real(g.value); break;
                default: break;
                }
            } else if (part == Layout) {
                switch (g.code) {
                case 1: r->layout_name = str(g.value); break;
                case 70: r->layout_flags = u16(g.value); break;
                case 71: r->tab_order = u16(g.value); break;
                case 10: r->minimum_limits.x = real(g.value); break;
                case 20: r->minimum_limits.y = real(g.value); break;
                case 11: r->maximum_limits.x = real(g.value); break;
                case 21: r->maximum_limits.y = real(g.value); break;
                case 12: case 22: case 32: coordinate(g, 12, r->INSBASE); break;
                case 14: case 24: case 34: coordinate(g, 14, r->EXTMIN); break;
                case 15: case 25: case 35: coordinate(g, 15, r->EXTMAX); break;
                // Inside this part 330 is the block header that holds the layout's contents, not
                // its owner.
                case 330: handleRefs_.push_back({&r->block_header, handle(g.value)}); break;
                case 331: handleRefs_.push_back({&r->active_viewport, handle(g.value)}); break;
                default: break;
                }
            }
        });
    }

    // ---- settling handles and references ----

    uint32_t spaceHeader(const char *name, int32_t &cache)
    {
        // The caller keeps one cache per space, starting at -1, so the name is looked up once and
        // not for each entity.
        if (cache >= 0)
            return static_cast<uint32_t>(cache);
        const auto it = blockHeadersByName_.find(upper(name));
        if (it != blockHeadersByName_.end()) {
            cache = static_cast<int32_t>(it->second);
            return it->second;
        }
        // A file need not have a record for the space, as older ones do not, so an empty one is
        // made. This extends the object list, which is allowed only before finish() publishes it.
        const uint32_t index = newObject(DWG_TYPE_BLOCK_HEADER, "BLOCK_HEADER", false);
        auto *bh = st_.make<Dwg_Object_BLOCK_HEADER>();
        bh->name = st_.copyString(name);
        st_.objects[index].tio.object->tio.BLOCK_HEADER = bh;
        blockHeadersByName_.emplace(upper(name), index);
        cache = static_cast<int32_t>(index);
        return index;
    }

    // One reference per handle value, resolved once: references are read,
    // never changed, and a drawing holds many to the same layer or owner.
    std::unordered_map<uint64_t, Dwg_Object_Ref *> refs_;
    Dwg_Object_Ref *sharedRef(uint64_t value)
    {
        // The map entry is created empty by the lookup and filled on first use. The outcome is
        // kept even if no object has that handle, so no call may come before the handle index is
        // complete.
        Dwg_Object_Ref *&ref = refs_[value];
        if (!ref) {
            ref = st_.make<Dwg_Object_Ref>();
            ref->handleref.value = value;
            ref->absolute_ref = value;
            ref->obj = dwg_resolve_handle(dwg_, value);
        }
        return ref;
    }

    void finish()
    {
        // Block records for the two spaces, and layers that entities name
        // without a table entry (the layer name is kept, not dropped).
        int32_t model = -1, paper = -1;
        std::unordered_map<std::string_view, uint32_t> layerByText; // as written, to its layer object
        // The loop adds headers and layers at the end of the list. They are no entities and need
        // no default owner, so the bound is fixed at what the file itself brought.
        const size_t parsed = st_.objects.size();
        for (size_t i = 0; i < parsed; ++i) {
            // An owner named by the file takes precedence; the space marks are replaced only where
            // there is none. A space header is made only if some entity needs it.
            if (!links_[i].hasOwner && links_[i].defaultOwner == kModelSpace) {
                const int32_t header = static_cast<int32_t>(spaceHeader("*Model_Space", model));
                links_[i].defaultOwner = header;
            } else if (!links_[i].hasOwner && links_[i].defaultOwner == kPaperSpace) {
                const int32_t header = static_cast<int32_t>(spaceHeader("*Paper_Space", paper));
                links_[i].defaultOwner = header;
            }
            if (links_[i].isEntity) {
                const std::string_view layer = links_[i].layerName.empty() ? "0" : links_[i].layerName;
                // Looked up first by the exact spelling, which spares most entities the
                // translation and upper-casing. "Walls" and "WALLS" become two entries here, both
                // leading to the same layer.
                auto known = layerByText.find(layer);
                if (known == layerByText.end()) {
                    std::string scratch;
                    const std::string key = upper(text(layer, scratch));
                    auto found = layersByName_.find(key);
                    if (found == layersByName_.end()) {
                        // The layer has no table entry, so one is made with the name as first
                        // written and colour 7, and registered so that later entities share it.
                        const uint32_t index = newObject(DWG_TYPE_LAYER, "LAYER", false);
                        auto *r = st_.make<Dwg_Object_LAYER>();
                        r->name = str(layer);
                        r->color.index = 7;
                        st_.objects[index].tio.object->tio.LAYER = r;
                        found = layersByName_.emplace(key, index).first;
                    }
                    known = layerByText.emplace(layer, found->second).first;
                }
                // Holds the address of the entity's field, which does not move, but only the index
                // of the layer, because the layer has no final handle yet.
                layerRefs_.push_back({&st_.objects[i].tio.entity->layer, known->second});
            }
        }

        // Handles: the file's own, unique; the others get fresh ones.
        std::unordered_set<uint64_t> used;
        used.reserve(st_.objects.size() * 2);
        std::vector<uint32_t> needs;
        // The first object with a handle keeps it; duplicates and objects without one must wait
        // until all the file's handles are known. Only then can a free number be chosen without
        // clashing with a later object.
        for (size_t i = 0; i < st_.objects.size(); ++i) {
            const uint64_t h = links_[i].fileHandle;
            if (h != 0 && used.insert(h).second)
                st_.objects[i].handle.value = h;
            else
                needs.push_back(static_cast<uint32_t>(i));
        }
        uint64_t next = 1;
        // Takes the lowest free numbers. With file handles 1, 2, 2 and none, the third object gets
        // 3 and the fourth gets 4.
        for (uint32_t i : needs) {
            while (used.count(next))
                ++next;
            st_.objects[i].handle.value = next;
            used.insert(next);
        }
        // Handles are unique by now, so each object has its own entry. The index must be complete
        // before the first sharedRef() below.
        st_.byHandle.reserve(st_.objects.size());
        for (size_t i = 0; i < st_.objects.size(); ++i)
            st_.byHandle.emplace(st_.objects[i].handle.value, static_cast<uint32_t>(i));

        // From here on the drawing points straight into the list and the objects are referred to
        // by address, so the list must not grow any more.
        dwg_->object = st_.objects.data();
        dwg_->num_objects = static_cast<uint32_t>(st_.objects.size());
        for (size_t i = 0; i < st_.objects.size(); ++i) {
            Dwg_Object &obj = st_.objects[i];
            obj.index = static_cast<uint32_t>(i);
            obj.parent = dwg_;
            obj.handle.code = 0;
            const Links &l = links_[i];
            Dwg_Object_Ref *owner = nullptr;
            // The file's owner is used even if its handle finds no object. An owner given as 0
            // leaves the pointer null, and the default is used only when the file gave no owner at
            // all.
            if (l.hasOwner && l.ownerHandle != 0)
                owner = sharedRef(l.ownerHandle);
            else if (!l.hasOwner && l.defaultOwner >= 0)
                owner = sharedRef(st_.objects[static_cast<size_t>(l.defaultOwner)].handle.value);
            if (obj.supertype == DWG_SUPERTYPE_ENTITY) {
                obj.tio.entity->objid = &obj;
                obj.tio.entity->ownerhandle = owner;
            } else {
                obj.tio.object->objid = &obj;
                obj.tio.object->ownerhandle = owner;
            }
        }
        for (const auto &[slot, layer] : layerRefs_)
            *slot = sharedRef(st_.objects[layer].handle.value);
        for (const NamedRef &r : blockRefs_) {
            // An insert of a block that was never defined keeps a null block reference.
            const auto it = blockHeadersByName_.find(r.name);
            if (it != blockHeadersByName_.end())
                *r.slot = sharedRef(st_.objects[it->second].handle.value);
        }
        for (const HandleRef &r : handleRefs_)
            if (r.value != 0)
                *r.slot = sharedRef(r.value);
        settleTableNameRefs();
        settleMeshCounts();
        if (!sawRelease_) {
            // A file without a release in its header is read as release 12.
            dwg_->header.version = R_12;
            dwg_->header.from_version = R_12;
        }
    }
};

// Gives the drawing a new storage, which the drawing then owns, and parses into it. The data must
// stay in place for the whole call, because groups and layer names are views into it.
int readBuffer(const char *data, size_t size, Dwg_Data *dwg)
{
    dwg->storage = new Dwg_Storage;
    try {
        DxfParser parser(dwg, *dwg->storage);
        return parser.run(data, size);
    } catch (const std::bad_alloc &) {
        Dwg_Storage *storage = dwg->storage;
        dwg->storage = nullptr;
        delete storage;
        dwg->storage = new Dwg_Storage;
        dwg->object = nullptr;
        dwg->num_objects = 0;
        return DWG_ERR_OUTOFMEM;
    }
}

} // namespace

int dxf_read_memory(const char *data, size_t size, Dwg_Data *dwg)
{
    VRO::DwgModel::clearKeepingOptions(dwg);
    // A null pointer is read as an empty buffer whatever size came with it, and ends as an invalid
    // drawing for want of a section.
    return readBuffer(data ? data : "", data ? size : 0, dwg);
}

int dxf_read_file(const char *path, Dwg_Data *dwg)
{
    VRO::DwgModel::clearKeepingOptions(dwg);
    std::string bytes;
    const VRO::Files::PlainRead read = VRO::Files::readPlainFile(path, VRO::DwgModel::kMaxDrawingBytes, bytes);
    if (read != VRO::Files::PlainRead::Ok) {
        // The drawing gets an empty storage even when the read failed, as it does on the paths
        // through readBuffer(). The detail text may be null, for a missing or shut file.
        dwg->storage = new Dwg_Storage;
        dwg->error_detail = VRO::DwgModel::drawingFileProblem(read);
        return VRO::DwgModel::drawingFileErrorCode(read);
    }
    // The parser's views point into bytes, which lives until this call has returned; strings the
    // drawing keeps have been copied by then.
    return readBuffer(bytes.data(), bytes.size(), dwg);
}
