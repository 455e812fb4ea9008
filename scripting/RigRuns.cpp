/*
 * Turns face-connected trusses and pipes into run records that merge geometry, hung objects and
 * loads. collectRuns walks the document and summarizeRun starts from one member, but both hand an
 * ordered span to buildRun, so the same span gives the same figures either way. buildRun converts
 * piece-local offsets to distances along the run. Weights come in through fieldNumber, where
 * unreadable text counts as unknown rather than zero.
 */
#include "scripting/RigRuns.h"

#include "scripting/RigArgs.h"

#include "ops/RiggingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/RigMemberObject.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace VRO::Scripting {

namespace {

// Compares the point with chord midpoints, not with the nearest spot on each chord; for parallel
// chords of equal extent the sideways gap decides. The index found is then turned into its
// position in chordOrder, so a reversed piece still counts from the run's left.
int chordOf(const RigMemberObject *member, bool reversed, const glm::dvec3 &point)
{
    const std::vector<RigMemberObject::AttachmentChord> chords = member->attachmentChordsWorld(RigMemberObject::Bottom);
    if (chords.empty())
        return -1;
    size_t nearest = 0;
    double best = 0.0;
    for (size_t i = 0; i < chords.size(); ++i) {
        const double distance = glm::length((chords[i].chordStart + chords[i].chordEnd) * 0.5 - point);
        if (i == 0 || distance < best) {
            best = distance;
            nearest = i;
        }
    }
    const std::vector<int> order = chordOrder(member, RigMemberObject::Bottom, reversed);
    const auto at = std::find(order.begin(), order.end(), int(nearest));
    return at == order.end() ? -1 : int(at - order.begin());
}

// last and reversed cancel out: the run's first end on a reversed piece (false, true) is line[1],
// and its last end there (true, true) is line[0].
glm::dvec3 endOf(const RigMemberObject *member, bool last, bool reversed)
{
    const std::vector<glm::dvec3> line = member->centreLineWorld();
    if (line.size() < 2)
        return member->worldTransform().location;
    return line[(last != reversed) ? 1 : 0];
}

QString hungName(const DocumentObject *object)
{
    if (!object->label().isEmpty())
        return object->label();
    const QString type = object->typeName();
    if (type.size() > 6 && type.endsWith(QLatin1String("Object")))
        return type.left(type.size() - 6);
    return type;
}

RunInfo buildRun(Document *document, const std::vector<Ops::SpanPiece> &span)
{
    RunInfo run;
    if (span.empty())
        return run;
    for (const Ops::SpanPiece &piece : span)
        run.pieces.push_back(piece.member);
    run.profileMember = span.front().member;
    // The first piece with a non-blank positionName names the run, so span order settles
    // conflicting names.
    for (const Ops::SpanPiece &piece : span) {
        const QString position = DataTagFields::rawValue(piece.member, QStringLiteral("positionName")).trimmed();
        if (!position.isEmpty()) {
            run.name = position;
            break;
        }
    }
    if (run.name.isEmpty())
        run.name = span.front().member->label();
    run.start = endOf(span.front().member, false, span.front().reversed);
    run.end = endOf(span.back().member, true, span.back().reversed);
    run.trim = run.start.z;
    run.length = span.back().offset + span.back().length;

    for (const Ops::SpanPiece &piece : span) {
        // selfWeight wins over weight. A piece with neither adds nothing and leaves
        // weightIncomplete alone, since that flag covers hung objects.
        std::optional<double> self = fieldNumber(piece.member, QStringLiteral("selfWeight"));
        if (!self)
            self = fieldNumber(piece.member, QStringLiteral("weight"));
        if (self)
            run.totalLoad += *self;
    }
    for (const Ops::SpanPiece &piece : span) {
        for (const Ops::HangInfo &hang : Ops::hungOn(document, piece.member)) {
            if (!hang.object)
                continue;
            // Mirrors the offset on a reversed piece: 500 on a 3000 long piece that starts at 2000
            // becomes 2500, so 4500 along the run.
            const double along = piece.reversed ? piece.length - hang.offset : hang.offset;
            const double offset = piece.offset + along;
            // Hoists leave the loop here, which keeps their own weight out of the load they carry.
            if (qobject_cast<const HoistObject *>(hang.object)) {
                RunHoistInfo hoist{hang.object->id(), offset, std::nullopt,
                                   fieldNumber(hang.object, QStringLiteral("capacity"))};
                if (hoist.capacity && !(*hoist.capacity > 0.0))
                    hoist.capacity.reset();
                run.hoists.push_back(hoist);
                continue;
            }
            RunHungInfo hung{hang.object->id(), hungName(hang.object), offset,
                             chordOf(piece.member, piece.reversed, hang.point),
                             fieldNumber(hang.object, QStringLiteral("weight"))};
            if (hung.weight)
                run.totalLoad += *hung.weight;
            else
                run.weightIncomplete = true;
            run.hung.push_back(hung);
        }
    }
    // Must follow the loop above, when totalLoad is final: 1200 kg on three hoists gives 400 each.
    // Without hoists the body never runs, so nothing is divided by zero.
    for (RunHoistInfo &hoist : run.hoists)
        hoist.load = run.totalLoad / double(run.hoists.size());
    std::sort(run.hung.begin(), run.hung.end(), [](const RunHungInfo &a, const RunHungInfo &b) {
        return a.offset < b.offset;
    });
    std::sort(run.hoists.begin(), run.hoists.end(), [](const RunHoistInfo &a, const RunHoistInfo &b) {
        return a.offset < b.offset;
    });
    return run;
}

} // namespace

std::optional<double> fieldNumber(const DocumentObject *object, const QString &key)
{
    if (!object)
        return std::nullopt;
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString text = DataTagFields::rawValue(object, key).trimmed();
    if (text.isEmpty() || !plain.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::vector<RunInfo> collectRuns(Document *document)
{
    std::vector<RunInfo> runs;
    if (!document)
        return runs;
    std::unordered_set<const RigMemberObject *> seen;
    for (const auto &owned : document->objects()) {
        auto *member = qobject_cast<RigMemberObject *>(owned.get());
        if (!member || seen.count(member))
            continue;
        const std::vector<Ops::SpanPiece> span = Ops::orderedSpan(document, member);
        seen.insert(member);
        if (span.empty())
            continue;
        // Marks the whole span so that a later piece of the same run doesn't start a second
        // record.
        for (const Ops::SpanPiece &piece : span)
            seen.insert(piece.member);
        runs.push_back(buildRun(document, span));
    }
    return runs;
}

RunInfo summarizeRun(Document *document, RigMemberObject *member)
{
    if (!document || !member)
        return {};
    return buildRun(document, Ops::orderedSpan(document, member));
}

} // namespace VRO::Scripting
