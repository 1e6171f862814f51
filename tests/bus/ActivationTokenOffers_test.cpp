#include "PrivateBus.h"
#include "system/tray/ActivationTokenOffers.h"
#include "system/tray/StatusNotifierItemAdaptor.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {
namespace {

constexpr int wait = 5000;
const QString itemPath = QStringLiteral("/StatusNotifierItem");

// The item's side on a connection of its own, its offers answered as the item
// answers them, and a tray's connection that offers tokens.
class ActivationTokenOffersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus_.start(wait)) << "dbus-daemon did not start";
        itemBus_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("token-item"));
        tray_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("token-tray")));
        ASSERT_TRUE(itemBus_->isConnected() && tray_->isConnected());
        ASSERT_TRUE(
            itemBus_->registerObject(itemPath, &adaptor_, QDBusConnection::ExportScriptableSlots));
        QObject::connect(&adaptor_, &StatusNotifierItemAdaptor::tokenOffered, &offers_,
                         &ActivationTokenOffers::offer);
    }
    void TearDown() override
    {
        tray_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("token-tray"));
        itemBus_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("token-item"));
    }

    QDBusPendingCall offer(const QString& token)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            itemBus_->baseService(), itemPath, QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("ProvideXdgActivationToken"));
        call << token;
        return tray_->asyncCall(call, wait);
    }
    static bool answered(const QDBusPendingCall& call)
    {
        return QTest::qWaitFor([&] { return call.isFinished(); }, wait);
    }

    test::PrivateBus bus_;
    std::optional<QDBusConnection> itemBus_;
    std::unique_ptr<QDBusConnection> tray_;
    StatusNotifierItemAdaptor adaptor_;
    ActivationTokenOffers offers_{itemBus_};
};

// A token is taken only where the click it came with asks for one; a refusal
// is an error the tray takes for "not this time", never "not understood".
TEST_F(ActivationTokenOffersTest, TakesATokenOnlyWhereTheClickWantsIt)
{
    struct Case {
        const char* name;
        std::function<bool()> wanted;
        bool taken;
    };
    const Case cases[] = {
        {"wanted", [] { return true; }, true},
        {"not wanted", [] { return false; }, false},
        {"nobody asked", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        offers_.setWanted(c.wanted);
        const QDBusPendingCall call = offer(QStringLiteral("token-1"));
        ASSERT_TRUE(answered(call));
        EXPECT_EQ(call.isError(), !c.taken) << call.error().message().toStdString();
        if (!c.taken) {
            EXPECT_EQ(call.error().type(), QDBusError::Failed);
        }
        EXPECT_EQ(offers_.take(), c.taken ? QStringLiteral("token-1") : QString());
        EXPECT_EQ(offers_.take(), QString()) << "taken twice";
    }
}

// A second offer refuses the first, though its click wanted it; what waits for
// the answers runs once the second is answered too.
TEST_F(ActivationTokenOffersTest, ASecondOfferRefusesTheFirstAndTheClickWaitsForBoth)
{
    offers_.setWanted([] { return true; });
    QSignalSpy arrived(&adaptor_, &StatusNotifierItemAdaptor::tokenOffered);
    const QDBusPendingCall first = offer(QStringLiteral("old"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 1; }, wait));
    std::vector<QString> ran;
    offers_.afterAnswers([&] { ran.push_back(offers_.take()); });
    EXPECT_TRUE(ran.empty()) << "ran before the offer was answered";
    const QDBusPendingCall second = offer(QStringLiteral("new"));
    ASSERT_TRUE(answered(first));
    EXPECT_EQ(first.error().type(), QDBusError::Failed);
    ASSERT_TRUE(answered(second));
    EXPECT_FALSE(second.isError()) << second.error().message().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ran.empty(); }, wait));
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("new")});
}

} // namespace
} // namespace kelvo
