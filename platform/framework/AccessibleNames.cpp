/*
 * Works out one spoken name per template item from the layout alone, with no window needed.
 * AccessibleNames walks the items in order and asks a Namer for each name. The Namer tries the
 * item's own text first, then the one nearest label in the same group box, then the title of that
 * group box. Rectangles are compared in the template's own coordinates, and the Namer only reads
 * the template and the id set, so both must outlive it.
 */
#include "AccessibleNames.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

struct Box {
    int left;
    int top;
    int right;
    int bottom;

    // Shared edges count as inside, so a box also contains itself; GroupOf therefore has to skip
    // the item it is asked about.
    bool Contains(const Box& other) const {
        return left <= other.left && top <= other.top && other.right <= right &&
               other.bottom <= bottom;
    }
    // One side is widened before the multiplication, so the product is not computed in int.
    long long Area() const { return static_cast<long long>(right - left) * (bottom - top); }
};

Box BoxOf(const DialogItem& item) {
    return {item.x, item.y, item.x + item.cx, item.y + item.cy};
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // A text that is empty or all spaces ends here; substr would throw for a start of npos.
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// "&&" stands for one '&'; a single '&' marks the access key and is not read.
std::string OwnText(const DialogItem& item) {
    if (item.kind == ControlKind::Static && (item.style & SS_NOPREFIX)) {
        return Trimmed(item.text);
    }
    std::string text;
    for (std::size_t i = 0; i < item.text.size(); ++i) {
        // "Save && E&xit" becomes "Save & Exit": the doubled sign adds one '&' and skips its twin,
        // while a single one, even as the last character, adds nothing.
        if (item.text[i] == '&') {
            if (i + 1 < item.text.size() && item.text[i + 1] == '&') {
                text += '&';
                ++i;
            }
            continue;
        }
        text += item.text[i];
    }
    return Trimmed(text);
}

// Drops one trailing colon and trims again, so "Address :" gives "Address".
std::string LabelText(const DialogItem& label) {
    std::string text = OwnText(label);
    if (!text.empty() && text.back() == ':') {
        text.pop_back();
    }
    return Trimmed(text);
}

class Namer {
  public:
    Namer(const DialogTemplate& dialogTemplate, const std::set<int>& valueIds)
        : items_(dialogTemplate.items), valueIds_(valueIds) {}

    std::string NameOf(const DialogItem& item) const {
        if (item.kind == ControlKind::Icon) {
            return {};
        }
        // A static that shows a value would otherwise be read as that template text, so it goes
        // straight on to its label.
        if (!ShowsValue(item)) {
            if (std::string own = OwnText(item); !own.empty()) {
                return own;
            }
        }
        const DialogItem* group = GroupOf(item);
        if (const DialogItem* label = LabelInFront(item, group)) {
            return LabelText(*label);
        }
        return group ? LabelText(*group) : std::string();
    }

  private:
    bool ShowsValue(const DialogItem& item) const {
        // IDC_STATIC is shared by many statics and identifies none of them, so it never marks a
        // value.
        return item.kind == ControlKind::Static && item.id != IDC_STATIC &&
               valueIds_.contains(item.id);
    }

    bool IsLabel(const DialogItem& item) const {
        return item.kind == ControlKind::Static && !ShowsValue(item) && !OwnText(item).empty();
    }

    // The smallest group box that holds the item.
    const DialogItem* GroupOf(const DialogItem& item) const {
        const DialogItem* group = nullptr;
        for (const DialogItem& candidate : items_) {
            if (&candidate != &item && candidate.kind == ControlKind::GroupBox &&
                BoxOf(candidate).Contains(BoxOf(item)) &&
                (!group || BoxOf(candidate).Area() < BoxOf(*group).Area())) {
                group = &candidate;
            }
        }
        return group;
    }

    // How far the label stands left of the control on its row, or above it in its columns.
    static std::optional<int> DistanceInFront(const Box& label, const Box& control) {
        // The comparisons are strict: boxes that only touch at an edge share neither row nor
        // columns.
        const bool sameRow = label.top < control.bottom && control.top < label.bottom;
        const bool sameColumns = label.left < control.right && control.left < label.right;
        // A label ending at x = 40 before a control starting at 45 has distance 5; one that
        // overlaps the control sideways does not count on this row.
        if (sameRow && label.right <= control.left) {
            return control.left - label.right;
        }
        if (sameColumns && label.bottom <= control.top) {
            return control.top - label.bottom;
        }
        return std::nullopt;
    }

    const DialogItem* LabelInFront(const DialogItem& item, const DialogItem* group) const {
        const DialogItem* nearest = nullptr;
        int nearestDistance = 0;
        bool tied = false;
        for (const DialogItem& label : items_) {
            // Groups are compared by address, and nullptr equals nullptr, so an item outside all
            // group boxes only takes labels that are outside them too.
            if (&label == &item || !IsLabel(label) || GroupOf(label) != group) {
                continue;
            }
            const auto distance = DistanceInFront(BoxOf(label), BoxOf(item));
            if (!distance) {
                continue;
            }
            // A strictly nearer label also clears an earlier tie: distances 8, 8, 5 give the third
            // label, while 5, 5, 8 stay tied and give none.
            if (!nearest || *distance < nearestDistance) {
                nearest = &label;
                nearestDistance = *distance;
                tied = false;
            } else if (*distance == nearestDistance) {
                tied = true;
            }
        }
        return tied ? nullptr : nearest;
    }

    std::span<const DialogItem> items_;
    const std::set<int>& valueIds_;
};

}  // namespace

std::vector<std::string> AccessibleNames(const DialogTemplate& dialogTemplate,
                                         const std::set<int>& valueIds) {
    const Namer namer(dialogTemplate, valueIds);
    std::vector<std::string> names;
    names.reserve(dialogTemplate.items.size());
    for (const DialogItem& item : dialogTemplate.items) {
        names.push_back(namer.NameOf(item));
    }
    return names;
}
