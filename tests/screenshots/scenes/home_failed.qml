import QtQuick
import Torvel
import "support"

// The home screen after a failed attempt: the error card with its advice.
Item {
    DemoConnection {
        tunnelState: "failed"
        errorMessage: "connection refused"
        nodeCode: "hk1"
        nodeName: "香港 01"
        nodeRegion: "HK"
    }
    TorvelBackground { anchors.fill: parent; radial: true }
    HomePage { anchors.fill: parent }
}
