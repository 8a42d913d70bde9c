#pragma once

#include <QSet>
#include <QString>

class QWidget;

// The skin component: loads a skin file (a Qt style sheet) and applies it to a window.
class SkinFramework
{
public:
    // Skin the window's frame as well as its client area.
    static constexpr int FlagFrame = 0x1;
    // Options the program switches on: restyle child controls, follow system colours.
    static constexpr int OptionChildControls = 5;
    static constexpr int OptionSystemColors = 10;

    // Throws Failure when the file cannot be read.
    void loadSkin(const QString& path, const QString& iniName);
    int applyOptions() const { return m_applyOptions; }
    void setApplyOptions(int flags) { m_applyOptions = flags; }
    void setOption(int option, bool on);
    // Throws Failure when no skin is loaded.
    void applyWindow(QWidget* window);

    bool isLoaded() const { return !m_styleSheet.isNull(); }

private:
    QString m_styleSheet;
    int m_applyOptions = 0;
    QSet<int> m_options;
};
