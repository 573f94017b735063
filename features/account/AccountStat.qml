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

    LabeledValue {
        anchors.fill: parent
        spacing: 6
        label: root.label
        value: root.value
        valueSize: 22
        valueWeight: Font.ExtraBold
    }
}
