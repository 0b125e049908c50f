#pragma once

#include "link/hardware.h"

#include <QWidget>
#include <cstdint>

namespace Ui {
class TProgressForm;
}

// The shared progress and abort window; the FLASH transfers of the link reach it as their progress. Long operations
// show it with a caption of their own and disable the main window; "Stop" only hides it, and the running operation
// takes a hidden window as the user's request to stop.
class TProgressForm : public QWidget, public TFlashProgress
{
    Q_OBJECT
public:
    explicit TProgressForm(QWidget *parent = nullptr);
    ~TProgressForm() override;

    Ui::TProgressForm *const ui;

    // The gauge that a transfer moves: Gauge2 while it is shown, else Gauge1.
    void SetMaxValue(int32_t value) override;
    void SetProgress(int32_t value) override;
    // Draws the window at once (a transfer calls it between blocks).
    void Repaint() override;
    // False once the user pressed "Stop".
    bool Visible() const override;

    // Shows the window as the wait of a chip command, "Přiložte čip": Gauge1 alone, from 0 to the
    // command's time window in milliseconds.
    void ShowChipWait(int32_t windowMs);

    // "Stop".
    void BitBtn1Click();
};

extern TProgressForm *ProgressForm;
