#pragma once
// Fonts and dialog units of the classic look.

#include <QFont>

#include "DialogTemplate.h"
#include "WinTypes.h"

/// Sans, 8 pt: the font of every dialog.
QFont DialogFont();

/// The font list boxes measure texts in (CListBox::GetTextExtent): the dialog font with its
/// letters spaced an eighth wider and its blanks narrower. Texts that a list display pushes past a
/// pixel offset measured in it then start at or just right of the header labels placed at that
/// offset in dialog units.
QFont MeasuringFont(const QFont& dialogFont);

/// Pixels per 4 horizontal and per 8 vertical dialog units, as Windows derives them from a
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

/// Where a template's control lies, in pixels.
RECT ItemRect(const DialogItem& item, DialogBaseUnits units);

/// The base units of a dialog made from a template in `font`: Windows' (BaseUnitsOf), with
/// x raised just enough that each fixed label (IDC_STATIC) of one line holds its whole text. The
/// templates were drawn for a font whose texts are narrower against its average letter than ours;
/// a label would otherwise wrap its last word out of sight. A label with an id may get its text at
/// run time, its template text then a mere placeholder.
DialogBaseUnits BaseUnitsFor(const DialogTemplate& dialogTemplate, const QFont& font);
