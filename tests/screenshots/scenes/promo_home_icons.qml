import QtQuick
import QtQuick.Layouts
import Torvel

// The icon-row ad slot (one tile with a colour of its own, an emoji title, one without colour).
Item {
    property var sizes: ["400x780"]
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        spacing: 0
        AnnouncementBar {
            Layout.fillWidth: true
            config: ({ sections: { texts: { announcement: "邀请好友双方各得 3 天会员" } } })
        }
        Item { Layout.fillHeight: true }
        AdSlotView {
            id: ad
            objectName: "adSlot"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 24
            config: ({ sections: { ads: { home_banner: { enabled: true, renderer: "icon_grid", items: [
                { title: "游戏加速", bg_color: "#FEF4E4", landing: { url: "http://127.0.0.1:9/promo/gaming" } },
                { title: "🎬影视会员", landing: { url: "http://127.0.0.1:9/promo/streaming" } },
                { title: "年卡特惠", bg_color: "#E9F8F1", landing: { url: "http://127.0.0.1:9/promo/yearly" } },
                { title: "云盘扩容", bg_color: "#7C3AED00", landing: { url: "http://127.0.0.1:9/promo/cloud" } } ] } } } })
        }
    }
}
