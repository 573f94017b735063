import QtQuick
import Torvel
import "support"

// The routing mode picker over the idle home screen.
Item {
    DemoConnection {}
    TorvelBackground { anchors.fill: parent; radial: true }
    HomePage { id: page; anchors.fill: parent }
    function show() { page.pickRoutingMode() }
}
