#pragma once
// The four kinds of the program's files and the buttons that save and open them, for the file checks.

#include "AppFixture.h"
#include "app/chiplist/SeznamCipuUnit.h"
#include "app/windows/KardimoPN512Unit.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_SeznamCipuUnit.h"

#include "link/crypt.h"

#include <QPushButton>

#include <memory>
#include <utility>

enum Kind { Configuration, CodeTable, Names, ChipList };

// The kinds that are saved (all four) and opened (all but the chip list's export), with their rows' names.
inline const std::pair<Kind, const char *> savedKinds[] = {
    {Configuration, "configuration"}, {CodeTable, "code table"}, {Names, "names"}, {ChipList, "chip list"}};
inline const std::pair<Kind, const char *> openedKinds[] = {
    {Configuration, "configuration"}, {CodeTable, "code table"}, {Names, "names"}};

// The program's windows for a check of its files: a code table of known bytes and one chip in the list,
// so that every kind has something to save.
inline std::unique_ptr<AppFixture> windowsWithFilesToSave()
{
    CODETABLE.fill(0x5A);
    auto windows = std::make_unique<AppFixture>();
    SeznamCipuForm->PRIDEJDOKARET(1, QStringLiteral("04A1B2C3"), QStringLiteral("Eva"));
    return windows;
}

// Clicks the button that saves (or opens) a file of the kind; the chip list's export only saves.
inline void pressFileButton(Kind kind, bool save)
{
    Ui::TKardimoPN512Form *ui = KardimoPN512Form->ui;
    switch (kind) {
    case Configuration:
        (save ? ui->SaveButton : ui->OpenButton)->click();
        break;
    case CodeTable:
        (save ? ui->SaveSTBtn : ui->LoadSTBtn)->click();
        break;
    case Names:
        (save ? ui->UlozitPovoleniBtn : ui->NacitstPovoleniBtn)->click();
        break;
    case ChipList:
        SeznamCipuForm->ui->SaveBtn->click();
        break;
    }
}
