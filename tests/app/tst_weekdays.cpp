// The weekday picker, the main window's "Povolené dny" button, the help button and the handlers without
// effect.
#include "AppFixture.h"
#include "app/windows/HelpUnit.h"
#include "app/windows/KardimoPN512Unit.h"
#include "app/windows/VyberDnuUnit.h"
#include "ui_KardimoPN512Unit.h"
#include "ui_VyberDnuUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <functional>

// Each slot that uses the forms first builds an AppFixture and then works on the global
// KardimoPN512Form and VyberDnuForm objects.
class TestWeekdays : public QObject
{
    Q_OBJECT

    static std::array<QCheckBox *, 7> days()
    {
        // Returns the picker's seven boxes in the order Monday to Sunday, as pickerWindow checks
        // against the captions.
        Ui::TVyberDnuForm *ui = VyberDnuForm->ui;
        return {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3, ui->CheckBox4,
                ui->CheckBox5, ui->CheckBox6, ui->CheckBox7};
    }

    static QString checkedDays()
    {
        QString text;
        const auto boxes = days();
        // Position i holds the digit i+1 when box i is checked, otherwise '-'. For example, Monday
        // and Sunday checked gives "1-----7".
        for (int i = 0; i < 7; ++i)
            text += boxes[size_t(i)]->isChecked() ? QChar(u'1' + i) : QChar(u'-');
        return text;
    }

    // Clicks the picker's button and, once the picker is up, runs whileShown and ends it with OK or with
    // the close box.
    static void runPicker(const QString &startText, const std::function<void()> &whileShown, bool ok)
    {
        // The edit is filled before the click because the picker takes its starting boxes from
        // this text when it opens.
        KardimoPN512Form->ui->PovoleneDnyEdit->setText(startText);
        bool ran = false;
        // The picker is modal, so click() below does not return until it closes. This zero-delay
        // timer fires inside the picker's own event loop, waits until the picker is the active
        // modal widget, and then acts on it.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() == VyberDnuForm);
            whileShown();
            if (ok)
                VyberDnuForm->ui->BitBtn1->click();
            else
                VyberDnuForm->close();
            // Marks that the whole sequence ran while the picker was shown.
            ran = true;
        });
        KardimoPN512Form->ui->NastavOtevDnyBtn->click();
        // Because click() blocks, ran being true proves the picker opened and closed within that
        // single click.
        QVERIFY(ran);
        QVERIFY(!VyberDnuForm->isVisible());
    }

private slots:
    void pickerWindow()
    {
        AppFixture app;
        QCOMPARE(VyberDnuForm->windowTitle(), QStringLiteral("Výběr dnů"));
        const QStringList captions{"Pondělí", "Úterý", "Středa", "Čtvrtek", "Pátek", "Sobota", "Neděle"};
        const auto boxes = days();
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(boxes[size_t(i)]->text(), captions[i]);
            if (i > 0)
                QVERIFY(boxes[size_t(i)]->y() > boxes[size_t(i - 1)]->y());
        }
        QVERIFY(VyberDnuForm->ui->BitBtn1->isDefault());
    }

    // text is the edit before opening, shown is the boxes seen while the picker is up, and written
    // is the edit after OK. Digits outside 1–7 ("890") are ignored, a repeated digit ("113")
    // checks its box once, and the written text is always ascending with no separators.
    void okWritesTheDaysChecked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("written");
        QTest::newRow("with commas") << "1,3,5"
                                     << "1-3-5--"
                                     << "135";
        QTest::newRow("descending") << "7654321"
                                    << "1234567"
                                    << "1234567";
        QTest::newRow("empty") << ""
                               << "-------"
                               << "";
        QTest::newRow("no day digit") << "890"
                                      << "-------"
                                      << "";
        QTest::newRow("digit twice") << "113"
                                     << "1-3----"
                                     << "13";
    }

    void okWritesTheDaysChecked()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, written);
        AppFixture app;
        QString seen;
        runPicker(
            text, [&] { seen = checkedDays(); }, true);
        QCOMPARE(seen, shown);
        QCOMPARE(KardimoPN512Form->ui->PovoleneDnyEdit->text(), written);
    }

    void changedBoxesReachTheEdit()
    {
        AppFixture app;
        runPicker(
            QStringLiteral("135"),
            [] {
                // Starting from "135", unchecking Monday and checking Sunday leaves days 3, 5 and
                // 7. That gives "357", and a mask with bit day−1 set for each: bits 2, 4 and 6 =
                // 0b1010100.
                days()[0]->setChecked(false);
                days()[6]->setChecked(true);
            },
            true);
        QCOMPARE(KardimoPN512Form->ui->PovoleneDnyEdit->text(), QStringLiteral("357"));
        QCOMPARE(VyberDnuForm->MaskaDnu, 0b1010100);
    }

    void noDayGivesAnEmptyMask()
    {
        AppFixture app;
        runPicker(
            QStringLiteral("24"),
            [] {
                for (QCheckBox *box : days())
                    box->setChecked(false);
            },
            true);
        // With no box checked, OK writes mask 0 and an empty edit.
        QCOMPARE(VyberDnuForm->MaskaDnu, 0);
        QCOMPARE(KardimoPN512Form->ui->PovoleneDnyEdit->text(), QString());
    }

    void closeBoxLeavesTheEdit()
    {
        AppFixture app;
        runPicker(
            QStringLiteral("1,3"), [] { days()[4]->setChecked(true); }, false);
        QCOMPARE(KardimoPN512Form->ui->PovoleneDnyEdit->text(), QStringLiteral("1,3"));
    }

    void setMaskShowsTheBits()
    {
        AppFixture app;
        // Bit 0 maps to Monday and bit 6 to Sunday, so 0b1000001 checks only the first and last
        // boxes.
        VyberDnuForm->SETMASK(0b1000001);
        QCOMPARE(checkedDays(), QStringLiteral("1-----7"));
        QCOMPARE(VyberDnuForm->MaskaDnu, 0b1000001);
    }

    void helpOpensThePageOfTheActiveTab()
    {
        AppFixture app;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The help page path is relative, so the test switches into the temporary directory and
        // restores the old directory at the end.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString viewer = dir.filePath(QStringLiteral("viewer.sh"));
        {
            QFile script(viewer);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes its first argument to a temporary file and then renames it. The
            // QTRY_VERIFY on "opened" therefore never sees a partly written file.
            script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened.tmp\"\n"
                         "mv \"$(dirname \"$0\")/opened.tmp\" \"$(dirname \"$0\")/opened\"\n");
        }
        QVERIFY(QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString previousViewer = HELPVIEWER;
        HELPVIEWER = viewer;

        // The page name follows the active tab: the Porovnávání sheet maps to
        // KardimoPN512/Porovnávání.html.
        KardimoPN512Form->ui->PageControl1->setCurrentWidget(KardimoPN512Form->ui->PorovnavaniSheet);
        KardimoPN512Form->ui->HelpButton->click();
        // While the page file is missing, one message box names the path and the viewer is not
        // expected to run.
        QCOMPARE(app.boxes.size(), 1);
        QCOMPARE(app.boxes[0].text, QStringLiteral("Není soubor s nápovědou:KardimoPN512/Porovnávání.html"));

        QVERIFY(QDir().mkpath(QStringLiteral("KardimoPN512")));
        QFile page(QStringLiteral("KardimoPN512/Porovnávání.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        KardimoPN512Form->ui->HelpButton->click();
        // Once the file exists, no further box appears. The viewer runs on its own, so its output
        // is awaited with QTRY_VERIFY.
        QCOMPARE(app.boxes.size(), 1);
        QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("opened"))));
        QFile opened(dir.filePath(QStringLiteral("opened")));
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(opened.readAll()), QStringLiteral("KardimoPN512/Porovnávání.html"));

        HELPVIEWER = previousViewer;
        QVERIFY(QDir::setCurrent(previous));
    }

    void handlersWithoutEffect()
    {
        AppFixture app;
        // The edit is set to "x" so that any handler clearing it would show up in the check below.
        KardimoPN512Form->ui->PopisEdit->setText(QStringLiteral("x"));
        KardimoPN512Form->ui->ServisBtn->click();
        KardimoPN512Form->HWIDButtonClick();
        KardimoPN512Form->ObnovitBtnClick();
        // None of the three handlers shows a message box or alters the edit.
        QVERIFY(app.boxes.isEmpty());
        QCOMPARE(KardimoPN512Form->ui->PopisEdit->text(), QStringLiteral("x"));
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestWeekdays)
#include "tst_weekdays.moc"
