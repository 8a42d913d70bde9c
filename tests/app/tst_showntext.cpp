#include "passworddialog.h"
#include "qtdialogs.h"
#include "showntext.h"
#include "tst_app.h"

#include <functional>
#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {
const QString Rlo = QStringLiteral("\u202E");
const QString Fffd = QStringLiteral("\uFFFD");
const QString Ellipsis = QStringLiteral("\u2026");

// A server's refusal dressed up as a page: a heading, a picture and a link.
const QString RichReply = QStringLiteral(
    "<h1>Mailbox full</h1><img src=\"file:///etc/hostname\"><a href=\"https://x.test/\">fix</a>");

// What a box shows: its text and, per label, the text format in use.
struct ShownBox
{
    QString text;
    QList<Qt::TextFormat> formats;
};

// Shows the box of the kind (0 message, 1 question, 2 three answers, 3 buttons, 4 input,
// 5 application error) with the text, hands it to look at, then answers it.
void showBox(QtDialogs& dialogs, int kind, const QString& text,
             const std::function<void(QWidget*)>& look)
{
    QTimer::singleShot(0, [look] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        look(box);
        if (auto* message = qobject_cast<QMessageBox*>(box))
            message->buttons().constFirst()->click();
        else
            qobject_cast<QDialog*>(box)->reject();
    });
    switch (kind) {
    case 0:
        dialogs.plainMessage(text);
        break;
    case 1:
        dialogs.askYesNo(text);
        break;
    case 2:
        dialogs.askYesNoCancel(text);
        break;
    case 3:
        dialogs.chooseButton(text, {"One", "Two"}, 0);
        break;
    case 4:
        dialogs.inputBox(text, {});
        break;
    case 5:
        dialogs.applicationError(text);
        break;
    }
}

} // namespace

void ShownTextTest::fromOutside_data()
{
    QTest::addColumn<QString>("outside");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ordinary") << "NO [OVERQUOTA] Quota exceeded"
                              << "NO [OVERQUOTA] Quota exceeded";
    QTest::newRow("right-to-left override") << "gpj." + Rlo + "exe.report"
                                            << "gpj." + Fffd + "exe.report";
    QTest::newRow("isolates and marks")
        << QStringLiteral("a\u2066b\u2069c\u200Ed\u200Fe\u061Cf")
        << "a" + Fffd + "b" + Fffd + "c" + Fffd + "d" + Fffd + "e" + Fffd + "f";
    QTest::newRow("line breaks and tabs become spaces") << "one\r\ntwo\tthree"
                                                        << "one  two three";
    QTest::newRow("other controls") << QStringLiteral("bell\u0007 esc\u001B[31m c1\u0085")
                                    << "bell" + Fffd + " esc" + Fffd + "[31m c1" + Fffd;
    QTest::newRow("a byte that was not UTF-8") << QString("na") + QChar(0xDCFF) + "me"
                                               << "na" + Fffd + "me";
    QTest::newRow("letters of other scripts stay")
        << QStringLiteral("שלום مرحبا 日本 😀") << QStringLiteral("שלום مرحبا 日本 😀");
    QTest::newRow("at the limit") << QString(500, 'x') << QString(500, 'x');
    QTest::newRow("over the limit") << QString(5000, 'x') << QString(499, 'x') + Ellipsis;
    // A character outside the basic plane is never cut in two.
    QTest::newRow("cut before a pair")
        << QString(498, 'x') + QStringLiteral("😀😀") << QString(498, 'x') + Ellipsis;
}

void ShownTextTest::fromOutside()
{
    QFETCH(QString, outside);
    QFETCH(QString, shown);
    QCOMPARE(ShownText::fromOutside(outside), shown);
}

void ShownTextTest::boxesShowOutsideTextAsPlainText_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("message") << 0;
    QTest::newRow("question") << 1;
    QTest::newRow("three answers") << 2;
    QTest::newRow("buttons") << 3;
    QTest::newRow("input") << 4;
    QTest::newRow("application error") << 5;
}

void ShownTextTest::boxesShowOutsideTextAsPlainText()
{
    QFETCH(int, kind);
    QtDialogs dialogs;
    dialogs.setApplicationTitle("Parcelwick");
    const QString text = "The server said: " + RichReply + "\r\nfor " + Rlo + "moc.elpmaxe";

    ShownBox shown;
    showBox(dialogs, kind, text, [&shown](QWidget* box) {
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            shown.text += label->text();
            shown.formats << label->textFormat();
        }
    });
    QVERIFY(!shown.formats.isEmpty());
    for (Qt::TextFormat format : std::as_const(shown.formats))
        QCOMPARE(format, Qt::PlainText);
    QVERIFY2(shown.text.contains(RichReply), qPrintable(shown.text));
    QVERIFY(!shown.text.contains(Rlo));
    QVERIFY(shown.text.contains("for " + Fffd + "moc.elpmaxe"));
}

void ShownTextTest::passwordPromptKeepsItsOrder()
{
    // A user name with an override must not turn "Password for … on …" around.
    const QString prompt = "Password for " + Rlo + "moc.liam@nna on imap.example.com:";
    PasswordDialog dialog(QtDialogs::displayText(prompt), true);
    auto* label = dialog.findChild<QLabel*>("promptLabel");
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(!label->text().contains(Rlo));
    QVERIFY(label->text().startsWith("Password for " + Fffd));
}

void ShownTextTest::boxesShowTheirWholeTitle_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("Done.") << 0 << "Parcelwick";
    QTest::newRow("question") << 1 << "Parcelwick";
    QTest::newRow("buttons") << 3 << "Parcelwick";
    QTest::newRow("input") << 4 << "Parcelwick";
    QTest::newRow("application error") << 5 << "Application Error";
    QTest::newRow("a long program title") << 0 << "Parcelwick Deluxe Professional Edition";
}

// A short message would make a box too narrow for its title on a desktop with a title
// bar: the box is at least as wide as the title in the title bar's font, with room for
// the window's icon and three buttons beside it.
void ShownTextTest::boxesShowTheirWholeTitle()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QtDialogs dialogs;
    dialogs.setApplicationTitle(title);
    const QStringList texts = {"Done.", "Go?", "Go?", "Go?", "Name:", "Oops."};
    int width = 0;
    showBox(dialogs, kind, texts.at(kind), [&width](QWidget* box) { width = box->width(); });
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
    const int buttons = 3 * 24;
    QVERIFY2(
        width >= titleWidth + buttons,
        qPrintable(QStringLiteral("%1 px wide for a title of %2 px").arg(width).arg(titleWidth)));
}
