#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <functional>

// One control class on the designer's widget box.
class OstrikWidget : public QDesignerCustomWidgetInterface
{
public:
    using Factory = std::function<QWidget *(QWidget *parent)>;

    OstrikWidget(const QString &className, const QString &includeFile, const QString &toolTip, Factory factory);

    QString name() const override { return FName; }
    QString group() const override;
    QIcon icon() const override { return FIcon; }
    QString toolTip() const override { return FToolTip; }
    QString whatsThis() const override { return FToolTip; }
    QString includeFile() const override { return FIncludeFile; }
    // A new control comes with the size the class gives it.
    QString domXml() const override;
    bool isContainer() const override { return false; }
    // Controls made for Designer's own forms are in design mode; controls made for a program that
    // builds its forms with the plugin (QUiLoader, which never initializes it) are not.
    QWidget *createWidget(QWidget *parent) override;
    bool isInitialized() const override { return FCore != nullptr; }
    void initialize(QDesignerFormEditorInterface *core) override;

private:
    QString FName;
    QString FIncludeFile;
    QString FToolTip;
    QIcon FIcon;
    Factory FFactory;
    // The form editor that initialized the plugin: set only inside Designer.
    QDesignerFormEditorInterface *FCore = nullptr;
};

// The "Ostrik" collection: the controls pack's classes, unit by unit, on the page "Samples".
class OstrikCollection : public QObject, public QDesignerCustomWidgetCollectionInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit OstrikCollection(QObject *parent = nullptr);
    ~OstrikCollection() override;

    QList<QDesignerCustomWidgetInterface *> customWidgets() const override { return FWidgets; }

private:
    // The units register in this order, each its classes in its own order.
    void RegisterOstrikUnits();
    void RegisterHexControls();
    void RegisterMeters();
    void RegisterSwitches();
    void RegisterGauges();
    void RegisterEdits();

    template <typename Control> void registerClass(const char *className, const char *includeFile, const char *toolTip);

    QList<QDesignerCustomWidgetInterface *> FWidgets;
};
