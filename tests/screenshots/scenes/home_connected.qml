import QtQuick
import Torvel
import "support"

// The home screen connected for 1:23:45 through Hong Kong: rates, the rate chart, the exit address.
Item {
    DemoConnection {
        tunnelState: "connected"
        connectedSecondsAgo: 1 * 3600 + 23 * 60 + 45
        step: 3
        nodeCode: "hk1"
        nodeName: "香港 01"
        nodeRegion: "HK"
        nodeDescription: "IPLC 专线 · 低延迟"
        selectedCode: "hk1"
        selectedName: "香港 01"
        clientAddress: "172.19.0.1"
        exitIp: "203.0.113.7"
        latencyMs: 38
        downRate: 2621440
        upRate: 186000
        rateSamples: [120000, 380000, 900000, 1400000, 800000, 2100000, 2600000, 1900000, 2300000, 2621440]
    }
    TorvelBackground { anchors.fill: parent; radial: true }
    HomePage { anchors.fill: parent }
}
