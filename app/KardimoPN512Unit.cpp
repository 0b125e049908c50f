/*
 * Builds the main window's controls from its form definition when it is constructed and frees them
 * when it is destroyed.
 */
#include "KardimoPN512Unit.h"

#include "ui_KardimoPN512Unit.h"

TKardimoPN512Form *KardimoPN512Form = nullptr;

TKardimoPN512Form::TKardimoPN512Form(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TKardimoPN512Form)
{
    ui->setupUi(this);
}

TKardimoPN512Form::~TKardimoPN512Form()
{
    delete ui;
}
