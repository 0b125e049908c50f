#pragma once
// The four kinds of the program's files and the buttons that save and open them, for the file checks.

#include "KardimoPN512Unit.h"
#include "SeznamCipuUnit.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_SeznamCipuUnit.h"

#include <QPushButton>

enum Kind { Configuration, CodeTable, Names, ChipList };

// Clicks the button that saves (or opens) a file of the kind; the chip list's export only saves.
inline void pressFileButton(Kind kind, bool save)
{
    Ui::TKardimoPN512Form *ui = KardimoPN512Form->ui;
    switch (kind) {
    case Configuration: (save ? ui->SaveButton : ui->OpenButton)->click(); break;
    case CodeTable: (save ? ui->SaveSTBtn : ui->LoadSTBtn)->click(); break;
    case Names: (save ? ui->UlozitPovoleniBtn : ui->NacitstPovoleniBtn)->click(); break;
    case ChipList: SeznamCipuForm->ui->SaveBtn->click(); break;
    }
}
