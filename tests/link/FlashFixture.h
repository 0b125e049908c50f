#pragma once
// Helpers of the FLASH transfer tests: a reader ready for transfers and a progress window that records.

#include "SimLine.h"

#include "link/crypt.h"

#include <random>

// The simulated reader with a random image, in configuration mode, logged in at the given level.
inline ReaderSim::Flash prepareReader(SimLine &line, uint8_t level, uint32_t seed = 1)
{
    std::mt19937 random(seed);
    ReaderSim::Flash image;
    for (uint8_t &b : image)
        b = uint8_t(random());
    const char password[] = "heslo";
    std::copy(password, password + 6, image.begin() + ReaderSim::PASSWORD_OFFSET);
    line->setFlash(image);
    line->setAccessLevel(level);
    std::copy(image.begin(), image.begin() + 256, CODETABLE.begin());
    if (!identifyAndEnterConfiguration() || logIn("heslo") != level)
        qFatal("the simulated reader is not ready");
    line->clearReceived();
    return image;
}

// Records what the transfers do to the gauge; hides itself ("Stop") after stopAfter progress updates.
class RecordingProgress : public TFlashProgress
{
public:
    void SetMaxValue(int32_t value) override { calls << QString("max %1").arg(value); }
    void SetProgress(int32_t value) override
    {
        calls << QString("pos %1").arg(value);
        if (++updates == stopAfter)
            visible = false;
    }
    void Repaint() override { calls << "repaint"; }
    bool Visible() const override { return visible; }

    QStringList calls;
    int stopAfter = -1;
    int updates = 0;
    bool visible = true;
};
