#include "controls/DesignMode.h"
#include "controls/Edits.h"
#include "controls/Gauges.h"
#include "controls/HexEdit.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QXmlStreamReader>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QFormBuilder>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <QtUiTools/QUiLoader>
#include <memory>

// The build tells this test where the plugin file is (controls/designer/CMakeLists.txt).
#ifndef OSTRIK_DESIGNER_PLUGIN
#error "OSTRIK_DESIGNER_PLUGIN must name the built designer plugin"
#endif

namespace {

// The properties a form stores for each widget: widget name -> property name -> the property's value
// element as it stands in the file (element names, attributes and texts, blanks between them dropped).
using StoredProperties = QMap<QString, QMap<QString, QString>>;

StoredProperties storedProperties(const QByteArray &form)
{
    StoredProperties stored;
    QXmlStreamReader xml(form);
    QStringList widgets;
    QStringList parents;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("widget"))
                widgets.removeLast();
            parents.removeLast();
        }
        if (!xml.isStartElement())
            continue;
        const bool widgetProperty =
            xml.name() == QLatin1String("property") && !parents.isEmpty() && parents.last() == QLatin1String("widget");
        if (xml.name() == QLatin1String("widget"))
            widgets << xml.attributes().value(QLatin1String("name")).toString();
        if (!widgetProperty) {
            parents << xml.name().toString();
            continue;
        }
        const QString name = xml.attributes().value(QLatin1String("name")).toString();
        QString value;
        for (int depth = 1; depth > 0 && !xml.atEnd();) {
            xml.readNext();
            if (xml.isStartElement()) {
                ++depth;
                value += QLatin1Char('<') + xml.name().toString();
                for (const QXmlStreamAttribute &attribute : xml.attributes())
                    value += QStringLiteral(" %1=%2").arg(attribute.name(), attribute.value());
                value += QLatin1Char('>');
            } else if (xml.isEndElement() && --depth > 0) {
                value += QStringLiteral("</%1>").arg(xml.name());
            } else if (xml.isCharacters() && !xml.isWhitespace()) {
                value += xml.text();
            }
        }
        stored[widgets.last()][name] = value;
    }
    return stored;
}

// An enumeration property's value element as a form stores it: <enum>Scope::key</enum>.
QString enumElement(const QWidget *widget, const QString &name)
{
    if (!widget)
        return {};
    const QMetaObject *meta = widget->metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(name.toLatin1().constData()));
    if (!property.isEnumType())
        return {};
    const QMetaEnum enumerator = property.enumerator();
    return QStringLiteral("<enum>%1::%2</enum>")
        .arg(QLatin1String(enumerator.scope()), QLatin1String(enumerator.valueToKey(property.read(widget).toInt())));
}

// The form writer reports every property type it cannot write (enumerations, margins): not of interest.
void quietAboutUnwrittenTypes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("could not be written")))
        qt_message_output(type, context, message);
}

// The largest minimum size a control asks for: a screen across, far below the largest widget.
constexpr int MaxMinimumExtent = 4096;

// The fourteen classes, as the plugin lists them.
const QStringList AllClasses{
    "THexEdit", "THexLine", "TAnalogMeter", "TImageSwitch", "TLeverSwitch",    "TPushPullSwitch", "TGauge",
    "TGauge3D", "TLED",     "TLEDLabel",    "TRangeEdit",   "TFloatRangeEdit", "TRangeInput",     "TFloatRangeInput"};

// The own properties of a class of the pack (from the first class after Qt's down), as a form sets them:
// each writable number, truth value and enumeration at the largest value it can be given (the controls keep
// every property within its bounds, so the largest number is the top of each bound), texts long.
struct FormProperty
{
    QString name;
    QVariant value;
    QString element;
};

QList<FormProperty> largestProperties(const QMetaObject *meta)
{
    const QMetaObject *qtBase = meta;
    while (qtBase && !QByteArray(qtBase->className()).startsWith('Q'))
        qtBase = qtBase->superClass();
    QList<FormProperty> properties;
    for (int i = qtBase ? qtBase->propertyCount() : 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isWritable())
            continue;
        const QString name = QString::fromLatin1(property.name());
        if (property.isEnumType()) {
            const QMetaEnum enumeration = property.enumerator();
            int largest = 0;
            for (int k = 0; k < enumeration.keyCount(); ++k)
                if (enumeration.value(k) >= enumeration.value(largest))
                    largest = k;
            properties.append({name, enumeration.value(largest),
                               QStringLiteral("<enum>%1::%2</enum>")
                                   .arg(QLatin1String(enumeration.scope()), QLatin1String(enumeration.key(largest)))});
            continue;
        }
        switch (property.userType()) {
        case QMetaType::Int:
            properties.append({name, std::numeric_limits<int>::max(),
                               QStringLiteral("<number>%1</number>").arg(std::numeric_limits<int>::max())});
            break;
        case QMetaType::Double:
            properties.append({name, 1e300, QStringLiteral("<double>1e300</double>")});
            break;
        case QMetaType::Bool:
            properties.append({name, true, QStringLiteral("<bool>true</bool>")});
            break;
        case QMetaType::QString: {
            const QString text(100, QLatin1Char('W'));
            properties.append({name, text, QStringLiteral("<string>%1</string>").arg(text)});
            break;
        }
        case QMetaType::QByteArray:
            // A form cannot store bytes; in code the data is long.
            properties.append({name, QByteArray(64 * 1024, 'W'), QString()});
            break;
        default:
            break;
        }
    }
    return properties;
}

// The form: the fourteen controls in a grid of four columns.
QByteArray largestFormXml(QUiLoader &uiLoader)
{
    QByteArray xml = R"(<ui version="4.0"><class>Form</class><widget class="QWidget" name="Form">
<layout class="QGridLayout" name="grid">)";
    for (int i = 0; i < AllClasses.size(); ++i) {
        const QString name = AllClasses.at(i);
        const std::unique_ptr<QWidget> sample(uiLoader.createWidget(name));
        const QMetaObject *meta = sample ? sample->metaObject() : nullptr;
        xml += QStringLiteral(R"(<item row="%1" column="%2"><widget class="%3" name="control%4">)")
                   .arg(i / 4)
                   .arg(i % 4)
                   .arg(name)
                   .arg(i)
                   .toUtf8();
        if (meta)
            for (const FormProperty &property : largestProperties(meta))
                if (!property.element.isEmpty())
                    xml += QStringLiteral(R"(<property name="%1">%2</property>)")
                               .arg(property.name, property.element)
                               .toUtf8();
        xml += "</widget></item>";
    }
    xml += "</layout></widget></ui>";
    return xml;
}

} // namespace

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

        // A Value typed into the property editor of a new control shows and is what Designer saves.
        std::unique_ptr<QWidget> edit(rangeEdit->createWidget(nullptr));
        edit->ensurePolished();
        edit->setProperty("Value", 7);
        QCOMPARE(edit->property("text").toString(), QStringLiteral("7"));
        QCOMPARE(edit->property("Value").toInt(), 7);
        std::unique_ptr<QWidget> designedInput(rangeInput->createWidget(nullptr));
        designedInput->ensurePolished();
        designedInput->setProperty("Value", 42);
        QCOMPARE(designedInput->property("Text").toString(), QStringLiteral("42"));
    }

    // Designer opens a form with every control and its values, shows it and saves it again: every value
    // the form stores comes back as it was, before the form is shown and after.
    void designerRoundTripKeepsTheForm()
    {
        QFile file(QFINDTESTDATA("designer_form.ui"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        const StoredProperties expected = storedProperties(original);
        QCOMPARE(expected.size(), 15);

        QFormBuilder builder;
        builder.setPluginPath({QFileInfo(QStringLiteral(OSTRIK_DESIGNER_PLUGIN)).absolutePath()});
        QCOMPARE(builder.customWidgets().size(), 14);
        QBuffer input;
        input.setData(original);
        input.open(QIODevice::ReadOnly);
        std::unique_ptr<QWidget> form(builder.load(&input));
        QVERIFY2(form, qPrintable(builder.errorString()));
        QWidget *meter = form->findChild<QWidget *>(QStringLiteral("meter"));
        QVERIFY(meter && ostrik::inFormDesigner(meter));

        for (const bool shown : {false, true}) {
            if (shown) {
                form->show();
                QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            }
            QBuffer output;
            output.open(QIODevice::WriteOnly);
            const QtMessageHandler previous = qInstallMessageHandler(quietAboutUnwrittenTypes);
            builder.save(&output, form.get());
            qInstallMessageHandler(previous);
            const StoredProperties saved = storedProperties(output.data());
            for (auto widget = expected.cbegin(); widget != expected.cend(); ++widget) {
                for (auto property = widget->cbegin(); property != widget->cend(); ++property) {
                    if (widget.key() == QLatin1String("DesignerForm") && property.key() == QLatin1String("geometry"))
                        continue;
                    const QString where = QStringLiteral("%1.%2%3").arg(widget.key(), property.key(),
                                                                        shown ? QStringLiteral(" (shown)") : QString());
                    // This writer leaves enumerations out (Designer's own writes them): they are read back.
                    const QString value = saved.value(widget.key()).contains(property.key())
                                              ? saved.value(widget.key()).value(property.key())
                                              : enumElement(form->findChild<QWidget *>(widget.key()), property.key());
                    QVERIFY2(value == property.value(), qPrintable(where + QStringLiteral(": ") + value));
                }
            }
        }
        QCOMPARE(form->findChild<QWidget *>(QStringLiteral("rangeInput"))->property("Text").toString(),
                 QStringLiteral("001A"));
        QCOMPARE(form->findChild<QWidget *>(QStringLiteral("floatEdit"))->property("text").toString(),
                 QStringLiteral("1.50"));
    }

    // A program that builds a form with the plugin sees the controls as its own classes: one meta-object
    // per class, whether the plugin or the program made the widget.
    void loadedControlsAreTheProgramsClasses()
    {
        QUiLoader uiLoader;
        uiLoader.clearPluginPaths();
        uiLoader.addPluginPath(QFileInfo(QStringLiteral(OSTRIK_DESIGNER_PLUGIN)).absolutePath());
        QFile file(QFINDTESTDATA("designer_form.ui"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        std::unique_ptr<QWidget> built(uiLoader.load(&file));
        QVERIFY2(built, qPrintable(uiLoader.errorString()));
        QWidget *floatEdit = built->findChild<QWidget *>(QStringLiteral("floatEdit"));
        QVERIFY(floatEdit);
        QCOMPARE(floatEdit->metaObject(), &TFloatRangeEdit::staticMetaObject);
        QVERIFY(qobject_cast<TFloatRangeEdit *>(floatEdit));
        QVERIFY(built->findChild<TRangeEdit *>(QStringLiteral("rangeEdit")));
        QVERIFY(built->findChild<TRangeInput *>());
        QVERIFY(built->findChild<THexEdit *>());
        QVERIFY(qobject_cast<TGauge *>(built->findChild<QWidget *>(QStringLiteral("gauge"))));
        QCOMPARE(built->findChildren<TCustomGauge *>().size(), 2);
    }

    // A form of every class with every property at its largest shows and paints: the controls' minimum
    // size hints stay well within the largest size a widget may have, whether the form is built in code or
    // loaded from its file (the property writes of a loaded form are the ones its file stores).
    void formAtTheLargestValues_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("built in code") << false;
        QTest::newRow("loaded from its file") << true;
    }

    void formAtTheLargestValues()
    {
        QFETCH(bool, loaded);
        std::unique_ptr<QWidget> form;
        QUiLoader uiLoader;
        uiLoader.clearPluginPaths();
        uiLoader.addPluginPath(QFileInfo(QStringLiteral(OSTRIK_DESIGNER_PLUGIN)).absolutePath());
        if (loaded) {
            QByteArray xml = largestFormXml(uiLoader);
            QBuffer buffer(&xml);
            form.reset(uiLoader.load(&buffer));
            QVERIFY2(form, qPrintable(uiLoader.errorString()));
        } else {
            form = std::make_unique<QWidget>();
            auto *grid = new QGridLayout(form.get());
            for (int i = 0; i < AllClasses.size(); ++i) {
                QWidget *control = uiLoader.createWidget(AllClasses.at(i), form.get());
                QVERIFY2(control, qPrintable(AllClasses.at(i)));
                for (const FormProperty &property : largestProperties(control->metaObject()))
                    control->setProperty(property.name.toLatin1().constData(), property.value);
                grid->addWidget(control, i / 4, i % 4);
            }
        }
        QStringList tooLarge;
        for (const QString &name : AllClasses) {
            QWidget *control = nullptr;
            for (QWidget *child : form->findChildren<QWidget *>())
                if (QLatin1String(child->metaObject()->className()) == name)
                    control = child;
            QVERIFY2(control, qPrintable(name));
            const QSize hint = control->minimumSizeHint();
            if (hint.width() > MaxMinimumExtent || hint.height() > MaxMinimumExtent)
                tooLarge << QStringLiteral("%1 %2 x %3").arg(name).arg(hint.width()).arg(hint.height());
        }
        QVERIFY2(tooLarge.isEmpty(), qPrintable(tooLarge.join(QStringLiteral(", "))));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->width() < QWIDGETSIZE_MAX && form->height() < QWIDGETSIZE_MAX);
        form->repaint();
        const QImage corner = form->grab(QRect(0, 0, 400, 300)).toImage();
        QVERIFY(!corner.isNull());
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
