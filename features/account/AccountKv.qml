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

    LabeledValue {
        anchors.fill: parent
        anchors.margins: 12
        label: root.label
        value: root.value
        valueSize: 14
        valueElide: Text.ElideNone
    }
}
