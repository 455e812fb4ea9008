/*
 * Reads a GDTF archive into a GdtfFixture. parse opens the ZIP, passes description.xml to
 * parseDescriptionXml and then fills in thumbnails and mesh bytes, converting 3DS models on
 * several threads if asked. parseDescriptionXml streams the XML once, collecting parts, models,
 * modes and reference breaks, and joins them after the last element because they may refer to each
 * other in any order. FootprintCounter does the address arithmetic for the modes. Damaged numbers
 * become 0 or a default, while broken XML and exceeded limits fail the whole fixture with an error
 * text.
 */
#include "exchange/gdtf/GdtfImporter.h"

#include "mesh/model/AssimpConverter.h"
#include "mesh/model/GlbCheck.h"
#include "mesh/model/MeshWorker.h"
#include "exchange/gdtf/GdtfArchive.h"
#include "exchange/gdtf/GdtfInternal.h"

#include <QDebug>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <vector>

namespace VRO {

int GdtfImporter::GdtfFixture::maxFootprint() const
{
    int best = 0;
    for (const DmxMode &m : modes)
        best = std::max(best, m.footprint);
    return best;
}

// One note for each mode that uses two or more breaks; others give none. Breaks (1, 20) and (2, 1)
// read "break 1: 20 channels, break 2: 1 channel".
QStringList GdtfImporter::GdtfFixture::breakNotes() const
{
    QStringList notes;
    for (const DmxMode &m : modes) {
        if (m.breakFootprints.size() < 2)
            continue;
        QStringList parts;
        for (const QPair<int, int> &b : m.breakFootprints)
            parts << (b.second == 1 ? QStringLiteral("break %1: 1 channel").arg(b.first)
                                    : QStringLiteral("break %1: %2 channels").arg(b.first).arg(b.second));
        notes << QStringLiteral("DMX mode \"%1\" spans %2 DMX breaks (%3). Its Channel Footprint counts the first "
                                "break, patched at the fixture's address; each further break needs an address of "
                                "its own.")
                     .arg(m.name)
                     .arg(m.breakFootprints.size())
                     .arg(parts.join(QStringLiteral(", ")));
    }
    return notes;
}

bool GdtfImporter::GdtfFixture::hasRenderableMesh() const
{
    // Bytes in a glTF slot that are no glTF at all render nothing.
    for (const GeoPart &p : parts) {
        if (p.meshBytes.isEmpty() || !GlbCheck::looksLikeGltf(p.meshBytes))
            continue;
        if (p.meshFormat.isEmpty() || p.meshFormat == QLatin1String("glb") || p.meshFormat == QLatin1String("gltf"))
            return true;
    }
    // The primary model counts even when no part uses it.
    return GlbCheck::looksLikeGltf(primaryGlb);
}

QStringList GdtfImporter::GdtfFixture::modeNames() const
{
    QStringList names;
    names.reserve(modes.size());
    for (const DmxMode &m : modes)
        names << m.name;
    return names;
}

bool gdtfMeshDiagEnabled()
{
    // Read once, at the first call; changing the variable later has no effect in the running
    // process.
    static const bool enabled = qEnvironmentVariableIntValue("VRO_GDTF_DIAG") != 0;
    return enabled;
}

namespace {

using Fixture = GdtfImporter::GdtfFixture;

// Missing, malformed and infinite values all come back as 0, so callers read 0 as not stated.
double number(const QXmlStreamAttributes &a, QLatin1String name)
{
    bool ok = false;
    const double v = a.value(name).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString text(const QXmlStreamAttributes &a, QLatin1String name)
{
    return a.value(name).toString();
}

// Pulls the numbers out of a matrix text such as {1,0,0,0.5}{0,1,0,0}{0,0,1,-0.2}{0,0,0,1}, with
// anything that can't be part of a number acting as a separator. The first twelve are used, so the
// fourth group is ignored.
void parsePosition(const QString &position, std::array<double, 12> &local)
{
    if (position.isEmpty())
        return;
    double p[12];
    int count = 0;
    QString token;
    auto flush = [&] {
        if (token.isEmpty() || count >= 12) {
            token.clear();
            return;
        }
        bool ok = false;
        const double v = token.toDouble(&ok);
        if (ok && std::isfinite(v))
            p[count++] = v;
        token.clear();
    };
    for (const QChar c : position) {
        if (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')
            || c == QLatin1Char('e') || c == QLatin1Char('E'))
            token.append(c);
        else
            flush();
    }
    // The text may end on a digit, and that last number would otherwise be lost.
    flush();
    // With fewer than twelve numbers the part keeps the transform it had.
    if (count < 12)
        return;
    // Swaps rows and columns of the 3x3 rotation but leaves the translation at 3, 7 and 11. In the
    // example above local[3] becomes 0.5 and local[11] becomes -0.2, the places applyLocalXf
    // reads.
    local = {p[0], p[4], p[8], p[3], p[1], p[5], p[9], p[7], p[2], p[6], p[10], p[11]};
}

// Addresses beyond any universe are damaged input; the sum of two offsets
// stays far from overflowing at this bound.
constexpr qint64 kMaxDmxAddress = 1 << 20;

// A positive offset below the bound, else 0.
int dmxNumber(QStringView text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    return ok && v >= 1 && v <= kMaxDmxAddress ? int(v) : 0;
}

// A DMX break is a byte in the schema; anything else is damaged.
int breakNumber(QStringView text)
{
    const int v = dmxNumber(text);
    // A break of 256 or more becomes 0, which channelBreak turns into break 1 and a Break element
    // is dropped for.
    return v <= 255 ? v : 0;
}

// The highest of a channel's comma-separated offsets; 0 for "None".
int highestOffset(const QString &offset)
{
    int largest = 0;
    if (offset.isEmpty() || offset == QLatin1String("None"))
        return largest;
    // A channel of several bytes lists one offset for each: "3,4" gives 4. Pieces that are no
    // number count as 0 and can't win.
    for (const QStringView piece : QStringView(offset).split(QLatin1Char(',')))
        largest = std::max(largest, dmxNumber(piece));
    return largest;
}

// A channel of a mode as far as its addresses go.
struct ModeChannel
{
    QString geometry;
    // 0 stands for "Overwrite": the break each geometry reference names last.
    int dmxBreak = 1;
    // 0 means the channel takes no address, and the count passes over it.
    int highestOffset = 0;
};

// A mode as read from the XML, kept until all geometries are known and FootprintCounter can turn
// it into a footprint.
struct ModeRecord
{
    QString name;
    QString geometry;
    QList<ModeChannel> channels;
};

// A missing or damaged break falls back to 1, so 0 is left to mean "Overwrite" alone.
int channelBreak(QStringView text)
{
    if (text.trimmed() == QLatin1String("Overwrite"))
        return 0;
    const int v = breakNumber(text);
    return v > 0 ? v : 1;
}

// What the geometry references to one geometry give its channels: per
// break the highest offset, and the same for the break each reference
// names last (what "Overwrite" channels use).
struct ReferencedOffsets
{
    // Tells a geometry nobody references from one whose references state no breaks; the two are
    // counted differently.
    bool referenced = false;
    QHash<int, qint64> highest;
    QHash<int, qint64> highestLast;

    void add(const QList<QPair<int, int>> &breaks)
    {
        referenced = true;
        for (const QPair<int, int> &b : breaks) {
            qint64 &slot = highest[b.first];
            slot = std::max(slot, qint64(b.second));
        }
        // A reference without any break counts as break 1 at offset 1.
        const QPair<int, int> last = breaks.isEmpty() ? QPair<int, int>(1, 1) : breaks.constLast();
        qint64 &slot = highestLast[last.first];
        slot = std::max(slot, qint64(last.second));
    }
};

// Counts each mode's addresses per break. The references are summed up
// once, by the geometry they repeat and the top-level geometry they lie
// in, so a mode costs its channels and the breaks they reach.
class FootprintCounter
{
public:
    // breaks is keyed by the index of the reference in parts. The first loop finds the top-level
    // ancestor of each part, the second files each reference under its target, once per ancestor
    // and once overall.
    FootprintCounter(const QList<GdtfImporter::GeoPart> &parts, const QHash<int, QList<QPair<int, int>>> &breaks)
    {
        std::vector<int> top(std::size_t(parts.size()));
        for (int i = 0; i < parts.size(); ++i) {
            int at = i;
            // Parents always come before their children, so the walk ends.
            while (parts[at].parent >= 0 && parts[at].parent < at)
                at = parts[at].parent;
            top[std::size_t(i)] = at;
            // The first part of a name is the one channels mean.
            if (!rootByName.contains(parts[i].name))
                rootByName.insert(parts[i].name, parts[at].name);
        }
        for (int i = 0; i < parts.size(); ++i) {
            const GdtfImporter::GeoPart &part = parts[i];
            if (!part.isReference)
                continue;
            const QList<QPair<int, int>> own = breaks.value(i);
            byTargetAndRoot[{part.referencedGeometry, parts[top[std::size_t(i)]].name}].add(own);
            byTarget[part.referencedGeometry].add(own);
        }
    }

    // Adds one entry for each used break to mode.breakFootprints and sets mode.footprint.
    // References at offsets 1, 5 and 9 to a cell with 4 channels give 9 + 4 - 1 = 12 addresses.
    void count(const ModeRecord &record, GdtfImporter::DmxMode &mode) const
    {
        QHash<int, qint64> highest;
        const auto raise = [&highest](int dmxBreak, qint64 address) {
            qint64 &slot = highest[dmxBreak];
            // Capped at the bound, so the conversion to int further down can't overflow.
            slot = std::max(slot, std::min(address, kMaxDmxAddress));
        };
        // Overwrite channels by the geometry they repeat: their highest offset.
        QHash<QString, int> overwrites;
        for (const ModeChannel &channel : record.channels) {
            if (channel.highestOffset <= 0)
                continue;
            // A channel may name a nested part while references point at top-level geometries, so
            // the lookup goes by the part's root. An unknown name stands for itself.
            const QString root = rootByName.value(channel.geometry, channel.geometry);
            const ReferencedOffsets refs = referencesTo(root, record.geometry);
            if (!refs.referenced) {
                // Nothing repeats this geometry, so its offsets are already addresses; an
                // "Overwrite" channel has no break to take over and counts in break 1.
                raise(channel.dmxBreak > 0 ? channel.dmxBreak : 1, channel.highestOffset);
            } else if (channel.dmxBreak == 0) {
                int &slot = overwrites[root];
                slot = std::max(slot, channel.highestOffset);
            } else {
                // A reference without an offset for the break patches from 1.
                raise(channel.dmxBreak, refs.highest.value(channel.dmxBreak, 1) + channel.highestOffset - 1);
            }
        }
        // Done after the loop because only the highest offset of each geometry matters. With a
        // last break of 2 at offset 10 and a highest channel offset of 3, break 2 reaches 12.
        for (auto it = overwrites.constBegin(); it != overwrites.constEnd(); ++it) {
            const ReferencedOffsets refs = referencesTo(it.key(), record.geometry);
            for (auto base = refs.highestLast.constBegin(); base != refs.highestLast.constEnd(); ++base)
                raise(base.key(), base.value() + it.value() - 1);
        }
        // A QHash has no order, and both the notes and the footprint below depend on the lowest
        // break coming first.
        QList<int> used = highest.keys();
        std::sort(used.begin(), used.end());
        for (int dmxBreak : used)
            mode.breakFootprints.append({dmxBreak, int(highest.value(dmxBreak))});
        mode.footprint = mode.breakFootprints.isEmpty() ? 0 : mode.breakFootprints.first().second;
    }

private:
    // The references to the geometry under the mode's root (anywhere when
    // the mode names no root of the file).
    ReferencedOffsets referencesTo(const QString &geometry, const QString &modeRoot) const
    {
        // A mode's own root is patched as itself, never through references.
        if (geometry.isEmpty() || geometry == modeRoot)
            return {};
        // Restricting the lookup to the mode's root keeps another mode's references out of this
        // mode's count.
        if (modeRoot.isEmpty() || !rootByName.contains(modeRoot))
            return byTarget.value(geometry);
        return byTargetAndRoot.value({geometry, modeRoot});
    }

    // From part name to the name of its top-level ancestor; a top-level part maps to itself.
    QHash<QString, QString> rootByName;
    QHash<QPair<QString, QString>, ReferencedOffsets> byTargetAndRoot;
    QHash<QString, ReferencedOffsets> byTarget;
};

QString quoted(const QString &s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// No element of a fixture description has more than a few dozen attributes;
// the stream reader checks each new attribute against all before it, so a
// tag with hundreds of thousands takes minutes before any check of ours runs.
constexpr int kMaxAttributesPerElement = 1000;

} // namespace

// Scans the raw bytes and counts the equals signs outside quotes in each tag, so <A x="1" y="a=b">
// counts 2. It gives up at stopAbove + 1, which is enough for the caller to refuse the text.
int gdtf_detail::mostAttributesInOneTag(QByteArrayView xml, int stopAbove)
{
    const auto skipPast = [&](qsizetype from, QByteArrayView end) {
        const qsizetype at = xml.indexOf(end, from);
        // A missing end mark moves to the end of the text, so the outer loop finishes.
        return at < 0 ? xml.size() : at + end.size();
    };
    int most = 0;
    qsizetype i = 0;
    while (i < xml.size()) {
        if (xml[i] != '<') {
            ++i;
            continue;
        }
        const QByteArrayView rest = xml.sliced(i);
        // The longer openings are tested before the plain "<!", which matches them too and would
        // end at the first > inside a comment or CDATA section.
        if (rest.startsWith("<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (rest.startsWith("<?")) {
            i = skipPast(i + 2, "?>");
        } else if (rest.startsWith("<!")) {
            i = skipPast(i + 2, ">");
        } else {
            int count = 0;
            char quote = 0;
            for (++i; i < xml.size(); ++i) {
                const char c = xml[i];
                // Inside quotes only the same quote character ends the value; a > or = there
                // belongs to the value.
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++count > stopAbove)
                        return count;
                } else if (c == '>') {
                    ++i;
                    break;
                }
            }
            most = std::max(most, count);
        }
    }
    return most;
}

// On failure ok is false and error says why, though fields read up to then may be filled. Mesh
// bytes and thumbnails are not loaded here; parse adds them.
GdtfImporter::GdtfFixture GdtfImporter::parseDescriptionXml(const QByteArray &xml)
{
    GdtfFixture f;
    // Has to run before the reader sees the text, because the slow part is the reader's own
    // attribute check.
    if (gdtf_detail::mostAttributesInOneTag(xml, kMaxAttributesPerElement) > kMaxAttributesPerElement) {
        f.error = QStringLiteral("description.xml parse error: an element with more than %1 attributes")
                      .arg(kMaxAttributesPerElement);
        return f;
    }
    QXmlStreamReader reader(xml);
    // Indexes into f.parts of the open geometry elements. The -1 pushed for "Geometries" becomes
    // the parent of the top-level parts.
    QList<int> parentStack;
    QHash<QString, GeoModel> models;
    bool insideModes = false;
    QList<ModeRecord> modeRecords;
    QHash<int, QList<QPair<int, int>>> referenceBreaks;
    QString channelGeometry;
    bool photometricsTaken = false;
    QString limitError;

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            // No entity may be expanded and nothing external read.
            limitError = QStringLiteral("document type declarations are not allowed");
            break;
        }
        if (token == QXmlStreamReader::StartElement) {
            const QStringView el = reader.name();
            const QXmlStreamAttributes a = reader.attributes();
            if (el == QLatin1String("GDTF")) {
                const QString v = text(a, QLatin1String("DataVersion"));
                // The data version stands in as the revision until a Revision element with a text
                // replaces it; of several such elements the last one wins.
                if (f.revision.isEmpty() && !v.isEmpty())
                    f.revision = v;
            } else if (el == QLatin1String("FixtureType")) {
                f.manufacturer = text(a, QLatin1String("Manufacturer"));
                f.name = text(a, QLatin1String("Name"));
                f.longName = text(a, QLatin1String("LongName"));
                f.shortName = text(a, QLatin1String("ShortName"));
                f.description = text(a, QLatin1String("Description"));
                f.fixtureTypeId = text(a, QLatin1String("FixtureTypeID"));
                f.thumbnail = text(a, QLatin1String("Thumbnail"));
            } else if (el == QLatin1String("Revision")) {
                const QString v = text(a, QLatin1String("Text"));
                if (!v.isEmpty())
                    f.revision = v;
            } else if (el == QLatin1String("Weight")) {
                const double v = number(a, QLatin1String("Value"));
                if (v > 0)
                    f.weightKg = v;
            } else if (el == QLatin1String("Model")) {
                GeoModel m;
                m.file = text(a, QLatin1String("File"));
                m.primitiveType = text(a, QLatin1String("PrimitiveType"));
                m.length = number(a, QLatin1String("Length"));
                m.width = number(a, QLatin1String("Width"));
                m.height = number(a, QLatin1String("Height"));
                // The first model that names a file becomes the primary one, which parse loads
                // separately.
                if (f.primaryModelFile.isEmpty())
                    f.primaryModelFile = m.file;
                const QString name = text(a, QLatin1String("Name"));
                if (!name.isEmpty())
                    models.insert(name, m);
            } else if (el == QLatin1String("Geometries")) {
                parentStack.push_back(-1);
            } else if (el == QLatin1String("Geometry") || el == QLatin1String("Axis") || el == QLatin1String("Beam")
                       || el == QLatin1String("GeometryReference")) {
                if (f.parts.size() >= kMaxGeometryParts) {
                    limitError = QStringLiteral("more than %1 geometries").arg(kMaxGeometryParts);
                    // Leaves the read loop, and limitError then fails the whole fixture: no partly
                    // read geometry is returned as good.
                    break;
                }
                if (parentStack.size() > kMaxGeometryDepth) {
                    limitError = QStringLiteral("geometries nested deeper than %1").arg(kMaxGeometryDepth);
                    break;
                }
                GeoPart part;
                part.name = text(a, QLatin1String("Name"));
                part.model = text(a, QLatin1String("Model"));
                part.parent = parentStack.isEmpty() ? -1 : parentStack.back();
                part.isAxis = el == QLatin1String("Axis");
                part.isReference = el == QLatin1String("GeometryReference");
                if (part.isReference)
                    part.referencedGeometry = text(a, QLatin1String("Geometry"));
                parsePosition(text(a, QLatin1String("Position")), part.local);
                f.parts.push_back(part);
                // A part is added before its children, so a parent's index is lower than theirs.
                // FootprintCounter and buildGeometryParts both rely on that.
                parentStack.push_back(int(f.parts.size()) - 1);

                // A plain Geometry counts as a beam if its type says so or it carries a flux or
                // beam angle.
                const bool beamLike = el == QLatin1String("Beam")
                                      || (el == QLatin1String("Geometry")
                                          && (a.value(QLatin1String("Type")) == QLatin1String("Beam")
                                              || !a.value(QLatin1String("LuminousFlux")).isEmpty()
                                              || !a.value(QLatin1String("BeamAngle")).isEmpty()));
                if (beamLike && !photometricsTaken) {
                    const double flux = number(a, QLatin1String("LuminousFlux"));
                    const double angle = number(a, QLatin1String("BeamAngle"));
                    const double power = number(a, QLatin1String("PowerConsumption"));
                    // The first beam that states any of the three supplies all the light data, so
                    // values of different beams don't mix; a beam with none leaves the search
                    // open.
                    if (flux > 0 || angle > 0 || power > 0) {
                        f.luminousFlux = flux;
                        f.beamAngleDeg = angle;
                        f.powerW = power;
                        f.colorTemperature = number(a, QLatin1String("ColorTemperature"));
                        photometricsTaken = true;
                    }
                }
            } else if (el == QLatin1String("DMXModes")) {
                insideModes = true;
            } else if (el == QLatin1String("Break")) {
                // Only a geometry reference gives its cells' channels offsets.
                const int at = parentStack.isEmpty() ? -1 : parentStack.back();
                if (at >= 0 && f.parts[at].isReference) {
                    const QStringView dmxBreak = a.value(QLatin1String("DMXBreak"));
                    const QStringView offset = a.value(QLatin1String("DMXOffset"));
                    // An absent attribute means 1, but a damaged one gives 0 and the break is
                    // dropped.
                    const int b = dmxBreak.isEmpty() ? 1 : breakNumber(dmxBreak);
                    const int o = offset.isEmpty() ? 1 : dmxNumber(offset);
                    if (b > 0 && o > 0)
                        referenceBreaks[at].append({b, o});
                }
            } else if (insideModes && el == QLatin1String("DMXMode")) {
                modeRecords.append({text(a, QLatin1String("Name")), text(a, QLatin1String("Geometry")), {}});
            } else if (insideModes && el == QLatin1String("DMXChannel")) {
                // Kept for the logical channels and functions that follow, which don't name the
                // geometry themselves.
                channelGeometry = text(a, QLatin1String("Geometry"));
                if (!modeRecords.isEmpty())
                    modeRecords.last().channels.append({channelGeometry,
                                                        channelBreak(a.value(QLatin1String("DMXBreak"))),
                                                        highestOffset(text(a, QLatin1String("Offset")))});
            } else if (insideModes
                       && (el == QLatin1String("LogicalChannel") || el == QLatin1String("ChannelFunction"))) {
                const QStringView attr = a.value(QLatin1String("Attribute"));
                const bool pan = attr == QLatin1String("Pan");
                const bool tilt = attr == QLatin1String("Tilt");
                // The first channel with a pan or tilt attribute decides the geometry;
                // buildGeoNode later matches this name against the axis parts.
                if (pan && f.panGeometry.isEmpty())
                    f.panGeometry = channelGeometry;
                else if (tilt && f.tiltGeometry.isEmpty())
                    f.tiltGeometry = channelGeometry;
                if (el == QLatin1String("ChannelFunction")) {
                    const double from = number(a, QLatin1String("PhysicalFrom"));
                    const double to = number(a, QLatin1String("PhysicalTo"));
                    // Narrow ranges are passed over: 0 to 1 is ignored while -270 to 270 is taken.
                    // Equal ends mean not set yet, so the first fitting range stays.
                    if (std::abs(to - from) > 2) {
                        if (pan && f.panFrom == f.panTo) {
                            f.panFrom = from;
                            f.panTo = to;
                        } else if (tilt && f.tiltFrom == f.tiltTo) {
                            f.tiltFrom = from;
                            f.tiltTo = to;
                        }
                    }
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView el = reader.name();
            // These names must match those that push in the start branch, or the stack drifts and
            // later parts get the wrong parent.
            if (el == QLatin1String("Geometries") || el == QLatin1String("Geometry") || el == QLatin1String("Axis")
                || el == QLatin1String("Beam") || el == QLatin1String("GeometryReference")) {
                if (!parentStack.isEmpty())
                    parentStack.pop_back();
            } else if (el == QLatin1String("DMXModes")) {
                insideModes = false;
            }
        }
    }

    if (!limitError.isEmpty() || reader.hasError()) {
        f.ok = false;
        f.error = QStringLiteral("description.xml parse error: %1")
                      .arg(limitError.isEmpty() ? reader.errorString() : limitError);
        return f;
    }

    // References may come after the modes that use them: counted at the end.
    FootprintCounter counter(f.parts, referenceBreaks);
    for (const ModeRecord &record : std::as_const(modeRecords)) {
        DmxMode mode{record.name, 0, record.geometry, {}};
        counter.count(record, mode);
        f.modes.push_back(mode);
    }

    for (GeoPart &p : f.parts) {
        // Copied after the loop, so models may also come after the geometries that use them. A
        // part whose model is unknown keeps its empty file and default size.
        const auto it = models.constFind(p.model);
        if (it == models.constEnd())
            continue;
        p.modelFile = it->file;
        p.primitiveType = it->primitiveType;
        p.length = it->length;
        p.width = it->width;
        p.height = it->height;
    }

    if (!f.name.isEmpty() || !f.longName.isEmpty()) {
        // Either name stands in for the other; the fixture fails only when both are missing.
        if (f.name.isEmpty())
            f.name = f.longName;
        if (f.longName.isEmpty())
            f.longName = f.name;
        f.ok = true;
    } else {
        f.ok = false;
        f.error = QStringLiteral("description.xml has no FixtureType Name.");
    }
    return f;
}

namespace {
// Relaxed order is enough, since the number guards no other data.
std::atomic<quint64> s_parsedArchives{0};
} // namespace

quint64 GdtfImporter::parsedArchiveCount()
{
    return s_parsedArchives.load(std::memory_order_relaxed);
}

// supplied holds ready glb bytes by model file and is used where the archive has no glb. With
// convert3ds off, 3DS models keep their original bytes and format.
GdtfImporter::GdtfFixture GdtfImporter::parse(const QByteArray &gdtf, const QHash<QString, QByteArray> *supplied,
                                              bool convert3ds)
{
    // Counted before the checks, so archives that turn out unreadable are included.
    s_parsedArchives.fetch_add(1, std::memory_order_relaxed);
    GdtfArchive archive(gdtf);
    if (!archive.ok()) {
        GdtfFixture f;
        f.error = QStringLiteral("Not a valid GDTF (ZIP) archive.");
        return f;
    }
    const QByteArray description = archive.extract(archive.find(QByteArrayLiteral("description.xml")));
    if (description.isEmpty()) {
        GdtfFixture f;
        f.error = QStringLiteral("GDTF archive has no readable description.xml.");
        return f;
    }
    GdtfFixture f = parseDescriptionXml(description);
    if (!f.ok)
        return f;

    if (!f.thumbnail.isEmpty())
        f.thumbnailSvg = archive.extract(archive.find((f.thumbnail + QLatin1String(".svg")).toUtf8()));
    // If the named thumbnail gives nothing, an SVG found by its suffix takes its place.
    if (f.thumbnailSvg.isEmpty())
        f.thumbnailSvg = archive.extract(archive.findSuffix(".svg"));

    if (!f.primaryModelFile.isEmpty()) {
        const vro_zip::Entry *e = archive.find(("models/gltf/" + f.primaryModelFile + ".glb").toUtf8());
        if (!e)
            e = archive.findSuffix(".glb");
        f.primaryGlb = archive.extract(e);
    }

    // One entry for each model file; parts naming the same file share it, so it is unpacked and
    // converted once.
    struct LoadedMesh
    {
        QByteArray bytes;
        QString format;
        bool converted = false;
    };
    QHash<QString, LoadedMesh> loaded;
    QString refusal;
    // The entry's bytes; why an entry there gave none goes to refusal.
    const auto unpack = [&archive, &refusal](const QString &name) {
        const vro_zip::Entry *entry = archive.find(name.toUtf8());
        const QByteArray bytes = archive.extract(entry);
        // Set only when an entry exists but gives no bytes, and the first reason stays: a damaged
        // glb is reported even if an empty 3ds follows.
        if (entry && bytes.isEmpty() && refusal.isEmpty()) {
            if (entry->isSymlink())
                refusal = QStringLiteral("is a link to another file, not a model");
            else if (entry->uncompressedSize == 0)
                refusal = QStringLiteral("is an empty file");
            else
                refusal = QStringLiteral("could not be unpacked: it is damaged or too large");
        }
        return bytes;
    };
    for (GeoPart &part : f.parts) {
        if (part.modelFile.isEmpty())
            continue;
        if (!loaded.contains(part.modelFile)) {
            LoadedMesh m;
            refusal.clear();
            // The sources are tried in a fixed order: the archive's glb, the supplied bytes, then
            // the archive's 3ds.
            m.bytes = unpack("models/gltf/" + part.modelFile + ".glb");
            if (!m.bytes.isEmpty())
                m.format = QStringLiteral("glb");
            if (m.bytes.isEmpty() && supplied) {
                const QByteArray s = supplied->value(part.modelFile);
                if (!s.isEmpty()) {
                    m.bytes = s;
                    m.format = QStringLiteral("glb");
                    // Marked as converted, so makeMeshPart also tests it for a position baked into
                    // its vertices.
                    m.converted = true;
                }
            }
            if (m.bytes.isEmpty()) {
                m.bytes = unpack("models/3ds/" + part.modelFile + ".3ds");
                if (!m.bytes.isEmpty())
                    m.format = QStringLiteral("3ds");
            }
            // A refusal is reported only if no source gave bytes; a damaged glb replaced by a good
            // 3ds goes unmentioned.
            if (m.bytes.isEmpty() && !refusal.isEmpty())
                f.modelRefusals.insert(part.modelFile, refusal);
            // Stored even when empty, so a missing model isn't searched again and the lookup at
            // the end finds an entry.
            loaded.insert(part.modelFile, m);
        }
    }
    if (convert3ds) {
        // Each 3DS model converts in a converter process of its own, which
        // mostly waits: a fixture's models convert side by side, as many at
        // once as converters may run, each as it would alone.
        std::vector<LoadedMesh *> tds;
        // The pointers lead into the hash and stay valid because nothing is inserted or removed
        // until the threads are done.
        for (LoadedMesh &m : loaded)
            if (m.format == QLatin1String("3ds"))
                tds.push_back(&m);
        std::atomic<std::size_t> next{0};
        const auto convertRest = [&tds, &next] {
            // fetch_add gives each index to one thread, so no two threads touch the same
            // LoadedMesh and no lock is needed.
            for (std::size_t k; (k = next.fetch_add(1)) < tds.size();) {
                LoadedMesh &m = *tds[k];
                const QByteArray glb = AssimpConverter::toGlb(m.bytes, QStringLiteral("3ds"), 1.0);
                // A failed conversion leaves the 3DS bytes and format in place.
                if (!glb.isEmpty()) {
                    m.bytes = glb;
                    m.format = QStringLiteral("glb");
                    m.converted = true;
                }
            }
        };
        // Declared after tds and next: if something throws, the futures go first, and those from
        // std::async wait for their threads, which still use both.
        std::vector<std::future<void>> helpers;
        // Starts at 1 because the calling thread converts as well: 5 models with 3 converters
        // allowed start 2 helpers. With no 3DS model none is started.
        for (std::size_t h = 1; h < std::min<std::size_t>(tds.size(), std::size_t(MeshWorker::convertersAtOnce())); ++h)
            helpers.push_back(std::async(std::launch::async, convertRest));
        convertRest();
        // What a helper threw is thrown here, once all have finished.
        for (std::future<void> &helper : helpers)
            helper.get();
    }
    for (GeoPart &part : f.parts) {
        if (part.modelFile.isEmpty())
            continue;
        // The first loop made an entry for every non-empty model file, so the lookup can't miss.
        const LoadedMesh &m = *loaded.constFind(part.modelFile);
        part.meshBytes = m.bytes;
        part.meshFormat = m.format;
        part.meshConverted = m.converted;
    }

    if (gdtfMeshDiagEnabled()) {
        for (const GeoPart &p : f.parts)
            qDebug().noquote() << "[gdtf3ds] part name=" << quoted(p.name) << "model=" << quoted(p.model)
                               << "file=" << quoted(p.modelFile) << "fmt=" << quoted(p.meshFormat)
                               << "bytes=" << p.meshBytes.size() << "localT(m)=" << p.local[3] << p.local[7]
                               << p.local[11] << "isAxis=" << (p.isAxis ? "true" : "false");
    }

    if (!f.thumbnail.isEmpty())
        f.thumbnailPng = archive.extract(archive.find((f.thumbnail + QLatin1String(".png")).toUtf8()));
    if (f.thumbnailPng.isEmpty())
        f.thumbnailPng = archive.extract(archive.findSuffix(".png"));
    return f;
}

} // namespace VRO
