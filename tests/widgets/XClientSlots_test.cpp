#include "XvfbServer.h"
#include "platform/readings/XClientSlots.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace kelvo {
namespace {

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

Connection connect(const std::string& display)
{
    return Connection(xcb_connect(display.c_str(), nullptr), &xcb_disconnect);
}

TEST(XClientSlots, NoDisplayGivesZero)
{
    EXPECT_EQ(XClientSlots(nullptr).percent(), 0);
    const Connection broken = connect(":65001");
    ASSERT_TRUE(xcb_connection_has_error(broken.get()));
    EXPECT_EQ(XClientSlots(broken.get()).percent(), 0);
}

TEST(XClientSlots, FallsAsClientsConnect)
{
    const XvfbServer server({"-maxclients", "64"});
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    const Connection own = connect(server.display());
    ASSERT_FALSE(xcb_connection_has_error(own.get()));
    XClientSlots slots(own.get());

    const int before = slots.percent();
    EXPECT_GT(before, 90);
    EXPECT_LT(before, 100);

    std::vector<Connection> more;
    for (int i = 0; i < 10; ++i) {
        more.push_back(connect(server.display()));
        // A round trip makes sure the server has taken the client on.
        xcb_flush(more.back().get());
        free(xcb_get_input_focus_reply(more.back().get(), xcb_get_input_focus(more.back().get()),
                                       nullptr));
    }
    // The counts were asked for two reads ahead, so the third read is the
    // first whose query was sent after the clients came.
    slots.percent();
    slots.percent();
    const int after = slots.percent();
    // Ten of 64 slots: 15.6 points, rounded either way.
    EXPECT_GE(before - after, 15);
    EXPECT_LE(before - after, 16);
}

TEST(XClientSlots, ServerGoneWithQueriesOutstandingGivesZero)
{
    auto server = std::make_unique<XvfbServer>(std::vector<std::string>{});
    if (server->display().empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    const Connection own = connect(server->display());
    XClientSlots slots(own.get());
    EXPECT_GT(slots.percent(), 0);
    server.reset();
    // Answers the server gave before it went may still be read; after them
    // the reads give 0, and none of them hangs.
    slots.percent();
    slots.percent();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slots.percent(), 0);
}

TEST(XClientSlots, DisplayWithoutResourceExtensionGivesZero)
{
    const XvfbServer server({"-extension", "X-Resource"});
    if (server.display().empty())
        GTEST_SKIP() << "Xvfb cannot be started here";
    const Connection own = connect(server.display());
    ASSERT_FALSE(xcb_connection_has_error(own.get()));
    EXPECT_EQ(XClientSlots(own.get()).percent(), 0);
}

} // namespace
} // namespace kelvo
