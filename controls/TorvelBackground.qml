import QtQuick
import Torvel

// The soft background every page lies on: radial glow (default) or a plain vertical fade.
Item {
    id: root
    property bool radial: true

    TorvelGradient {
        anchors.fill: parent
        kind: root.radial ? TorvelGradient.BackgroundRadial : TorvelGradient.BackgroundLinear
    }
}
