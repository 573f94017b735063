import QtQuick
import Torvel

// A small state label: `chip` is {text, background, foreground} from the view model.
Rectangle {
    id: root
    property var chip: ({})

    implicitWidth: label.implicitWidth + 18
    implicitHeight: 22
    radius: 11
    color: root.chip.background ?? "transparent"

    CommerceLabel {
        id: label
        anchors.centerIn: parent
        text: root.chip.text ?? ""
        color: root.chip.foreground ?? TorvelColors.textMuted
        font.pixelSize: 11
        font.weight: Font.Bold
    }
}
