/*
 * Fills the controls of the main window's configuration pages with values that pass its check, one
 * field or cell at a time. It needs KardimoPN512Form to exist already.
 */
#include "ValidConfig.h"

#include "app/windows/KardimoPN512Unit.h"
#include "ui_KardimoPN512Unit.h"

#include "platform/RadioGroup.h"

void fillValidConfiguration()
{
    Ui::TKardimoPN512Form &ui = *KardimoPN512Form->ui;
    ui.IDEdit->setText(QStringLiteral("17"));
    ui.OznamovatEdit->setText(QStringLiteral("5"));
    ui.TypOznameniCB->setCurrentIndex(2);
    ui.ZpravaZJednotkyCB->setCurrentIndex(1);
    ui.CasReleEdit->setText(QStringLiteral("2.5"));
    ui.PristupZamkuCB->setCurrentIndex(1);
    ui.HlasitostEdit->setText(QStringLiteral("200"));
    ui.AutoBeepEdit->setText(QStringLiteral("0.5"));
    ui.NahradaCB->setCurrentIndex(6);
    ui.ZmenaDelkyEdit->setText(QStringLiteral("8"));
    ui.SifrovaniCB->setCurrentIndex(1);
    ui.UsporadaniEdit->setText(QStringLiteral("1,2,3,4,5,6,7,8"));
    ui.sndOpenEdit->setText(QStringLiteral("1"));
    ui.sndDeniedEdit->setText(QStringLiteral("2"));
    ui.sndAutoOpenEdit->setText(QStringLiteral("3"));
    ui.DefaultLEDCB->setCurrentIndex(2);
    ui.OdeslatIDCB->setChecked(true);
    ui.HesloEdit->setText(QStringLiteral("tajne"));
    ui.PopisEdit->setText(QStringLiteral("Vchod sever"));
    ui.ZmenaLEDEdit->setText(QStringLiteral("1,2,3"));
    ui.OvereniOteviraCB->setChecked(true);
    const QList<QLineEdit *> devices = {ui.ZarizeniEdit1, ui.ZarizeniEdit2, ui.ZarizeniEdit3, ui.ZarizeniEdit4,
                                        ui.ZarizeniEdit5, ui.ZarizeniEdit6, ui.ZarizeniEdit7, ui.ZarizeniEdit8};
    // The eight device fields get 10 to 17, in order.
    for (int k = 0; k < 8; ++k)
        devices[k]->setText(QString::number(10 + k));
    ui.PrikazCB3->setCurrentIndex(7);
    ui.ZpravaOtevreniEdit->setText(QStringLiteral("04 01 FF 06 00 0A"));
    // The close message is left empty on purpose; the open message above it is given as spaced hex
    // pairs.
    ui.ZpravaZavreniEdit->setText(QString());
    ui.OpenByteIDEdit->setText(QStringLiteral("2A"));
    // This value is lower case hex, while OpenByteIDEdit uses upper case.
    ui.OpenByteValueEdit->setText(QStringLiteral("ff"));
    ui.SifrovaneOtevreniEdit->setText(QStringLiteral("9"));
    ui.CardAddressEdit->setText(QStringLiteral("4"));
    ui.DesfireAppIDEdit->setText(QStringLiteral("66051"));
    ui.DesfireFileNoEdit->setText(QStringLiteral("1"));
    ui.AuthenticationSchemeCB->setCurrentIndex(2);
    ui.AuthenticationKeyCB->setCurrentIndex(3);
    ui.KeyNoEdit->setText(QStringLiteral("0"));
    // CardKeyType at item 0 and PevnaCastType at item 1 pick different forms for their memos.
    ui.CardKeyType->setItemIndex(0);
    ui.CardKeyMemo->setPlainText(QStringLiteral("klic"));
    ui.PevnaCastType->setItemIndex(1);
    ui.PevnaCastMemo->setPlainText(QStringLiteral("01 02 03"));
    ui.DelkaDatEdit->setText(QStringLiteral("16"));
    ui.O_CisloEdit->setText(QStringLiteral("65535"));
    // Cells are set in grid row 1 at columns 1, 9 and 120, so the permissions hold entries at both
    // ends of the range.
    ui.PovoleniSG->SetCells(1, 1, QStringLiteral("1"));
    ui.PovoleniSG->SetCells(1, 9, QStringLiteral("1"));
    ui.PovoleniSG->SetCells(1, 120, QStringLiteral("1"));
}
