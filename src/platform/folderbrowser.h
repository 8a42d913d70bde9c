#pragma once

#include <QString>

class QWidget;

// The platform's folder picker. Returns the chosen folder, or "" when cancelled.
// A start folder that is empty or missing leaves the picker at its own default.
class FolderBrowser
{
public:
    virtual ~FolderBrowser() = default;
    virtual QString browseForFolder(const QString& prompt, const QString& startFolder) = 0;
};

class QtFolderBrowser : public FolderBrowser
{
public:
    void setParentWindow(QWidget* parent) { m_parent = parent; }
    QString browseForFolder(const QString& prompt, const QString& startFolder) override;

private:
    QWidget* m_parent = nullptr;
};
