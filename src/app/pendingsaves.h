#pragma once

#include <chrono>
#include <functional>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class Settings;

// Keeps values that change at every keystroke (the subject, the body, the recipient
// list) saved without writing the settings file at every keystroke. A change is
// written at most one interval after it was made, together with every other change
// made meanwhile, in one write; so typing writes at most once per interval. flush()
// writes whatever is pending at once, as the window closes.
class PendingSaves : public QObject
{
    Q_OBJECT

public:
    // Gives the value to store, read when it is written.
    using Source = std::function<QString()>;

    static constexpr std::chrono::milliseconds Interval{250};

    explicit PendingSaves(Settings& settings, std::chrono::milliseconds interval = Interval);

    // The value of key has changed; source reads it from owner, which must live as
    // long as the change is pending (a change whose owner is gone is dropped).
    void changed(const QString& key, const QObject* owner, Source source);
    // Writes every pending value now, in one write. Throws Failure when the store
    // cannot be written; the values then stay pending until the next change.
    void flush();
    bool isPending() const { return !m_pending.isEmpty(); }

signals:
    // These values have been written.
    void written(const QStringList& keys);

private:
    struct Pending
    {
        QString key;
        QPointer<const QObject> owner;
        Source source;
    };

    Settings& m_settings;
    QTimer m_timer;
    QList<Pending> m_pending;
};
