/*
 * Implements the placement tools for trusses and lighting pipes on top of the shared linear-member
 * tool. The truss tool handles its Library mode here and passes the mouse and preview work of the
 * other mode, and of payload mode, to the base class. In Library mode a mouse move stores the
 * cursor and the nearest snap face, the preview draws from those two, and a click places a piece
 * with them. Placing needs a profile, so the tool requests the picker when there is none. The pipe
 * tool adds a diameter that drives both its preview and its generated geometry.
 */
#include "tools/PlacementTools.h"

#include "ops/RiggingOps.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/RigMemberObject.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace VRO {

namespace {

const QString k_lengthKey = QStringLiteral("length");
// Written by toGeometryJson and required by fromGeometryJson, so changing it makes profiles saved
// earlier unreadable.
const QString k_profileKind = QStringLiteral("truss-profile");

// Accepts JSON numbers only: a missing key or the string "3000" gives the fallback, while 0 and
// negative numbers pass through unchanged.
double numberOr(const QJsonObject &object, const QString &key, double fallback)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : fallback;
}

} // namespace

// --- profile JSON

QString TrussTool::Profile::toGeometryJson(const Profile &profile)
{
    QJsonObject object;
    object.insert(QStringLiteral("kind"), k_profileKind);
    object.insert(QStringLiteral("name"), profile.name);
    // The shape is stored by name, and shapeFromName turns it back when the profile is read.
    object.insert(QStringLiteral("shape"), RigMesh::shapeName(profile.shape));
    object.insert(QStringLiteral("width"), profile.width);
    object.insert(QStringLiteral("height"), profile.height);
    object.insert(QStringLiteral("chordDiameter"), profile.chordDiameter);
    object.insert(QStringLiteral("length"), profile.length);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Returns nothing for text that doesn't parse, for JSON that isn't an object and for another kind.
// Missing numbers don't fail: a truss-profile with just a width of 4000 gets height 3000, chord
// diameter 500 and length 20000.
std::optional<TrussTool::Profile> TrussTool::Profile::fromGeometryJson(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("kind")).toString() != k_profileKind)
        return std::nullopt;
    Profile profile;
    profile.name = object.value(QStringLiteral("name")).toString();
    profile.shape = RigMesh::shapeFromName(object.value(QStringLiteral("shape")).toString());
    profile.width = numberOr(object, QStringLiteral("width"), 3000.0);
    profile.height = numberOr(object, QStringLiteral("height"), 3000.0);
    profile.chordDiameter = numberOr(object, QStringLiteral("chordDiameter"), 500.0);
    profile.length = numberOr(object, QStringLiteral("length"), 20000.0);
    return profile;
}

// --- truss tool

TrussTool::TrussTool(QObject *parent)
    : LinearMemberPlacementTool(QStringLiteral("Straight Truss"), parent)
{
    setText(QStringLiteral("Truss"));
    setIconPath(QStringLiteral(":/icons/tools/rigging/StraightTruss.svg"));
    // Fires once, two minutes after the last start, and stays quiet until resetIdleTimer starts it
    // again.
    idleTimer.setSingleShot(true);
    idleTimer.setInterval(120000);
    connect(&idleTimer, &QTimer::timeout, this, &TrussTool::onIdleTimeout);
    connect(this, &Tool::insertionModeChanged, this, &TrussTool::onModeChanged);
    buildTooltip();
}

QList<Tool::InsertionMode> TrussTool::insertionModes() const
{
    // Library must stay first, because the rest of the class recognises it by mode index 0.
    return {{QStringLiteral("Library"), QStringLiteral(":/icons/tools/rigging/InsertTruss.svg")},
            {QStringLiteral("Straight"), QStringLiteral(":/icons/tools/rigging/StraightTruss.svg")}};
}

QList<Tool::NumericOption> TrussTool::numericOptions() const
{
    // The default follows the current profile, so the option list differs after another profile is
    // picked.
    QList<NumericOption> options{{k_lengthKey, QStringLiteral("Length"), profile.length, true,
                                  QStringLiteral("Library-mode piece length (overridden by the picked profile).")}};
    options << LinearMemberPlacementTool::numericOptions();
    return options;
}

QList<Tool::BoolOption> TrussTool::boolOptions() const
{
    return {{QStringLiteral("insertConnections"), QStringLiteral("Insert Connections"), false,
             QStringLiteral("Automatically connect to overlapping truss.")}};
}

// The countdown runs only while Library mode waits for a profile. Starting a timer that already
// runs begins the two minutes afresh.
void TrussTool::resetIdleTimer()
{
    if (insertionMode() != 0 || hasProfile || payloadMode)
        idleTimer.stop();
    else
        idleTimer.start();
}

void TrussTool::onIdleTimeout()
{
    // Tested again because the mode or profile may have changed since the countdown started.
    if (insertionMode() == 0 && !hasProfile)
        emit trussPickerRequested();
}

void TrussTool::activate(Document *document)
{
    Tool::activate(document);
    resetIdleTimer();
}

void TrussTool::deactivate()
{
    // Keeps a tool that is no longer active from requesting the picker.
    idleTimer.stop();
    LinearMemberPlacementTool::deactivate();
}

void TrussTool::onModeChanged(int mode)
{
    // A placement under way belongs to the previous mode, so it is cancelled before the snap state
    // is cleared.
    if (state != Idle)
        cancel();
    resetChordSnap();
    libraryFace.reset();
    resetIdleTimer();
    // Asks at once on entering Library mode without a profile; the timer started above repeats the
    // request if none has been chosen two minutes later.
    if (mode == 0 && !hasProfile)
        emit trussPickerRequested();
    emit previewChanged();
}

// The signal goes out last, so that listeners already see the new profile and ids.
void TrussTool::setProfile(const QString &source, const QString &item, const Profile &chosen)
{
    profile = chosen;
    hasProfile = true;
    sourceId = source;
    itemId = item;
    idleTimer.stop();
    emit trussProfileChanged();
}

void TrussTool::setProfile(const Profile &chosen)
{
    // Replaces both ids, so those of an earlier pick don't stay attached to this profile.
    setProfile(QString(), QString(), chosen);
}

bool TrussTool::keyPressEvent(QKeyEvent *event, Document *document)
{
    // Works with a profile already chosen too, which lets the user switch to another between
    // clicks.
    if (event->key() == Qt::Key_Tab && insertionMode() == 0 && state != Placing && !payloadMode) {
        emit trussPickerRequested();
        return true;
    }
    return DrawingTool::keyPressEvent(event, document);
}

std::optional<ConnectionFace> TrussTool::findLibrarySnapFace(const QPointF &point, Document *document) const
{
    return Ops::findTrussSnapFace(document, point, libraryCache);
}

bool TrussTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document)
{
    if (insertionMode() != 0 || payloadMode)
        return LinearMemberPlacementTool::mouseMoveEvent(event, world, document);
    // Cursor and face are updated together, since the preview and the next click use both.
    libraryCursor = world;
    libraryFace = findLibrarySnapFace(world, document);
    emit previewChanged();
    return true;
}

bool TrussTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document)
{
    if (insertionMode() != 0 || payloadMode)
        return LinearMemberPlacementTool::mousePressEvent(event, world, document);
    if (event->button() != Qt::LeftButton || !document)
        return false;
    // The click is consumed by the picker request and places nothing.
    if (!hasProfile) {
        emit trussPickerRequested();
        return true;
    }
    // Joins the face found by the last mouse move, the same one the preview shows. A null result
    // places nothing to announce.
    if (RigMemberObject *member = commitLibraryPiece(libraryFace ? &*libraryFace : nullptr, world, document))
        emit objectInserted(member);
    // The new piece may have changed which faces are near the cursor, so the stored face is looked
    // up again without waiting for a mouse move.
    libraryFace = findLibrarySnapFace(world, document);
    emit previewChanged();
    return true;
}

// A length option of zero, below zero or NaN falls back to the profile: option 0 with a 20000
// profile gives 20000.
double TrussTool::libraryLength() const
{
    const double length = numericOption(k_lengthKey);
    return length > 0.0 ? length : profile.length;
}

// A null face means free placement at point, using placementRotation.
RigMemberObject *TrussTool::commitLibraryPiece(const ConnectionFace *face, const QPointF &point, Document *document)
{
    std::optional<ConnectionFace> joined;
    if (face)
        joined = *face;
    // Butted onto a face the piece takes the face's height; free, the Elevation.
    double elevation = numericOption(QStringLiteral("elevation"));
    // A NaN or infinite elevation is replaced by 0 before it reaches the document.
    if (!std::isfinite(elevation))
        elevation = 0.0;
    return Ops::placeTruss(document, profile, libraryLength(), joined, point, elevation,
                           boolOption(QStringLiteral("insertConnections")), placementRotation);
}

// On a face the outline starts at the face and runs along its normal; free, it is centred on the
// cursor and rotated. The face case takes the normal as having unit length in plan, otherwise the
// drawn size would be off.
QPainterPath TrussTool::libraryPreviewPath() const
{
    const double length = libraryLength();
    const double w = profile.width / 2.0;
    QPainterPath path;
    if (libraryFace) {
        const QPointF p(libraryFace->centre.x, libraryFace->centre.y);
        const QPointF d(libraryFace->normal.x, libraryFace->normal.y);
        // Normal turned by 90 degrees and scaled to half the width. Normal (1, 0) and width 3000
        // give (0, 1500), so a 20000 piece at the origin spans x 0 to 20000 and y -1500 to 1500.
        const QPointF n(-d.y() * w, d.x() * w);
        path.moveTo(p + n);
        path.lineTo(p + d * length + n);
        path.lineTo(p + d * length - n);
        path.lineTo(p - n);
        path.closeSubpath();
        appendConnectionMarker(path, *libraryFace, viewScale, profile.width);
        return path;
    }
    // Local corners around the middle of the piece: length 20000 and width 3000 give x from -10000
    // to 10000 and y from -1500 to 1500.
    const QPointF corners[] = {{-length / 2.0, -w}, {length / 2.0, -w}, {length / 2.0, w}, {-length / 2.0, w}};
    path.moveTo(libraryCursor + rotatedLocal(corners[0]));
    for (int i = 1; i < 4; ++i)
        path.lineTo(libraryCursor + rotatedLocal(corners[i]));
    path.closeSubpath();
    return path;
}

QPainterPath TrussTool::previewPath() const
{
    if (insertionMode() != 0 || payloadMode)
        return LinearMemberPlacementTool::previewPath();
    return libraryPreviewPath();
}

void TrussTool::onObjectRemoved(const UniqueId &id)
{
    LinearMemberPlacementTool::onObjectRemoved(id);
    // A stored face of the removed member must go, or the next click would try to join a piece to
    // it.
    if (libraryFace && libraryFace->memberId == id) {
        libraryFace.reset();
        emit previewChanged();
    }
}

void TrussTool::seedGeneratedGeometry(EquipmentObject *equipment) const
{
    if (!equipment)
        return;
    // Fixed starting values, the same numbers fromGeometryJson falls back to; the picked profile
    // isn't read here.
    equipment->setSchemaText(QStringLiteral("crossSectionShape"), QStringLiteral("Square"));
    equipment->setSchemaFloat(QStringLiteral("width"), 3000.0);
    equipment->setSchemaFloat(QStringLiteral("height"), 3000.0);
    equipment->setSchemaFloat(QStringLiteral("chordDiameter"), 500.0);
}

// --- lighting pipe tool

LightingPipeTool::LightingPipeTool(QObject *parent)
    : LinearMemberPlacementTool(QStringLiteral("Lighting Position (Pipe)"), parent)
{
    setText(QStringLiteral("Lighting Pipe"));
    setIconPath(QStringLiteral(":/icons/tools/lighting/LightingPipe.svg"));
    buildTooltip();
}

QList<Tool::NumericOption> LightingPipeTool::numericOptions() const
{
    QList<NumericOption> options{
        {QStringLiteral("diameter"), QStringLiteral("Diameter"), kDefaultDiameter, true,
         QStringLiteral("Outside diameter of the barrel \u2014 drives the generated 3D tube and the plan-glyph width "
                        "(48 mm standard, 51 mm scaffold).")}};
    options << LinearMemberPlacementTool::numericOptions();
    return options;
}

// Both the preview width and the seeded geometry go through this method, so they agree on the
// fallback when the option is unusable.
double LightingPipeTool::diameter() const
{
    const double value = numericOption(QStringLiteral("diameter"));
    // Zero, negative and non-numbers count as unset.
    return value > 0.0 && std::isfinite(value) ? value : kDefaultDiameter;
}

double LightingPipeTool::previewHalfWidth() const
{
    return diameter() / 2.0;
}

void LightingPipeTool::seedGeneratedGeometry(EquipmentObject *equipment) const
{
    if (equipment)
        equipment->setSchemaFloat(QStringLiteral("diameter"), diameter());
}

} // namespace VRO
