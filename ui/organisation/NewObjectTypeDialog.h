#pragma once

#include "ui/organisation/OrganisationItemDialog.h"

#include <QColor>
#include <QList>

class QComboBox;

namespace VRO {

class ObjectType;
class Scene;

// True when a type other than `leftOut` under `parent` (null: the top level)
// is named exactly `name`.
bool siblingNameExists(const Document *document, const ObjectType *parent, const QString &name,
                       const ObjectType *leftOut);
// "New Object Type", or with the lowest free number, among `parent`'s children.
QString uniqueDefaultObjectTypeName(const Document *document, const ObjectType *parent);

// Creates an object type (a typed "A-B" path makes the missing levels) or
// edits one, moving it under another parent, in one undo step.
class NewObjectTypeDialog : public OrganisationItemDialog
{
    Q_OBJECT

public:
    NewObjectTypeDialog(Document *document, Scene *scene, ObjectType *type, ObjectType *defaultParent,
                        QWidget *parent = nullptr);

    ObjectType *selectedParent() const;
    ObjectType *resultType() const { return made; }
    QComboBox *parentList() const { return parentCombo; }
    QPushButton *strokeButton() const { return colourButtons[0]; }
    QPushButton *fillButton() const { return colourButtons[1]; }
    QColor strokeColour() const { return colours[0]; }
    QColor fillColour() const { return colours[1]; }

public slots:
    void onAccepted();

private:
    void pickColour(int which);
    void restyleColour(int which);
    void followParent(int index);

    Document *doc = nullptr;
    Scene *sceneRegistry = nullptr;
    ObjectType *edited = nullptr;
    ObjectType *made = nullptr;
    QList<ObjectType *> candidates;
    QComboBox *parentCombo = nullptr;
    QPushButton *colourButtons[2] = {};
    QColor colours[2] = {Qt::white, Qt::white};
    bool picked[2] = {false, false};
};

} // namespace VRO
