#pragma once

#include <QDialog>

namespace Ui {
class TVyberDnuForm;
}

// The weekday picker: seven check boxes for the days on which entry is allowed.
class TVyberDnuForm : public QDialog
{
    Q_OBJECT
public:
    explicit TVyberDnuForm(QWidget *parent = nullptr);
    ~TVyberDnuForm() override;

    Ui::TVyberDnuForm *const ui;
};

extern TVyberDnuForm *VyberDnuForm;
