#include <gtest/gtest.h>

#include "control/battlemgr.h"

namespace {

TEST(BattleMgr, OneInstancePerSideOneAndTwo) {
    EXPECT_EQ(BattleMgr::Get(1), nullptr);
    BattleMgr* red = BattleMgr::Create(1);
    BattleMgr* blue = BattleMgr::Create(2);
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_NE(red, blue);
    EXPECT_EQ(BattleMgr::Create(1), red);
    EXPECT_EQ(BattleMgr::Get(2)->Side(), 2);
    EXPECT_EQ(BattleMgr::Create(3), nullptr);
    EXPECT_EQ(BattleMgr::Get(0), nullptr);
    BattleMgr::Destroy(1);
    BattleMgr::Destroy(2);
    BattleMgr::Destroy(7);
    EXPECT_EQ(BattleMgr::Get(1), nullptr);
    EXPECT_EQ(BattleMgr::Get(2), nullptr);
}

}  // namespace
