#pragma once

#include "controls/ControlsExport.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The range edits read their text with the program's number readers (platform/NumberText.h): a point is the
// only decimal separator, whatever the locale.
namespace edits {

// The integer reader on a text prepared by readableText: an optional sign, an optional base prefix, digits;
// the low 32 bits of a number that fits in 64.
KARDIMO_CONTROLS_EXPORT std::optional<int32_t> readInteger(const std::string &text);
// The real reader on a text prepared by readableText, with "Inf" and "Nan".
KARDIMO_CONTROLS_EXPORT std::optional<double> readReal(const std::string &text);

// The text as the readers see it: every space removed, at most its first 255 bytes (UTF-8).
KARDIMO_CONTROLS_EXPORT std::string readableText(const QString &text);

} // namespace edits

// An edit for a 32-bit integer, decimal or hexadecimal, that colours its background by whether
// its text is a number and whether the number lies within MinRange..MaxRange.
class KARDIMO_CONTROLS_EXPORT TRangeEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(int MinRange READ MinRange WRITE setMinRange)
    Q_PROPERTY(int MaxRange READ MaxRange WRITE setMaxRange)
    Q_PROPERTY(QColor RangeColor READ RangeColor WRITE setRangeColor)
    Q_PROPERTY(QColor NormalColor READ NormalColor WRITE setNormalColor)
    Q_PROPERTY(QColor ErrColor READ ErrColor WRITE setErrColor)
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(bool IsHex READ IsHex WRITE setIsHex)
    Q_PROPERTY(int HexDigits READ HexDigits WRITE setHexDigits)
    Q_PROPERTY(bool IsOK READ IsOK)

public:
    // The write accessors under the names that compiled forms call.
    void setMinRange(int value) { SetMinRange(value); }
    void setMaxRange(int value) { SetMaxRange(value); }
    void setRangeColor(const QColor &value) { SetRangeColor(value); }
    void setNormalColor(const QColor &value) { SetNormalColor(value); }
    void setErrColor(const QColor &value) { SetErrColor(value); }
    void setValue(int value) { SetValue(value); }
    void setIsHex(bool value) { SetIsHex(value); }
    void setHexDigits(int value) { SetHexDigits(value); }

public:
    explicit TRangeEdit(QWidget *parent = nullptr);

    int32_t MinRange() const { return FMinRange; }
    int32_t MaxRange() const { return FMaxRange; }
    QColor RangeColor() const { return FRangeColor; }
    // An invalid colour stands for the edit's default background.
    QColor NormalColor() const { return FNormalColor; }
    QColor ErrColor() const { return FErrColor; }
    bool IsHex() const { return FIsHex; }

    void SetMinRange(int32_t value);
    void SetMaxRange(int32_t value);
    void SetRangeColor(const QColor &value);
    void SetNormalColor(const QColor &value);
    void SetErrColor(const QColor &value);
    // The same digits are read in the new base; the text is not rewritten.
    void SetIsHex(bool value);

    // The number in the text, read on every call; 0 when the text is not a number.
    int32_t Value() const;
    void SetValue(int32_t value);
    bool IsOK() const;

    // The background the edit shows (invalid: the default one).
    QColor Color() const { return FColor; }

    // Minimum number of digits when Value is written in hexadecimal, 0..254 (clamped: a longer text would
    // not be read back, the reader taking 255 characters with the "$" it puts in front). A write changes
    // nothing else: the text is not rewritten.
    int32_t HexDigits() const { return FHexDigits; }
    void SetHexDigits(int32_t value);

    // Writes the Value kept while Designer loaded the form, unless the form gave a text (see Edits.cpp).
    void FormLoaded();

signals:
    // Runs after each change of the text, with the colour already updated.
    void OnChange();

protected:
    bool event(QEvent *event) override;

private:
    std::optional<int32_t> parse() const;
    void writeValue(int32_t value);
    void Change();
    void UpdateColor();
    void SetColor(const QColor &value);

    int32_t FMinRange = -2147483647;
    int32_t FMaxRange = 2147483647;
    QColor FRangeColor;
    QColor FNormalColor;
    QColor FErrColor;
    bool FIsHex = false;
    int32_t FHexDigits = 2;
    bool FNotYetChanged = true;
    QColor FColor;
    // The Value of a form Designer is opening, written once the form is loaded (see DesignMode.h).
    std::optional<int32_t> FLoadedValue;
};

// An edit for a real number with a fixed number of decimals, coloured like TRangeEdit.
class KARDIMO_CONTROLS_EXPORT TFloatRangeEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(int Decimals READ Decimals WRITE setDecimals)
    Q_PROPERTY(double MinRange READ MinRange WRITE setMinRange)
    Q_PROPERTY(double MaxRange READ MaxRange WRITE setMaxRange)
    Q_PROPERTY(QColor RangeColor READ RangeColor WRITE setRangeColor)
    Q_PROPERTY(QColor NormalColor READ NormalColor WRITE setNormalColor)
    Q_PROPERTY(QColor ErrColor READ ErrColor WRITE setErrColor)
    Q_PROPERTY(double Value READ Value WRITE setValue)
    Q_PROPERTY(int IntValue READ IntValue WRITE setIntValue)
    Q_PROPERTY(bool IsOK READ IsOK)

public:
    // The write accessors under the names that compiled forms call.
    void setDecimals(int value) { SetDecimals(value); }
    void setMinRange(double value) { SetMinRange(value); }
    void setMaxRange(double value) { SetMaxRange(value); }
    void setRangeColor(const QColor &value) { SetRangeColor(value); }
    void setNormalColor(const QColor &value) { SetNormalColor(value); }
    void setErrColor(const QColor &value) { SetErrColor(value); }
    void setValue(double value) { SetValue(value); }
    void setIntValue(int value) { SetIntValue(value); }

public:
    explicit TFloatRangeEdit(QWidget *parent = nullptr);

    int32_t Decimals() const { return FDecimals; }
    double MinRange() const { return FMinRange; }
    double MaxRange() const { return FMaxRange; }
    QColor RangeColor() const { return FRangeColor; }
    QColor NormalColor() const { return FNormalColor; }
    QColor ErrColor() const { return FErrColor; }

    // Stores the count, -216..216 (clamped: no text has more than 216 decimals, and every negative
    // count writes the same exponent form), and writes a readable text again with it.
    void SetDecimals(int32_t value);
    // Any number, an infinity leaving that side open; NaN is ignored (the edit keeps the bound it has).
    void SetMinRange(double value);
    void SetMaxRange(double value);
    void SetRangeColor(const QColor &value);
    void SetNormalColor(const QColor &value);
    void SetErrColor(const QColor &value);

    double Value() const;
    void SetValue(double value);
    // Value scaled by 10^Decimals, to the nearest integer (ties to even), low 32 bits.
    int32_t IntValue() const;
    void SetIntValue(int32_t value);
    bool IsOK() const;

    QColor Color() const { return FColor; }

    // Writes the Value or IntValue kept while Designer loaded the form, unless the form gave a text.
    void FormLoaded();

signals:
    // Runs after each change of the text, before the colour is updated.
    void OnChange();

protected:
    bool event(QEvent *event) override;

private:
    std::optional<double> parse() const;
    bool writesSkipped() const;
    void writeValue(long double value);
    void Change();
    void UpdateColor();
    void SetColor(const QColor &value);

    bool FNotYetChanged = true;
    double FMaxRange = 1000.0;
    double FMinRange = -1000.0;
    QColor FNormalColor;
    QColor FErrColor;
    QColor FRangeColor;
    int32_t FDecimals = 1;
    QColor FColor;
    // The Value or IntValue of a form Designer is opening, written once the form is loaded.
    std::optional<long double> FLoadedValue;
};

// ---------------------------------------------------------------------------------------------
// A caption label and a range edit kept together in one control, the label above, below, left of
// or right of the edit. The common part of TRangeInput and TFloatRangeInput.
class KARDIMO_CONTROLS_EXPORT LabelledRangeInput : public QWidget
{
    Q_OBJECT

public:
    // Stored as an int, so that a value outside the four (a form or setProperty can write one) is no
    // undefined value: the setter ignores it.
    enum TLabelPosition : int { lpAbove, lpBelow, lpLeft, lpRight };
    Q_ENUM(TLabelPosition)

    QString Caption() const;
    // Sets the label's caption; the pair stays bound, no new layout is made.
    void SetCaption(const QString &value);
    // The caption as a name for assistive tools: without its mnemonic mark.
    QString CaptionName() const;
    QLabel *EmbeddedLabel() const { return FLabel; }
    TLabelPosition LabelPosition() const { return FLabelPosition; }
    // A value that is none of the four positions is ignored.
    void SetLabelPosition(TLabelPosition value);
    // Pixels between the caption and the edit, 0..16777215 (the largest widget extent; clamped).
    int32_t LabelSpacing() const { return FLabelSpacing; }
    void SetLabelSpacing(int32_t value);
    // Width of the edit beside the caption, 0..16777215 (clamped).
    int32_t EditWidth() const { return FEditWidth; }
    void SetEditWidth(int32_t value);
    QString Text() const;
    void SetText(const QString &value);
    // Whether the label shows its hint.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    // The hint is the label's; the control keeps none of its own.
    QString Hint() const;
    void SetHint(const QString &value);

    // Binds the label and the edit by LabelPosition and, above and below, fits the control's
    // height to the pair. Does nothing while either of them is missing.
    virtual void UpdateLayout();

    // The pair's own size: above and below, a new control's width (or the caption's, when wider) and the
    // pair's height; beside each other, the caption, the spacing and the edit's EditWidth side by side. In a
    // layout the control keeps that height, and beside each other never gets narrower than the pair.
    // Neither hint is ever larger than MaxHintExtent either way.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static constexpr int MaxHintExtent = 4096;

protected:
    explicit LabelledRangeInput(QWidget *parent);
    // Called once by the subclass constructor with its edit, the edit's FormLoaded and its Value (which
    // assistive tools are told of as the text changes).
    void attachEdit(QLineEdit *edit, std::function<void()> formLoaded, std::function<QVariant()> value);

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void nameChanged(const QString &name);
    void captionChanged();
    QSize labelSize() const;
    // Places the pair by the bindings of the last layout; unbound sides keep their place.
    void placeChildren();
    int designerHeight() const;
    void fitDesignerBounds();
    // The pair's height by the position, from the sizes the label and the edit have.
    int pairHeight() const;

    QLabel *FLabel = nullptr;
    QLineEdit *FEdit = nullptr;
    std::function<void()> FEditFormLoaded;
    int32_t FLabelSpacing = 2;
    int32_t FEditWidth = 100;
    TLabelPosition FLabelPosition = lpAbove;
    bool FBound = false;
    bool FPlacing = false;
    bool FShowHint = true;
    QString FName;
    // The name the caption last gave the edit.
    QString FCaptionName;
};

// A labelled TRangeEdit.
class KARDIMO_CONTROLS_EXPORT TRangeInput : public LabelledRangeInput
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QLabel *EmbeddedLabel READ EmbeddedLabel)
    Q_PROPERTY(TRangeEdit *EmbeddedEdit READ EmbeddedEdit)
    Q_PROPERTY(LabelledRangeInput::TLabelPosition LabelPosition READ LabelPosition WRITE setLabelPosition)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE setLabelSpacing)
    Q_PROPERTY(int EditWidth READ EditWidth WRITE setEditWidth)
    Q_PROPERTY(int MinRange READ MinRange WRITE setMinRange)
    Q_PROPERTY(int MaxRange READ MaxRange WRITE setMaxRange)
    Q_PROPERTY(QColor RangeColor READ RangeColor WRITE setRangeColor)
    Q_PROPERTY(QColor NormalColor READ NormalColor WRITE setNormalColor)
    Q_PROPERTY(QColor ErrColor READ ErrColor WRITE setErrColor)
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(bool IsHex READ IsHex WRITE setIsHex)
    Q_PROPERTY(int HexDigits READ HexDigits WRITE setHexDigits)
    Q_PROPERTY(bool IsOK READ IsOK)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE setShowHint)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)

public:
    // The write accessors under the names that compiled forms call.
    void setCaption(const QString &value) { SetCaption(value); }
    void setLabelPosition(const LabelledRangeInput::TLabelPosition &value) { SetLabelPosition(value); }
    void setLabelSpacing(int value) { SetLabelSpacing(value); }
    void setEditWidth(int value) { SetEditWidth(value); }
    void setMinRange(int value) { SetMinRange(value); }
    void setMaxRange(int value) { SetMaxRange(value); }
    void setRangeColor(const QColor &value) { SetRangeColor(value); }
    void setNormalColor(const QColor &value) { SetNormalColor(value); }
    void setErrColor(const QColor &value) { SetErrColor(value); }
    void setValue(int value) { SetValue(value); }
    void setIsHex(bool value) { SetIsHex(value); }
    void setHexDigits(int value) { SetHexDigits(value); }
    void setText(const QString &value) { SetText(value); }
    void setShowHint(bool value) { SetShowHint(value); }
    void setHint(const QString &value) { SetHint(value); }

public:
    explicit TRangeInput(QWidget *parent = nullptr);

    TRangeEdit *EmbeddedEdit() const { return FEdit; }

    int32_t MinRange() const { return FEdit->MinRange(); }
    void SetMinRange(int32_t value) { FEdit->SetMinRange(value); }
    int32_t MaxRange() const { return FEdit->MaxRange(); }
    void SetMaxRange(int32_t value) { FEdit->SetMaxRange(value); }
    QColor RangeColor() const { return FEdit->RangeColor(); }
    void SetRangeColor(const QColor &value) { FEdit->SetRangeColor(value); }
    QColor NormalColor() const { return FEdit->NormalColor(); }
    void SetNormalColor(const QColor &value) { FEdit->SetNormalColor(value); }
    QColor ErrColor() const { return FEdit->ErrColor(); }
    void SetErrColor(const QColor &value) { FEdit->SetErrColor(value); }
    int32_t Value() const { return FEdit->Value(); }
    void SetValue(int32_t value) { FEdit->SetValue(value); }
    bool IsHex() const { return FEdit->IsHex(); }
    void SetIsHex(bool value) { FEdit->SetIsHex(value); }
    // The edit's HexDigits (0..254): a write does not reformat the text.
    int32_t HexDigits() const { return FEdit->HexDigits(); }
    void SetHexDigits(int32_t value) { FEdit->SetHexDigits(value); }
    bool IsOK() const { return FEdit->IsOK(); }

private:
    TRangeEdit *FEdit;
};

// A labelled TFloatRangeEdit.
class KARDIMO_CONTROLS_EXPORT TFloatRangeInput : public LabelledRangeInput
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QLabel *EmbeddedLabel READ EmbeddedLabel)
    Q_PROPERTY(TFloatRangeEdit *EmbeddedEdit READ EmbeddedEdit)
    Q_PROPERTY(LabelledRangeInput::TLabelPosition LabelPosition READ LabelPosition WRITE setLabelPosition)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE setLabelSpacing)
    Q_PROPERTY(int EditWidth READ EditWidth WRITE setEditWidth)
    Q_PROPERTY(int Decimals READ Decimals WRITE setDecimals)
    Q_PROPERTY(double MinRange READ MinRange WRITE setMinRange)
    Q_PROPERTY(double MaxRange READ MaxRange WRITE setMaxRange)
    Q_PROPERTY(QColor RangeColor READ RangeColor WRITE setRangeColor)
    Q_PROPERTY(QColor NormalColor READ NormalColor WRITE setNormalColor)
    Q_PROPERTY(QColor ErrColor READ ErrColor WRITE setErrColor)
    Q_PROPERTY(double Value READ Value WRITE setValue)
    Q_PROPERTY(int IntValue READ IntValue WRITE setIntValue)
    Q_PROPERTY(bool IsOK READ IsOK)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE setShowHint)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)

public:
    // The write accessors under the names that compiled forms call.
    void setCaption(const QString &value) { SetCaption(value); }
    void setLabelPosition(const LabelledRangeInput::TLabelPosition &value) { SetLabelPosition(value); }
    void setLabelSpacing(int value) { SetLabelSpacing(value); }
    void setEditWidth(int value) { SetEditWidth(value); }
    void setDecimals(int value) { SetDecimals(value); }
    void setMinRange(double value) { SetMinRange(value); }
    void setMaxRange(double value) { SetMaxRange(value); }
    void setRangeColor(const QColor &value) { SetRangeColor(value); }
    void setNormalColor(const QColor &value) { SetNormalColor(value); }
    void setErrColor(const QColor &value) { SetErrColor(value); }
    void setValue(double value) { SetValue(value); }
    void setIntValue(int value) { SetIntValue(value); }
    void setText(const QString &value) { SetText(value); }
    void setShowHint(bool value) { SetShowHint(value); }
    void setHint(const QString &value) { SetHint(value); }

public:
    explicit TFloatRangeInput(QWidget *parent = nullptr);

    TFloatRangeEdit *EmbeddedEdit() const { return FEdit; }

    int32_t Decimals() const { return FEdit->Decimals(); }
    void SetDecimals(int32_t value) { FEdit->SetDecimals(value); }
    double MinRange() const { return FEdit->MinRange(); }
    void SetMinRange(double value) { FEdit->SetMinRange(value); }
    double MaxRange() const { return FEdit->MaxRange(); }
    void SetMaxRange(double value) { FEdit->SetMaxRange(value); }
    QColor RangeColor() const { return FEdit->RangeColor(); }
    void SetRangeColor(const QColor &value) { FEdit->SetRangeColor(value); }
    QColor NormalColor() const { return FEdit->NormalColor(); }
    void SetNormalColor(const QColor &value) { FEdit->SetNormalColor(value); }
    QColor ErrColor() const { return FEdit->ErrColor(); }
    void SetErrColor(const QColor &value) { FEdit->SetErrColor(value); }
    double Value() const { return FEdit->Value(); }
    void SetValue(double value) { FEdit->SetValue(value); }
    int32_t IntValue() const { return FEdit->IntValue(); }
    void SetIntValue(int32_t value) { FEdit->SetIntValue(value); }
    bool IsOK() const { return FEdit->IsOK(); }

private:
    TFloatRangeEdit *FEdit;
};
