#pragma once

#include <QObject>

class QSocketNotifier;

// The system's requests to end the program (on Linux SIGTERM, SIGINT and SIGHUP),
// turned into a signal of the event loop, where the program can close as the user
// would close it. Only one object may exist at a time.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received();

private:
    QSocketNotifier* m_notifier = nullptr;
};
