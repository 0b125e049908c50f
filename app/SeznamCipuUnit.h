#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

namespace Ui {
class TSeznamCipuForm;
}

// The chip list: chips read from the reader (type, ID, holder), kept for the whole run.
class TSeznamCipuForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSeznamCipuForm(QWidget *parent = nullptr);
    ~TSeznamCipuForm() override;

    Ui::TSeznamCipuForm *const ui;

    // Adds a chip (its type code, hexadecimal ID and holder's name) unless its ID is listed, and selects
    // its row.
    void PRIDEJDOKARET(int32_t cardType, const QString &HWID, const QString &holderName);

    // Asks the reader for the last chip put on it (logging in with the main window's password, within
    // half a second, without a message of its own). True with the chip's type code and hexadecimal ID;
    // false with the ID empty and the type unchanged.
    bool ZISKEJIDCIPU(int32_t &type, QString &id);
};

extern TSeznamCipuForm *SeznamCipuForm;
