#pragma once
// A menu: an ordered list of items, each a command with a text or a separator. The dialog shows
// it; this object only holds it.

#include <string>
#include <string_view>
#include <vector>

#include "WinTypes.h"

class CMenu {
  public:
    /// MF_STRING with a command id and a text, or MF_SEPARATOR; the item goes to the end.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, std::string_view text = {});

    int GetMenuItemCount() const;
    /// The command id of the item at a position; 0 for a separator or a position outside.
    UINT GetMenuItemID(int nPos) const;
    /// The text of the item at a position; empty for a separator or a position outside.
    std::string GetMenuString(int nPos) const;
    BOOL IsSeparator(int nPos) const;

  private:
    struct Item {
        UINT flags;
        UINT id;
        std::string text;
    };
    std::vector<Item> m_items;
};
