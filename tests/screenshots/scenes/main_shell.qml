import QtQuick
import Torvel

// The signed-in frame on its first tab.
Item {
    TorvelBackground { anchors.fill: parent; radial: true }
    MainShell { anchors.fill: parent }
}
