#pragma once

namespace VRO {

class Asset;
class Document;

// True for a non-null asset whose "IsTitleBlockPart" is set.
bool isTitleBlockPartAsset(const Asset *asset);
// Marks the asset as a title block part that does not stretch; opens no
// transaction. Nothing for null.
void markAsTitleBlockPart(Asset *asset);
// One undo step "New Title Block Part": an empty part named "Title Block
// Part"; null for a null document.
Asset *createEmptyTitleBlockPart(Document *document);

} // namespace VRO
