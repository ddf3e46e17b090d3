/*
 * Turns short test steps into what the dialog sees: unit specs become queued reply datagrams for
 * the next Find, and clicks and keys become Qt events.
 */
#include "FindDialogFixture.h"

#include <QApplication>

#include "ReplyText.h"
#include "SimUnit.h"

void FindDialogFixture::Answer(std::string_view spec, std::size_t endpoint) {
    std::string error;
    const auto unit = quernet::sim::ParseUnitSpec(spec, error);
    // A failed ASSERT leaves only Answer; the calling test goes on.
    ASSERT_TRUE(unit) << error;
    for (std::string& datagram : quernet::sim::ReplyDatagrams(*unit)) {
        Arrive(std::move(datagram), endpoint);
    }
}

void FindDialogFixture::DoubleClickLine(int line) {
    QListWidget* list = ListWidget();
    const QPoint at = list->visualItemRect(list->item(line)).center();
    // visualItemRect is in viewport coordinates, so the click goes to the viewport.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void FindDialogFixture::PressEnter() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

std::vector<std::string> FindDialogFixture::Lines() const {
    std::vector<std::string> lines;
    for (int line = 0; line < List().GetCount(); ++line) {
        lines.push_back(List().GetText(line));
    }
    return lines;
}
