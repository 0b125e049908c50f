/*
 * Builds the chip-list dialog's controls from its form definition on construction and frees them
 * on destruction.
 */
#include "SeznamCipuUnit.h"

#include "ui_SeznamCipuUnit.h"

// The shared instance, null until something assigns it.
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

void TSeznamCipuForm::PRIDEJDOKARET(int32_t cardType, const QString &HWID, const QString &holderName)
{
    Q_UNUSED(cardType);
    Q_UNUSED(HWID);
    Q_UNUSED(holderName);
}
