#pragma once
// A dialog template written out as text, one control a line, to compare with a golden file.

#include <string>

#include "DialogTemplate.h"

namespace quernet::test {

/// The caption, size and style, then each control in template order: kind, id, text in quotes,
/// place and size in dialog units, style flags by name and the icon of an icon control.
std::string TemplateText(const DialogTemplate& dialogTemplate);

}  // namespace quernet::test
