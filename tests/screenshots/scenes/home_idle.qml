import QtQuick
import Torvel
import "support"

// The home screen before connecting: the dial, the last node and the routing mode.
Item {
    DemoConnection {}
    TorvelBackground { anchors.fill: parent; radial: true }
    HomePage { anchors.fill: parent }
}
