/*
 * Checks that strings and icons are found by the number they were registered under, that unknown
 * numbers give an empty string or null, and that registering a string again replaces it.
 */
#include <gtest/gtest.h>

#include "ResourceRegistry.h"

namespace quernet::test {
namespace {

TEST(Resources, StringsLoadByNumberAndMissingOnesAreEmpty) {
    const StringResource table[] = {{7001, "first"}, {7002, "line one\nline two\n"}};
    RegisterStringTable(table);
    EXPECT_EQ(LoadString(7001), "first");
    EXPECT_EQ(LoadString(7002), "line one\nline two\n");
    EXPECT_EQ(LoadString(7003), "");
    const StringResource replacement[] = {{7001, "second"}};
    RegisterStringTable(replacement);
    EXPECT_EQ(LoadString(7001), "second");
}

TEST(Resources, IconsLoadByNumber) {
    // Static because the registered icon refers to this very array, as the pointer comparison
    // below shows.
    static const char* const image[] = {"1 1 1 1", "x c #000000", "x"};
    EXPECT_EQ(LoadIcon(7100), nullptr);
    RegisterIcon({7100, image, image});
    const HICON icon = LoadIcon(7100);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->image32, image);
    EXPECT_EQ(LoadIcon(7100), icon);  // shared
}

}  // namespace
}  // namespace quernet::test
