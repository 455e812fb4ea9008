#pragma once

#include <QByteArray>

namespace VRO {

// The SVG document written again without anything that names a resource
// outside it: hrefs other than "#id" and data: URIs, url() of anything else
// (in attributes and style sheets), style sheet imports, processing
// instructions and the document type declaration. Qt's SVG renderer opens
// whatever file such references name, so it sees only what comes back here.
// Empty when the bytes are not well-formed XML.
QByteArray svgWithoutExternalReferences(const QByteArray &data);

} // namespace VRO
