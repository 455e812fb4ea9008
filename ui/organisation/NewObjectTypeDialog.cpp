/*
 * Creates or edits an object type: its name, parent, description, visibility and two colours. The
 * parent list and `candidates` run in parallel, so a row number is enough to find the chosen type.
 * For a new type the colours follow the chosen parent until the user picks one, and the typed name
 * may be a path of several levels. onAccepted() checks for a sibling of the same name before it
 * lets runItemStep() change the document, with one branch for editing and one for creating.
 */
#include "ui/organisation/NewObjectTypeDialog.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/Scene.h"
#include "scene/data/organisation/ObjectType.h"
#include "widgets/theme/PlainToolTip.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

namespace VRO {

namespace {

// Stored colours are signed ints, so opaque ones are negative: -65536 is 0xFFFF0000, opaque red.
// fromRgba() is needed to keep the alpha byte, which fromRgb() would ignore; colourArgb() is the
// way back.
QColor argbColour(int argb)
{
    return QColor::fromRgba(QRgb(quint32(argb)));
}

int colourArgb(const QColor &colour)
{
    return int(quint32(colour.rgba()));
}

// Every object type of the document, whether or not a registry lists it.
template <typename Visit>
void forEachType(const Document *document, Visit visit)
{
    if (!document)
        return;
    for (const auto &object : document->objects())
        if (auto *type = dynamic_cast<ObjectType *>(object.get()))
            visit(type);
}

// A path's levels: pieces between "-" without their white space, blanks
// dropped; none left means the whole text is one level.
QStringList pathLevels(const QString &trimmed)
{
    // "A - B--C" gives A, B and C. A text of only dashes, such as "--", leaves no pieces and comes
    // back as the single level "--".
    QStringList levels;
    for (const QString &piece : trimmed.split(QLatin1Char('-')))
        if (const QString level = piece.trimmed(); !level.isEmpty())
            levels << level;
    if (levels.isEmpty())
        levels << trimmed;
    return levels;
}

} // namespace

// Compares with case, so "Truss" and "truss" can stand side by side. The same name under another
// parent does not count, and a null document gives false.
bool siblingNameExists(const Document *document, const ObjectType *parent, const QString &name,
                       const ObjectType *leftOut)
{
    bool found = false;
    forEachType(document, [&](ObjectType *type) {
        if (type != leftOut && type->parentType() == parent && type->name() == name)
            found = true;
    });
    return found;
}

// Only direct children of `parent` are gathered, so two parents can each have a child with the
// plain default name.
QString uniqueDefaultObjectTypeName(const Document *document, const ObjectType *parent)
{
    QStringList siblings;
    forEachType(document, [&](ObjectType *type) {
        if (type->parentType() == parent)
            siblings << type->name();
    });
    return firstFreeName(NewObjectTypeDialog::tr("New Object Type"), siblings);
}

NewObjectTypeDialog::NewObjectTypeDialog(Document *document, Scene *scene, ObjectType *type,
                                         ObjectType *defaultParent, QWidget *parent)
    : OrganisationItemDialog(type ? tr("Edit Object Type") : tr("New Object Type"),
                             type ? type->name() : uniqueDefaultObjectTypeName(document, defaultParent),
                             type ? type->description() : QString(), type ? type->visibility() : 1.0, parent)
    , doc(document)
    , sceneRegistry(scene)
    , edited(type)
{
    // An edited type brings its own parent and `defaultParent` is ignored; a new one starts from
    // `defaultParent` and borrows its colours, or stays white without one.
    ObjectType *proposed = type ? type->parentType() : defaultParent;
    if (type) {
        colours[0] = argbColour(type->strokeColour());
        colours[1] = argbColour(type->fillColour());
    } else if (defaultParent) {
        colours[0] = argbColour(defaultParent->strokeColour());
        colours[1] = argbColour(defaultParent->fillColour());
    }

    parentCombo = new QComboBox(this);
    parentCombo->addItem(tr("(none \u2014 top level)"));
    // Row 0 is the top level and is matched by a null entry. Each later addItem() must be paired
    // with one append to `candidates`, or selectedParent() would return the wrong type.
    candidates << nullptr;
    if (scene) {
        const std::vector<ObjectType *> all(scene->objectTypes().begin(), scene->objectTypes().end());
        for (ObjectType *candidate : ObjectType::flattenedHierarchy(all)) {
            // A type never goes under itself or its own subtree.
            if (type && (candidate == type || type->isAncestorOf(candidate)))
                continue;
            // Two spaces per level draw the tree in a flat list: a type at depth 2 is indented by
            // four.
            parentCombo->addItem(QString(candidate->depth() * 2, QLatin1Char(' ')) + candidate->name());
            parentCombo->setItemData(parentCombo->count() - 1, plainToolTip(candidate->displayPath()), Qt::ToolTipRole);
            candidates << candidate;
        }
    }
    // indexOf() gives -1 for a parent that is not listed, and the max turns that into row 0.
    parentCombo->setCurrentIndex(proposed ? std::max(0, int(candidates.indexOf(proposed))) : 0);

    static const char *const kPickerTitles[] = {"Stroke Colour", "Fill Colour"};
    for (int which = 0; which < 2; ++which) {
        colourButtons[which] = new QPushButton(this);
        colourButtons[which]->setFixedSize(32, 20);
        restyleColour(which);
        connect(colourButtons[which], &QPushButton::clicked, this, [this, which] { pickColour(which); });
        colourButtons[which]->setAccessibleName(tr(kPickerTitles[which]));
    }
    // Connected after the opening selection, so that does not count as a change of parent. An
    // edited type is left out: moving it keeps its own colours.
    if (!type)
        connect(parentCombo, &QComboBox::currentIndexChanged, this, &NewObjectTypeDialog::followParent);

    form()->addRow(tr("Name:"), nameField());
    form()->addRow(tr("Parent:"), parentCombo);
    form()->addRow(tr("Description:"), descriptionField());
    form()->addRow(tr("Visibility:"), visibilitySelector());
    form()->addRow(tr("StrokeColour:"), colourButtons[0]);
    form()->addRow(tr("FillColour:"), colourButtons[1]);
    finishLayout([this] { onAccepted(); });
}

ObjectType *NewObjectTypeDialog::selectedParent() const
{
    const int index = parentCombo->currentIndex();
    return index >= 0 && index < candidates.size() ? candidates.at(index) : nullptr;
}

void NewObjectTypeDialog::pickColour(int which)
{
    static const char *const kTitles[] = {"Stroke Colour", "Fill Colour"};
    const QColor chosen = QColorDialog::getColor(colours[which], this, tr(kTitles[which]));
    // A cancelled colour dialog returns an invalid colour; the old one then stays and is not
    // marked as picked.
    if (!chosen.isValid())
        return;
    colours[which] = chosen;
    // From now on followParent() leaves this colour alone.
    picked[which] = true;
    restyleColour(which);
}

void NewObjectTypeDialog::restyleColour(int which)
{
    // HexRgb leaves out the alpha, so the swatch is drawn opaque while colours[which] keeps its
    // alpha for saving.
    colourButtons[which]->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #888;").arg(colours[which].name(QColor::HexRgb)));
}

// Each colour is judged by itself: after picking a stroke, a change of parent still replaces the
// fill. The top level gives white.
void NewObjectTypeDialog::followParent(int index)
{
    ObjectType *parentType = index >= 0 && index < candidates.size() ? candidates.at(index) : nullptr;
    const int stored[2] = {parentType ? parentType->strokeColour() : 0, parentType ? parentType->fillColour() : 0};
    for (int which = 0; which < 2; ++which) {
        if (picked[which])
            continue;
        colours[which] = parentType ? argbColour(stored[which]) : QColor(Qt::white);
        restyleColour(which);
    }
}

void NewObjectTypeDialog::onAccepted()
{
    const QString name = nameField()->text().trimmed();
    if (name.isEmpty()) {
        refuseName(tr("Name Required"), tr("Please enter a name for the object type."), false);
        return;
    }
    ObjectType *chosenParent = selectedParent();
    const double visibility = visibilitySelector()->value();
    const int stroke = colourArgb(colours[0]);
    const int fill = colourArgb(colours[1]);
    const QString duplicate =
        tr("An object type named \"%1\" already exists under the same parent. Please choose a different name.");
    // The fields of the edited type, or of the last level made.
    auto write = [&](DocumentObject *object) {
        // Runs inside the undo step and reads `chosenParent` by reference, so it sees the
        // correction made further down in the edit branch.
        auto *type = dynamic_cast<ObjectType *>(object);
        if (!type)
            return false;
        // `edited` is null when creating, so a new type skips this and keeps the name and parent
        // that addObjectTypePath() gave it.
        if (type == edited) {
            type->setName(name);
            if (type->parentType() != chosenParent)
                type->parentLink().setLink(chosenParent);
        }
        type->setDescription(descriptionField()->text());
        type->setVisibility(visibility);
        type->setStrokeColour(stroke);
        type->setFillColour(fill);
        return true;
    };

    if (edited) {
        if (name.contains(QLatin1Char('-'))) {
            refuseName(tr("Invalid Name"),
                       tr("Names cannot contain \"-\" (it separates hierarchy levels). Use the Parent field to "
                          "move this object type."),
                       true);
            return;
        }
        // The list already leaves these out; this second test keeps the hierarchy free of cycles
        // by falling back to the present parent.
        if (chosenParent == edited || (chosenParent && edited->isAncestorOf(chosenParent)))
            chosenParent = edited->parentType();
        // The type itself is left out, or saving it without a new name would count as a clash.
        if (siblingNameExists(doc, chosenParent, name, edited)) {
            refuseName(tr("Name Already In Use"), duplicate.arg(name), true);
            return;
        }
        made = static_cast<ObjectType *>(runItemStep(doc, tr("Edit Object Type"), edited, nullptr, write));
        accept();
        return;
    }

    // The duplicate test must look where the last level will land. For "A-B-C" under P it finds A
    // below P, then B below A, and then looks for C among the children of B.
    const QStringList levels = pathLevels(name);
    const ObjectType *owner = chosenParent;
    // A single level needs no walk, since its parent is already known; a longer path can be
    // followed only with a registry.
    bool test = levels.size() == 1 || sceneRegistry;
    for (int i = 0; test && i + 1 < levels.size(); ++i) {
        const ObjectType *next = nullptr;
        for (ObjectType *type : sceneRegistry->objectTypes())
            if (type->parentType() == owner && type->name() == levels.at(i))
                next = type;
        // A missing level will be newly made and so has no children yet, which means the last
        // level cannot clash.
        if (!next)
            test = false;
        owner = next;
    }
    if (test && siblingNameExists(doc, owner, levels.last(), nullptr)) {
        refuseName(tr("Name Already In Use"), duplicate.arg(levels.last()), true);
        return;
    }
    made = static_cast<ObjectType *>(runItemStep(
        doc, tr("New Object Type"), nullptr, [&] { return doc->addObjectTypePath(name, chosenParent); }, write));
    accept();
}

} // namespace VRO
