// Where the columns of the unit list are drawn, against the header labels above the list.

#include <QFontMetrics>
#include <QStyle>
#include <QStyledItemDelegate>
#include <array>
#include <cstdio>

#include "DialogFixture.h"
#include "MainDialogTemplate.h"
#include "Screenshot.h"
#include "UnitReplies.h"

namespace quernet::test {
namespace {

constexpr std::array<std::string_view, 5> COLUMN_LABELS = {"DHCP", "IP Address", "Netmask",
                                                           "Gateway", "Name"};
constexpr int HEADER_ROW_Y = 35;
/// "Just right of its label": within this many dialog units (three average characters).
constexpr int NEAR_DLU = 12;

class ListAlignmentTest : public DialogFixture {
  protected:
    int DluToPixels(int dlu) const {
        RECT rect{0, 0, dlu, 0};
        dialog.MapDialogRect(&rect);
        return rect.right;
    }

    /// Where the header label of each column begins, in the dialog's pixels.
    std::array<int, 5> LabelX() const {
        std::array<int, 5> x{};
        for (const DialogItem& item : MainDialogTemplate().items) {
            for (std::size_t c = 0; c < COLUMN_LABELS.size(); ++c) {
                if (item.y == HEADER_ROW_Y && item.text == COLUMN_LABELS[c]) {
                    x[c] = DluToPixels(item.x);
                }
            }
        }
        return x;
    }

    /// Where each column of a line is drawn, in the dialog's pixels.
    std::array<int, 5> ColumnX(int line) const {
        QListWidget* list = ListWidget();
        const int textMargin =
            list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        const int origin =
            list->viewport()
                ->mapTo(dialog.GetSafeHwnd(), list->visualItemRect(list->item(line)).topLeft())
                .x() +
            textMargin;
        const QFontMetrics metrics(list->font());
        const std::string text = List().GetText(line);
        // As the list draws it: its control characters as the symbols it shows for them.
        const QString drawn = qobject_cast<QStyledItemDelegate*>(list->itemDelegate())
                                  ->displayText(list->item(line)->data(Qt::DisplayRole), QLocale());
        std::array<int, 5> x{};
        std::size_t p = 6;
        for (int& column : x) {
            p = text.find_first_not_of(' ', p);
            column = origin + metrics.horizontalAdvance(drawn.left(static_cast<qsizetype>(p)));
            p = text.find(' ', p);
        }
        return x;
    }
};

TEST_F(ListAlignmentTest, EachColumnStartsAtOrJustRightOfItsHeaderLabel) {
    // Addresses of every width, padded on the left as the close-up expects; wide and narrow IDs.
    const std::array<const char*, 6> units[] = {
        {"000001", "0", "1.1.1.1", "0.0.0.0", "0.0.0.0", "A"},
        {"0A1B2C", "1", "192.168.100.200", "255.255.255.255", "192.168.100.254", "Lab bench"},
        {"5E6F70", "0", "10.0.0.12", "255.255.255.0", "10.0.0.254", "Store room"},
        {"D0D0D0", "1", "172.16.44.1", "255.255.0.0", "172.16.0.1", "W"},
        {"FFFFFF", "0", "111.111.111.11", "111.111.111.111", "11.111.111.11", "iiii"},
        // Control characters in the ID and the name, which the list draws as symbols.
        {"0\t5\t1\t", "0", "10.0.0.66", "255.255.255.0", "10.0.0.254", "Tab"},
        {"AB\r\nCD", "1", "10.0.0.67", "255.255.255.0", "10.0.0.254", "Line\nfeed"},
        {"0A\x1B[2J", "0", "10.0.0.68", "255.255.255.0", "10.0.0.254", "Escape"},
    };
    for (const auto& [id, dhcp, ip, mask, gw, name] : units) {
        char text[128];
        std::snprintf(text, sizeof text, "%s %s %15s %15s %15s %s", id, dhcp, ip, mask, gw, name);
        Arrive(text + FIRST_INTERFACE);
    }
    Click(IDC_FIND);
    ASSERT_EQ(List().GetCount(), static_cast<int>(std::size(units)));

    const std::array<int, 5> labels = LabelX();
    const int near = DluToPixels(NEAR_DLU);
    for (int line = 0; line < List().GetCount(); ++line) {
        const std::array<int, 5> columns = ColumnX(line);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            SCOPED_TRACE(List().GetText(line) + " / " + std::string(COLUMN_LABELS[c]));
            EXPECT_GE(columns[c], labels[c]);
            EXPECT_LE(columns[c], labels[c] + near);
        }
    }
    SaveScreenshot("main-window-aligned-columns");
}

TEST_F(ListAlignmentTest, ScreenshotOfTheFilledList) {
    Answer("id=0A1B2C ip=10.0.0.10 gw=10.0.0.254 ip2=10.0.1.10 name=Lab bench");
    Answer("id=3C4D5E dhcp=1 ip=10.0.0.57 gw=10.0.0.254 name=Office (DHCP)");
    Answer("id=5E6F70 ip=10.0.0.12 gw=10.0.0.254 name=Store room");
    Answer("id=00A0B0 ip=192.168.7.20 gw=192.168.7.1 name=Workshop");
    const QImage before = SaveScreenshot("main-window-before-find");
    Click(IDC_FIND);
    ASSERT_EQ(List().GetCount(), 5);
    const QImage found = SaveScreenshot("main-window-found-units");
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(found.isNull());
    const QImage listBefore = PartOf(before, Window(), *ListWidget());
    const QImage listFound = PartOf(found, Window(), *ListWidget());
    EXPECT_NE(listFound, listBefore);
    EXPECT_TRUE(ShowsSomething(listFound));
    // Find shows no unit as selected: that area is drawn as before.
    EXPECT_EQ(PartOf(found, Window(), *Widget(IDC_SEL_ID)),
              PartOf(before, Window(), *Widget(IDC_SEL_ID)));
}

}  // namespace
}  // namespace quernet::test
