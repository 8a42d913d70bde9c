/*
 * Skins the main window when a skin file is present in the program's folder, and derives the
 * application title from the product name.
 */
#include "skin.h"

#include "appfolder.h"
#include "dialogs.h"
#include "form1.h"
#include "product.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>

namespace {
void setBackColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

bool isPlainVisibleFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isHidden();
}
} // namespace

void ApplySkin(Form1& form)
{
    const QString skinFile =
        AppFolder::file(QStringLiteral("x") + QDir::separator() + QStringLiteral("o.cjs"));
    // A missing or hidden file leaves the window unskinned and unchanged.
    if (!isPlainVisibleFile(skinFile))
        return;

    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    // The form, its group boxes and its labels get the button-face color with an auto-filled
    // background, so all of them share one background under the skin.
    setBackColor(&form, buttonFace);
    for (QWidget* child : form.findChildren<QWidget*>()) {
        if (qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child))
            setBackColor(child, buttonFace);
    }

    SkinFramework& skin = form.skinFramework1();
    skin.loadSkin(skinFile, QString());
    // Adds the frame flag to the options already set instead of replacing them.
    skin.setApplyOptions(skin.applyOptions() | SkinFramework::FlagFrame);
    skin.setOption(SkinFramework::OptionChildControls, true);
    skin.setOption(SkinFramework::OptionSystemColors, true);
    skin.applyWindow(&form);
}

QString ApplicationTitleFor(const QString& productName)
{
    // Drop the last word, then more words until at most 40 characters are left.
    // A name without a blank is the whole title.
    QString title = productName;
    // The loop body runs at least once, so a name with a blank always loses its last word: "Alpha
    // Beta Gamma" becomes "Alpha Beta" even though it is short. A name with no blank stays whole.
    do {
        const qsizetype blank = title.lastIndexOf(QLatin1Char(' '));
        if (blank < 0)
            break;
        title.truncate(blank);
    } while (title.size() > 40);
    return title;
}

void SetApplicationTitle(Dialogs& dialogs)
{
    dialogs.setApplicationTitle(ApplicationTitleFor(Product::Name));
}
