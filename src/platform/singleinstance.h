#pragma once

#include <memory>
#include <QList>
#include <QObject>
#include <QUrl>

class QWidget;

// One window per user session. The first start of the program serves the session
// under the application's id; a later start hands its files over to that one and
// ends. Where the session offers no way to reach the serving start, every start
// serves on its own.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        Serving,   // this start opens its own window
        HandedOver // the start already serving has taken the files; end now
    };

    // applicationId: reverse-DNS, as in the desktop entry's name.
    explicit SingleInstance(const QString& applicationId, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Serves the session from now on, or hands urls to the start already serving it
    // (no urls: it only brings its window to the front).
    Outcome start(const QList<QUrl>& urls);

    // Raises window and gives it the focus, with the permission the last request
    // brought, if any. The permission is used once and never reaches the environment
    // of the programs this one starts.
    void bringToFront(QWidget& window);

signals:
    // A later start or the desktop asks for the window to come to the front. Both
    // signals come from the event loop, after the one asking has had its answer.
    void activateRequested();
    // ... and for these files and folders to be listed.
    void openRequested(const QList<QUrl>& urls);

private:
    // Unminimised, shown, raised and given the focus, as far as the system allows.
    static void showInFront(QWidget& window);

    class Backend;
    std::unique_ptr<Backend> m_backend;
    QString m_applicationId;
};
