import QtQuick
import QtQuick.Layouts
import Torvel

// A desktop figure card: a small label over a large value.
AccountBox {
    id: root
    property string label
    property string value

    Layout.fillWidth: true
    Layout.fillHeight: true
    implicitHeight: 96

    ColumnLayout {
        anchors.fill: parent
        spacing: 6
        CommerceLabel {
            text: root.label
            color: TorvelColors.textMuted
            font.pixelSize: 12
        }
        CommerceLabel {
            Layout.fillWidth: true
            text: root.value
            font.pixelSize: 22
            font.weight: Font.ExtraBold
            elide: Text.ElideRight
        }
    }
}
