#include "controls/designer/OstrikCollection.h"

#include "controls/DesignMode.h"
#include "controls/Edits.h"
#include "controls/Gauges.h"
#include "controls/HexControls.h"
#include "controls/Meters.h"
#include "controls/Switches.h"


namespace {

const QString paletteGroup = QStringLiteral("Samples");

// Icons are resources named after their class.
QIcon classIcon(const QString &className)
{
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
{
}

QString OstrikWidget::group() const
{
    return paletteGroup;
}

void OstrikWidget::initialize(QDesignerFormEditorInterface *)
{
    FInitialized = true;
}

OstrikCollection::OstrikCollection(QObject *parent)
    : QObject(parent)
{
    // Everything the plugin creates lives in the form designer.
    ostrik::setInFormDesigner(true);
    RegisterOstrikUnits();
}

OstrikCollection::~OstrikCollection()
{
    qDeleteAll(FWidgets);
}

template <typename Control>
void OstrikCollection::registerClass(const char *className, const char *includeFile, const char *toolTip)
{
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
}

void OstrikCollection::RegisterMeters()
{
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
}

void OstrikCollection::RegisterEdits()
{
    // The four icons of this unit are registered with the plugin itself (edits_icons.qrc).
}
