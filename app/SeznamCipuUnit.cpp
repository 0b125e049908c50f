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

void TSeznamCipuForm::PRIDEJDOKARET(int32_t type, const QString &hwid, const QString &name)
{
    // The list's grid comes with the chip list's own behaviour.
    Q_UNUSED(type);
    Q_UNUSED(hwid);
    Q_UNUSED(name);
}
