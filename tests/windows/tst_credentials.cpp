// The mail account's secrets on Windows: QtKeychain keeps them as generic credentials of
// the Credential Manager, read back whole, and gone once removed; nothing of them goes
// into the program's registry settings.
#include "imap/keyring.h"

#include <QtTest>
#include <windows.h>

// After windows.h, which it needs.
#include <wincred.h>

namespace {
const QString Key = QStringLiteral("ann@example.org@imap.example.org");
const QString Secret = QStringLiteral("pa\"ss\\wörd {Ω} 🔑");

// The generic credentials whose target names the key, with their blobs.
QList<QByteArray> credentialsNaming(const QString& key)
{
    QList<QByteArray> blobs;
    DWORD count = 0;
    PCREDENTIALW* credentials = nullptr;
    if (!::CredEnumerateW(nullptr, 0, &count, &credentials))
        return blobs;
    for (DWORD i = 0; i < count; ++i) {
        const CREDENTIALW* credential = credentials[i];
        if (credential->Type == CRED_TYPE_GENERIC &&
            QString::fromWCharArray(credential->TargetName).contains(key))
            blobs << QByteArray(reinterpret_cast<const char*>(credential->CredentialBlob),
                                int(credential->CredentialBlobSize));
    }
    ::CredFree(credentials);
    return blobs;
}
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
        const QList<QByteArray> blobs = credentialsNaming(Key);
        QCOMPARE(blobs.size(), 1);
        QVERIFY(blobs.constFirst().contains(Secret.toUtf8()) ||
                blobs.constFirst().contains(QByteArray(
                    reinterpret_cast<const char*>(Secret.utf16()), int(Secret.size() * 2))));
        const Keyring::Found found = keyring.read(Key);
        QVERIFY(found.available);
        QCOMPARE(found.password, std::optional<QString>(Secret));
        // Nothing under the program's own registry keys.
        HKEY own = nullptr;
        QVERIFY(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Parcelwick", 0, KEY_READ, &own) !=
                ERROR_SUCCESS);

        keyring.remove(Key);
        QVERIFY(credentialsNaming(Key).isEmpty());
        QVERIFY(!keyring.read(Key).password);
    }
};

QTEST_MAIN(TestCredentials)
#include "tst_credentials.moc"
