import QtQuick
import Torvel

// The application logo on a 64 × 64 white card with a violet glow (login screen).
Item {
    id: root
    implicitWidth: 64
    implicitHeight: 64

    TorvelShadow {
        anchors.fill: card
        anchors.margins: -24
        anchors.bottomMargin: -34
        radius: 20
        blur: 24
        offsetY: 10
        color: TorvelColors.alpha(TorvelColors.primary, 0.18)
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 20
        color: "white"

        TorvelRoundedImage {
            anchors.fill: parent
            anchors.margins: 7
            source: "qrc:/assets/applogo.png"
            radius: 14
        }
    }
}
