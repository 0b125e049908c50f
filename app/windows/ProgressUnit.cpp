/*
 * Passes a transfer's progress to whichever gauge is shown, and lets Stop end a wait by hiding the
 * window so that Visible turns false. ShowChipWait hides Gauge2, which sends every later
 * SetMaxValue and SetProgress to Gauge1 until something shows Gauge2 again.
 */
#include "app/windows/ProgressUnit.h"

#include "ui_ProgressUnit.h"

#include <QIcon>
#include <QPixmap>

TProgressForm *ProgressForm = nullptr;

namespace {

// The stop sign keeps its normal and its disabled look side by side in one 32 x 16 picture.
QIcon stopSignIcon()
{
    const QPixmap both(QStringLiteral(":/app/icons/stop.png"));
    // For the 32-pixel-wide picture, half is 16: columns 0 to 15 give the normal look and columns
    // 16 to 31 the disabled one, which fits the 16 x 16 icon size set in the constructor.
    const int half = both.width() / 2;
    QIcon icon;
    icon.addPixmap(both.copy(0, 0, half, both.height()), QIcon::Normal);
    icon.addPixmap(both.copy(half, 0, half, both.height()), QIcon::Disabled);
    return icon;
}

} // namespace

TProgressForm::TProgressForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TProgressForm)
{
    ui->setupUi(this);
    move(486, 155);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    ui->BitBtn1->setIcon(stopSignIcon());
    ui->BitBtn1->setIconSize(QSize(16, 16));
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TProgressForm::BitBtn1Click);
}

TProgressForm::~TProgressForm()
{
    delete ui;
}

void TProgressForm::SetMaxValue(int32_t value)
{
    (ui->Gauge2->isVisible() ? ui->Gauge2 : ui->Gauge1)->SetMaxValue(value);
}

void TProgressForm::SetProgress(int32_t value)
{
    (ui->Gauge2->isVisible() ? ui->Gauge2 : ui->Gauge1)->SetProgress(value);
}

void TProgressForm::Repaint()
{
    repaint();
}

bool TProgressForm::Visible() const
{
    return isVisible();
}

void TProgressForm::ShowChipWait(int32_t windowMs)
{
    setWindowTitle(QStringLiteral("Přiložte čip"));
    ui->Gauge2->hide();
    // Progress goes to 0 before the new maximum is set, so the gauge starts empty whatever the
    // last wait left on it.
    ui->Gauge1->SetProgress(0);
    ui->Gauge1->SetMaxValue(windowMs);
    show();
}

void TProgressForm::BitBtn1Click()
{
    hide();
}
