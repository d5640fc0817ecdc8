#include "desk/error_rules.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

TEST(LenientRule, SkipsFailuresSilently) {
  Lenient rule;
  EXPECT_TRUE(rule.Ok(jet::Status()));
  EXPECT_FALSE(rule.Ok(jet::Status(jet::Code::kFileNotFound, "Could not find file 'x'.")));
}

}  // namespace
}  // namespace desk
