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

    // The classes on the page "Samples", unit by unit in the order the pack registers them.
    void classesInOrder()
    {
        QStringList names;
        for (QDesignerCustomWidgetInterface *widget : collection->customWidgets()) {
            names << widget->name();
            QCOMPARE(widget->group(), QStringLiteral("Samples"));
            QVERIFY(!widget->isContainer());
        }
        QCOMPARE(names, QStringList({"TImageSwitch", "TLeverSwitch", "TPushPullSwitch", "TGauge"}));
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
            QVERIFY(widget->domXml().contains(QStringLiteral("class=\"%1\"").arg(name)));
        }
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
