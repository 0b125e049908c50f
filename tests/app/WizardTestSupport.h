#pragma once
// What the card wizard's tests share: the wizard shown with fields that every page accepts, the walk to
// its last page, and a command run to its end.

#include "ChipTestSupport.h"
#include "app/wizard/Zalvirek.h"
#include "platform/RadioGroup.h"
#include "ui_Zalvirek.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabWidget>

inline TPruvodceVytvorenimKartyForm *wizard()
{
    return PruvodceVytvorenimKartyForm;
}
inline Ui::TPruvodceVytvorenimKartyForm *wui()
{
    return PruvodceVytvorenimKartyForm->ui;
}

// 30 bytes: the chip takes 24 of them.
inline const QString WizardHolderName = QStringLiteral("Jaroslava Novotna-Dvorakova 12");

// The wizard shown as the main window opens it: at the reader's address.
inline void showWizard()
{
    wizard()->AdresaZarizeni = UART_DEVID;
    wizard()->show();
}

// The wizard shown with fields every page accepts.
inline void openWizard(bool desfire)
{
    (desfire ? wui()->TypDesfireRB : wui()->TypMifareRB)->setChecked(true);
    wui()->CisloAplikaceEdit->setText(QStringLiteral("1"));
    wui()->OdHodEdit->setText(QStringLiteral("6"));
    wui()->OdMinEdit->setText(QStringLiteral("30"));
    wui()->DoHodEdit->setText(QStringLiteral("24"));
    wui()->DoMinEdit->setText(QStringLiteral("0"));
    wui()->RozsahOdEdit->setText(QStringLiteral("300"));
    wui()->RozsahDoEdit->setText(QStringLiteral("65535"));
    wui()->PovoleneDnyEdit->setText(QStringLiteral("17"));
    wui()->PevnaCipMemo->setPlainText(QStringLiteral("PEVNA"));
    wui()->JmenoEdit->setText(WizardHolderName);
    showWizard();
}

// The pages walked with "Další" from the first to "Vytvoření".
inline bool walkToTheEnd()
{
    wui()->PageControl1->setCurrentIndex(0);
    for (int i = 0; i < 10 && wui()->PageControl1->currentWidget() != wui()->VytvoreniSheet; ++i)
        wui()->DalsiBtn->click();
    return wui()->PageControl1->currentWidget() == wui()->VytvoreniSheet;
}

// Clicks a command button and waits until the command has ended (a command without an answer is given
// up after ten seconds).
inline bool runCommand(QPushButton *button)
{
    button->click();
    return QTest::qWaitFor([] { return wizard()->PrikazKod == 0 && wizard()->isEnabled(); }, 14000);
}

// A key memo set to the bytes in the hexadecimal form.
inline void setHexKey(QPlainTextEdit *memo, RadioGroup *group, const Bytes &key)
{
    QStringList pairs;
    for (uint8_t b : key)
        pairs << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    group->setItemIndex(1);
    memo->setPlainText(pairs.join(QLatin1Char(' ')));
}
