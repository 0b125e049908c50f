#pragma once
// What the user is told where "Zapsat" was stopped after the reader had been asked to take the new
// configuration, or "Přístup" after it had been asked to restore its factory configuration: what the reader
// may now hold, never a failure of a change that may have happened.

#include <QString>

namespace transferoutcome {

// The button that shows what the reader holds.
inline QString readButton()
{
    return QStringLiteral("Přečíst");
}

inline QString checkTheReader()
{
    return QStringLiteral("Konfiguraci čtečky ověřte tlačítkem „") + readButton() + QStringLiteral("“.");
}

// Stopped while the reader's answer to the completion was awaited: it may have taken the image.
inline QString completionMayHaveBeenTaken()
{
    return QStringLiteral("Zápis byl zastaven při svém dokončení. ") +
           QStringLiteral("Čtečka mohla novou konfiguraci přesto převzít. ") + checkTheReader();
}

// Stopped while the image was read back: the reader confirmed that it took it, the program did not see it.
inline QString takenNotVerified()
{
    return QStringLiteral("Čtečka potvrdila převzetí nové konfigurace, její ověření bylo zastaveno. ") +
           checkTheReader();
}

// "Přístup" stopped while the reader's answer to the factory configuration was awaited: it may have
// restored it (and so cleared its code table).
inline QString recoveryMayHaveReset()
{
    return QStringLiteral("Zpřístupnění bylo zastaveno. ") +
           QStringLiteral("Čtečka mohla výchozí konfiguraci přesto nastavit a šifrovací tabulku vymazat.");
}

} // namespace transferoutcome
