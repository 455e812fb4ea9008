#pragma once

// The in-memory MVR scene: plain values shared by the scene description
// reader and writer, the archive code, import and export. Objects refer to
// each other only by UUID text; lengths are millimetres as in the file.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace VRO {

struct MvrMatrix
{
    // {u}{v}{w}{o}: local axes in the parent's frame, then the offset in mm.
    std::array<double, 12> m{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

    friend bool operator==(const MvrMatrix &, const MvrMatrix &) = default;
};

struct MvrAddress
{
    int dmxBreak = 0;
    // Absolute, from 1: (universe - 1) * 512 + channel; 0 or less means none.
    int address = 0;

    friend bool operator==(const MvrAddress &, const MvrAddress &) = default;
};

struct MvrNetwork
{
    QString geometry;
    QString ipv4;
    QString subnetmask;
    QString ipv6;
    QString hostname;
    bool dhcp = false;

    friend bool operator==(const MvrNetwork &, const MvrNetwork &) = default;
};

// An AUX class or position.
struct MvrNamed
{
    QString uuid;
    QString name;

    friend bool operator==(const MvrNamed &, const MvrNamed &) = default;
};

struct MvrGeometry
{
    // 0: a model file (Geometry3D); 1: an instance of a symbol definition.
    int kind = 0;
    QString fileName;
    QString symdef;
    QString uuid;
    MvrMatrix matrix;

    friend bool operator==(const MvrGeometry &, const MvrGeometry &) = default;
};

struct MvrSymdef
{
    QString uuid;
    QString name;
    QList<MvrGeometry> geometries;

    friend bool operator==(const MvrSymdef &, const MvrSymdef &) = default;
};

struct MvrObject
{
    enum Kind : int {
        SceneObject = 0,
        GroupObject = 1,
        FocusPoint = 2,
        Fixture = 3,
        Truss = 4,
        Support = 5,
        VideoScreen = 6,
        Projector = 7,
    };

    Kind kind = SceneObject;
    QString uuid;
    QString name;
    QString multipatch;
    MvrMatrix matrix;
    bool hasMatrix = false;
    QString classing;
    QString gdtfSpec;
    QString gdtfMode;
    QString fixtureId;
    int fixtureIdNumeric = 0;
    bool hasUnitNumber = false;
    int unitNumber = 0;
    bool hasCustomIdType = false;
    int customIdType = 0;
    bool hasCustomId = false;
    int customId = 0;
    bool hasCastShadow = false;
    bool castShadow = false;
    QList<MvrAddress> addresses;
    QList<MvrNetwork> networks;
    QString focus;
    QString position;
    QString function;
    QString childPosition;
    bool hasColor = false;
    std::array<double, 3> colorXyY{0, 0, 0};
    QString gobo;
    double goboRotation = 0;
    bool hasChainLength = false;
    double chainLength = 0;
    bool hasInvertPan = false;
    bool invertPan = false;
    bool hasInvertTilt = false;
    bool invertTilt = false;
    bool hasGeometries = false;
    QList<MvrGeometry> geometries;
    std::vector<MvrObject> children;
    QString extraXml;

    friend bool operator==(const MvrObject &, const MvrObject &) = default;
};

struct MvrLayer
{
    QString uuid;
    QString name;
    double elevation = 0;
    // The file's layer matrix held more than a height, which is not kept.
    bool transformDropped = false;
    std::vector<MvrObject> objects;

    friend bool operator==(const MvrLayer &, const MvrLayer &) = default;
};

struct MvrScene
{
    int verMajor = 1;
    int verMinor = 6;
    QString provider;
    QString providerVersion;
    QList<MvrLayer> layers;
    QList<MvrNamed> classes;
    QList<MvrNamed> positions;
    QList<MvrSymdef> symdefs;
    // Our own UserData entries as raw UTF-8 XML: complete Data elements.
    QByteArray userData;
    // Element name to number of items read but not kept.
    QHash<QString, int> dropped;
    int multiBreakObjects = 0;
    int badMatrices = 0;

    // Adds one per object of kind 0..7 in the list and all descendants to
    // the counter of its kind; does not clear the counters.
    static void countKinds(const std::vector<MvrObject> &objects, std::array<int, 8> &counts);
    // Calls fn for every object of the list and its descendants, each object
    // before its children, in file order; iterative, so a deep tree cannot
    // exhaust the stack.
    template <typename Fn>
    static void forEachObject(const std::vector<MvrObject> &objects, Fn &&fn);
    // UUID to position in the list; the last of duplicate UUIDs wins.
    QHash<QString, int> classIndex() const;
    QHash<QString, int> positionIndex() const;
    QHash<QString, int> symdefIndex() const;

    friend bool operator==(const MvrScene &, const MvrScene &) = default;
};

template <typename Fn>
void MvrScene::forEachObject(const std::vector<MvrObject> &objects, Fn &&fn)
{
    std::vector<std::pair<const std::vector<MvrObject> *, std::size_t>> stack{{&objects, 0}};
    while (!stack.empty()) {
        auto &[list, index] = stack.back();
        if (index >= list->size()) {
            stack.pop_back();
            continue;
        }
        const MvrObject &o = (*list)[index++];
        fn(o);
        if (!o.children.empty())
            stack.push_back({&o.children, 0});
    }
}

// "SceneObject" for a kind outside the eight.
QString mvrKindElementName(MvrObject::Kind kind);

} // namespace VRO
