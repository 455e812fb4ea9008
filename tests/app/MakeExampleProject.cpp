// Writes the example project that opens on the first start:
//   vro_make_example <path to Example.VRO>
// The file is built through the same operations the tools use, so it stays a
// document this program makes; rerun after a format change and commit the
// result as resources/templates/Example.VRO.

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipWriter.h"
#include "ops/DimensionOps.h"
#include "ops/DrawingOps.h"
#include "ops/OperationTransaction.h"
#include "ops/RiggingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/DmxPatch.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "storage/DocumentStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

using namespace VRO;

namespace {

// Scene units are tenths of a millimetre.
constexpr double kMetre = 10000.0;

// A plain wash light: a box base, a yoke and a cylindrical head, three
// channels, with a plan symbol.
const char kFixtureXml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<GDTF DataVersion="1.2"><FixtureType Name="Example Wash" ShortName="Wash" LongName="Example Wash" Manufacturer="Generic"
 Description="A generic wash light" FixtureTypeID="7d1f5c52-0c4e-4a55-9d55-6a3e2b5b0e43" Thumbnail="thumbnail" RefFT="">
<AttributeDefinitions><FeatureGroups><FeatureGroup Name="Position" Pretty="Position"><Feature Name="PanTilt"/></FeatureGroup>
<FeatureGroup Name="Dimmer" Pretty="Dimmer"><Feature Name="Dimmer"/></FeatureGroup></FeatureGroups><Attributes>
<Attribute Name="Pan" Pretty="P" Feature="Position.PanTilt" PhysicalUnit="Angle"/>
<Attribute Name="Tilt" Pretty="T" Feature="Position.PanTilt" PhysicalUnit="Angle"/>
<Attribute Name="Dimmer" Pretty="Dim" Feature="Dimmer.Dimmer"/></Attributes></AttributeDefinitions>
<PhysicalDescriptions><Properties><Weight Value="9"/></Properties></PhysicalDescriptions>
<Models><Model Name="Base" Length="0.3" Width="0.3" Height="0.1" PrimitiveType="Cube"/>
<Model Name="Yoke" Length="0.05" Width="0.3" Height="0.25" PrimitiveType="Cube"/>
<Model Name="Head" Length="0.22" Width="0.22" Height="0.3" PrimitiveType="Cylinder"/></Models>
<Geometries><Geometry Name="Base" Model="Base" Position="{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}">
<Axis Name="Yoke" Model="Yoke" Position="{1,0,0,0}{0,1,0,0}{0,0,1,-0.15}{0,0,0,1}">
<Axis Name="Head" Model="Head" Position="{1,0,0,0}{0,1,0,0}{0,0,1,-0.12}{0,0,0,1}">
<Beam Name="Beam" LuminousFlux="12000" BeamAngle="25" PowerConsumption="400" ColorTemperature="5600"
 Position="{1,0,0,0}{0,1,0,0}{0,0,1,0}{0,0,0,1}"/></Axis></Axis></Geometry></Geometries>
<DMXModes><DMXMode Name="Standard" Geometry="Base"><DMXChannels>
<DMXChannel DMXBreak="1" Offset="1" Highlight="None" Geometry="Yoke"><LogicalChannel Attribute="Pan"><ChannelFunction Name="Pan" Attribute="Pan" DMXFrom="0/1" Default="0/1" PhysicalFrom="-270" PhysicalTo="270"/></LogicalChannel></DMXChannel>
<DMXChannel DMXBreak="1" Offset="2" Highlight="None" Geometry="Head"><LogicalChannel Attribute="Tilt"><ChannelFunction Name="Tilt" Attribute="Tilt" DMXFrom="0/1" Default="0/1" PhysicalFrom="-135" PhysicalTo="135"/></LogicalChannel></DMXChannel>
<DMXChannel DMXBreak="1" Offset="3" Highlight="None" Geometry="Beam"><LogicalChannel Attribute="Dimmer"><ChannelFunction Name="Dim" Attribute="Dimmer" DMXFrom="0/1" Default="0/1"/></LogicalChannel></DMXChannel>
</DMXChannels><Relations/><FTMacros/></DMXMode></DMXModes>
<Revisions><Revision Text="example" Date="2026-01-01T00:00:00"/></Revisions><FTPresets/><Protocols/>
</FixtureType></GDTF>
)";

// Seen from above: the head's round lens inside the square base.
// Seen from above, in tenths of a millimetre: the head's round lens inside
// the 30 cm square base.
const char kSymbolSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="300" viewBox="0 0 300 300">
<rect x="5" y="5" width="290" height="290" fill="#d8d8d8" stroke="#202020" stroke-width="12"/>
<circle cx="150" cy="150" r="105" fill="#ffffff" stroke="#202020" stroke-width="12"/>
</svg>
)";

// The fixture type's GDTF file, its description and plan symbol, kept in the
// document as an imported type is: the Library then places more of it.
QByteArray fixtureArchive()
{
    vro_zip::Writer writer;
    for (const auto &[name, text] : {std::pair{"description.xml", kFixtureXml}, std::pair{"thumbnail.svg", kSymbolSvg}}) {
        const std::uint64_t size = std::char_traits<char>::length(text);
        writer.add(name, 0, reinterpret_cast<const std::uint8_t *>(text), size, vro_zip::crc32(text, size),
                   std::uint32_t(size));
    }
    std::vector<std::uint8_t> out;
    writer.finish(out);
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}

int fail(const QString &why)
{
    QTextStream(stderr) << "vro_make_example: " << why << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: vro_make_example <output .VRO>"));
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile::remove(path);

    registerDocumentTypes();
    Document document;
    DocumentStore store;
    if (!store.create(path))
        return fail(store.lastError());

    // Each part of the rig on a design layer of its own, made active before
    // the part is placed, so the Design Layers list shows what the plan holds.
    const auto onLayer = [&document](const char *name) {
        Ops::OperationTransaction transaction(&document, QStringLiteral("Design Layer"));
        return document.addDesignLayer(QString::fromLatin1(name)) != nullptr;
    };

    // Plan y grows down the screen: the deck spans y 0 to 8 m, its front edge
    // at the bottom, its centre line on x = 0.
    Ops::StageDeckParams deck;
    deck.width = 12 * kMetre;
    deck.depth = 8 * kMetre;
    deck.height = 1 * kMetre;
    deck.label = QStringLiteral("Stage");
    if (!onLayer("Stage") || !Ops::placeStageDeck(&document, deck, QPointF(0.0, 4 * kMetre)))
        return fail(QStringLiteral("the stage deck was refused"));

    // Twelve metres of 30 cm box truss, 1.5 m in front of the deck at 6 m.
    Ops::TrussProfile profile;
    profile.name = QStringLiteral("Front Truss");
    const double trussY = 9.5 * kMetre, trussZ = 6 * kMetre;
    RigMemberObject *truss = nullptr;
    if (onLayer("Rigging"))
        truss = Ops::placeTruss(&document, profile, 12 * kMetre, std::nullopt, QPointF(0.0, trussY), trussZ, false, 0.0);
    if (!truss || !truss->equipment())
        return fail(QStringLiteral("the truss was refused"));
    {
        // About what a 30 cm aluminium box truss weighs a metre, so its load adds up.
        Ops::OperationTransaction transaction(&document, QStringLiteral("Self Weight"));
        truss->equipment()->setSchemaFloat(QStringLiteral("selfWeight"), 12 * 5.0);
    }
    const std::vector<glm::dvec3> centreLine = truss->centreLineWorld();
    if (centreLine.size() < 2)
        return fail(QStringLiteral("the truss has no centre line"));
    const glm::dvec2 trussStart(centreLine.front()), trussRun = glm::dvec2(centreLine.back()) - trussStart;

    const QByteArray archive = fixtureArchive();
    const GdtfImporter::GdtfFixture fixture = GdtfImporter::parse(archive, nullptr, true);
    if (!fixture.ok || fixture.thumbnailSvg.isEmpty())
        return fail(QStringLiteral("the fixture file does not read"));

    QList<DocumentObject *> fixtures;
    if (!onLayer("Lighting"))
        return fail(QStringLiteral("the lighting layer was refused"));
    {
        Ops::OperationTransaction transaction(&document, QStringLiteral("Place Fixtures"));
        Asset *type = GdtfLibraryImporter::ensureDocumentResource(
            &document, archive, GdtfLibraryImporter::libraryId(fixture), &store.assetStore(), &fixture);
        if (!type)
            return fail(QStringLiteral("the fixture type was refused"));
        for (int i = 0; i < 6; ++i) {
            // Hung off the front chord, so the plan shows each beside the truss.
            const QPointF at((-5.0 + 2.0 * i) * kMetre, trussY + 0.35 * kMetre);
            LightingDevice *device = GdtfLibraryImporter::placeFixtureFromResource(
                &document, type, {at.x(), at.y(), trussZ - profile.height / 2.0}, &store.assetStore(), nullptr,
                &fixture, 0);
            if (!device)
                return fail(QStringLiteral("fixture %1 was not built").arg(i + 1));
            device->setLabel(QStringLiteral("Wash %1").arg(i + 1));
            // Hung where it stands, so moving the truss carries it along.
            const double along =
                glm::dot(glm::dvec2(at.x(), at.y()) - trussStart, trussRun) / glm::dot(trussRun, trussRun);
            const std::optional<ChordSnap> chord = chordSnapAt(truss, along, RigMemberObject::Bottom, -1, at);
            if (!chord || !Ops::hang(&document, device, *chord, false))
                return fail(QStringLiteral("fixture %1 does not hang on the truss").arg(i + 1));
            fixtures << device;
        }
    }
    if (!dmxPatchSequentially(&document, fixtures, 1, 1) || !dmxRenumberUnits(&document, fixtures, 1))
        return fail(QStringLiteral("the fixtures were not patched"));

    if (!onLayer("Notes"))
        return fail(QStringLiteral("the notes layer was refused"));
    TextObject *title = Ops::drawText(&document, QRectF(-6 * kMetre, -2.5 * kMetre, 12 * kMetre, 1.5 * kMetre),
                                      QStringLiteral("Example stage: 12 m x 8 m, front truss with six fixtures"));
    if (!title)
        return fail(QStringLiteral("the title was refused"));
    {
        Ops::OperationTransaction transaction(&document, QStringLiteral("Title Size"));
        title->setFontSize(13.0);
    }

    // Opens on the plan, framed on all of it in a window of common size
    // (zoom is widget pixels per scene unit).
    Document::FrameView view;
    view.valid = true;
    view.is3D = false;
    view.cx = 0.0;
    view.cy = 3.75 * kMetre;
    view.zoom = 0.0034;
    document.setFrameView(0, view);

    if (!store.save(&document))
        return fail(store.lastError());
    store.close();
    return 0;
}
