/*
 * Checks the share of X client slots still free, as a rounded-down percentage of a limit derived
 * from the resource id mask, and the percentage arithmetic on 64-bit figures.
 */
#include "core/FreePercent.h"
#include "system/readings/ClientSlots.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace kelvo {
namespace {

TEST(ClientSlots, LimitFollowsTheResourceIdMask)
{
    // Masks an X server hands out for -maxclients 64, 256, 2048.
    EXPECT_EQ(clientLimit(0x007fffff), 64u);
    // 21 mask bits leave 8 of the 29 id bits for the client number, and 2^8 is 256.
    EXPECT_EQ(clientLimit(0x001fffff), 256u);
    EXPECT_EQ(clientLimit(0x0003ffff), 2048u);
    EXPECT_EQ(clientLimit(0xffffffff), 0u);
}

TEST(ClientSlots, FreeShareOfTheLimit)
{
    EXPECT_EQ(freeClientSlots(0, 0x007fffff), 100);
    EXPECT_EQ(freeClientSlots(3, 0x007fffff), 95);
    EXPECT_EQ(freeClientSlots(13, 0x007fffff), 79);
    EXPECT_EQ(freeClientSlots(64, 0x007fffff), 0);
    EXPECT_EQ(freeClientSlots(70, 0x007fffff), 0);
    EXPECT_EQ(freeClientSlots(26, 0x001fffff), 89);
    // A mask that leaves no room for clients.
    EXPECT_EQ(freeClientSlots(1, 0xffffffff), 0);
}

TEST(FreePercent, HugePoolsDoNotOverflow)
{
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // Multiplying the free half by 100 first would wrap 64 bits.
    EXPECT_EQ(freePercent(top / 2, top), 50);
    EXPECT_EQ(freePercent(0, top), 100);
    EXPECT_EQ(freePercent(top - 1, top), 0);
}

} // namespace
} // namespace kelvo
