#pragma once
// What the user is told where the program cannot know what a chip command did to the chip: the start
// command went more than once and an error came (the first run may have done it all), or the time window
// ended without the answer although the chip may have been there. The main window and the card wizard use
// the same texts.

#include "link/protocol.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace chipoutcome {

// The buttons that show what a chip holds.
inline QString readChipButton()
{
    return QStringLiteral("Přečíst čip");
}
inline QString verifyChipButton()
{
    return QStringLiteral("Ověřit čip");
}

// Whether the chip command changes the chip (identifying the chip and reading its name or record do not).
inline bool changesTheChip(int32_t code)
{
    return code != protocol::ChipIdentify && code != protocol::ChipReadName && code != protocol::ChipReadRecord;
}

// The sentence that the chip may have carried the command out, with the button that shows its state.
inline QString mayHaveBeenCarriedOut(const QString &checkButton)
{
    return QStringLiteral("Čip mohl příkaz přesto provést. Stav čipu ověřte tlačítkem „") + checkButton +
           QStringLiteral("“.");
}

// The time window of a command that changes the chip ended without the chip's answer.
inline QString noAnswerFromTheChip(const QString &checkButton)
{
    return QStringLiteral("Odpověď čipu nepřišla. ") + mayHaveBeenCarriedOut(checkButton);
}

// An error answer to command code sent more than once: when it changes the chip, the first run may have
// done it all, and the text says so.
inline QString afterRepeatedStart(const QString &text, int32_t code, int32_t sends, const QString &checkButton)
{
    if (sends <= 1 || !changesTheChip(code))
        return text;
    return text + QStringLiteral("\r\n") + mayHaveBeenCarriedOut(checkButton);
}

// The reader did not acknowledge the cancel of a command that waits for a chip.
inline QString cancelNotConfirmed()
{
    return QStringLiteral("Čtečka nepotvrdila zrušení příkazu čipu, čip přiložený později může být ještě změněn.");
}

// Every way a command armed on the reader ends without its answer (Stop, the time window over, a line
// that hung up, a window closed, the program ended) is told with the same sentences: that the chip may
// have carried out a command that changes it, and that the reader did not confirm the cancel.
inline QString withoutAnswer(const QString &lead, int32_t code, bool cancelled, const QString &checkButton)
{
    QStringList lines;
    if (!lead.isEmpty())
        lines << lead;
    if (code != 0 && changesTheChip(code))
        lines << mayHaveBeenCarriedOut(checkButton);
    if (!cancelled)
        lines << cancelNotConfirmed();
    return lines.join(QStringLiteral("\r\n"));
}

// "Stop" without the command's answer; empty for a read whose cancel the reader took.
inline QString stopped(int32_t code, bool cancelled, const QString &checkButton)
{
    return withoutAnswer(QString(), code, cancelled, checkButton);
}

// The time window over (or the line lost) without the answer; empty for a read whose cancel was taken.
inline QString windowOver(int32_t code, bool cancelled, const QString &checkButton)
{
    QStringList lines;
    if (code != 0 && changesTheChip(code))
        lines << noAnswerFromTheChip(checkButton);
    if (!cancelled)
        lines << cancelNotConfirmed();
    return lines.join(QStringLiteral("\r\n"));
}

// The command was sent sends times and never acknowledged: one of the tries may have reached the reader
// and armed it (cancelled: whether the reader took the cancel sent after them).
inline QString notAcknowledged(const QString &text, int32_t code, int32_t sends, bool cancelled,
                               const QString &checkButton)
{
    if (sends == 0)
        return text;
    return withoutAnswer(text, code, cancelled, checkButton);
}

// A chain ("Vytvořit čip") stopped after it had changed the blank chip's card key.
inline QString cardKeyChanged()
{
    return QStringLiteral("Klíč karty už byl změněn na přístupový klíč z porovnávání, čip už není prázdný.");
}

// A chain identified a chip before writing it, and the chip the reader had last afterwards is another one:
// which of them was written is not known, and neither is listed.
inline QString anotherChipPutOn(const QString &identified, const QString &lastChip, const QString &checkButton)
{
    return QStringLiteral("Na čtečku byl mezitím přiložen jiný čip (rozpoznán ") + identified +
           QStringLiteral(", naposledy přiložen ") + lastChip +
           QStringLiteral("), do seznamu nebyl přidán žádný čip. Který čip byl zapsán, ověřte tlačítkem „") +
           checkButton + QStringLiteral("“.");
}

// After the writes the reader did not say which chip it had last: the chip is not listed.
inline QString writtenChipNotIdentified()
{
    return QStringLiteral("Čtečka neohlásila, který čip byl zapsán, do seznamu nebyl přidán žádný čip.");
}

} // namespace chipoutcome
