#include "controls/Edits.h"

#include <QFile>
#include <QIcon>
#include <QPluginLoader>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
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

    // Controls made by the plugin know they are in the designer: a labelled input there takes its
    // caption from its object name, as a designer user names it.
    void controlsKnowTheyAreInTheDesigner()
    {
        for (QDesignerCustomWidgetInterface *widget : collection->customWidgets()) {
            if (widget->name() != QLatin1String("TRangeInput"))
                continue;
            std::unique_ptr<QWidget> created(widget->createWidget(nullptr));
            created->setObjectName(QStringLiteral("speedInput"));
            QCOMPARE(created->property("Caption").toString(), QStringLiteral("speedInput"));
            // Outside the designer the same class keeps its caption.
            TRangeInput plain;
            plain.setObjectName(QStringLiteral("speedInput"));
            QVERIFY(plain.Caption() != QStringLiteral("speedInput"));
            return;
        }
        QFAIL("TRangeInput is not registered");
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
