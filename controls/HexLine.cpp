// THexLine: the two edits of the hexadecimal line, kept in step by its key, mouse and clipboard handlers.
#include "controls/HexLine.h"

#include "controls/HexShared.h"
#include "controls/LclColor.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <functional>

using namespace hexshared;

// =============================================================================================================
// THexLine
// =============================================================================================================

namespace {

// An edit's greatest length when it is created.
constexpr int DefaultMaxLength = 32767;

int selStart(const QLineEdit *edit)
{
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

int selLength(const QLineEdit *edit)
{
    return edit->hasSelectedText() ? edit->selectionLength() : 0;
}

// The caret to a position (kept within the text); the selection goes.
void setSelStart(QLineEdit *edit, int position)
{
    edit->setCursorPosition(std::clamp(position, 0, int(edit->text().size())));
}

// The selection from the caret's start for length characters; 0 leaves just the caret.
void setSelLength(QLineEdit *edit, int length)
{
    const int start = std::min(selStart(edit), int(edit->text().size()));
    if (length <= 0)
        edit->setCursorPosition(start);
    else
        edit->setSelection(start, length);
}

} // namespace

// One line of a THexLine: a read-only edit whose key, mouse-up and enter events go to the owner's handlers
// first, and which shows its caret although it is read-only (typing goes where the caret stands).
class HexLineEditor : public QLineEdit
{
public:
    explicit HexLineEditor(QWidget *parent)
        : QLineEdit(parent)
    {
        connect(this, &QLineEdit::cursorPositionChanged, this, [this] { update(); });
    }

    std::function<void(QObject *, char &)> keyPress;
    std::function<void(QObject *, int &, Qt::KeyboardModifiers)> keyDown;
    std::function<void(QObject *, int &, Qt::KeyboardModifiers)> keyUp;
    std::function<void()> mouseUp;
    std::function<void()> enter;

    // The edit's outer width at which it shows the text of `characters` digits whole, without scrolling
    // (the room its layout leaves: margins, the caret, the font's overhanging bearings).
    int WidthForCharacters(int characters) const
    {
        const QFontMetrics metrics = fontMetrics();
        const QMargins margins = textMargins();
        const int contents = metrics.horizontalAdvance(QString(characters, QLatin1Char('0'))) + 2 * 2 +
                             margins.left() + margins.right() + 1 + std::max(0, -metrics.minLeftBearing()) +
                             std::max(0, -metrics.minRightBearing());
        QStyleOptionFrame option;
        initStyleOption(&option);
        return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(contents, height()), this).width();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const Qt::KeyboardModifiers shift = shiftState(event);
        const int original = virtualKeyCode(event);
        int key = original;
        if (key != 0 && keyDown) {
            keyDown(this, key, shift);
            if (key == 0) {
                event->accept();
                return;
            }
        }
        char character = 0;
        if (keyCharacter(event, character) && keyPress) {
            keyPress(this, character);
            if (character == 0) {
                event->accept();
                return;
            }
        }
        if (key != original) {
            // A handler replaced the key: the edit acts on the new one.
            QKeyEvent replaced(QEvent::KeyPress, qtKeyOf(key), event->modifiers());
            QLineEdit::keyPressEvent(&replaced);
            event->setAccepted(replaced.isAccepted());
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void keyReleaseEvent(QKeyEvent *event) override
    {
        int key = virtualKeyCode(event);
        if (key != 0 && keyUp)
            keyUp(this, key, shiftState(event));
        QLineEdit::keyReleaseEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLineEdit::mouseReleaseEvent(event);
        if (mouseUp)
            mouseUp();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        if (enter)
            enter();
    }

    void paintEvent(QPaintEvent *event) override
    {
        QLineEdit::paintEvent(event);
        if (hasFocus() && !hasSelectedText()) {
            QPainter painter(this);
            const QRect caret = cursorRect();
            painter.fillRect(QRect(caret.center().x(), caret.top(), 1, caret.height()),
                             palette().color(QPalette::Text));
        }
    }
};

THexLine::THexLine(QWidget *parent)
    : QGroupBox(parent)
{
    setGeometry(0, 0, 200, 150);
    // Not a tab stop itself (its edits are); focus given to the control, by a buddy label's mnemonic or
    // a click on its frame, goes to the hexadecimal edit.
    setFocusPolicy(Qt::ClickFocus);
    auto *hexEdit = new HexLineEditor(this);
    auto *textEdit = new HexLineEditor(this);
    FHexEdit = hexEdit;
    FTextEdit = textEdit;
    FHexLabel = new QLabel(this);
    FTextLabel = new QLabel(this);
    FHexEdit->setObjectName(QStringLiteral("HexEdit"));
    FTextEdit->setObjectName(QStringLiteral("TextEdit"));
    FHexLabel->setObjectName(QStringLiteral("HexLabel"));
    FTextLabel->setObjectName(QStringLiteral("TextLabel"));
    const QPoint origin = ClientOrigin();

    FHexLabel->setFont(ownFont(QApplication::font(FHexLabel)));
    FHexLabel->setText(QStringLiteral("Hex"));
    FHexLabel->adjustSize();
    FHexLabel->move(origin + QPoint(10, 5));

    const auto setUpEdit = [&](HexLineEditor *edit, uint32_t colour) {
        edit->setFont(ownFont(courierNew12()));
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, lcl::toQColor(colour));
        edit->setPalette(palette);
        edit->setReadOnly(true);
        edit->resize(width() - 20, edit->sizeHint().height());
        edit->enter = [this] { EditEnter(); };
    };
    setUpEdit(hexEdit, 0xFF0000);
    setFocusProxy(hexEdit);
    hexEdit->move(origin + QPoint(10, FHexLabel->height() + 10));
    hexEdit->keyPress = [this](QObject *sender, char &key) { HexEditKeyPress(sender, key); };
    hexEdit->keyDown = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        HexEditKeyDown(sender, key, shift);
    };
    hexEdit->keyUp = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        HexEditKeyUp(sender, key, shift);
    };
    hexEdit->mouseUp = [this] { HexEditMouseUp(); };

    FTextLabel->setFont(ownFont(QApplication::font(FTextLabel)));
    FTextLabel->setText(QStringLiteral("Text"));
    FTextLabel->adjustSize();
    FTextLabel->move(origin + QPoint(10, FHexEdit->y() - origin.y() + FHexEdit->height() + 10));

    setUpEdit(textEdit, 0x800080);
    textEdit->move(origin + QPoint(10, FTextLabel->y() - origin.y() + FTextLabel->height() + 5));
    textEdit->keyPress = [this](QObject *sender, char &key) { TextEditKeyPress(sender, key); };
    textEdit->keyDown = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        TextEditKeyDown(sender, key, shift);
    };
    textEdit->keyUp = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        TextEditKeyUp(sender, key, shift);
    };
    textEdit->mouseUp = [this] { TextEditMouseUp(); };

    SetClientHeight(FTextEdit->y() - origin.y() + FTextEdit->height() + 30);
    setFont(ownFont(QApplication::font(this)));
    SetText(QByteArray());
    NullChar = '.';
    FCreatedSize = size();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(qApp, &QApplication::focusChanged, this, &THexLine::FocusChanged);
}

QSize THexLine::sizeHint() const
{
    return QSize(WidthForBytes(8), FCreatedSize.height());
}

QSize THexLine::minimumSizeHint() const
{
    return QSize(WidthForBytes(1), FCreatedSize.height());
}

int THexLine::WidthForBytes(int bytes) const
{
    // The hexadecimal edit, three characters a byte, and the 20 pixels the control adds around it.
    return static_cast<const HexLineEditor *>(FHexEdit)->WidthForCharacters(3 * bytes) + 20;
}

THexLine::~THexLine()
{
    disconnect(qApp, nullptr, this, nullptr);
    // Nothing may reach the handlers while the parts go.
    for (QLineEdit *edit : {FHexEdit, FTextEdit}) {
        auto *editor = static_cast<HexLineEditor *>(edit);
        editor->keyPress = nullptr;
        editor->keyDown = nullptr;
        editor->keyUp = nullptr;
        editor->mouseUp = nullptr;
        editor->enter = nullptr;
    }
    delete FHexEdit;
    FHexEdit = nullptr;
    delete FTextEdit;
    FTextEdit = nullptr;
    delete FHexLabel;
    FHexLabel = nullptr;
    delete FTextLabel;
    FTextLabel = nullptr;
}

QPoint THexLine::ClientOrigin() const
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this).topLeft();
}

void THexLine::SetClientHeight(int value)
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect contents = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
    resize(width(), value + (height() - contents.height()));
}

void THexLine::SetText(const QByteArray &value)
{
    FText = value.left(MaxLength);
    setSelStart(FTextEdit, 0);
    setSelLength(FTextEdit, 0);
    setSelStart(FHexEdit, 0);
    setSelLength(FHexEdit, 0);
    FByteIndex = 0;
    UpdateEdits();
}

void THexLine::SetWidth(int value)
{
    value = std::clamp(value, 0, QWIDGETSIZE_MAX);
    setGeometry(x(), y(), value, height());
    FHexEdit->resize(std::max(value - 20, 0), FHexEdit->height());
    FTextEdit->resize(std::max(value - 20, 0), FTextEdit->height());
}

void THexLine::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    Resize();
}

void THexLine::Resize()
{
    if (parentWidget() == nullptr)
        return;
    FHexEdit->resize(std::max(width() - 20, 0), FHexEdit->height());
    FTextEdit->resize(std::max(width() - 20, 0), FTextEdit->height());
}

void THexLine::mouseReleaseEvent(QMouseEvent *event)
{
    QGroupBox::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick(this);
}

void THexLine::FocusChanged(QWidget *old, QWidget *now)
{
    const bool wasInside = old != nullptr && isAncestorOf(old);
    const bool isInside = now != nullptr && isAncestorOf(now);
    if (isInside && !wasInside)
        emit OnEnter(this);
    else if (wasInside && !isInside)
        emit OnExit(this);
}

void THexLine::UpdateEdits()
{
    // A caret before the first byte (Backspace at the start of an edit) stands at the first byte.
    if (FByteIndex < 0)
        FByteIndex = 0;
    QString hex;
    QByteArray shown = FText;
    hex.reserve(3 * FText.size());
    const QFontMetrics metrics = FTextEdit->fontMetrics();
    for (qsizetype i = 0; i < FText.size(); ++i) {
        const uint8_t byte = uint8_t(FText.at(i));
        hex += hexPair(byte);
        hex += QLatin1Char(' ');
        if (!byteShows(byte, metrics))
            shown[i] = char(NullChar);
    }
    // The edits hold every byte: their greatest length grows with the data (and a shorter one would cut
    // the text as it is set).
    FHexEdit->setMaxLength(std::max(int(hex.size()), DefaultMaxLength));
    FHexEdit->setText(hex);
    setSelStart(FHexEdit, 3 * FByteIndex);
    FTextEdit->setMaxLength(std::max(int(shown.size()), DefaultMaxLength));
    FTextEdit->setText(bytesToText(shown));
    setSelStart(FTextEdit, FByteIndex);
}

void THexLine::ClipboardKeys(char &key)
{
    switch (key) {
    case 3:
        CopyToClipboard();
        key = 0;
        break;
    case 24:
        CutToClipboard();
        key = 0;
        break;
    case 22:
        PasteFromClipboard();
        key = 0;
        break;
    default:
        break;
    }
}

void THexLine::TextEditKeyPress(QObject *sender, char &key)
{
    emit OnKeyPress(sender, key);
    if (uint8_t(key) >= 32) {
        FByteIndex = selStart(FTextEdit);
        const int count = selLength(FTextEdit);
        if (count > 0)
            deleteBytes(FText, FByteIndex + 1, count);
        FByteIndex += int32_t(insertBytes(FText, FByteIndex + 1, QByteArray(1, key), MaxLength));
        UpdateEdits();
    }
    ClipboardKeys(key);
}

void THexLine::HexEditKeyPress(QObject *sender, char &key)
{
    emit OnKeyPress(sender, key);
    const int value = hexDigitValue(key);
    if (value >= 0) {
        const int caret = selStart(FHexEdit);
        FByteIndex = (caret + 1) / 3;
        const int count = selLength(FTextEdit);
        if (count > 0)
            deleteBytes(FText, FByteIndex + 1, count);
        // Between the two digits of a pair the digit is the pair's low digit; when no byte is left there
        // (the selection that was replaced took it), it starts a new byte like a digit at a pair's start.
        if (caret % 3 == 1 && !FText.isEmpty() && FByteIndex < FText.size()) {
            FText[FByteIndex] = char((uint8_t(FText.at(FByteIndex)) & 0xF0) | value);
            FByteIndex += 1;
            UpdateEdits();
        } else if (insertBytes(FText, FByteIndex + 1, QByteArray(1, char(value << 4)), MaxLength) == 1) {
            UpdateEdits();
            setSelStart(FHexEdit, 3 * FByteIndex + 1);
        } else {
            // No room for another byte.
            UpdateEdits();
        }
    }
    ClipboardKeys(key);
}

void THexLine::TextEditKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    emit OnKeyDown(sender, key, shift);
    if (shift != Qt::NoModifier)
        return;
    const int32_t l = int32_t(FText.size());
    switch (key) {
    case 8: {
        if ((FByteIndex <= 0 && selLength(FTextEdit) <= 0) || l <= 0)
            break;
        FByteIndex = selStart(FTextEdit);
        const int count = selLength(FTextEdit);
        if (count > 0) {
            deleteBytes(FText, FByteIndex + 1, count);
        } else {
            deleteBytes(FText, FByteIndex, 1);
            FByteIndex -= 1;
        }
        UpdateEdits();
        key = 0;
        break;
    }
    case 38:
        FHexEdit->setFocus();
        key = 0;
        setSelStart(FHexEdit, FByteIndex > 0 ? 3 * FByteIndex - 1 : 0);
        setSelLength(FHexEdit, 0);
        break;
    case 40:
        key = 0;
        break;
    case 46: {
        if (!(FByteIndex < l && l > 0))
            break;
        FByteIndex = selStart(FTextEdit);
        const int count = selLength(FTextEdit) >= 1 ? selLength(FTextEdit) : 1;
        deleteBytes(FText, FByteIndex + 1, count);
        UpdateEdits();
        key = 0;
        break;
    }
    default:
        break;
    }
}

void THexLine::HexEditKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    emit OnKeyDown(sender, key, shift);
    if (shift != Qt::NoModifier)
        return;
    const int32_t l = int32_t(FText.size());
    switch (key) {
    case 8:
        if ((FByteIndex <= 0 && selLength(FHexEdit) <= 0) || l <= 0)
            break;
        FByteIndex = (selStart(FHexEdit) + 2) / 3;
        if (selLength(FHexEdit) > 0) {
            deleteBytes(FText, FByteIndex + 1, selLength(FTextEdit));
        } else {
            deleteBytes(FText, FByteIndex, 1);
            FByteIndex -= 1;
        }
        UpdateEdits();
        key = 0;
        break;
    case 38:
        key = 0;
        break;
    case 40:
        FTextEdit->setFocus();
        key = 0;
        setSelStart(FTextEdit, FByteIndex);
        break;
    case 46: {
        if (!(FByteIndex < l && l > 0))
            break;
        FByteIndex = (selStart(FHexEdit) + 1) / 3;
        const int count = selLength(FHexEdit) >= 1 ? selLength(FTextEdit) : 1;
        deleteBytes(FText, FByteIndex + 1, count);
        UpdateEdits();
        key = 0;
        break;
    }
    default:
        break;
    }
}

void THexLine::TextEditKeyUp(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    emit OnKeyUp(sender, key, shift);
    if (key == 35 || key == 36 || key == 37 || key == 39) {
        FByteIndex = selStart(FTextEdit);
        setSelStart(FHexEdit, 3 * FByteIndex);
    }
    setSelLength(FHexEdit, 3 * selLength(FTextEdit));
}

void THexLine::HexEditKeyUp(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    emit OnKeyUp(sender, key, shift);
    if (key == 35 || key == 36 || key == 37 || key == 39) {
        FByteIndex = (selStart(FHexEdit) + 1) / 3;
        setSelStart(FTextEdit, FByteIndex);
    }
    setSelLength(FTextEdit, (selLength(FHexEdit) + 2) / 3);
}

void THexLine::TextEditMouseUp()
{
    FByteIndex = selStart(FTextEdit);
    setSelStart(FHexEdit, 3 * FByteIndex);
    setSelLength(FHexEdit, 3 * selLength(FTextEdit));
}

void THexLine::HexEditMouseUp()
{
    FByteIndex = (selStart(FHexEdit) + 1) / 3;
    setSelStart(FTextEdit, FByteIndex);
    setSelLength(FTextEdit, (selLength(FHexEdit) + 1) / 3);
}

void THexLine::EditEnter()
{
    setSelLength(FTextEdit, 0);
    setSelLength(FHexEdit, 0);
}

void THexLine::SelectedBytes(int32_t &start, int32_t &count) const
{
    // The text edit's selection; its start is the current byte whenever the views are in step, and stays
    // right when they are not (a selection made by a key that does not move the current byte, Ctrl+A).
    count = selLength(FTextEdit);
    start = count != 0 ? selStart(FTextEdit) : FByteIndex;
    if (count < 0) {
        start += count;
        count = -count;
    }
}

void THexLine::CopyToClipboard()
{
    if (selLength(FTextEdit) == 0)
        return;
    int32_t start = 0;
    int32_t count = 0;
    SelectedBytes(start, count);
    QGuiApplication::clipboard()->setText(bytesToText(copyBytes(FText, int64_t(start) + 1, count)));
}

void THexLine::CutToClipboard()
{
    if (selLength(FTextEdit) == 0)
        return;
    int32_t start = 0;
    int32_t count = 0;
    SelectedBytes(start, count);
    CopyToClipboard();
    deleteBytes(FText, int64_t(start) + 1, count);
    setSelLength(FTextEdit, 0);
    FByteIndex = start;
    UpdateEdits();
}

void THexLine::PasteFromClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *mime = clipboard->mimeData();
    if (mime == nullptr || !mime->hasText())
        return;
    const QByteArray bytes = textToBytes(clipboard->text());
    if (selLength(FTextEdit) == 0) {
        FByteIndex += int32_t(insertBytes(FText, int64_t(FByteIndex) + 1, bytes, MaxLength));
    } else {
        int32_t start = 0;
        int32_t count = 0;
        SelectedBytes(start, count);
        deleteBytes(FText, int64_t(start) + 1, count);
        setSelLength(FTextEdit, 0);
        FByteIndex = start + int32_t(insertBytes(FText, int64_t(start) + 1, bytes, MaxLength));
    }
    UpdateEdits();
}
