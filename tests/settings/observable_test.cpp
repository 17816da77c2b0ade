// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/observable.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

// Two properties that report to one shared notifier. The notifier must be declared first: members
// are built in declaration order, and both properties receive it in their constructors.
struct Owner {
    ChangeNotifier objectWillChange;
    Observable<int> value{objectWillChange, 1};
    Observable<int> other{objectWillChange, 5};
};

TEST(ObservableTest, NotifiesOwnerThenSubscribersThenStores)
{
    Owner owner;
    // Each entry records what get() returned during the call, so the log shows both the order of
    // the calls and that the old value 1 is still held while 7 is being announced.
    QStringList events;
    Subscription will = owner.objectWillChange.subscribe([&] {
        events << QStringLiteral("will change, value %1").arg(owner.value.get());
    });
    Subscription sub = owner.value.subscribe([&](const int &v) {
        events << QStringLiteral("got %1, value %2").arg(v).arg(owner.value.get());
    });
    events.clear(); // the current value delivered at subscription

    owner.value = 7;
    EXPECT_EQ(events, QStringList({QStringLiteral("will change, value 1"), QStringLiteral("got 7, value 1")}));
    EXPECT_EQ(owner.value.get(), 7);

    events.clear();
    owner.value = 7; // equal values notify too
    EXPECT_EQ(events.size(), 2);
}

TEST(ObservableTest, SubscribingDeliversTheCurrentValueAtOnce)
{
    Owner owner;
    // Assigned before anyone subscribes, so the 3 seen below is the current value, neither the
    // initial 1 nor a replay of both.
    owner.value = 3;
    std::vector<int> seen;
    Subscription sub = owner.value.subscribe([&](const int &v) { seen.push_back(v); });
    EXPECT_EQ(seen, std::vector<int>{3});
}

TEST(ObservableTest, DroppingTheHandleUnsubscribes)
{
    Owner owner;
    int calls = 0;
    {
        Subscription sub = owner.value.subscribe([&](const int &) { ++calls; });
        owner.value = 2;
    }
    owner.value = 3;
    EXPECT_EQ(calls, 2); // at subscription, then the one assignment while subscribed

    Subscription moved = owner.other.subscribe([&](const int &) { ++calls; });
    // Moving the handle keeps the subscription alive without doubling it: subscribing raised the
    // count to 3, and the assignment below adds exactly one.
    Subscription target = std::move(moved);
    owner.other = 1;
    EXPECT_EQ(calls, 4);
}

TEST(ObservableTest, SubscribersMayComeAndGoDuringADelivery)
{
    Owner owner;
    std::vector<QString> log;
    // Declared before the first subscription because its callback changes both handles through
    // references.
    Subscription second;
    Subscription late;
    Subscription first = owner.value.subscribe([&](const int &v) {
        log.push_back(QStringLiteral("first %1").arg(v));
        if (v == 2) {
            second.cancel(); // drop a later subscriber mid-delivery
            late = owner.value.subscribe([&](const int &x) { log.push_back(QStringLiteral("late %1").arg(x)); });
        }
    });
    second = owner.value.subscribe([&](const int &v) { log.push_back(QStringLiteral("second %1").arg(v)); });
    log.clear();

    // The new value is stored only after the delivery, so the late subscriber is given 1 on
    // joining and is not called again for 2. The cancelled one hears neither assignment.
    owner.value = 2;
    owner.value = 3;
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("first 2"), QStringLiteral("late 1"),
                                         QStringLiteral("first 3"), QStringLiteral("late 3")}));
}

TEST(ObservableTest, ASubscriptionMayOutliveItsProperty)
{
    // Declared outside the inner scope so that the handle is still active when the owner and its
    // properties are destroyed.
    Subscription sub;
    {
        Owner owner;
        sub = owner.value.subscribe([](const int &) {});
    }
    sub.cancel(); // must not touch the destroyed property
    SUCCEED();
}

} // namespace
