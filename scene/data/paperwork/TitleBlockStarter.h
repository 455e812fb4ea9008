#pragma once

#include <QLatin1String>

namespace VRO {

class Document;
class TitleBlockLayout;

// The ready-made title block every document can get: six parts along the
// bottom of the sheet and the layout "Standard" that arranges them. Known
// by its name alone; once built it is an ordinary layout.
namespace TitleBlockStarter {

QLatin1String standardLayoutName();
// The first layout named exactly "Standard" in document order, or null.
TitleBlockLayout *find(const Document *document);
bool exists(const Document *document);
// The standard layout, built with its parts when missing and then made the
// project's default; joins the caller's transaction. Null for null.
TitleBlockLayout *build(Document *document);
// The same as one undo step "Insert Standard Title Block", opened only when
// something is built.
TitleBlockLayout *generate(Document *document);

} // namespace TitleBlockStarter

} // namespace VRO
