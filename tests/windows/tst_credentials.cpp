// The mail account's secrets on Windows: QtKeychain keeps them as generic credentials of
// the Credential Manager, read back whole, and gone once removed; nothing of them goes
// into the program's registry settings.
#include "credentials.h"
#include "imap/keyring.h"

#include <QtTest>

namespace {
const QString Key = QStringLiteral("ann@example.org@imap.example.org");
const QString Secret = QStringLiteral("pa\"ss\\wörd {Ω} 🔑");
} // namespace

class TestCredentials : public QObject
{
    Q_OBJECT

private slots:
    void keptInTheCredentialManager()
    {
        Keyring keyring;
        QString whyNot;
        QVERIFY2(keyring.write(Key, Secret, &whyNot), qPrintable(whyNot));
        const QList<StoredCredential> stored = storedCredentials(Key);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.constFirst().type, 1); // a generic credential
        QVERIFY(holdsSecret(stored.constFirst().blob, Secret));
        const Keyring::Found found = keyring.read(Key);
        QVERIFY(found.available);
        QCOMPARE(found.password, std::optional<QString>(Secret));
        // Nothing of it in the program's settings.
        const QStringList settings = registryValues(
            QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings"));
        QVERIFY(!holdsSecret(settings.join(QLatin1Char('\n')).toUtf8(), Secret));

        keyring.remove(Key);
        QVERIFY(storedCredentials(Key).isEmpty());
        QVERIFY(!keyring.read(Key).password);
    }
};

QTEST_MAIN(TestCredentials)
#include "tst_credentials.moc"
