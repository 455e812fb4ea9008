/*
 * Builds MVR test data in the form the reader is expected to return, so suites can compare a scene
 * with its reread self, and checks written XML against the schema with an external tool.
 * Identifiers come from small numbers, and the same number used twice is how one part of a scene
 * refers to another. The object builder sets the flags that follow from the kind; the full scene
 * then adds to those objects and nests them from the innermost outwards.
 */
#pragma once

// Scenes and checks shared by the MVR suites.

#include "exchange/mvr/MvrScene.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <ostream>

// QString lives in the global namespace, where the printer is looked up.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace vro_test {

// Pads the number with zeros to twelve decimal digits, so mvrId(42) ends in 000000000042. The
// letters are upper case, the spelling that the identity tests expect back after stamping. Numbers
// must be non-negative and have at most twelve digits to give a valid UUID.
inline QString mvrId(int n)
{
    return QStringLiteral("8F3B2C61-5D7E-4A90-B1C4-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Three axis vectors of three numbers each, followed by the offset: {1,0,0, 0,1,0, 0,0,1, 0,0,250}
// is unrotated and moved by 250 along the third axis.
inline VRO::MvrMatrix mvrMat(std::array<double, 12> m)
{
    VRO::MvrMatrix r;
    r.m = m;
    return r;
}

// An object as the reader gives it back: a Matrix element is always
// written, and so is Geometries for every kind but fixtures and groups.
inline VRO::MvrObject mvrObject(VRO::MvrObject::Kind kind, int id, const QString &name)
{
    VRO::MvrObject o;
    o.kind = kind;
    o.uuid = mvrId(id);
    o.name = name;
    o.hasMatrix = true;
    o.hasGeometries = kind != VRO::MvrObject::Fixture && kind != VRO::MvrObject::GroupObject;
    // Set for each fixture even when the caller gives no number, as with "Wash 2" below, which
    // keeps the default.
    if (kind == VRO::MvrObject::Fixture)
        o.hasUnitNumber = true;
    if (kind == VRO::MvrObject::Support)
        o.hasChainLength = true;
    return o;
}

// A scene that uses every modelled element and that the MVR 1.6 schema
// accepts; read back it equals itself.
inline VRO::MvrScene richMvrScene()
{
    using VRO::MvrObject;
    // Children are stored by value, so each object must be complete before it is added to its
    // parent; a later change to the local variable would not reach the scene.
    VRO::MvrScene s;
    s.provider = QStringLiteral("VRO Quillet");
    s.providerVersion = QStringLiteral("0.1.0");
    s.userData = "<Data provider=\"VRO Quillet\" ver=\"1\"/>";
    // Names with an ampersand, quotes and, below, angle brackets check escaping in both
    // directions.
    s.classes = {{mvrId(1), QStringLiteral("Lighting")}, {mvrId(2), QStringLiteral("Rigging & \"Truss\"")}};
    s.positions = {{mvrId(3), QStringLiteral("FOH <1>")}, {mvrId(4), QStringLiteral("Upstage")}};

    VRO::MvrGeometry model;
    // Kind 0 refers to a model file by name, kind 1 to a symbol definition by UUID.
    model.kind = 0;
    model.fileName = QStringLiteral("truss_section.glb");
    model.matrix = mvrMat({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 250});
    VRO::MvrGeometry nested;
    nested.kind = 1;
    nested.uuid = mvrId(6);
    // Points to the "Box" definition, which comes later in the list, so references must resolve
    // regardless of order.
    nested.symdef = mvrId(7);
    VRO::MvrSymdef outer{mvrId(5), QStringLiteral("Truss block"), {model, nested}};
    VRO::MvrGeometry plain;
    plain.fileName = QStringLiteral("box.3ds");
    VRO::MvrSymdef inner{mvrId(7), QStringLiteral("Box"), {plain}};
    s.symdefs = {outer, inner};

    MvrObject spot = mvrObject(MvrObject::Fixture, 100, QStringLiteral("Spot 1"));
    // A quarter turn about the vertical axis, with a fractional and a negative offset.
    spot.matrix = mvrMat({0, 1, 0, -1, 0, 0, 0, 0, 1, 1500.5, -2000, 6000});
    spot.classing = mvrId(1);
    spot.gdtfSpec = QStringLiteral("Maker@Spot 700.gdtf");
    spot.gdtfMode = QStringLiteral("Mode 1 - 24ch");
    // The UUID of the focus point built below with number 120.
    spot.focus = mvrId(120);
    spot.hasCastShadow = true;
    spot.castShadow = true;
    spot.hasInvertPan = true;
    spot.invertPan = true;
    // Present but false, which differs from absent: the flag says that the element exists, the
    // value what it says.
    spot.hasInvertTilt = true;
    spot.invertTilt = false;
    spot.position = mvrId(3);
    spot.function = QStringLiteral("Key light");
    spot.childPosition = QStringLiteral("Pipe 1");
    spot.fixtureId = QStringLiteral("101");
    spot.fixtureIdNumeric = 101;
    spot.unitNumber = 7;
    // Three different first numbers make this the one object that multiBreakObjects counts at the
    // end. With 512 channels to a DMX universe, 513 is the first channel of the second and 1536
    // the last of the third.
    spot.addresses = {{0, 1}, {1, 513}, {2, 1536}};
    // The second network has only a name, so empty fields are covered too.
    spot.networks = {{QStringLiteral("Ethernet_1"), QStringLiteral("10.0.0.12"), QStringLiteral("255.0.0.0"),
                      QString(), QStringLiteral("spot-1"), true},
                     {QStringLiteral("Ethernet_2"), QString(), QString(), QString(), QString(), false}};
    // Carried as raw XML text instead of separate fields.
    spot.extraXml = QStringLiteral(
        "<Protocols><Protocol geometry=\"NetworkInOut_1\" name=\"sACN\" transmission=\"Multicast\"/></Protocols>"
        "<Alignments><Alignment geometry=\"Beam\" up=\"0,0,1\" direction=\"0,0,-1\"/></Alignments>");
    spot.hasCustomIdType = true;
    spot.customIdType = 2;
    spot.hasCustomId = true;
    spot.customId = 55;
    spot.hasColor = true;
    spot.colorXyY = {0.3127, 0.329, 100};
    spot.multipatch.clear();

    MvrObject wash = mvrObject(MvrObject::Fixture, 101, QStringLiteral("Wash 2"));
    wash.gdtfMode = QStringLiteral("Basic");
    wash.fixtureId = QStringLiteral("102");
    wash.fixtureIdNumeric = 102;
    wash.addresses = {{0, 25}};

    MvrObject focus = mvrObject(MvrObject::FocusPoint, 120, QStringLiteral("DSC"));
    focus.matrix = mvrMat({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -3000, 0});

    MvrObject truss = mvrObject(MvrObject::Truss, 130, QStringLiteral("Truss 1"));
    truss.position = mvrId(4);
    truss.function = QStringLiteral("Upstage pipe");
    truss.childPosition = QStringLiteral("Top chord");
    truss.gdtfSpec = QStringLiteral("Truss 40cm.gdtf");
    truss.hasCastShadow = true;
    truss.geometries = {plain};
    // Not a number, so fixtureIdNumeric keeps its default, unlike on the fixtures.
    truss.fixtureId = QStringLiteral("T1");
    truss.hasUnitNumber = true;
    truss.unitNumber = 3;
    truss.hasCustomId = true;
    truss.customId = 9;
    truss.extraXml = QStringLiteral("<CustomCommands><CustomCommand>Pan,f 50</CustomCommand></CustomCommands>");
    // A fixture hung below a truss, which in turn goes below the support; "Wash 2" ends up under
    // layer, group, support and truss.
    truss.children.push_back(wash);

    MvrObject support = mvrObject(MvrObject::Support, 140, QStringLiteral("Hoist A"));
    support.position = mvrId(4);
    support.function = QStringLiteral("Chain hoist");
    support.chainLength = 4500.25;
    VRO::MvrGeometry symbolUse;
    symbolUse.kind = 1;
    symbolUse.uuid = mvrId(141);
    symbolUse.symdef = mvrId(5);
    // Scaled by half as well as moved, so the matrix is more than a rotation.
    symbolUse.matrix = mvrMat({0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5, 10, 20, 30});
    support.geometries = {symbolUse};
    support.addresses = {{0, 300}};
    support.children.push_back(truss);

    MvrObject screen = mvrObject(MvrObject::VideoScreen, 150, QStringLiteral("LED wall"));
    screen.function = QStringLiteral("Backdrop");
    screen.gdtfSpec = QStringLiteral("Wall.gdtf");
    screen.gdtfMode = QStringLiteral("Pixel");
    screen.hasCustomIdType = true;
    screen.customIdType = 1;
    MvrObject projector = mvrObject(MvrObject::Projector, 160, QStringLiteral("Projector"));
    // Set by hand, since mvrObject does so for fixtures only.
    projector.hasUnitNumber = true;
    projector.unitNumber = 1;
    projector.children.push_back(mvrObject(MvrObject::SceneObject, 161, QStringLiteral("Lens cap")));

    MvrObject scenery = mvrObject(MvrObject::SceneObject, 170, QStringLiteral("Set piece"));
    scenery.classing = mvrId(2);
    scenery.gdtfSpec = QStringLiteral("Prop.gdtf");
    scenery.hasCastShadow = true;
    scenery.castShadow = false;
    scenery.geometries = {model, plain};
    scenery.fixtureId = QStringLiteral("S1");

    MvrObject innerGroup = mvrObject(MvrObject::GroupObject, 180, QStringLiteral("Inner"));
    innerGroup.classing = mvrId(1);
    // Copies the finished fixture together with the focus point it refers to; the group then goes
    // into another group.
    innerGroup.children = {spot, focus};
    MvrObject outerGroup = mvrObject(MvrObject::GroupObject, 181, QStringLiteral("Outer"));
    outerGroup.matrix = mvrMat({1, 0, 0, 0, 1, 0, 0, 0, 1, 100, 0, 0});
    outerGroup.children = {innerGroup, support};

    VRO::MvrLayer rig{mvrId(200), QStringLiteral("Rig"), 2500, false, {outerGroup, screen, projector}};
    VRO::MvrLayer set{mvrId(201), QStringLiteral("Set"), 0, false, {scenery}};
    // A layer without children must survive as well, here with a negative fractional number.
    VRO::MvrLayer empty{mvrId(202), QStringLiteral("Empty"), -12.5, false, {}};
    s.layers = {rig, set, empty};
    s.multiBreakObjects = 1;
    return s;
}

// Runs xmllint against the stored MVR 1.6 schema; the output on failure.
inline bool validatesAgainstMvrSchema(const QByteArray &xml, QString *output)
{
    // The directory and the file in it are removed on return, so the tool has to be done by then.
    // The output pointer is written on every path and must not be null.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("GeneralSceneDescription.xml"));
    QFile f(file);
    // A short write counts as failure too, or the tool would judge a truncated file.
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size()) {
        *output = QStringLiteral("cannot write the temporary file");
        return false;
    }
    // Flushes the data to disk before another process reads it.
    f.close();
    QProcess p;
    // xmllint reports schema errors on standard error; merging the channels puts them into the
    // text the caller can show.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                                        QStringLiteral(VRO_TEST_DATA_DIR "/exchange/mvr.xsd"), file});
    // A missing tool gives false with its own message, so it is not mistaken for an invalid scene.
    if (!p.waitForStarted(10000)) {
        *output = QStringLiteral("xmllint could not be started (package libxml2-utils)");
        return false;
    }
    p.waitForFinished(60000);
    *output = QString::fromLocal8Bit(p.readAll());
    // A crash is a failure whatever the exit code; a normal exit passes only with 0, as xmllint
    // returns another code when validation fails.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace vro_test
