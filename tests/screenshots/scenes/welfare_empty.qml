import QtQuick
import Torvel

// The welfare page of a section without usable items.
Item {
    TorvelBackground { anchors.fill: parent; radial: true }
    WelfarePage {
        anchors.fill: parent
        config: ({ sections: { welfare: { enabled: true, title: "福利", subtitle: "会员专享活动，每周更新",
                                          banners: [{ url: "app://plans" }], icons: [], links: [] } } })
    }
}
