import QtQuick
import Torvel
import "support"

// The busy view while connecting: the second step (of three) under way for 1.8 s.
Item {
    DemoConnection {
        tunnelState: "connecting"
        step: 2
        stepMsAgo: 1800
        nodeCode: "hk1"
        nodeName: "香港 01"
        nodeRegion: "HK"
        nodeDescription: "IPLC 专线 · 低延迟"
    }
    TorvelBackground { anchors.fill: parent; radial: true }
    HomePage { anchors.fill: parent }
}
