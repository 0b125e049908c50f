#pragma once

#include <QDialog>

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
};

extern TSeznamCipuForm *SeznamCipuForm;
