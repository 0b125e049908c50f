// The serial port page of the Windows build: the port list from the registry, opening the chosen port,
// and the reader behind a COM port (the simulator, when KARDIMO_SIM_PORT names the port mapped onto it
// and KARDIMO_SIM_VERSION its version).

#include "AppFixture.h"
#include "RegistryPorts.h"
#include "app/windows/KardimoPN512Unit.h"
#include "ui_KardimoPN512Unit.h"

#include "link/hardware.h"
#include "link/serial_win32.h"
#include "platform/FileDialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString Disconnected = QStringLiteral("Hardware: nepřipojen");
const QString Fake0 = QStringLiteral("\\Device\\KardimoTest0");
const QString Fake1 = QStringLiteral("\\Device\\KardimoTest1");
const QString FakeItem0 = QStringLiteral("COM21 (\\Device\\KardimoTest0)");
const QString FakeItem1 = QStringLiteral("COM22 (\\Device\\KardimoTest1)");

QStringList items(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

QStringList boxTexts(const AppFixture &app)
{
    QStringList texts;
    for (const platform::MessageBoxRequest &request : app.boxes)
        texts << request.text;
    return texts;
}

QString openError(const QString &item)
{
    return QStringLiteral("Chyba otevírání sériového portu ") + item;
}

QString simPort()
{
    return qEnvironmentVariable("KARDIMO_SIM_PORT");
}

} // namespace

class TestPortsWin32 : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        if (FTASSIGNED())
            CLOSEFTDI();
    }

    void adaptersAppearAndDisappear()
    {
        RegistryPorts registry;
        AppFixture app;
        TKardimoPN512Form &form = *KardimoPN512Form;
        QVERIFY(registry.add(Fake0, QStringLiteral("COM21")));
        QVERIFY(registry.add(Fake1, QStringLiteral("COM22")));

        // Both are listed and the first is chosen; neither port exists, so the opening fails with its
        // message naming the item.
        asHandler([&] { return form.DeviceListTimerTimer(); });
        QCOMPARE(items(form.ui->DeviceSelect), (QStringList{FakeItem0, FakeItem1}));
        QCOMPARE(form.NazvyPortu, (QStringList{QStringLiteral("COM21"), QStringLiteral("COM22")}));
        QCOMPARE(form.ui->DeviceSelect->currentText(), FakeItem0);
        QCOMPARE(boxTexts(app), QStringList{openError(FakeItem0)});
        QCOMPARE(app.boxes.first().type, platform::MsgDlgType::Error);
        QCOMPARE(SERIALUSB, NO_PORT);
        QVERIFY(form.DeviceListTimer->isActive());

        // An unchanged list is left alone.
        asHandler([&] { return form.DeviceListTimerTimer(); });
        QCOMPARE(app.boxes.size(), 1);

        // The chosen adapter pulled out: the next tick lists the other one and tries it.
        QVERIFY(registry.remove(Fake0));
        asHandler([&] { return form.DeviceListTimerTimer(); });
        QCOMPARE(items(form.ui->DeviceSelect), QStringList{FakeItem1});
        QCOMPARE(form.ui->DeviceSelect->currentText(), FakeItem1);
        QCOMPARE(boxTexts(app), (QStringList{openError(FakeItem0), openError(FakeItem1)}));

        // The last one pulled out: nothing is left to open and nothing is reported.
        QVERIFY(registry.remove(Fake1));
        asHandler([&] { return form.DeviceListTimerTimer(); });
        QCOMPARE(form.ui->DeviceSelect->count(), 0);
        QCOMPARE(form.ui->DeviceSelect->currentText(), QString());
        QCOMPARE(form.ui->InfoLabel->text(), Disconnected);
        QCOMPARE(app.boxes.size(), 2);
        QVERIFY(form.DeviceListTimer->isActive());
    }

    void theReaderBehindAComPort()
    {
        if (simPort().isEmpty())
            QSKIP("KARDIMO_SIM_PORT names no COM port with the simulator behind it");
        RegistryPorts registry;
        AppFixture app;
        TKardimoPN512Form &form = *KardimoPN512Form;
        const QString simItem = simPort() + QStringLiteral(" (\\Device\\KardimoSim)");
        const QString found =
            QStringLiteral("Hardware: Kardimo PN512, verze ") + qEnvironmentVariable("KARDIMO_SIM_VERSION");
        QVERIFY(registry.add(QStringLiteral("\\Device\\KardimoSim"), simPort()));

        asHandler([&] { return form.DeviceListTimerTimer(); });
        QCOMPARE(form.ui->DeviceSelect->currentText(), simItem);
        QVERIFY(FTASSIGNED());
        QCOMPARE(form.ui->InfoLabel->text(), found);
        QVERIFY(app.boxes.isEmpty());

        // A second adapter plugged in: the chosen port stays chosen and open.
        const TPortHandle port = SERIALUSB;
        QVERIFY(registry.add(Fake1, QStringLiteral("COM22")));
        asHandler([&] { return form.DeviceListTimerTimer(); });
        QCOMPARE(items(form.ui->DeviceSelect), (QStringList{simItem, FakeItem1}));
        QCOMPARE(form.ui->DeviceSelect->currentText(), simItem);
        QCOMPARE(SERIALUSB, port);
        QVERIFY(app.boxes.isEmpty());

        // A configuration file saved on another machine names a port that is not here: the open port and
        // the port box stay as they are.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jinde.Kardimo"));
        const platform::FileDialogHandler previous =
            platform::setFileDialogHandler([&](const platform::FileDialog &) { return std::optional<QString>(path); });
        for (const QByteArray named : {QByteArray("COM5 (\\Device\\Serial4)"), QByteArray("USB Serial (ttyUSB0)")}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[S\xC3\xA9riov\xC3\xBD port]\r\nDeviceSelect=" + named +
                       "\r\n\r\n[Konfigurace]\r\nIDEdit=6\r\n");
            file.close();
            form.ui->IDEdit->clear();
            form.ui->OpenButton->click();
            QCOMPARE(form.ui->IDEdit->text(), QStringLiteral("6"));
            QCOMPARE(form.ui->DeviceSelect->currentText(), simItem);
            QCOMPARE(SERIALUSB, port);
            QCOMPARE(form.ui->InfoLabel->text(), found);
            QVERIFY(app.boxes.isEmpty());
        }
        platform::setFileDialogHandler(previous);

        // "Obnovit" opens the port again and asks the reader again.
        form.ui->InfoLabel->setText(Disconnected);
        form.RefreshUARTBtnClick();
        QVERIFY(FTASSIGNED());
        QCOMPARE(form.ui->InfoLabel->text(), found);

        // An item text without a blank is the port's name.
        form.ui->DeviceSelect->setEditText(simPort());
        QVERIFY(FTASSIGNED());
        QCOMPARE(form.ui->InfoLabel->text(), found);
        // A port another copy of the program has open is refused as in use (the port's driver refuses any
        // other program: wine's does not); once it is free again, "Obnovit" opens it.
        CLOSEFTDI();
        const TPortHandle other = serial::Open(("\\\\.\\" + simPort()).toStdString());
        QVERIFY(other != NO_PORT);
        form.ui->DeviceSelect->setEditText(simItem);
        QCOMPARE(SERIALUSB, NO_PORT);
        QCOMPARE(boxTexts(app), QStringList{QStringLiteral("Zařízení ") + simPort() +
                                            QStringLiteral(" je již používáno jiným programem")});
        QCOMPARE(form.ui->InfoLabel->text(), Disconnected);
        serial::Close(other);
        form.RefreshUARTBtnClick();
        QVERIFY(FTASSIGNED());
        QCOMPARE(form.ui->InfoLabel->text(), found);
        app.boxes.clear();

        // A port that cannot be opened: no port is open, and the status line says so.
        form.ui->DeviceSelect->setEditText(QStringLiteral("COM21"));
        QCOMPARE(SERIALUSB, NO_PORT);
        QCOMPARE(boxTexts(app), QStringList{openError(QStringLiteral("COM21"))});
        QCOMPARE(form.ui->InfoLabel->text(), Disconnected);
        form.ui->ReadButton->click();
        QCOMPARE(boxTexts(app), (QStringList{openError(QStringLiteral("COM21")), NoReaderText}));
    }
};

QTEST_MAIN(TestPortsWin32)
#include "tst_ports_win32.moc"
