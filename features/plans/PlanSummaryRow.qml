import QtQuick
import QtQuick.Layouts
import Torvel

// One line of the order summary: a label at the left, its value at the right.
RowLayout {
    id: root
    property string label
    property string value

    Layout.fillWidth: true

    CommerceLabel {
        Layout.fillWidth: true
        text: root.label
        color: TorvelColors.textSecondary
    }
    CommerceLabel {
        text: root.value
        font.weight: Font.Bold
    }
}
