import QtQuick
import Torvel

// A circular progress indicator.
Item {
    id: root
    property real size: 36
    property real lineWidth: 3
    property color color: TorvelColors.primary

    implicitWidth: size
    implicitHeight: size

    TorvelArc {
        anchors.fill: parent
        color: root.color
        lineWidth: root.lineWidth
        span: 270

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: root.visible && Services.windowShown
        }
    }
}
