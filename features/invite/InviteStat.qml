import QtQuick
import Torvel

// A bordered card with a small muted label over a large value.
CommerceCard {
    id: root
    property string label
    property string value

    implicitHeight: 86

    LabeledValue {
        anchors.fill: parent
        anchors.margins: 16
        label: root.label
        value: root.value
        valueSize: 24
        valueWeight: Font.ExtraBold
    }
}
