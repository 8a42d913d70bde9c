#include "titlewidth.h"

#include <algorithm>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

namespace TitleWidth {

int windowWidthFor(const QString& title)
{
    // The system's title bar font where it tells it (Windows), else the program's; in
    // bold, as many window managers draw titles.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar = std::max(metrics.height() + 8,
                             QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
    // The icon and up to three buttons, each up to half as wide again as the bar is
    // high (Windows' are), and a margin of half the bar on either side of the title.
    return metrics.horizontalAdvance(title) + 4 * (bar * 3 / 2) + bar;
}

void keepTitleWhole(QMessageBox& box)
{
    // The box sets its own fixed size from its layout each time it is shown, so the
    // room goes into the layout: a spacer across the whole last row.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(windowWidthFor(box.windowTitle()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
}

} // namespace TitleWidth
