/*
 * Writes a dialog template as one header line and one line per item, each ended by a newline.
 * Style bits become names through tables of bit and name. An item's bits are looked up first in
 * the table for its kind and then in the one shared by all windows, while the dialog's own style
 * has a separate table. Bits that no table knows still appear, as a hex number, so no set bit is
 * lost from the text.
 */
#include "TemplateText.h"

#include <cstdio>
#include <initializer_list>
#include <span>

namespace quernet::test {
namespace {

const char* KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::GroupBox:
            return "GroupBox";
        case ControlKind::PushButton:
            return "PushButton";
        case ControlKind::CheckBox:
            return "CheckBox";
        case ControlKind::Static:
            return "Static";
        case ControlKind::Icon:
            return "Icon";
        case ControlKind::ListBox:
            return "ListBox";
        case ControlKind::IpAddress:
            return "IpAddress";
        case ControlKind::Progress:
            return "Progress";
    }
    // Reached only by a value that is no enumerator; the switch has no default.
    return "?";
}

struct StyleName {
    DWORD bit;
    const char* name;
};

constexpr StyleName WINDOW_STYLES[] = {
    {WS_TABSTOP, "WS_TABSTOP"}, {WS_GROUP, "WS_GROUP"},   {WS_DISABLED, "WS_DISABLED"},
    {WS_HIDDEN, "WS_HIDDEN"},   {WS_BORDER, "WS_BORDER"}, {WS_VSCROLL, "WS_VSCROLL"},
    {WS_HSCROLL, "WS_HSCROLL"},
};
constexpr StyleName BUTTON_STYLES[] = {{BS_DEFPUSHBUTTON, "BS_DEFPUSHBUTTON"}};
constexpr StyleName STATIC_STYLES[] = {
    {SS_RIGHT, "SS_RIGHT"}, {SS_NOPREFIX, "SS_NOPREFIX"}, {SS_NOTIFY, "SS_NOTIFY"}};
constexpr StyleName LIST_STYLES[] = {{LBS_NOTIFY, "LBS_NOTIFY"},
                                     {LBS_USETABSTOPS, "LBS_USETABSTOPS"},
                                     {LBS_NOINTEGRALHEIGHT, "LBS_NOINTEGRALHEIGHT"}};
constexpr StyleName PROGRESS_STYLES[] = {{PBS_SMOOTH, "PBS_SMOOTH"}};
// Kept apart from WINDOW_STYLES because Win32 gives these two the same bits as WS_GROUP and
// WS_TABSTOP, which have that meaning on controls only.
constexpr StyleName DIALOG_STYLES[] = {{WS_MINIMIZEBOX, "WS_MINIMIZEBOX"},
                                       {WS_MAXIMIZEBOX, "WS_MAXIMIZEBOX"}};

// The low style bits mean different things for each kind: bit 1 is BS_DEFPUSHBUTTON on a button
// but LBS_NOTIFY on a list box. Kinds without a table get an empty span, and their own bits end up
// in the hex rest.
std::span<const StyleName> KindStyles(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton:
            return BUTTON_STYLES;
        case ControlKind::Static:
            return STATIC_STYLES;
        case ControlKind::ListBox:
            return LIST_STYLES;
        case ControlKind::Progress:
            return PROGRESS_STYLES;
        default:
            return {};
    }
}

/// The style's flags by name, a bit without a name in hex; "0" for none.
std::string StyleText(DWORD style, std::initializer_list<std::span<const StyleName>> names) {
    std::string text;
    for (const std::span<const StyleName> group : names) {
        for (const StyleName& flag : group) {
            if ((style & flag.bit) != 0) {
                text += (text.empty() ? "" : "|") + std::string(flag.name);
                // A named bit is cleared, so a later group cannot name it again and only unnamed
                // bits remain for the hex number.
                style &= ~flag.bit;
            }
        }
    }
    if (style != 0) {
        // The literal has the length of the longest result, and sizeof counts its final NUL too.
        char rest[sizeof "0x12345678"];
        std::snprintf(rest, sizeof rest, "0x%08X", static_cast<unsigned>(style));
        text += (text.empty() ? "" : "|") + std::string(rest);
    }
    return text.empty() ? "0" : text;
}

}  // namespace

std::string TemplateText(const DialogTemplate& dialogTemplate) {
    std::string text = "caption \"" + std::string(dialogTemplate.caption) + "\" size " +
                       std::to_string(dialogTemplate.cx) + 'x' + std::to_string(dialogTemplate.cy) +
                       " style " + StyleText(dialogTemplate.style, {DIALOG_STYLES}) + '\n';
    for (const DialogItem& item : dialogTemplate.items) {
        text += std::string(KindName(item.kind)) + ' ' + std::to_string(item.id) + " \"" +
                std::string(item.text) + "\" " + std::to_string(item.x) + ',' +
                std::to_string(item.y) + ' ' + std::to_string(item.cx) + 'x' +
                std::to_string(item.cy) + " style " +
                StyleText(item.style, {KindStyles(item.kind), WINDOW_STYLES}) +
                (item.kind == ControlKind::Icon ? " icon " + std::to_string(item.icon) : "") + '\n';
    }
    return text;
}

}  // namespace quernet::test
