import QtQuick
import QtQuick.Layouts
import Torvel

// A label at the left and a value at the right; `attention` draws the value in the danger text
// colour, `good` in the success text colour.
Item {
    id: root
    property string label
    property string value
    property bool attention: false
    property bool good: false

    implicitHeight: 44

    CommerceLabel {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        color: TorvelColors.textSecondary
    }
    CommerceLabel {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: root.value
        color: root.attention ? TorvelColors.dangerInk : root.good ? TorvelColors.successInk : TorvelColors.ink
        font.weight: Font.Bold
    }
}
