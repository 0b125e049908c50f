#pragma once

#include <QDialog>

namespace Ui {
class TPruvodceVytvorenimKartyForm;
}

// The card wizard: leads the user page by page through a new access record on a chip.
class TPruvodceVytvorenimKartyForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPruvodceVytvorenimKartyForm(QWidget *parent = nullptr);
    ~TPruvodceVytvorenimKartyForm() override;

    Ui::TPruvodceVytvorenimKartyForm *const ui;
};

extern TPruvodceVytvorenimKartyForm *PruvodceVytvorenimKartyForm;
