import QtQuick
import QtQuick.Layouts
import Torvel

// The announcement bar (scrolling text) and the banner ad slot as the compact home screen places
// them: the bar at the top of the content, the slot near the bottom.
Item {
    property var sizes: ["400x780"]
    TorvelBackground { anchors.fill: parent; radial: true }
    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        spacing: 0
        AnnouncementBar {
            Layout.fillWidth: true
            config: ({ sections: { texts: { announcement: "新加坡与美国西海岸节点已上线，年卡限时 8 折，邀请好友双方各得 3 天会员。" } } })
        }
        AnnouncementBar {
            Layout.fillWidth: true
            config: ({ sections: { texts: { announcement: "  今晚 23:00 例行维护 10 分钟  " } } })
        }
        Item { Layout.fillHeight: true }
        AdSlotView {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 24
            config: ({ sections: {
                texts: { ad_disclosure_label: "广告" },
                ads: { home_banner: { enabled: true, renderer: "banner", items: [
                    { id: "ad-yearly", title: "年卡限时 8 折", subtitle: "365 天不限流量，8 台设备同时在线，活动截止本月底",
                      bg_color: "#F1EEFA", landing: { type: "url", url: "http://127.0.0.1:9/promo/yearly" } } ] } } } })
        }
    }
}
