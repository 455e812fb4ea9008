#pragma once

#include "ui/organisation/OrganisationItemDialog.h"

namespace VRO {

class Department;

// Creates a department (none given) or edits one, in one undo step.
class NewDepartmentDialog : public OrganisationItemDialog
{
    Q_OBJECT

public:
    NewDepartmentDialog(Document *document, Department *department, QWidget *parent = nullptr);

    Department *resultDepartment() const { return made; }

public slots:
    void onAccepted();

private:
    Document *doc = nullptr;
    Department *edited = nullptr;
    Department *made = nullptr;
};

} // namespace VRO
