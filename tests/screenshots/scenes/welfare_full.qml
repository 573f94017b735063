import QtQuick
import Torvel

// The welfare page with banners, the icon grid and the link list (demo configuration; pictures
// from local copies of the reference service's artwork, one missing on purpose).
Item {
    id: scene
    TorvelBackground { anchors.fill: parent; radial: true }
    WelfarePage {
        anchors.fill: parent
        config: ({ version: 5, sections: { welfare: {
            enabled: true, title: "福利", subtitle: "会员专享活动，每周更新",
            banners: [
                { title: "年卡限时 8 折", subtitle: "365 天不限流量，折合每月 ¥22.5", image: Qt.resolvedUrl("images/banner-yearly.png").toString(), url: "app://plans", badge: "限时" },
                { title: "邀请好友各得 3 天会员", subtitle: "好友注册填写邀请码即可到账", image: Qt.resolvedUrl("images/banner-invite.png").toString(), url: "app://invite", badge: "新" },
                { title: "新加坡、美西节点上线", subtitle: "晚高峰更稳定", image: "http://127.0.0.1:9/banner-nodes.png", url: "http://127.0.0.1:9/promo/new-nodes" }
            ],
            icons: [
                { title: "充值优惠", icon: "wallet", image: Qt.resolvedUrl("images/icon-wallet.png").toString(), url: "app://plans" },
                { title: "全球加速", icon: "globe", image: Qt.resolvedUrl("images/icon-globe.png").toString(), url: "http://127.0.0.1:9/promo/global" },
                { title: "影视专区", icon: "tv", image: Qt.resolvedUrl("images/icon-tv.png").toString(), url: "http://127.0.0.1:9/promo/streaming" },
                { title: "游戏加速", icon: "game", image: "http://127.0.0.1:9/icon-game.png", url: "http://127.0.0.1:9/promo/gaming" },
                { title: "设备管理", icon: "build", url: "app://devices" },
                { title: "在线客服", icon: "support", url: "app://support" },
                { title: "使用教程", icon: "doc", url: "http://127.0.0.1:9/promo/guide" },
                { title: "会员商城", icon: "store", url: "http://127.0.0.1:9/promo/store" }
            ],
            links: [
                { title: "邀请好友赚佣金", subtitle: "首单返 20%，续费返 10%", icon: "gift", url: "app://invite" },
                { title: "常见问题", subtitle: "连接、支付与账号", icon: "doc", url: "http://127.0.0.1:9/promo/faq" },
                { title: "提交工单", subtitle: "客服 24 小时内回复", icon: "support", url: "app://support" },
                { title: "会员等级说明", icon: "tag" }
            ] } } })
    }
}
