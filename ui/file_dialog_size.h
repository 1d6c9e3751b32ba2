// The program's file boxes open wide enough for the columns of their detailed view (name,
// size, type, date) and the side bar, on the screen of the window they belong to; the
// toolkit's own first size cuts the columns.
#pragma once

class QFileDialog;

namespace velmor8::ui {

void SizeForItsColumns(QFileDialog& dialog);

}  // namespace velmor8::ui
