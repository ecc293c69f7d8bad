// Pictures of the program's windows for a person to look at, and the faults of layout a test can
// find in them by itself: text cut off, a control outside its window, two controls on one spot.
#pragma once

#include "QtPrinters.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace novarel::test {

// Every fault of layout in the window and everything visible in it, one line each; empty when there
// is none. Layouts that wait to be redone are redone first, as the window would before it paints.
// Looked for:
//   - a label, button or check box narrower or lower than its text needs;
//   - a list box whose current text is wider than the box shows;
//   - a control that reaches outside the window;
//   - two controls of one layout on the same spot.
QStringList LayoutFaults(const QWidget& window);

// Saves a picture of the widget as <build>/screenshots/<name>.png; false when it could not be written.
bool SaveScreenshot(QWidget& widget, const QString& name);

} // namespace novarel::test
