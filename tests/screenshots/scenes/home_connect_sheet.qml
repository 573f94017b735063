import QtQuick
import Torvel
import "support"

// The connect sheet over the connected home screen: status line, protocol card, the main button.
Item {
    DemoConnection {
        tunnelState: "connected"
        connectedSecondsAgo: 754
        step: 3
        nodeCode: "jp1"
        nodeName: "东京 01"
        nodeRegion: "JP"
        exitIp: "203.0.113.21"
        downRate: 912000
        upRate: 64000
    }
    TorvelBackground { anchors.fill: parent; radial: true }
    HomePage { id: page; anchors.fill: parent }
    function show() { page.showConnectSheet() }
}
