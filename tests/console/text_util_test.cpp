#include "console/text_util.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(CollapseSpaces, TabsAndRunsOfBlanks) {
    std::string s = " \t a\tb   c  ";
    CollapseSpaces(s);
    EXPECT_EQ(s, "a b c");
}

}  // namespace
}  // namespace korva
