#pragma once

#include "exchange/mvr/MvrScene.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace VRO {

// Reads GeneralSceneDescription.xml from any producer: names match without
// regard to case, unreadable values fall back and are counted. Only a
// document that is not well-formed, has a document type declaration, nests
// too deeply, holds too many items, or lacks the root or Scene element fails.
struct MvrReadWarning
{
    // Callers that report a fact in their own words drop the reader's text
    // by its kind.
    enum Kind { NewerVersion, BadMatrices, LayerTransformDropped };
    Kind kind = NewerVersion;
    QString text;
};

class MvrXmlReader
{
public:
    // Object lists nested deeper than this make the file fail.
    static constexpr int kMaxDepth = 256;
    // So does a file with more layers, objects, AUX entries, geometries,
    // addresses and networks than this in all: a small compressed file must
    // not expand into gigabytes of model.
    static constexpr int kMaxItems = 1000000;

    // scene is reset first; warnings are appended; error is set on failure.
    static bool read(const QByteArray &xml, MvrScene &scene, QList<MvrReadWarning> &warnings, QString *error);
    // The same, with the warnings' texts only.
    static bool read(const QByteArray &xml, MvrScene &scene, QList<QString> &warnings, QString *error);
};

} // namespace VRO
