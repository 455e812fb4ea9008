#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>

namespace VRO {

// The look of a converted component's one material, as its file sets it;
// what the file leaves out keeps the material's own defaults.
struct SingleMeshLook
{
    QColor baseColor{255, 255, 255, 255};
    double roughness = 0.0;
    double metalness = 0.0;
    double opacity = 1.0;
    int cullMode = 1;  // back faces culled
    int alphaMode = 0; // the material's default blending
    bool operator==(const SingleMeshLook &o) const = default;
};

// A converted component that is one model on one part mesh with one plain
// material, and nothing else: it can be drawn through an instance table
// without loading the component.
struct SingleMeshComponent
{
    // The mesh file: as the component names it (relative to its folder)
    // from parse, a url from readUrl.
    QString mesh;
    SingleMeshLook look;

    // Reads the text of a component. Anything but that one form (several
    // models, textures, animations, a transform of its own, a mesh outside
    // the component's folder, a damaged file) gives nothing.
    static std::optional<SingleMeshComponent> parse(const QByteArray &text);
    // Reads the component at a local file url and resolves its mesh to a url.
    static std::optional<SingleMeshComponent> readUrl(const QString &componentUrl);
};

} // namespace VRO
