#include "controls/DesignMode.h"
#include "controls/Edits.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPluginLoader>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <QtUiTools/QUiLoader>
#include <memory>

// The build tells this test where the plugin file is (controls/designer/CMakeLists.txt).
#ifndef OSTRIK_DESIGNER_PLUGIN
#error "OSTRIK_DESIGNER_PLUGIN must name the built designer plugin"
#endif

// The "Ostrik" designer plugin, loaded as the designer loads it.
class TestDesignerPlugin : public QObject
{
    Q_OBJECT

    QPluginLoader loader{QStringLiteral(OSTRIK_DESIGNER_PLUGIN)};
    QDesignerCustomWidgetCollectionInterface *collection = nullptr;
    // The form editor Designer hands its plugins; it outlives the plugin's use of it.
    QDesignerFormEditorInterface core;

private slots:
    void initTestCase()
    {
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        QCOMPARE(loader.metaData().value(QStringLiteral("IID")).toString(),
                 QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface"));
        collection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(loader.instance());
        QVERIFY(collection);
    }

    // The fourteen classes on the page "Samples", unit by unit in the order the pack registers them.
    void classesInOrder()
    {
        QStringList names;
        for (QDesignerCustomWidgetInterface *widget : collection->customWidgets()) {
            names << widget->name();
            QCOMPARE(widget->group(), QStringLiteral("Samples"));
            QVERIFY(!widget->isContainer());
        }
        QCOMPARE(names.size(), 14);
        QCOMPARE(names, QStringList({"THexEdit", "THexLine", "TAnalogMeter", "TImageSwitch", "TLeverSwitch",
                                     "TPushPullSwitch", "TGauge", "TGauge3D", "TLED", "TLEDLabel", "TRangeEdit",
                                     "TFloatRangeEdit", "TRangeInput", "TFloatRangeInput"}));
        QVERIFY(!names.contains(QStringLiteral("TAniSwitch")));
        QVERIFY(!names.contains(QStringLiteral("TArea")));
    }

    void eachHasIconAndCreates()
    {
        for (QDesignerCustomWidgetInterface *widget : collection->customWidgets()) {
            const QString name = widget->name();
            QVERIFY2(widget->icon().availableSizes().contains(QSize(24, 24)), qPrintable(name));
            QVERIFY2(!widget->includeFile().isEmpty(), qPrintable(name));
            std::unique_ptr<QWidget> created(widget->createWidget(nullptr));
            QVERIFY2(created, qPrintable(name));
            QCOMPARE(QString::fromLatin1(created->metaObject()->className()), name);
            // A new control comes with the size its class gives it.
            const QString xml = widget->domXml();
            QVERIFY2(xml.contains(QStringLiteral("class=\"%1\"").arg(name)), qPrintable(xml));
            QVERIFY2(xml.contains(QStringLiteral("<width>%1</width><height>%2</height>")
                                      .arg(created->width())
                                      .arg(created->height())),
                     qPrintable(xml));
        }
    }

    // A program that builds its forms with the plugin (QUiLoader, which never initializes it) gets
    // controls that behave as in any running program: stored and later writes of Value, Decimals and
    // IntValue reformat the text. It runs before the plugin meets a form editor below.
    void formsBuiltWithThePluginTakeWrites()
    {
        QUiLoader uiLoader;
        uiLoader.clearPluginPaths();
        uiLoader.addPluginPath(QFileInfo(QStringLiteral(OSTRIK_DESIGNER_PLUGIN)).absolutePath());
        QVERIFY(uiLoader.availableWidgets().contains(QStringLiteral("TRangeInput")));
        QByteArray form = R"(<ui version="4.0"><class>Form</class>
 <widget class="QWidget" name="Form">
  <widget class="TRangeEdit" name="levelEdit"><property name="text"><string>50</string></property></widget>
  <widget class="TRangeInput" name="countInput"><property name="Value"><number>3</number></property></widget>
  <widget class="TFloatRangeInput" name="speedInput">
   <property name="Decimals"><number>1</number></property>
   <property name="Value"><double>2.5</double></property>
  </widget>
 </widget></ui>)";
        QBuffer buffer(&form);
        std::unique_ptr<QWidget> built(uiLoader.load(&buffer));
        QVERIFY2(built, qPrintable(uiLoader.errorString()));
        built->show();
        QWidget *level = built->findChild<QWidget *>(QStringLiteral("levelEdit"));
        QWidget *count = built->findChild<QWidget *>(QStringLiteral("countInput"));
        QWidget *speed = built->findChild<QWidget *>(QStringLiteral("speedInput"));
        QVERIFY(level && count && speed);
        for (QWidget *control : {level, count, speed})
            QVERIFY2(!ostrik::inFormDesigner(control), qPrintable(control->objectName()));

        QCOMPARE(count->property("Text").toString(), QStringLiteral("3"));
        QCOMPARE(speed->property("Text").toString(), QStringLiteral("2.5"));
        QVERIFY(level->setProperty("Value", 7));
        QCOMPARE(level->property("text").toString(), QStringLiteral("7"));
        count->setProperty("Value", 12);
        QCOMPARE(count->property("Text").toString(), QStringLiteral("12"));
        speed->setProperty("Decimals", 2);
        QCOMPARE(speed->property("Text").toString(), QStringLiteral("2.50"));
        speed->setProperty("IntValue", 125);
        QCOMPARE(speed->property("Text").toString(), QStringLiteral("1.25"));
    }

    // Once Designer has initialized the plugin, the controls its factory makes for Designer's forms are
    // in design mode, parts included; a control made with new in the same process is not.
    void designerControlsAreInDesignMode()
    {
        QDesignerCustomWidgetInterface *rangeInput = nullptr;
        QDesignerCustomWidgetInterface *rangeEdit = nullptr;
        for (QDesignerCustomWidgetInterface *widget : collection->customWidgets()) {
            widget->initialize(&core);
            QVERIFY(widget->isInitialized());
            std::unique_ptr<QWidget> created(widget->createWidget(nullptr));
            QVERIFY2(ostrik::inFormDesigner(created.get()), qPrintable(widget->name()));
            if (widget->name() == QLatin1String("TRangeInput"))
                rangeInput = widget;
            if (widget->name() == QLatin1String("TRangeEdit"))
                rangeEdit = widget;
        }
        QVERIFY(rangeInput && rangeEdit);

        // A designer user names the control; its caption follows the name. Outside design mode the
        // same class keeps its caption.
        std::unique_ptr<QWidget> designed(rangeInput->createWidget(nullptr));
        QVERIFY(ostrik::inFormDesigner(designed->property("EmbeddedEdit").value<TRangeEdit *>()));
        designed->setObjectName(QStringLiteral("speedInput"));
        QCOMPARE(designed->property("Caption").toString(), QStringLiteral("speedInput"));
        TRangeInput plain;
        QVERIFY(!ostrik::inFormDesigner(&plain));
        QVERIFY(!ostrik::inFormDesigner(plain.EmbeddedEdit()));
        plain.setObjectName(QStringLiteral("speedInput"));
        QVERIFY(plain.Caption() != QStringLiteral("speedInput"));

        // In design mode a Value write waits for the first change of the text; outside it does not.
        std::unique_ptr<QWidget> edit(rangeEdit->createWidget(nullptr));
        edit->ensurePolished();
        edit->setProperty("Value", 7);
        QVERIFY(edit->property("text").toString().isEmpty());
        TRangeEdit plainEdit;
        plainEdit.ensurePolished();
        plainEdit.SetValue(7);
        QCOMPARE(plainEdit.text(), QStringLiteral("7"));
    }

    // Loading the plugin adds the four icons of Edits to the ten every program has.
    void editsIconsWithThePlugin()
    {
        for (const char *name : {"TRangeEdit", "TFloatRangeEdit", "TRangeInput", "TFloatRangeInput"})
            QVERIFY2(QFile::exists(QStringLiteral(":/ostrik/icons/%1.png").arg(QLatin1String(name))), name);
    }

    void cleanupTestCase()
    {
        collection = nullptr;
        loader.unload();
    }
};

QTEST_MAIN(TestDesignerPlugin)
#include "tst_designer.moc"
