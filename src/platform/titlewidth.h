#pragma once

#include <QString>

class QMessageBox;

// Room for a window's title on a desktop that draws a title bar: the title in the
// title bar's font, the window's icon and its buttons beside it. Message boxes size
// themselves to their text alone; "Done." would leave its title cut to "…".
namespace TitleWidth {

// The narrowest window that shows the whole title.
int windowWidthFor(const QString& title);
// Makes the box at least that wide for its own title.
void keepTitleWhole(QMessageBox& box);

} // namespace TitleWidth
