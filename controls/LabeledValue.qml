import QtQuick
import QtQuick.Layouts
import Torvel

// A small muted label over its value: a figure card's content, a cell of a settings summary.
ColumnLayout {
    id: root

    property string label
    property string value
    property int valueSize: 14
    property int valueWeight: Font.Bold
    property int valueElide: Text.ElideRight

    spacing: 4

    CommerceLabel {
        text: root.label
        color: TorvelColors.textMuted
        font.pixelSize: 12
    }
    CommerceLabel {
        Layout.fillWidth: true
        text: root.value
        font.pixelSize: root.valueSize
        font.weight: root.valueWeight
        elide: root.valueElide
    }
}
