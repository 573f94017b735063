import QtQuick
import Torvel

// The badge over an empty state's title: a 120-pixel soft circle around a 72-pixel card-coloured
// disc that holds the icon (the children).
Rectangle {
    default property alias content: disc.data

    implicitWidth: 120
    implicitHeight: 120
    radius: 60
    color: TorvelColors.alpha(TorvelColors.primary, 0.08)

    Rectangle {
        id: disc
        anchors.centerIn: parent
        width: 72
        height: 72
        radius: 36
        color: TorvelColors.card
    }
}
