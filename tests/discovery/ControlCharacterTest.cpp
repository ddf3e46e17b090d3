// Units whose replies carry control characters: each is listed on one line as the bytes it
// sent, none of them can be chosen, and no command is ever built from such an ID.

#include <QFontMetrics>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "UnitReplies.h"

namespace quernet::test {
namespace {

/// A unit that answers well, chosen before and after the hostile one.
constexpr std::string_view GOOD_ID = "5E6F70";
const std::string GOOD_REPLY =
    Reply({.id = std::string(GOOD_ID), .ip = "10.0.0.12", .name = "Store room"});

struct HostileCase {
    const char* what;
    std::string id;  // the bytes before the reply's first blank
    bool listed;     // whether a line is shown for it at all
};

const HostileCase HOSTILE_CASES[] = {
    // A unit that splits its input at any white space would read "0 5 1": another command.
    {"Tab", std::string("0\t5\t1\t"), true},
    {"CarriageReturnLineFeed", std::string("AB\r\nCD"), true},
    {"Escape", std::string("0A\x1B[2J"), true},
    {"Delete", std::string("0A1B2\x7F"), true},
    {"NextLine", std::string("0A1B2\x85"), true},  // a line break in Unicode's eyes
    {"Latin1Letter", std::string("0A1B2\xE9"), true},
    // The main text ends at the NUL: what is left is too short to be listed.
    {"Nul", std::string("AB\0CD", 5), false},
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.what;
}

class ControlCharacterTest : public DialogFixture,
                             public ::testing::WithParamInterface<HostileCase> {
  protected:
    std::string HostileReply() const {
        return Reply({.id = GetParam().id, .ip = "10.0.0.66", .name = "Hostile"});
    }

    /// The line whose first six bytes are `id`, -1 when none is.
    int LineOf(std::string_view id) const {
        const std::vector<std::string> lines = Lines();
        for (std::size_t line = 0; line < lines.size(); ++line) {
            if (lines[line].substr(0, id.size()) == id) {
                return static_cast<int>(line);
            }
        }
        return -1;
    }

    /// The text the list draws for a line.
    QString Drawn(int line) const {
        const auto* delegate = qobject_cast<QStyledItemDelegate*>(ListWidget()->itemDelegate());
        return delegate->displayText(ListWidget()->item(line)->data(Qt::DisplayRole), QLocale());
    }

    std::vector<std::string> WorkingCopies() const {
        return {dialog.m_strUnitId,      dialog.m_strUnitDhcp,    dialog.m_strUnitIp,
                dialog.m_strUnitNetmask, dialog.m_strUnitGateway, dialog.m_strUnitName,
                dialog.m_strUnitIdx};
    }
};

TEST_P(ControlCharacterTest, ListedOnOneLineAsSentAndNeverChosen) {
    Arrive(GOOD_REPLY);
    Arrive(HostileReply());
    Click(IDC_FIND);
    ASSERT_EQ(List().GetCount(), GetParam().listed ? 2 : 1);
    const int good = LineOf(GOOD_ID);
    ASSERT_GE(good, 0);
    if (GetParam().listed) {
        const int hostile = LineOf(GetParam().id);
        ASSERT_GE(hostile, 0) << "the line reads back with the ID's bytes as they came";
        const QString drawn = Drawn(hostile);
        EXPECT_EQ(static_cast<std::size_t>(drawn.size()), List().GetText(hostile).size())
            << "one symbol for each byte";
        const QFontMetrics metrics(ListWidget()->font());
        EXPECT_EQ(metrics.boundingRect(QRect(0, 0, 10000, 10000), 0, drawn).height(),
                  metrics.height())
            << "drawn on one line";
        EXPECT_EQ(drawn.indexOf(QRegularExpression(QStringLiteral("[\\x00-\\x1F\\x7F-\\x9F]"))), -1)
            << "no control character drawn as such";

        DoubleClickLine(hostile);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Encountered an improper argument."});
        EXPECT_FALSE(Widget(IDC_SEND)->isEnabled()) << "nothing chosen before, nothing now";
        EXPECT_EQ(WorkingCopies(), std::vector<std::string>(7));
        EXPECT_EQ(dialog.m_strSelId, "");
    }

    // A unit chosen before stays the one "Send" addresses.
    SelectLine(good);
    if (GetParam().listed) {
        boxes.boxes.clear();
        DoubleClickLine(LineOf(GetParam().id));
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(dialog.m_strUnitId, GOOD_ID);
        EXPECT_EQ(dialog.m_strSelId, GOOD_ID);
    }
    Click(IDC_NEW_DHCP);
    Click(IDC_SEND);
    EXPECT_EQ(Commands(), std::vector<std::string>{std::string(GOOD_ID) + " 5 1"});
}

INSTANTIATE_TEST_SUITE_P(Ids, ControlCharacterTest, ::testing::ValuesIn(HOSTILE_CASES),
                         [](const auto& info) { return std::string(info.param.what); });

using ControlCharacterNameTest = DialogFixture;

TEST_F(ControlCharacterNameTest, GoesFromListToSelectionButNeverOntoTheWire) {
    const std::string name = "Line\nfeed\rreturn\ttab";
    FindAndSelect(Reply({.name = name}));
    EXPECT_EQ(dialog.m_strUnitName, name);
    EXPECT_EQ(dialog.m_strSelName, name);
    Click(IDC_NEW_DHCP);
    Click(IDC_SEND);
    EXPECT_EQ(Commands(), std::vector<std::string>{"0A1B2C 5 1"});
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
}  // namespace quernet::test
