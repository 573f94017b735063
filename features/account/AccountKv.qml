import QtQuick
import QtQuick.Layouts
import Torvel

// A small label over a value, one cell of "连接设置".
Rectangle {
    id: root
    property string label
    property string value

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    implicitHeight: 64
    radius: 12
    color: TorvelColors.subtle

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 4
        CommerceLabel {
            text: root.label
            color: TorvelColors.textMuted
            font.pixelSize: 12
        }
        CommerceLabel {
            text: root.value
            font.pixelSize: 14
            font.weight: Font.Bold
        }
    }
}
