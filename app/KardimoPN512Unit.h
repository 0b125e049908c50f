#pragma once

#include <QWidget>

namespace Ui {
class TKardimoPN512Form;
}

class TKardimoPN512Form : public QWidget
{
    Q_OBJECT
public:
    explicit TKardimoPN512Form(QWidget *parent = nullptr);
    ~TKardimoPN512Form() override;

private:
    Ui::TKardimoPN512Form *ui;
};

extern TKardimoPN512Form *KardimoPN512Form;
