import QtQuick
import QtQuick.Layouts
import Torvel

// The title bar over the radial background, in both colourings.
Item {
    property var sizes: ["400x780", "1200x800"]
    TorvelBackground { anchors.fill: parent }
    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12
        TorvelTitleBar {
            Layout.fillWidth: true
            titleColor: "#171233"
            buttonColor: "#6A6486"
        }
        TorvelTitleBar {
            Layout.fillWidth: true
            titleColor: TorvelColors.ink
            buttonColor: TorvelColors.textSecondary
        }
    }
}
