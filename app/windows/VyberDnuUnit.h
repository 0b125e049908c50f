#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;

namespace Ui {
class TVyberDnuForm;
}

// The weekday picker: seven check boxes for the days on which entry is allowed, Monday to Sunday.
// "OK" ends it with the OK result; the close box ends it without.
class TVyberDnuForm : public QDialog
{
    Q_OBJECT
public:
    explicit TVyberDnuForm(QWidget *parent = nullptr);
    ~TVyberDnuForm() override;

    Ui::TVyberDnuForm *const ui;

    // Bit i: day i + 1 is allowed (bit 0 Monday .. bit 6 Sunday); bits 7 and up are 0.
    int32_t MaskaDnu = 0;

    // The days whose digit 1..7 stands anywhere in the text.
    void NASTAVSTR(const QString &text);
    // The mask into MaskaDnu and the check boxes.
    void SETMASK(int32_t mask);
    // "OK": the check boxes into MaskaDnu.
    void BitBtn1Click();

    // The digits of the days set in mask, in ascending order.
    static QString daysText(int32_t mask);
    // The days whose digit 1..7 stands anywhere in the text (other characters do not count).
    static int32_t daysMask(const QString &text);

private:
    std::array<QCheckBox *, 7> dayBoxes() const;
};

extern TVyberDnuForm *VyberDnuForm;
