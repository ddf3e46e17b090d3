// The program's two dialogs as this framework draws them: every fixed label and every shown push
// button holds its whole text in the place its template gives it.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <ostream>

#include "AboutDlg.h"
#include "Dialog.h"
#include "MainDialogTemplate.h"
#include "qt/Metrics.h"
#include "qt/Text.h"

namespace quernet::test {
namespace {

// Holds a function instead of the template itself, so the template is fetched only when the test
// runs.
struct ProgramDialog {
    const char* name;
    const DialogTemplate& (*dialogTemplate)();
};

// GoogleTest finds this through the parameter's namespace and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const ProgramDialog& dialog, std::ostream* os) {
    *os << dialog.name;
}

class ProgramTemplatesTest : public ::testing::TestWithParam<ProgramDialog> {};

/// The width a control has for its text.
int RoomForText(const QWidget& widget) {
    // A push button's frame and padding take room from its text, so the style is asked for the
    // rectangle left for the contents. Other widgets lose only their frame and margins.
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()
            ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
            .width();
    }
    return widget.contentsRect().width();
}

TEST_P(ProgramTemplatesTest, FixedLabelsAndShownButtonsHoldTheirTexts) {
    const DialogTemplate& dialogTemplate = GetParam().dialogTemplate();
    CDialog dialog(dialogTemplate);
    ASSERT_TRUE(dialog.Create());
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height. Mapping 4 by 8 units therefore gives the base units in pixels: the width in
    // right, the height in bottom.
    RECT fourByEight{0, 0, 4, 8};
    dialog.MapDialogRect(&fourByEight);
    const DialogBaseUnits units{fourByEight.right, fourByEight.bottom};

    int checked = 0;
    for (const DialogItem& item : dialogTemplate.items) {
        // Labels with an ID of their own are left out, as are hidden buttons and items without
        // text.
        const bool fixedLabel = item.kind == ControlKind::Static && item.id == IDC_STATIC;
        const bool shownButton = item.kind == ControlKind::PushButton && !(item.style & WS_HIDDEN);
        if (!(fixedLabel || shownButton) || item.text.empty()) {
            continue;
        }
        const QString text = ToQString(item.text);
        const RECT rect = ItemRect(item, units);
        const QRect place(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        const QWidget* shown = nullptr;
        // Fixed labels share IDC_STATIC, so an ID cannot pick one out; place and text together do.
        for (const QWidget* widget : dialog.GetSafeHwnd()->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<const QLabel*>(widget);
            const auto* button = qobject_cast<const QPushButton*>(widget);
            if (widget->geometry() == place &&
                ((label && label->text() == text) || (button && button->text() == text))) {
                shown = widget;
            }
        }
        // Must be fatal, because the next statement dereferences the pointer.
        ASSERT_NE(shown, nullptr) << item.text;
        EXPECT_LE(QFontMetricsF(shown->font()).horizontalAdvance(text), RoomForText(*shown))
            << item.text;
        ++checked;
    }
    // Keeps the test from passing when the filter above lets no item through.
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ProgramTemplatesTest,
                         ::testing::Values(ProgramDialog{"main", MainDialogTemplate},
                                           ProgramDialog{"about", AboutDialogTemplate}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quernet::test
