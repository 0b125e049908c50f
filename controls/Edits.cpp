#include "controls/Edits.h"

#include "controls/AccessibleDisplays.h"
#include "controls/DesignMode.h"
#include "controls/LclColor.h"
#include "platform/NumberText.h"

#include <QApplication>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace edits {

std::optional<int32_t> readInteger(const std::string &text)
{
    int32_t value = 0;
    if (!numtext::ReadInteger(QString::fromStdString(text), value))
        return std::nullopt;
    return value;
}

std::optional<double> readReal(const std::string &text)
{
    long double value = 0;
    if (!numtext::ReadReal(QString::fromStdString(text), value))
        return std::nullopt;
    return double(value);
}

std::string readableText(const QString &text)
{
    std::string bytes = text.toStdString();
    bytes.erase(std::remove(bytes.begin(), bytes.end(), ' '), bytes.end());
    if (bytes.size() > 255)
        bytes.resize(255);
    return bytes;
}

} // namespace edits

namespace {

constexpr uint32_t DefaultErrColor = 0xB9B9FF;
constexpr uint32_t DefaultRangeColor = 0x88FFFF;

// A sum of extents, kept within what a widget can be.
int extentSum(int64_t a, int64_t b, int64_t c = 0)
{
    return int(std::clamp<int64_t>(a + b + c, 0, QWIDGETSIZE_MAX));
}

void applyBackground(QLineEdit &edit, const QColor &colour)
{
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Base, colour.isValid() ? colour : QApplication::palette(&edit).color(QPalette::Base));
    edit.setPalette(palette);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TRangeEdit

TRangeEdit::TRangeEdit(QWidget *parent)
    : QLineEdit(parent)
{
    FMaxRange = 2147483647;
    FMinRange = -2147483647;
    FNormalColor = QColor();
    FErrColor = lcl::toQColor(DefaultErrColor);
    FRangeColor = lcl::toQColor(DefaultRangeColor);
    FIsHex = false;
    FNotYetChanged = true;
    FHexDigits = 2;
    connect(this, &QLineEdit::textChanged, this, &TRangeEdit::Change);
}

std::optional<int32_t> TRangeEdit::parse() const
{
    if (FLoadedValue && this->text().isEmpty())
        return FLoadedValue;
    std::string text = edits::readableText(this->text());
    if (FIsHex)
        text.insert(text.begin(), '$');
    return edits::readInteger(text);
}

// Text set while a form builds the edit, before it is first polished (in the form designer: before the
// control it belongs to is), is the stored text being loaded: it does not count as the first change.
static bool changeCounts(const QWidget &edit)
{
    return edit.testAttribute(Qt::WA_WState_Polished) && !ostrik::loadingInFormDesigner(&edit);
}

// In the form designer a form's stored text stands as it was written: while Designer loads the form, a
// stored Value (IntValue, Decimals) does not rewrite the text, since it comes before the IsHex, HexDigits
// or Decimals it is to be written with. The value is kept instead, read back as the edit's value while
// the text is empty, and written when the form is loaded (the first polish) if the form gave no text, so
// that opening and saving a form keeps it. Once the form is loaded, writes (the property editor's) act.
// The edit of a labelled input is loaded with its input (its own polish may come earlier).
// The kept value to write now that the form is loaded, if any; it is kept no longer.
template <typename Value>
static std::optional<Value> takeLoadedValue(const QLineEdit &edit, std::optional<Value> &loaded)
{
    std::optional<Value> value;
    value.swap(loaded);
    if (!edit.text().isEmpty())
        value.reset();
    return value;
}

bool TRangeEdit::event(QEvent *event)
{
    const bool handled = QLineEdit::event(event);
    if (event->type() == QEvent::Polish && !ostrik::loadingInFormDesigner(this))
        FormLoaded();
    return handled;
}

void TRangeEdit::FormLoaded()
{
    if (const auto value = takeLoadedValue(*this, FLoadedValue))
        writeValue(*value);
}

void TRangeEdit::Change()
{
    UpdateColor();
    emit OnChange();
    if (changeCounts(*this))
        FNotYetChanged = false;
}

void TRangeEdit::UpdateColor()
{
    const std::optional<int32_t> value = parse();
    if (!value)
        SetColor(FErrColor);
    else if (*value < FMinRange || *value > FMaxRange)
        SetColor(FRangeColor);
    else
        SetColor(FNormalColor);
}

void TRangeEdit::SetColor(const QColor &value)
{
    FColor = value;
    applyBackground(*this, value);
}

void TRangeEdit::SetMinRange(int32_t value)
{
    FMinRange = value;
    UpdateColor();
}

void TRangeEdit::SetMaxRange(int32_t value)
{
    FMaxRange = value;
    UpdateColor();
}

void TRangeEdit::SetRangeColor(const QColor &value)
{
    FRangeColor = value;
    UpdateColor();
}

void TRangeEdit::SetNormalColor(const QColor &value)
{
    FNormalColor = value;
    UpdateColor();
}

void TRangeEdit::SetErrColor(const QColor &value)
{
    FErrColor = value;
    UpdateColor();
}

void TRangeEdit::SetIsHex(bool value)
{
    FIsHex = value;
    UpdateColor();
}

void TRangeEdit::SetHexDigits(int32_t value)
{
    FHexDigits = std::clamp(value, 0, 254);
}

int32_t TRangeEdit::Value() const
{
    return parse().value_or(0);
}

void TRangeEdit::SetValue(int32_t value)
{
    if (FNotYetChanged && ostrik::loadingInFormDesigner(this)) {
        FLoadedValue = value;
        return;
    }
    writeValue(value);
}

void TRangeEdit::writeValue(int32_t value)
{
    if (FIsHex)
        setText(QString::number(uint32_t(value), 16).toUpper().rightJustified(FHexDigits, QLatin1Char('0')));
    else
        setText(QString::number(value));
    UpdateColor();
}

bool TRangeEdit::IsOK() const
{
    const std::optional<int32_t> value = parse();
    return value && *value >= FMinRange && *value <= FMaxRange;
}

// ---------------------------------------------------------------------------------------------
// TFloatRangeEdit

TFloatRangeEdit::TFloatRangeEdit(QWidget *parent)
    : QLineEdit(parent)
{
    FNotYetChanged = true;
    FMaxRange = 1000.0;
    FMinRange = -1000.0;
    FNormalColor = QColor();
    FErrColor = lcl::toQColor(DefaultErrColor);
    FRangeColor = lcl::toQColor(DefaultRangeColor);
    FDecimals = 1;
    connect(this, &QLineEdit::textChanged, this, &TFloatRangeEdit::Change);
}

std::optional<double> TFloatRangeEdit::parse() const
{
    if (FLoadedValue && text().isEmpty())
        return double(*FLoadedValue);
    return edits::readReal(edits::readableText(text()));
}

bool TFloatRangeEdit::writesSkipped() const
{
    return FNotYetChanged && ostrik::loadingInFormDesigner(this);
}

bool TFloatRangeEdit::event(QEvent *event)
{
    const bool handled = QLineEdit::event(event);
    if (event->type() == QEvent::Polish && !ostrik::loadingInFormDesigner(this))
        FormLoaded();
    return handled;
}

void TFloatRangeEdit::FormLoaded()
{
    if (const auto value = takeLoadedValue(*this, FLoadedValue))
        writeValue(*value);
}

void TFloatRangeEdit::writeValue(long double value)
{
    setText(numtext::FormatFixed(value, FDecimals));
    UpdateColor();
}

void TFloatRangeEdit::Change()
{
    emit OnChange();
    UpdateColor();
    if (changeCounts(*this))
        FNotYetChanged = false;
}

void TFloatRangeEdit::UpdateColor()
{
    const std::optional<double> value = parse();
    if (!value)
        SetColor(FErrColor);
    else if (*value < FMinRange)
        SetColor(FRangeColor);
    else if (*value > FMaxRange)
        SetColor(FRangeColor);
    else
        SetColor(FNormalColor);
}

void TFloatRangeEdit::SetColor(const QColor &value)
{
    FColor = value;
    applyBackground(*this, value);
}

void TFloatRangeEdit::SetDecimals(int32_t value)
{
    FDecimals = std::clamp(value, -216, 216);
    if (writesSkipped())
        return;
    if (const std::optional<double> parsed = parse())
        setText(numtext::FormatFixed(*parsed, FDecimals));
    UpdateColor();
}

void TFloatRangeEdit::SetMinRange(double value)
{
    if (std::isnan(value))
        return;
    FMinRange = value;
    UpdateColor();
}

void TFloatRangeEdit::SetMaxRange(double value)
{
    if (std::isnan(value))
        return;
    FMaxRange = value;
    UpdateColor();
}

void TFloatRangeEdit::SetRangeColor(const QColor &value)
{
    FRangeColor = value;
    UpdateColor();
}

void TFloatRangeEdit::SetNormalColor(const QColor &value)
{
    FNormalColor = value;
    UpdateColor();
}

void TFloatRangeEdit::SetErrColor(const QColor &value)
{
    FErrColor = value;
    UpdateColor();
}

double TFloatRangeEdit::Value() const
{
    return parse().value_or(0.0);
}

void TFloatRangeEdit::SetValue(double value)
{
    if (writesSkipped()) {
        FLoadedValue = value;
        return;
    }
    writeValue(value);
}

namespace {

long double powerOfTen(int32_t exponent)
{
    return std::pow(10.0L, (long double)exponent);
}

} // namespace

int32_t TFloatRangeEdit::IntValue() const
{
    const std::optional<double> parsed = parse();
    if (!parsed)
        return 0;
    const long double scaled = std::nearbyint((long double)*parsed * powerOfTen(FDecimals));
    // Infinity and NaN have no integer: they read as 0 rather than failing.
    if (!std::isfinite(scaled))
        return 0;
    const long double low = std::fmod(scaled, 4294967296.0L);
    return int32_t(uint32_t(int64_t(low < 0 ? low + 4294967296.0L : low)));
}

void TFloatRangeEdit::SetIntValue(int32_t value)
{
    const long double scaled = (long double)value / powerOfTen(FDecimals);
    if (writesSkipped()) {
        FLoadedValue = scaled;
        return;
    }
    writeValue(scaled);
}

bool TFloatRangeEdit::IsOK() const
{
    const std::optional<double> value = parse();
    return value && !(*value < FMinRange) && !(*value > FMaxRange);
}

// ---------------------------------------------------------------------------------------------
// LabelledRangeInput

LabelledRangeInput::LabelledRangeInput(QWidget *parent)
    : QWidget(parent)
{
    resize(75, 50);
    FLabelSpacing = 2;
    FEditWidth = 100;
    FLabelPosition = lpAbove;
    FName = objectName();
    FLabel = new QLabel(objectName(), this);
    FLabel->installEventFilter(this);
    FLabel->resize(labelSize());
    connect(this, &QObject::objectNameChanged, this, &LabelledRangeInput::nameChanged);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int LabelledRangeInput::pairHeight() const
{
    const int label = labelSize().height();
    const int edit = FEdit->height();
    if (FLabelPosition == lpAbove || FLabelPosition == lpBelow)
        return extentSum(label, FLabelSpacing, edit);
    return std::max(label, edit);
}

QSize LabelledRangeInput::sizeHint() const
{
    if (!FEdit)
        return QWidget::sizeHint();
    if (FLabelPosition == lpAbove || FLabelPosition == lpBelow)
        return QSize(std::max(75, labelSize().width()), pairHeight())
            .expandedTo(minimumSizeHint())
            .boundedTo(QSize(MaxHintExtent, MaxHintExtent));
    return minimumSizeHint();
}

QSize LabelledRangeInput::minimumSizeHint() const
{
    if (!FEdit)
        return QWidget::minimumSizeHint();
    // Above: the caption over an edit that spans the control. Below: the edit keeps its own width.
    QSize hint;
    if (FLabelPosition == lpAbove)
        hint = QSize(std::max(labelSize().width(), FEdit->minimumSizeHint().width()), pairHeight());
    else if (FLabelPosition == lpBelow)
        hint = QSize(std::max(labelSize().width(), FEdit->width()), pairHeight());
    else
        hint = QSize(extentSum(labelSize().width(), FLabelSpacing, FEditWidth), pairHeight());
    // A pair wider or taller than a screen (a large spacing or edit width) asks for no more than
    // MaxHintExtent: a form of such controls stays within the largest size a window may have.
    return hint.boundedTo(QSize(MaxHintExtent, MaxHintExtent));
}

void LabelledRangeInput::attachEdit(QLineEdit *edit, std::function<void()> formLoaded, std::function<QVariant()> value)
{
    FEdit = edit;
    FEditFormLoaded = std::move(formLoaded);
    // Every change of the text is one of the value assistive tools read (the text, and the number in it).
    connect(FEdit, &QLineEdit::textChanged, this,
            [this, value = std::move(value)] { accessibledisplays::valueChanged(this, value()); });
    // Focus given to the control (by a label's buddy, by setFocus) goes to the edit; the control takes
    // focus as its edit does (a label gives focus only to a buddy that takes it), while Tab passes it
    // by for the edit.
    setFocusPolicy(FEdit->focusPolicy());
    setFocusProxy(FEdit);
    // The edit sizes its height to its font; its width starts at the usual edit width.
    FEdit->resize(80, FEdit->sizeHint().height());
    FEdit->installEventFilter(this);
    captionChanged();
    // Placed on a parent at creation: bind the pair as a new parent does.
    if (parentWidget())
        UpdateLayout();
}

QString LabelledRangeInput::Caption() const
{
    return FLabel->text();
}

void LabelledRangeInput::SetCaption(const QString &value)
{
    FLabel->setText(value);
    captionChanged();
    placeChildren();
    if (ostrik::inFormDesigner(this))
        fitDesignerBounds();
    updateGeometry();
}

void LabelledRangeInput::SetLabelPosition(TLabelPosition value)
{
    if (value < lpAbove || value > lpRight || value == FLabelPosition)
        return;
    FLabelPosition = value;
    UpdateLayout();
}

void LabelledRangeInput::SetLabelSpacing(int32_t value)
{
    value = std::clamp(value, 0, QWIDGETSIZE_MAX);
    if (value == FLabelSpacing)
        return;
    FLabelSpacing = value;
    UpdateLayout();
}

void LabelledRangeInput::SetEditWidth(int32_t value)
{
    value = std::clamp(value, 0, QWIDGETSIZE_MAX);
    if (value == FEditWidth)
        return;
    FEditWidth = value;
    UpdateLayout();
}

QString LabelledRangeInput::Text() const
{
    return FEdit->text();
}

void LabelledRangeInput::SetText(const QString &value)
{
    FEdit->setText(value);
}

void LabelledRangeInput::SetShowHint(bool value)
{
    FShowHint = value;
}

QString LabelledRangeInput::Hint() const
{
    return FLabel->toolTip();
}

void LabelledRangeInput::SetHint(const QString &value)
{
    FLabel->setToolTip(value);
}

QString LabelledRangeInput::CaptionName() const
{
    QString name = FLabel->text();
    name.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return name;
}

void LabelledRangeInput::captionChanged()
{
    // The caption names the edit for assistive tools (its mnemonic mark left out), unless the edit was
    // given a name of its own.
    if (!FEdit)
        return;
    const QString name = CaptionName();
    if (FEdit->accessibleName().isEmpty() || FEdit->accessibleName() == FCaptionName)
        FEdit->setAccessibleName(name);
    FCaptionName = name;
}

void LabelledRangeInput::nameChanged(const QString &name)
{
    if (ostrik::inFormDesigner(this)) {
        const QString caption = FLabel->text();
        if (caption.isEmpty() || caption.compare(FName, Qt::CaseInsensitive) == 0) {
            FLabel->setText(name);
            captionChanged();
            UpdateLayout();
        }
    }
    FName = name;
}

QSize LabelledRangeInput::labelSize() const
{
    // A label sizes itself to its caption.
    const QFontMetrics metrics = FLabel->fontMetrics();
    return QSize(metrics.horizontalAdvance(FLabel->text()), metrics.height());
}

void LabelledRangeInput::UpdateLayout()
{
    if (!FLabel || !FEdit)
        return;
    FBound = true;
    if (FLabelPosition == lpLeft || FLabelPosition == lpRight)
        FEdit->resize(FEditWidth, FEdit->height());
    placeChildren();
    if (FLabelPosition == lpAbove)
        resize(width(), FEdit->y() + FEdit->height());
    else if (FLabelPosition == lpBelow)
        resize(width(), FLabel->y() + FLabel->height());
    else if (ostrik::inFormDesigner(this))
        fitDesignerBounds();
    updateGeometry();
}

void LabelledRangeInput::placeChildren()
{
    if (!FLabel || !FEdit || FPlacing)
        return;
    FPlacing = true;
    const QSize label = labelSize();
    if (!FBound) {
        FLabel->resize(label);
        FPlacing = false;
        return;
    }
    const int w = width();
    const QRect edit = FEdit->geometry();
    // Beside each other: the edit at the control's top, lower by half the difference when the caption
    // is the taller one, so that the caption centred on it starts at the top too.
    const int sideTop = std::max(0, (label.height() - edit.height()) / 2);
    // A label centred on the edit, as the edit stands now.
    auto centredOnEdit = [this](int labelHeight) { return FEdit->y() + (FEdit->height() - labelHeight) / 2; };
    switch (FLabelPosition) {
    case lpAbove:
        FLabel->setGeometry(0, 0, label.width(), label.height());
        FEdit->setGeometry(0, extentSum(label.height(), FLabelSpacing), w, edit.height());
        break;
    case lpBelow:
        FEdit->setGeometry(0, 0, edit.width(), edit.height());
        FLabel->setGeometry(0, extentSum(edit.height(), FLabelSpacing), w, label.height());
        break;
    case lpLeft:
        // Only the edit's right side is bound; whatever top it had before (the one above or below a
        // caption), it stands where the pair is whole within the control's height: at the top, or
        // centred on a taller caption.
        FEdit->setGeometry(w - edit.width(), sideTop, edit.width(), edit.height());
        FLabel->setGeometry(0, centredOnEdit(label.height()), label.width(), label.height());
        break;
    case lpRight:
        FEdit->setGeometry(0, sideTop, edit.width(), edit.height());
        FLabel->setGeometry(extentSum(edit.width(), FLabelSpacing), centredOnEdit(label.height()), label.width(),
                            label.height());
        break;
    }
    FPlacing = false;
}

int LabelledRangeInput::designerHeight() const
{
    switch (FLabelPosition) {
    case lpAbove:
        return FEdit->y() + FEdit->height();
    case lpBelow:
        return FLabel->y() + FLabel->height();
    default:
        return std::max(FLabel->height(), FEdit->height());
    }
}

void LabelledRangeInput::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
    if (ostrik::inFormDesigner(this) && FLabel && FEdit)
        fitDesignerBounds();
}

void LabelledRangeInput::fitDesignerBounds()
{
    // In the form designer the height always fits the pair, and a caption beside the edit is never
    // covered by it: the control is at least as wide as both side by side.
    int w = width();
    if (FLabelPosition == lpLeft || FLabelPosition == lpRight)
        w = std::max(w, minimumSizeHint().width());
    const int h = designerHeight();
    if (w != width() || h != height())
        resize(w, h);
}

bool LabelledRangeInput::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        UpdateLayout();
        break;
    case QEvent::Polish:
        // First polish: the form has set every property, so the pair is laid out once more.
        if (FEditFormLoaded)
            FEditFormLoaded();
        UpdateLayout();
        break;
    case QEvent::FontChange:
        if (FEdit)
            FEdit->resize(FEdit->width(), FEdit->sizeHint().height());
        placeChildren();
        break;
    case QEvent::LayoutRequest:
        placeChildren();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool LabelledRangeInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FLabel && event->type() == QEvent::ToolTip && !FShowHint)
        return true;
    if ((watched == FEdit || watched == FLabel) && event->type() == QEvent::Resize)
        placeChildren();
    return QWidget::eventFilter(watched, event);
}

TRangeInput::TRangeInput(QWidget *parent)
    : LabelledRangeInput(parent)
    , FEdit(new TRangeEdit(this))
{
    attachEdit(
        FEdit, [this] { FEdit->FormLoaded(); }, [this] { return QVariant(FEdit->Value()); });
}

TFloatRangeInput::TFloatRangeInput(QWidget *parent)
    : LabelledRangeInput(parent)
    , FEdit(new TFloatRangeEdit(this))
{
    attachEdit(
        FEdit, [this] { FEdit->FormLoaded(); }, [this] { return QVariant(FEdit->Value()); });
}
