#include "SeznamCipuUnit.h"

#include "ui_SeznamCipuUnit.h"

TSeznamCipuForm *SeznamCipuForm = nullptr;

TSeznamCipuForm::TSeznamCipuForm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TSeznamCipuForm)
{
    ui->setupUi(this);
}

TSeznamCipuForm::~TSeznamCipuForm()
{
    delete ui;
}
