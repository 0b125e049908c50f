/*
 * Checks the dialog layer: MessageDlg, ShowMessage and FileDialog::Execute go through replaceable
 * handlers when one is set, and cleanup clears both after each test, so the later tests reach the
 * real QMessageBox. Those tests find the modal box with a 10 ms timer, since MessageDlg blocks
 * until it is answered, and press Enter on it. The filter test turns pipe-separated filters into
 * the form Qt's file dialogs take.
 */
#include "platform/FileDialogs.h"
#include "platform/MessageDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <vector>

using namespace platform;

Q_DECLARE_METATYPE(platform::ModalResult)

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function; with an empty handler the real dialogs are
    // used.
    void cleanup()
    {
        setMessageBoxHandler({});
        setFileDialogHandler({});
    }

    void messageBoxGoesThroughTheHandler()
    {
        std::vector<MessageBoxRequest> seen;
        setMessageBoxHandler([&](const MessageBoxRequest &request) {
            seen.push_back(request);
            return ModalResult::Yes;
        });
        QCOMPARE(
            MessageDlg(QStringLiteral("Zpřístupnit"), QStringLiteral("Opravdu?"), MsgDlgType::Warning, mbYes | mbNo),
            ModalResult::Yes);
        QCOMPARE(MessageDlg(QStringLiteral("Přístup zamítnut"), MsgDlgType::Error, mbAbort), ModalResult::Yes);
        ShowMessage(QStringLiteral("Není soubor"));
        QCOMPARE(seen.size(), size_t(3));
        QCOMPARE(seen[0].caption, QStringLiteral("Zpřístupnit"));
        QCOMPARE(seen[0].text, QStringLiteral("Opravdu?"));
        QCOMPARE(seen[0].type, MsgDlgType::Warning);
        QCOMPARE(seen[0].buttons, MsgDlgButtons(mbYes | mbNo));
        // Without a caption an Error box gets "Chyba", and ShowMessage becomes a Custom box with
        // only OK.
        QCOMPARE(seen[1].caption, QStringLiteral("Chyba"));
        QCOMPARE(seen[1].buttons, MsgDlgButtons(mbAbort));
        QCOMPARE(seen[2].type, MsgDlgType::Custom);
        QCOMPARE(seen[2].buttons, MsgDlgButtons(mbOK));
    }

    void handlerIsReplacedAndRestored()
    {
        int first = 0;
        setMessageBoxHandler([&](const MessageBoxRequest &) {
            ++first;
            return ModalResult::OK;
        });
        // setMessageBoxHandler hands back the handler it replaces; putting that back makes the
        // first handler answer again, and it counts exactly the one call it got.
        MessageBoxHandler previous = setMessageBoxHandler([](const MessageBoxRequest &) { return ModalResult::No; });
        QCOMPARE(MessageDlg(QStringLiteral("x"), MsgDlgType::Confirmation, mbYes | mbNo), ModalResult::No);
        setMessageBoxHandler(previous);
        QCOMPARE(MessageDlg(QStringLiteral("x"), MsgDlgType::Information, mbOK), ModalResult::OK);
        QCOMPARE(first, 1);
    }

    // The real box: Enter presses the default button the caller names, else the first of the buttons.
    void enterPressesTheDefaultButton_data()
    {
        QTest::addColumn<unsigned>("defaultButton");
        QTest::addColumn<ModalResult>("expected");
        // Naming "Ne" makes Enter answer No; with 0 no button is named, and Enter takes Yes, the
        // first of mbYes | mbNo.
        QTest::newRow("\"Ne\" named") << unsigned(mbNo) << ModalResult::No;
        QTest::newRow("none named") << 0u << ModalResult::Yes;
    }

    void enterPressesTheDefaultButton()
    {
        QFETCH(unsigned, defaultButton);
        QFETCH(ModalResult, expected);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&poll] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // Stopping at the first box found keeps Enter from being pressed into a later one.
                poll.stop();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        poll.start(10);
        const ModalResult answer = MessageDlg(QStringLiteral("Zpřístupnit"), QStringLiteral("Opravdu?"),
                                              MsgDlgType::Warning, mbYes | mbNo, MsgDlgBtn(defaultButton));
        QCOMPARE(answer, expected);
    }

    // A box raised while the program shows that it is busy waits for the user with the ordinary pointer;
    // the busy one comes back when it is answered.
    void boxShowsTheOrdinaryPointerWhileBusy()
    {
        // The busy pointer is set before the box, so the test sees what MessageDlg does with a
        // pointer it did not set.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        Qt::CursorShape whileShown = Qt::BusyCursor;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&poll, &whileShown] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                poll.stop();
                whileShown = QApplication::overrideCursor()->shape();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        poll.start(10);
        MessageDlg(QStringLiteral("Čip mohl příkaz přesto provést"), MsgDlgType::Warning, mbOK);
        const Qt::CursorShape after = QApplication::overrideCursor()->shape();
        QApplication::restoreOverrideCursor();
        QCOMPARE(whileShown, Qt::ArrowCursor);
        QCOMPARE(after, Qt::BusyCursor);
        // After the one restore none is left, so MessageDlg put back exactly what it changed.
        QVERIFY(!QApplication::overrideCursor());
    }

    void fileDialogAnsweredByTheHandler()
    {
        FileDialog dialog(FileDialog::Kind::Save);
        dialog.Title = QStringLiteral("Uložit šifrovací tabulku");
        dialog.Filter = QStringLiteral("Šifrovací tabulka|*.CodeTable");
        dialog.DefaultExt = QStringLiteral(".CodeTable");
        const FileDialog *asked = nullptr;
        setFileDialogHandler([&](const FileDialog &request) -> std::optional<QString> {
            // The handler receives the dialog itself, so it can read Title, Filter and kind() from
            // it.
            asked = &request;
            return QStringLiteral("/tmp/a.CodeTable");
        });
        QVERIFY(dialog.Execute());
        QCOMPARE(asked, &dialog);
        QCOMPARE(dialog.FileName, QStringLiteral("/tmp/a.CodeTable"));
        QCOMPARE(asked->kind(), FileDialog::Kind::Save);

        // Cancel leaves the previous name.
        setFileDialogHandler([](const FileDialog &) -> std::optional<QString> { return std::nullopt; });
        // A std::nullopt answer counts as a cancel, and Execute returns false.
        QVERIFY(!dialog.Execute());
        QCOMPARE(dialog.FileName, QStringLiteral("/tmp/a.CodeTable"));
    }

    void filterInQtForm_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << QStringLiteral("Soubory čtečky|*.Kardimo")
                             << QStringLiteral("Soubory čtečky (*.Kardimo)");
        QTest::newRow("two") << QStringLiteral("Text|*.txt|Vše|*.*") << QStringLiteral("Text (*.txt);;Vše (*.*)");
        // Semicolons between patterns become spaces, and each description and pattern pair becomes
        // "description (patterns)", the pairs joined by ";;".
        QTest::newRow("several patterns")
            << QStringLiteral("Obrázky|*.png;*.bmp") << QStringLiteral("Obrázky (*.png *.bmp)");
        QTest::newRow("empty") << QString() << QString();
    }

    void filterInQtForm()
    {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(FileDialog::qtFilter(filter), expected);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
