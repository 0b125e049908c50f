// The controls' monkey (see Monkey.h): one row per control class, a seeded sequence of random steps each,
// the invariants checked after every step.
//
// The run is reproducible: KARDIMO_MONKEY_SEED (default 29) seeds it, or KARDIMO_MONKEY_SEEDS, a list
// such as "1,5,12" or a range "1-20", runs each of those seeds in turn; KARDIMO_MONKEY_STEPS (default 1000)
// gives the steps per control, KARDIMO_MONKEY_STEP_MS (default 1000) the CPU time of the test's thread no
// step may take. CPU time, not time on the clock: the bound gives the same answer on a loaded machine, and
// lies far above what any step costs (a few milliseconds; resizes to the largest sizes included). A
// failure names the seed and the step and lists the steps before it; every row prints its slowest step.

#include "ControlTestSupport.h"
#include "Monkey.h"
#include "ThreadCpu.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPixmap>
#include <QRandomGenerator>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <deque>
#include <limits>

namespace {

// Reads a positive integer from the environment. An unset variable, "0", "-3" or "abc" all give
// the fallback, so a value can never turn off the steps or the time bound.
int environmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// A hash of the row name that is the same in every run (the seed of each row is the run's seed mixed
// with it, so that rows do not depend on each other).
quint32 stableHash(const char *text)
{
    // Each byte is XORed into the hash and the hash is then multiplied, wrapping modulo 2^32. The
    // result depends only on the text, never on the process or its run, so a row's seed is the
    // same every time.
    quint32 hash = 2166136261u;
    for (; *text; ++text)
        hash = (hash ^ quint8(*text)) * 16777619u;
    return hash;
}

// One key to click, with its modifiers. The navigation flag marks strokes that must leave the
// control's data unchanged; the check after the step enforces this.
struct KeyStroke
{
    int key;
    Qt::KeyboardModifiers modifiers;
    bool navigation;
};

// Strokes marked true only move, select, copy or change focus (Ctrl+C and Ctrl+A count as
// navigation). Strokes marked false may edit: typing, deleting, pasting, cutting or undoing.
const KeyStroke Keys[] = {
    {Qt::Key_Left, Qt::NoModifier, true},      {Qt::Key_Right, Qt::NoModifier, true},
    {Qt::Key_Up, Qt::NoModifier, true},        {Qt::Key_Down, Qt::NoModifier, true},
    {Qt::Key_Home, Qt::NoModifier, true},      {Qt::Key_End, Qt::NoModifier, true},
    {Qt::Key_PageUp, Qt::NoModifier, true},    {Qt::Key_PageDown, Qt::NoModifier, true},
    {Qt::Key_Left, Qt::ShiftModifier, true},   {Qt::Key_Right, Qt::ShiftModifier, true},
    {Qt::Key_Down, Qt::ShiftModifier, true},   {Qt::Key_End, Qt::ShiftModifier, true},
    {Qt::Key_Home, Qt::ControlModifier, true}, {Qt::Key_End, Qt::ControlModifier, true},
    {Qt::Key_Tab, Qt::NoModifier, true},       {Qt::Key_Backtab, Qt::ShiftModifier, true},
    {Qt::Key_C, Qt::ControlModifier, true},    {Qt::Key_A, Qt::ControlModifier, true},
    {Qt::Key_Space, Qt::NoModifier, false},    {Qt::Key_Backspace, Qt::NoModifier, false},
    {Qt::Key_Delete, Qt::NoModifier, false},   {Qt::Key_Insert, Qt::NoModifier, false},
    {Qt::Key_Return, Qt::NoModifier, false},   {Qt::Key_Escape, Qt::NoModifier, false},
    {Qt::Key_0, Qt::NoModifier, false},        {Qt::Key_7, Qt::NoModifier, false},
    {Qt::Key_9, Qt::NoModifier, false},        {Qt::Key_A, Qt::NoModifier, false},
    {Qt::Key_F, Qt::NoModifier, false},        {Qt::Key_G, Qt::NoModifier, false},
    {Qt::Key_X, Qt::NoModifier, false},        {Qt::Key_Minus, Qt::NoModifier, false},
    {Qt::Key_Period, Qt::NoModifier, false},   {Qt::Key_Dollar, Qt::NoModifier, false},
    {Qt::Key_V, Qt::ControlModifier, false},   {Qt::Key_X, Qt::ControlModifier, false},
    {Qt::Key_Z, Qt::ControlModifier, false},   {Qt::Key_Insert, Qt::ShiftModifier, false},
};

// Drives one control through one seeded sequence of steps. It creates the control in the given
// window, learns its properties, and checks every invariant before the first step and after each
// one. It also keeps the last steps, for the failure message, and the slowest step.
class MonkeyRun
{
public:
    MonkeyRun(const MonkeyControl &entry, QWidget &window, quint32 seed)
        : FSpec(entry)
        , FWindow(window)
        , FRandom(seed)
    {}

    // The failure, or an empty text when every step kept every invariant.
    QString run(int steps)
    {
        // The control is created afresh for each run, with the window as its parent. The run
        // deletes it at the end whether or not a step failed.
        FControl = FSpec.create(&FWindow);
        FControl->move(0, 0);
        FControl->show();
        collectProperties();
        // The control must keep the invariants already as created; a failure here skips the loop.
        QString failure = checkAll(false);
        for (int step = 0; step < steps && failure.isEmpty(); ++step) {
            // Each step that only navigates sets this flag again, so it always describes the
            // current step alone.
            FNavigation = false;
            // The data is taken before the step and compared after it. The comparison happens only
            // when the control's entry provides a data accessor.
            const QVariant before = FSpec.data ? FSpec.data(FControl) : QVariant();
            const double started = threadCpuMilliseconds();
            // Only this call is timed, with the thread's CPU clock, so waiting or a loaded machine
            // does not count against the bound.
            const QString what = doStep();
            const qint64 elapsed = qint64(threadCpuMilliseconds() - started);
            // The step is logged before the checks, so a failing step is the last line of the
            // failure's list.
            remember(QStringLiteral("%1: %2").arg(step).arg(what));
            if (elapsed > FSlowest) {
                FSlowest = elapsed;
                FSlowestStep = what;
            }
            // A step over the bound fails the run without running the invariants. A slow step is
            // reported even if the control is otherwise correct.
            if (elapsed > FStepBound)
                failure = QStringLiteral("the step took %1 ms of CPU time (bound %2 ms)").arg(elapsed).arg(FStepBound);
            if (failure.isEmpty())
                failure = checkAll(FNavigation && FSpec.data && FSpec.data(FControl) != before);
            // Wraps the failure with the row's name and the step number. The loop condition then
            // ends the run after this step.
            if (!failure.isEmpty())
                failure = QStringLiteral("%1 at step %2, %3\nthe last steps:\n%4")
                              .arg(FSpec.name)
                              .arg(step)
                              .arg(failure, FLog.join(QLatin1Char('\n')));
        }
        delete FControl;
        FControl = nullptr;
        return failure;
    }

    qint64 slowest() const { return FSlowest; }
    QString slowestStep() const { return FSlowestStep; }
    // Replaces the default of 1000 ms; the test sets it from KARDIMO_MONKEY_STEP_MS before calling
    // run.
    void setStepBound(qint64 milliseconds) { FStepBound = milliseconds; }

private:
    // ---- the properties

    void collectProperties()
    {
        // Collects, once per run, the properties that steps may write and checks may read.
        const QMetaObject *meta = FControl->metaObject();
        // The own properties: from the first class of Qt's up the chain on.
        const QMetaObject *qtBase = meta;
        // Walks up the class chain to the first class whose name starts with 'Q'. Its property
        // count marks where the control's own properties begin, so Qt's many widget properties are
        // left out.
        while (qtBase && !QByteArray(qtBase->className()).startsWith('Q'))
            qtBase = qtBase->superClass();
        const int first = qtBase ? qtBase->propertyCount() : 0;
        for (int i = first; i < meta->propertyCount(); ++i)
            FProperties.push_back(meta->property(i));
        // Extra properties named by the control's entry are added even when a Qt class declares
        // them. A name the control lacks fails the test here.
        for (const QString &name : FSpec.extraProperties) {
            const int index = meta->indexOfProperty(name.toLatin1().constData());
            QVERIFY2(index >= 0, qPrintable(name));
            FProperties.push_back(meta->property(index));
        }
    }

    // A uniform number from 0 to count - 1; count must be positive.
    int pick(int count) { return int(FRandom.bounded(quint32(count))); }
    // For example, chance(30) is true when pick(100) gives 0..29, that is, 30 times in 100.
    bool chance(int percent) { return pick(100) < percent; }

    // Half the time a value from the table of edges (the int limits, powers of two and their
    // neighbours, small numbers), a quarter a small value in -50..349, and a quarter any 32-bit
    // value. The generator's unsigned output is reinterpreted as signed.
    qint64 randomInt()
    {
        static const qint64 extremes[] = {std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::min() + 1,
                                          -16777216,
                                          -65536,
                                          -1000,
                                          -100,
                                          -2,
                                          -1,
                                          0,
                                          1,
                                          2,
                                          3,
                                          5,
                                          8,
                                          10,
                                          16,
                                          100,
                                          255,
                                          1000,
                                          65535,
                                          65536,
                                          1000000,
                                          16777215,
                                          100000000,
                                          std::numeric_limits<int>::max() - 1,
                                          std::numeric_limits<int>::max()};
        switch (pick(4)) {
        case 0:
        case 1:
            return extremes[pick(int(std::size(extremes)))];
        case 2:
            return qint64(pick(400)) - 50;
        default:
            return qint32(FRandom.generate());
        }
    }

    // Mixes special values (NaN, the infinities, the largest and smallest doubles, negative zero,
    // values just past the int and uint range) with ordinary ones. The odds are the same as for
    // integers: half from the table, a quarter uniform in [-1000, 1000), a quarter raw bits.
    double randomReal()
    {
        static const double extremes[] = {std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::max(),
                                          -std::numeric_limits<double>::max(),
                                          1e308,
                                          -1e308,
                                          std::numeric_limits<double>::min(),
                                          std::numeric_limits<double>::denorm_min(),
                                          -0.0,
                                          0.0,
                                          1.0,
                                          -1.0,
                                          0.5,
                                          2.5,
                                          1000.0,
                                          -1000.0,
                                          1e15,
                                          -1e15,
                                          1e-15,
                                          4294967296.0,
                                          2147483647.5};
        switch (pick(4)) {
        case 0:
        case 1:
            return extremes[pick(int(std::size(extremes)))];
        case 2:
            return FRandom.bounded(2000.0) - 1000.0;
        default: {
            // Any bit pattern: NaNs, infinities, subnormals and everything between.
            const quint64 bits = FRandom.generate64();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        }
    }

    // Two in five texts come from the fixed list of number-like and malformed inputs. One in five
    // is 0..23 printable ASCII characters (codes 32..126), one in five is non-ASCII text with
    // invisible spaces, and one in five is a long run of one character.
    QString randomText()
    {
        static const char *const texts[] = {"",           " ",           "0",      "-1",   "12 3",    "ff",
                                            "FF",         "0x1F",        "$FF",    "%101", "&17",     "1.5",
                                            "1,5",        "1e308",       "-1e308", "nan",  "Inf",     "-Inf",
                                            "4294967295", "-2147483648", "\t7",    "abc",  "0A 1B 2C"};
        switch (pick(5)) {
        case 0:
        case 1:
            return QString::fromLatin1(texts[pick(int(std::size(texts)))]);
        case 2: {
            QString text;
            const int length = pick(24);
            for (int i = 0; i < length; ++i)
                text += QChar(char16_t(32 + pick(95)));
            return text;
        }
        case 3:
            return QStringLiteral("Čtečka € ☺ \u00A0\u200B") + QString(pick(8), QChar(u'ž'));
        default:
            // A long one: digits, letters or blanks.
            return QString(1000 + pick(20000), QLatin1Char("9A F"[pick(4)]));
        }
    }

    QByteArray randomBytes()
    {
        // Seven times in ten a short array of 0..39 bytes, otherwise up to 23999 bytes; every byte
        // is random.
        const int length = chance(70) ? pick(40) : pick(24000);
        QByteArray bytes(length, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(FRandom.generate());
        return bytes;
    }

    QColor randomColour()
    {
        // One in six an invalid colour, one in six fully transparent, otherwise a random colour
        // forced opaque by setting the alpha byte.
        switch (pick(6)) {
        case 0:
            return QColor();
        case 1:
            return QColor(Qt::transparent);
        default:
            return QColor::fromRgb(FRandom.generate() | 0xFF000000u);
        }
    }

    QPixmap randomPicture()
    {
        if (chance(25))
            return QPixmap();
        // Each side is chosen separately, usually below 80 and sometimes below 600. Either side
        // may be 0, which gives an empty picture.
        QPixmap picture(pick(chance(80) ? 80 : 600), pick(chance(80) ? 80 : 600));
        picture.fill(randomColour());
        return picture;
    }

    QRect randomRect()
    {
        // Mostly coordinates in -10..109, near the control; otherwise any value randomInt gives.
        // Corners are independent, so the rectangle may be inverted.
        auto coordinate = [this] { return int(chance(60) ? pick(120) - 10 : randomInt()); };
        return QRect(QPoint(coordinate(), coordinate()), QPoint(coordinate(), coordinate()));
    }

    // Returns a value of the property's type, or an invalid QVariant for a type with no generator,
    // which writeProperty then skips.
    QVariant randomValue(const QMetaProperty &property)
    {
        if (property.isEnumType())
            return chance(60) ? property.enumerator().value(pick(property.enumerator().keyCount())) : pick(16) - 3;
        switch (property.userType()) {
        case QMetaType::Int:
            return int(randomInt());
        case QMetaType::UInt:
            // Half the time a signed extreme wrapped to unsigned (for example, -1 becomes
            // 4294967295), otherwise 0..199.
            return chance(50) ? uint(randomInt()) : uint(pick(200));
        case QMetaType::Double:
            return randomReal();
        case QMetaType::Bool:
            return chance(50);
        case QMetaType::QString:
            return randomText();
        case QMetaType::QByteArray:
            return randomBytes();
        case QMetaType::QColor:
            return randomColour();
        case QMetaType::QPixmap:
            return randomPicture();
        case QMetaType::QRect:
            return randomRect();
        case QMetaType::QChar:
            // Includes the NUL character, a control character, a non-ASCII letter, a symbol and
            // the largest 16-bit code.
            return QChar(char16_t(QList<int>{0, 1, ' ', '.', 'A', 0xE9, 0x263A, 0xFFFF}[pick(8)]));
        case QMetaType::QFont: {
            // Starts from the control's current font so that only the size changes: 1..20 points
            // mostly, up to 200 sometimes.
            QFont font = FControl->font();
            font.setPointSize(1 + pick(chance(80) ? 20 : 200));
            return font;
        }
        default:
            return QVariant();
        }
    }

    // ---- the steps

    QString doStep()
    {
        // The odds out of 100: 34 a property write, 12 a resize, 20 a key, 16 a mouse event, 10
        // painting, 3 focus, 2 the clipboard and 3 letting queued events run.
        const int kind = pick(100);
        if (kind < 34)
            return writeProperty();
        if (kind < 46)
            return resize();
        if (kind < 66)
            return key();
        if (kind < 82)
            return mouse();
        if (kind < 92)
            return paint();
        if (kind < 95)
            return focus();
        if (kind < 97) {
            const QString text = randomText();
            // Changes the shared clipboard, so a later paste key pastes this text.
            QGuiApplication::clipboard()->setText(text);
            return QStringLiteral("clipboard := %1 characters").arg(text.size());
        }
        // Lets deferred work such as timers and posted updates run, which the other steps, being
        // sent directly, never do.
        QCoreApplication::processEvents();
        return QStringLiteral("events");
    }

    QString writeProperty()
    {
        // The writable list is rebuilt on every write from the properties collected at the start.
        std::vector<QMetaProperty> writable;
        for (const QMetaProperty &property : FProperties)
            if (property.isWritable())
                writable.push_back(property);
        if (writable.empty())
            return QStringLiteral("nothing to write");
        const QMetaProperty property = writable[size_t(pick(int(writable.size())))];
        const QVariant value = randomValue(property);
        if (!value.isValid())
            return QStringLiteral("%1: no value of its type").arg(property.name());
        // Whether the write is accepted is not checked; the invariants after the step judge
        // whatever the control did with the value.
        property.write(FControl, value);
        return QStringLiteral("%1 := %2").arg(property.name(), describe(value));
    }

    // Keeps log lines short: long texts, byte arrays and pictures appear as their sizes only.
    // Doubles use 17 significant digits, so the logged number is exactly the one written.
    static QString describe(const QVariant &value)
    {
        switch (value.userType()) {
        case QMetaType::QString: {
            const QString text = value.toString();
            return text.size() > 40 ? QStringLiteral("%1 characters").arg(text.size()) : '"' + text + '"';
        }
        case QMetaType::QByteArray:
            return QStringLiteral("%1 bytes").arg(value.toByteArray().size());
        case QMetaType::Double:
            return QString::number(value.toDouble(), 'g', 17);
        case QMetaType::QColor:
            return value.value<QColor>().isValid() ? value.value<QColor>().name(QColor::HexArgb)
                                                   : QStringLiteral("invalid colour");
        case QMetaType::QPixmap: {
            const QPixmap picture = value.value<QPixmap>();
            return QStringLiteral("picture %1 x %2").arg(picture.width()).arg(picture.height());
        }
        case QMetaType::QRect: {
            const QRect rect = value.toRect();
            return QStringLiteral("rect (%1, %2)-(%3, %4)")
                .arg(rect.left())
                .arg(rect.top())
                .arg(rect.right())
                .arg(rect.bottom());
        }
        case QMetaType::QFont:
            return QStringLiteral("font of %1 points").arg(value.value<QFont>().pointSize());
        default:
            return value.toString();
        }
    }

    // The sizes a resize asks for: zero, tiny, ordinary, large, very large, the largest allowed or
    // just under it, or any size up to it.
    int randomExtent()
    {
        switch (pick(8)) {
        case 0:
            return 0;
        case 1:
            return pick(12);
        case 2:
        case 3:
            return pick(400);
        case 4:
            return 400 + pick(4000);
        case 5:
            return pick(200000);
        case 6:
            return MonkeyMaxExtent - pick(3);
        default:
            return int(FRandom.bounded(quint32(MonkeyMaxExtent) + 1));
        }
    }

    QString resize()
    {
        // Width and height are chosen separately, so a step may ask for, say, 0 x 199999.
        const int w = randomExtent();
        const int h = randomExtent();
        FControl->resize(w, h);
        // A resize counts as navigation: it may change layout but not the data.
        FNavigation = true;
        // The log shows both the size asked for and the size taken, since the control's minimum
        // and maximum sizes may clamp the request.
        return QStringLiteral("resize %1 x %2 (now %3 x %4)")
            .arg(w)
            .arg(h)
            .arg(FControl->width())
            .arg(FControl->height());
    }

    // Where keys go: the focused part of the control, else the part the control passes its focus to.
    QWidget *keyTarget() const
    {
        // The application's focus widget counts only when it is the control or inside it.
        // Otherwise the control's chain of focus proxies is followed to its end.
        QWidget *focused = QApplication::focusWidget();
        if (focused && (focused == FControl || FControl->isAncestorOf(focused)))
            return focused;
        QWidget *target = FControl;
        while (target->focusProxy())
            target = target->focusProxy();
        return target;
    }

    QString key()
    {
        const KeyStroke &stroke = Keys[pick(int(std::size(Keys)))];
        QWidget *target = keyTarget();
        // Sends a press and a release to the target directly, regardless of which widget has
        // focus.
        QTest::keyClick(target, Qt::Key(stroke.key), stroke.modifiers);
        FNavigation = stroke.navigation;
        return QStringLiteral("key %1 (modifiers %2) to %3")
            .arg(QKeySequence(stroke.key).toString())
            .arg(int(stroke.modifiers))
            .arg(QString::fromLatin1(target->metaObject()->className()));
    }

    // Returns a point in the control's own coordinates.
    QPoint randomPoint()
    {
        // Mostly inside the control (as far as the window shows it), now and then just outside it.
        auto coordinate = [this](int extent) {
            if (chance(10))
                return pick(3) == 0 ? -1 - pick(5) : extent + pick(5);
            // The limit is at least 1 so that pick never gets 0. For example, a width of 1000
            // gives 0..399 eight times in ten and 0..999 otherwise; a width of 0 gives only 0.
            const int limit = std::max(1, std::min(extent, chance(80) ? 400 : 1 << 30));
            return pick(limit);
        };
        return QPoint(coordinate(FControl->width()), coordinate(FControl->height()));
    }

    QString mouse()
    {
        const QPoint point = randomPoint();
        // The event goes to the deepest child under the point, or to the control itself when none
        // is there or the point is outside. The point is then mapped into the target's
        // coordinates.
        QWidget *target = FControl->childAt(point);
        if (!target)
            target = FControl;
        const QPointF local = target->mapFrom(FControl, QPointF(point));
        const QPointF global = target->mapToGlobal(local);
        // Left appears twice, so half the clicks are left clicks.
        static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        const Qt::MouseButton button = buttons[pick(4)];
        const Qt::KeyboardModifiers modifiers = chance(20) ? Qt::ShiftModifier : Qt::NoModifier;
        QString what;
        // Out of seven: press 2, release 1, move or drag 2, double click 1 and wheel 1. Presses
        // and releases are chosen independently, so unmatched ones do happen.
        switch (pick(7)) {
        case 0:
        case 1: {
            QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, modifiers);
            QApplication::sendEvent(target, &press);
            what = QStringLiteral("press");
            break;
        }
        case 2: {
            QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, modifiers);
            QApplication::sendEvent(target, &release);
            what = QStringLiteral("release");
            break;
        }
        case 3:
        case 4: {
            // A move with the left button held counts as a drag even when no press came before.
            const Qt::MouseButtons held = chance(60) ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons();
            QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, held, modifiers);
            QApplication::sendEvent(target, &move);
            what = held ? QStringLiteral("drag") : QStringLiteral("move");
            break;
        }
        case 5: {
            QMouseEvent twice(QEvent::MouseButtonDblClick, local, global, button, button, modifiers);
            QApplication::sendEvent(target, &twice);
            what = QStringLiteral("double click");
            break;
        }
        default: {
            // One wheel step of 120, up or down, with no pixel delta and no scroll phase.
            const QPoint delta(0, chance(50) ? 120 : -120);
            QWheelEvent wheel(local, global, QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
            what = QStringLiteral("wheel");
            break;
        }
        }
        return QStringLiteral("mouse %1 at (%2, %3) on %4")
            .arg(what)
            .arg(point.x())
            .arg(point.y())
            .arg(QString::fromLatin1(target->metaObject()->className()));
    }

    QString paint()
    {
        // Painting counts as navigation: drawing must not change the data.
        FNavigation = true;
        if (chance(50)) {
            FControl->repaint();
            return QStringLiteral("repaint");
        }
        // A piece of the control anywhere, as a part scrolled into view shows it.
        QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QPoint origin(pick(std::max(1, FControl->width())), pick(std::max(1, FControl->height())));
        // The region is in the control's coordinates, and its top left lands at the image's
        // corner.
        FControl->render(&image, QPoint(), QRegion(QRect(origin, image.size())));
        return QStringLiteral("render from (%1, %2)").arg(origin.x()).arg(origin.y());
    }

    QString focus()
    {
        // Setting or clearing focus counts as navigation: it must not change the data.
        FNavigation = true;
        if (chance(30)) {
            FControl->clearFocus();
            return QStringLiteral("focus cleared");
        }
        FControl->setFocus(Qt::OtherFocusReason);
        return QStringLiteral("focus set");
    }

    // ---- the invariants

    QString checkAll(bool dataChanged)
    {
        // The data check comes first, so it wins over any other failure of the same step.
        if (dataChanged)
            return QStringLiteral("the data changed by a step that only navigates, resizes or paints");
        for (const QMetaProperty &property : FProperties) {
            if (!property.isReadable())
                continue;
            const QVariant value = property.read(FControl);
            // A plain enumeration must read as one of its named values. Flag types are left out
            // because they may hold combinations.
            if (property.isEnumType() && !property.isFlagType() && !property.enumerator().valueToKey(value.toInt()))
                return QStringLiteral("%1 reads %2, which is none of its values")
                    .arg(property.name())
                    .arg(value.toInt());
            // A property with a bound must read as a finite number within it. A value that does
            // not convert to a number reads as 0.
            for (const MonkeyBound &bound : FSpec.bounds) {
                if (qstrcmp(bound.property, property.name()) != 0)
                    continue;
                const double number = value.toDouble();
                if (!std::isfinite(number) || number < bound.low || number > bound.high)
                    return QStringLiteral("%1 reads %2, outside %3..%4")
                        .arg(property.name())
                        .arg(number, 0, 'g', 17)
                        .arg(bound.low, 0, 'g', 17)
                        .arg(bound.high, 0, 'g', 17);
            }
        }
        // A size hint must have no negative side, unless it is exactly (-1, -1), Qt's "no hint".
        // For example, (5, -1) fails.
        for (const QSize hint : {FControl->sizeHint(), FControl->minimumSizeHint()})
            if (!hint.isValid() && hint != QSize(-1, -1))
                return QStringLiteral("a size hint of %1 x %2").arg(hint.width()).arg(hint.height());
        // The control's own checks run last, in their given order; the first failure is returned.
        for (const MonkeyCheck &check : FSpec.checks) {
            const QString failure = check(FControl);
            if (!failure.isEmpty())
                return failure;
        }
        return QString();
    }

    void remember(const QString &step)
    {
        FLog.append(step);
        // Keeps only the 25 latest steps, enough to see how a failure came about.
        if (FLog.size() > 25)
            FLog.removeFirst();
    }

    // A reference to the caller's entry, so the entry must outlive the run.
    const MonkeyControl &FSpec;
    QWidget &FWindow;
    QRandomGenerator FRandom;
    // Owned by the run from create to the end of run; null otherwise.
    QWidget *FControl = nullptr;
    std::vector<QMetaProperty> FProperties;
    QStringList FLog;
    bool FNavigation = false;
    qint64 FStepBound = 1000;
    // -1 until a step has been timed, so even a 0 ms step counts as the slowest.
    qint64 FSlowest = -1;
    QString FSlowestStep;
};

// Both groups of controls in one list, in a fixed order; monkey_data and monkey each build it and
// rely on the same index for the same control.
std::vector<MonkeyControl> allControls()
{
    std::vector<MonkeyControl> controls = monkeyGaugesEditsMetersSwitches();
    for (MonkeyControl &control : monkeyHexControls())
        controls.push_back(std::move(control));
    return controls;
}

} // namespace

// The data-driven test: one row per control class, each row running every chosen seed with its own
// window. The first failing seed stops the row.
class tst_monkey : public QObject
{
    Q_OBJECT

private slots:
    // Reads the seeds, step count and CPU bound from the environment once, before any row runs.
    void initTestCase()
    {
        FSeeds = seeds();
        // A malformed KARDIMO_MONKEY_SEEDS gives an empty list and fails here, before any control
        // is tried.
        QVERIFY2(!FSeeds.isEmpty(), "KARDIMO_MONKEY_SEEDS names no seed");
        FSteps = environmentNumber("KARDIMO_MONKEY_STEPS", 1000);
        FStepBound = environmentNumber("KARDIMO_MONKEY_STEP_MS", 1000);
        QStringList names;
        for (const quint32 seed : FSeeds)
            names << QString::number(seed);
        qInfo("monkey: seeds %s, %d steps a control, no step over %d ms of CPU time", qPrintable(names.join(u',')),
              FSteps, FStepBound);
    }

    // Every class of the pack has its row.
    void everyControlHasARow()
    {
        // Sorting both lists makes the check ignore order. A missing, extra or duplicated row
        // fails it.
        QStringList names;
        for (const MonkeyControl &control : allControls())
            names << QString::fromLatin1(control.name);
        names.sort();
        QStringList expected{"TAnalogMeter", "TFloatRangeEdit", "TFloatRangeInput", "TGauge",     "TGauge3D",
                             "THexEdit",     "THexLine",        "TImageSwitch",     "TLED",       "TLEDLabel",
                             "TLeverSwitch", "TPushPullSwitch", "TRangeEdit",       "TRangeInput"};
        expected.sort();
        QCOMPARE(names, expected);
    }

    void monkey_data()
    {
        // Only the index is stored; each row looks up its entry again, since the entries are
        // rebuilt per call.
        QTest::addColumn<int>("index");
        const std::vector<MonkeyControl> controls = allControls();
        for (size_t i = 0; i < controls.size(); ++i)
            QTest::newRow(controls[i].name) << int(i);
    }

    void monkey()
    {
        QFETCH(int, index);
        const std::vector<MonkeyControl> controls = allControls();
        const MonkeyControl &entry = controls[size_t(index)];
        // An entry with a held-back text is skipped with that text as the reason.
        if (entry.heldBack)
            QSKIP(entry.heldBack);
        qint64 slowest = -1;
        QString slowestStep;
        quint32 slowestSeed = 0;
        QElapsedTimer timer;
        timer.start();
        for (const quint32 seed : FSeeds) {
            // A new active window for each seed, so no focus or state carries over from the seed
            // before.
            QWidget window;
            window.resize(320, 240);
            showActive(window);
            // Mixing the seed with the row's name gives each control a sequence of its own for the
            // same seed.
            MonkeyRun run(entry, window, seed ^ stableHash(entry.name));
            run.setStepBound(FStepBound);
            const QString failure = run.run(FSteps);
            // Stops the row at the first failing seed and names that seed, so the failure can be
            // repeated with KARDIMO_MONKEY_SEED.
            QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(failure)));
            if (run.slowest() > slowest) {
                slowest = run.slowest();
                slowestStep = run.slowestStep();
                slowestSeed = seed;
            }
        }
        // Reports the whole row's clock time and its slowest step in CPU time, with the seed and
        // step that gave it.
        qInfo("%s: %lld seeds of %d steps in %lld ms, the slowest step %lld ms of CPU time (seed %u: %s)", entry.name,
              qint64(FSeeds.size()), FSteps, timer.elapsed(), slowest, slowestSeed, qPrintable(slowestStep));
    }

private:
    // KARDIMO_MONKEY_SEEDS ("1,5,12", "1-20" or both mixed), else KARDIMO_MONKEY_SEED, else 29.
    static QList<quint32> seeds()
    {
        // A blank or only-spaces list falls back to the single seed.
        const QString list = qEnvironmentVariable("KARDIMO_MONKEY_SEEDS");
        if (list.trimmed().isEmpty())
            return {quint32(environmentNumber("KARDIMO_MONKEY_SEED", 29))};
        QList<quint32> result;
        // For example, "1-3, 7" gives 1, 2, 3 and 7.
        for (const QString &part : list.split(u',', Qt::SkipEmptyParts)) {
            const QStringList ends = part.trimmed().split(u'-');
            bool firstOk = false;
            bool lastOk = false;
            const uint first = ends.value(0).toUInt(&firstOk);
            const uint last = ends.size() == 2 ? ends.value(1).toUInt(&lastOk) : first;
            // Any bad part empties the whole list: a non-number, more than one dash, a reversed
            // range or one spanning more than 10000. "-5" also fails, since the text before its
            // dash is empty.
            if (!firstOk || (ends.size() == 2 && !lastOk) || ends.size() > 2 || last < first || last - first > 10000)
                return {};
            for (uint seed = first; seed <= last; ++seed)
                result << seed;
        }
        return result;
    }

    QList<quint32> FSeeds;
    int FSteps = 1000;
    // The defaults are replaced in initTestCase.
    int FStepBound = 1000;
};

// Creates the application the widgets need and runs the slots in order: initTestCase, the row
// check, then one monkey run per row.
QTEST_MAIN(tst_monkey)
#include "tst_monkey.moc"
