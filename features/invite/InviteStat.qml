import QtQuick
import QtQuick.Layouts
import Torvel

// A bordered card with a small muted label over a large value.
CommerceCard {
    id: root
    property string label
    property string value

    implicitHeight: 86

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 4
        CommerceLabel {
            text: root.label
            color: TorvelColors.textMuted
            font.pixelSize: 12
        }
        CommerceLabel {
            Layout.fillWidth: true
            text: root.value
            font.pixelSize: 24
            font.weight: Font.ExtraBold
            elide: Text.ElideRight
        }
    }
}
