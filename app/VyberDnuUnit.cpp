/*
 * Builds the weekday picker's controls from its form definition and frees them on destruction.
 */
#include "VyberDnuUnit.h"

#include "ui_VyberDnuUnit.h"

TVyberDnuForm *VyberDnuForm = nullptr;

TVyberDnuForm::TVyberDnuForm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TVyberDnuForm)
{
    ui->setupUi(this);
}

TVyberDnuForm::~TVyberDnuForm()
{
    delete ui;
}
