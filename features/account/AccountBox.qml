import QtQuick
import Torvel

// The common card frame of the desktop account layout (20 pixels inside).
Rectangle {
    default property alias content: inner.data

    radius: 18
    color: TorvelColors.card
    border.width: 1
    border.color: TorvelColors.border

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: 20
    }
}
