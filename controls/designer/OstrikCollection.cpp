/*
 * Builds the Designer plugin's list of control classes. The collection's constructor calls one
 * register function per unit, and each registerClass call appends a heap-allocated OstrikWidget
 * that holds the class's name, header, tooltip and icon, plus a lambda that constructs that class.
 * Designer reads the list through customWidgets and asks each entry for a default .ui fragment and
 * for new instances. An entry that has been initialized puts the controls it creates into design
 * mode. The collection deletes all entries when it is destroyed.
 */
#include "controls/designer/OstrikCollection.h"

#include "controls/DesignMode.h"
#include "controls/Edits.h"
#include "controls/Gauges.h"
#include "controls/HexEdit.h"
#include "controls/HexLine.h"
#include "controls/Meters.h"
#include "controls/Switches.h"

#include <memory>

namespace {

// Every entry returns this from group(), so all registered classes land on one widget-box page.
const QString paletteGroup = QStringLiteral("Samples");

// Icons are resources named after their class.
QIcon classIcon(const QString &className)
{
    // The file name is the class name plus .png, the same name draw_icons writes for each class.
    return QIcon(QStringLiteral(":/ostrik/icons/%1.png").arg(className));
}

} // namespace

OstrikWidget::OstrikWidget(const QString &className, const QString &includeFile, const QString &toolTip,
                           Factory factory)
    : FName(className)
    , FIncludeFile(includeFile)
    , FToolTip(toolTip)
    , FIcon(classIcon(className))
    , FFactory(std::move(factory))
{}

QString OstrikWidget::domXml() const
{
    // A throwaway instance is built straight from the factory, with no parent and not through
    // createWidget, so it is never put in design mode. It is deleted on return, and only its
    // default width and height are read.
    const std::unique_ptr<QWidget> probe(FFactory(nullptr));
    // Drops the first letter and lowercases the next one: "THexEdit" gives "hexEdit". A one-letter
    // class name leaves an empty object name.
    QString objectName = FName.mid(1);
    if (!objectName.isEmpty())
        objectName[0] = objectName[0].toLower();
    return QStringLiteral("<ui language=\"c++\">\n"
                          " <widget class=\"%1\" name=\"%2\">\n"
                          "  <property name=\"geometry\">\n"
                          "   <rect><x>0</x><y>0</y><width>%3</width><height>%4</height></rect>\n"
                          "  </property>\n"
                          " </widget>\n"
                          "</ui>\n")
        .arg(FName, objectName)
        .arg(probe->width())
        .arg(probe->height());
}

QString OstrikWidget::group() const
{
    return paletteGroup;
}

QWidget *OstrikWidget::createWidget(QWidget *parent)
{
    QWidget *widget = FFactory(parent);
    // This holds only after initialize has stored a form editor.
    if (FCore)
        ostrik::setInFormDesigner(widget);
    return widget;
}

void OstrikWidget::initialize(QDesignerFormEditorInterface *core)
{
    // Keeps the first core it is given; later calls change nothing.
    if (!FCore)
        FCore = core;
}

OstrikCollection::OstrikCollection(QObject *parent)
    : QObject(parent)
{
    RegisterOstrikUnits();
}

OstrikCollection::~OstrikCollection()
{
    // The collection owns every entry that registerClass appended.
    qDeleteAll(FWidgets);
}

template <typename Control>
void OstrikCollection::registerClass(const char *className, const char *includeFile, const char *toolTip)
{
    // Each entry's factory passes the parent straight to the Control constructor. Class names and
    // headers are read as Latin-1, tooltips as UTF-8.
    FWidgets.append(new OstrikWidget(QString::fromLatin1(className), QString::fromLatin1(includeFile),
                                     QString::fromUtf8(toolTip), [](QWidget *parent) { return new Control(parent); }));
}

void OstrikCollection::RegisterOstrikUnits()
{
    RegisterHexControls();
    RegisterMeters();
    RegisterSwitches();
    RegisterGauges();
    RegisterEdits();
}

void OstrikCollection::RegisterHexControls()
{
    registerClass<THexEdit>("THexEdit", "controls/HexEdit.h", "Hexadecimal editor with offsets and text");
    registerClass<THexLine>("THexLine", "controls/HexLine.h", "Hexadecimal line with its text");
}

void OstrikCollection::RegisterMeters()
{
    registerClass<TAnalogMeter>("TAnalogMeter", "controls/Meters.h", "Analog meter with a scale and a needle");
}

void OstrikCollection::RegisterSwitches()
{
    registerClass<TImageSwitch>("TImageSwitch", "controls/Switches.h", "Two-state switch showing pictures");
    registerClass<TLeverSwitch>("TLeverSwitch", "controls/Switches.h", "Animated toggle lever");
    registerClass<TPushPullSwitch>("TPushPullSwitch", "controls/Switches.h", "Animated push-pull knob");
}

void OstrikCollection::RegisterGauges()
{
    registerClass<TGauge>("TGauge", "controls/Gauges.h", "Progress bar with a percentage");
    registerClass<TGauge3D>("TGauge3D", "controls/Gauges.h", "Shaded progress bar");
    registerClass<TLED>("TLED", "controls/Gauges.h", "Round lamp");
    registerClass<TLEDLabel>("TLEDLabel", "controls/Gauges.h", "Round lamp with a caption");
}

void OstrikCollection::RegisterEdits()
{
    // The four icons of this unit are registered with the plugin itself (edits_icons.qrc).
    registerClass<TRangeEdit>("TRangeEdit", "controls/Edits.h", "Whole-number edit with a range");
    registerClass<TFloatRangeEdit>("TFloatRangeEdit", "controls/Edits.h", "Real-number edit with a range");
    registerClass<TRangeInput>("TRangeInput", "controls/Edits.h", "Whole-number range edit with a caption");
    registerClass<TFloatRangeInput>("TFloatRangeInput", "controls/Edits.h", "Real-number range edit with a caption");
}
