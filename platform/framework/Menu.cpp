/*
 * Appends items to a menu's list and reads them back by position; a position outside the list
 * gives 0, an empty text or FALSE, so a caller may ask without checking the count first.
 */
#include "Menu.h"

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, std::string_view text) {
    if (nFlags & MF_SEPARATOR) {
        // An id or text passed along with a separator is dropped.
        m_items.push_back({MF_SEPARATOR, 0, {}});
    } else {
        m_items.push_back({MF_STRING, static_cast<UINT>(nIDNewItem), std::string(text)});
    }
    return TRUE;
}

int CMenu::GetMenuItemCount() const {
    return static_cast<int>(m_items.size());
}

UINT CMenu::GetMenuItemID(int nPos) const {
    return nPos >= 0 && nPos < GetMenuItemCount() ? m_items[static_cast<std::size_t>(nPos)].id : 0;
}

std::string CMenu::GetMenuString(int nPos) const {
    return nPos >= 0 && nPos < GetMenuItemCount() ? m_items[static_cast<std::size_t>(nPos)].text
                                                  : std::string();
}

BOOL CMenu::IsSeparator(int nPos) const {
    return nPos >= 0 && nPos < GetMenuItemCount() &&
           m_items[static_cast<std::size_t>(nPos)].flags == MF_SEPARATOR;
}
