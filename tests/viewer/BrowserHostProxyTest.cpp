#include "viewer/BrowserHostProxy.h"
#include "browser_host/KestWebviewKD.h"
#include "browser_host/KestWebviewKDTypeInfo.h"

#include "tests/common/TestApp.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every browser-host member the viewer calls by name is published by the
// browser host for that kind of call and takes the arguments passed to it.
TEST(BrowserHostProxy, EveryMemberUsedIsPublishedWithItsArguments) {
    const TypeInfo& host = kestWebviewKDTypeInfo();
    const QList<BrowserHostMember> used = BrowserHostProxy::membersUsed();
    ASSERT_GE(used.size(), 10);
    for (const BrowserHostMember& member : used) {
        const QString name = QLatin1String(member.name);
        const DispId id = host.idOfName(name);
        ASSERT_NE(id, dispid::Unknown) << member.name;
        const MemberInfo* info = host.findMember(id, member.kind);
        ASSERT_NE(info, nullptr) << member.name << " kind " << member.kind;
        EXPECT_EQ(info->name, name) << "spelt as published";
        const auto required = std::count_if(info->params.begin(), info->params.end(),
                                            [](const ParamInfo& p) { return !p.optional; });
        EXPECT_LE(required, member.arguments) << member.name << ": required arguments left out";
        EXPECT_GE(info->params.size(), member.arguments) << member.name << ": too many arguments";
    }
}

// The viewer's browsers show its own pages only: a page the engine fails to
// load is never handed to a search engine, which would send the local file's
// address out of the machine. The viewer's design properties reach a real
// host under the names it saves them by.
TEST(BrowserHostProxy, TheViewersBrowsersNeverSearchForAFailedAddress) {
    testing_support::app();
    const auto searchAuto = [](const std::shared_ptr<KestWebviewKD>& host) {
        QList<Variant> none;
        return host->invokeByName(QStringLiteral("SearchAuto"), InvokeFlags::PropertyGet, none)
            .toBool();
    };
    const std::shared_ptr<KestWebviewKD> viewers = KestWebviewKD::create();
    viewers->control()->load(BrowserHostProxy::designProperties());
    EXPECT_FALSE(searchAuto(viewers));
    QList<Variant> none;
    EXPECT_TRUE(viewers
                    ->invokeByName(QStringLiteral("AllowInteractiveContentLocally"),
                                   InvokeFlags::PropertyGet, none)
                    .toBool());
    const std::shared_ptr<KestWebviewKD> plain = KestWebviewKD::create();
    plain->control()->load(PropertyBag());
    EXPECT_TRUE(searchAuto(plain)) << "a host alone keeps its own default";
}

} // namespace
