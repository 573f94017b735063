import QtQuick
import QtQuick.Layouts
import Torvel

// The landing dialog after a tap on an icon-row advert.
Item {
    id: scene
    property var sizes: ["400x780"]
    property bool ready: TorvelDialogs.current !== null
    TorvelBackground { anchors.fill: parent; radial: true }
    AdSlotView {
        id: ad
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        config: ({ sections: { ads: { home_banner: { enabled: true, renderer: "icon_grid", items: [
            { title: "游戏加速", bg_color: "#FEF4E4", landing: { url: "https://promo.torvel.test/gaming?from=home" } },
            { title: "年卡特惠", landing: { url: "https://promo.torvel.test/yearly" } } ] } } } })
    }
    function show() { ad.openLanding(ad.model.first) }
}
