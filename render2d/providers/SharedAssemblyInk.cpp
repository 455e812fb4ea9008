/*
 * Gives assemblies posed alike one drawing between them. inkFor restates each inked part relative
 * to the first, rounds the result into a key and looks it up in a table of weak pointers; a miss
 * builds the geometry and hit path and records them. The returned Ink owns the drawing and the
 * table does not, so a drawing dies with its last user and its entry is swept later. One mutex
 * guards the table.
 */
#include "render2d/providers/SharedAssemblyInk.h"

#include "render2d/providers/HiddenSegmentRemoval.h"

#include <cmath>

namespace VRO {

namespace {

// Placements that agree this closely draw the same ink: turns to a
// billionth, offsets to a ten-thousandth of a scene unit.
constexpr double kTurnQuantum = 1e9;
constexpr double kOffsetQuantum = 1e4;
// Expired entries are swept once the table has grown by this many.
constexpr std::size_t kSweepEvery = 256;

// Rounds to the nearest step: at 1e4 steps per unit, 1.00004 becomes 10000 and 1.00006 becomes
// 10001. Close values on either side of a rounding edge get different keys, which costs a second
// copy of the ink.
std::int64_t quantised(double v, double perUnit)
{
    return std::int64_t(std::llround(v * perUnit));
}

} // namespace

// Holds the arts it was made from, so that no art's address is reused by
// another while a key names it.
struct SharedAssemblyInk::Shared
{
    Renderable2D::ProjectedGeometry geometry;
    QPainterPath hitPath;
    std::vector<std::shared_ptr<const ProjectedLineArtCache::Art>> arts;
};

// Mixes the fields that Key's equality compares, so equal keys hash alike. Part order counts in
// both.
std::size_t SharedAssemblyInk::KeyHash::operator()(const Key &key) const
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    for (const PartKey &p : key.parts) {
        mix(std::uint64_t(reinterpret_cast<std::uintptr_t>(p.art)));
        mix(std::uint64_t(p.cosZ));
        mix(std::uint64_t(p.sinZ));
        mix(std::uint64_t(p.x));
        mix(std::uint64_t(p.y));
        mix(std::uint64_t(p.z));
    }
    mix(key.stroke);
    mix(key.fill);
    mix(std::uint64_t(key.fillOpacity));
    mix(key.symbolOutline ? 1u : 0u);
    return std::size_t(h);
}

SharedAssemblyInk &SharedAssemblyInk::instance()
{
    static SharedAssemblyInk ink;
    return ink;
}

SharedAssemblyInk::Ink SharedAssemblyInk::inkFor(const QList<ClassifiedPart> &parts,
                                                 const ProjectionAppearance &appearance, bool symbolOutline)
{
    Ink ink;
    const ClassifiedPart *first = nullptr;
    for (const ClassifiedPart &part : parts) {
        if (part.art) {
            first = &part;
            break;
        }
    }
    if (!first)
        return ink;
    const double c0 = first->cosZ, s0 = first->sinZ;
    const glm::dvec3 o0 = first->offset;
    ink.placement = {c0, s0, o0.x, o0.y, o0.z};

    // Each part as it stands to the first.
    QList<ClassifiedPart> relative;
    relative.reserve(parts.size());
    Key key;
    key.parts.reserve(std::size_t(parts.size()));
    for (const ClassifiedPart &part : parts) {
        if (!part.art)
            continue;
        ClassifiedPart r = part;
        // Turns back by the first part's angle. With the first at 90 degrees (c0 0, s0 1) and
        // offset (10, 0, 0), a part at the same angle and offset (10, 5, 0) gets cosZ 1, sinZ 0
        // and offset (5, 0, 0).
        r.cosZ = c0 * part.cosZ + s0 * part.sinZ;
        r.sinZ = c0 * part.sinZ - s0 * part.cosZ;
        const glm::dvec3 u = part.offset - o0;
        r.offset = {c0 * u.x + s0 * u.y, c0 * u.y - s0 * u.x, u.z};
        key.parts.push_back({part.art.get(), quantised(r.cosZ, kTurnQuantum), quantised(r.sinZ, kTurnQuantum),
                             quantised(r.offset.x, kOffsetQuantum), quantised(r.offset.y, kOffsetQuantum),
                             quantised(r.offset.z, kOffsetQuantum)});
        relative.append(r);
    }
    key.stroke = appearance.strokeColor.rgba();
    key.fill = appearance.fillColor.rgba();
    key.fillOpacity = quantised(appearance.fillOpacity, kTurnQuantum);
    key.symbolOutline = symbolOutline;

    // Held through the build as well, so two callers with one key cannot both build it.
    std::lock_guard lock(m_mutex);
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        // An expired entry fails to lock and falls through to a rebuild; the art addresses in its
        // key may by then belong to other arts.
        if (std::shared_ptr<const Shared> shared = found->second.lock()) {
            // Both pointers alias the whole Shared, so either one alone keeps geometry, path and
            // arts alive.
            ink.geometry = std::shared_ptr<const Renderable2D::ProjectedGeometry>(shared, &shared->geometry);
            ink.hitPath = std::shared_ptr<const QPainterPath>(shared, &shared->hitPath);
            return ink;
        }
    }
    auto shared = std::make_shared<Shared>();
    shared->hitPath.setFillRule(Qt::WindingFill);
    for (const ClassifiedPart &r : std::as_const(relative)) {
        appendClassifiedPart(shared->geometry, shared->hitPath, r, appearance);
        shared->arts.push_back(r.art);
    }
    if (symbolOutline)
        appendSymbolOutline(shared->geometry, appearance.strokeColor);
    shared->geometry.faceVertices.squeeze();
    shared->geometry.faceIndices.squeeze();
    shared->geometry.segments.squeeze();
    shared->geometry.parts.squeeze();
    // Checked before the insertion, at 255, 511 and so on entries. The sweep may drop this key's
    // own expired entry, which the assignment below puts back.
    if (m_entries.size() % kSweepEvery == kSweepEvery - 1)
        std::erase_if(m_entries, [](const auto &entry) { return entry.second.expired(); });
    m_entries[key] = shared;
    ink.geometry = std::shared_ptr<const Renderable2D::ProjectedGeometry>(shared, &shared->geometry);
    ink.hitPath = std::shared_ptr<const QPainterPath>(shared, &shared->hitPath);
    return ink;
}

qsizetype SharedAssemblyInk::liveCount() const
{
    std::lock_guard lock(m_mutex);
    qsizetype live = 0;
    for (const auto &entry : m_entries)
        live += entry.second.expired() ? 0 : 1;
    return live;
}

void SharedAssemblyInk::clear()
{
    // Inks already handed out stay valid, since they own their drawing.
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace VRO
