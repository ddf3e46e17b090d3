#pragma once
// Fonts and dialog units of the classic look.

#include <QFont>

#include "WinTypes.h"

/// Sans, 8 pt: the font of every dialog.
QFont DialogFont();

/// The font list boxes measure texts in (CListBox::GetTextExtent): the dialog font with its
/// letters spaced an eighth wider and its blanks narrower. Texts that a list display pushes past a
/// pixel offset measured in it then start at or just right of the header labels placed at that
/// offset in dialog units.
QFont MeasuringFont(const QFont& dialogFont);

/// Pixels per 4 horizontal and per 8 vertical dialog units, as the platform derives them from a
/// dialog's font: the average width of the letters A-Z and a-z, rounded, and the font's height.
struct DialogBaseUnits {
    int x;
    int y;
};
DialogBaseUnits BaseUnitsOf(const QFont& font);

/// a * b / c, rounded half away from zero.
int MulDiv(int a, int b, int c);

/// Dialog units into pixels.
void MapDialogUnits(RECT& rect, DialogBaseUnits units);
