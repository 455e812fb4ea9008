#pragma once

namespace VRO {

class Document;
class DocumentObject;

// How large a typographic point is for the text of an object: paper text
// (sheets, title-block parts, data-tag styles, placed data tags) uses real
// printed points, design text one inch of the model per point. Stateless.
namespace TextScale {

inline constexpr double kPaperSuPerPt = 254.0 / 72.0;
inline constexpr double kDesignSuPerPt = 254.0;

bool isPaperText(const DocumentObject *object);
// The integer pixel size of a font `units` text layout units high. Sizes
// come from files and scripts unchecked: anything below 1 (NaN too) is 1,
// and beyond a size no drawing needs it stops, before int would overflow.
int fontPixelSize(double units);
// Scene units per point for the text of `object` (254 for null).
double suPerPt(const DocumentObject *object);
// Scene units per point for text placed in `container` itself: paper points
// in a space that is a sheet (its "PaperSetup" is set), else 254 (also for
// null).
double suPerPtForContainer(const DocumentObject *container);
// Scene units of one text layout unit: 1/72 for paper text, else 1.
double designToCanvasFactor(const DocumentObject *object);
// Rescales a text object's or dimension's font sizes from the design scale
// to the paper scale (x 72; an unset size becomes 864). Others are left alone.
void convertDesignTextToPaper(DocumentObject *object);
// Older files kept paper text at the design scale; converts it once per
// document (the model space's "PaperTextScale" records that it was done).
// Records nothing for undo and leaves the modified flag alone.
void migrateLegacyPaperText(Document *document);

} // namespace TextScale
} // namespace VRO
