#pragma once

#include <QString>
#include <QStringList>

// The platform's open-file dialog. Returns the chosen full paths in the order the
// dialog lists them; an empty list when the user cancelled.
class FileChooser
{
public:
    virtual ~FileChooser() = default;
    virtual QStringList chooseFiles(const QString& title, const QString& nameFilter,
                                    bool multiple) = 0;
};

class QWidget;

class QtFileChooser : public FileChooser
{
public:
    void setParentWindow(QWidget* parent) { m_parent = parent; }
    QStringList chooseFiles(const QString& title, const QString& nameFilter,
                            bool multiple) override;

private:
    QWidget* m_parent = nullptr;
};
