#pragma once

#include <QWidget>
#include <vector>

namespace sv {

// Gives the dialog the largest font, from the application's size down to 8 pixels, at which
// the text of each label and button fits its width: the design's sizes are kept and the font
// is made to fit them.
void FitFont(QWidget& dialog, const std::vector<const QWidget*>& controls);

}  // namespace sv
