#pragma once

#include <QWidget>
#include <cstdint>

namespace Ui {
class TProgressForm;
}

// The shared progress and abort window. Long operations show it with a caption of their own and
// disable the main window; "Stop" only hides it, and the running operation takes a hidden window
// as the user's request to stop.
class TProgressForm : public QWidget
{
    Q_OBJECT
public:
    explicit TProgressForm(QWidget *parent = nullptr);
    ~TProgressForm() override;

    Ui::TProgressForm *const ui;

    // The gauge that a transfer moves: Gauge2 while it is shown, else Gauge1.
    void SetMaxValue(int32_t value);
    void SetProgress(int32_t value);
    void Repaint();
    bool Visible() const;

    // "Stop".
    void BitBtn1Click();
};

extern TProgressForm *ProgressForm;
