#include "settingsstore.h"

#include "failure.h"
#include "privatefiles.h"
#include "settingswording.h"

#include <algorithm>
#include <cerrno>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <unistd.h>

std::unique_ptr<QSettings> openNativeSettings(const QString& application); // per OS

namespace {
QString keyPath(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

// "Quorvane.conf" becomes "Quorvane.damaged-20211231-235959.conf" in the same folder,
// with "-2", "-3"… added when that name is taken.
QString datedCopyName(const QString& path)
{
    const QFileInfo file(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    const QString base =
        file.dir().filePath(file.completeBaseName() + QStringLiteral(".damaged-") + stamp);
    QString copy = base + suffix;
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
        copy = base + QLatin1Char('-') + QString::number(n) + suffix;
    return copy;
}
// A key of one section, as the program writes them. Damaged files also give keys
// made of whatever stood before an "=", with control characters and the like.
// The settings hold the user's recipients and texts: a new file is made for the owner
// alone, in a folder of the owner's alone when that has to be made too. A file that is
// there already (one the user wrote by hand, say) is narrowed to the owner alone before
// those texts go into it.
void prepareFile(const QString& path)
{
    if (!QFileInfo(path).isAbsolute())
        return;
    if (QFileInfo(path).isFile()) {
        PrivateFiles::restrictFile(path); // a file of another owner stays as it is
        return;
    }
    if (QFileInfo::exists(path))
        return;
    if (PrivateFiles::makeFolder(QFileInfo(path).absolutePath()) != 0)
        return; // the write says what is wrong
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool isSectionKey(const QString& key)
{
    if (key.count(QLatin1Char('/')) != 1)
        return false;
    return std::all_of(key.cbegin(), key.cend(),
                       [](QChar c) { return c.isPrint() && c != QChar::ReplacementCharacter; });
}
} // namespace

SettingsStore::SettingsStore(const QString& application)
    : SettingsStore(Opener([application] { return openNativeSettings(application); }))
{
}

SettingsStore::SettingsStore(Opener open) : m_open(std::move(open)), m_settings(m_open())
{
    setAsideIfDamaged();
}

SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore> SettingsStore::atFile(const QString& iniFile)
{
    return std::unique_ptr<SettingsStore>(new SettingsStore(
        Opener([iniFile] { return std::make_unique<QSettings>(iniFile, QSettings::IniFormat); })));
}

QString SettingsStore::nativeLocation(const QString& application)
{
    return openNativeSettings(application)->fileName();
}

// QSettings reads what it can of a damaged file and marks it with a format error,
// which stays for the object's life: every later write would report a failure,
// although the file is rewritten each time, with the values it could not read lost.
// Sections are read on first use, so all of them are read here before asking. The
// damaged file is kept as it is; the values that could be read go into a new one.
void SettingsStore::setAsideIfDamaged()
{
    const QStringList keys = m_settings->allKeys();
    if (m_settings->status() != QSettings::FormatError)
        return;
    QList<std::pair<QString, QVariant>> readable;
    for (const QString& key : keys) {
        if (isSectionKey(key))
            readable.append({key, m_settings->value(key)});
    }
    const QString path = m_settings->fileName();
    const QString copy = datedCopyName(path);
    m_settings.reset();
    const bool setAside = QFile::rename(path, copy);
    m_settings = m_open();
    if (!setAside)
        return;
    m_damagedCopy = copy;
    prepareFile(path);
    for (const auto& [key, value] : std::as_const(readable))
        m_settings->setValue(key, value);
    m_settings->sync(); // a failure shows at the next write
}

QString SettingsStore::read(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const QVariant value = m_settings->value(keyPath(section, key));
    if (!value.isValid())
        return defaultValue;
    // A value written as text by another program may come back as a list at its commas.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void SettingsStore::write(const QString& section, const QString& key, const QString& value)
{
    write(section, Values{{key, value}});
}

void SettingsStore::write(const QString& section, const Values& values)
{
    // QSettings keeps a failure status for the object's life, so after one failed
    // write every later one would look failed too. A new object starts clean; values
    // that were not written stay in Qt's shared copy of the file and go out with it.
    if (m_settings->status() != QSettings::NoError) {
        m_settings.reset();
        m_settings = m_open();
    }
    prepareFile(m_settings->fileName());
    QStringList keys;
    for (const auto& [key, value] : values) {
        m_settings->setValue(keyPath(section, key), value);
        keys << QLatin1Char('"') + key + QLatin1Char('"');
    }
    m_settings->sync();
    // A format error: someone else changed the file and it could not be read; it has
    // been written anew all the same.
    const QSettings::Status status = m_settings->status();
    if (status != QSettings::NoError && status != QSettings::FormatError)
        throw Failure(QStringLiteral("Could not save the setting %1 to %2.")
                          .arg(keys.join(QStringLiteral(", ")),
                               SettingsWording::native().store(section, m_settings->fileName())),
                      Failure::PermissionDenied);
}

QString SettingsStore::writeProblem() const
{
    const QFileInfo file(m_settings->fileName());
    if (file.isDir())
        return PrivateFiles::reason(EISDIR);
    // The file when it is there, else the nearest folder above it that is.
    QString path = file.absoluteFilePath();
    while (!QFileInfo::exists(path) && QFileInfo(path).absolutePath() != path)
        path = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return PrivateFiles::reason(errno);
    return QStringLiteral("the file cannot be written");
}

QString SettingsStore::location() const
{
    return m_settings->fileName();
}
