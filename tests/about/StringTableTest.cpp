#include <gtest/gtest.h>

#include <algorithm>

#include "AboutTestSupport.h"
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

INSTANTIATE_TEST_SUITE_P(EveryString, StringTableTest,
                         ::testing::Values(StringCase{IDS_MENU_ABOUT, "&About IP Configurator ..."},
                                           StringCase{IDS_SOCKETS_INIT_FAILED,
                                                      "Windows sockets initialization failed."},
                                           StringCase{IDS_TCPIP_PROBLEM, "Windows TCP/IP Problem"},
                                           StringCase{IDS_PROBLEM, "Problem"},
                                           StringCase{IDS_NO_UNITS, "No Units Found!"},
                                           StringCase{IDS_BAD_IP, "Wrong IP address entry!"},
                                           StringCase{IDS_BAD_NETMASK, "Wrong net mask entry!"},
                                           StringCase{IDS_BAD_GATEWAY, "Wrong Gateway entry!"},
                                           StringCase{IDS_UDP_CONFIG_ERROR, "UDP config error!"},
                                           StringCase{IDS_MENU_MINIMIZE, "&Minimize"},
                                           StringCase{IDS_INFO_TEXT, EXPECTED_INFO_TEXT},
                                           StringCase{IDS_MENU_INFO, "Info ..."}));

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
