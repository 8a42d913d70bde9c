#pragma once

#include "form1.h"
#include "testservices.h"

#include <QStringList>
#include <QTimer>

class ProgressBar;

// The window with its lists filled, over test services with the archiver in place.
struct ComposeWindow
{
    explicit ComposeWindow(bool withArchiver = true);
    QString filesFolder() const { return services.tempPath(QStringLiteral("files")); }
    QString archivePath() const { return services.appFolder() + QStringLiteral("/Files.zip"); }
    QString addFile(const QString& name, const QByteArray& content);
    // Writes a value of the settings section "Mail".
    void setMailSetting(const QString& key, const QString& value);
    void click();
    void verifyReset() const;
    // What a run left in the application folder: archives and run folders.
    QStringList leftBehind() const;

    TestServices services;
    Form1 form;
    QString archiver;
};

// Records every value and caption the bar shows while events are processed.
class BarRecorder
{
public:
    explicit BarRecorder(ProgressBar& bar);
    QStringList seen;

private:
    void look();
    ProgressBar& m_bar;
    QTimer m_timer;
};
