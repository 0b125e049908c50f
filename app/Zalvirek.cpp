/*
 * Builds the card wizard dialog's controls from its form definition when constructed and frees
 * them when destroyed.
 */
#include "Zalvirek.h"

#include "ui_Zalvirek.h"

// The shared instance, null until assigned.
TPruvodceVytvorenimKartyForm *PruvodceVytvorenimKartyForm = nullptr;

TPruvodceVytvorenimKartyForm::TPruvodceVytvorenimKartyForm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TPruvodceVytvorenimKartyForm)
{
    ui->setupUi(this);
}

TPruvodceVytvorenimKartyForm::~TPruvodceVytvorenimKartyForm()
{
    delete ui;
}
