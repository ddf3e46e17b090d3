#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Golden.h"
#include "ResourceIds.h"
#include "ResourceRegistry.h"

namespace quernet::test {
namespace {

struct StringCase {
    UINT id;
    std::string text;
};

class StringTableTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringTableTest, LoadsItsText) {
    EXPECT_EQ(LoadString(GetParam().id), GetParam().text);
}

// Every string the program can load, id by id; a text of several lines stands in a file of its
// own, named in the table.
TEST(StringTable, IsTheTableAsWritten) {
    const std::map<UINT, std::string> ownFiles = {{IDS_INFO_TEXT, "info-text.txt"}};
    std::string table;
    for (UINT id = 0; id <= 0xFFFF; ++id) {
        const std::string text = LoadString(id);
        if (text.empty()) {
            continue;
        }
        const auto own = ownFiles.find(id);
        if (own == ownFiles.end()) {
            EXPECT_EQ(text.find('\n'), std::string::npos) << id << " needs a file of its own";
            table += std::to_string(id) + ' ' + text + '\n';
        } else {
            EXPECT_EQ(text, Golden(own->second)) << id;
            table += std::to_string(id) + " <" + own->second + ">\n";
        }
    }
    EXPECT_EQ(table, Golden("string-table.txt"));
}

// Ids next to the table's own and the template ids: none of them is a string.
INSTANTIATE_TEST_SUITE_P(UnknownIds, StringTableTest,
                         ::testing::Values(StringCase{0, ""}, StringCase{100, ""},
                                           StringCase{102, ""}, StringCase{111, ""},
                                           StringCase{128, ""}, StringCase{179, ""},
                                           StringCase{183, ""}, StringCase{0xFFFFFFFF, ""}));

TEST(InfoText, HasTheLinesAsWritten) {
    const std::string text = LoadString(IDS_INFO_TEXT);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 19);
}

}  // namespace
}  // namespace quernet::test
