/*
 * Converts between a weekday mask, the seven check boxes and a text of day digits. SETMASK and
 * NASTAVSTR load both the boxes and MaskaDnu; OK reads the boxes back into MaskaDnu before
 * accepting. The static helpers convert between mask and text without opening the dialog.
 */
#include "app/windows/VyberDnuUnit.h"

#include "ui_VyberDnuUnit.h"

TVyberDnuForm *VyberDnuForm = nullptr;

namespace {

constexpr int DayCount = 7;

} // namespace

TVyberDnuForm::TVyberDnuForm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TVyberDnuForm)
{
    ui->setupUi(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TVyberDnuForm::BitBtn1Click);
}

TVyberDnuForm::~TVyberDnuForm()
{
    delete ui;
}

std::array<QCheckBox *, 7> TVyberDnuForm::dayBoxes() const
{
    return {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3, ui->CheckBox4, ui->CheckBox5, ui->CheckBox6, ui->CheckBox7};
}

void TVyberDnuForm::NASTAVSTR(const QString &text)
{
    SETMASK(daysMask(text));
}

void TVyberDnuForm::SETMASK(int32_t mask)
{
    MaskaDnu = mask;
    const auto boxes = dayBoxes();
    for (int day = 0; day < DayCount; ++day)
        boxes[size_t(day)]->setChecked((mask >> day) & 1);
}

void TVyberDnuForm::BitBtn1Click()
{
    // The mask is rebuilt from zero, so a box cleared since the last SETMASK drops its bit.
    MaskaDnu = 0;
    const auto boxes = dayBoxes();
    for (int day = 0; day < DayCount; ++day)
        if (boxes[size_t(day)]->isChecked())
            MaskaDnu |= 1 << day;
    accept();
}

int32_t TVyberDnuForm::daysMask(const QString &text)
{
    int32_t mask = 0;
    for (int day = 0; day < DayCount; ++day)
        if (text.contains(QChar(u'1' + day)))
            mask |= 1 << day;
    return mask;
}

QString TVyberDnuForm::daysText(int32_t mask)
{
    QString text;
    for (int day = 0; day < DayCount; ++day)
        if ((mask >> day) & 1)
            text += QChar(u'1' + day);
    return text;
}
