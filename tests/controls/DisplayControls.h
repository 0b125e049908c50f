#pragma once
// The display controls (gauges, lamps, meter, switches) by class name, for the tests that go through
// all of them alike.

#include "controls/Gauges.h"
#include "controls/Meters.h"
#include "controls/Switches.h"

#include <QStringList>
#include <QWidget>

inline QStringList displayControlClasses()
{
    return {QStringLiteral("TGauge"),       QStringLiteral("TGauge3D"),       QStringLiteral("TLED"),
            QStringLiteral("TLEDLabel"),    QStringLiteral("TAnalogMeter"),   QStringLiteral("TImageSwitch"),
            QStringLiteral("TLeverSwitch"), QStringLiteral("TPushPullSwitch")};
}

// A new control of the class, with a caption where it has one so that some text is drawn.
inline QWidget *makeDisplayControl(const QString &name, QWidget *parent)
{
    if (name == QLatin1String("TGauge")) {
        auto *gauge = new TGauge(parent);
        gauge->SetProgress(40);
        return gauge;
    }
    if (name == QLatin1String("TGauge3D")) {
        auto *gauge = new TGauge3D(parent);
        gauge->SetProgress(40);
        return gauge;
    }
    if (name == QLatin1String("TLED"))
        return new TLED(parent);
    if (name == QLatin1String("TLEDLabel")) {
        auto *led = new TLEDLabel(parent);
        led->SetCaption(QStringLiteral("Zapnuto"));
        return led;
    }
    if (name == QLatin1String("TAnalogMeter")) {
        auto *meter = new TAnalogMeter(parent);
        meter->SetCaption(QStringLiteral("V"));
        meter->SetPosition(2);
        return meter;
    }
    if (name == QLatin1String("TImageSwitch"))
        return new TImageSwitch(parent);
    if (name == QLatin1String("TLeverSwitch"))
        return new TLeverSwitch(parent);
    if (name == QLatin1String("TPushPullSwitch"))
        return new TPushPullSwitch(parent);
    return nullptr;
}
