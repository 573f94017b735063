import QtQuick
import Torvel

// A determinate circular progress indicator: the track in the border colour, the filled part in
// the primary colour, from the top clockwise.
Item {
    id: root
    property real value: 0      // 0..1
    property real lineWidth: 5
    property color color: TorvelColors.primary
    property color trackColor: TorvelColors.border

    Rectangle {
        anchors.fill: parent
        anchors.margins: root.lineWidth / 2
        radius: width / 2
        color: "transparent"
        border.width: root.lineWidth
        border.color: root.trackColor
    }
    TorvelArc {
        anchors.fill: parent
        visible: root.value > 0
        color: root.color
        lineWidth: root.lineWidth
        span: Math.max(0.1, Math.min(1, root.value)) * 360
    }
}
